/*
 * Turns approximate curve-surface hits into settled ones: each record's parameter is iterated
 * until the curve point and its foot on the surface agree, and then records that have run together
 * are merged. csi_spline_curve_core walks the list and picks a refiner by the states before and
 * after the hit. A refiner changes the list in place and answers the record to look at next, which
 * is the same record when its new states call for another refiner. Steps are kept inside a bracket
 * from csi_search_interval, and heights are signed along the surface normal, negative inside.
 */
#include "curveint/csi_refine_hits.h"

#include <algorithm>
#include <cmath>

#include "curveint/csi_constants.h"
#include "curveint/csi_hit_lists.h"
#include "curveint/csi_tangent_ranges.h"
#include "curveint/csi_trace.h"
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/settings/tolerance.h"

namespace {

bool is_touch(int state) { return state == CS_TOUCH_INSIDE || state == CS_TOUCH_OUTSIDE; }
bool is_on(int state) { return state == CS_ON || state == CS_ON_BEYOND_BOX; }
bool is_side(int state) { return state == CS_INSIDE || state == CS_OUTSIDE; }
bool is_out_like(int state) { return state == CS_OUTSIDE || state == CS_TOUCH_OUTSIDE; }
bool is_in_like(int state) { return state == CS_INSIDE || state == CS_TOUCH_INSIDE; }
int opposite(int state) { return state == CS_INSIDE ? CS_OUTSIDE : CS_INSIDE; }

// The curve at t and the surface nearest it.
struct Sample {
  Point3 point, foot;
  Vector3 d1;
  UnitVector3 tangent, normal;
  double speed = 0.0;
  Vector3 offset;  // point - foot
  double distance() const { return vec3_length(offset); }
  double height() const { return vec3_dot(offset, normal); }  // signed along the normal
};

// Besides returning the sample, this passes the record's surface_param to the projection, so the
// parameters stored there follow the latest point sampled.
Sample sample(const CurveDef *curve, const SurfaceDef *surface, double t, IntersectionPoint *record) {
  Sample s;
  curve->evaluate(t, &s.point, &s.d1, nullptr, 0, 0);
  s.tangent = UnitVector3(s.d1);
  s.speed = vec3_length(s.d1);
  surface->project_point(&s.point, &s.foot, &s.normal, nullptr, nullptr, &record->surface_param);
  point3_diff(s.offset, s.point, s.foot);
  return s;
}

// Collapses the range to the single parameter. A refiner that settles on a touch widens it again
// afterwards.
void move_to(IntersectionPoint *r, double t) {
  r->parameter = t;
  r->range_low = r->range_high = t;
}

// The stored position is midway between curve and surface, so neither is favoured within the
// remaining gap.
void settle_between(IntersectionPoint *r, const Sample &s) { point3_interpolate(r->position, CSI_HALF, s.point, s.foot); }

// The iterates of a refiner stay in the bracket and inside the last points known to lie before and
// after the solution; a step that leaves them goes halfway (or to the bracket's far end).
struct Bracket {
  Interval range;
  bool has_low = false, has_high = false;
  double low = 0.0, high = 0.0;

