#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::make_curve;

namespace {

const double PI = 3.14159265358979323846;

// c + r (cos a, sin a) for a from a0 to a1, in the plane (dimension 2) or at z = 0 (dimension 3).
SplCurve *circle_arc(const double *c, double r, double a0, double a1, int dimension) {
  const double u[3] = {r, 0, 0}, v[3] = {0, r, 0};
  int status = 0;
  SplCurve *arc = spl_ellipse_arc(c, u, v, a0, a1, dimension, &status);
  EXPECT_EQ(status, 0);
  return arc;
}

// An output list over n + 1 arrays of dim doubles, filled with a sentinel.
struct OutputList {
  std::vector<std::vector<double>> data;
  std::vector<SplListItem> items;
  SplList list;
  OutputList(int n, int dim) : data(n + 1, std::vector<double>(dim, -7.0)), items(n + 1) {
    for (int i = 0; i <= n; ++i)
      items[i] = SplListItem{i < n ? &items[i + 1] : nullptr, nullptr, data[i].data()};
    list = SplList{n + 1, &items[0], &items[n]};
  }
};

double distance(const std::vector<double> &a, const double *b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s);
}

// A composite that zero weights make impossible to evaluate at t = 0.5.
SplCurve *zero_weight_line() { return make_curve(1, 1, {0, 1, 1, -1}, {0.0, 1.0}, 1); }

}  // namespace

TEST(CompositeEval, DerivativesOfTheLocatedMemberInEveryForm) {
  // Two quarter circles of radius 2 about (1, -1) in one chain; the chain's first derivative
  // agrees with differences of its points, and the array, list and fixed-order forms agree.
  const double c[2] = {1, -1};
  SplComposite *x = spl_ccurve_create(2);
  spl_ccurve_append(x, circle_arc(c, 2, 0, PI / 2, 2));
  spl_ccurve_append(x, circle_arc(c, 2, PI / 2, PI, 2));
  double range[2];
  spl_ccurve_param_range(x, range);
  const double h = 1e-6;
  for (int k = 0; k <= 24; ++k) {
    const double t = range[0] + (range[1] - range[0]) * k / 24.0;
    SCOPED_TRACE(t);
    std::vector<double> p(2), d1(2), d2(2);
    double *out[3] = {p.data(), d1.data(), d2.data()};
    EXPECT_EQ(spl_ccurve_derivs(t, 2, x, out), 1);
    EXPECT_NEAR(std::hypot(p[0] - c[0], p[1] - c[1]), 2.0, 1e-12);
    if (k > 0 && k < 24 && k != 12) {
      std::vector<double> lo(2), hi(2);
      spl_ccurve_point(t - h, x, lo.data());
      spl_ccurve_point(t + h, x, hi.data());
      for (int i = 0; i < 2; ++i) EXPECT_NEAR(d1[i], (hi[i] - lo[i]) / (2 * h), 1e-6);
    }
    OutputList list(2, 2);
    EXPECT_EQ(spl_ccurve_eval_list(t, 2, x, &list.list), 1);
    EXPECT_EQ(list.data[0], p);
    EXPECT_EQ(list.data[1], d1);
    EXPECT_EQ(list.data[2], d2);
    std::vector<double> q(2), e1(2);
    EXPECT_EQ(spl_ccurve_point_d1(t, x, q.data(), e1.data()), 1);
    EXPECT_EQ(q, p);
    EXPECT_EQ(e1, d1);
  }
  // Beyond the range the nearest member extrapolates and the result says so.
  std::vector<double> p(2);
  double *out[1] = {p.data()};
  EXPECT_EQ(spl_ccurve_derivs(range[1] + 0.5, 0, x, out), 0);
  // A negative order gives the point alone; an order above the list's length fills the list.
  OutputList one(0, 2);
  EXPECT_EQ(spl_ccurve_eval_list(range[0], -3, x, &one.list), 1);
  EXPECT_NEAR(one.data[0][0], 3.0, 1e-15);
  OutputList short_list(1, 2);
  EXPECT_EQ(spl_ccurve_eval_list(range[0], 20, x, &short_list.list), 1);
  EXPECT_NEAR(short_list.data[1][0], 0.0, 1e-12);
  spl_ccurve_destroy(&x);

  SplComposite *empty = spl_ccurve_create(2);
  EXPECT_EQ(spl_ccurve_derivs(0.0, 0, empty, out), -1);
  EXPECT_EQ(spl_ccurve_derivs(0.0, 0, nullptr, out), -1);
  EXPECT_EQ(spl_ccurve_eval_list(0.0, 0, nullptr, &one.list), -1);
  EXPECT_EQ(spl_ccurve_point_d1(0.0, empty, p.data(), p.data()), -1);
  spl_ccurve_destroy(&empty);
  // A zero weight at the parameter fails the evaluation.
  SplComposite *bad = spl_ccurve_from_curve(zero_weight_line());
  EXPECT_EQ(spl_ccurve_eval_list(0.5, 1, bad, &one.list), -1);
  EXPECT_EQ(spl_ccurve_derivs(0.25, 0, bad, out), 1);
  spl_ccurve_destroy(&bad);
}

