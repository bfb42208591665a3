// Arc length over ranges that cross knots, against a composite Gauss-Legendre reference, on
// curves that are hard for an adaptive integrator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"
#include "tests/support/raised_code.h"

namespace {

// Composite five-point Gauss-Legendre over [a, b], cut at every knot inside it and each piece in
// many equal parts; the speed is evaluated at the span of each sample.
double reference_length(SplCurve *c, double a, double b, const std::vector<double> &kinks = {}) {
  static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                              0.9061798459386640};
  static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                              0.4786286704993665, 0.2369268850561891};
  std::vector<double> inside = spltest::stored_knots(c);
  inside.insert(inside.end(), kinks.begin(), kinks.end());
  std::sort(inside.begin(), inside.end());
  std::vector<double> cuts{a};
  for (double k : inside)
    if (k > cuts.back() && k < b) cuts.push_back(k);
  cuts.push_back(b);
  constexpr int PARTS = 4000;
  double total = 0.0;
  for (size_t i = 0; i + 1 < cuts.size(); ++i)
    for (int p = 0; p < PARTS; ++p) {
      double lo = cuts[i] + (cuts[i + 1] - cuts[i]) * p / PARTS;
      double hi = cuts[i] + (cuts[i + 1] - cuts[i]) * (p + 1) / PARTS;
      double m = 0.5 * (lo + hi), h = 0.5 * (hi - lo);
      for (int g = 0; g < 5; ++g) {
        std::vector<double> d = spltest::eval(c, m + h * x[g], 1);
        double speed = 0.0;
        for (int k = 0; k < c->dimension; ++k) speed += d[c->dimension + k] * d[c->dimension + k];
        total += w[g] * h * std::sqrt(speed);
      }
    }
  return total;
}

struct HardCurve {
  const char *name;
  int degree;
  int rational;
  std::vector<double> points;  // 2-D, with the weight when rational
  std::vector<double> knots;   // span boundaries or the full stored vector
  bool boundaries;
  std::vector<double> kinks;  // parameters inside a span where the speed has a kink
};

std::vector<HardCurve> hard_curves() {
  return {
      // A cusp in the middle of the span (zero speed at t = 0.5, a kink of the speed).
      {"cusp", 3, 0, {0, 0, 1, 1, 0, 1, 1, 0}, {0, 1}, true, {0.5}},
      // Two spans meeting at a triple knot where both sides stop: zero speed at the knot.
      {"stop at knot", 3, 0, {0, 0, 1, 2, 2, 2, 2, 2, 2, 2, 3, 1, 5, 0}, {0, 0, 0, 1, 1, 1, 2, 2, 2},
       false, {}},
      // Spans of widths 1e-4, 1 and 1000 with full speed in each.
      {"unequal spans", 3, 0, {0, 0, 1, 3, 2, -1, 4, 4, 6, 0, 9, 2}, {0, 1e-4, 1.0001, 1001.0001},
       true, {}},
      // Rational, with a corner at a double knot.
      {"rational corner", 2, 1, {0, 0, 1, 1, 2, 3, 2, 0, 1, 3, 1, 0.5, 4, 0, 1}, {0, 0, 1, 1, 2, 2},
       false, {}},
      // Many short spans: the cursor must follow the range.
      {"many spans", 2, 0, {0, 0, 1, 0, 1, 1, 2, 1, 2, 2, 3, 2, 3, 3, 4, 3}, {0, 1, 2, 3, 4, 5, 6},
       true, {}},
  };
}

}  // namespace

TEST(ArcLengthRange, IntegrationAcrossSpansMatchesTheReference) {
  for (const HardCurve &hc : hard_curves()) {
    SCOPED_TRACE(hc.name);
    SplCurve *c = spltest::make_curve(2, hc.degree, hc.points, hc.knots, hc.rational, hc.boundaries);
    ASSERT_NE(c, nullptr);
    const double t0 = spltest::start_of(c), t1 = spltest::end_of(c);
    const double ranges[][2] = {{t0, t1},
                                {t0 + 0.3 * (t1 - t0), t1},
                                {t0 + 0.01 * (t1 - t0), t0 + 0.77 * (t1 - t0)}};
    for (const auto &r : ranges) {
      SCOPED_TRACE(r[0]);
      SCOPED_TRACE(r[1]);
      const double expected = reference_length(c, r[0], r[1], hc.kinks);
      for (double tol : {1e-6, 1e-13}) {
        SCOPED_TRACE(tol);
        int status = 0;
        // The cursor starts on the first span whatever the range.
        c->cursor = c->first_node;
        EXPECT_NEAR(spl_curve_integrate_speed(c, r[0], r[1], tol, &status), expected,
                    tol + 1e-12);
        EXPECT_EQ(status, 0);
      }
    }
    int status = 0;
    EXPECT_NEAR(spl_curve_arc_length(c, 1e-13, &status), reference_length(c, t0, t1, hc.kinks), 1e-12);
    const double mid = t0 + 0.6 * (t1 - t0);
    EXPECT_NEAR(spl_curve_length_to(c, mid, 1e-13, &status), reference_length(c, t0, mid, hc.kinks), 1e-12);
    EXPECT_EQ(status, 0);
    spl_curve_destroy(&c);
  }
}

TEST(ArcLengthRange, ToleranceOutOfReachReportsInsteadOfLooping) {
  SplCurve *c = spltest::make_curve(2, 3, {0, 0, 1, 1, 0, 1, 1, 0}, {0, 1});
  int status = 0;
  // Below the rounding of the sum the integral is accepted as it is.
  EXPECT_GT(spl_curve_integrate_speed(c, 0.0, 1.0, 1e-300, &status), 0.0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(raised_code([&] { spl_curve_integrate_speed(c, 0.0, 1.0, 0.0, &status); }), 100002);
  EXPECT_EQ(raised_code([&] { spl_curve_integrate_speed(c, 0.0, NAN, 1e-9, &status); }), 100002);
  spl_curve_destroy(&c);
  // A weight that vanishes inside the span sends the point to infinity: the length diverges.
  SplCurve *d = spltest::make_curve(2, 2, {0, 0, 1, 1, 1, -1, 2, 0, 1}, {0, 1}, 1);
  EXPECT_EQ(raised_code([&] { spl_curve_integrate_speed(d, 0.0, 1.0, 1e-9, &status); }), 100002);
  spl_curve_destroy(&d);
}
