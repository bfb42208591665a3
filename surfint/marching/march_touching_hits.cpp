#include "surfint/marching/march_touching_hits.h"

#include <cmath>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/values/interval.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/tolerance.h"
#include "surfint/marching/march_constants.h"
#include "surfint/point_lists/point_relax.h"

namespace {

bool touching(int state) { return state == CS_TOUCH_INSIDE || state == CS_TOUCH_OUTSIDE; }

// The distance of the line's point at t from other, positive on the side other's normal points to.
double signed_distance(const CurveDef *line, const SurfaceDef *other, double t, Point3 *at) {
  line->point_at(at, t, 0, 0);
  Point3 foot;
  UnitVector3 normal;
  other->project_point(at, &foot, &normal, nullptr, nullptr, nullptr);
  Vector3 d;
  return vec3_dot(point3_diff(d, *at, foot), normal);
}

// The zero of the distance between lo and hi, where it has opposite signs.
double zero_between(const CurveDef *line, const SurfaceDef *other, double lo, double hi, Point3 *at) {
  const bool lo_positive = signed_distance(line, other, lo, at) > 0.0;
  for (int step = 0; step < MARCH_TOUCH_SEARCH_STEPS; ++step) {
    const double mid = 0.5 * (lo + hi);
    if ((signed_distance(line, other, mid, at) > 0.0) == lo_positive)
      lo = mid;
    else
      hi = mid;
  }
  const double t = 0.5 * (lo + hi);
  signed_distance(line, other, t, at);
  return t;
}

// The sign change of other's distance that follows within a short search from end in direction
// way (1 or -1) over the line's curve, bracketed by end and *beyond; false when the distance
// leaves the resolution of other first, or the search ends, with one sign. scale sets the steps.
bool sign_change_from(const CurveDef *line, const SurfaceDef *other, double end, double way, double scale,
                      double *beyond) {
  Interval curve_range;
  line->param_range(&curve_range, nullptr);
  const bool periodic = line->period() != 0.0;
  Point3 at;
  const bool end_positive = signed_distance(line, other, end, &at) > 0.0;
  double step = MARCH_TOUCH_FIRST_STEP * scale;
  for (int k = 0; k < MARCH_TOUCH_SEARCH_STEPS && step < MARCH_TOUCH_LAST_STEP * scale; ++k) {
    const double t = end + way * step;
    if (!periodic && (t < curve_range.low || t > curve_range.high)) return false;
    const double f = signed_distance(line, other, t, &at);
    if (std::fabs(f) > g_resolution) return false;  // out of the other surface's reach
    if ((f > 0.0) != end_positive) {
      *beyond = t;
      return true;
    }
    step *= 2.0;
  }
  return false;
}

// Moves the crossing h to the zero of other's distance between end and t.
void move_to_zero(IntersectionPoint *h, const CurveDef *line, const SurfaceDef *other, double end, double t) {
  h->parameter = zero_between(line, other, std::fmin(end, t), std::fmax(end, t), &h->position);
  Point3 at;
  const bool rising = signed_distance(line, other, std::fmin(end, t), &at) <= 0.0;
  h->relation_before = rising ? CS_INSIDE : CS_OUTSIDE;
  h->relation_after = rising ? CS_OUTSIDE : CS_INSIDE;
}

}  // namespace