TEST(CompositeEval, CheckedCurveEvaluationOfAPolynomial) {
  // (t, t^3) on [0, 1] as a cubic Bezier, then with a knot inserted: the shape is unchanged.
  SplCurve *c = make_curve(2, 3, {0, 0, 1.0 / 3, 0, 2.0 / 3, 0, 1, 1}, {0.0, 1.0});
  for (int knots = 0; knots < 2; ++knots) {
    if (knots == 1) spl_curve_insert_knot(0.4, 1, c, g_spl_tol_param);
    SCOPED_TRACE(knots);
    for (int k = 0; k <= 20; ++k) {
      const double t = k / 20.0;
      SCOPED_TRACE(t);
      const std::vector<double> p = {t, t * t * t}, d1 = {1, 3 * t * t}, d2 = {0, 6 * t};
      std::vector<double> q(2, -7), e1(2, -7), e2(2, -7);
      // The order follows the outputs asked for; the others are not written.
      EXPECT_EQ(spl_curve_eval_checked(t, c, q.data(), nullptr, nullptr), 1);
      EXPECT_LT(distance(p, q.data()), 1e-14);
      EXPECT_EQ(e1, std::vector<double>(2, -7));
      EXPECT_EQ(spl_curve_eval_checked(t, c, nullptr, nullptr, e2.data()), 1);
      EXPECT_LT(distance(d2, e2.data()), 1e-12);
      EXPECT_EQ(spl_curve_eval_checked(t, c, q.data(), e1.data(), nullptr), 1);
      EXPECT_LT(distance(d1, e1.data()), 1e-13);
      // The core form at the span the search left.
      std::fill(e2.begin(), e2.end(), -7);
      EXPECT_EQ(spl_curve_point_d2(t, c, q.data(), e1.data(), e2.data()), 0);
      EXPECT_LT(distance(p, q.data()), 1e-14);
      EXPECT_LT(distance(d1, e1.data()), 1e-13);
      EXPECT_LT(distance(d2, e2.data()), 1e-12);
      // The list form; outputs beyond the list are skipped.
      OutputList list(1, 2);
      EXPECT_EQ(spl_curve_derivs_checked(t, 3, c, &list.list), 1);
      EXPECT_LT(distance(p, list.data[0].data()), 1e-14);
      EXPECT_LT(distance(d1, list.data[1].data()), 1e-13);
    }
  }
  std::vector<double> q(2);
  EXPECT_EQ(spl_curve_eval_checked(1.5, c, q.data(), nullptr, nullptr), 0);
  EXPECT_NEAR(q[1], 1.5 * 1.5 * 1.5, 1e-13);
  EXPECT_EQ(spl_curve_eval_checked(0.5, nullptr, q.data(), nullptr, nullptr), -1);
  OutputList list(0, 2);
  EXPECT_EQ(spl_curve_derivs_checked(0.5, 0, nullptr, &list.list), -1);
  spl_curve_destroy(&c);

  // The core form refuses a cursor on an empty span and writes nothing.
  SplCurve *doubled = make_curve(1, 2, {0, 1, 2, 3, 4}, {0.0, 1.0, 1.0, 2.0});
  doubled->cursor = doubled->first_node->next;
  ASSERT_EQ(doubled->cursor->knot, doubled->cursor->next->knot);
  std::vector<double> a(1, -7), b(1, -7), d(1, -7);
  EXPECT_EQ(spl_curve_point_d2(1.0, doubled, a.data(), b.data(), d.data()), -1);
  EXPECT_EQ(a[0], -7);
  spl_curve_destroy(&doubled);
}

