// The boundary walk of the general surface-pair intersector.

#include "pointeval/surface_pair_boundary.h"

#include "pointeval/curve_point.h"
#include "pointeval/spline_surface_adaptor.h"
#include "pointeval/surface_adaptor.h"
#include "pointeval/surface_point.h"
#include "runtime/tolerance.h"

namespace {

// The samples of a stretch lie at these fractions of it, 1 to 4 times this one: all inside.
constexpr double STRETCH_SAMPLE_FRACTION = 0.2;
constexpr int STRETCH_SAMPLES = 4;

void place_if_unset(SurfacePoint *point) {
  if (point->is_unset() != 0) point->locate(point->position);
}

}  // namespace

double periodic_param_into_range(double t, double period, double low, double high) {
  // A non-positive period cannot move t: only the clamping applies.
  if (period > 0.0) {
    while (t < low - g_direction_tolerance) t += period;
    while (t > high + g_direction_tolerance) t -= period;
  }
  // The loops stop within g_direction_tolerance of the range, so a t lying on an end is not swung
  // over to the other by rounding; the clamp then removes that small excess. With period 10 and
  // range [0, 10], 23 goes to 13 and then to 3.
  if (t < low) t = low;
  if (t > high) t = high;
  return t;
}

// Finds the boundary side of the other surface that the stretch runs along, or -1. A point at a
// corner can lie on two sides, so a side must be shared by both ends and is then tested at samples
// between them. Both points are given parameters first, because the samples are seeded from their
// uv.
int stretch_boundary_index(LinearParamMap *side, const Interval &stretch, SurfacePoint *start,
                           SurfacePoint *end) {
  SurfaceAdaptor *other = start->adaptor;
  place_if_unset(start);
  place_if_unset(end);
  int a0 = -1, a1 = -1, b0 = -1, b1 = -1;
  if (other->boundary_of_point(&a0, &a1, start, g_resolution) == 0) return -1;
  if (other->boundary_of_point(&b0, &b1, end, g_resolution) == 0) return -1;
  const auto at_end = [&](int index) { return index >= 0 && (index == b0 || index == b1); };
  int candidate = -1;
  int spare = -1;
  if (at_end(a0)) {
    candidate = a0;
    spare = a1;
  } else if (at_end(a1)) {
    candidate = a1;
  } else {
    return -1;
  }
  const Param2 from = start->uv;
  const Param2 to = end->uv;
  const double length = stretch.high - stretch.low;
  for (int i = 1; i <= STRETCH_SAMPLES; ++i) {
    // The fractions are 0.2, 0.4, 0.6 and 0.8, so a stretch [2, 7] is sampled at 3, 4, 5 and 6.
    const double fraction = i * STRETCH_SAMPLE_FRACTION;
    CurvePoint cp(side->curve, stretch.low + fraction * length);
    cp.evaluate(0);
    // The straight line between the end parameters only gives Newton a starting value; the foot
    // point of the curve point decides which sides the sample lies on.
    SurfacePoint sample(other, Param2(from.u + fraction * (to.u - from.u),
                                      from.v + fraction * (to.v - from.v)));
    if (sample.foot_point_newton(cp.position) == 0) return -1;
    int s0 = -1, s1 = -1;
    if (other->boundary_of_point(&s0, &s1, &sample, g_resolution) == 0) return -1;
    const auto on_sample = [&](int index) { return index >= 0 && (index == s0 || index == s1); };
    if (on_sample(candidate)) continue;
    if (!on_sample(spare)) return -1;
    candidate = spare;
    spare = -1;
  }
  return candidate;
}
