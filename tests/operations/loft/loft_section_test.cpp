/*
 * Checks the section as a container: shared ownership, rows in front of and behind the position
 * row, reversal, transformation, the straightness test, Hermite construction and the text form.
 * Most tests start from one exact quarter circle of radius 2, so a point evaluated on it can be
 * checked by its distance from the centre. Copies share one counted cell, and several tests hold a
 * sharer to show that changing one section leaves the other as it was. Evaluation and flat knots
 * come from the loft_checks helpers.
 */
#include "operations/loft/loft_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/containers/homogeneous_array.h"
#include "tests/operations/loft/loft_section_checks.h"
#include "tests/support/point_distance.h"

namespace {

using loft_checks::evaluate;
using loft_checks::flat_knots;
using loft_checks::row_at;

LoftSection quarter_arc_section() {
  // A rational quadratic quarter circle of radius 2: the weighted form is exact.
  const Point3 points[3] = {Point3(2, 0, 0), Point3(2, 2, 0), Point3(0, 2, 0)};
  // The middle weight is cos 45°, half the arc's angle; with all weights equal the curve would be
  // a parabola and miss the radius.
  const double weights[3] = {1.0, std::sqrt(0.5), 1.0};
  const double knots[4] = {0, 0, 1, 1};
  LoftSection s;
  s.make_from_arrays(2, 3, points, weights, knots, 0);
  return s;
}

TEST(LoftSection, SharingCountsTheCellAndReleaseEmptiesOnlyTheSharer) {
  LoftSection empty;
  // Releasing a section that holds nothing is allowed and leaves it empty.
  empty.release();
  EXPECT_FALSE(empty.is_filled());
  LoftSection a = quarter_arc_section();
  EXPECT_EQ(a.use_count(), 1);
  {
    // Leaving this block must take the count back to 1: b has already given up its share, so its
    // destructor may not count down again, while c still holds one through the assignment.
    LoftSection b(a);
    EXPECT_EQ(a.use_count(), 2);
    b.release();
    EXPECT_FALSE(b.is_filled());
    EXPECT_EQ(b.row_count(), 0);
    EXPECT_EQ(a.use_count(), 1);
    LoftSection c;
    // Sharing an empty section yields another empty one; there is no cell to count.
    c.share(empty);
    EXPECT_FALSE(c.is_filled());
    c = a;
  }
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(a.point_count(), 3);
  // Arrays of sections share through the element type.
  {
    GenericArray list(2, &g_loft_section_type, 0);
    list.append(&a);
    list.append(&a);
    // One for a itself and one for each of the two elements, although both came from the same
    // section.
    EXPECT_EQ(a.use_count(), 3);
  }
  EXPECT_EQ(a.use_count(), 1);
}

TEST(LoftSection, RowsAreCreatedInFrontAndBehind) {
  LoftSection s = quarter_arc_section();
  // Asking for row -2 when only the positions exist creates row -1 as well, so there are three
  // rows and the positions move to index 2. Row k is found at index position_row + k.
  GenericArray &front = s.row(-2);
  EXPECT_EQ(s.row_count(), 3);
  EXPECT_EQ(s.position_row(), 2);
  EXPECT_EQ(&front, row_at(s.rows_array(), 0));
  EXPECT_EQ(front.count(), 3);
  Point3 start;
  s.position(0).cartesian(start);
  EXPECT_NEAR(distance(start, Point3(2, 0, 0)), 0.0, 1e-15);
  // New rows get as many points as the positions, but the points stay empty until the caller fills
  // them.
  EXPECT_TRUE(homogeneous_array_point(front, 0)->is_empty());
  EXPECT_TRUE(s.has_row(-2));
  // has_row only looks: unlike row, it creates nothing, as the row count of 4 after the next
  // creation shows.
  EXPECT_FALSE(s.has_row(-3));
  EXPECT_FALSE(s.has_row(1));
  GenericArray &behind = s.row(1);
  EXPECT_EQ(s.row_count(), 4);
  EXPECT_EQ(&behind, row_at(s.rows_array(), 3));
  // A row added behind leaves the index of the positions alone; only rows in front shift it.
  EXPECT_EQ(s.position_row(), 2);
}

TEST(LoftSection, ReverseRowsMovesThePositionRow) {
  LoftSection s = quarter_arc_section();
  s.row(-1);  // rows {D, P}, position 1
  // The address of the first element is kept, not its value, so the check below shows that the row
  // itself moved and its points were not copied. From {D, P} with position 1 the rows become {P,
  // D} with position 0.
  const void *derivative = row_at(s.rows_array(), 0)->get(0);
  s.reverse_rows();
  EXPECT_EQ(s.position_row(), 0);
  EXPECT_EQ(row_at(s.rows_array(), 1)->get(0), derivative);
  Point3 p;
  s.position(0).cartesian(p);
  EXPECT_NEAR(distance(p, Point3(2, 0, 0)), 0.0, 1e-15);
}

TEST(LoftSection, ReverseRunsTheSameCurveOverTheNegatedRange) {
  LoftSection s = quarter_arc_section();
  LoftSection sharer(s);
  LoftSection r(s);
  r.reverse();
  for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
    SCOPED_TRACE(t);
    // Reversal negates the parameter, so the range [0, 1] becomes [-1, 0] and the point at t is
    // found at -t: r at -0.2 is s at 0.2.
    EXPECT_NEAR(distance(evaluate(r, -t), evaluate(s, t)), 0.0, 1e-14);
    EXPECT_NEAR(distance(evaluate(s, t), Point3(0, 0, 0)), 2.0, 1e-14);
  }
  // The sharer keeps its sense.
  Point3 first;
  sharer.position(0).cartesian(first);
  EXPECT_NEAR(distance(first, Point3(2, 0, 0)), 0.0, 1e-15);
  r.reverse();
  // Negating twice is exact in floating point, so knots and points are compared without a
  // tolerance.
  EXPECT_EQ(flat_knots(r), flat_knots(s));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(homogeneous_point_distance(r.position(i), s.position(i)), 0.0);
}

