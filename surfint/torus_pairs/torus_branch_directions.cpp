/*
 * Finds the directions in which intersection branches leave a singular point of a torus. Off the
 * axis, the torus's two principal curvatures are compared with the other surface's curvature and
 * the directions of equal normal curvature solved for. At an apex on the axis, a tangent cone is
 * cut by a plane and the tangents of the cut are read. Both routes return a count and write only
 * that many directions.
 */
#include "surfint/torus_pairs/torus_branch_directions.h"

#include <cmath>
#include <utility>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "surfint/point_lists/point_list_constants.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"

namespace {

constexpr unsigned TRACE_RESULT = 30;
constexpr unsigned TRACE_DETAIL = 35;

FILE *trace_at(unsigned level) { return trace_surface_intersection.at(level) ? g_debug_file : nullptr; }

void trace_directions(const char *label, int count, const UnitVector3 *d1, const UnitVector3 *d2) {
  FILE *stream = trace_at(TRACE_RESULT);
  if (stream == nullptr) return;
  std::fprintf(stream, "%s: %d directions\n", label, count);
  for (int i = 0; i < count; ++i) {
    std::fputs("  ", stream);
    vec3_debug_print(i == 0 ? *d1 : *d2, stream);
    std::fputc('\n', stream);
  }
}

// The direction of a record's line through the apex.
UnitVector3 line_direction(const SurfaceIntersection *record, const Point3 &apex) {
  UnitVector3 d;
  record->curve->tangent_at_point(&d, &apex, nullptr);
  return d;
}

}  // namespace

int torus_branch_directions_at_contact(const Point3 &point, const TorusDef *torus, double curvature,
                                       UnitVector3 *direction1, UnitVector3 *direction2) {
  UnitVector3 n;
  torus->normal_at_point(&n, &point, nullptr);
  if (torus->minor_radius < 0.0) unit3_neg(n, n);
  Vector3 w, cross;
  UnitVector3 tp, tm;
  // The point must lie off the axis: on it w parallels the axis and the cross product vanishes. tp
  // runs round the axis, tm along the tube circle.
  vec3_normalise(tp, vec3_cross(cross, torus->axis, point3_diff(w, point, torus->centre)));
  vec3_normalise(tm, vec3_cross(cross, tp, n));
  // The curvature along one principal direction is the one across the other.
  const double km = torus->curvature_across_at_point(&point, &tp, nullptr);
  const double kp = torus->curvature_across_at_point(&point, &tm, nullptr);
  const double dm = km - curvature, dp = kp - curvature;
  if (FILE *stream = trace_at(TRACE_RESULT)) {
    std::fputs("torus contact directions at ", stream);
    point3_debug_print(point, stream);
    std::fprintf(stream, " curvature %.17g meridian %.17g parallel %.17g\n", curvature, km, kp);
  }
  int count;
  if (std::fabs(dm) < g_direction_tolerance) {
    *direction1 = tm;
    count = 1;
  } else if (std::fabs(dp) < g_direction_tolerance) {
    *direction1 = tp;
    count = 1;
  } else if ((dm < 0.0) == (dp < 0.0)) {
    // With both differences of one sign, dm cos^2 + dp sin^2 never reaches zero, so neither output
    // is written.
    count = 0;
  } else {
    // km cos^2 + kp sin^2 = curvature at cos^2 : sin^2 = |dp| : |dm|.
    double a = std::sqrt(std::fabs(dp)), b = std::sqrt(std::fabs(dm));
    // On the inner equator of a torus with R = 3 and r = 1, a tangent plane gives |dm| = 1 and
    // |dp| = 1/2 with opposite signs; after the division a^2 = 1/3 and b^2 = 2/3, which balance.
    const double length = std::hypot(a, b);
    a /= length;
    b /= length;
    Vector3 along, across;
    vec3_normalise(*direction1, vec3_add(along, vec3_scale(along, a, tm), vec3_scale(across, b, tp)));
    vec3_normalise(*direction2, vec3_add(along, vec3_scale(along, -a, tm), vec3_scale(across, b, tp)));
    count = 2;
  }
  trace_directions("torus contact", count, direction1, direction2);
  if (FILE *stream = trace_at(TRACE_DETAIL)) {
    // By Euler's theorem the curvature across a direction found is km + kp - curvature, so expect
    // that value here, not curvature itself.
    for (int i = 0; i < count; ++i)
      std::fprintf(stream, "  curvature across direction %d: %.17g\n", i + 1,
                   torus->curvature_across_at_point(&point, i == 0 ? direction1 : direction2, nullptr));
  }
  return count;
}

int torus_branch_directions_at_apex(const TorusDef *torus, const Point3 &apex, const UnitVector3 &plane_normal,
                                    UnitVector3 *direction1, UnitVector3 *direction2) {
  Vector3 w;
  point3_diff(w, apex, torus->centre);
  const double h = vec3_length(w);
  // At an apex h^2 + R^2 = r^2, so these are the half-angle's sine and cosine up to sign. With R =
  // 3 and r = 5, h = 4: the base lies 0.6 from the apex with radius 0.8, a slope of h / R.
  const double k1 = h / torus->minor_radius, k2 = torus->major_radius / torus->minor_radius;
  UnitVector3 u = torus->axis;
  if (vec3_dot(w, u) < 0.0) unit3_neg(u, u);
  Vector3 cross;
  UnitVector3 v;
  vec3_cross(cross, ssi_fixed_axis_1(), u);
  // A short cross product means u nearly parallels the first axis; any v across u gives the same
  // round cone.
  if (vec3_length(cross) < SSI_FIXED_AXIS_MIN_CROSS) vec3_cross(cross, ssi_fixed_axis_2(), u);
  vec3_normalise(v, cross);
  const double sigma = k1 < 0.0 ? -1.0 : 1.0;
  // The cone of the tube circles' tangents at the apex: apex at X, generators at atan(h / R) from
  // the axis.
  Point3 base_centre;
  Vector3 shift, major;
  point3_add_vec(base_centre, apex, vec3_scale(shift, sigma * k2, u));
  vec3_scale(major, sigma * k1, v);
  const ConeDef tangent_cone(&base_centre, &u, &major, 1.0, 0.0, -k1, -k2);
  const Vector3 normal = plane_normal;
  const PlaneDef plane(&apex, &normal);
  const SsiRecordList records(ssi_plane_cone(&plane, &tangent_cone, 0, nullptr));
  int count = 0;
  const SurfaceIntersection *first = records.head;
  if (first != nullptr && first->curve != nullptr) {
    const SurfaceIntersection *second = first->next;
    if (second != nullptr && second->curve != nullptr) {
      // The record with a start point supplies direction1, whichever comes first in the list.
      const bool first_leads = first->start != nullptr;
      *direction1 = line_direction(first_leads ? first : second, apex);
      *direction2 = line_direction(first_leads ? second : first, apex);
    } else {
      // A single line gives both answers, one for each sense along it; without a start point the
      // reversed sense comes first.
      const UnitVector3 d = line_direction(first, apex);
      *direction1 = d;
      unit3_neg(*direction2, d);
      if (first->start == nullptr) std::swap(*direction1, *direction2);
    }
    count = 2;
  }
  trace_directions("torus apex", count, direction1, direction2);
  return count;
}
