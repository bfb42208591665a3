/*
 * Checks joining two sections into one and bringing an array of sections to a common form. The
 * join tests cover which ends meet, the parameters and row ends of the result, and parts of
 * unequal degree and weight. The array test makes the degrees equal, then the knots, and later the
 * weights, since each step works on what the one before left. Copies taken beforehand supply the
 * original curves for comparison and show that changing a section leaves its copies alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "operations/loft/loft_section.h"
#include "tests/operations/loft/loft_section_checks.h"
#include "runtime/containers/homogeneous_array.h"
#include "tests/support/point_distance.h"

namespace {

using loft_checks::evaluate;
using loft_checks::flat_knots;
using loft_checks::row_at;

// Unweighted control points on the flat knots.
LoftSection plain_section(int degree, const std::vector<Point3> &points, const std::vector<double> &flat) {
  // The flat vector must hold points + degree - 1 values, one copy of each end knot less than the
  // full clamped form.
  const int n = static_cast<int>(points.size());
  GenericArray row;
  homogeneous_point_array(row, n, n);
  for (int i = 0; i < n; ++i)
    *homogeneous_array_point(row, i) = HomogeneousPoint(3, {points[i].x, points[i].y, points[i].z});
  KnotArray knots;
  knot_array_from_vector(knots, static_cast<int>(flat.size()), flat.data());
  LoftSection s;
  s.make_single_row(degree, row, knots, 0);
  return s;
}

// At degree one the knot count equals the point count, so point i sits at parameter i and n points
// cover [0, n - 1].
LoftSection polyline(const std::vector<Point3> &points) {
  std::vector<double> knots(points.size());
  for (size_t i = 0; i < points.size(); ++i) knots[i] = static_cast<double>(i);
  return plain_section(1, points, knots);
}

// JOIN_APPENDED says that b follows a, its absence that b goes in front; JOIN_REVERSED says that a
// was turned round, never b. In every case b keeps its parameters [0, 1] and a is moved to meet
// them: to [-1, 0] when b follows, to [1, 2] when b is in front. For "ends meet", b runs 2 to 1
// and the reversed a goes on from 1 to 0.
TEST(LoftSectionJoin, SegmentsJoinAfterOrInFront) {
  struct Case {
    const char *name;
    std::vector<Point3> a, b;
    int result;
    std::vector<Point3> points;
    std::vector<double> knots;
  } cases[] = {
      {"end to start", {Point3(0, 0, 0), Point3(1, 0, 0)}, {Point3(1, 0, 0), Point3(2, 0, 0)},
       LoftSection::JOIN_APPENDED, {Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 0)}, {-1, 0, 1}},
      {"start to end", {Point3(1, 0, 0), Point3(2, 0, 0)}, {Point3(0, 0, 0), Point3(1, 0, 0)}, 0,
       {Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 0)}, {0, 1, 2}},
      {"starts meet", {Point3(1, 0, 0), Point3(0, 0, 0)}, {Point3(1, 0, 0), Point3(2, 0, 0)},
       LoftSection::JOIN_REVERSED | LoftSection::JOIN_APPENDED,
       {Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 0)}, {-1, 0, 1}},
      {"ends meet", {Point3(0, 0, 0), Point3(1, 0, 0)}, {Point3(2, 0, 0), Point3(1, 0, 0)},
       LoftSection::JOIN_REVERSED, {Point3(2, 0, 0), Point3(1, 0, 0), Point3(0, 0, 0)}, {0, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoftSection a = polyline(c.a), b = polyline(c.b);
    EXPECT_EQ(a.join(b, 0), c.result);
    // The shared end point is kept once: 2 + 2 - 1 = 3.
    ASSERT_EQ(a.point_count(), static_cast<int>(c.points.size()));
    for (int i = 0; i < a.point_count(); ++i) {
      Point3 p;
      a.position(i).cartesian(p);
      EXPECT_NEAR(distance(p, c.points[i]), 0.0, 1e-15) << i;
    }
    EXPECT_EQ(flat_knots(a), c.knots);
    EXPECT_EQ(a.closed(), 0);
    EXPECT_EQ(b.point_count(), 2);
  }
}

TEST(LoftSectionJoin, ClosingJoinSetsClosedAndAveragesDerivativeEnds) {
  LoftSection a = polyline({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0)});
  LoftSection b = polyline({Point3(1, 1, 0), Point3(0, 0, 0)});
  // At (1, 1, 0) both rows hold 3, so nothing needs averaging there; at the origin they hold 1 and
  // 5, whose mean is the 3 expected below.
  const double da[3][3] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
  const double db[2][3] = {{0, 0, 3}, {0, 0, 5}};
  for (int i = 0; i < 3; ++i)
    *homogeneous_array_point(a.row(1), i) = HomogeneousPoint(3 | HP_VECTOR, da[i]);
  for (int i = 0; i < 2; ++i)
    *homogeneous_array_point(b.row(1), i) = HomogeneousPoint(3 | HP_VECTOR, db[i]);
  a.join(b, 0);
  EXPECT_EQ(a.closed(), 1);
  // The joint is merged once, 3 + 2 - 1 = 4, while the origin stays as both first and last point,
  // as a loop clamped at its seam needs.
  ASSERT_EQ(a.point_count(), 4);
  GenericArray &derivative = *row_at(a.rows_array(), 1);
  // The first and last derivative points were 5 and 1 (b in front): both become the mean.
  EXPECT_NEAR(homogeneous_array_point(derivative, 0)->z(), 3.0, 1e-15);
  EXPECT_NEAR(homogeneous_array_point(derivative, 3)->z(), 3.0, 1e-15);
}

// A degree-one segment and a rational quarter circle whose joint weights differ: the joined
// section is raised and made rational, and traces both curves unchanged.
TEST(LoftSectionJoin, JoinedCurveTracesBothParts) {
  LoftSection line = polyline({Point3(2, -3, 0), Point3(2, 0, 0)});
  const double r = std::sqrt(0.5);
  const Point3 arc_points[3] = {Point3(2, 0, 0), Point3(2, 2, 0), Point3(0, 2, 0)};
  // The common factor 3 does not change the arc, but gives its joint point weight 3 where the
  // line's counts as 1. Multiplying all weighted coordinates of one part by a constant leaves its
  // curve alone, which is how the joint can be matched.
  const double weights[3] = {3.0, 3.0 * r, 3.0};
  const double arc_knots[4] = {5, 5, 6, 6};
  LoftSection arc;
  arc.make_from_arrays(2, 3, arc_points, weights, arc_knots, 0);
  LoftSection joined(line);
  EXPECT_EQ(joined.join(arc, 0), LoftSection::JOIN_APPENDED);
  EXPECT_EQ(joined.degree(), 2);
  EXPECT_TRUE(joined.position(0).is_weighted());
  // The line now runs over [4, 5], the arc over [5, 6].
  for (int i = 0; i <= 20; ++i) {
    const double f = i / 20.0;
    SCOPED_TRACE(f);
    EXPECT_NEAR(distance(evaluate(joined, 4.0 + f), evaluate(line, f)), 0.0, 1e-13);
    EXPECT_NEAR(distance(evaluate(joined, 5.0 + f), evaluate(arc, 5.0 + f)), 0.0, 1e-13);
  }
  // joined was copied from line, so raising its degree and adding weights must not show through in
  // the original.
  EXPECT_EQ(line.degree(), 1);
  EXPECT_FALSE(line.position(0).is_weighted());
}

TEST(LoftSectionArrays, SectionsAgreeInRangeKnotsDegreeAndForm) {
  LoftSection line = polyline({Point3(0, 0, 0), Point3(1, 0, 0), Point3(3, 0, 1)});  // [0, 2]
  LoftSection cubic = plain_section(
      3, {Point3(0, 1, 0), Point3(1, 2, 0), Point3(2, 1, 1), Point3(3, 2, 0), Point3(4, 1, 0)},
      {10, 10, 10, 10.5, 14, 14, 14});
  // The calls below change the array's sections in place; these copies keep the original curves
  // and ranges.
  LoftSection line_before(line), cubic_before(cubic);
  GenericArray sections(2, &g_loft_section_type, 0);
  sections.append(&line);
  sections.append(&cubic);
  EXPECT_FALSE(loft_sections_make_rational(sections));
  EXPECT_FALSE(static_cast<LoftSection *>(sections.get(0))->position(0).is_weighted());
  // The highest degree present wins. Degrees go before knots because raising a degree also raises
  // knot multiplicities, which would undo a common vector.
  EXPECT_EQ(loft_sections_equalise_degree(sections), 3);
  KnotArray common;
  // Ranges are mapped to [0, 1] first: the line's knot 1 becomes 1 / 2 = 0.5 and the cubic's 10.5
  // becomes 0.5 / 4 = 0.125, so each section gains the other's interior knot.
  loft_sections_common_knots(sections, common);
  LoftSection &a = *static_cast<LoftSection *>(sections.get(0));
  LoftSection &b = *static_cast<LoftSection *>(sections.get(1));
  EXPECT_EQ(flat_knots(a), flat_knots(b));
  EXPECT_EQ(a.point_count(), b.point_count());
  EXPECT_EQ(a.range_start(), 0.0);
  EXPECT_EQ(a.range_end(), 1.0);
  for (int i = 0; i <= 50; ++i) {
    const double f = i / 50.0;
    SCOPED_TRACE(f);
    EXPECT_NEAR(distance(evaluate(a, f), evaluate(line_before, 2.0 * f)), 0.0, 1e-13);
    EXPECT_NEAR(distance(evaluate(b, f), evaluate(cubic_before, 10.0 + 4.0 * f)), 0.0, 1e-13);
  }
  EXPECT_EQ(line_before.degree(), 1);
  EXPECT_EQ(*line_before.knots().value(0), 0.0);
  GenericArray column;
  // The column takes control point 2 of each section in array order, so its entry 1 comes from b.
  loft_sections_column(sections, column, 2);
  ASSERT_EQ(column.count(), 2);
  EXPECT_EQ(homogeneous_array_point(column, 1)->coordinates, b.position(2).coordinates);
  // One weighted section makes all of them rational.
  *homogeneous_array_point(*row_at(b.rows_array(), 0), 1) = HomogeneousPoint(Point3(1, 2, 0), 2.0);
  EXPECT_TRUE(loft_sections_make_rational(sections));
  for (int i = 0; i < a.point_count(); ++i) EXPECT_TRUE(a.position(i).is_weighted());
}

}  // namespace
