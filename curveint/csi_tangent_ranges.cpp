/*
 * Gives touch records the parameter range over which curve and surface stay within the resolution
 * of each other, and adds hits where a curve passes through the apex of a cone or of a torus whose
 * tube reaches its axis. csi_refine_tangent_hits first sets the ranges, then walks the ascending
 * list and joins neighbours whose ranges overlap, also across the seam of a periodic curve. The
 * two apex routines choose the states from the angle between curve and axis, with curvature
 * settling the near-tangent cases. They merge into the list they are given, so they run on refined
 * hits and before clipping.
 */
#include "curveint/csi_tangent_ranges.h"

#include <algorithm>
#include <cmath>

#include "curveint/csi_constants.h"
#include "curveint/csi_hit_lists.h"
#include "curveint/csi_trace.h"
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"

namespace {

bool is_touch(int state) { return state == CS_TOUCH_INSIDE || state == CS_TOUCH_OUTSIDE; }

// The part of k in the plane of the unit tangent t and the axis a.
Vector3 in_axial_plane(const Vector3 &k, const UnitVector3 &t, const UnitVector3 &a) {
  // Only the component along m, the normal of the plane, is taken away. With t = (1,0,0) and a =
  // (0,0,1), k = (0,3,4) becomes (0,0,4).
  Vector3 across;
  const UnitVector3 m(vec3_cross(across, t, a));
  Vector3 out, along_m;
  return vec3_sub(out, k, vec3_scale(along_m, vec3_dot(k, m), m));
}

double angle_to_axis(const UnitVector3 &t, const UnitVector3 &a) {
  // The absolute dot product folds the angle into 0 to 90 degrees, so direction of travel is lost
  // and callers test it separately as up. The arctangent stays accurate for nearly parallel
  // vectors, where an arccosine would not.
  Vector3 across;
  return std::atan2(vec3_length(vec3_cross(across, t, a)), std::fabs(vec3_dot(t, a)));
}

// The merge of the apex record into the list: a record within the resolution there takes it.
IntersectionPoint *insert_apex(IntersectionPoint *list, const CurveDef *curve, const Point3 &apex, double t,
                               int before, int after) {
  const double speed = curve->speed_at(t, 0, 0);
  // The merge window is a length turned into parameter: at speed 4 it is a quarter of the
  // resolution. At zero speed it shrinks to nothing instead of dividing by zero.
  const double dt = speed > 0.0 ? g_resolution / speed : 0.0;
  return csi_insert_hit(list, apex, t, dt, curve->period(), before, after);
}

void trace_range(const IntersectionPoint *r, const Vector3 &k, const UnitVector3 &n, double ks, double e) {
  if (!csi_tracing(CSI_TRACE_CALLS)) return;
  std::fputs("tangent range at ", g_debug_file);
  point3_debug_print(r->position, g_debug_file);
  std::fputs(" curvature ", g_debug_file);
  vec3_debug_print(k, g_debug_file);
  std::fputs(" normal ", g_debug_file);
  vec3_debug_print(n, g_debug_file);
  std::fprintf(g_debug_file, " surface %.14g curve %.14g\n", ks, e);
}

}  // namespace

// Compares the curve's bend along the normal with that of the surface section through the tangent.
// The result is held above a share of the largest curvature and a fixed floor, because
// csi_tangent_range divides by it and nearly equal bends would give an unbounded range.
double csi_curvature_difference(const Vector3 &curvature, const UnitVector3 &tangent, const UnitVector3 &normal,
                                const SurfaceDef *surface, const Point3 &at) {
  Vector3 across;
  const UnitVector3 section_normal(vec3_cross(across, tangent, normal));
  const double surface_bend = surface->curvature_across_at_point(&at, &section_normal, nullptr);
  const double difference = std::fabs(-vec3_dot(curvature, normal) - surface_bend);
  UnitVector3 d1, d2;
  double k1 = 0.0, k2 = 0.0;
  surface->curvatures_at_point(&at, &d1, &k1, &d2, &k2, nullptr);
  const double largest = std::max({vec3_length(curvature), std::fabs(k1), std::fabs(k2)});
  return std::max({difference, CSI_CURVATURE_SHARE * largest, CSI_CURVATURE_FLOOR});
}

