#pragma once
// Seeded random pairs of a cubic spline curve and a bicubic height patch over [0, 1]^2 (a third
// of them rational), with their crossings found independently of the intersector: the patch is
// a graph z = h(x, y) over the curve's reach, so the curve crosses it exactly where
// g(t) = z(t) - h(x(t), y(t)) changes sign, and dense sampling of g with bisection finds those
// places. Shared by the intersector's tests and its benchmark.

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

namespace csi_pairs {

struct PairNet {
  int curve_spans = 0;
  int spans_u = 0;
  int spans_v = 0;
  bool rational = false;
  std::vector<Point3> curve_points;
  std::vector<double> curve_weights;  // all 1 unless rational
  std::vector<double> curve_knots;    // full clamped vector over [0, 1]
  std::vector<Point3> surface_points;  // u major: (i, j) at i * count_v + j
  std::vector<double> surface_weights;
  std::vector<double> u_knots;
  std::vector<double> v_knots;
};

inline std::vector<double> clamped_cubic_knots(int spans) {
  std::vector<double> knots(3, 0.0);
  for (int i = 0; i <= spans; ++i) knots.push_back(static_cast<double>(i) / spans);
  knots.insert(knots.end(), 3, 1.0);
  return knots;
}

inline std::vector<double> cubic_greville(int spans) {
  const std::vector<double> knots = clamped_cubic_knots(spans);
  std::vector<double> g;
  for (int i = 0; i < spans + 3; ++i) g.push_back((knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0);
  return g;
}

// Pair number `index` of the seeded sequence: curves of 3 to 12 spans weaving through patches
// of 4 x 4 to 10 x 10 spans whose control points sit over the Greville abscissae, so that the
// patch is a graph over the square; every third pair rational.
inline PairNet make_pair_net(unsigned index) {
  std::mt19937 random(1000u + index);
  std::uniform_int_distribution<int> curve_spans(3, 12), surface_spans(4, 10);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), inner(0.15, 0.85),
      weight(0.8, 1.25);
  PairNet net;
  net.curve_spans = curve_spans(random);
  net.spans_u = surface_spans(random);
  net.spans_v = surface_spans(random);
  net.rational = index % 3 == 0;
  const std::vector<double> gu = cubic_greville(net.spans_u);
  const std::vector<double> gv = cubic_greville(net.spans_v);
  for (size_t i = 0; i < gu.size(); ++i)
    for (size_t j = 0; j < gv.size(); ++j) {
      net.surface_points.emplace_back(gu[i], gv[j], 0.12 * unit(random));
      net.surface_weights.push_back(net.rational ? weight(random) : 1.0);
    }
  net.u_knots = clamped_cubic_knots(net.spans_u);
  net.v_knots = clamped_cubic_knots(net.spans_v);
  const int count = net.curve_spans + 3;
  for (int i = 0; i < count; ++i) {
    // Up and down through the patch, so that most spans cross it.
    const double side = (i % 2 == 0 ? 1.0 : -1.0) * (0.1 + 0.25 * std::fabs(unit(random)));
    net.curve_points.emplace_back(inner(random), inner(random), side);
    net.curve_weights.push_back(net.rational ? weight(random) : 1.0);
  }
  net.curve_knots = clamped_cubic_knots(net.curve_spans);
  return net;
}

inline SplineCurveData *make_curve(const PairNet &net) {
  return SplineCurveData::from_arrays(
      3, net.rational ? 1 : 0, 0, 0, static_cast<int>(net.curve_points.size()),
      net.curve_points.data(), net.rational ? net.curve_weights.data() : nullptr, 0.0,
      static_cast<int>(net.curve_knots.size()), net.curve_knots.data(), g_direction_tolerance,
      nullptr);
}

inline SplineSurfaceData *make_surface(const PairNet &net) {
  const int r = net.rational ? 1 : 0;
  return SplineSurfaceData::from_arrays(
      3, r, 0, nullptr, net.spans_u + 3, 3, r, 0, nullptr, net.spans_v + 3,
      net.surface_points.data(), net.rational ? net.surface_weights.data() : nullptr, 0.0,
      static_cast<int>(net.u_knots.size()), net.u_knots.data(),
      static_cast<int>(net.v_knots.size()), net.v_knots.data(), g_direction_tolerance);
}

// What dense sampling finds along a pair.
struct Crossings {
  std::vector<double> t;  // the crossings, increasing
  // Smallest |g| at a local minimum that is not a crossing: near 0 the curve nearly touches the
  // patch, and such a pair does not tell a crossing pair from none.
  double nearest_miss = 1e300;
};

// g(t) = z(t) - h(x(t), y(t)): the patch's (u, v) over (x, y) by Newton's method from (x, y)
// itself (the identity for a plain patch).
class HeightGap {
 public:
  HeightGap(SplineCurveData *curve_, SplineSurfaceData *surface_)
      : curve(curve_), surface(surface_) {}

