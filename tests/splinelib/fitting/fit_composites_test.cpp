// The composite entries of interpolation and fitting, the periodic continuation of knots and
// Taylor pieces moved onto a given range.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/splinelib/curves/composite_wrap_util.h"
#include "tests/splinelib/data_test_util.h"
#include "tests/splinelib/spline_test_util.h"
#include "tests/support/raised_code.h"

using spltest::expect_wraps;
using spltest::Grid;
using spltest::make_list;

namespace {

constexpr double PI = 3.14159265358979323846;

// An open 3-D list of count points along a twisted path, and a closed 2-D one round an oval.
std::vector<double> open_points(int count) {
  std::vector<double> flat;
  for (int i = 0; i < count; ++i) {
    double u = i / (count - 1.0);
    flat.insert(flat.end(), {3.0 * u, std::sin(2.5 * u), 0.5 * u * u});
  }
  return flat;
}
std::vector<double> closed_points(int count) {
  std::vector<double> flat;
  for (int i = 0; i <= count; ++i) {
    double a = 2.0 * PI * (i % count) / count;
    flat.insert(flat.end(), {2.0 * std::cos(a), std::sin(a) + 0.3 * std::cos(2.0 * a)});
  }
  return flat;
}

// Distance of p from the composite, by projection onto its only member.
double distance_to(SplComposite *x, const double *p) {
  double t = 0.0;
  int status = 0;
  spl_curve_project_point(x->first, p, &t, &status);
  std::vector<double> q(x->dimension);
  spl_ccurve_point(t, x, q.data());
  return spl_vec_distance(q.data(), p, x->dimension);
}

}  // namespace

TEST(FitComposites, EveryEntryWrapsItsCurve) {
  SplPointList *open = make_list(open_points(14), 3);
  SplPointList *closed = make_list(closed_points(16), 2);
  const double t0[3] = {1.0, 2.0, 0.0}, t1[3] = {1.0, -1.0, 0.5};
  struct Case {
    const char *name;
    std::function<SplComposite *(int *)> composite;
    std::function<SplCurve *(int *)> curve;
    int state;
    SplPointList *data;
    double tolerance;  // 0: the data are interpolated
  };
  const std::vector<Case> cases = {
      {"interpolate_cubic",
       [&](int *st) {
         return spl_ccurve_interpolate_cubic(open, t0, 2, t1, 2, SPL_KNOTS_CENTRIPETAL, st);
       },
       [&](int *st) {
         return spl_curve_interpolate_cubic(open, t0, 2, t1, 2, SPL_KNOTS_CENTRIPETAL, st);
       },
       SPL_OPEN, open, 0.0},
      {"interpolate_tangents",
       [&](int *st) { return spl_ccurve_interpolate_tangents(open, nullptr, 1, t1, 2, st); },
       [&](int *st) { return spl_curve_interpolate_tangents(open, nullptr, 1, t1, 2, st); },
       SPL_OPEN, open, 0.0},
      {"interpolate",
       [&](int *st) {
         return spl_ccurve_interpolate(open, 1e-3, nullptr, 0, nullptr, 0, SPL_KNOTS_UNIFORM, st);
       },
       [&](int *st) {
         return spl_curve_interpolate(open, 1e-3, nullptr, 0, nullptr, 0, SPL_KNOTS_UNIFORM, st);
       },
       SPL_OPEN, open, 1e-3},
      {"interpolate_default",
       [&](int *st) {
         return spl_ccurve_interpolate_default(open, 1e-2, nullptr, 0, nullptr, 0, st);
       },
       [&](int *st) {
         return spl_curve_interpolate_default(open, 1e-2, nullptr, 0, nullptr, 0, st);
       },
       SPL_OPEN, open, 1e-2},
      {"interpolate_periodic",
       [&](int *st) { return spl_ccurve_interpolate_periodic(closed, SPL_KNOTS_CENTRIPETAL, st); },
       [&](int *st) { return spl_curve_interpolate_periodic(closed, SPL_KNOTS_CENTRIPETAL, st); },
       SPL_PERIODIC, closed, 0.0},
      {"interpolate_periodic_default",
       [&](int *st) { return spl_ccurve_interpolate_periodic_default(closed, st); },
       [&](int *st) { return spl_curve_interpolate_periodic_default(closed, st); }, SPL_PERIODIC,
       closed, 0.0},
      {"approximate",
       [&](int *st) { return spl_ccurve_approximate(closed, 1e-3, SPL_KNOTS_UNIFORM, st); },
       [&](int *st) { return spl_curve_approximate(closed, 1e-3, SPL_KNOTS_UNIFORM, st); },
       SPL_PERIODIC, closed, 1e-3},
      {"approximate_default",
       [&](int *st) { return spl_ccurve_approximate_default(closed, 1e-2, st); },
       [&](int *st) { return spl_curve_approximate_default(closed, 1e-2, st); }, SPL_PERIODIC,
       closed, 1e-2},
      {"interpolate_curvature",
       [&](int *st) {
         return spl_ccurve_interpolate_curvature(open, t0, 0.4, t1, 1.5, SPL_KNOTS_CHORD, st);
       },
       [&](int *st) {
         return spl_curve_interpolate_curvature(open, t0, 0.4, t1, 1.5, SPL_KNOTS_CHORD, st);
       },
       SPL_OPEN, open, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    SplComposite *x = c.composite(&status);
    SplCurve *curve = c.curve(&status);
    EXPECT_EQ(status, 0);
    expect_wraps(x, curve);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->state, c.state);
    // Every data point on the composite, or within the tolerance of it.
    const double tol = c.tolerance > 0.0 ? c.tolerance : 1e-9;
    for (const SplPointNode *n = c.data->head; n != nullptr; n = n->next)
      EXPECT_LE(distance_to(x, n->point), tol);
    spl_ccurve_destroy(&x);
    spl_curve_destroy(&curve);
  }
  spl_plist_destroy(&open);
  spl_plist_destroy(&closed);
}