void csi_tangent_range(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface) {
  if (!is_touch(record->relation_before) && !is_touch(record->relation_after)) return;
  const double t = record->parameter;
  Vector3 d1, k;
  curve->derivative_at(&d1, t, 0, 0);
  curve->curvature_at(&k, t, 0, 0);
  const UnitVector3 tangent(d1);
  UnitVector3 n;
  surface->normal_at_point(&n, &record->position, nullptr);
  const double speed = vec3_length(d1);
  // Must come before the division by speed below; the record then keeps the range it came with.
  if (n.is_null() || tangent.is_null()) return;
  const double difference = csi_curvature_difference(k, tangent, n, surface, record->position);
  trace_range(record, k, n, difference, -vec3_dot(k, n));
  // The gap grows with the square of the arc length, so the half-width goes with the root of
  // resolution over curvature difference. Four times the difference halves it, and so does twice
  // the speed.
  const double h = std::sqrt(g_resolution / difference * CSI_CHORD_FACTOR) / speed;
  record->range_flag = 1;
  record->range_low = t - h;
  record->range_high = t + h;
}

IntersectionPoint *csi_refine_tangent_hits(IntersectionPoint *list, const CurveDef *curve, const SurfaceDef *surface) {
  for (IntersectionPoint *r = list; r != nullptr; r = r->next) csi_tangent_range(r, curve, surface);
  const double period = curve->is_periodic() != 0 ? curve->period() : 0.0;
  Interval range;
  curve->param_range(&range, nullptr);
  IntersectionPoint *prev = nullptr;
  for (IntersectionPoint *r = list; r != nullptr; prev = r, r = r->next) {
    // The last record is compared with the first one period on; a lone record is not compared with
    // itself.
    const bool wraps = r->next == nullptr && period != 0.0 && list != r;
    IntersectionPoint *succ = r->next;
    double succ_low;
    if (succ != nullptr) {
      succ_low = succ->range_low;
    } else if (wraps) {
      succ_low = list->range_low + period;
    } else {
      break;
    }
    // Ranges that merely meet end to end stay separate.
    if (succ_low >= r->range_high) continue;
    if (succ == nullptr) {
      // The contact runs over the seam: the first record comes round one period on.
      succ = list;
      list = list->next;
      // In a list of two the first record is also the predecessor of r, and it has just moved
      // behind r.
      if (prev == succ) prev = nullptr;
      succ->next = nullptr;
      succ->parameter += period, succ->range_low += period, succ->range_high += period;
      r->next = succ;
    }
    // The merged record keeps the low end and state before of r and takes the high end and state
    // after of its successor.
    r->parameter = (r->parameter + succ->parameter) * CSI_HALF;
    r->range_high = succ->range_high;
    r->relation_after = succ->relation_after;
    Point3 on_curve, foot;
    curve->point_at(&on_curve, r->parameter, 0, 0);
    surface->project_point(&on_curve, &foot, nullptr, nullptr, nullptr, &r->surface_param);
    point3_interpolate(r->position, CSI_HALF, on_curve, foot);
    csi_remove_after(&list, r);
    // Keeps the list ascending when a seam merge lands past the range. With range 0 to 10, records
    // at 9.9 (9.7 to 10.1) and 0.1 (-0.1 to 0.3) merge at 10.0, which becomes 0.0 with range -0.3
    // to 0.3 and moves to the head.
    if (period != 0.0 && r->parameter >= range.high) {
      r->parameter -= period, r->range_low -= period, r->range_high -= period;
      if (prev != nullptr) {
        prev->next = r->next;
        r->next = list;
        list = r;
      }
      break;
    }
  }
  return list;
}

