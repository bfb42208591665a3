/*
 * Derives a plane for a run of half-edges by collecting a normal from each and requiring the
 * normals to be parallel. Half-edges that say nothing are passed over, and one that cannot lie in
 * a plane ends the search. Where no normal turns up, the path's direction supplies one.
 */
#include "sweep/sweep_profile_plane.h"

#include <cmath>

#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/half_edge.h"
#include "runtime/settings/tolerance.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_splines.h"

SweepEdgeNormal sweep_edge_plane_normal(const HalfEdge *half_edge, Vector3 *normal, int single_open) {
  const CurveDef *curve = half_edge->edge != nullptr ? half_edge_definition(half_edge) : nullptr;
  if (curve == nullptr) return EDGE_NORMAL_NOT_PLANAR;
  const bool against = half_edge_against_curve(half_edge) != 0;
  switch (curve->kind()) {
    case CURVE_LINE: {
      // A line needs a successor to span a plane with, so the end of a chain says nothing.
      if (single_open != 0 || half_edge->next == nullptr) return EDGE_NORMAL_NONE;
      vec3_cross(*normal, half_edge_end_direction(half_edge), half_edge_start_direction(half_edge->next));
      if (vec3_length(*normal) < g_resolution) return EDGE_NORMAL_NONE;
      *normal = UnitVector3(*normal);
      return EDGE_NORMAL_GIVEN;
    }
    case CURVE_ELLIPSE:
      *normal = half_edge_ellipse_normal(half_edge);
      return EDGE_NORMAL_GIVEN;
    case CURVE_SPLINE: {
      const auto *spline = static_cast<const SplineCurveDef *>(curve);
      UnitVector3 plane;
      switch (spline_polygon_shape(spline->spline(), &plane)) {
        case POLYGON_PLANE:
          // Use against the curve and a reversed spline cancel out, so the normal turns when just
          // one of them holds.
          if (against != spline->is_reversed()) unit3_neg(plane, plane);
          *normal = plane;
          return EDGE_NORMAL_GIVEN;
        case POLYGON_STRAIGHT:
          return EDGE_NORMAL_NONE;
        default:
          return EDGE_NORMAL_NOT_PLANAR;
      }
    }
    default:
      *normal = g_zero_vector;
      return EDGE_NORMAL_GIVEN;
  }
}

int sweep_profile_plane(const HalfEdge *profile, PlaneSurface **out, int count, const UnitVector3 *path_tangent,
                        int open) {
  Vector3 reference = g_zero_vector;
  bool opposed = false;
  const HalfEdge *member = profile;
  for (int i = 0; i < count && member != nullptr; ++i, member = member->next) {
    Vector3 normal;
    const SweepEdgeNormal said = sweep_edge_plane_normal(member, &normal, open != 0 && count == 1);
    if (said == EDGE_NORMAL_NOT_PLANAR) return 0;
    if (said == EDGE_NORMAL_NONE || vec3_length(normal) == 0.0) continue;
    if (vec3_length(reference) > g_resolution && vec3_length(normal) > g_resolution) {
      const double cosine = vec3_dot(reference, normal);
      // Parallel either way passes: cosines of 1 and -1 are accepted, 0.7 means two different
      // planes.
      if (std::fabs(std::fabs(cosine) - 1.0) > g_resolution) return 0;
      if (cosine < 0.0) opposed = true;
    }
    // The latest normal becomes the reference, so its sign decides the result unless the path's
    // direction replaces it.
    reference = normal;
  }
  UnitVector3 found(reference);
  if (found.is_null()) {
    // Straight pieces in line: the path's direction made square to them.
    const UnitVector3 t = half_edge_start_direction(profile);
    Vector3 across;
    // For a piece along x and a path (1, 0, 1), across is (0, -1, 0) and the normal comes out as
    // z. A path in line with the piece fixes no plane.
    if (vec3_length(vec3_cross(across, t, *path_tangent)) <= g_resolution) return 0;
    Vector3 normal;
    unit3_cross_vec(normal, UnitVector3(across), t);
    found = UnitVector3(normal);
  } else if (opposed && std::fabs(std::fabs(vec3_dot(found, *path_tangent)) - 1.0) <= g_resolution) {
    // Normals of both signs leave the side undecided, so the path's own direction settles it when
    // it is parallel to them.
    found = *path_tangent;
  }
  const Point3 through = half_edge_end(profile);
  *out = new PlaneSurface(&through, &found);
  return 1;
}