  // t_is_low says on which side of the solution t lies. With low = 0.2 known and t = 0.6 on the
  // high side, a proposal of 0.1 falls below low and becomes 0.4. An answer equal to t tells the
  // caller that the search is stuck: at t = range.high, on the low side with no high point known,
  // a larger proposal clamps to range.high and comes back as t.
  double next(double t, double proposed, bool t_is_low) {
    proposed = std::clamp(proposed, range.low, range.high);
    if (t_is_low) {
      has_low = true, low = t;
    } else {
      has_high = true, high = t;
    }
    if ((has_low && proposed <= low) || (has_high && proposed >= high)) {
      if (has_low && has_high) return (low + high) * CSI_HALF;
      return has_low ? range.high : range.low;
    }
    return proposed;
  }
};

// The list is singly linked, so the predecessor is found by walking; it stays null when the record
// is the head. The record must be in the list, as the walk stops only on reaching it.
IntersectionPoint *remove_record(IntersectionPoint **list, IntersectionPoint *record) {
  IntersectionPoint *prev = nullptr;
  for (IntersectionPoint *r = *list; r != record; r = r->next) prev = r;
  return csi_remove_after(list, prev);
}

// |T.n| at a record: how steeply the curve meets the surface there.
double steepness(const IntersectionPoint *r, const CurveDef *curve, const SurfaceDef *surface) {
  // The tangent is taken at the parameter and the normal at the position, so both fields must
  // describe the same point. 0 means tangent, 1 means perpendicular.
  UnitVector3 t, n;
  curve->unit_tangent_at(&t, r->parameter);
  surface->normal_at_point(&n, &r->position, nullptr);
  return std::fabs(vec3_dot(t, n));
}

// Brings mixed pairs to one form before a refiner is picked: {outside, touching outside} becomes a
// touch on both sides, while {inside, outside} is left as a crossing. An undecided side takes the
// swapped state of the other one.
void normalise_states(IntersectionPoint *r) {
  int &b = r->relation_before, &a = r->relation_after;
  if (is_out_like(b) && is_out_like(a)) {
    b = a = CS_TOUCH_OUTSIDE;
  } else if (is_in_like(b) && is_in_like(a)) {
    b = a = CS_TOUCH_INSIDE;
  } else if (b == CS_UNDECIDED) {
    b = csi_swapped_state(a);
  } else if (a == CS_UNDECIDED) {
    a = csi_swapped_state(b);
  }
}

int touch_to_side(int state) {
  return state == CS_TOUCH_INSIDE ? CS_INSIDE : state == CS_TOUCH_OUTSIDE ? CS_OUTSIDE : state;
}

// The merge pass: records whose ranges overlap become one; points within the resolution of each
// other become one, except the two ends of a closed curve that is not periodic.
void merge_overlaps(IntersectionPoint **list, const CurveDef *curve, const SurfaceDef *surface) {
  // The list must ascend in parameter, since only neighbours are compared. prev stays where it is
  // after a merge, so the merged record is tested against the next one too and a run of close
  // records shrinks to one.
  Interval range;
  curve->param_range(&range, nullptr);
  const bool closed_ends = curve->is_closed() != 0 && curve->is_periodic() == 0;
  IntersectionPoint *prev = *list;
  while (prev != nullptr && prev->next != nullptr) {
    IntersectionPoint *cur = prev->next;
    // Two ranges join when one of them reaches the other's parameter. A hit at 2 with range [1, 3]
    // and one at 5 with range [2.5, 7] stay apart, although the ranges themselves overlap.
    if (prev->range_flag != 0 && cur->range_flag != 0 &&
        (cur->parameter <= prev->range_high || prev->parameter >= cur->range_low)) {
      // The flatter of the two hits gives the position, being nearer to a true tangency. The
      // result keeps the earlier record's state before and low end, and the later one's state
      // after and high end.
      if (steepness(prev, curve, surface) >= steepness(cur, curve, surface)) {
        const int before = prev->relation_before;
        const double low = prev->range_low;
        *prev = *cur;
        // The copy has overwritten prev's link with cur's, so cur is linked in again for the
        // removal below to find it.
        prev->next = cur;
        prev->relation_before = before;
        prev->range_low = low;
      } else {
        prev->relation_after = cur->relation_after;
        prev->range_high = cur->range_high;
      }
      csi_remove_after(list, prev);
    } else if (prev->range_flag != 0 && cur->parameter <= prev->range_high) {
      // A plain point inside the range of the touch before it adds nothing and is dropped.
      csi_remove_after(list, prev);
    } else if (prev->range_flag == 0 && cur->range_flag != 0 && prev->parameter >= cur->range_low) {
      *prev = *cur;  // takes cur's link too
      // prev already holds cur's link, so cur is freed without being unlinked.
      IntersectionPoint *gone = cur;
      delete gone;
    } else {
      Vector3 gap;
      // Nearness in space alone would join the start and end of a closed curve. That pair is told
      // by cur being last and by a parameter gap that is a large enough share of the curve's
      // range.
      const bool near = vec3_length(point3_diff(gap, cur->position, prev->position)) < g_resolution;
      const bool ends_of_closed = closed_ends && cur->next == nullptr &&
                                  cur->parameter - prev->parameter > CSI_CLOSED_ENDS_FRACTION * range.length();
      if (near && !ends_of_closed) {
        csi_remove_after(list, prev);
      } else {
        prev = cur;
      }
    }
  }
}

// Moves one end of a coincident piece along the curve until its foot on the surface lies across
// from it; answers the signed height there.
double settle_coincident_end(IntersectionPoint *r, const CurveDef *curve, const SurfaceDef *surface) {
  // Each step removes the part of the offset that runs along the curve, leaving the height along
  // the normal alone.
  double t = r->parameter;
  Sample s;
  for (int step = 0; step < CSI_COINCIDENT_STEP_LIMIT; ++step) {
    s = sample(curve, surface, t, r);
    Vector3 along, across;
    vec3_sub(across, s.offset, vec3_scale(along, s.height(), s.normal));
    // The shift is a length, divided by the speed below to become a parameter step. At zero speed
    // it is set to 0, which ends the loop before that division.
    const double shift = s.speed > 0.0 ? vec3_dot(across, s.d1) / s.speed : 0.0;
    if (std::fabs(shift) < g_resolution * CSI_CONVERGENCE_FACTOR) break;
    t -= shift / s.speed;
  }
  move_to(r, t);
  r->position = s.point;
  return s.height();
}

// The touch state an end shows on its outer side once the piece no longer reaches the surface
// there. The recorded side wins; the sign of the height decides only when that state names no
// side.
int outer_state(int state, double height) {
  if (is_in_like(state)) return CS_TOUCH_INSIDE;
  if (is_out_like(state)) return CS_TOUCH_OUTSIDE;
  return height <= 0.0 ? CS_TOUCH_INSIDE : CS_TOUCH_OUTSIDE;
}

}  // namespace