namespace {

// What one frame routine fills: its return value, and which outputs it wrote.
struct Frame {
  std::vector<double> p, d1, d2, T, K;
  explicit Frame(int n) : p(n, NAN), d1(n, NAN), d2(n, NAN), T(n, NAN), K(n, NAN) {}
};
struct FrameRoutine {
  const char *name;
  bool composite;
  bool point, d1, d2, curvature;
  std::function<int(double, Frame &)> call;
};

// The frame routines of a composite and of a curve, each through its own entry.
std::vector<FrameRoutine> frame_routines(SplComposite *x, SplCurve *c) {
  return {
      {"ccurve frame", true, true, true, true, true,
       [x](double t, Frame &f) {
         return spl_ccurve_frame_eval(t, x, f.p.data(), f.d1.data(), f.d2.data(), f.T.data(),
                                      f.K.data());
       }},
      {"ccurve tangent", true, false, false, false, false,
       [x](double t, Frame &f) { return spl_ccurve_tangent(t, x, f.T.data()); }},
      {"ccurve point tangent", true, true, false, false, false,
       [x](double t, Frame &f) { return spl_ccurve_point_tangent(t, x, f.p.data(), f.T.data()); }},
      {"ccurve point tangent curvature", true, true, false, false, true,
       [x](double t, Frame &f) {
         return spl_ccurve_point_tangent_curvature(t, x, f.p.data(), f.T.data(), f.K.data());
       }},
      {"ccurve point d1 tangent", true, true, true, false, false,
       [x](double t, Frame &f) {
         return spl_ccurve_point_d1_tangent(t, x, f.p.data(), f.d1.data(), f.T.data());
       }},
      {"ccurve point d2 tangent", true, true, true, true, false,
       [x](double t, Frame &f) {
         return spl_ccurve_point_d2_tangent(t, x, f.p.data(), f.d1.data(), f.d2.data(),
                                            f.T.data());
       }},
      {"ccurve point d1 tangent curvature", true, true, true, false, true,
       [x](double t, Frame &f) {
         return spl_ccurve_point_d1_tangent_curvature(t, x, f.p.data(), f.d1.data(), f.T.data(),
                                                      f.K.data());
       }},
      {"curve frame", false, true, true, true, true,
       [c](double t, Frame &f) {
         return spl_curve_frame_eval(t, c, f.p.data(), f.d1.data(), f.d2.data(), f.T.data(),
                                     f.K.data());
       }},
      {"curve tangent", false, false, false, false, false,
       [c](double t, Frame &f) { return spl_curve_tangent(t, c, f.T.data()); }},
      {"curve point tangent", false, true, false, false, false,
       [c](double t, Frame &f) { return spl_curve_point_tangent(t, c, f.p.data(), f.T.data()); }},
      {"curve point tangent curvature", false, true, false, false, true,
       [c](double t, Frame &f) {
         return spl_curve_point_tangent_curvature(t, c, f.p.data(), f.T.data(), f.K.data());
       }},
      {"curve point d1 tangent", false, true, true, false, false,
       [c](double t, Frame &f) {
         return spl_curve_point_d1_tangent(t, c, f.p.data(), f.d1.data(), f.T.data());
       }},
      {"curve point d2 tangent", false, true, true, true, false,
       [c](double t, Frame &f) {
         return spl_curve_point_d2_tangent(t, c, f.p.data(), f.d1.data(), f.d2.data(),
                                           f.T.data());
       }},
      {"curve point d1 tangent curvature", false, true, true, false, true,
       [c](double t, Frame &f) {
         return spl_curve_point_d1_tangent_curvature(t, c, f.p.data(), f.d1.data(), f.T.data(),
                                                     f.K.data());
       }},
  };
}

}  // namespace

