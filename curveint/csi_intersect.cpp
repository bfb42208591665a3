/*
 * Sends a curve and a surface to the routine for their two kinds, first by curve kind and then by
 * surface kind, and hands the resulting list back to the caller. The bounds and the box pass
 * through the dispatch untouched; working with them is left to the routine reached. Curves known
 * only by end data are answered here, by testing their two ends against the surface. Static
 * initialisation also stores two of the functions in global pointers, through which lower layers
 * call upwards.
 */
#include "curveint/csi_intersect.h"

#include <cmath>
#include <cstdio>

#include "curveint/csi_constants.h"
#include "curveint/csi_hit_lists.h"
#include "curveint/csi_pair_routines.h"
#include "curveint/csi_spline_routines.h"
#include "curveint/csi_trace.h"
#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/end_data_curve_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/normal_ruled_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/objects/operation_frame.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"

TraceOption trace_curve_surface_intersection("curve_surface_intersection");

// An empty list gives a single line, the label followed by "no intersections"; otherwise the
// records follow the label in list order.
void csi_print_list(const char *label, const IntersectionPoint *list) {
  std::fprintf(g_debug_file, "%s:%s\n", label, list == nullptr ? " no intersections" : "");
  for (const IntersectionPoint *r = list; r != nullptr; r = r->next) r->debug_print(g_debug_file);
}

namespace {

// Runs before csi_intersect has tested its arguments, so a null curve or surface must be printable
// here.
void trace_call(const CurveDef *curve, const SurfaceDef *surface, const CurveBounds *bounds, const Box3 *box) {
  std::fputs("csi_intersect\n", g_debug_file);
  if (curve == nullptr) {
    std::fputs("curve: none\n", g_debug_file);
  } else {
    curve->debug_print("curve", g_debug_file);
  }
  if (surface == nullptr) {
    std::fputs("surface: none\n", g_debug_file);
  } else {
    surface->debug_print("surface", g_debug_file);
  }
  Box3::debug_print(box, "box", g_debug_file);
  std::fputc('\n', g_debug_file);
  curve_bounds_debug_print(bounds, g_debug_file);
}

// The states of an end-data curve's end P on the surface: its tangent t against the normal n, and
// its curvature vector k against the surface's normal curvature along t.
void end_states(const SurfaceDef *surface, const Point3 &p, const Param2 &uv, const UnitVector3 &t, const Vector3 &k,
                int *before, int *after) {
  // The normal points to the outside: a tangent running along it leaves the inside, one running
  // against it enters.
  UnitVector3 n;
  surface->normal_at_point(&n, &p, &uv);
  const double slope = vec3_dot(t, n);
  Vector3 across;
  // The vector t x n is perpendicular to both, so the section plane it defines holds the tangent
  // and the normal, and the surface is measured in the direction the curve runs.
  const UnitVector3 section_normal(vec3_cross(across, t, n));
  const double surface_bend = surface->curvature_across_at_point(&p, &section_normal, &uv);
  // The minus sign brings the curve to the surface's sign convention, where bending away from n is
  // positive. With surface_bend 0 and k.n = 2, curve_bend is -2, the smaller value: the curve
  // bends towards n and the contact is CS_TOUCH_OUTSIDE.
  const double curve_bend = -vec3_dot(k, n);
  const double difference = std::fabs(curve_bend - surface_bend);
  // A curve of slope s whose bend differs by d dips about s*s/(2d) through the surface before it
  // turns back. The limit on s therefore keeps that depth in proportion to g_resolution, and
  // shallower dips count as touches. A difference four times as large doubles the limit; a
  // difference of 0 makes it 0, so that any slope at all is then a crossing.
  const double least_slope = std::sqrt(difference * g_resolution * CSI_END_DATA_SLOPE_FACTOR);
  if (slope > least_slope) {
    *before = CS_INSIDE, *after = CS_OUTSIDE;
  } else if (slope < -least_slope) {
    *before = CS_OUTSIDE, *after = CS_INSIDE;
  } else if (difference < g_resolution) {
    *before = *after = CS_UNDECIDED;  // tangent with equal curvature: nothing decides it
  } else {
    *before = *after = curve_bend < surface_bend ? CS_TOUCH_OUTSIDE : CS_TOUCH_INSIDE;
  }
}

// Puts a record for one end in front of next, or returns next unchanged when the end is outside
// the box or off the surface. Calls can thus be chained, the highest parameter first.
IntersectionPoint *end_record(const SurfaceDef *surface, const Box3 *box, const Point3 &p, const UnitVector3 &t,
                              const Vector3 &k, double parameter, IntersectionPoint *next) {
  // Filled in by contains_point, so it may be read only after that test has succeeded; it then
  // serves the normal, the curvature and the record.
  Param2 uv;
  if (!Box3::contains_point(box, p) || surface->contains_point(&p, CSI_ON_TOLERANCE, nullptr, &uv) == 0) return next;
  int before, after;
  end_states(surface, p, uv, t, k, &before, &after);
  IntersectionPoint *r = new IntersectionPoint(next, p, parameter, before, after);
  r->surface_param = uv;
  return r;
}

// Neither cast checks anything: the caller must already know the curve's kind, as csi_intersect
// does from its switch.
const LineDef *as_line(const CurveDef *c) { return static_cast<const LineDef *>(c); }
const EllipseDef *as_ellipse(const CurveDef *c) { return static_cast<const EllipseDef *>(c); }

// The layers below the intersector reach it through these.
struct InstallCurveSurfaceIntersector {
  // The constructor exists for its side effect. It runs with this file's static initialisation, so
  // initialisers in other files cannot rely on the pointers being set.
  InstallCurveSurfaceIntersector() {
    g_csi_intersect = csi_intersect;
    g_csi_ellipse_plane = csi_ellipse_plane;
  }
} g_install_curve_surface_intersector;

}  // namespace