// The bracket is centred on the parameter found anew from the record's position, which is also
// written back to the record, so callers must read record->parameter after this call.
Interval csi_search_interval(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface, double tol,
                             int crossing) {
  const double t = curve->param_of_point(&record->position, &record->parameter);
  record->parameter = t;
  Vector3 d1, k;
  curve->derivative_at(&d1, t, 0, 0);
  curve->curvature_at(&k, t, 0, 0);
  const UnitVector3 tangent(d1);
  Point3 foot;
  UnitVector3 n;
  surface->project_point(&record->position, &foot, &n, nullptr, nullptr, nullptr);
  const double speed = vec3_length(d1);
  // Without a normal or a speed there is no direction to search in, and the bracket is the single
  // point t.
  if (n.is_null() || speed == 0.0) return Interval(t, t);
  const double difference = csi_curvature_difference(k, tangent, n, surface, record->position);
  const double width = CSI_CHORD_FACTOR * std::max(g_resolution, tol);
  // The arc length over which the difference in bending opens a gap of the order of width between
  // curve and surface.
  double h = std::sqrt(CSI_CHORD_FACTOR * width / difference);
  const double slope = std::fabs(vec3_dot(tangent, n));
  // A steep crossing leaves the surface by its slope long before its bending matters, so a shorter
  // bracket based on width / slope is used. The test passes only with a nonzero slope, which keeps
  // the division finite.
  if (crossing != 0 && width < slope * h) h = (width * difference * CSI_HALF + CSI_BRACKET_TERM) * (width / slope);
  const double dt = h / speed;
  Interval bracket(t - dt, t + dt);
  if (curve->is_periodic() == 0) {
    // An unbounded curve (a line) answers an empty range: nothing to keep the bracket within.
    Interval range;
    curve->param_range(&range, nullptr);
    if (!range.is_empty()) bracket = Interval(std::max(bracket.low, range.low), std::min(bracket.high, range.high));
  }
  return bracket;
}

