#include <gtest/gtest.h>

#include <cmath>

#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "tests/spline/curves/spline_test_fixtures.h"

using namespace splgeom;

namespace {

constexpr double CLOSE = 1e-9;

TEST(SplineCurvePairs, ClosestPointsOfTwoCurves) {
  struct Case {
    const char *name;
    bool circle;  // the first curve: the circle of radius 2 about z, else a line along x
    Point3 b0, b1;
    double ta, tb;
    Point3 near;
    Point3 expect_a, expect_b;
  };
  const Case cases[] = {
      // Skew lines: the common perpendicular runs from the origin to (0, 0, 1).
      {"skew lines", false, {0, -1, 1}, {0, 1, 1}, 0.1, 0.9, {0.2, 0.2, 0.5}, {0, 0, 0}, {0, 0, 1}},
      // A vertical line beside the circle: the circle point facing it.
      {"circle and line", true, {5, 0, -1}, {5, 0, 1}, 0.3, 0.2, {3, 0.5, 0}, {2, 0, 0}, {5, 0, 0}},
      {"circle and slanted line", true, {-1, 4, 0}, {1, 4, 0}, 3.0, 0.9, {0, 3, 0}, {0, 2, 0},
       {0, 4, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned a(c.circle ? circle_holder(2.0) : line_holder(Point3(-1, 0, 0), Point3(1, 0, 0)));
    Owned b(line_holder(c.b0, c.b1));
    Point3 out_a;
    Point3 out_b;
    SplineCurvePairRequest request{a.h, c.ta, b.h, c.tb, &c.near, &out_a, &out_b};
    ASSERT_EQ(SplineCurveData::points_on_two_curves(&request), 1);
    EXPECT_LT(distance(out_a, c.expect_a), CLOSE);
    EXPECT_LT(distance(out_b, c.expect_b), CLOSE);
    EXPECT_LT(distance(at(a.h, request.ta), out_a), 1e-12);
    EXPECT_LT(distance(at(b.h, request.tb), out_b), 1e-12);
  }
  // Failure: a holder without a curve.
  Owned a(line_holder(Point3(-1, 0, 0), Point3(1, 0, 0)));
  SplineCurveData empty{nullptr, CLOSURE_OPEN};
  Point3 out_a;
  Point3 out_b;
  const Point3 near(0, 0, 0);
  SplineCurvePairRequest request{a.h, 0.5, &empty, 0.5, &near, &out_a, &out_b};
  EXPECT_EQ(SplineCurveData::points_on_two_curves(&request), 0);
}

TEST(SplineCurvePairs, CommonPointOfThreeCurves) {
  struct Case {
    const char *name;
    Point3 a0, a1, b0, b1, c0, c1;
    int ia, ib, ic;
    int flag;
    int result;
    Point3 expect;
  };
  const Case cases[] = {
      // Three lines through (1, 2, 3).
      {"lines meeting", {-1, 2, 3}, {3, 2, 3}, {1, 0, 3}, {1, 4, 3}, {0, 1, 2}, {2, 3, 4},
       -1, -1, -1, 1, 0, {1, 2, 3}},
      // The x axis, a y line at height 2 and the z axis: the least-squares point (0, 0, 1).
      {"lines missing, least squares", {-1, 0, 0}, {1, 0, 0}, {0, -1, 2}, {0, 1, 2}, {0, 0, -1},
       {0, 0, 3}, -1, -1, -1, 0, 0, {0, 0, 1}},
      {"lines missing, meeting asked", {-1, 0, 0}, {1, 0, 0}, {0, -1, 2}, {0, 1, 2}, {0, 0, -1},
       {0, 0, 3}, -1, -1, -1, 1, 1, {0, 0, 0}},
      // The first pinned to its start (the origin); the others cross at (2, 0, 0):
      // |X|^2 + 2 (x - 2)^2 + y^2 + z^2 is least at (4/3, 0, 0).
      {"start pinned", {0, 0, 0}, {5, 5, 5}, {2, -1, 0}, {2, 1, 0}, {2, 0, -1}, {2, 0, 1}, 0, -1,
       -1, 0, 0, {4.0 / 3.0, 0, 0}},
      // Pinned to the end (2, 0, 0), where the others cross: a common point.
      {"end pinned", {5, 5, 5}, {2, 0, 0}, {2, -1, 0}, {2, 1, 0}, {2, 0, -1}, {2, 0, 1}, 1, -1, -1,
       1, 0, {2, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned a(line_holder(c.a0, c.a1));
    Owned b(line_holder(c.b0, c.b1));
    Owned d(line_holder(c.c0, c.c1));
    const Point3 start(0.3, 0.2, 0.5);
    Point3 out(-7, -7, -7);
    EXPECT_EQ(SplineCurveData::point_from_three_curves(a.h, c.ia, b.h, c.ib, d.h, c.ic, &start,
                                                       c.flag, &out),
              c.result);
    if (c.result == 0) {
      EXPECT_LT(distance(out, c.expect), CLOSE);
    } else {
      EXPECT_EQ(out.x, -7);  // left alone
    }
  }
  const double p[3] = {0, 0, 0};
  double out[3];
  EXPECT_EQ(spl_curves_point_from_three(nullptr, -1, nullptr, -1, nullptr, -1, p, 0, out), -1);
}

TEST(SplineCurvePairs, BlendBetweenTwoCurves) {
  // From the end of a line along +x at the origin to the start of a line along +y at (2, 2, 0),
  // its middle at (1.5, 0.5, 0): both inner tangent lengths are 4/3.
  Owned p(line_holder(Point3(-2, 0, 0), Point3(0, 0, 0)));
  Owned q(line_holder(Point3(2, 2, 0), Point3(2, 4, 0)));
  const Point3 middle(1.5, 0.5, 0);
  Owned blend(SplineCurveData::curve_from_two_curves(p.h, 1.0, 1, q.h, 0.0, 1, &middle));
  ASSERT_NE(blend.h, nullptr);
  EXPECT_EQ(blend.h->closure, CLOSURE_UNKNOWN);
  EXPECT_LT(distance(at(blend.h, 0.0), Point3(0, 0, 0)), CLOSE);
  EXPECT_LT(distance(at(blend.h, 1.0), Point3(2, 2, 0)), CLOSE);
  EXPECT_LT(distance(at(blend.h, 0.5), middle), CLOSE);
  Vector3 d;
  SplineCurveData::derivative_at(d, 0.0, blend.h);
  EXPECT_LT(distance(Point3(d.x, d.y, d.z), Point3(4, 0, 0)), CLOSE);
  SplineCurveData::derivative_at(d, 1.0, blend.h);
  EXPECT_LT(distance(Point3(d.x, d.y, d.z), Point3(0, 4, 0)), CLOSE);
  // A reversed sense turns the tangent: leaving against +x the blend starts along -x.
  const Point3 behind(-0.5, 0.5, 0);
  Owned back(SplineCurveData::curve_from_two_curves(p.h, 1.0, -1, q.h, 0.0, 1, &behind));
  ASSERT_NE(back.h, nullptr);
  SplineCurveData::derivative_at(d, 0.0, back.h);
  EXPECT_LT(d.x, 0.0);
  EXPECT_NEAR(d.y, 0.0, CLOSE);
  // No blend: parallel tangents, or a middle point that asks for a backward tangent.
  Owned parallel(line_holder(Point3(2, 2, 0), Point3(4, 2, 0)));
  EXPECT_EQ(SplineCurveData::curve_from_two_curves(p.h, 1.0, 1, parallel.h, 0.0, 1, &middle),
            nullptr);
  const Point3 far_back(-5, 0, 0);
  EXPECT_EQ(SplineCurveData::curve_from_two_curves(p.h, 1.0, 1, q.h, 0.0, 1, &far_back), nullptr);
}

TEST(SplineCurvePairs, PointsBetweenTwoPoints) {
  Owned line(line_holder(Point3(0, 0, 0), Point3(4, 0, 0)));
  struct Case {
    Point3 a, b;
    double first, step;
  };
  // The feet of a and b at x = 1 and x = 3; three points divide them into four steps.
  const Case cases[] = {{{1, 1, 0}, {3, -1, 0}, 1.5, 0.5}, {{3, -1, 0}, {1, 1, 0}, 2.5, -0.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.first);
    Point3 points[3];
    int count = -1;
    ASSERT_EQ(SplineCurveData::points_between(&c.a, &line.h->curve, &c.b, 3, &count, points), 1);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_LT(distance(points[i], Point3(c.first + i * c.step, 0, 0)), CLOSE);
  }
  // On a cubic: the parameters between the feet of C(0.5) and C(2.5) are evenly spaced, and
  // those on the knots 1 and 2 are flagged.
  Owned cubic(cubic_holder());
  double pa[3] = {0, 0, 0};
  double pb[3] = {0, 0, 0};
  spl_curve_point_checked(0.5, cubic.h->curve, pa);
  spl_curve_point_checked(2.5, cubic.h->curve, pb);
  SplComposite *composite = spl_ccurve_from_curve(cubic.h->curve);
  double params[3];
  int flags[3];
  int count = 0;
  int status = 0;
  spl_curve_points_between(composite, pa, pb, 0.0, 3.0, 3, params, flags, &count, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(count, 3);
  const double expect[3] = {1.0, 1.5, 2.0};
  const int expect_flags[3] = {1, 0, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(params[i], expect[i], 1e-9);
    EXPECT_EQ(flags[i], expect_flags[i]);
  }
  // An empty window is refused.
  spl_curve_points_between(composite, pa, pb, 2.0, 1.0, 3, params, flags, &count, &status);
  EXPECT_EQ(count, 0);
  EXPECT_NE(status, 0);
  composite->first = nullptr;
  composite->count = 0;
  spl_ccurve_destroy(&composite);
  // Nothing asked, nothing written.
  Point3 none[1];
  int zero = -1;
  const Point3 a(1, 0, 0);
  EXPECT_EQ(SplineCurveData::points_between(&a, &line.h->curve, &a, 0, &zero, none), 1);
  EXPECT_EQ(zero, 0);
}

}  // namespace
