#include "faceter/facet_mesh_closure.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

#include "faceter/facet_mesh.h"

namespace {

struct EdgeHash {
  size_t operator()(const std::pair<const FacetVertex *, const FacetVertex *> &edge) const {
    const std::hash<const FacetVertex *> h;
    return h(edge.first) * 31u ^ h(edge.second);
  }
};

}  // namespace

int fct_mesh_closed(const FacetMesh *mesh) {
  if (mesh == nullptr) return 1;
  // Each undirected edge keyed by its lower vertex first, counting +1 for a use that way and -1
  // for a use the other way: a closed mesh leaves every count at zero.
  std::unordered_map<std::pair<const FacetVertex *, const FacetVertex *>, int64_t, EdgeHash> balance;
  const auto *polygon = static_cast<const FacetPolygon *>(mesh->polygons.head);
  for (int32_t p = 0; p < mesh->polygons.count && polygon != nullptr; ++p, polygon = polygon->next) {
    const auto *first = static_cast<const FacetVertexUse *>(polygon->uses.head);
    const auto *use = first;
    for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u, use = use->next) {
      const FacetVertex *a = use->vertex;
      const FacetVertex *b = (use->next != nullptr ? use->next : first)->vertex;
      if (a == b) continue;
      if (std::less<const FacetVertex *>()(a, b))
        ++balance[{a, b}];
      else
        --balance[{b, a}];
    }
  }
  for (const auto &[edge, count] : balance)
    if (count != 0) return 0;
  return 1;
}