TEST(LoftSection, TransformMovesPointsAndTurnsVectors) {
  LoftSection s = quarter_arc_section();
  *homogeneous_array_point(s.row(1), 0) = HomogeneousPoint(3 | HP_VECTOR, {1.0, 0.0, 0.0});
  LoftSection sharer(s);
  // A null transform stands for the identity and must leave the points as they are.
  s.transform(nullptr);
  EXPECT_EQ(homogeneous_point_distance(s.position(0), sharer.position(0)), 0.0);
  // A quarter turn about z, then a shift along z.
  Transform turn, shift, t;
  UnitVector3 z_axis;
  vec3_normalise(z_axis, Vector3(0, 0, 1));
  transform_make_rotation(turn, 0.5 * M_PI, z_axis);
  transform_make_translation(shift, Vector3(0, 0, 5));
  // The turn comes first, then the shift. The shift is along the axis of the turn, so the arc's
  // centre ends at (0, 0, 5) and the radius stays 2.
  transform_compose(t, &turn, &shift);
  s.transform(&t);
  Point3 moved, expected_start, origin_image, x_image;
  s.position(0).cartesian(moved);
  point3_transform(expected_start, Point3(2, 0, 0), &t);
  EXPECT_NEAR(distance(moved, expected_start), 0.0, 1e-14);
  EXPECT_NEAR(moved.z, 5.0, 1e-14);
  EXPECT_NEAR(std::hypot(moved.x, moved.y), 2.0, 1e-14);
  EXPECT_NEAR(distance(evaluate(s, 0.5), Point3(0, 0, 5)), 2.0, 1e-14);
  // The vector turns with the matrix and ignores the shift.
  point3_transform(origin_image, Point3(0, 0, 0), &t);
  // The difference of the images of (1, 0, 0) and the origin cancels the shift and leaves what the
  // matrix alone does to the x axis.
  point3_transform(x_image, Point3(1, 0, 0), &t);
  const HomogeneousPoint &v = *homogeneous_array_point(*row_at(s.rows_array(), 1), 0);
  EXPECT_TRUE(v.is_vector());
  EXPECT_NEAR(distance(Vector3(v.x(), v.y(), v.z()),
                       Vector3(x_image.x - origin_image.x, x_image.y - origin_image.y, x_image.z - origin_image.z)),
              0.0, 1e-15);
  Point3 kept;
  sharer.position(0).cartesian(kept);
  EXPECT_NEAR(distance(kept, Point3(2, 0, 0)), 0.0, 1e-15);
}