TEST(FitComposites, DegenerateDataMakeNoComposite) {
  // Null lists, too few points and consecutive duplicates: null without a report.
  SplPointList *one = make_list({1, 2}, 2);
  SplPointList *three = make_list({0, 0, 1, 0, 0, 0}, 2);  // too short to close
  SplPointList *dup = make_list({0, 0, 1, 1, 1, 1, 2, 0, 0, 0}, 2);
  const double t[2] = {1, 0};
  struct Case {
    const char *name;
    std::function<SplComposite *(SplPointList *, int *)> make;
    std::vector<SplPointList *> lists;
  };
  const std::vector<Case> cases = {
      {"interpolate_cubic",
       [&](SplPointList *l, int *st) { return spl_ccurve_interpolate_cubic(l, t, 2, t, 2, 0, st); },
       {nullptr, one, dup}},
      {"interpolate_tangents",
       [&](SplPointList *l, int *st) { return spl_ccurve_interpolate_tangents(l, t, 0, t, 0, st); },
       {nullptr, one, dup}},
      {"interpolate",
       [&](SplPointList *l, int *st) {
         return spl_ccurve_interpolate(l, 0.1, nullptr, 0, nullptr, 0, 0, st);
       },
       {nullptr, one, dup}},
      {"interpolate_default",
       [&](SplPointList *l, int *st) {
         return spl_ccurve_interpolate_default(l, 0.1, nullptr, 0, nullptr, 0, st);
       },
       {nullptr, one, dup}},
      {"interpolate_periodic",
       [&](SplPointList *l, int *st) { return spl_ccurve_interpolate_periodic(l, 0, st); },
       {nullptr, three, dup}},
      {"interpolate_periodic_default",
       [&](SplPointList *l, int *st) { return spl_ccurve_interpolate_periodic_default(l, st); },
       {nullptr, three, dup}},
      {"approximate",
       [&](SplPointList *l, int *st) { return spl_ccurve_approximate(l, 0.1, 0, st); },
       {nullptr, three, dup}},
      {"approximate_default",
       [&](SplPointList *l, int *st) { return spl_ccurve_approximate_default(l, 0.1, st); },
       {nullptr, three, dup}},
      {"interpolate_curvature",
       [&](SplPointList *l, int *st) {
         return spl_ccurve_interpolate_curvature(l, t, 0.5, t, 0.5, 0, st);
       },
       {nullptr, one, dup}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (SplPointList *l : c.lists) {
      int status = 0;
      EXPECT_EQ(c.make(l, &status), nullptr);
      EXPECT_EQ(status, 0);
    }
  }
  spl_plist_destroy(&one);
  spl_plist_destroy(&three);
  spl_plist_destroy(&dup);
  // Data that are not numbers are reported (category 904).
  SplPointList *bad = make_list({0, 0, NAN, 1, 2, 0, 3, 1, 0, 0}, 2);
  int status = 0;
  EXPECT_EQ(raised_code([&] { spl_ccurve_interpolate_tangents(bad, t, 0, t, 0, &status); }),
            100002);
  EXPECT_EQ(raised_code([&] { spl_ccurve_approximate_default(bad, 0.1, &status); }), 100002);
  // Without a reporter to unwind, the error number comes back in the status with no composite.
  SplErrorHook saved = g_spl_error_hook;
  spl_set_error_hook(nullptr);
  status = 0;
  EXPECT_EQ(spl_ccurve_interpolate_periodic_default(bad, &status), nullptr);
  spl_set_error_hook(saved);
  EXPECT_EQ(status, 1360);
  spl_plist_destroy(&bad);
}

TEST(FitComposites, HermiteAndRationalCubicComposites) {
  // Cubic Hermite data of a cubic polynomial: the curve is that polynomial.
  auto f = [](double t, int order, double *out) {
    if (order == 0) {
      out[0] = t * t * t - 2.0 * t;
      out[1] = 1.0 + t - t * t;
    } else {
      out[0] = 3.0 * t * t - 2.0;
      out[1] = 1.0 - 2.0 * t;
    }
  };
  const std::vector<double> t = {-1.0, 0.25, 1.0, 2.5};
  Grid g(static_cast<int>(t.size()), 2, 2);
  for (size_t i = 0; i < t.size(); ++i)
    for (int k = 0; k < 2; ++k) f(t[i], k, g.values[2 * i + k].data());
  SplComposite *x = spl_ccurve_hermite(static_cast<int>(t.size()), 1, 2, t.data(), &g.grid);
  SplCurve *c = spl_curve_hermite(static_cast<int>(t.size()), 1, 2, t.data(), &g.grid);
  expect_wraps(x, c);
  for (int i = 0; i <= 70; ++i) {
    double s = t.front() + (t.back() - t.front()) * i / 70.0, p[2], ref[2];
    spl_ccurve_point(s, x, p);
    f(s, 0, ref);
    EXPECT_NEAR(p[0], ref[0], 1e-12);
    EXPECT_NEAR(p[1], ref[1], 1e-12);
  }
  spl_ccurve_destroy(&x);
  spl_curve_destroy(&c);

  // Data that do not fit the request make nothing: fewer rows than parameters, fewer vectors
  // than orders, shorter vectors than the dimension, parameters that do not increase, and an
  // order whose degree leaves the binomial table.
  struct Bad {
    const char *name;
    int rows, cols, grid_dim;
    std::vector<double> params;
    int order, dim;
  };
  const Bad bad[] = {{"short of rows", 3, 2, 2, t, 1, 2},
                     {"short of orders", 4, 1, 2, t, 1, 2},
                     {"short vectors", 4, 2, 1, t, 1, 2},
                     {"repeated parameter", 4, 2, 2, {0.0, 1.0, 1.0, 2.0}, 1, 2},
                     {"decreasing parameters", 4, 2, 2, {0.0, 2.0, 1.0, 3.0}, 1, 2},
                     {"not a number", 4, 2, 2, {0.0, NAN, 1.0, 3.0}, 1, 2},
                     {"order too high", 4, 27, 2, t, 26, 2}};
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.name);
    Grid small(b.rows, b.cols, b.grid_dim);
    for (std::vector<double> &v : small.values) v.assign(v.size(), 1.0);
    EXPECT_EQ(spl_ccurve_hermite(4, b.order, b.dim, b.params.data(), &small.grid), nullptr);
    EXPECT_EQ(spl_curve_hermite(4, b.order, b.dim, b.params.data(), &small.grid), nullptr);
  }
  EXPECT_EQ(spl_ccurve_hermite(4, 1, 2, t.data(), nullptr), nullptr);

  // A rational cubic segment: its ends are the first and last points at the given knots.
  const double p0[3] = {0, 0, 1}, p1[3] = {1, 2, 0}, p2[3] = {3, 2, -1}, p3[3] = {4, 0, 2};
  SplComposite *r = spl_ccurve_rational_cubic(p0, p1, p2, p3, 2.0, 0.5, -1.0, 3.0, 3);
  SplCurve *rc = spl_curve_rational_cubic(p0, p1, p2, p3, 2.0, 0.5, -1.0, 3.0, 3);
  expect_wraps(r, rc);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state, SPL_OPEN);
  double q[3];
  spl_ccurve_point(-1.0, r, q);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], p0[k], 1e-14);
  spl_ccurve_point(3.0, r, q);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], p3[k], 1e-14);
  spl_ccurve_destroy(&r);
  spl_curve_destroy(&rc);
  // A closed control polygon makes a closed segment.
  SplComposite *loop = spl_ccurve_rational_cubic(p0, p1, p2, p0, 1.0, 1.0, 0.0, 1.0, 3);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->first->closure, SPL_CLOSED);
  spl_ccurve_destroy(&loop);
}

