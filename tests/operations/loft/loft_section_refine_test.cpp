/*
 * Checks that inserting knots and raising the degree change a section's control points but leave
 * the curve of each row where it was. Small makers build the sections, some with an extra row in
 * front of or behind the positions. The first three tests keep one section as it was, refine a
 * second that shares its data, and compare the two with expect_same_curves. Sharing makes them
 * also check that a change detaches the section from its sharers. The last test covers a section
 * of a single point, which has no curve to refine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "operations/loft/loft_section.h"
#include "runtime/containers/homogeneous_array.h"
#include "tests/operations/loft/loft_section_checks.h"
#include "tests/support/sanitized_build.h"

namespace {

using loft_checks::expect_same_curves;
using loft_checks::flat_knots;
using loft_checks::row_at;

// A rational quadratic section of three quarter circles (radius 2) with a derivative row in
// front, and an open cubic of two rows on uneven knots.
LoftSection circle_arcs() {
  // The middle point of each quarter circle has weight cos 45° = sqrt(0.5), which makes the
  // quadratic piece an exact arc. Neighbouring arcs share an end point, at the double knots 1 and
  // 2.
  const double r = std::sqrt(0.5);
  const Point3 points[7] = {Point3(2, 0, 0),  Point3(2, 2, 0),   Point3(0, 2, 0), Point3(-2, 2, 0),
                            Point3(-2, 0, 0), Point3(-2, -2, 0), Point3(0, -2, 0)};
  const double weights[7] = {1, r, 1, r, 1, r, 1};
  const double knots[8] = {0, 0, 1, 1, 2, 2, 3, 3};
  LoftSection s;
  s.make_from_arrays(2, 7, points, weights, knots, 0);
  GenericArray &derivative = s.row(-1);
  // The values are not the arcs' true derivative. They only have to differ from point to point, so
  // that a row left behind by a refinement shows up.
  for (int i = 0; i < 7; ++i)
    *homogeneous_array_point(derivative, i) =
        HomogeneousPoint(4 | HP_WEIGHTED | HP_VECTOR, {0.1 * i, 1.0 - 0.2 * i, 0.5, weights[i]});
  return s;
}

LoftSection uneven_cubic() {
  const Point3 points[6] = {Point3(0, 0, 0), Point3(1, 2, 0), Point3(2, -1, 1),
                            Point3(4, 3, 0), Point3(5, 0, 2), Point3(7, 1, 1)};
  const double knots[8] = {0, 0, 0, 0.3, 1.7, 2, 2, 2};
  LoftSection s;
  s.make_from_arrays(3, 6, points, nullptr, knots, 0);
  // Row 1 lies behind the positions, so together with circle_arcs both sides of the position row
  // are covered.
  GenericArray &across = s.row(1);
  for (int i = 0; i < 6; ++i)
    *homogeneous_array_point(across, i) = HomogeneousPoint(4 | HP_WEIGHTED | HP_VECTOR, {1.0, 0.5 * i, -0.25 * i * i, 1.0});
  return s;
}

// A uniform cubic on unclamped knots over [0, 5].
LoftSection unclamped_cubic() {
  const Point3 points[8] = {Point3(1, 0, 0),  Point3(0.3, 1, 0.2), Point3(-0.8, 0.6, 0), Point3(-0.8, -0.6, -0.3),
                            Point3(0.3, -1, 0.1), Point3(2, 0, 1),   Point3(3, 1, 0),    Point3(4, 0, 0)};
  // The range runs from flat knot degree - 1 to flat knot points - 1, here indices 2 and 7, hence
  // [0, 5]. The knots outside it still shape the curve.
  const double knots[10] = {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7};
  LoftSection s;
  s.make_from_arrays(3, 8, points, nullptr, knots, 0);
  return s;
}

LoftSection zigzag_line() {
  const Point3 points[4] = {Point3(0, 0, 0), Point3(1, 1, 0), Point3(2, 0, 0), Point3(3, 1, 1)};
  const double knots[4] = {0, 1, 2, 5};
  LoftSection s;
  s.make_from_arrays(1, 4, points, nullptr, knots, 0);
  return s;
}

using SectionMaker = LoftSection (*)();

struct InsertCase {
  const char *name;
  SectionMaker make;
  double t;
  // The multiplicity the knot should have afterwards, not the number of copies to add.
  int m;
  int code;
  // min(m, degree) less the copies already there. The cubic's simple knot 1.7 asked for 3 gains 2;
  // the new knot 0.9 asked for 5 stops at the degree and gains 3.
  int added;  // points per row
};

TEST(LoftSectionRefine, KnotInsertionLeavesEveryRowsCurveInPlace) {
  const InsertCase cases[] = {
      {"quadratic new knot", circle_arcs, 0.4, 1, LoftSection::KNOT_INSERTED, 1},
      {"quadratic new double knot", circle_arcs, 2.75, 2, LoftSection::KNOT_INSERTED, 2},
      {"quadratic knot at degree", circle_arcs, 1.0, 2, LoftSection::KNOT_AT_DEGREE, 0},
      {"quadratic range end", circle_arcs, 3.0, 1, LoftSection::KNOT_AT_DEGREE, 0},
      {"quadratic below the range", circle_arcs, -1e-3, 1, LoftSection::KNOT_OUTSIDE, 0},
      {"cubic simple knot to double", uneven_cubic, 0.3, 2, LoftSection::KNOT_INSERTED, 1},
      {"cubic simple knot to triple", uneven_cubic, 1.7, 3, LoftSection::KNOT_INSERTED, 2},
      {"cubic simple knot asked for one", uneven_cubic, 0.3, 1, LoftSection::KNOT_ALREADY, 0},
      {"cubic new triple knot", uneven_cubic, 1.1, 3, LoftSection::KNOT_INSERTED, 3},
      {"cubic beyond the degree", uneven_cubic, 0.9, 5, LoftSection::KNOT_INSERTED, 3},
      {"cubic above the range", uneven_cubic, 2.0 + 1e-3, 1, LoftSection::KNOT_OUTSIDE, 0},
      {"line new knot", zigzag_line, 3.5, 1, LoftSection::KNOT_INSERTED, 1},
      {"unclamped range start", unclamped_cubic, 0.0, 3, LoftSection::KNOT_INSERTED, 2},
      {"unclamped range end", unclamped_cubic, 5.0, 3, LoftSection::KNOT_INSERTED, 2},
  };
  for (const InsertCase &c : cases) {
    SCOPED_TRACE(c.name);
    LoftSection before = c.make();
    LoftSection after;
    // If the insertion wrote into the shared data, before would grow as well and the point counts
    // below would not differ by c.added.
    after.share(before);
    EXPECT_EQ(after.insert_knot(c.t, c.m), c.code);
    EXPECT_EQ(after.point_count(), before.point_count() + c.added);
    // Each inserted copy adds one knot and one point, so the rule holds across the insertion: one
    // new knot takes the quadratic from 7 points and 8 knots to 8 and 9.
    EXPECT_EQ(static_cast<int>(flat_knots(after).size()), after.point_count() + after.degree() - 1);
    expect_same_curves(before, after);
  }
}

TEST(LoftSectionRefine, RefinementToAKnotVector) {
  LoftSection before = uneven_cubic();
  LoftSection after(before);
  KnotArray target(4, 0);
  // Multiplicities here are totals too: 0.3 is already a simple knot and needs two more copies,
  // while 0.5 and 1.25 are new.
  target.append(0.3, 3).append(0.5, 1).append(1.25, 2).append(7.0, 1);  // the last lies outside
  after.refine(target);
  // 6 + 2 + 1 + 2 = 11 points; the knot at 7.0 adds none, as the range ends at 2.
  EXPECT_EQ(after.point_count(), before.point_count() + 2 + 1 + 2);
  expect_same_curves(before, after);
}

TEST(LoftSectionRefine, DegreeRaisingLeavesEveryRowsCurveInPlace) {
  struct Case {
    const char *name;
    SectionMaker make;
    int k;
  } cases[] = {{"line", zigzag_line, 1},          {"line by three", zigzag_line, 3},
               {"rational quadratic", circle_arcs, 1}, {"cubic", uneven_cubic, 1},
               {"cubic by two", uneven_cubic, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoftSection before = c.make();
    LoftSection after(before);
    after.elevate_degree(c.k);
    EXPECT_EQ(after.degree(), before.degree() + c.k);
    // Every distinct knot gains k copies, so each of the d distinct knots but one adds k points.
    const int distinct = before.knots().count();
    // The line raised by three has 4 distinct knots and goes from 4 points to 4 + 3 * 3 = 13.
    EXPECT_EQ(after.point_count(), before.point_count() + c.k * (distinct - 1));
    EXPECT_EQ(static_cast<int>(flat_knots(after).size()), after.point_count() + after.degree() - 1);
    expect_same_curves(before, after);
    EXPECT_EQ(before.degree(), c.make().degree());  // the sharer keeps its own
  }
}

TEST(LoftSectionRefine, APointSectionTakesAnyDegreeAndNoKnot) {
  GenericArray sections(2, &g_loft_section_type, 0);
  LoftSection cubic = uneven_cubic(), apex;
  apex.make_point(HomogeneousPoint(Point3(1, 2, 3), 0.0));
  sections.append(&cubic);
  sections.append(&apex);
  EXPECT_EQ(loft_sections_equalise_degree(sections), 3);
  // The result is read from the array's element, not from apex, because the array holds its own
  // sharer and a change to that one need not reach apex.
  LoftSection &point = *static_cast<LoftSection *>(sections.get(1));
  EXPECT_EQ(point.degree(), 3);
  ASSERT_EQ(point.point_count(), 1);
  EXPECT_EQ(point.position(0).z(), 3.0);
  KnotArray target(2, 0);
  target.append(0.5, 1);
  // With a curve this would add a point at 0.5; a point section must come through with its single
  // point.
  point.refine(target);
  EXPECT_EQ(point.point_count(), 1);
}

}  // namespace
