/*
 * Checks the curve builders against answers known beforehand. The Hermite and condition tests take
 * positions and derivatives from f_derivs and compare the evaluated curve with them. The others
 * start from a known curve or a closed formula: control points are displaced or overwritten and
 * must come back, or a rebuilt piece must agree with its source. Evaluated vectors are packed by
 * derivative order, so in two dimensions derivative k starts at index 2 * k.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/data_test_util.h"
#include "tests/splinelib/spline_test_util.h"
#include "tests/support/raised_code.h"

using spltest::Grid;
using spltest::Lcg;

namespace {

// f(t) = (t^3 - 2t, cos t) and its derivatives.
void f_derivs(double t, int order, double *out) {
  // Rows are derivative orders, so order must lie in 0 .. 3; a higher one would read past the
  // table.
  const double v[4][2] = {{t * t * t - 2 * t, std::cos(t)},
                          {3 * t * t - 2, -std::sin(t)},
                          {6 * t, -std::cos(t)},
                          {6, std::sin(t)}};
  out[0] = v[order][0];
  out[1] = v[order][1];
}

}  // namespace

TEST(Hermite, MatchesItsDerivativeData) {
  const std::vector<double> t = {0.0, 0.7, 1.5, 2.0};
  for (int order : {0, 1, 2}) {
    SCOPED_TRACE(order);
    Grid g(static_cast<int>(t.size()), order + 1, 2);
    for (size_t i = 0; i < t.size(); ++i)
      for (int k = 0; k <= order; ++k) f_derivs(t[i], k, g.values[i * (order + 1) + k].data());
    SplCurve *c = spl_curve_hermite(static_cast<int>(t.size()), order, 2, t.data(), &g.grid);
    ASSERT_NE(c, nullptr);
    // A span meets order + 1 conditions at each of its two ends, which fix a polynomial of degree
    // 2 * order + 1: order 1 gives cubics, order 2 quintics.
    EXPECT_EQ(c->degree, 2 * order + 1);
    for (double x : t) {
      // From both sides of an interior parameter, derivatives 0 .. order match.
      for (double side : {-1e-9, 1e-9}) {
        // Clamping keeps the outer probes on the curve's range. The reference is taken at the
        // shifted parameter too, so the shift itself adds no error.
        double at = std::fmin(t.back(), std::fmax(t.front(), x + side));
        std::vector<double> e = spltest::eval(c, at, order);
        for (int k = 0; k <= order; ++k) {
          double ref[2];
          f_derivs(at, k, ref);
          EXPECT_NEAR(e[2 * k], ref[0], 1e-6);
          EXPECT_NEAR(e[2 * k + 1], ref[1], 1e-6);
        }
      }
    }
    spl_curve_destroy(&c);
  }
}

TEST(Conditions, PointAndDerivativeConditionsAreMet) {
  // A cubic with position and first derivative at both ends and two interior positions.
  const int count = 6;
  std::vector<double> t = {0.0, 0.0, 0.4, 1.3, 2.0, 2.0};
  // The absolute value is the derivative order, so the -1 at the end asks for a first derivative
  // just as the 1 does at the start.
  std::vector<int> code = {0, 1, 0, 0, 0, -1};
  std::vector<double> v(2 * count);
  for (int i = 0; i < count; ++i) f_derivs(t[i], std::abs(code[i]), &v[2 * i]);
  // Starts at a value other than the expected 0, so that 0 must have been written by the call.
  int result = -1;
  SplCurve *c =
      spl_curve_interpolate_conditions(count, 2, t.data(), v.data(), code.data(), 3, &result);
  ASSERT_NE(c, nullptr) << result;
  EXPECT_EQ(result, 0);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    std::vector<double> e = spltest::eval(c, t[i], 1);
    int k = std::abs(code[i]);
    EXPECT_NEAR(e[2 * k], v[2 * i], 1e-9);
    EXPECT_NEAR(e[2 * k + 1], v[2 * i + 1], 1e-9);
  }
  spl_curve_destroy(&c);
  // A group of equal parameters larger than the degree.
  std::vector<double> t4 = {0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 2.0, 2.0};
  std::vector<int> c4 = {0, 1, 0, 1, 2, 3, 0, -1};
  std::vector<double> v4(16, 0.0);
  EXPECT_EQ(spl_curve_interpolate_conditions(8, 2, t4.data(), v4.data(), c4.data(), 3, &result),
            nullptr);
  EXPECT_EQ(result, 4);
}

TEST(LeastSquares, ReproducesACurveFromItsSamplesAndKeepsFixedPoints) {
  Lcg rng;
  SplCurve *ref = spltest::random_cubic(5, 0, rng);
  const int m = 60;
  std::vector<double> t(m), q(3 * m);
  double a = spltest::start_of(ref), b = spltest::end_of(ref);
  for (int i = 0; i < m; ++i) {
    t[i] = a + (b - a) * i / (m - 1);
    std::vector<double> p = spltest::eval(ref, t[i]);
    for (int k = 0; k < 3; ++k) q[3 * i + k] = p[k];
  }
  SplCurve *fit = spl_curve_copy(ref, nullptr, nullptr);
  std::vector<double> before = spltest::control_points(fit);
  // Without displaced points, a call that changed nothing would pass. The first point and the last
  // two stay in place.
  for (SplCurveNode *n = fit->first_node->next; n->next != nullptr && n->next->next != nullptr;
       n = n->next)
    for (int k = 0; k < 3; ++k) n->point[k] += 0.5;
  int result = -1;
  ASSERT_EQ(spl_curve_least_squares(fit, m, t.data(), q.data(), 1, 1, &result), 1);
  EXPECT_EQ(result, 0);
  std::vector<double> after = spltest::control_points(fit);
  for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-9);
  spl_curve_destroy(&fit);
  spl_curve_destroy(&ref);
}

TEST(SingleSpans, TaylorPieceAndEndDerivatives) {
  // A cubic whose span has unit length: the Taylor piece at its start reproduces it.
  SplCurve *c = spltest::make_curve(2, 3, {0, 0, 1, 2, 2, -1, 4, 1}, {3.0, 4.0});
  int status = 0;
  // Order 3 equals the curve's degree, so the piece is the same cubic and must agree over the
  // whole span, not just near 3.0.
  SplCurve *piece = spl_curve_taylor_piece(c, 3, 3.0, 0, nullptr, &status);
  ASSERT_NE(piece, nullptr);
  for (int i = 0; i <= 10; ++i) {
    double x = 3.0 + i / 10.0;
    std::vector<double> e = spltest::eval(c, x), f = spltest::eval(piece, x);
    EXPECT_NEAR(e[0], f[0], 1e-12);
    EXPECT_NEAR(e[1], f[1], 1e-12);
  }
  spl_curve_pool_put(&piece);
  SplCurve *end_piece = spl_curve_taylor_piece(c, 3, 4.0, 1, nullptr, &status);
  std::vector<double> e = spltest::eval(c, 3.5), f = spltest::eval(end_piece, 3.5);
  EXPECT_NEAR(e[0], f[0], 1e-12);
  spl_curve_pool_put(&end_piece);
  // Beyond the fixed work area: refused with the work-area report.
  EXPECT_EQ(raised_code([&] { spl_curve_taylor_piece(c, 30, 3.5, 0, nullptr, &status); }), 100008);
  spl_curve_destroy(&c);
}

TEST(SingleSpans, RationalCubicInterpolatesItsEnds) {
  const double p0[2] = {0, 0}, p1[2] = {1, 2}, p2[2] = {3, 2}, p3[2] = {4, 0};
  SplCurve *c = spl_curve_rational_cubic(p0, p1, p2, p3, 2.0, 0.5, 1.0, 3.0, 2);
  EXPECT_EQ(c->rational, 1);
  std::vector<double> s = spltest::eval(c, 1.0), e = spltest::eval(c, 3.0);
  EXPECT_NEAR(s[0], 0.0, 1e-12);
  EXPECT_NEAR(e[0], 4.0, 1e-12);
  // The middle from the rational Bernstein form.
  double w[4] = {1, 2, 0.5, 1}, x[4] = {0, 1, 3, 4}, b[4] = {1, 3, 3, 1};
  // The range [1, 3] puts 2.0 at the local parameter 1/2, where each Bernstein term is b[i] / 8.
  // The sums are 14.5 / 8 and 9.5 / 8, so x is about 1.526.
  double num = 0, den = 0;
  for (int i = 0; i < 4; ++i) {
    num += b[i] * w[i] * x[i] / 8;
    den += b[i] * w[i] / 8;
  }
  EXPECT_NEAR(spltest::eval(c, 2.0)[0], num / den, 1e-12);
  spl_curve_destroy(&c);
}

TEST(SingleSpans, EndDerivativesBecomeControlPoints) {
  // A cubic Bezier span over [0, 2]: its derivatives at the start give back its control points.
  SplCurve *c = spltest::make_curve(2, 3, {0, 0, 1, 2, 3, 2, 4, -1}, {0, 2});
  std::vector<double> before = spltest::control_points(c);
  // On [0, 2] the first derivative at the start is 3 * (P1 - P0) / 2 = (1.5, 3); undoing that
  // gives P1 = (1.5, 3) * 2 / 3 = (1, 2).
  std::vector<double> derivs = spltest::eval(c, 0.0, 3);
  // The conversion works on a copy because it overwrites its array, and derivs is needed again for
  // the last check.
  std::vector<double> v = derivs;
  // Wipes the points so that no old value can satisfy the comparison; 9 is not a coordinate of the
  // original polygon.
  for (SplCurveNode *n = c->first_node; n != nullptr; n = n->next) n->point[0] = n->point[1] = 9;
  ASSERT_EQ(spl_curve_end_derivs_to_points(c, 4, v.data(), 0), 1);
  std::vector<double> after = spltest::control_points(c);
  for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-12) << i;
  // The same at the end, from the derivatives there.
  std::vector<double> end_derivs = spltest::eval(c, 2.0, 3);
  for (SplCurveNode *n = c->first_node; n != nullptr; n = n->next) n->point[0] = n->point[1] = 9;
  std::vector<double> w = end_derivs;  // takes the replaced control points in exchange
  ASSERT_EQ(spl_curve_end_derivs_to_points(c, 4, w.data(), 1), 1);
  EXPECT_EQ(w[0], 9.0);
  after = spltest::control_points(c);
  for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-12) << i;
  // A span from two derivatives at each end over the curve's range [0, 2] is the curve itself.
  for (SplCurveNode *n = c->first_node; n != nullptr; n = n->next) n->point[0] = n->point[1] = 9;
  // Position and first derivative at both ends make four conditions, as many as a cubic span has
  // control points.
  spl_curve_from_end_derivs(c, derivs.data(), end_derivs.data(), 2, 3, 2);
  after = spltest::control_points(c);
  for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-12) << i;
  spl_curve_destroy(&c);
}