IntersectionPoint *csi_refine_crossing(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface,
                                       double tol, IntersectionPoint **list) {
  Bracket bracket{csi_search_interval(record, curve, surface, tol, 1)};
  const bool before_inside = is_in_like(record->relation_before);
  double t = record->parameter;
  Sample s;
  for (int step = 0; step < CSI_REFINE_STEP_LIMIT; ++step) {
    s = sample(curve, surface, t, record);
    const double height = s.height();
    const double slope = vec3_dot(s.tangent, s.normal);
    // A curve running parallel to the surface off it takes an unbounded step, to the bracket's
    // end: it has not converged.
    const double advance = height != 0.0 ? -height / slope : 0.0;
    // A height of exactly zero counts as converged even where the slope is zero too, since the
    // advance was then set to 0 rather than to 0 / 0.
    if (std::fabs(advance) < g_resolution * CSI_CONVERGENCE_FACTOR) {
      settle_between(record, s);
      return record->next;
    }
    // On a curve coming from inside, a negative height means that the crossing still lies ahead,
    // so t is a low point; coming from outside, a positive height means the same.
    const double next = bracket.next(t, t + advance / s.speed, (height < 0.0) == before_inside);
    if (next == t) break;
    t = next;
    move_to(record, t);
  }
  // Stalled, or unsettled after the step limit: a crossing that does not reach the surface is none.
  if (s.distance() >= g_resolution) return remove_record(list, record);
  settle_between(record, s);
  return record->next;
}