IntersectionPoint *csi_intersect(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                 const Box3 *box) {
  checkpoint("csi_intersect");
  // Traced before the dispatch because the pair routines may change the bounds; afterwards the
  // printout might not show what the caller passed.
  if (csi_tracing(CSI_TRACE_CALLS)) trace_call(curve, surface, bounds, box);
  IntersectionPoint *list = nullptr;
  if (curve != nullptr) {
    switch (curve->kind()) {
      case CURVE_LINE: list = csi_line_surface(curve, surface, bounds, box); break;
      case CURVE_ELLIPSE: list = csi_ellipse_surface(curve, surface, bounds, box); break;
      case CURVE_SPLINE: list = csi_spline_surface(curve, surface, bounds, box); break;
      case CURVE_END_DATA: list = csi_end_data_surface(curve, surface, bounds, box); break;
      // Any other curve kind leaves the list null, which is also the result for a null curve.
      default: break;
    }
  }
  csi_trace_list(CSI_TRACE_CALLS, "csi_intersect", list);
  return list;
}

// Requires a curve of kind CURVE_LINE. The surface is tested before its kind is read, so a null
// surface gives an empty list even when the bounds are null too, without error 19001.
IntersectionPoint *csi_line_surface(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                    const Box3 *box) {
  if (surface == nullptr) return nullptr;
  const LineDef *line = as_line(curve);
  switch (surface->kind()) {
    case SURF_PLANE: return csi_line_plane(line, static_cast<const PlaneDef *>(surface), bounds, box);
    case SURF_CONE: return csi_line_cone(line, static_cast<const ConeDef *>(surface), bounds, box);
    case SURF_SPHERE: return csi_line_sphere(line, static_cast<const SphereDef *>(surface), bounds, box);
    case SURF_TORUS: return csi_line_torus(line, static_cast<const TorusDef *>(surface), bounds, box);
    case SURF_SPLINE: return csi_line_spline(line, static_cast<const SplineSurfaceDef *>(surface), bounds, box);
    case SURF_NORMAL_RULED:
      return csi_line_kind20(line, static_cast<const NormalRuledSurfaceDef *>(surface), bounds, box);
    default: return nullptr;
  }
}

