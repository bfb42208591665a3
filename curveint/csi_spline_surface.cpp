// Spline curves against planes, cones, spheres, tori and spline surfaces: the exact solve works on
// the curve's spline in the spline's own direction; here the box and tolerance are prepared, a
// curve made on the very surface asked about is recognised as lying in it, and the list is mapped
// to the curve's direction, refined on the exact curve and clipped.

#include <cmath>

#include "curveint/csi_hit_lists.h"
#include "curveint/csi_refine_hits.h"
#include "curveint/csi_spline_routines.h"
#include "curveint/csi_tangent_ranges.h"
#include "curveint/spline_curve_surface_intersect.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"

namespace {

Box3 box_over_bounds(const CurveDef *curve, const CurveBounds *bounds) {
  const Interval piece = csi_bounded_params(curve, bounds);
  Box3 out;
  curve->box_over(&out, &piece, nullptr);
  return out;
}

// The curve's box between the bounds' points; an open end's point is the curve's at its range end.
Box3 box_between_bounds(const CurveDef *curve, const CurveBounds *bounds) {
  Interval range;
  curve->param_range(&range, nullptr);
  Point3 a = bounds->start.point, b = bounds->end.point;
  if (!bounds->start.bounded()) curve->point_at(&a, range.low, 0, 0);
  if (!bounds->end.bounded()) curve->point_at(&b, range.high, 0, 0);
  Box3 out;
  curve->box_between(&out, &a, &b, nullptr);
  return out;
}

double box_diagonal(const Box3 &box) {
  if (box.x.is_empty() || box.y.is_empty() || box.z.is_empty()) return 0.0;
  return std::hypot(box.x.length(), box.y.length(), box.z.length());
}

bool whole_curve_on(const IntersectionPoint *list) {
  return list != nullptr && list->next == nullptr && list->relation_before == CS_ON && list->relation_after == CS_ON;
}

// The steps every spline routine ends with: a solve that found the whole curve in the surface is
// the coincident result; otherwise the list is taken to the curve's direction, refined on the
// exact curve with tol and clipped. The apex points of cones and tori come in before the clip.
template <typename Apex>
IntersectionPoint *finish(IntersectionPoint *found, const SplineCurveDef *curve, const SurfaceDef *surface, double tol,
                          bool whole_test, CurveBounds *bounds, const Box3 *box, Apex apex) {
  HitList list(found);
  if (whole_test && whole_curve_on(list.head)) return csi_coincident_result(box, bounds);
  if (curve->is_reversed()) list.head = csi_reverse_hits(list.release());
  list.head = csi_spline_curve_core(list.release(), curve, surface, tol);
  list.head = apex(list.release());
  return csi_clip_to_box(csi_clip_to_bounds(list.release(), bounds, curve->period()), box);
}

IntersectionPoint *no_apex(IntersectionPoint *list) { return list; }

// A plane the curve was made on that is the given plane: parallel over the curve's extent and
// through the same place.
bool same_plane(const SurfaceDef *made_on, const PlaneDef *plane, double extent) {
  if (made_on == nullptr || made_on->kind() != SURF_PLANE) return false;
  const auto *other = static_cast<const PlaneDef *>(made_on);
  Vector3 across, apart;
  vec3_cross(across, other->normal, plane->normal);
  return vec3_length(across) * extent < g_resolution &&
         std::fabs(vec3_dot(point3_diff(apart, other->root, plane->root), plane->normal)) < g_resolution;
}

bool same_sphere(const SurfaceDef *made_on, const SphereDef *sphere) {
  if (made_on == nullptr || made_on->kind() != SURF_SPHERE) return false;
  const auto *other = static_cast<const SphereDef *>(made_on);
  Vector3 apart;
  return vec3_length(point3_diff(apart, other->centre, sphere->centre)) < g_resolution &&
         std::fabs(std::fabs(other->radius) - std::fabs(sphere->radius)) < g_resolution;
}

}  // namespace