TEST(FitComposites, PeriodicKnotsContinueTheKnotsOverThePeriod) {
  // t(-k) = t(n - k) - P and t(n + k) = t(k) + P, k = 1 .. p - 1, P = t(n) - t(0); each of those
  // nodes ends with a value of its own. Clamped curves (end knots shared) and curves whose
  // outer knots are their own already.
  struct Case {
    int degree;
    std::vector<double> knots;  // span boundaries t(0) .. t(n)
    bool full;                  // the curve is built from a full vector of distinct knots
  };
  const Case cases[] = {{3, {0.0, 1.0, 2.5, 3.0, 4.5}, false},
                        {2, {1.0, 1.5, 4.0}, false},
                        {4, {0.0, 0.5, 1.0, 3.0, 3.5, 6.0}, false},
                        {3, {0.0, 1.0, 2.5, 3.0, 4.5}, true},
                        {3, {2.0, 5.0}, false}};  // one span: the continuation runs on itself
  for (const Case &c : cases) {
    SCOPED_TRACE(c.degree * 100 + static_cast<int>(c.knots.size()) + (c.full ? 50 : 0));
    const int p = c.degree;
    const int n = static_cast<int>(c.knots.size()) - 1;
    std::vector<double> stored;
    if (c.full) {
      for (int k = 1; k < p; ++k) stored.push_back(c.knots.front() - 10.0 * (p - k));
      stored.insert(stored.end(), c.knots.begin(), c.knots.end());
      for (int k = 1; k < p; ++k) stored.push_back(c.knots.back() + 10.0 * k);
    } else {
      stored = c.knots;
    }
    std::vector<double> points(2 * (n + p));
    for (size_t i = 0; i < points.size(); ++i) points[i] = 0.5 * static_cast<double>(i);
    SplCurve *curve = spltest::make_curve(2, p, points, stored, 0, !c.full);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(spl_curve_periodic_knots(curve), 1);
    // The expected vector t(1 - p) .. t(n + p - 1) from the periodic rule.
    const double period = c.knots.back() - c.knots.front();
    std::vector<double> expected(n + 2 * p - 1);
    for (int i = 0; i <= n; ++i) expected[i + p - 1] = c.knots[i];
    for (int k = 1; k < p; ++k) {
      expected[p - 1 - k] = expected[p - 1 + n - k] - period;
      expected[p - 1 + n + k] = expected[p - 1 + k] + period;
    }
    std::vector<double> got = spltest::stored_knots(curve);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], expected[i]) << i;
    // The continued nodes hold values of their own: the range ends are not moved with them.
    SplCurveNode *before = curve->first_node->prev;
    SplCurveNode *after = curve->end_node->next;
    if (p > 1) {
      EXPECT_NE(before->knot, curve->first_node->knot);
      EXPECT_NE(after->knot, curve->end_node->knot);
      if (p > 2) {
        EXPECT_NE(before->prev->knot, before->knot);
        EXPECT_NE(after->next->knot, after->knot);
      }
    }
    // Applied again, nothing changes.
    ASSERT_EQ(spl_curve_periodic_knots(curve), 1);
    EXPECT_EQ(spltest::stored_knots(curve), got);
    spl_curve_destroy(&curve);
  }
  EXPECT_EQ(spl_curve_periodic_knots(nullptr), 0);
  // A curve of degree 0 has no end node to continue from.
  const double point[1] = {1.0}, knot[2] = {0.0, 1.0};
  SplCurve *flat = spl_curve_from_arrays(1, 0, 0, 1, 1, 0, point, knot);
  ASSERT_NE(flat, nullptr);
  ASSERT_EQ(flat->end_node, nullptr);
  EXPECT_EQ(spl_curve_periodic_knots(flat), 0);
  spl_curve_destroy(&flat);
}

