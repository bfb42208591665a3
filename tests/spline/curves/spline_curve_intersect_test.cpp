/*
 * Checks the search for points where two spline curves, or one curve and itself, meet, and the
 * sort that orders such records by their first parameter. A search takes the addresses of curve
 * pointers and returns a linked list, which a helper copies into a vector and frees before the
 * checks run. A crossing is one record, while a shared piece is a pair of records for its two
 * ends. A null list stands both for curves that do not meet and for a search that failed.
 */
#include "spline/curves/spline_curve_intersect.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/settings/tolerance.h"
#include "tests/spline/curves/spline_test_fixtures.h"

using namespace splgeom;

namespace {

// The copies keep their old next pointers, which lead to freed records; go through the vector and
// do not follow them.
std::vector<CurvePairPoint> records_of(CurvePairPoint *list) {
  std::vector<CurvePairPoint> out;
  for (CurvePairPoint *r = list; r != nullptr; r = r->next) out.push_back(*r);
  intersection_list_free(&list);
  return out;
}

// A segment across the cubic at its parameter t, at right angles to the tangent there.
SplineCurveData *across(SplineCurveData *c, double t) {
  Point3 p = at(c, t);
  Vector3 d;
  SplineCurveData::derivative_at(d, t, c);
  // A quarter turn of the tangent's xy part, at right angles to the whole tangent whatever its z.
  // The tangent must not run along z, or the length divided by below is zero.
  Vector3 side(-d.y, d.x, 0.0);
  Vector3 half;
  // Half a unit to each side: a tangent (3, 4, 0) gives side (-4, 3, 0) of length 5 and half
  // (-0.4, 0.3, 0). The point p is therefore the segment's middle, at its parameter 0.5.
  vec3_scale(half, 0.5 / vec3_length(side), side);
  Point3 a, b;
  point3_sub_vec(a, p, half);
  point3_add_vec(b, p, half);
  return line_holder(a, b);
}

TEST(SplineCurveIntersect, ACrossingGivesOnePointAtTheHalfwayPoint) {
  for (const HolderKind &kind : HOLDER_KINDS) {
    SCOPED_TRACE(kind.name);
    Owned curve(kind.make());
    Interval r;
    SplineCurveData::param_range(r, curve.h);
    const double t = r.low + 0.37 * (r.high - r.low);
    Owned line(across(curve.h, t));
    std::vector<CurvePairPoint> got = records_of(spline_curve_intersect(&curve.h, &line.h));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].relation_before, 0);
    EXPECT_EQ(got[0].relation_after, 0);
    EXPECT_NEAR(got[0].param_a, t, 1e-9);
    EXPECT_NEAR(got[0].param_b, 0.5, 1e-9);
    EXPECT_LT(distance(got[0].position, at(curve.h, t)), g_resolution);
  }
}

TEST(SplineCurveIntersect, IdenticalOpenCurvesGiveOnePieceFromEndToEnd) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    Owned a(cubic_holder(rational));
    Owned b(cubic_holder(rational));
    std::vector<CurvePairPoint> got = records_of(spline_curve_intersect(&a.h, &b.h));
    // Two records bound the shared piece, its start at parameter 0 on both curves and its end at
    // 3.
    ASSERT_EQ(got.size(), 2u);
    for (const CurvePairPoint &r : got) {
      EXPECT_EQ(r.relation_before, PAIR_COINCIDENT);
      EXPECT_EQ(r.relation_after, PAIR_COINCIDENT);
    }
    EXPECT_NEAR(got[0].param_a, 0.0, 1e-9);
    EXPECT_NEAR(got[0].param_b, 0.0, 1e-9);
    EXPECT_NEAR(got[1].param_a, 3.0, 1e-9);
    EXPECT_NEAR(got[1].param_b, 3.0, 1e-9);
  }
}

TEST(SplineCurveIntersect, ACrossingAtTheSeamOfAClosedCurveIsReportedOnceAtItsStart) {
  Owned circle(circle_holder(2.0));
  // y = x - 2 meets the circle at its start (2, 0, 0) and, beyond the segment, at (0, -2, 0).
  Owned line(line_holder(Point3(1, -1, 0), Point3(3, 1, 0)));
  Interval r;
  SplineCurveData::param_range(r, circle.h);
  std::vector<CurvePairPoint> got = records_of(spline_curve_intersect(&circle.h, &line.h));
  ASSERT_EQ(got.size(), 1u);
  // Both ends of the range are this same point, so the test asks for exactly the low end and a
  // single record.
  EXPECT_EQ(got[0].param_a, r.low);
  EXPECT_NEAR(got[0].param_b, 0.5, 1e-9);
}

TEST(SplineCurveIntersect, AClosedCurveMeetsItselfAtBothEndsOfItsRange) {
  Owned circle(circle_holder(2.0));
  Interval r;
  SplineCurveData::param_range(r, circle.h);
  std::vector<CurvePairPoint> got = records_of(spline_curve_self_intersect(&circle.h));
  // Unlike a crossing with another curve at the seam, the self-meeting yields both parameters of
  // the shared point, low first.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].param_a, r.low);
  EXPECT_EQ(got[1].param_a, r.high);
  EXPECT_LT(distance(got[0].position, Point3(2, 0, 0)), 1e-12);
  // An open cubic does not meet itself.
  Owned cubic(cubic_holder(0));
  EXPECT_EQ(spline_curve_self_intersect(&cubic.h), nullptr);
}

TEST(SplineCurveIntersect, AFailedSearchGivesNullAndRestoresTheParameterTolerance) {
  // A negative weight leaves the curve outside the box of its control points: the search refuses.
  const double packed[16] = {0, 0, 0, 1, 1, 1, 0, -0.5, 2, 0, 0, 1, 3, 1, 0, 1};
  const double boundaries[2] = {0.0, 1.0};
  Owned bad(SplineCurveData::make(spl_curve_from_arrays(3, 0, 3, 1, 1, 1, packed, boundaries), CLOSURE_OPEN));
  Owned line(line_holder(Point3(0, -1, 0), Point3(1, 1, 0)));
  EXPECT_EQ(spline_curve_intersect(&bad.h, &line.h), nullptr);
  // The search works with a global parameter tolerance. It must be back at this value on the
  // failing path too, or later searches would run with the wrong one.
  EXPECT_EQ(g_spl_tol_param, g_direction_tolerance);
}

TEST(SplineCurveIntersect, SortingOrdersByTheFirstParameter) {
  const double keys[] = {0.5, -1.0, 3.0, 0.5, 2.0, 0.0};
  std::vector<CurvePairPoint> store;
  for (double k : keys) store.emplace_back(nullptr, Point3(), k, 0.0);
  // Pointers are taken after the store is full, since growing the vector could move the records.
  std::vector<CurvePairPoint *> records;
  for (CurvePairPoint &r : store) records.push_back(&r);
  // Both bounds are inclusive, hence size minus one. The keys should come out as -1, 0, 0.5, 0.5,
  // 2, 3; because 0.5 occurs twice, the check allows equal neighbours.
  curve_pair_point_sort(records.data(), 0, static_cast<int>(records.size()) - 1);
  for (size_t i = 1; i < records.size(); ++i) EXPECT_LE(records[i - 1]->param_a, records[i]->param_a);
  curve_pair_point_sort(records.data(), 0, 0);  // one record: nothing to do
}

}  // namespace