Interval csi_bounded_params(const CurveDef *curve, const CurveBounds *bounds) {
  Interval range;
  curve->param_range(&range, nullptr);
  // Not through the ordering constructor: a piece across a periodic seam keeps its direction.
  Interval piece;
  piece.low = bounds->start.bounded() ? bounds->start.parameter : range.low;
  piece.high = bounds->end.bounded() ? bounds->end.parameter : range.high;
  return piece;
}

IntersectionPoint *csi_spline_plane(const SplineCurveDef *curve, const PlaneDef *plane, CurveBounds *bounds,
                                    const Box3 *box) {
  csi_classify_bound_ends(bounds, box, plane);
  const Box3 curve_box = box_over_bounds(curve, bounds);
  const double extent = box_diagonal(curve_box);
  if (same_plane(curve->surface1(), plane, extent) || same_plane(curve->surface2(), plane, extent))
    return csi_coincident_result(box, bounds);
  const Box3 working = box != nullptr ? *box : curve_box;
  const double tol = curve->fit_tolerance();
  IntersectionPoint *found = spline_curve_plane_intersect(curve->spline(), plane, tol, &working);
  if (found == nullptr) return nullptr;
  return finish(found, curve, plane, tol, true, bounds, box, no_apex);
}

IntersectionPoint *csi_spline_sphere(const SplineCurveDef *curve, const SphereDef *sphere, CurveBounds *bounds,
                                     const Box3 *box) {
  csi_classify_bound_ends(bounds, box, sphere);
  if (same_sphere(curve->surface1(), sphere) || same_sphere(curve->surface2(), sphere))
    return csi_coincident_result(box, bounds);
  const Box3 working = box != nullptr ? *box : box_over_bounds(curve, bounds);
  const double tol = curve->fit_tolerance();
  IntersectionPoint *found = spline_curve_sphere_intersect(curve->spline(), sphere, tol, &working);
  if (found == nullptr) return nullptr;
  return finish(found, curve, sphere, tol, true, bounds, box, no_apex);
}

IntersectionPoint *csi_spline_cone(const SplineCurveDef *curve, const ConeDef *cone, CurveBounds *bounds,
                                   const Box3 *box) {
  csi_classify_bound_ends(bounds, box, cone);
  const Box3 working = box != nullptr ? *box : box_between_bounds(curve, bounds);
  const double tol = curve->fit_tolerance();
  return finish(spline_curve_cone_intersect(curve->spline(), cone, tol, &working), curve, cone, tol, true, bounds,
                box, [&](IntersectionPoint *list) { return csi_cone_apex_hit(list, curve, cone, box); });
}

IntersectionPoint *csi_spline_torus(const SplineCurveDef *curve, const TorusDef *torus, CurveBounds *bounds,
                                    const Box3 *box) {
  csi_classify_bound_ends(bounds, box, torus);
  const Box3 working = box != nullptr ? *box : box_between_bounds(curve, bounds);
  const double tol = curve->fit_tolerance();
  return finish(spline_curve_torus_intersect(curve->spline(), torus, tol, &working), curve, torus, tol, true,
                bounds, box, [&](IntersectionPoint *list) { return csi_torus_apex_hits(list, curve, torus, box); });
}

IntersectionPoint *csi_spline_spline(const SplineCurveDef *curve, const SplineSurfaceDef *surface,
                                     CurveBounds *bounds, const Box3 *box) {
  csi_classify_bound_ends(bounds, box, surface);
  const Box3 working = box != nullptr ? *box : box_between_bounds(curve, bounds);
  const double tol = surface->fit_tolerance() + curve->fit_tolerance();
  IntersectionPoint *found = spline_curve_surface_intersect(curve->spline(), surface, tol, &working);
  if (found == nullptr) return nullptr;
  return finish(found, curve, surface, tol, false, bounds, box, no_apex);
}
