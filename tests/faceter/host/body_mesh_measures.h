#pragma once
// Measures of a gathered mesh for the faceting tests: its polygons' vertex rings, whether every
// edge is used once each way, V - E + F, the volume it encloses, and a point's distance from a surface.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "faceter/facet_mesh.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/surfaces/surface_def.h"

namespace body_mesh_measures {

using Position = std::array<double, 3>;

template <class Visit>
void for_each_polygon(const MeshHandle *handle, Visit visit) {
  if (handle == nullptr || handle->mesh == nullptr) return;
  for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
       polygon = polygon->next) {
    std::vector<FacetVertex *> ring;
    for (auto *use = static_cast<FacetVertexUse *>(polygon->uses.head); use != nullptr; use = use->next)
      ring.push_back(use->vertex);
    visit(ring);
  }
}

inline Position position_of(const FacetVertex *v) { return {v->position[0], v->position[1], v->position[2]}; }

// The distance of the point from the surface, through its nearest point's parameters.
inline double distance_to_surface(const SurfaceDef *surface, const double *p) {
  const Point3 q(p[0], p[1], p[2]);
  Param2 uv;
  Point3 on;
  surface->param_of_point(&uv, &q, nullptr);
  surface->point_at_param(&on, &uv);
  return std::hypot(on.x - q.x, on.y - q.y, on.z - q.z);
}

struct Topology {
  long long vertices = 0, edges = 0, polygons = 0;
  int bad_edges = 0;     // used other than once each way
  int border_edges = 0;  // used once, in one direction only
  long long euler() const { return vertices - edges + polygons; }
};

// The mesh's polygons by vertex identity, or by exact position: every undirected edge should be
// used once in each direction (closed and consistently oriented); an edge used once only is a
// border.
inline Topology topology_of(const MeshHandle *handle, bool by_position) {
  std::map<const FacetVertex *, int> by_vertex;
  std::map<Position, int> at_position;
  auto id_of = [&](const FacetVertex *v) {
    if (!by_position) return by_vertex.emplace(v, static_cast<int>(by_vertex.size())).first->second;
    return at_position.emplace(position_of(v), static_cast<int>(at_position.size())).first->second;
  };
  std::map<std::pair<int, int>, int> directed;
  std::set<int> vertices;
  Topology t;
  for_each_polygon(handle, [&](const std::vector<FacetVertex *> &ring) {
    for (size_t i = 0; i < ring.size(); ++i) {
      ++directed[{id_of(ring[i]), id_of(ring[(i + 1) % ring.size()])}];
      vertices.insert(id_of(ring[i]));
    }
    ++t.polygons;
  });
  std::set<std::pair<int, int>> undirected;
  for (const auto &[edge, count] : directed) {
    undirected.insert({std::min(edge.first, edge.second), std::max(edge.first, edge.second)});
    const auto back = directed.find({edge.second, edge.first});
    if (back == directed.end() && count == 1)
      ++t.border_edges;
    else if (count != 1 || back == directed.end() || back->second != 1)
      ++t.bad_edges;
  }
  t.vertices = static_cast<long long>(vertices.size());
  t.edges = static_cast<long long>(undirected.size());
  return t;
}

// The enclosed volume by the divergence theorem over fans of the polygons.
inline double volume_of(const MeshHandle *handle) {
  double volume = 0.0;
  for_each_polygon(handle, [&](const std::vector<FacetVertex *> &ring) {
    for (size_t i = 1; i + 1 < ring.size(); ++i) {
      const double *a = ring[0]->position, *b = ring[i]->position, *c = ring[i + 1]->position;
      volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                 a[2] * (b[0] * c[1] - b[1] * c[0])) /
                6.0;
    }
  });
  return volume;
}

}  // namespace body_mesh_measures