IntersectionPoint *march_resolve_touching_hits(IntersectionPoint *hits, const CurveDef *line, const Interval &range,
                                               const SurfaceDef *other) {
  // The decisions need the other surface's distance to rounding, which an analytic surface's
  // projection gives and a spline's does not.
  if (other->is_parametric()) return hits;
  // The line is closed when it runs once round its periodic curve.
  const double period = line->period();
  const bool periodic = period != 0.0;
  const bool closed = periodic && std::fabs(range.high - range.low - period) <= g_numeric_tolerance * period;
  Interval curve_range;
  line->param_range(&curve_range, nullptr);
  IntersectionPoint **slot = &hits;
  while (*slot != nullptr) {
    IntersectionPoint *hit = *slot;
    // A spread that touches on both sides, or on one where csi left the other, beyond the bounds,
    // undecided.
    // A spread csi takes as lying on other is read the same way: where the surfaces nearly touch
    // the line can run within the resolution of other while the curve crosses it.
    const int before = hit->relation_before, after = hit->relation_after;
    const bool on = before == CS_ON && after == CS_ON;
    const bool spread_touch = on || ((touching(before) || before == CS_UNDECIDED) &&
                                     (touching(after) || after == CS_UNDECIDED) && (touching(before) || touching(after)));
    // A curve that does not run on is read within its range only.
    const double lo = periodic ? hit->range_low : std::fmax(hit->range_low, curve_range.low);
    const double hi = periodic ? hit->range_high : std::fmin(hit->range_high, curve_range.high);
    if (!hit->range_flag || !spread_touch || !(hi > lo)) {
      slot = &hit->next;
      continue;
    }
    // The side the line keeps at the spread's ends, and the point of the spread farthest
    // towards the other side, by golden-section search (the distance has one extreme there).
    Point3 at;
    const double at_lo = signed_distance(line, other, lo, &at), at_hi = signed_distance(line, other, hi, &at);
    const double side = at_lo + at_hi >= 0.0 ? 1.0 : -1.0;
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = lo, b = hi;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = side * signed_distance(line, other, c, &at), fd = side * signed_distance(line, other, d, &at);
    for (int step = 0; step < MARCH_TOUCH_SEARCH_STEPS; ++step) {
      if (fc < fd) {
        b = d, d = c, fd = fc;
        c = b - ratio * (b - a);
        fc = side * signed_distance(line, other, c, &at);
      } else {
        a = c, c = d, fc = fd;
        d = a + ratio * (b - a);
        fd = side * signed_distance(line, other, d, &at);
      }
    }
    const double deepest = 0.5 * (a + b);
    const double depth = side * signed_distance(line, other, deepest, &at);
    if (on && at_lo * at_hi < 0.0) {
      // The line passes from one side to the other once: it crosses the curve at the zero.
      *slot = hit->next;
      delete hit;
      Point3 position;
      double t = zero_between(line, other, lo, hi, &position);
      if (closed && t > range.high) t -= period;
      if (closed && t < range.low) t += period;
      if (t < range.low || t > range.high) continue;
      const bool rising = at_lo < 0.0;
      *slot = new IntersectionPoint(*slot, position, t, rising ? CS_INSIDE : CS_OUTSIDE, rising ? CS_OUTSIDE : CS_INSIDE);
      slot = &(*slot)->next;
      continue;
    }
    if (depth < -MARCH_TOUCH_DIP_FACTOR * g_resolution && at_lo * at_hi > 0.0) {
      // The line dips across the other surface and back, beyond rounding: it crosses the curve
      // twice, at the zeros on either side of the deepest point, each kept where it lies on the
      // walked line (on a closed line, taken round by the period).
      *slot = hit->next;
      delete hit;
      const double brackets[2][2] = {{lo, deepest}, {deepest, hi}};
      for (const auto &bracket : brackets) {
        Point3 position;
        double t = zero_between(line, other, bracket[0], bracket[1], &position);
        if (closed && t > range.high) t -= period;
        if (closed && t < range.low) t += period;
        if (t < range.low || t > range.high) continue;
        const bool rising = signed_distance(line, other, bracket[0], &at) <= 0.0;
        *slot = new IntersectionPoint(*slot, position, t, rising ? CS_INSIDE : CS_OUTSIDE,
                                      rising ? CS_OUTSIDE : CS_INSIDE);
        slot = &(*slot)->next;
      }
      continue;
    }
    if (depth <= MARCH_TOUCH_CONTACT_FACTOR * g_resolution) {
      // The line reaches the other surface, to rounding or across: the hit stands as found.
      slot = &hit->next;
      continue;
    }
    // The line stays on one side: it misses the curve, which lies wholly in one half.
    *slot = hit->next;
    delete hit;
  }
  // On a closed line a crossing beside its seam may be reported at both ends: it is one point.
  if (closed && hits != nullptr) {
    for (IntersectionPoint **end = &hits; *end != nullptr;) {
      IntersectionPoint *h = *end;
      bool repeated = false;
      if (h->parameter == range.high)
        for (const IntersectionPoint *o = hits; o != nullptr && !repeated; o = o->next) {
          Vector3 d;
          repeated = o != h && o->parameter == range.low &&
                     vec3_length(point3_diff(d, o->position, h->position)) <= g_resolution;
        }
      if (!repeated) {
        end = &h->next;
        continue;
      }
      *end = h->next;
      delete h;
    }
  }
  // A crossing reported at an end of the line, within the resolution of the other surface there,
  // may lie a little inside, where the surfaces nearly touch: it is moved to the sign change of
  // the distance when that follows within a short search, so that the edge beyond, which does not
  // hold it, is not taken to. When instead the sign change lies a little beyond the end, on the
  // curve's continuation, the line does not meet the curve there: the box beyond holds the
  // crossing, and the hit goes.
  // The search steps scale with the whole curve, so that they reach as far in a small box.
  const double scale = periodic ? period : curve_range.high - curve_range.low;
  for (IntersectionPoint **slot = &hits; *slot != nullptr;) {
    IntersectionPoint *h = *slot;
    if (h->range_flag || (h->parameter != range.low && h->parameter != range.high) ||
        touching(h->relation_before) || touching(h->relation_after)) {
      slot = &h->next;
      continue;
    }
    const double end = h->parameter, inward = end == range.low ? 1.0 : -1.0;
    // On a closed line both ends are one point, and the sign change may lie beside the other.
    const double other_end = end == range.low ? range.high : range.low;
    double t = 0.0;
    if (sign_change_from(line, other, end, inward, scale, &t)) {
      move_to_zero(h, line, other, end, t);
    } else if (closed && sign_change_from(line, other, other_end, -inward, scale, &t)) {
      move_to_zero(h, line, other, other_end, t);
    } else if (!closed && sign_change_from(line, other, end, -inward, scale, &t)) {
      *slot = h->next;
      delete h;
      continue;
    }
    slot = &h->next;
  }
  // Two crossings the same way within the resolution of one another are one crossing found
  // twice: between two crossings the line must pass back.
  for (IntersectionPoint *h = hits; h != nullptr; h = h->next) {
    if (h->range_flag) continue;
    for (IntersectionPoint **o = &h->next; *o != nullptr;) {
      IntersectionPoint *k = *o;
      Vector3 d;
      if (k->range_flag || k->relation_before != h->relation_before || k->relation_after != h->relation_after ||
          touching(k->relation_before) || vec3_length(point3_diff(d, k->position, h->position)) > g_resolution) {
        o = &k->next;
        continue;
      }
      *o = k->next;
      delete k;
    }
  }
  return hits;
}