TEST(CompositeEval, FrameOfACircleInEveryForm) {
  // A half circle of radius 2 about (1, -1, 0) as one curve and as a chain of two quarters: at
  // every point the unit tangent is normal to the radius and the curvature vector is -(p - c)/r^2.
  const double c[3] = {1, -1, 0};
  const double r = 2.0;
  SplCurve *half = circle_arc(c, r, 0, PI, 3);
  SplComposite *x = spl_ccurve_create(3);
  spl_ccurve_append(x, circle_arc(c, r, 0, PI / 2, 3));
  spl_ccurve_append(x, circle_arc(c, r, PI / 2, PI, 3));
  for (const FrameRoutine &routine : frame_routines(x, half)) {
    SCOPED_TRACE(routine.name);
    double range[2] = {spltest::start_of(half), spltest::end_of(half)};
    if (routine.composite) spl_ccurve_param_range(x, range);
    for (int k = 0; k <= 16; ++k) {
      const double t = range[0] + (range[1] - range[0]) * k / 16.0;
      SCOPED_TRACE(t);
      Frame f(3);
      ASSERT_EQ(routine.call(t, f), 0);
      // The point the routine used, for the reference.
      std::vector<double> p(3);
      if (routine.composite)
        spl_ccurve_point(t, x, p.data());
      else
        spl_curve_point_checked(t, half, p.data());
      if (routine.point) {
        EXPECT_EQ(f.p, p);
      }
      std::vector<double> radial = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
      EXPECT_NEAR(spl_vec_length(f.T.data(), 3), 1.0, 1e-14);
      EXPECT_NEAR(spl_vec_dot(f.T.data(), radial.data(), 3), 0.0, 1e-13);
      // Counter-clockwise: the tangent turns the radius by a quarter.
      EXPECT_NEAR(f.T[0] * radial[1] - f.T[1] * radial[0], -r, 1e-12);
      if (routine.d1) {
        double speed = spl_vec_length(f.d1.data(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.d1[i], speed * f.T[i], 1e-12);
      }
      if (routine.d2) {
        // Normal part of d2 over the squared speed is the curvature vector.
        double along = spl_vec_dot(f.d2.data(), f.T.data(), 3);
        double sq = spl_vec_length_sq(f.d1.data(), 3);
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR((f.d2[i] - along * f.T[i]) / sq, -radial[i] / (r * r), 1e-12);
      }
      if (routine.curvature) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.K[i], -radial[i] / (r * r), 1e-12);
      }
    }
  }
  spl_curve_destroy(&half);
  spl_ccurve_destroy(&x);

  // Where the curve stands still there is no tangent: zero outputs and -1; a zero weight fails
  // the evaluation itself; a missing object is refused.
  SplCurve *still = make_curve(3, 3, {0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0, 0}, {0.0, 1.0});
  SplCurve *bad = make_curve(3, 1, {0, 0, 0, 1, 1, 0, 0, -1}, {0.0, 1.0}, 1);
  SplComposite *xs = spl_ccurve_from_curve(spl_curve_copy(still, nullptr, nullptr));
  for (const FrameRoutine &routine : frame_routines(xs, still)) {
    SCOPED_TRACE(routine.name);
    Frame f(3);
    EXPECT_EQ(routine.call(0.0, f), -1);
    EXPECT_EQ(f.T, std::vector<double>(3, 0.0));
    if (routine.curvature) {
      EXPECT_EQ(f.K, std::vector<double>(3, 0.0));
    }
  }
  SplComposite *xb = spl_ccurve_from_curve(spl_curve_copy(bad, nullptr, nullptr));
  for (const FrameRoutine &routine : frame_routines(xb, bad)) {
    SCOPED_TRACE(routine.name);
    Frame f(3);
    EXPECT_EQ(routine.call(0.5, f), -1);
  }
  for (const FrameRoutine &routine : frame_routines(nullptr, nullptr)) {
    SCOPED_TRACE(routine.name);
    Frame f(3);
    EXPECT_EQ(routine.call(0.5, f), -1);
  }
  spl_ccurve_destroy(&xs);
  spl_ccurve_destroy(&xb);
  spl_curve_destroy(&still);
  spl_curve_destroy(&bad);
}

