#include <gtest/gtest.h>

#include <cmath>

#include "operations/loft/loft_section.h"
#include "runtime/containers/homogeneous_array.h"
#include "tests/operations/loft/loft_section_checks.h"

namespace {

using loft_checks::expect_same_curves;
using loft_checks::flat_knots;
using loft_checks::row_at;

// A rational quadratic full circle of radius 2 starting and ending at (2, 0, 0), with a closed
// derivative row of radial vectors in front.
LoftSection closed_circle() {
  const double r = std::sqrt(0.5);
  const Point3 points[9] = {Point3(2, 0, 0),  Point3(2, 2, 0),   Point3(0, 2, 0),  Point3(-2, 2, 0), Point3(-2, 0, 0),
                            Point3(-2, -2, 0), Point3(0, -2, 0), Point3(2, -2, 0), Point3(2, 0, 0)};
  const double weights[9] = {1, r, 1, r, 1, r, 1, r, 1};
  const double knots[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
  LoftSection s;
  s.make_from_arrays(2, 9, points, weights, knots, 1);
  GenericArray &derivative = s.row(-1);
  for (int i = 0; i < 9; ++i)
    *homogeneous_array_point(derivative, i) =
        HomogeneousPoint(4 | HP_WEIGHTED | HP_VECTOR, {0.5 * points[i].x * weights[i], 0.5 * points[i].y * weights[i], 0.25, weights[i]});
  return s;
}

// A cubic loop on uneven knots whose first and last points coincide, with a closed row of
// vectors behind it.
LoftSection closed_cubic() {
  const Point3 points[7] = {Point3(0, 0, 0), Point3(2, -1, 0), Point3(4, 1, 1), Point3(3, 4, 0),
                            Point3(0, 5, 2), Point3(-2, 2, 1), Point3(0, 0, 0)};
  const double knots[9] = {0, 0, 0, 0.4, 1.1, 2.5, 3, 3, 3};
  LoftSection s;
  s.make_from_arrays(3, 7, points, nullptr, knots, 1);
  GenericArray &across = s.row(1);
  for (int i = 0; i < 7; ++i) {
    const double c = i == 6 ? 0.0 : i;  // the last vector repeats the first
    *homogeneous_array_point(across, i) = HomogeneousPoint(3 | HP_VECTOR, {1.0 - 0.1 * c, 0.3 * c, -0.05 * c * c});
  }
  return s;
}

// A uniform periodic cubic of five distinct points on unclamped knots over [0, 5]: the points
// repeat with period five, so the seam is as smooth as the rest.
LoftSection periodic_cubic() {
  const Point3 loop[5] = {Point3(1, 0, 0), Point3(0.3, 1, 0.2), Point3(-0.8, 0.6, 0), Point3(-0.8, -0.6, -0.3),
                          Point3(0.3, -1, 0.1)};
  Point3 points[8];
  for (int i = 0; i < 8; ++i) points[i] = loop[i % 5];
  const double knots[10] = {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7};
  LoftSection s;
  s.make_from_arrays(3, 8, points, nullptr, knots, 1);
  return s;
}

// Every row of s repeats with the period of its range: point i + period is point i, which for a
// section clamped at its seam says that the first and the last point are one.
void expect_periodic_rows(LoftSection &s) {
  int d = 0;
  ASSERT_NE(s.knots().find(s.range_start(), &d), 0);
  const int n = s.point_count();
  const int period = n + *s.knots().multiplicity(d) - s.degree() - 1;
  ASSERT_GT(period, 0);
  ASSERT_LT(period, n);
  for (int r = 0; r < s.row_count(); ++r)
    for (int i = 0; i + period < n; ++i) {
      const HomogeneousPoint &a = *homogeneous_array_point(*row_at(s.rows_array(), r), i);
      const HomogeneousPoint &b = *homogeneous_array_point(*row_at(s.rows_array(), r), i + period);
      ASSERT_EQ(a.stored_count(), b.stored_count());
      for (int k = 0; k < a.stored_count(); ++k)
        EXPECT_NEAR(a.stored(k), b.stored(k), 1e-12) << "row " << r << " point " << i << " period " << period;
    }
}

using SectionMaker = LoftSection (*)();

TEST(LoftSectionClosed, UnwrapThenRewrapGivesTheSectionBack) {
  for (SectionMaker make : {closed_circle, closed_cubic, periodic_cubic}) {
    LoftSection before = make();
    LoftSection s(before);
    const double a = s.range_start(), b = s.range_end();
    s.unwrap();
    EXPECT_EQ(s.closed(), 0);
    EXPECT_EQ(s.point_count(), before.point_count() + 2 * s.degree());
    EXPECT_EQ(static_cast<int>(flat_knots(s).size()), s.point_count() + s.degree() - 1);
    LoftSection fresh = make();
    EXPECT_EQ(flat_knots(before), flat_knots(fresh));  // the sharer keeps its own
    s.rewrap(a, b);
    EXPECT_EQ(s.closed(), 1);
    EXPECT_EQ(flat_knots(s), flat_knots(before));
    ASSERT_EQ(s.point_count(), before.point_count());
    for (int r = 0; r < s.row_count(); ++r)
      for (int i = 0; i < s.point_count(); ++i)
        EXPECT_EQ(homogeneous_point_distance(*homogeneous_array_point(*row_at(s.rows_array(), r), i),
                                             *homogeneous_array_point(*row_at(before.rows_array(), r), i)),
                  0.0);
  }
}

TEST(LoftSectionClosed, RewrapOnlyOntoKnotsAndUnwrapOnlyWithASeam) {
  LoftSection before = closed_cubic();
  LoftSection s(before);
  s.unwrap();
  const int unwrapped = s.point_count();
  s.rewrap(0.2, 3.0);  // 0.2 is no knot
  EXPECT_EQ(s.point_count(), unwrapped);
  EXPECT_EQ(s.closed(), 0);
  s.rewrap(3.0, 0.0);  // the wrong way round
  EXPECT_EQ(s.point_count(), unwrapped);
  LoftSection point;
  point.make_point(HomogeneousPoint(Point3(1, 2, 3), 0.0));
  point.unwrap();
  EXPECT_EQ(point.point_count(), 1);
  // A section marked closed with too few points to unwrap takes no knot (and does not recurse).
  const Point3 single[1] = {Point3(0, 0, 0)};
  const double knot[1] = {0};
  LoftSection short_loop;
  short_loop.make_from_arrays(1, 1, single, nullptr, knot, 1);
  EXPECT_EQ(short_loop.insert_knot(0.0, 1), LoftSection::KNOT_OUTSIDE);
  EXPECT_EQ(short_loop.point_count(), 1);
}

TEST(LoftSectionClosed, KnotInsertionKeepsCurvesAndSeam) {
  struct Case {
    const char *name;
    SectionMaker make;
    double t;
    int m;
    bool by_index;  // through raise_multiplicity of the knot at t
    int code;
    int added;  // points per row
  } cases[] = {
      {"circle next to the seam", closed_circle, 0.01, 1, false, LoftSection::KNOT_INSERTED, 1},
      {"circle double knot before the seam", closed_circle, 3.99, 2, false, LoftSection::KNOT_INSERTED, 2},
      {"circle knot at degree", closed_circle, 2.0, 1, false, LoftSection::KNOT_AT_DEGREE, 0},
      {"circle seam", closed_circle, 0.0, 2, false, LoftSection::KNOT_AT_DEGREE, 0},
      {"circle below the range", closed_circle, -0.01, 1, false, LoftSection::KNOT_OUTSIDE, 0},
      {"cubic triple knot at the seam's span", closed_cubic, 0.1, 3, false, LoftSection::KNOT_INSERTED, 3},
      {"cubic simple knot to double", closed_cubic, 0.4, 2, false, LoftSection::KNOT_INSERTED, 1},
      {"cubic simple knot asked for one", closed_cubic, 0.4, 1, false, LoftSection::KNOT_ALREADY, 0},
      {"cubic knot raised by index", closed_cubic, 2.5, 3, true, LoftSection::KNOT_INSERTED, 2},
      {"cubic last span", closed_cubic, 2.9, 1, false, LoftSection::KNOT_INSERTED, 1},
      // Near the seam of an unclamped loop the knot's image across the seam goes in as well:
      // each knot in the period adds one point, the degree's points stay repeated.
      {"periodic after the seam", periodic_cubic, 0.5, 1, false, LoftSection::KNOT_INSERTED, 1},
      {"periodic before the seam", periodic_cubic, 4.5, 2, false, LoftSection::KNOT_INSERTED, 2},
      {"periodic middle", periodic_cubic, 2.5, 2, false, LoftSection::KNOT_INSERTED, 2},
      {"periodic existing knot", periodic_cubic, 1.0, 2, true, LoftSection::KNOT_INSERTED, 1},
      {"periodic above the range", periodic_cubic, 5.01, 1, false, LoftSection::KNOT_OUTSIDE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoftSection before = c.make();
    LoftSection after(before);
    int d = 0;
    const int code = c.by_index ? (after.knots().find(c.t, &d), after.raise_multiplicity(d, c.m)) : after.insert_knot(c.t, c.m);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(after.closed(), 1);
    EXPECT_EQ(after.point_count(), before.point_count() + c.added);
    EXPECT_EQ(static_cast<int>(flat_knots(after).size()), after.point_count() + after.degree() - 1);
    expect_same_curves(before, after);
    expect_periodic_rows(after);
  }
}

TEST(LoftSectionClosed, DegreeRaisingKeepsCurvesAndSeam) {
  struct Case {
    const char *name;
    SectionMaker make;
    int k;
    int points;
  } cases[] = {{"circle", closed_circle, 1, 13},
               {"cubic", closed_cubic, 1, 11},
               {"cubic by two", closed_cubic, 2, 15},
               // Five spans of two copies each, and the degree's worth of repeated points.
               {"periodic", periodic_cubic, 1, 13}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoftSection before = c.make();
    LoftSection after(before);
    after.elevate_degree(c.k);
    EXPECT_EQ(after.degree(), before.degree() + c.k);
    EXPECT_EQ(after.closed(), 1);
    EXPECT_EQ(after.point_count(), c.points);
    EXPECT_EQ(static_cast<int>(flat_knots(after).size()), after.point_count() + after.degree() - 1);
    expect_same_curves(before, after);
    expect_periodic_rows(after);
  }
}

TEST(LoftSectionClosed, RefinementOfAClosedSection) {
  LoftSection before = closed_cubic();
  LoftSection after(before);
  KnotArray target(4, 0);
  target.append(0.05, 2).append(1.1, 3).append(2.95, 1).append(4.0, 1);  // the last lies outside
  after.refine(target);
  EXPECT_EQ(after.point_count(), before.point_count() + 2 + 2 + 1);
  EXPECT_EQ(after.closed(), 1);
  expect_same_curves(before, after);
  expect_periodic_rows(after);
}

}  // namespace
