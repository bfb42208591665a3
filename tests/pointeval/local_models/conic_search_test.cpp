#include "pointeval/local_models/conic_search.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/pointeval/local_models/analytic_owner.h"
#include "pointeval/evaluation/unset_value.h"

namespace {

// f = (u - 1/2)^2 + (v - 1/2)^2 - 0.04: the circle of radius 0.2 about the centre of the square.
AnalyticDerivatives circle(double u, double v) {
  const double x = u - 0.5, y = v - 0.5;
  return {x * x + y * y - 0.04, 2 * x, 2 * y, 2, 0, 2};
}

// f = (u - 1/2)(v - 1/2): two lines crossing at the centre.
AnalyticDerivatives crossing_lines(double u, double v) {
  const double x = u - 0.5, y = v - 0.5;
  return {x * y, y, x, 0, 1, 0};
}

const ParamBox UNIT(Interval(0, 1), Interval(0, 1));

double radius_of(const Conic2 *p) { return std::hypot(p->origin.u - 0.5, p->origin.v - 0.5); }

TEST(ConicSearchTest, CurvePointLandsOnTheCircle) {
  const Param2 starts[] = {{0.6, 0.55}, {0.5, 0.52}, {0.9, 0.9}, {0.3, 0.75}, {0.5, 0.5 + 1e-3}};
  for (const Param2 &start : starts) {
    SCOPED_TRACE(testing::Message() << start.u << ", " << start.v);
    AnalyticOwner owner(circle);
    const Conic2 *found = owner.find_curve_point(owner.point_at(start), &UNIT);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, CONIC_KIND_CURVE_POINT);
    EXPECT_LT(std::fabs(radius_of(found) - 0.2), g_resolution);
  }
  // A start already on the curve is the answer, unchanged.
  AnalyticOwner owner(circle);
  Conic2 *on = owner.point_at(Param2(0.7, 0.5));
  on->c0 = 0.0;
  EXPECT_EQ(owner.find_curve_point(on, &UNIT), on);
  EXPECT_EQ(owner.evaluations, 1);
}

TEST(ConicSearchTest, OppositePointIsOnTheFarSide) {
  for (const double angle : {0.0, 0.7, 2.0, 4.0}) {
    SCOPED_TRACE(angle);
    AnalyticOwner owner(circle);
    const Param2 start(0.5 + 0.21 * std::cos(angle), 0.5 + 0.21 * std::sin(angle));
    const Conic2 *found = owner.find_opposite_point(owner.point_at(start), &UNIT);
    ASSERT_NE(found, nullptr);
    EXPECT_LT(std::fabs(radius_of(found) - 0.2), g_resolution);
    EXPECT_NEAR(found->origin.u, 0.5 - 0.2 * std::cos(angle), 1e-7);
    EXPECT_NEAR(found->origin.v, 0.5 - 0.2 * std::sin(angle), 1e-7);
  }
}

TEST(ConicSearchTest, SingularPointOfCrossingLines) {
  AnalyticOwner owner(crossing_lines);
  const Conic2 *found = owner.find_singular_point(owner.point_at(Param2(0.7, 0.2)), &UNIT);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->kind, CONIC_KIND_SINGULAR_POINT);
  EXPECT_NEAR(found->origin.u, 0.5, 1e-12);
  EXPECT_NEAR(found->origin.v, 0.5, 1e-12);
  EXPECT_EQ(owner.search_status, CONIC_SEARCH_CONVERGED);
}

TEST(ConicSearchTest, FailuresEndWithTheirStatus) {
  // The step towards the circle leaves the small box twice: status 5, and no curve point.
  AnalyticOwner boxed(circle);
  const ParamBox small(Interval(0.55, 0.6), Interval(0.55, 0.6));
  EXPECT_EQ(boxed.find_curve_point(boxed.point_at(Param2(0.56, 0.56)), &small), nullptr);
  EXPECT_EQ(boxed.search_status, CONIC_SEARCH_LEFT_BOX);
  // A plane has no centre: no step, status 1.
  AnalyticOwner plane([](double u, double v) { return AnalyticDerivatives{u + v - 1, 1, 1, 0, 0, 0}; });
  EXPECT_EQ(plane.find_singular_point(plane.point_at(Param2(0.3, 0.3)), &UNIT), nullptr);
  EXPECT_EQ(plane.search_status, CONIC_SEARCH_NO_STEP);
  // The owner cannot make points: the search ends without one.
  ListOnlySet empty;
  Conic2 start(0.1, 1, 0, 2, 0, 2, Param2(0.5, 0.5), CONIC_KIND_UNCLASSIFIED);
  EXPECT_EQ(empty.find_curve_point(&start, &UNIT), nullptr);
}

TEST(ConicSearchTest, TurningAndLinePoints) {
  // Moving along u, the circle turns back where its gradient is along u: on the line v = 1/2.
  AnalyticOwner owner(circle);
  const ParamBox upper(Interval(0, 1), Interval(0.5, 1));
  const Conic2 *on = owner.find_curve_point(owner.point_at(Param2(0.6, 0.65)), &upper);
  ASSERT_NE(on, nullptr);
  const Conic2 *turning = owner.find_turning_point(owner.point_at(on->origin), ParamDir2(1, 0), &upper);
  ASSERT_NE(turning, nullptr);
  EXPECT_EQ(turning->kind, CONIC_KIND_TURNING_POINT);
  EXPECT_NEAR(turning->origin.v, 0.5, 1e-12);
  EXPECT_LE(std::fabs(turning->c2), 1e-12);
  // The curve point where the gradient makes the cross product 1/2 with u: 30 degrees round.
  AnalyticOwner lines(circle);
  const Conic2 *line = lines.find_line_point(lines.point_at(Param2(0.7, 0.55)), ParamVec2(1, 0), -0.5, &UNIT);
  ASSERT_NE(line, nullptr);
  EXPECT_LT(std::fabs(radius_of(line) - 0.2), g_resolution);
  const double m = (line->c1 * 0 - line->c2 * 1) / std::hypot(line->c1, line->c2);
  EXPECT_NEAR(m, -0.5, 1e-6);
}

TEST(ConicSearchTest, ParamBoxHelpers) {
  const ParamBox box(Interval(0, 1), Interval(0, 2));
  const Param2 inside = param_box_clamp(box, Param2(0.3, 1.7));
  EXPECT_EQ(inside.u, 0.3);
  EXPECT_EQ(inside.v, 1.7);
  const Param2 clamped = param_box_clamp(box, Param2(-1, 5));
  EXPECT_EQ(clamped.u, 0.0);
  EXPECT_EQ(clamped.v, 2.0);
  const Param2 centre = param_box_centre(box);
  EXPECT_EQ(centre.u, 0.5);
  EXPECT_EQ(centre.v, 1.0);
  const Param2 mid = param2_midpoint(Param2(0, 1), Param2(1, 3));
  EXPECT_EQ(mid.u, 0.5);
  EXPECT_EQ(mid.v, 2.0);
}

}  // namespace
