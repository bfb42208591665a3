#include "faceter/facet_mesh_border.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "faceter/facet_layout.h"
#include "faceter/facet_list.h"
#include "faceter/facet_mesh.h"
#include "faceter/facet_pool.h"

namespace {

using Edge = std::pair<const FacetVertex *, const FacetVertex *>;

struct EdgeHash {
  size_t operator()(const Edge &edge) const {
    const std::hash<const FacetVertex *> h;
    return h(edge.first) * 31u ^ h(edge.second);
  }
};

// Each undirected edge keyed by its lower vertex first, counting +1 for a use that way and -1 for
// a use the other way: a closed mesh leaves every count at zero.
using Balance = std::unordered_map<Edge, int64_t, EdgeHash>;

template <class Visit>
void for_each_polygon(const FacetMesh *mesh, Visit visit) {
  const auto *polygon = static_cast<const FacetPolygon *>(mesh->polygons.head);
  for (int32_t p = 0; p < mesh->polygons.count && polygon != nullptr; ++p, polygon = polygon->next) visit(polygon);
}

// Visits each edge of the polygon as (from, to), the last use joined to the first.
template <class Visit>
void for_each_edge(const FacetPolygon *polygon, Visit visit) {
  const auto *first = static_cast<const FacetVertexUse *>(polygon->uses.head);
  const auto *use = first;
  for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u, use = use->next)
    visit(use->vertex, (use->next != nullptr ? use->next : first)->vertex);
}

Balance balance_of(const FacetMesh *mesh) {
  Balance balance;
  for_each_polygon(mesh, [&](const FacetPolygon *polygon) {
    for_each_edge(polygon, [&](const FacetVertex *a, const FacetVertex *b) {
      if (a == b) return;
      if (std::less<const FacetVertex *>()(a, b))
        ++balance[{a, b}];
      else
        --balance[{b, a}];
    });
  });
  return balance;
}

bool within(const FacetVertex *a, const FacetVertex *b, double tolerance) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(a->position[k] - b->position[k]) > tolerance) return false;
  return true;
}

// The border vertices in the order polygons first use them, and each one's replacement: the first
// of its group.
std::unordered_map<const FacetVertex *, FacetVertex *> weld_targets(const FacetMesh *mesh, double tolerance) {
  const Balance balance = balance_of(mesh);
  std::unordered_set<const FacetVertex *> on_border;
  for (const auto &[edge, count] : balance)
    if (count != 0) {
      on_border.insert(edge.first);
      on_border.insert(edge.second);
    }
  std::vector<FacetVertex *> order;
  std::unordered_set<const FacetVertex *> seen;
  for_each_polygon(mesh, [&](const FacetPolygon *polygon) {
    const auto *use = static_cast<const FacetVertexUse *>(polygon->uses.head);
    for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u, use = use->next)
      if (on_border.count(use->vertex) != 0 && seen.insert(use->vertex).second) order.push_back(use->vertex);
  });
  // Candidates in order of x: a group spans at most the tolerance in x.
  std::vector<size_t> by_x(order.size());
  for (size_t i = 0; i < by_x.size(); ++i) by_x[i] = i;
  std::sort(by_x.begin(), by_x.end(), [&](size_t a, size_t b) {
    return order[a]->position[0] < order[b]->position[0] || (order[a]->position[0] == order[b]->position[0] && a < b);
  });
  // Union by the earlier vertex, so that each group ends on its first.
  std::vector<size_t> parent(order.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto root_of = [&parent](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (size_t i = 0; i < by_x.size(); ++i)
    for (size_t j = i + 1; j < by_x.size(); ++j) {
      const FacetVertex *a = order[by_x[i]], *b = order[by_x[j]];
      if (b->position[0] - a->position[0] > tolerance) break;
      if (!within(a, b, tolerance)) continue;
      const size_t ra = root_of(by_x[i]), rb = root_of(by_x[j]);
      if (ra < rb)
        parent[rb] = ra;
      else
        parent[ra] = rb;
    }
  std::unordered_map<const FacetVertex *, FacetVertex *> target;
  for (size_t i = 0; i < order.size(); ++i) {
    const size_t root = root_of(i);
    if (root != i) target[order[i]] = order[root];
  }
  return target;
}

// Drops uses repeating the vertex before them (the last against the first too).
void drop_repeated_uses(FacetPolygon *polygon, FacetPool *vertex_pool) {
  for (int32_t guard = polygon->uses.count; guard > 0 && polygon->uses.count > 1; --guard) {
    auto *use = static_cast<FacetVertexUse *>(polygon->uses.head);
    FacetVertexUse *repeat_after = nullptr;
    for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u, use = use->next) {
      const FacetVertexUse *next = use->next != nullptr ? use->next : static_cast<FacetVertexUse *>(polygon->uses.head);
      if (next->vertex == use->vertex) {
        repeat_after = use;
        break;
      }
    }
    if (repeat_after == nullptr) return;
    auto *gone = static_cast<FacetVertexUse *>(fct_list_remove_after(&polygon->uses, repeat_after));
    if (fct_vertex_count_lower(gone->vertex) == 0 && vertex_pool != nullptr) fct_pool_free(vertex_pool, gone->vertex);
    fct_vertex_use_free(gone);
  }
}

}  // namespace