TEST(FitComposites, TaylorPieceOnARangeIsTheTaylorPolynomialThere) {
  // The piece matches the curve's derivatives 0 .. order at t and spans [a, b] in the curve's
  // own parameter: its point at s is sum_k D_k(t) (s - t)^k / k!.
  spltest::Lcg rng;
  SplCurve *curve = spltest::random_cubic(4, 0, rng);
  const double lo = spltest::start_of(curve), hi = spltest::end_of(curve);
  struct Case {
    int order;
    double t, a, b;  // as fractions of the curve's range
  };
  const Case cases[] = {{3, 0.3, 0.2, 0.6},  {3, 0.9, 0.1, 0.95}, {2, 0.5, 0.0, 1.0},
                        {1, 0.45, 0.4, 0.5}, {4, 0.7, 0.5, 1.2},  {0, 0.2, 0.1, 0.3}};
  SplCurve *work = nullptr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.order * 10 + c.t);
    const double t = lo + c.t * (hi - lo), a = lo + c.a * (hi - lo), b = lo + c.b * (hi - lo);
    int status = 0;
    // The work curve of the previous case is handed back in: reused or replaced by one of the
    // right degree.
    work = spl_curve_taylor_piece_on(curve, c.order, t, a, b, work, &status);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(work->degree, c.order);
    if (c.order > 0) {
      EXPECT_DOUBLE_EQ(spltest::start_of(work), a);
      EXPECT_DOUBLE_EQ(spltest::end_of(work), b);
    }
    std::vector<double> d = spltest::eval(curve, t, c.order);
    for (int i = 0; i <= 20; ++i) {
      const double s = a + (b - a) * i / 20.0;
      std::vector<double> got = spltest::eval(work, s);
      for (int k = 0; k < 3; ++k) {
        double ref = 0.0, term = 1.0;
        for (int j = 0; j <= c.order; ++j) {
          ref += d[3 * j + k] * term;
          term *= (s - t) / (j + 1);
        }
        EXPECT_NEAR(got[k], ref, 1e-9 * (1.0 + std::fabs(ref))) << s;
      }
    }
  }
  spl_curve_pool_put(&work);
  // Beyond the fixed work area: the work-area report.
  int status = 0;
  EXPECT_EQ(raised_code([&] {
              spl_curve_taylor_piece_on(curve, 30, 0.5 * (lo + hi), lo, hi, nullptr, &status);
            }),
            100008);
  spl_curve_destroy(&curve);
}