// Looks for the parameter where the tangent is perpendicular to the normal, then decides by the
// height there: a touch within the resolution, a miss that is removed, or a dip that becomes up to
// two crossings. Those go back to the caller for csi_refine_crossing to settle.
IntersectionPoint *csi_refine_tangency(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface,
                                       double tol, IntersectionPoint **list) {
  const int side = is_touch(record->relation_before) ? record->relation_before : record->relation_after;
  // Kept because the record moves during the search, while the sides of a crossing found instead
  // are read from the normal at the starting point.
  const Point3 raw = record->position;
  Bracket bracket{csi_search_interval(record, curve, surface, tol, 0)};
  double t = record->parameter;
  Sample s;
  Vector3 bend_axis;   // w x T
  UnitVector3 lifted;  // the normal corrected for the surface's bending over the offset
  double surface_bend = 0.0, curve_bend = 0.0;
  for (int step = 0; step < CSI_REFINE_STEP_LIMIT; ++step) {
    s = sample(curve, surface, t, record);
    Vector3 across, along, perpendicular, k, lift;
    const UnitVector3 w(vec3_cross(across, s.tangent, s.normal));
    surface_bend = surface->curvature_across_at_point(&s.foot, &w, &record->surface_param);
    vec3_sub(perpendicular, s.offset, vec3_scale(along, s.height(), s.normal));
    lifted = UnitVector3(vec3_add(lift, s.normal, vec3_scale(along, surface_bend, perpendicular)));
    const double g = vec3_dot(s.tangent, lifted);
    curve->curvature_at(&k, t, 0, 0);
    // As w is perpendicular to both T and the normal, w x T is the normal's direction with its
    // part along T removed. The curve's curvature along it can be added to the surface's.
    vec3_cross(bend_axis, w, s.tangent);
    curve_bend = vec3_dot(k, bend_axis);
    if (std::fabs(g) < g_direction_tolerance) break;
    // This sum is the rate at which T.n' changes per unit length, so g / v is the Newton step.
    // Where the two bends cancel, a fixed step of tol is taken instead.
    const double v = curve_bend + surface_bend;
    const double advance = std::fabs(v) >= g_direction_tolerance ? g / v : tol;
    if (std::fabs(advance) < g_resolution * CSI_CONVERGENCE_FACTOR) break;
    // A curve touching from outside sinks towards the surface before the contact, so g < 0 marks a
    // low point; from inside the signs are reversed.
    const double next = bracket.next(t, t - advance / s.speed, (side == CS_TOUCH_OUTSIDE) == (g < 0.0));
    if (next == t) {
      // No tangency in the bracket: the curve crosses here.
      UnitVector3 n;
      surface->normal_at_point(&n, &raw, nullptr);
      move_to(record, t);
      record->range_flag = 0;
      const bool leaves = vec3_dot(s.tangent, n) > 0.0;
      record->relation_before = leaves ? CS_INSIDE : CS_OUTSIDE;
      record->relation_after = leaves ? CS_OUTSIDE : CS_INSIDE;
      // The record itself is answered, not its successor, so the main loop meets it again as a
      // crossing and refines it.
      return record;
    }
    t = next;
    move_to(record, t);
  }
  Vector3 rise_vector;
  // Positive when the curve point lies on the inner side of the surface.
  const double rise = vec3_dot(vec3_scale(rise_vector, -1.0, s.offset), lifted);  // (F - P).n'
  const double difference_raw = std::fabs(curve_bend + surface_bend);
  const double share = CSI_CURVATURE_SHARE * std::fabs(curve_bend);
  if (s.distance() < g_resolution) {
    settle_between(record, s);
    // The lower limits keep the range finite where curve and surface bend alike and the difference
    // vanishes.
    const double difference = std::max({difference_raw, share, g_resolution * CSI_TOUCH_FLOOR_FACTOR});
    const double h = std::sqrt(g_resolution / difference * CSI_CHORD_FACTOR) / s.speed;
    record->range_flag = 1;
    record->range_low = t - h;
    record->range_high = t + h;
    return record->next;
  }
  // A curve on the inside whose nearest point is still inside never gets through, nor does one on
  // the outside whose nearest point is still outside.
  if ((side == CS_TOUCH_INSIDE) == (rise > 0.0)) return remove_record(list, record);  // misses the surface
  // The curve dips through the surface: two crossings either side of the deepest point.
  const int dip = side == CS_TOUCH_INSIDE ? CS_OUTSIDE : CS_INSIDE;
  const double difference = std::max({difference_raw, share, CSI_CURVATURE_FLOOR});
  // How far from the deepest point the bending brings the curve back to the surface. With t = 4
  // and half = 0.3 the crossings start at 3.7 and 4.3; if the bracket ends at 4.2, the second
  // starts there.
  const double half = std::sqrt(std::fabs(rise) / difference * CSI_CHORD_FACTOR) / s.speed;
  const double least = g_resolution / s.speed;
  const double after = std::min(t + half, bracket.range.high);
  if (after > t + least) {
    Point3 at;
    curve->point_at(&at, after, 0, 0);
    // The later crossing is linked in first, because the record itself becomes the earlier one and
    // is returned at once.
    record->next = new IntersectionPoint(record->next, at, after, dip, opposite(dip));
    record->next->surface_param = record->surface_param;
  }
  const double before = std::max(t - half, bracket.range.low);
  if (before < t - least) {
    curve->point_at(&record->position, before, 0, 0);
    move_to(record, before);
    record->range_flag = 0;
    record->relation_before = opposite(dip);
    record->relation_after = dip;
    return record;
  }
  // No room for a crossing before t. The removal leads on to the later crossing if one was added.
  return remove_record(list, record);
}