int fct_mesh_closed(const FacetMesh *mesh) {
  if (mesh == nullptr) return 1;
  // Each directed edge once, and its reverse once: a balance of zero alone would pass an edge that
  // four polygons share, where a face folds over itself.
  std::unordered_map<Edge, int64_t, EdgeHash> uses;
  for_each_polygon(mesh, [&](const FacetPolygon *polygon) {
    for_each_edge(polygon, [&](const FacetVertex *a, const FacetVertex *b) {
      if (a != b) ++uses[{a, b}];
    });
  });
  for (const auto &[edge, count] : uses) {
    if (count != 1) return 0;
    const auto back = uses.find({edge.second, edge.first});
    if (back == uses.end() || back->second != 1) return 0;
  }
  return 1;
}

void fct_mesh_weld_border(FacetMesh *mesh, double tolerance) {
  if (mesh == nullptr) return;
  const auto target = weld_targets(mesh, tolerance);
  if (target.empty()) return;
  FacetPool *vertex_pool = mesh->layout != nullptr ? mesh->layout->vertex_pool : nullptr;
  // The replacement gains its uses before the replaced vertex loses any, so no replacement is
  // freed; a replaced vertex whose last use goes is.
  std::vector<FacetVertex *> replaced;
  fct_list_for_each<FacetPolygon>(mesh->polygons, [&](FacetPolygon *polygon) {
    auto *use = static_cast<FacetVertexUse *>(polygon->uses.head);
    for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u, use = use->next) {
      const auto found = target.find(use->vertex);
      if (found == target.end()) continue;
      fct_vertex_count_raise(found->second);
      replaced.push_back(use->vertex);
      use->vertex = found->second;
    }
  });
  for (FacetVertex *vertex : replaced)
    if (fct_vertex_count_lower(vertex) == 0 && vertex_pool != nullptr) fct_pool_free(vertex_pool, vertex);
  FacetPolygon *previous = nullptr;
  auto *polygon = static_cast<FacetPolygon *>(mesh->polygons.head);
  for (int32_t n = mesh->polygons.count; n > 0 && polygon != nullptr; --n) {
    FacetPolygon *next = polygon->next;
    drop_repeated_uses(polygon, vertex_pool);
    if (polygon->uses.count >= 3) {
      previous = polygon;
    } else {
      if (previous == nullptr)
        fct_list_pop_front(&mesh->polygons);
      else
        fct_list_remove_after(&mesh->polygons, previous);
      fct_polygon_destroy(polygon, mesh);
    }
    polygon = next;
  }
}