TEST(LoftSection, StraightnessOfTheControlPolygon) {
  struct Case {
    const char *name;
    std::vector<Point3> points;
    int closed;
    // Straight means more than collinear: the points may not run past the end and come back, and a
    // closed section does not count. The middle point of the collinear case is off the line by
    // rounding, as 3 * 0.3 is not exactly 0.9, so the test needs a tolerance, yet one that still
    // rejects 1e-6.
    bool straight;
  } cases[] = {
      {"two points", {Point3(0, 0, 0), Point3(1, 1, 1)}, 0, true},
      {"collinear", {Point3(0, 0, 0), Point3(0.3, 0.6, 0.9), Point3(1, 2, 3)}, 0, true},
      {"just off", {Point3(0, 0, 0), Point3(0.5, 0.0, 1e-6), Point3(1, 0, 0)}, 0, false},
      {"beyond the end", {Point3(0, 0, 0), Point3(2, 0, 0), Point3(1, 0, 0)}, 0, false},
      {"closed", {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 0, 0)}, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.points.size());
    // At degree 1 there are as many flat knots as points. Three points get {0, 0.5, 1} and two get
    // {0, 1}.
    std::vector<double> knots(n, 0.0);
    knots.back() = 1.0;
    for (int i = 1; i + 1 < n; ++i) knots[i] = i / (n - 1.0);
    LoftSection s;
    s.make_from_arrays(1, n, c.points.data(), nullptr, knots.data(), c.closed);
    EXPECT_EQ(s.is_straight(), c.straight);
  }
}

TEST(LoftSection, HermiteSectionPassesThroughItsPointsWithItsTangents) {
  const Point3 points[4] = {Point3(0, 0, 0), Point3(1, 2, 0), Point3(3, 2, 1), Point3(4, -1, 1)};
  const Vector3 tangents[4] = {Vector3(1, 0, 0), Vector3(2, 1, 0.5), Vector3(0, -1, 1), Vector3(1, 1, 1)};
  const double params[4] = {0.0, 0.7, 1.5, 3.0};
  LoftSection s;
  s.make_hermite(4, points, tangents, params);
  // Each point with its tangent accounts for two control points, 2 * 4 = 8.
  ASSERT_EQ(s.point_count(), 8);
  EXPECT_EQ(static_cast<int>(flat_knots(s).size()), s.point_count() + s.degree() - 1);
  const double h = 1e-5;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(distance(evaluate(s, params[i]), points[i]), 0.0, 1e-13);
    // One-sided at the ends, central inside (the curve is C1 there).
    const double lo = i == 0 ? params[i] : params[i] - h, hi = i == 3 ? params[i] : params[i] + h;
    const Point3 a = evaluate(s, lo), b = evaluate(s, hi);
    const Vector3 d((b.x - a.x) / (hi - lo), (b.y - a.y) / (hi - lo), (b.z - a.z) / (hi - lo));
    // The one-sided differences at the ends are off by about h / 2 times the second derivative,
    // which is why the tolerance is far wider than the one for the points.
    EXPECT_NEAR(distance(d, tangents[i]), 0.0, 1e-3);
  }
  LoftSection one;
  // A single point spans no parameter range, so the section stays empty.
  one.make_hermite(1, points, tangents, params);
  EXPECT_FALSE(one.is_filled());
}