bool march_arc_follows_curve(const SurfaceDef *a, const SurfaceDef *b, const Point3 &p0, const Vector3 &t0,
                             const Point3 &p1, const Vector3 &t1) {
  Vector3 chord;
  const double length = vec3_length(point3_diff(chord, p1, p0));
  if (!(length > g_resolution)) return true;
  // The cubic through the points with tangents of the chord's length: its middle and its
  // derivative there.
  Vector3 bend, sum, along;
  vec3_scale(bend, 0.125 * length, vec3_sub(bend, t0, t1));
  Point3 middle;
  point3_add_vec(middle, p0, vec3_scale(along, 0.5, chord));
  point3_add_vec(middle, middle, bend);
  vec3_sub(along, vec3_scale(along, 1.5, chord), vec3_scale(sum, 0.25 * length, vec3_add(sum, t0, t1)));
  Point3 on_both = middle;
  if (relax_point_two_surfaces(&on_both, MARCH_JOIN_MIDDLE_SHARE * length, a, b, nullptr, nullptr) == 0) return false;
  Vector3 off;
  if (vec3_length(point3_diff(off, on_both, middle)) > MARCH_JOIN_MIDDLE_SHARE * length) return false;
  // The way the curve runs, from nA x nB at the first point and at the middle; where either
  // vanishes (the surfaces touch or a normal is missing) the distance alone decides.
  auto crossing = [&](const Point3 &p) {
    UnitVector3 na, nb;
    a->normal_at_point(&na, &p, nullptr);
    b->normal_at_point(&nb, &p, nullptr);
    Vector3 n;
    vec3_cross(n, na, nb);
    return n;
  };
  const Vector3 n0 = crossing(p0), nm = crossing(on_both);
  if (vec3_length(n0) < MARCH_JOIN_DIRECTION_LIMIT || vec3_length(nm) < MARCH_JOIN_DIRECTION_LIMIT) return true;
  return (vec3_dot(n0, t0) > 0.0) == (vec3_dot(nm, along) > 0.0);
}
