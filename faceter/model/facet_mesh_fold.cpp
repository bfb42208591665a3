#include "faceter/model/facet_mesh_fold.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "faceter/facet_list.h"
#include "faceter/facet_mesh.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/surfaces/surface_def.h"

namespace {

// A triangle is turned with or against the surface when its normal lies within this cosine of
// the surface normal either way; between, a sliver's normal says nothing.
constexpr double k_fold_turn_cosine = 0.5;
// The share of the mesh's area that may face against the surface before the mesh is folded:
// rounding leaves only slivers turned, a fold a whole piece of the face.
constexpr double k_fold_area_share = 1.0e-4;

}  // namespace

bool facet_mesh_folded(const MeshHandle *handle, const SurfaceDef *surface) {
  if (handle == nullptr || handle->mesh == nullptr || surface == nullptr || surface->kind() == SURF_SPLINE)
    return false;
  // Areas with and against the surface's normal; which of them the face's sense calls outward
  // does not matter, only that one of them is a sliver.
  double with = 0.0, against = 0.0;
  for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
       polygon = polygon->next) {
    auto *first = static_cast<FacetVertexUse *>(polygon->uses.head);
    if (first == nullptr) continue;
    // The polygon's vector area, right for a concave polygon too (a plane face's may be), and
    // the mean of its corners, on the surface's side of it.
    Vector3 n(0.0, 0.0, 0.0);
    double centre[3] = {0.0, 0.0, 0.0};
    int corners = 0;
    for (auto *use = first; use != nullptr; use = use->next, ++corners) {
      const double *p = use->vertex->position;
      const double *q = (use->next != nullptr ? use->next : first)->vertex->position;
      n.x += p[1] * q[2] - p[2] * q[1];
      n.y += p[2] * q[0] - p[0] * q[2];
      n.z += p[0] * q[1] - p[1] * q[0];
      for (int k = 0; k < 3; ++k) centre[k] += p[k];
    }
    const double twice_area = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (corners < 3 || !(twice_area > 0.0)) continue;
    const Point3 at(centre[0] / corners, centre[1] / corners, centre[2] / corners);
    UnitVector3 normal;
    surface->normal_at_point(&normal, &at, nullptr);
    const double cosine = (n.x * normal.x + n.y * normal.y + n.z * normal.z) / twice_area;
    if (cosine > k_fold_turn_cosine)
      with += twice_area;
    else if (cosine < -k_fold_turn_cosine)
      against += twice_area;
  }
  return std::min(with, against) > k_fold_area_share * (with + against);
}

FacetMeshExtent facet_mesh_extent(const MeshHandle *handle) {
  FacetMeshExtent extent;
  if (handle == nullptr || handle->mesh == nullptr) return extent;
  double twice = 0.0;
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  std::map<std::pair<const void *, const void *>, int> sides;
  for (auto *polygon = static_cast<FacetPolygon *>(handle->mesh->polygons.head); polygon != nullptr;
       polygon = polygon->next) {
    auto *first = static_cast<FacetVertexUse *>(polygon->uses.head);
    if (first == nullptr) continue;
    // Relative to the first corner, so that a mesh far from the origin keeps its digits.
    const double *o = first->vertex->position;
    double n[3] = {0.0, 0.0, 0.0};
    for (auto *use = first; use != nullptr; use = use->next) {
      const FacetVertexUse *next = use->next != nullptr ? use->next : first;
      const double *p = use->vertex->position, *q = next->vertex->position;
      const double a[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]}, b[3] = {q[0] - o[0], q[1] - o[1], q[2] - o[2]};
      n[0] += a[1] * b[2] - a[2] * b[1];
      n[1] += a[2] * b[0] - a[0] * b[2];
      n[2] += a[0] * b[1] - a[1] * b[0];
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], p[k]);
        high[k] = std::max(high[k], p[k]);
      }
      const void *u = use->vertex, *v = next->vertex;
      ++sides[u < v ? std::make_pair(u, v) : std::make_pair(v, u)];
    }
    twice += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
  extent.area = 0.5 * twice;
  for (const auto &[side, count] : sides) {
    if (count != 1) continue;
    const double *p = static_cast<const FacetVertex *>(side.first)->position;
    const double *q = static_cast<const FacetVertex *>(side.second)->position;
    extent.boundary += std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
  }
  if (low[0] <= high[0])
    extent.diagonal = std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
                                (high[2] - low[2]) * (high[2] - low[2]));
  return extent;
}