  double operator()(double t) const {
    Point3 c;
    SplineCurveData::point_at(c, t, curve);
    Param2 uv(c.x, c.y);
    Point3 s;
    for (int k = 0; k < 30; ++k) {
      Vector3 d[2];
      SplineSurfaceData::evaluate(uv, surface, &s, d, nullptr);
      const double ex = c.x - s.x;
      const double ey = c.y - s.y;
      if (std::fabs(ex) + std::fabs(ey) < 1e-15) break;
      const double det = d[0].x * d[1].y - d[0].y * d[1].x;
      uv.u += (ex * d[1].y - ey * d[1].x) / det;
      uv.v += (d[0].x * ey - d[0].y * ex) / det;
    }
    SplineSurfaceData::point_at(s, uv, surface);
    return c.z - s.z;
  }

  SplineCurveData *curve;
  SplineSurfaceData *surface;
};

inline Crossings dense_crossings(const HeightGap &g, int samples) {
  Crossings out;
  std::vector<double> value(samples + 1);
  for (int k = 0; k <= samples; ++k) value[k] = g(static_cast<double>(k) / samples);
  const auto bisect = [&](double a, double ga, double b) {
    for (int k = 0; k < 200 && b - a > 1e-15; ++k) {
      const double m = 0.5 * (a + b);
      const double gm = g(m);
      if ((gm < 0.0) == (ga < 0.0)) {
        a = m;
        ga = gm;
      } else {
        b = m;
      }
    }
    return 0.5 * (a + b);
  };
  for (int k = 0; k < samples; ++k) {
    const double a = static_cast<double>(k) / samples;
    const double b = static_cast<double>(k + 1) / samples;
    if ((value[k] < 0.0) != (value[k + 1] < 0.0)) {
      out.t.push_back(bisect(a, value[k], b));
    } else if (k > 0 && (value[k - 1] < 0.0) == (value[k] < 0.0) &&
               std::fabs(value[k]) <= std::fabs(value[k - 1]) &&
               std::fabs(value[k]) <= std::fabs(value[k + 1])) {
      // A local minimum of |g| at a sample: the golden-section minimum around it, which may
      // hide two crossings between samples.
      double lo = static_cast<double>(k - 1) / samples;
      double hi = b;
      for (int i = 0; i < 100 && hi - lo > 1e-14; ++i) {
        const double m1 = hi - 0.618033988749895 * (hi - lo);
        const double m2 = lo + 0.618033988749895 * (hi - lo);
        if (std::fabs(g(m1)) < std::fabs(g(m2))) {
          hi = m2;
        } else {
          lo = m1;
        }
      }
      const double m = 0.5 * (lo + hi);
      const double gm = g(m);
      if ((gm < 0.0) != (value[k] < 0.0)) {
        out.t.push_back(bisect(static_cast<double>(k - 1) / samples, value[k - 1], m));
        out.t.push_back(bisect(m, gm, b));
      } else {
        out.nearest_miss = std::fmin(out.nearest_miss, std::fabs(gm));
      }
    }
  }
  // An end of the curve on the patch counts as a crossing at the end.
  if (value[0] == 0.0) out.t.insert(out.t.begin(), 0.0);
  if (value[samples] == 0.0) out.t.push_back(1.0);
  return out;
}

}  // namespace csi_pairs