IntersectionPoint *csi_torus_apex_hits(IntersectionPoint *list, const CurveDef *curve, const TorusDef *torus,
                                       const Box3 *box) {
  const double big = torus->major_radius, r = torus->minor_radius, rho = std::fabs(r);
  // Without this reach the tube stays clear of the axis and there is no apex.
  if (!(rho + g_resolution > big)) return list;
  const double height = torus->apex_height();
  // Angle between the axis and the tube's tangent at the apex: for height 4 and major radius 3,
  // about 53 degrees.
  const double touching = std::atan2(height, std::fabs(big));
  const UnitVector3 &axis = torus->axis;
  HitList hits(list);
  for (int first = 1; first >= 0; --first) {
    Point3 apex;
    Vector3 offset;
    point3_add_vec(apex, torus->centre, vec3_scale(offset, first != 0 ? -height : height, axis));
    double t = 0.0;
    if (!Box3::contains_point(box, apex) || curve->contains_point(&apex, CSI_ON_TOLERANCE, nullptr, &t) == 0) continue;
    UnitVector3 tangent;
    curve->tangent_at_point(&tangent, &apex, &t);
    const double beta = angle_to_axis(tangent, axis);
    Vector3 k, to_centre;
    curve->curvature_at_point(&k, &apex, &t);
    const Vector3 bend = in_axial_plane(k, tangent, axis);
    // Signed curvature, negative when the curve bends away from the torus centre, so that v
    // compares it with the tube's own bend.
    const double kappa = vec3_dot(bend, point3_diff(to_centre, torus->centre, apex)) < 0.0 ? -vec3_length(bend)
                                                                                          : vec3_length(bend);
    const double v = kappa - CSI_TUBE_CURVATURE / rho;
    const bool up = vec3_dot(tangent, axis) > 0.0;
    int before, after;
    // Steeper than the tube by more than the bending margin, the curve crosses. For a positive
    // minor radius, travelling along the axis goes outside to inside at the first apex and inside
    // to outside at the second.
    if (touching - std::sqrt(std::fabs(v) * g_resolution * CSI_CHORD_FACTOR) > beta) {
      const bool out_in = (up == (r >= 0.0)) == (first != 0);
      before = out_in ? CS_OUTSIDE : CS_INSIDE;
      after = out_in ? CS_INSIDE : CS_OUTSIDE;
    } else {
      const int outer = (big <= 0.0) != (r < 0.0) ? CS_OUTSIDE : CS_INSIDE;
      if (beta < touching + g_direction_tolerance) {
        const int contact = std::fabs(v) < g_direction_tolerance                  ? CS_ON
                            : ((r < 0.0 && v <= 0.0) || (r >= 0.0 && v > 0.0)) ? CS_TOUCH_INSIDE
                                                                               : CS_TOUCH_OUTSIDE;
        // The curve follows the tube on one side of the apex only; the other side takes the outer
        // state.
        const bool contact_first = (up == (big > 0.0)) == (first != 0);
        before = contact_first ? contact : outer;
        after = contact_first ? outer : contact;
      } else {
        before = after = outer;
      }
    }
    hits.head = insert_apex(hits.head, curve, apex, t, before, after);
  }
  return hits.release();
}

IntersectionPoint *csi_cone_apex_hit(IntersectionPoint *list, const CurveDef *curve, const ConeDef *cone,
                                     const Box3 *box) {
  const double s1 = cone->sin_half_angle, s2 = cone->cos_half_angle;
  // With almost no half angle the surface is practically a cylinder, with no usable apex.
  if (std::fabs(s1) < g_direction_tolerance) return list;
  Point3 apex;
  cone->apex(&apex);
  double t = 0.0;
  if (!Box3::contains_point(box, apex) || curve->contains_point(&apex, CSI_ON_TOLERANCE, nullptr, &t) == 0) return list;
  const UnitVector3 &axis = cone->base.normal;
  UnitVector3 tangent;
  curve->tangent_at_point(&tangent, &apex, &t);
  const double alpha = std::atan2(std::fabs(s1), std::fabs(s2));
  const double beta = angle_to_axis(tangent, axis);
  Vector3 k;
  curve->curvature_at_point(&k, &apex, &t);
  // Roughly the angle the curve turns through before it leaves its tangent by the resolution; zero
  // for a straight line.
  const double spread = std::sqrt(vec3_length(in_axial_plane(k, tangent, axis)) * g_resolution * CSI_CHORD_FACTOR);
  const bool up = vec3_dot(tangent, axis) > 0.0;
  int before, after;
  if (alpha - spread > beta) {
    const bool in_out = up == (s1 <= 0.0);
    before = in_out ? CS_INSIDE : CS_OUTSIDE;
    after = in_out ? CS_OUTSIDE : CS_INSIDE;
  } else {
    const int outer = s2 <= 0.0 ? CS_INSIDE : CS_OUTSIDE;
    if (beta < alpha + spread) {
      const double v = vec3_dot(k, axis) / std::fabs(s1);
      const int contact = std::fabs(v) < g_direction_tolerance                    ? CS_ON
                          : ((s1 < 0.0 && v <= 0.0) || (s1 >= 0.0 && v > 0.0)) ? CS_TOUCH_INSIDE
                                                                                 : CS_TOUCH_OUTSIDE;
      // The contact lies on the side where the curve runs along the nappe: after the apex when
      // going up with sine and cosine of the same sign.
      const bool outer_first = up == ((s1 < 0.0) == (s2 < 0.0));
      before = outer_first ? outer : contact;
      after = outer_first ? contact : outer;
    } else {
      before = after = outer;
    }
  }
  return insert_apex(list, curve, apex, t, before, after);
}