TEST(LoftSection, PrintedSectionReadsBackEqual) {
  LoftSection s = quarter_arc_section();
  *homogeneous_array_point(s.row(-1), 0) = HomogeneousPoint(4 | HP_WEIGHTED | HP_VECTOR, {0.1, 1.0 / 3.0, 0.0, 1.0});
  // Row -1 already exists after the line above, so these calls return the same row and add none;
  // the position row is therefore 1 when read back.
  for (int i = 1; i < 3; ++i)
    *homogeneous_array_point(s.row(-1), i) = HomogeneousPoint(4 | HP_WEIGHTED | HP_VECTOR, {-1.0 * i, 0.5, 2.0, 0.7});
  std::ostringstream text;
  s.print(text);
  std::istringstream in(text.str());
  LoftSection back;
  ASSERT_TRUE(LoftSection::read(in, back));
  EXPECT_EQ(back.degree(), 2);
  EXPECT_EQ(back.position_row(), 1);
  EXPECT_EQ(back.row_count(), 2);
  EXPECT_EQ(back.use_count(), 1);
  EXPECT_EQ(flat_knots(back), flat_knots(s));
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 3; ++i) {
      const HomogeneousPoint &a = *homogeneous_array_point(*row_at(s.rows_array(), r), i);
      const HomogeneousPoint &b = *homogeneous_array_point(*row_at(back.rows_array(), r), i);
      // The distance must be exactly zero, so the printed text has to carry enough digits to give
      // back values such as 1.0 / 3.0 bit for bit.
      EXPECT_EQ(homogeneous_point_distance(a, b), 0.0);
      EXPECT_TRUE(b.is_weighted());
      EXPECT_EQ(b.is_vector(), r == 0);
    }
  std::ostringstream again;
  back.print(again);
  // Printing what was read gives the same text, so repeated saving does not drift.
  EXPECT_EQ(again.str(), text.str());
  // Lists of sections.
  GenericArray list(2, &g_loft_section_type, 0);
  list.append(&s);
  list.append(&back);
  std::ostringstream both;
  loft_sections_print(both, list);
  std::istringstream both_in(both.str());
  GenericArray read_list;
  ASSERT_TRUE(loft_sections_read(both_in, read_list));
  ASSERT_EQ(read_list.count(), 2);
  std::ostringstream second;
  static_cast<LoftSection *>(read_list.get(1))->print(second);
  EXPECT_EQ(second.str(), text.str());
}

TEST(LoftSection, BadTextLeavesTheSectionEmpty) {
  // Of the six header numbers, the first two are the degree and the closed flag, the last three
  // the counts of points and rows and the index of the position row. Then come the points, then
  // lines of multiplicity and knot value up to points + degree - 1 flat knots. For "1 0 0 2 1 0"
  // that is 2, so multiplicity 3 overshoots. Two thousand million points fit a 32-bit int, but
  // times 1000 rows they do not.
  const char *cases[] = {
      "",                                           // nothing
      "1 0 0 2 1 0\n0 0 0\n1 0 0\n",                // no knots
      "1 0 0 2 1 0\n0 0 0\n1 0 0\n0 0\n1 1\n",      // zero multiplicity
      "1 0 0 2 1 0\n0 0 0\n1 0 0\n-2 0\n",          // negative multiplicity
      "1 0 0 2 1 0\n0 0 0\n1 0 0\n3 0\n",           // overshoots the flat count
      "1 0 0 2 1 0\n0 0 0\n1 0 0\n1 1\n1 0\n",      // descending
      "1 0 0 2 1 0\n0 0 0\n1 0 0\n1 0\n1 0\n",      // repeated value
      "1 0 0 2 1 0\n0 0 0\n1 0\n",                  // short point
      "1 0 0 0 1 0\n",                              // no points
      "1 0 0 2 0 0\n",                              // no rows
      "1 0 0 2 1 1\n0 0 0\n1 0 0\n1 0\n1 1\n",      // position row outside
      "0 0 0 2 1 0\n",                              // degree zero
      "1 2 0 2 1 0\n",                              // closed not a flag
      "1 0 0 2000000000 1000 0\n",                  // far too many points
      "x",                                          // not a number
  };
  LoftSection filled = quarter_arc_section();
  for (const char *text : cases) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    // The target starts as a sharer of a filled section, so a failed read has to drop the old
    // contents and may not touch what filled holds.
    LoftSection s(filled);
    EXPECT_FALSE(LoftSection::read(in, s));
    EXPECT_FALSE(s.is_filled());
  }
  EXPECT_EQ(filled.use_count(), 1);
  std::istringstream good("1 0 0 2 1 0\n0 0 0\n1 0 0\n1 0\n1 1\n");
  LoftSection line;
  ASSERT_TRUE(LoftSection::read(good, line));
  EXPECT_NEAR(distance(evaluate(line, 0.25), Point3(0.25, 0, 0)), 0.0, 1e-15);
}

}  // namespace
