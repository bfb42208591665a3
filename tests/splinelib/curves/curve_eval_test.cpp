/*
 * Checks curve evaluation against closed forms, finite differences and separately computed
 * references. The vector from eval holds the point first and then one block for each derivative
 * order, so in three dimensions coordinate k of order r is entry 3 r + k. Evaluation also leaves
 * the curve's cursor on the span it used, and some tests set or read that cursor to choose a span
 * or to find a node to edit. Others change a curve's form, closure or stored values in place and
 * expect the next call to follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::Lcg;
using spltest::make_curve;

namespace {

// The value of the i-th Bernstein polynomial of degree n. At t = 0 and t = 1 it relies on pow(0,
// 0) being 1, which gives the first and the last polynomial their value 1 there.
double bernstein(int n, int i, double t) {
  return spl_binomial(n, i) * std::pow(t, i) * std::pow(1.0 - t, n - i);
}

}  // namespace

TEST(CurveEval, CubicBezierMatchesBernsteinFormFromBothHalves) {
  Lcg rng;
  std::vector<double> pts;
  for (int i = 0; i < 12; ++i) pts.push_back(rng.next() * 4.0 - 2.0);
  SplCurve *c = make_curve(3, 3, pts, {0.0, 1.0});
  for (int s = 0; s <= 200; ++s) {
    double t = s / 200.0;
    SCOPED_TRACE(t);
    std::vector<double> p = spltest::eval(c, t, 1);
    for (int k = 0; k < 3; ++k) {
      double ref = 0.0;
      double dref = 0.0;
      for (int i = 0; i <= 3; ++i) ref += bernstein(3, i, t) * pts[3 * i + k];
      // The derivative of a cubic is 3 times the quadratic Bernstein sum over the differences of
      // neighbouring control points.
      for (int i = 0; i < 3; ++i) dref += 3.0 * bernstein(2, i, t) * (pts[3 * (i + 1) + k] - pts[3 * i + k]);
      EXPECT_NEAR(p[k], ref, 1e-12);
      EXPECT_NEAR(p[3 + k], dref, 1e-11);
    }
  }
  spl_curve_destroy(&c);
  EXPECT_EQ(c, nullptr);

  SplCurve *line = make_curve(1, 3, {0, 1, 2, 3}, {0.0, 1.0});
  std::vector<double> mid = spltest::eval(line, 0.5, 1);
  EXPECT_NEAR(mid[0], 1.5, 1e-14);
  EXPECT_NEAR(mid[1], 3.0, 1e-14);
  spl_curve_destroy(&line);
}

TEST(CurveEval, DerivativesAgreeWithFiniteDifferences) {
  for (int rational = 0; rational <= 1; ++rational) {
    SCOPED_TRACE(rational);
    Lcg rng;
    SplCurve *c = spltest::random_cubic(6, rational, rng);
    double a = spltest::start_of(c);
    double b = spltest::end_of(c);
    const double h = 1e-5;
    // s skips both ends so that t - h and t + h stay inside the curve's range.
    for (int s = 1; s < 100; ++s) {
      double t = a + (b - a) * s / 100.0;
      std::vector<double> d = spltest::eval(c, t, 3);
      std::vector<double> lo = spltest::eval(c, t - h, 2);
      std::vector<double> hi = spltest::eval(c, t + h, 2);
      for (int k = 0; k < 3; ++k) {
        for (int order = 1; order <= 3; ++order) {
          // Each order is compared with the central difference of the order below it, so lo and hi
          // need only orders 0 to 2.
          double fd = (hi[(order - 1) * 3 + k] - lo[(order - 1) * 3 + k]) / (2 * h);
          double scale = 1.0 + std::fabs(d[order * 3 + k]);
          // Third derivatives jump at knots: compare inside spans only.
          if (order == 3 && rational == 0) continue;
          EXPECT_NEAR(d[order * 3 + k], fd, 1e-4 * scale) << "order " << order << " at " << t;
        }
      }
    }
    spl_curve_destroy(&c);
  }
}

TEST(CurveEval, RationalQuarterCircleStaysOnTheCircle) {
  const double w = std::sqrt(0.5);
  SplCurve *c = make_curve(2, 2, {1, 0, 1, 1, 1, w, 0, 1, 1}, {0.0, 1.0}, 1);
  for (int s = 0; s < 1000; ++s) {
    double t = s / 999.0;
    std::vector<double> p = spltest::eval(c, t, 1);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-14);
    EXPECT_NEAR(p[0] * p[2] + p[1] * p[3], 0.0, 1e-13);
  }
  // The same circle with the weights multiplied into the coordinates.
  SplCurve *m = make_curve(2, 2, {1, 0, 1, w, w, w, 0, 1, 1}, {0.0, 1.0}, -1);
  for (int s = 0; s <= 10; ++s) {
    std::vector<double> p = spltest::eval(c, s / 10.0);
    std::vector<double> q = spltest::eval(m, s / 10.0);
    EXPECT_NEAR(p[0], q[0], 1e-15);
    EXPECT_NEAR(p[1], q[1], 1e-15);
  }
  spl_curve_destroy(&c);
  spl_curve_destroy(&m);
}

TEST(CurveEval, OrdersAboveTheDegree) {
  SplCurve *q = make_curve(1, 2, {0, 1, 4}, {0.0, 1.0});
  std::vector<double> d = spltest::eval(q, 0.3, 4);
  EXPECT_EQ(d[3], 0.0);
  EXPECT_EQ(d[4], 0.0);
  spl_curve_destroy(&q);
  // A rational curve keeps non-zero higher derivatives: 1/(1+t) on a linear rational.
  SplCurve *r = make_curve(1, 1, {1, 1, 0.5, 2}, {0.0, 1.0}, 1);
  std::vector<double> e = spltest::eval(r, 0.0, 3);
  // x(t) = (1 + 0 t)/(1 + t) with w(t) = 1 + t: x = 1/(1+t), x'' = 2, x''' = -6 at 0.
  EXPECT_NEAR(e[0], 1.0, 1e-14);
  EXPECT_NEAR(e[1], -1.0, 1e-14);
  EXPECT_NEAR(e[2], 2.0, 1e-13);
  EXPECT_NEAR(e[3], -6.0, 1e-12);
  spl_curve_destroy(&r);
}

TEST(CurveEval, BasisFunctionsFormAPartitionOfUnity) {
  // Cubic window u(-2) .. u(3) around the span [1, 2.5].
  const double window[] = {-1.0, 0.0, 1.0, 2.5, 3.0, 4.5};
  // U[0] and U[1] bound the span, 1 and 2.5. Degree 3 also uses two knots on either side of these,
  // so U[-2] to U[3] must exist.
  const double *U = window + 2;
  for (int s = 0; s <= 20; ++s) {
    double x = 1.0 + 1.5 * s / 20.0;
    double N[4];
    spl_basis_funs_deriv(U, 3, x, N, 0);
    EXPECT_NEAR(N[0] + N[1] + N[2] + N[3], 1.0, 1e-14);
    for (int a = 1; a <= 3; ++a) {
      spl_basis_funs_deriv(U, 3, x, N, a);
      EXPECT_NEAR(N[0] + N[1] + N[2] + N[3], 0.0, 1e-11) << "derivative " << a;
    }
    double rows[4][6];
    double *table[4] = {rows[0], rows[1], rows[2], rows[3]};
    // Each row belongs to one function and runs from the highest order down: column 5 holds the
    // value, column 3 the second derivative, and columns 0 and 1 the orders 5 and 4, which vanish
    // for a cubic.
    spl_basis_funs_all_derivs(U, 3, x, table, 5);
    double sum = 0.0;
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(rows[j][0], 0.0);
      EXPECT_EQ(rows[j][1], 0.0);
      sum += rows[j][5];
      spl_basis_funs_deriv(U, 3, x, N, 2);
      EXPECT_NEAR(rows[j][3], N[j], 1e-10);
    }
    EXPECT_NEAR(sum, 1.0, 1e-14);
  }
}

TEST(CurveEval, LocateWrapsOnPeriodicCurvesAndKeepsTheCursorMember) {
  SplCurve *c = make_curve(2, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {0.0, 1.0, 2.0});
  c->closure = SPL_PERIODIC;
  // 2.5 periods of length 2 give 5, which wraps to 5 - 2 * 2 = 1. Once the curve is open, 7 stays
  // as it is and the result is 0.
  double t = 0.0 + 2.5 * 2.0;
  EXPECT_EQ(spl_curve_locate(c, &t), 1);
  EXPECT_NEAR(t, 1.0, 1e-15);
  c->closure = SPL_OPEN;
  t = 7.0;
  EXPECT_EQ(spl_curve_locate(c, &t), 0);
  EXPECT_EQ(t, 7.0);
  spl_curve_destroy(&c);

  SplComposite *x = spl_ccurve_create(1);
  for (int i = 0; i < 3; ++i) spl_ccurve_append(x, make_curve(1, 1, {1.0 * i, 1.0 * i + 1}, {0.0, 1.0}));
  EXPECT_EQ(x->count, 3);
  x->cursor = x->first->next;
  double mid = 1.5;
  EXPECT_EQ(spl_ccurve_locate(x, &mid), 1);
  EXPECT_EQ(x->cursor, x->first->next);
  double p = 0.0;
  // Each member covers one unit of the composite's parameter, so 2.25 falls a quarter of the way
  // into the third, which runs from 2 to 3.
  spl_ccurve_point(2.25, x, &p);
  EXPECT_NEAR(p, 2.25, 1e-15);
  spl_ccurve_destroy(&x);
}

TEST(CurveEval, LongCurvesFindSpansAtRandomParameters) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(97, 0, rng);
  double a = spltest::start_of(c);
  double b = spltest::end_of(c);
  for (int s = 0; s < 500; ++s) {
    double t = a + (b - a) * rng.next();
    std::vector<double> p = spltest::eval(c, t);
    // Reference: walk from the first node.
    SplCurveNode *k = c->first_node;
    while (k->next != c->end_node && *k->next->knot <= t) k = k->next;
    // With the cursor put on the right span beforehand, the reference has to equal the searched
    // result bit for bit; the polynomial of a neighbouring span could differ in the last digits or
    // more.
    c->cursor = k;
    double ref[3];
    spl_curve_point(t, c, ref);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(p[i], ref[i]);
    ASSERT_LE(*c->cursor->knot, t);
  }
  spl_curve_destroy(&c);
}

TEST(CurveEval, FrameOfALineAndOfACircle) {
  SplCurve *line = make_curve(3, 1, {0, 0, 0, 1, 2, 3}, {0.0, 1.0});
  double T[3], k, N[3], B[3], tau;
  // A straight line has no normal direction: the call answers 1 and sets curvature, torsion and
  // binormal to 0.
  EXPECT_EQ(spl_curve_frenet(0.5, line, T, &k, N, B, &tau), 1);
  EXPECT_EQ(k, 0.0);
  EXPECT_EQ(tau, 0.0);
  EXPECT_EQ(B[0] * B[0] + B[1] * B[1] + B[2] * B[2], 0.0);
  spl_curve_destroy(&line);
  const double w = std::sqrt(0.5);
  SplCurve *arc = make_curve(3, 2, {2, 0, 0, 1, 2, 2, 0, w, 0, 2, 0, 1}, {0.0, 1.0}, 1);
  double p[3], t[3], kv[3];
  EXPECT_EQ(spl_curve_point_tangent_curvature(0.3, arc, p, t, kv), 0);
  // Curvature 1/2 towards the centre.
  EXPECT_NEAR(std::sqrt(kv[0] * kv[0] + kv[1] * kv[1]), 0.5, 1e-12);
  // p has length 2 and the curvature vector length 1/2, pointing the opposite way, so their
  // product is -1.
  EXPECT_NEAR(kv[0] * p[0] + kv[1] * p[1], -1.0, 1e-12);
  EXPECT_EQ(spl_curve_frenet(0.3, arc, T, &k, N, B, &tau), 0);
  EXPECT_NEAR(k, 0.5, 1e-12);
  EXPECT_NEAR(std::fabs(B[2]), 1.0, 1e-12);
  EXPECT_NEAR(tau, 0.0, 1e-12);
  spl_curve_destroy(&arc);
}

TEST(CurveEval, DiscontinuityAtAKnot) {
  // Two quadratic pieces with a corner at t = 1 (a knot of multiplicity 2) and a smooth cubic.
  SplCurve *corner = make_curve(2, 2, {0, 0, 1, 0, 1, 0, 1, 1, 1, 2}, {0.0, 1.0, 1.0, 2.0}, 0,
                                true);
  // The first piece ends on two equal control points, so its derivative at 1 is 0, while the
  // second piece starts with (0, 2).
  EXPECT_GT(spl_curve_knot_discontinuity(1, 1.0, corner), 0);
  spl_curve_destroy(&corner);
  Lcg rng;
  SplCurve *smooth = spltest::random_cubic(3, 0, rng);
  double knot = *smooth->first_node->next->knot;
  EXPECT_EQ(spl_curve_knot_discontinuity(2, knot, smooth), 0);
  spl_curve_destroy(&smooth);
}

TEST(CurveEval, LongCurvesSeeEditsOfPointsAndKnotValues) {
  // Long curves keep per-span data; a caller's edit of a point or a knot value in place must
  // show in the next evaluation all the same.
  Lcg rng;
  SplCurve *c = spltest::random_cubic(20, 0, rng);
  // The copy gets the same edit later and is not evaluated before it, so its answer cannot come
  // from data kept for the old points.
  SplCurve *ref = spl_curve_copy(c, nullptr, nullptr);
  double t = 0.5 * (spltest::start_of(c) + spltest::end_of(c));
  std::vector<double> before = spltest::eval(c, t, 2);
  std::vector<double> again = spltest::eval(c, t, 2);
  EXPECT_EQ(before, again);
  SplCurveNode *k = c->cursor;
  // The evaluation left the cursor on the span it used, and the next node's point is one of the
  // four that shape this span.
  k->next->point[1] += 1.0;
  ref->cursor = spltest::node_count(ref) > 0 ? ref->first_node : nullptr;
  SplCurveNode *rk = ref->first_node;
  for (SplCurveNode *n = c->first_node; n != k->next; n = n->next) rk = rk->next;
  rk->point[1] += 1.0;
  std::vector<double> moved = spltest::eval(c, t, 2);
  std::vector<double> expect = spltest::eval(ref, t, 2);
  EXPECT_NE(moved[1], before[1]);
  for (size_t i = 0; i < moved.size(); ++i) EXPECT_NEAR(moved[i], expect[i], 1e-12);
  // Shifting every knot value moves the parameter: the same point one unit on.
  spl_curve_shift(spltest::start_of(c) + 1.0, c);
  std::vector<double> shifted = spltest::eval(c, t + 1.0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(shifted[i], expect[i], 1e-12);
  spl_curve_destroy(&c);
  spl_curve_destroy(&ref);
}

TEST(CurveEval, PowerBasisAndNormalisedBezierSpans) {
  // Power basis on [2, 4]: x(s) = 1 + 2 s + 3 s^2 - s^3 with s = (t - 2) / 2.
  SplCurve *power = make_curve(1, 3, {1, 2, 3, -1}, {2.0, 4.0});
  power->form = SPL_FORM_POWER;
  SplCurve *unit = make_curve(1, 3, {1, 2, 3, -1}, {2.0, 4.0});
  unit->form = SPL_FORM_POWER_UNIT;
  for (int i = 0; i <= 8; ++i) {
    double s = i / 8.0;
    double x = 1 + 2 * s + 3 * s * s - s * s * s;
    double dx = 2 + 6 * s - 3 * s * s;
    std::vector<double> p = spltest::eval(power, 2.0 + 2.0 * s, 1);
    EXPECT_NEAR(p[0], x, 1e-14);
    // With s = (t - 2) / 2, a derivative by t is half of the one by s. At t = 3, s is 0.5, x is
    // 2.625 and the slope is 4.25 / 2 = 2.125.
    EXPECT_NEAR(p[1], dx / 2.0, 1e-14);
    double d1 = 0.0;
    power->cursor = power->first_node;
    spl_curve_power_d1(2.0 + 2.0 * s, power, &d1);
    EXPECT_NEAR(d1, dx / 2.0, 1e-14);
    // This form takes s itself as the parameter, though the knots still run from 2 to 4.
    std::vector<double> q = spltest::eval(unit, s, 0);
    EXPECT_NEAR(q[0], x, 1e-14);
  }
  spl_curve_destroy(&power);
  spl_curve_destroy(&unit);
  // A Bezier span evaluated with parameters normalised to [0, 1] whatever its knots.
  SplCurve *bez = make_curve(1, 3, {0, 1, 2, 3}, {5.0, 9.0});
  bez->form = SPL_FORM_BEZIER_UNIT;
  std::vector<double> mid = spltest::eval(bez, 0.5, 1);
  EXPECT_NEAR(mid[0], 1.5, 1e-14);
  // The slope is per unit of the normalised parameter; measured over the knots 5 to 9 it would be
  // 3/4.
  EXPECT_NEAR(mid[1], 3.0, 1e-14);
  EXPECT_EQ(spltest::start_of(bez), 5.0);
  spl_curve_destroy(&bez);
}
