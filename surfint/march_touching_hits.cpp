#include "surfint/march_touching_hits.h"

#include <cmath>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/interval.h"
#include "runtime/intersection_point.h"
#include "runtime/tolerance.h"
#include "surfint/march_constants.h"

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

}  // namespace

IntersectionPoint *march_resolve_touching_hits(IntersectionPoint *hits, const CurveDef *line,
                                               const SurfaceDef *other) {
  // The decisions need the other surface's distance to rounding, which an analytic surface's
  // projection gives and a spline's does not.
  if (other->is_parametric()) return hits;
  IntersectionPoint **slot = &hits;
  while (*slot != nullptr) {
    IntersectionPoint *hit = *slot;
    if (!hit->range_flag || !touching(hit->relation_before) || !touching(hit->relation_after) ||
        !(hit->range_high > hit->range_low)) {
      slot = &hit->next;
      continue;
    }
    // The side the line keeps at the spread's ends, and the point of the spread farthest
    // towards the other side, by golden-section search (the distance has one extreme there).
    const double lo = hit->range_low, hi = hit->range_high;
    Point3 at;
    const double ends = signed_distance(line, other, lo, &at) + signed_distance(line, other, hi, &at);
    const double side = ends >= 0.0 ? 1.0 : -1.0;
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
    if (depth <= MARCH_TOUCH_CONTACT_FACTOR * g_resolution) {
      // The line reaches the other surface, to rounding or across: the hit stands as found.
      slot = &hit->next;
      continue;
    }
    // The line stays on one side: it misses the curve, which lies wholly in one half.
    *slot = hit->next;
    delete hit;
  }
  Interval range;
  line->param_range(&range, nullptr);
  // On a closed line a crossing beside its seam may be reported at both ends: it is one point.
  if (line->period() != 0.0 && hits != nullptr) {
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
  // hold it, is not taken to.
  for (IntersectionPoint *h = hits; h != nullptr; h = h->next) {
    if (h->range_flag || (h->parameter != range.low && h->parameter != range.high)) continue;
    const bool crossing = (h->relation_before == CS_INSIDE && h->relation_after == CS_OUTSIDE) ||
                          (h->relation_before == CS_OUTSIDE && h->relation_after == CS_INSIDE);
    if (!crossing) continue;
    const double end = h->parameter, inward = end == range.low ? 1.0 : -1.0;
    Point3 at;
    const bool end_positive = signed_distance(line, other, end, &at) > 0.0;
    double step = MARCH_TOUCH_FIRST_STEP * (range.high - range.low);
    for (int k = 0; k < MARCH_TOUCH_SEARCH_STEPS && step < MARCH_TOUCH_LAST_STEP * (range.high - range.low); ++k) {
      const double t = end + inward * step;
      const double f = signed_distance(line, other, t, &at);
      if (std::fabs(f) > g_resolution) break;  // out of the other surface's reach: the end holds it
      if ((f > 0.0) != end_positive) {
        h->parameter = zero_between(line, other, std::fmin(end, t), std::fmax(end, t), &h->position);
        break;
      }
      step *= 2.0;
    }
  }
  return hits;
}