TEST(CompositeEval, OneSidedEvaluationAtACorner) {
  // The polyline (0, 0), (1, 0), (1, 2) over [0, 2] turns at t = 1: the span before runs along x
  // at speed 1, the one after along y at speed 2. The same as one curve and as two members.
  SplCurve *corner = make_curve(2, 1, {0, 0, 1, 0, 1, 2}, {0.0, 1.0, 2.0});
  SplComposite *chain = spl_ccurve_create(2);
  spl_ccurve_append(chain, make_curve(2, 1, {0, 0, 1, 0}, {0.0, 1.0}));
  spl_ccurve_append(chain, make_curve(2, 1, {1, 0, 1, 2}, {1.0, 2.0}));
  const double near = 0.5 * g_spl_tol_param;
  struct Case {
    double t;
    int side;
    std::vector<double> d1;
  };
  const std::vector<Case> cases = {
      {1.0, -1, {1, 0}},        {1.0, 1, {0, 2}},        {1.0 - near, 1, {0, 2}},
      {1.0 + near, -1, {1, 0}}, {0.5, -1, {1, 0}},       {1.5, 1, {0, 2}},
      {0.0, -1, {1, 0}},        {2.0, 1, {0, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t << " side " << c.side);
    OutputList a(1, 2), b(1, 2);
    EXPECT_EQ(spl_curve_eval_side(c.t, 1, corner, &a.list, c.side), 1);
    EXPECT_EQ(spl_ccurve_eval_side(c.t, 1, chain, &b.list, c.side), 1);
    EXPECT_EQ(a.data[1], c.d1);
    EXPECT_EQ(b.data[1], c.d1);
    // Both sides meet in one point.
    EXPECT_LT(std::fabs(a.data[0][0] - std::fmin(c.t, 1.0)), 2 * near + 1e-15);
    EXPECT_EQ(a.data[0], b.data[0]);
  }
  OutputList a(0, 2);
  EXPECT_EQ(spl_curve_eval_side(1.0, 0, nullptr, &a.list, 1), -1);
  EXPECT_EQ(spl_ccurve_eval_side(1.0, 0, nullptr, &a.list, 1), -1);
  SplComposite *empty = spl_ccurve_create(2);
  EXPECT_EQ(spl_ccurve_eval_side(1.0, 0, empty, &a.list, -1), -1);
  spl_ccurve_destroy(&empty);
  spl_ccurve_destroy(&chain);
  spl_curve_destroy(&corner);
}

TEST(CompositeEval, CurvatureOnEitherSideOfAJoin) {
  // A quarter of the unit circle about the origin up to (1, 0), then a quarter of radius 2 about
  // (-1, 0): the tangent runs on smoothly, the curvature drops from 1 to 1/2 at the join.
  const double c1[2] = {0, 0}, c2[2] = {-1, 0};
  SplComposite *x = spl_ccurve_create(2);
  spl_ccurve_append(x, circle_arc(c1, 1, -PI / 2, 0, 2));
  spl_ccurve_append(x, circle_arc(c2, 2, 0, PI / 2, 2));
  const double join = spltest::end_of(x->first);
  SplCurve *joined = circle_arc(c1, 1, -PI / 2, 0, 2);
  const double curve_join = spltest::end_of(joined);
  SplCurve *second = circle_arc(c2, 2, 0, PI / 2, 2);
  spl_curve_append(joined, &second);
  struct Case {
    int prev_side;
    double curvature;
  };
  for (const Case &c : {Case{1, 1.0}, Case{0, 0.5}}) {
    SCOPED_TRACE(c.prev_side);
    double k = 0.0;
    std::vector<double> K(2);
    EXPECT_EQ(spl_ccurve_curvature_side(join, x, c.prev_side, &k, K.data()), 0);
    EXPECT_NEAR(k, c.curvature, 1e-12);
    EXPECT_NEAR(K[0], -c.curvature, 1e-12);
    EXPECT_NEAR(K[1], 0.0, 1e-12);
    EXPECT_EQ(spl_curve_curvature_side(curve_join, joined, c.prev_side, &k, K.data()), 0);
    EXPECT_NEAR(k, c.curvature, 1e-12);
    EXPECT_NEAR(K[0], -c.curvature, 1e-12);
  }
  // Along a direction: towards the centre the curvature counts positive, negated on request.
  const double t = 0.5 * (spltest::start_of(x->first) + join);
  std::vector<double> p(2);
  spl_ccurve_point(t, x, p.data());
  const double inward[2] = {-p[0], -p[1]};
  EXPECT_NEAR(spl_ccurve_curvature_along(t, x, inward, 0), 1.0, 1e-12);
  EXPECT_NEAR(spl_ccurve_curvature_along(t, x, inward, 1), -1.0, 1e-12);
  EXPECT_NEAR(spl_curve_curvature_along(t, joined, inward, 0), 1.0, 1e-12);
  EXPECT_NEAR(spl_curve_curvature_along(t, joined, inward, 2), -1.0, 1e-12);
  const double across[2] = {-p[1], p[0]};
  EXPECT_NEAR(spl_curve_curvature_along(t, joined, across, 0), 0.0, 1e-12);

  // Refusals: missing objects and outputs, and a failed evaluation.
  double k = 5.0;
  std::vector<double> K(2, 5.0);
  EXPECT_EQ(spl_ccurve_curvature_side(join, nullptr, 1, &k, K.data()), -1);
  EXPECT_EQ(spl_curve_curvature_side(join, nullptr, 1, &k, K.data()), -1);
  EXPECT_EQ(spl_ccurve_curvature_side(join, x, 1, nullptr, nullptr), -1);
  EXPECT_EQ(spl_ccurve_curvature_along(t, nullptr, inward, 0), SPL_NO_CURVATURE);
  EXPECT_EQ(spl_curve_curvature_along(t, nullptr, inward, 0), SPL_NO_CURVATURE);
  EXPECT_EQ(spl_ccurve_curvature_along(t, x, nullptr, 0), SPL_NO_CURVATURE);
  SplCurve *bad = make_curve(2, 1, {0, 0, 1, 1, 1, -1}, {0.0, 1.0}, 1);
  EXPECT_EQ(spl_curve_curvature_along(0.5, bad, inward, 0), SPL_NO_CURVATURE);
  EXPECT_EQ(spl_curve_curvature_side(0.5, bad, 0, &k, K.data()), -1);
  EXPECT_EQ(k, 0.0);
  EXPECT_EQ(K, std::vector<double>(2, 0.0));
  spl_curve_destroy(&bad);
  spl_curve_destroy(&joined);
  spl_ccurve_destroy(&x);
}

TEST(CompositeEval, SignedCurvature) {
  // d1 and d2 of r (cos, sin) at angle 0 with speed factor s and a tangential acceleration a:
  // the curvature is 1/r whatever s and a.
  const double r = 2.0, s = 1.5, a = 0.7;
  struct Case {
    const char *name;
    std::vector<double> d1, d2, axis;
    int negate;
    double expect;
  };
  const std::vector<Case> cases = {
      {"plane", {0, r * s}, {-r * s * s, a}, {}, 0, 1 / r},
      {"plane negated", {0, r * s}, {-r * s * s, a}, {}, 1, -1 / r},
      {"plane clockwise", {0, -r * s}, {-r * s * s, a}, {}, 0, -1 / r},
      {"space about +z", {0, r * s, 0}, {-r * s * s, a, 0}, {0, 0, 1}, 0, 1 / r},
      {"space about -z", {0, r * s, 0}, {-r * s * s, a, 0}, {0, 0, -1}, 0, -1 / r},
      {"space about -z negated", {0, r * s, 0}, {-r * s * s, a, 0}, {0, 0, -1}, 1, 1 / r},
      {"standing still", {0, 0}, {1, 1}, {}, 0, SPL_NO_CURVATURE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(spl_vec_signed_curvature(c.d1.data(), c.d2.data(),
                                         c.axis.empty() ? nullptr : c.axis.data(), c.negate),
                c.expect, 1e-14);
  }
  // On curves at the cursor's span: a counter-clockwise arc in the plane and in space.
  const double centre[3] = {1, -1, 0};
  const double up[3] = {0, 0, 1};
  for (int dimension : {2, 3}) {
    SCOPED_TRACE(dimension);
    SplCurve *arc = circle_arc(centre, r, 0.3, 2.5, dimension);
    for (int k = 0; k <= 8; ++k) {
      double t = spltest::start_of(arc) + (spltest::end_of(arc) - spltest::start_of(arc)) * k / 8;
      spl_curve_find_span(t, arc);
      EXPECT_NEAR(spl_curve_signed_curvature(t, arc, up, 0), 1 / r, 1e-12);
      EXPECT_NEAR(spl_curve_signed_curvature(t, arc, up, 1), -1 / r, 1e-12);
    }
    spl_curve_destroy(&arc);
  }
  SplCurve *bad = make_curve(2, 1, {0, 0, 1, 1, 1, -1}, {0.0, 1.0}, 1);
  EXPECT_EQ(spl_curve_signed_curvature(0.5, bad, nullptr, 0), SPL_NO_CURVATURE);
  spl_curve_destroy(&bad);
  SplCurve *line = make_curve(1, 2, {0, 1, 3}, {0.0, 1.0});
  EXPECT_EQ(spl_curve_signed_curvature(0.5, line, nullptr, 0), SPL_NO_CURVATURE);
  spl_curve_destroy(&line);
  EXPECT_EQ(spl_curve_signed_curvature(0.5, nullptr, nullptr, 0), SPL_NO_CURVATURE);
}

TEST(CompositeEval, ParameterAtAFractionOfTheParameterLength) {
  // Members over [0, 1] and [10, 12] of a broken chain (not shifted): parameter lengths 1 and 2.
  SplComposite *x = spl_ccurve_create(1);
  x->state = -1;
  spl_ccurve_append(x, make_curve(1, 1, {0, 1}, {0.0, 1.0}));
  spl_ccurve_append(x, make_curve(1, 1, {5, 6}, {10.0, 12.0}));
  struct Case {
    double f;
    double t;
    int member;
  };
  const std::vector<Case> cases = {{0.0, 0.0, 0},  {0.25, 0.75, 0}, {1.0 / 3, 1.0, 0},
                                   {0.5, 10.5, 1}, {1.0, 12.0, 1},  {-1.0, 0.0, 0},
                                   {4.0, 12.0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.f);
    x->cursor = nullptr;
    EXPECT_NEAR(spl_ccurve_param_at_fraction(x, c.f), c.t, 1e-15);
    EXPECT_EQ(x->cursor, c.member == 0 ? x->first : x->first->next);
  }
  EXPECT_EQ(spl_ccurve_param_at_fraction(nullptr, 0.5), 0.0);
  spl_ccurve_destroy(&x);
}
