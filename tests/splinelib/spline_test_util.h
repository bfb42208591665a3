#pragma once
// Small curve fixtures and independent reference evaluations for the spline library tests.

#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"

namespace spltest {

// A curve from packed points (dim or dim + 1 doubles each) and its n + 1 span boundaries
// (clamped ends) or its full stored knot vector.
inline SplCurve *make_curve(int dim, int degree, const std::vector<double> &points,
                            const std::vector<double> &knots, int rational = 0,
                            bool boundaries = true) {
  int width = dim + (rational != 0 ? 1 : 0);
  int count = static_cast<int>(points.size()) / width;
  int spans = count - degree;
  return spl_curve_from_arrays(dim, 0, degree, spans, boundaries ? 1 : 0, rational,
                               points.data(), knots.data());
}

inline std::vector<double> eval(SplCurve *c, double t, int order = 0) {
  std::vector<double> out(static_cast<size_t>(c->dimension) * (order + 1));
  std::vector<double *> ptrs;
  for (int i = 0; i <= order; ++i) ptrs.push_back(out.data() + i * c->dimension);
  spl_curve_derivs_array_checked(t, order, c, ptrs.data());
  return out;
}

inline double start_of(const SplCurve *c) { return *c->first_node->knot; }
inline double end_of(const SplCurve *c) { return *c->end_node->knot; }

// Largest coordinate difference between the two curves at count samples over [lo, hi].
inline double max_deviation(SplCurve *a, SplCurve *b, double lo, double hi, int count) {
  double worst = 0.0;
  for (int s = 0; s < count; ++s) {
    double t = lo + (hi - lo) * s / (count - 1);
    std::vector<double> p = eval(a, t);
    std::vector<double> q = eval(b, t);
    for (size_t i = 0; i < p.size(); ++i) worst = std::fmax(worst, std::fabs(p[i] - q[i]));
  }
  return worst;
}
// The same over the first curve's range.
inline double max_deviation(SplCurve *a, SplCurve *b, int count) {
  return max_deviation(a, b, start_of(a), end_of(a), count);
}

inline int node_count(const SplCurve *c) {
  int n = 0;
  for (SplCurveNode *x = spl_curve_first_node(c); x != nullptr; x = x->next) ++n;
  return n;
}

inline std::vector<double> control_points(const SplCurve *c) {
  std::vector<double> out;
  int w = c->dimension + (c->rational != 0 ? 1 : 0);
  for (SplCurveNode *x = c->first_node; x != nullptr; x = x->next)
    for (int i = 0; i < w; ++i) out.push_back(x->point[i]);
  return out;
}

inline std::vector<double> stored_knots(const SplCurve *c) {
  std::vector<double> out;
  for (SplCurveNode *x = spl_curve_first_node(c); x != nullptr; x = x->next) out.push_back(*x->knot);
  return out;
}

// A deterministic pseudo-random sequence in [0, 1).
struct Lcg {
  unsigned long long state = 88172645463325252ull;
  double next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

// A clamped cubic in 3-D with distinct interior knots, points from the sequence.
inline SplCurve *random_cubic(int spans, int rational, Lcg &rng) {
  std::vector<double> points;
  int count = spans + 3;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) points.push_back(rng.next() * 10.0 - 5.0);
    if (rational != 0) points.push_back(0.5 + rng.next());
  }
  std::vector<double> knots;
  double t = 0.0;
  knots.push_back(t);
  for (int i = 0; i < spans; ++i) {
    t += 0.5 + rng.next();
    knots.push_back(t);
  }
  return make_curve(3, 3, points, knots, rational);
}

}  // namespace spltest
