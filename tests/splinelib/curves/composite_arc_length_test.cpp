#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"
#include "tests/support/raised_code.h"

using spltest::make_curve;

namespace {

constexpr double PI = 3.14159265358979323846;

// A chain of three members whose lengths are known in closed form: the segment (0, 0) - (3, 4)
// (length 5), a quarter circle of radius 2 about (1, 4) (length pi), and a straight cubic from
// (1, 6) to (1, 10) whose speed varies (length 4).
struct Chain {
  SplComposite *x = nullptr;
  Chain() {
    x = spl_ccurve_create(2);
    spl_ccurve_append(x, make_curve(2, 1, {0, 0, 3, 4}, {0.0, 1.0}));
    const double c[2] = {1, 4}, u[2] = {2, 0}, v[2] = {0, 2};
    int status = 0;
    spl_ccurve_append(x, spl_ellipse_arc(c, u, v, 0, PI / 2, 2, &status));
    spl_ccurve_append(x, make_curve(2, 3, {1, 6, 1, 6.2, 1, 9, 1, 10}, {0.0, 1.0}));
    spl_ccurve_update_closure(x);
  }
  ~Chain() { spl_ccurve_destroy(&x); }
  static constexpr double total = 5.0 + PI + 4.0;

  // The point at length s along the chain.
  static std::vector<double> point_at(double s) {
    if (s <= 5.0) return {0.6 * s, 0.8 * s};
    if (s <= 5.0 + PI) {
      double angle = (s - 5.0) / 2.0;
      return {1 + 2 * std::cos(angle), 4 + 2 * std::sin(angle)};
    }
    return {1, 6 + (s - 5.0 - PI)};
  }
  // The length from the start to the point p of the chain.
  static double length_to(const std::vector<double> &p) {
    if (p[1] <= 4.0 && p[0] >= 0.0 && std::fabs(p[0] * 4.0 - p[1] * 3.0) < 1e-9)
      return std::hypot(p[0], p[1]);
    if (p[1] <= 6.0 && p[0] >= 1.0 - 1e-12) return 5.0 + 2.0 * std::atan2(p[1] - 4.0, p[0] - 1.0);
    return 5.0 + PI + (p[1] - 6.0);
  }
};

double gap(const std::vector<double> &a, const std::vector<double> &b) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

}  // namespace

TEST(CompositeArcLength, LengthsOfTheChainAndToAParameter) {
  for (double tol : {1e-6, 1e-9, 1e-12}) {
    SCOPED_TRACE(tol);
    Chain chain;
    int status = 0;
    EXPECT_NEAR(spl_ccurve_arc_length(chain.x, tol, &status), Chain::total, 10 * tol);
    EXPECT_EQ(status, 0);
    double range[2];
    spl_ccurve_param_range(chain.x, range);
    for (int k = 0; k <= 30; ++k) {
      const double t = range[0] + (range[1] - range[0]) * k / 30.0;
      SCOPED_TRACE(t);
      std::vector<double> p(2);
      spl_ccurve_point(t, chain.x, p.data());
      EXPECT_NEAR(spl_ccurve_length_to(chain.x, t, tol, &status), Chain::length_to(p), 10 * tol);
    }
    EXPECT_EQ(spl_ccurve_length_to(chain.x, range[0], tol, &status), 0.0);
    EXPECT_EQ(spl_ccurve_length_to(chain.x, range[0] - 1.0, tol, &status), 0.0);
    EXPECT_EQ(spl_ccurve_length_to(chain.x, range[1] + 1.0, tol, &status), 0.0);
    EXPECT_EQ(status, 0);
  }
}

TEST(CompositeArcLength, PointAtALengthAFractionAndADistance) {
  Chain chain;
  const double tol = 1e-10;
  int status = 0;
  for (int k = 1; k < 40; ++k) {
    const double s = Chain::total * k / 40.0;
    SCOPED_TRACE(s);
    std::vector<double> p(2), q(2);
    double t = 0.0;
    ASSERT_EQ(spl_ccurve_point_at_length(chain.x, s, tol, p.data(), &t, &status), 1);
    EXPECT_LT(gap(p, Chain::point_at(s)), 1e-8);
    spl_ccurve_point(t, chain.x, q.data());
    EXPECT_LT(gap(p, q), 1e-12);
    // The same point as a fraction of the length, and as a distance on from another parameter.
    double u = 0.0;
    ASSERT_EQ(spl_ccurve_point_at_fraction(chain.x, s / Chain::total, tol, q.data(), &u, &status),
              1);
    EXPECT_LT(gap(q, p), 1e-8);
    // A quarter along the segment, over [0, 1]: 1.25 of length lie before it.
    const double from = 0.25;
    const double before = 1.25;
    ASSERT_EQ(spl_ccurve_point_at_distance(chain.x, from, s - before, tol, q.data(), &u, &status),
              1);
    EXPECT_LT(gap(q, p), 1e-8);
  }
  EXPECT_EQ(status, 0);

  // At the ends (within the tolerance) the answer says which end; beyond them it fails.
  struct Case {
    double s;
    int result;
    std::vector<double> point;
  };
  const std::vector<Case> cases = {
      {0.0, 2, {0, 0}},          {0.5 * tol, 2, {0, 0}},        {-0.5 * tol, 2, {0, 0}},
      {Chain::total, 3, {1, 10}}, {Chain::total + 0.5 * tol, 3, {1, 10}},
      {-1.0, 0, {}},             {Chain::total + 1.0, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.s);
    std::vector<double> p(2, -7);
    double t = -7;
    EXPECT_EQ(spl_ccurve_point_at_length(chain.x, c.s, tol, p.data(), &t, &status), c.result);
    if (!c.point.empty()) {
      EXPECT_LT(gap(p, c.point), 1e-15);
    }
  }
  std::vector<double> p(2);
  double t = 0.0;
  EXPECT_EQ(spl_ccurve_point_at_fraction(chain.x, 0.0, tol, p.data(), &t, &status), 2);
  EXPECT_EQ(spl_ccurve_point_at_fraction(chain.x, 1.0, tol, p.data(), &t, &status), 3);
  EXPECT_EQ(t, spltest::end_of(chain.x->first->prev));
  EXPECT_EQ(spl_ccurve_point_at_distance(chain.x, t, 0.0, tol, p.data(), &t, &status), 3);
  EXPECT_EQ(spl_ccurve_point_at_distance(chain.x, t, 1.0, tol, p.data(), &t, &status), 0);
  EXPECT_EQ(status, 0);
  // A length that is not a number is a degenerate request (category 904).
  EXPECT_EQ(raised_code([&] {
              spl_ccurve_point_at_length(chain.x, NAN, tol, p.data(), &t, &status);
            }),
            100002);
}

