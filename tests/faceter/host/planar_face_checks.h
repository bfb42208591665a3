#pragma once
// The check of a faceted body's planar faces that the faceting tests share: each face's triangles
// are turned one way, overlap nowhere (no directed edge used twice, the sum of their areas equal
// to the area they enclose) and cover the face's exact area to within the area that the
// deviation lets the boundary's chords cut off. The body must be faceted and a step open.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "faceter/host/facet_entry_mesh.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/face.h"
#include "model/topology/surface_entity.h"
#include "curveint/area/area_properties.h"
#include "tests/faceter/host/body_mesh_measures.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace planar_face_checks {

using Vec = std::array<double, 3>;
inline Vec sub(const double *a, const double *b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec cross(const Vec &a, const Vec &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct FaceMeasures {
  double area = 0.0;          // the sum of the triangles' areas
  double enclosed = 0.0;      // the size of their summed vector area
  double boundary = 0.0;      // the length of the edges used once
  int reused_edges = 0;       // directed edges used more than once
  long long triangles = 0;
};

inline FaceMeasures measure_face(Face *face) {
  FaceMeasures m;
  MeshHandle *mesh = nullptr;
  if (facet_face_mesh_entry(face, &mesh, 0) != 1) return m;
  std::map<std::pair<const FacetVertex *, const FacetVertex *>, int> directed;
  Vec sum = {0, 0, 0};
  body_mesh_measures::for_each_polygon(mesh, [&](const std::vector<FacetVertex *> &ring) {
    for (size_t i = 1; i + 1 < ring.size(); ++i) {
      const Vec c = cross(sub(ring[i]->position, ring[0]->position), sub(ring[i + 1]->position, ring[0]->position));
      m.area += 0.5 * std::sqrt(dot(c, c));
      for (int k = 0; k < 3; ++k) sum[k] += 0.5 * c[k];
    }
    for (size_t i = 0; i < ring.size(); ++i) ++directed[{ring[i], ring[(i + 1) % ring.size()]}];
    ++m.triangles;
  });
  m.enclosed = std::sqrt(dot(sum, sum));
  for (const auto &[edge, count] : directed) {
    if (count > 1) ++m.reused_edges;
    if (directed.find({edge.second, edge.first}) == directed.end()) {
      const Vec d = sub(edge.first->position, edge.second->position);
      m.boundary += std::sqrt(dot(d, d));
    }
  }
  MeshHandle::discard(mesh);
  return m;
}

inline bool is_planar(Face *face) {
  const SurfaceDef *s = face->surface != nullptr ? face->surface->definition() : nullptr;
  return s != nullptr && s->kind() == SURF_PLANE;
}

// Checks every planar face of the body; the triangles of its planar faces.
inline long long expect_planar_faces_covered(Body *body, double deviation) {
  long long triangles = 0;
  for (Face *face : topology_construction::count_body(body).face_list) {
    if (!is_planar(face)) continue;
    double error = 0.0;
    const double exact = std::fabs(signed_area(face, 1e-10, &error));
    const FaceMeasures m = measure_face(face);
    triangles += m.triangles;
    // Each chord of the boundary cuts off at most deviation times its length.
    EXPECT_NEAR(m.area, exact, m.boundary * deviation + 1e-9 * exact) << "planar face area";
    EXPECT_NEAR(m.area, m.enclosed, 1e-9 * exact) << "triangles turned over";
    EXPECT_EQ(m.reused_edges, 0) << "overlapping triangles";
  }
  return triangles;
}

}  // namespace planar_face_checks