// Requires a curve of kind CURVE_ELLIPSE; each surface cast is justified by the case label it
// stands under.
IntersectionPoint *csi_ellipse_surface(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                       const Box3 *box) {
  if (surface == nullptr) return nullptr;
  const EllipseDef *ellipse = as_ellipse(curve);
  switch (surface->kind()) {
    case SURF_PLANE: return csi_ellipse_plane(ellipse, static_cast<const PlaneDef *>(surface), bounds, box);
    case SURF_CONE: return csi_ellipse_cone(ellipse, static_cast<const ConeDef *>(surface), bounds, box);
    case SURF_SPHERE: return csi_ellipse_sphere(ellipse, static_cast<const SphereDef *>(surface), bounds, box);
    case SURF_TORUS: return csi_ellipse_torus(ellipse, static_cast<const TorusDef *>(surface), bounds, box);
    case SURF_SPLINE:
      return csi_ellipse_spline(ellipse, static_cast<const SplineSurfaceDef *>(surface), bounds, box);
    case SURF_NORMAL_RULED:
      return csi_ellipse_kind20(ellipse, static_cast<const NormalRuledSurfaceDef *>(surface), bounds, box);
    default: return nullptr;
  }
}

// Requires a curve of kind CURVE_SPLINE. When it returns early for a missing surface or spline, no
// pair routine has run and the ends of the bounds remain unclassified.
IntersectionPoint *csi_spline_surface(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                      const Box3 *box) {
  const auto *spline = static_cast<const SplineCurveDef *>(curve);
  // A definition without curve meets nothing (and cannot be evaluated for a box).
  if (surface == nullptr || spline->spline() == nullptr) return nullptr;
  switch (surface->kind()) {
    case SURF_PLANE: return csi_spline_plane(spline, static_cast<const PlaneDef *>(surface), bounds, box);
    case SURF_CONE: return csi_spline_cone(spline, static_cast<const ConeDef *>(surface), bounds, box);
    case SURF_SPHERE: return csi_spline_sphere(spline, static_cast<const SphereDef *>(surface), bounds, box);
    case SURF_TORUS: return csi_spline_torus(spline, static_cast<const TorusDef *>(surface), bounds, box);
    case SURF_SPLINE:
      return csi_spline_spline(spline, static_cast<const SplineSurfaceDef *>(surface), bounds, box);
    case SURF_NORMAL_RULED:
      return csi_spline_kind20(spline, static_cast<const NormalRuledSurfaceDef *>(surface), bounds, box);
    default: return nullptr;
  }
}

// The box is applied to each end as it is tested, so only the cut to the bounds remains for the
// finished list. The ends of the bounds are not classified here, and the bounds are left
// unchanged.
IntersectionPoint *csi_end_data_surface(const CurveDef *curve, const SurfaceDef *surface, CurveBounds *bounds,
                                        const Box3 *box) {
  if (surface == nullptr) return nullptr;
  const auto *ends = static_cast<const EndDataCurveDef *>(curve);
  Interval range;
  curve->param_range(&range, nullptr);
  HitList list;
  // The high end goes first because end_record prepends: over a range of 0 to 5 the list is {5},
  // then {0, 5}, ascending as csi_clip_to_bounds needs it. Between the two calls HitList owns the
  // first record and frees it if the second call raises an error.
  list.head = end_record(surface, box, ends->end_point, ends->end_tangent, ends->end_curvature, range.high, nullptr);
  list.head = end_record(surface, box, ends->start_point, ends->start_tangent, ends->start_curvature, range.low,
                         list.head);
  return csi_clip_to_bounds(list.release(), bounds, curve->period());
}