TEST(CompositeArcLength, RationalSegmentInvertsInClosedForm) {
  // From (0, 0) with weight 1 to (4, 0) with weight 3: the parameter does not run with the
  // length, the point at length s is (s, 0) all the same.
  SplComposite *x = spl_ccurve_from_curve(make_curve(2, 1, {0, 0, 1, 4, 0, 3}, {0.0, 1.0}, 1));
  int status = 0;
  EXPECT_NEAR(spl_ccurve_arc_length(x, 1e-12, &status), 4.0, 1e-14);
  for (int k = 1; k < 8; ++k) {
    const double s = 0.5 * k;
    SCOPED_TRACE(s);
    std::vector<double> p(2), q(2);
    double t = 0.0;
    ASSERT_EQ(spl_ccurve_point_at_length(x, s, 1e-12, p.data(), &t, &status), 1);
    EXPECT_NEAR(p[0], s, 1e-14);
    EXPECT_NEAR(p[1], 0.0, 1e-15);
    // The parameter of a point at fraction g of the way: t = g / (3 (1 - g) + g).
    const double g = s / 4.0;
    EXPECT_NEAR(t, g / (3 * (1 - g) + g), 1e-15);
  }
  EXPECT_EQ(status, 0);
  spl_ccurve_destroy(&x);
}

TEST(CompositeArcLength, MissingAndEmptyComposites) {
  SplComposite *empty = spl_ccurve_create(2);
  int status = 0;
  double t = 0.0;
  std::vector<double> p(2);
  for (SplComposite *x : {empty, static_cast<SplComposite *>(nullptr)}) {
    EXPECT_EQ(spl_ccurve_arc_length(x, 1e-9, &status), 0.0);
    EXPECT_EQ(spl_ccurve_length_to(x, 0.0, 1e-9, &status), 0.0);
    EXPECT_EQ(spl_ccurve_point_at_length(x, 0.0, 1e-9, p.data(), &t, &status), 0);
    EXPECT_EQ(spl_ccurve_point_at_fraction(x, 0.5, 1e-9, p.data(), &t, &status), 0);
    EXPECT_EQ(spl_ccurve_point_at_distance(x, 0.0, 1.0, 1e-9, p.data(), &t, &status), 0);
  }
  Chain chain;
  EXPECT_EQ(spl_ccurve_point_at_length(chain.x, 1.0, 1e-9, p.data(), nullptr, &status), 0);
  EXPECT_EQ(status, 0);
  spl_ccurve_destroy(&empty);
}

TEST(CompositeArcLength, AMemberThatCannotBeMeasuredReports) {
  Chain chain;
  chain.x->first->prev->first_node->next->point[1] = NAN;
  int status = 0;
  double t = 0.0;
  std::vector<double> p(2);
  EXPECT_EQ(raised_code([&] { spl_ccurve_arc_length(chain.x, 1e-9, &status); }), 100002);
  EXPECT_EQ(raised_code([&] { spl_ccurve_length_to(chain.x, 0.5, 1e-9, &status); }), 100002);
  EXPECT_EQ(raised_code([&] {
              spl_ccurve_point_at_fraction(chain.x, 0.5, 1e-9, p.data(), &t, &status);
            }),
            100002);
}

TEST(CompositeArcLength, SpeedIsTheRateOfTheLength) {
  // The speed at the cursor's span against differences of the length, on a cubic whose speed
  // varies and on a rational arc; a segment runs at its length per unit parameter.
  Chain chain;
  const double tol = 1e-12;
  const double h = 1e-5;
  for (SplCurve *c : {chain.x->first->next, chain.x->first->prev}) {
    const double a = spltest::start_of(c);
    const double b = spltest::end_of(c);
    for (int k = 1; k < 10; ++k) {
      const double t = a + (b - a) * k / 10.0;
      SCOPED_TRACE(t);
      int status = 0;
      const double ahead = spl_curve_length_to(c, t + h, tol, &status);
      const double behind = spl_curve_length_to(c, t - h, tol, &status);
      const double rate = (ahead - behind) / (2 * h);
      spl_curve_find_span(t, c);
      EXPECT_NEAR(spl_curve_speed(c, t), rate, 1e-6);
    }
  }
  SplCurve *segment = chain.x->first;
  spl_curve_find_span(0.3, segment);
  EXPECT_NEAR(spl_curve_speed(segment, 0.3), 5.0, 1e-14);
}
