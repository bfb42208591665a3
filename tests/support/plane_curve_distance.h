// How far apart two curves of the parameter plane lie as curves, whatever their
// parameterisations: the two-way (Hausdorff) distance, by sampling each curve densely and
// projecting every sample onto the other. Shared by the tests and the benchmarks, which compare
// our images with a peer's; it needs of a curve only its point and first derivative.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "runtime/values/param2.h"

namespace plane_curve {

// A curve over [low, high]: at(t, point, derivative) evaluates it.
struct Curve {
  double low, high;
  std::function<void(double, Param2 &, ParamVec2 &)> at;
};

// Gauss-Newton steps that refine the foot from the nearest sample; the residuals compared are
// far below the sample spacing, so a few steps reach the foot.
constexpr int FOOT_STEPS = 8;

inline double gap2(const Param2 &a, const Param2 &b) {
  return (a.u - b.u) * (a.u - b.u) + (a.v - b.v) * (a.v - b.v);
}
inline double gap(const Param2 &a, const Param2 &b) { return std::sqrt(gap2(a, b)); }

// The parameter of the i-th of samples + 1 evenly spaced points of the curve.
inline double sample_param(const Curve &c, int i, int samples) {
  return c.low + (c.high - c.low) * i / samples;
}

// The largest distance from a point of from (samples + 1 points) to the curve to (its foot
// searched among as many samples, then refined between the neighbours of the nearest).
inline double one_way_distance(const Curve &from, const Curve &to, int samples) {
  std::vector<Param2> targets(samples + 1);
  ParamVec2 d;
  for (int j = 0; j <= samples; ++j) to.at(sample_param(to, j, samples), targets[j], d);
  double worst = 0.0;
  for (int i = 0; i <= samples; ++i) {
    Param2 p;
    from.at(sample_param(from, i, samples), p, d);
    int nearest = 0;
    for (int j = 1; j <= samples; ++j)
      if (gap2(p, targets[j]) < gap2(p, targets[nearest])) nearest = j;
    double best = gap(p, targets[nearest]);
    const double low = sample_param(to, std::max(nearest - 1, 0), samples);
    const double high = sample_param(to, std::min(nearest + 1, samples), samples);
    double s = sample_param(to, nearest, samples);
    for (int step = 0; step < FOOT_STEPS; ++step) {
      Param2 q;
      ParamVec2 dq;
      to.at(s, q, dq);
      best = std::fmin(best, gap(p, q));
      const double speed2 = dq.du * dq.du + dq.dv * dq.dv;
      if (!(speed2 > 0.0)) break;
      s = std::clamp(s - ((q.u - p.u) * dq.du + (q.v - p.v) * dq.dv) / speed2, low, high);
    }
    Param2 q;
    to.at(s, q, d);
    worst = std::fmax(worst, std::fmin(best, gap(p, q)));
  }
  return worst;
}

inline double two_way_distance(const Curve &a, const Curve &b, int samples) {
  return std::fmax(one_way_distance(a, b, samples), one_way_distance(b, a, samples));
}

}  // namespace plane_curve