// The record and its successor are the two ends of a piece lying on the surface. Both are settled
// first; an end that is then off the surface is given up, and the piece shrinks to a single hit at
// the other end or midway.
IntersectionPoint *csi_refine_coincident(IntersectionPoint *record, const CurveDef *curve, const SurfaceDef *surface,
                                         double, IntersectionPoint **list) {
  IntersectionPoint *a = record, *b = record->next;
  const double height_a = settle_coincident_end(a, curve, surface);
  if (b == nullptr) {
    if (std::fabs(height_a) >= g_resolution) remove_record(list, a);
    return nullptr;
  }
  const double height_b = settle_coincident_end(b, curve, surface);
  const int outer_a = outer_state(a->relation_before, height_a);
  const int outer_b = outer_state(b->relation_after, height_b);
  const bool a_off = std::fabs(height_a) >= g_resolution, b_off = std::fabs(height_b) >= g_resolution;
  if (a_off && b_off) {
    // Neither end reaches the surface: the piece is a touch.
    point3_interpolate(a->position, CSI_HALF, a->position, b->position);
    move_to(a, (a->parameter + b->parameter) * CSI_HALF);
    a->surface_param = Param2((a->surface_param.u + b->surface_param.u) * CSI_HALF,
                              (a->surface_param.v + b->surface_param.v) * CSI_HALF);
    a->relation_before = outer_a;
    a->relation_after = outer_b;
    // A state of on after b means that another piece starts there, so b must stay.
    if (b->relation_after != CS_ON) csi_remove_after(list, a);
    return a;
  }
  if (a_off) {
    // b's contents move into a's node, so links to a, and the list head if a is first, remain
    // valid.
    IntersectionPoint *after_b = b->next;
    *a = *b;
    a->next = after_b;
    a->relation_before = outer_a;
    delete b;
    return a;
  }
  if (b_off) {
    a->relation_after = outer_b;
    if (b->relation_after != CS_ON) csi_remove_after(list, a);
    return a;
  }
  // Settling has collapsed both ranges to single parameters, so this holds when the ends have
  // passed each other along the curve. Nothing is left between them and they become one touch.
  if (is_touch(a->relation_before) && is_touch(b->relation_after) && a->range_high > b->range_low) {
    point3_interpolate(a->position, CSI_HALF, a->position, b->position);
    a->parameter = (a->parameter + b->parameter) * CSI_HALF;
    a->range_high = b->range_high;
    a->relation_after = b->relation_after;
    csi_remove_after(list, a);
    return a;
  }
  // b is answered rather than its successor, so that a piece starting at b is settled from there.
  return b;
}

// With tol zero the positions are taken as exact and only the contact ranges are worked out.
IntersectionPoint *csi_spline_curve_core(IntersectionPoint *list, const CurveDef *curve, const SurfaceDef *surface,
                                         double tol) {
  csi_trace_list(CSI_TRACE_CALLS, "csi_spline_curve_core", list);
  HitList hits(list);
  IntersectionPoint *r = hits.head;
  while (r != nullptr) {
    normalise_states(r);
    if (tol == 0.0) {
      csi_tangent_range(r, curve, surface);
      // The test for a coincident piece must come before the test for sides: {outside, on} has a
      // side too and would otherwise be refined as a crossing.
      r = r->next;
    } else if (is_on(r->relation_after)) {
      r = csi_refine_coincident(r, curve, surface, tol, &hits.head);
    } else if (is_side(r->relation_before) || is_side(r->relation_after) ||
               (is_touch(r->relation_before) && is_touch(r->relation_after) &&
                r->relation_before != r->relation_after)) {
      // A record touching inside before and outside after changes sides, so it is rewritten as a
      // plain crossing.
      r->relation_before = touch_to_side(r->relation_before);
      r->relation_after = touch_to_side(r->relation_after);
      r = csi_refine_crossing(r, curve, surface, tol, &hits.head);
    } else if (is_touch(r->relation_before) || is_touch(r->relation_after)) {
      r = csi_refine_tangency(r, curve, surface, tol, &hits.head);
    } else {
      r = r->next;
    }
  }
  // Merging waits until every record is settled, as separate starting points can converge to the
  // same hit.
  merge_overlaps(&hits.head, curve, surface);
  return hits.release();
}
