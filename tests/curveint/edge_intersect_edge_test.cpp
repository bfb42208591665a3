/*
 * Checks the points where two edges meet, as found by edge_intersect_edge and the helpers around
 * it, against positions worked out by hand. Pairs of edges built in code go through
 * expect_meetings, which compares the returned list of CurvePairPoint records with the expected
 * ones in order along the first edge, then frees it. Other tests call a helper directly: they
 * build record lists by hand to shift parameters by whole periods or to make edges and vertices,
 * or turn curve-surface records into pair records. Further cases cover the choice of a spline's
 * support surface and the test of a point against an edge's range. A stretch shared by two curves
 * appears throughout as two records marked PAIR_COINCIDENT, one at either end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "curveint/curve_pair_lists.h"
#include "curveint/edge_intersect_edge.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/objects/object_list.h"
#include "runtime/settings/tolerance.h"
#include "tests/curveint/edge_pair_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using namespace edge_pairs;
using EdgeIntersectEdgeTest = RolledBackStepTest;

// One record of the answer. A shared stretch takes two entries, so an overlap over [0.3, 0.7] is
// written as a PAIR_COINCIDENT entry at 0.3 followed by another at 0.7.
struct Expected {
  Point3 at;
  int relation;  // both relations
};

// The edges' meetings as edge_intersect_edge answers them, checked against the expected points
// in order: each record's parameters give its position on both curves.
void expect_meetings(Edge *a, Edge *b, const std::vector<Expected> &expected) {
  CurvePairPoint *list = nullptr;
  // A failed ASSERT returns from this helper alone; the calling test goes on with its next case.
  ASSERT_EQ(edge_intersect_edge(a, b, &list, g_resolution, g_direction_tolerance), 0);
  size_t i = 0;
  for (const CurvePairPoint *r = list; r != nullptr; r = r->next, ++i) {
    // A list longer than expected must not index past the vector. The surplus is still reported by
    // the count further down.
    if (i >= expected.size()) break;
    SCOPED_TRACE(testing::Message() << "record " << i);
    EXPECT_LT(gap(r->position, expected[i].at), 1e-9);
    EXPECT_EQ(r->relation_before, expected[i].relation);
    EXPECT_EQ(r->relation_after, expected[i].relation);
    // The parameters are evaluated on the curves themselves, not on the edges, so a reversed edge
    // must also report its curve's own parameter to pass.
    EXPECT_LT(gap(point_on(curve_of(a), r->param_a), r->position), 1e-9);
    EXPECT_LT(gap(point_on(curve_of(b), r->param_b), r->position), 1e-9);
  }
  // The length needs its own pass: the loop above stops early on a long list and simply makes
  // fewer checks on a short one, so neither mismatch would fail there.
  int count = 0;
  for (const CurvePairPoint *r = list; r != nullptr; r = r->next) ++count;
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  intersection_list_free(&list);
}

// Covers collinear, parallel, crossing and skew segments. Records are expected in the direction of
// the first edge whichever way the second runs: with the second going from x = 0.7 to x = 0.3, its
// parameters are 0 at 0.7 and 0.4 at 0.3, yet the record at 0.3 still comes first. A right-angled
// crossing is expected as PAIR_CROSSING, while the oblique ones are PAIR_UNCLASSIFIED.
TEST_F(EdgeIntersectEdgeTest, StraightEdges) {
  struct Case {
    const char *name;
    Point3 pa, qa, pb, qb;
    std::vector<Expected> expected;
  };
  const Case cases[] = {
      {"collinear, overlapping over [0.3, 0.7]", {0, 0, 0}, {1, 0, 0}, {0.3, 0, 0}, {0.7, 0, 0},
       {{{0.3, 0, 0}, PAIR_COINCIDENT}, {{0.7, 0, 0}, PAIR_COINCIDENT}}},
      {"collinear, staggered", {0, 0, 0}, {0.7, 0, 0}, {0.3, 0, 0}, {1, 0, 0},
       {{{0.3, 0, 0}, PAIR_COINCIDENT}, {{0.7, 0, 0}, PAIR_COINCIDENT}}},
      {"collinear, opposite directions", {0, 0, 0}, {1, 0, 0}, {0.7, 0, 0}, {0.3, 0, 0},
       {{{0.3, 0, 0}, PAIR_COINCIDENT}, {{0.7, 0, 0}, PAIR_COINCIDENT}}},
      {"collinear, opposite directions, the second ending on the first's start", {0, 0, 0}, {2, 0, 0}, {1, 0, 0},
       {0, 0, 0}, {{{0, 0, 0}, PAIR_COINCIDENT}, {{1, 0, 0}, PAIR_COINCIDENT}}},
      {"collinear, opposite directions, the second starting at the first's end", {0, 0, 0}, {2, 0, 0}, {2, 0, 0},
       {1, 0, 0}, {{{1, 0, 0}, PAIR_COINCIDENT}, {{2, 0, 0}, PAIR_COINCIDENT}}},
      {"collinear, one direction, the second ending at the first's end", {0, 0, 0}, {2, 0, 0}, {1, 0, 0},
       {2, 0, 0}, {{{1, 0, 0}, PAIR_COINCIDENT}, {{2, 0, 0}, PAIR_COINCIDENT}}},
      {"collinear, sharing an end", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {{{1, 0, 0}, PAIR_TOUCHING}}},
      {"collinear, apart", {0, 0, 0}, {1, 0, 0}, {1.5, 0, 0}, {2, 0, 0}, {}},
      {"parallel, apart", {0, 0, 0}, {1, 0, 0}, {0, 1e-3, 0}, {1, 1e-3, 0}, {}},
      {"crossing at 90 degrees", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, {{{1, 0, 0}, PAIR_CROSSING}}},
      {"crossing at 45 degrees", {0, 0, 0}, {2, 0, 0}, {0, -1, 0}, {2, 1, 0}, {{{1, 0, 0}, PAIR_UNCLASSIFIED}}},
      {"skew by more than the resolution", {0, 0, 0}, {2, 0, 0}, {1, -1, 1e-6}, {1, 1, 1e-6}, {}},
      {"crossing beyond the second segment", {0, 0, 0}, {2, 0, 0}, {1, 0.5, 0}, {1, 1, 0}, {}},
      {"crossing beyond the first segment", {0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {3, 1, 0}, {}},
      {"shallow crossing", {0, 0, 0}, {2, 0, 0}, {0, -1e-3, 0}, {2, 1e-3, 0}, {{{1, 0, 0}, PAIR_UNCLASSIFIED}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expect_meetings(line_edge(c.pa, c.qa), line_edge(c.pb, c.qb), c.expected);
  }
}

// Seen along z the segments do cross, at x = 1 where the second passes through y = 0, well inside
// both ranges. The offset in z is therefore the one thing that keeps them apart.
TEST_F(EdgeIntersectEdgeTest, ShallowSkewLinesDoNotMeet) {
  // 5e-5 apart at a crossing angle of 1e-4: the triple product of the offset and the two
  // directions (5e-9) is below the resolution, the distance is not.
  expect_meetings(line_edge({0, 0, 0}, {2, 0, 0}), line_edge({0, -1e-4, 5e-5}, {2, 1e-4, 5e-5}), {});
}

TEST_F(EdgeIntersectEdgeTest, LinesAgainstCircleAndEllipse) {
  const double r = 2.0;
  // Half the chord at y = 1 in the circle of radius 2: sqrt(4 - 1). The ellipse of ratio 0.5 has
  // minor radius 1, and at y = 0.5 it gives the same value, 2 * sqrt(1 - 0.25).
  const double root3 = std::sqrt(3.0);
  const Point3 centre(0, 0, 0);
  const UnitVector3 z_axis(0, 0, 1);
  const Vector3 major(r, 0, 0);
  struct Case {
    const char *name;
    double ratio;
    Point3 p, q;
    std::vector<Expected> expected;
  };
  const Case cases[] = {
      {"at distance r: touching", 1.0, {-3, r, 0}, {3, r, 0}, {{{0, r, 0}, PAIR_TOUCHING}}},
      {"at distance r / 2: two, in line order", 1.0, {-3, r / 2, 0}, {3, r / 2, 0},
       {{{-root3, 1, 0}, PAIR_UNCLASSIFIED}, {{root3, 1, 0}, PAIR_UNCLASSIFIED}}},
      {"the same line running the other way", 1.0, {3, r / 2, 0}, {-3, r / 2, 0},
       {{{root3, 1, 0}, PAIR_UNCLASSIFIED}, {{-root3, 1, 0}, PAIR_UNCLASSIFIED}}},
      {"beyond the circle", 1.0, {-3, 2.5, 0}, {3, 2.5, 0}, {}},
      {"piercing the plane on the circle", 1.0, {0, r, -1}, {0, r, 1}, {{{0, r, 0}, PAIR_UNCLASSIFIED}}},
      {"piercing the plane inside", 1.0, {0.5, 0, -1}, {0.5, 0, 1}, {}},
      {"parallel to the plane, off it", 1.0, {-3, 0, 1}, {3, 0, 1}, {}},
      {"ellipse, two", 0.5, {-3, 0.5, 0}, {3, 0.5, 0},
       {{{-root3, 0.5, 0}, PAIR_UNCLASSIFIED}, {{root3, 0.5, 0}, PAIR_UNCLASSIFIED}}},
      {"ellipse, touching its minor vertex", 0.5, {-3, 1, 0}, {3, 1, 0}, {{{0, 1, 0}, PAIR_TOUCHING}}},
      {"ellipse, slanting chord", 0.5, {-2, 0, 0}, {0, 1, 0},
       {{{-2, 0, 0}, PAIR_UNCLASSIFIED}, {{0, 1, 0}, PAIR_UNCLASSIFIED}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The range spans a full turn, so arc_edge makes a closed edge with one vertex, at (-2, 0, 0),
    // serving as both start and end.
    Edge *circle = arc_edge(centre, z_axis, major, c.ratio, -PI_, PI_);
    expect_meetings(line_edge(c.p, c.q), circle, c.expected);
    // The ellipse first: the same points, the ellipse's parameters first, in its order.
    std::vector<Expected> by_ellipse = c.expected;
    // Records follow the first edge, so swapping the arguments can swap the two points. The line
    // at y = 1 running along +x meets (-root3, 1) first, but on the circle that point lies at 150
    // degrees, after (root3, 1) at 30, and the pair is exchanged.
    if (by_ellipse.size() == 2) {
      const double t0 = curve_of(circle)->param_of_point(&by_ellipse[0].at, nullptr);
      const double t1 = curve_of(circle)->param_of_point(&by_ellipse[1].at, nullptr);
      if (t1 < t0) std::swap(by_ellipse[0], by_ellipse[1]);
    }
    expect_meetings(circle, line_edge(c.p, c.q), by_ellipse);
  }
}

// The same line is cut against different parts of one circle. The arc from 2.0 to 2.0 + pi covers
// about 114.6 to 294.6 degrees: it contains 150 degrees but neither 30 nor 390, which leaves the
// point at -root3 alone.
TEST_F(EdgeIntersectEdgeTest, ArcRangesAndSensesLimitTheMeetings) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 z_axis(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const double root3 = std::sqrt(3.0);
  struct Case {
    const char *name;
    double t0, t1;
    int sense;
    std::vector<Expected> expected;
  };
  // The line y = 1 meets the circle at 30 and 150 degrees.
  const Case cases[] = {
      {"upper half", 0.0, PI_, 0, {{{root3, 1, 0}, PAIR_UNCLASSIFIED}, {{-root3, 1, 0}, PAIR_UNCLASSIFIED}}},
      {"upper half, reversed edge", 0.0, PI_, 1,
       {{{root3, 1, 0}, PAIR_UNCLASSIFIED}, {{-root3, 1, 0}, PAIR_UNCLASSIFIED}}},
      {"first quadrant", 0.0, PI_ / 2, 0, {{{root3, 1, 0}, PAIR_UNCLASSIFIED}}},
      {"across the seam", 2.0, 2.0 + PI_, 0, {{{-root3, 1, 0}, PAIR_UNCLASSIFIED}}},
      {"across the seam, reversed edge", 2.0, 2.0 + PI_, 1, {{{-root3, 1, 0}, PAIR_UNCLASSIFIED}}},
      {"lower half", -PI_, 0.0, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Edge *arc = arc_edge(centre, z_axis, major, 1.0, c.t0, c.t1, c.sense);
    std::vector<Expected> by_line = c.expected;
    // The cases list their points by rising angle, whereas the line is the first edge and runs
    // along +x, so the smaller x has to come first. The arc's sense plays no part in this order,
    // as the arc is the second edge.
    if (by_line.size() == 2 && by_line[0].at.x > by_line[1].at.x) std::swap(by_line[0], by_line[1]);
    expect_meetings(line_edge({-3, 1, 0}, {3, 1, 0}), arc, by_line);
  }
}

TEST_F(EdgeIntersectEdgeTest, StraightEdgeOfSenseOneKeepsCurveParameters) {
  // A line from (0, 0, 0) along x, used by an edge that runs from x = 2 back to x = 0.
  const Point3 root(0, 0, 0);
  const UnitVector3 x_axis(1, 0, 0);
  // The vertices are given in the edge's direction and the line in its own, with sense 1 joining
  // the two. The crossing at x = 0.5 has curve parameter 0.5, where the edge's own parameter,
  // which has the opposite sign, would be -0.5.
  auto *backwards = new Edge(vertex_at({2, 0, 0}), vertex_at({0, 0, 0}), new LineCurve(&root, &x_axis), 1);
  CurvePairPoint *list = nullptr;
  ASSERT_EQ(edge_intersect_edge(backwards, line_edge({0.5, -1, 0}, {0.5, 1, 0}), &list, g_resolution,
                                g_direction_tolerance),
            0);
  ASSERT_NE(list, nullptr);
  EXPECT_NEAR(list->param_a, 0.5, 1e-12) << "the curve's parameter, not the edge's";
  intersection_list_free(&list);
}

TEST_F(EdgeIntersectEdgeTest, NullOrCurvelessEdgesAnswerOneAndLeaveTheOutput) {
  Edge *line = line_edge({0, 0, 0}, {1, 0, 0});
  auto *bare = new Edge(vertex_at({0, 0, 0}), vertex_at({1, 0, 0}), nullptr, 0);
  // Stands on the stack and serves as an address to recognise. It must not reach
  // intersection_list_free.
  CurvePairPoint sentinel(nullptr, Point3(0, 0, 0), 0, 0);
  // Writing out the type of the first pair fixes the element type of the list, which lets the
  // later pairs be bare braces.
  for (auto [a, b] : {std::pair<Edge *, Edge *>{nullptr, line}, {line, nullptr}, {bare, line}, {line, bare}}) {
    CurvePairPoint *out = &sentinel;
    EXPECT_EQ(edge_intersect_edge(a, b, &out, g_resolution, g_direction_tolerance), 1);
    EXPECT_EQ(out, &sentinel);
  }
  CurvePairPoint *out = &sentinel;
  // Two parallel segments one unit apart are a successful call without meetings. The output must
  // then change from the sentinel to null, so the return value tells failure from an empty answer.
  EXPECT_EQ(edge_intersect_edge(line, line_edge({0, 1, 0}, {1, 1, 0}), &out, g_resolution, g_direction_tolerance), 0);
  EXPECT_EQ(out, nullptr) << "no meeting: an empty list";
}

TEST(CurvePairPeriodicTest, ParametersComeIntoThePeriodicRangeInOneStep) {
  const double period = 2.0 * PI_;
  const Interval range(0.5, 1.5);
  struct Case {
    const char *name;
    double start, end;  // a piece when end is given (not NaN)
    double moved_start;
  };
  // NaN can't be a real end parameter, so it marks the cases that are single points. It has to be
  // tested with isnan, because NaN compares unequal even to itself.
  const double none = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"a point at 7.0", 7.0, none, 7.0 - period},
      {"a point already inside", 1.0, none, 1.0},
      {"a point far below", 1.0 - 1000 * period, none, 1.0},
      {"a piece from 7.0", 7.0, 7.4, 7.0 - period},
      {"a piece from below", 0.7 - 3 * period, 1.2 - 3 * period, 0.7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool piece = !std::isnan(c.end);
    // The parameter under test goes into param_b, which is what the last argument 1 of the call
    // below selects. For example 7.0 less one period is about 0.717, inside [0.5, 1.5].
    CurvePairPoint *list = new CurvePairPoint(nullptr, Point3(0, 0, 0), 9.0, c.start);
    if (piece) {
      list->next = new CurvePairPoint(nullptr, Point3(0, 0, 0), 9.5, c.end);
      // The relations facing each other across the gap between two records are what make them a
      // piece instead of two separate points.
      list->relation_after = list->next->relation_before = list->next->relation_after = PAIR_COINCIDENT;
    }
    curve_pair_list_align_periodic(list, range, period, 1);
    EXPECT_NEAR(list->param_b, c.moved_start, 1e-9);
    EXPECT_DOUBLE_EQ(list->param_a, 9.0) << "the other curve's parameters stay";
    if (piece) {
      // Both ends must move by the same number of periods. The piece from 7.0 to 7.4 becomes about
      // 0.717 to 1.117; shifting its ends independently could tear it apart.
      EXPECT_NEAR(list->next->param_b - list->param_b, c.end - c.start, 1e-9) << "the piece keeps its length";
    }
    intersection_list_free(&list);
  }
  // Values no number of periods brings into the range end the walk at once.
  for (double wild : {1e300, -1e300, std::numeric_limits<double>::infinity(), none}) {
    // Nothing is expected of the values afterwards; the check is that the calls return. Adding 2 *
    // pi to 1e300 rounds back to 1e300, so a loop stepping one period at a time would not end, and
    // neither would one stepping by the zero period tried below.
    CurvePairPoint *list = new CurvePairPoint(nullptr, Point3(0, 0, 0), wild, wild);
    curve_pair_list_align_periodic(list, range, period, 0);
    curve_pair_list_align_periodic(list, range, 0.0, 1);
    intersection_list_free(&list);
  }
}

TEST_F(EdgeIntersectEdgeTest, TwoCirclesThroughSplineCopies) {
  const UnitVector3 z_axis(0, 0, 1);
  const Vector3 major(1, 0, 0);
  // Unit circles about (0, 0) and (1, 0) meet at (1/2, +-sqrt(3)/2).
  Edge *a = arc_edge({0, 0, 0}, z_axis, major, 1.0, -PI_, PI_);
  Edge *b = arc_edge({1, 0, 0}, z_axis, major, 1.0, -PI_, PI_);
  // The lower point comes first because it lies at -60 degrees on the first circle, whose range
  // starts at -180, and the upper one at +60.
  const double h = std::sqrt(3.0) / 2;
  expect_meetings(a, b, {{{0.5, -h, 0}, PAIR_UNCLASSIFIED}, {{0.5, h, 0}, PAIR_UNCLASSIFIED}});
}

TEST_F(EdgeIntersectEdgeTest, ArcsOfOneCircleOverlapInClosedForm) {
  // The first edge runs counter-clockwise about +z over the given range of the unit circle about
  // the origin, its parameter measured from +x; the second likewise, about its own normal from its
  // own major axis.
  struct Case {
    const char *name;
    double a0, a1;
    UnitVector3 normal;
    // Fixes where the parameter is zero. With major axis (-1, 0, 0) a range starting at -pi begins
    // at (1, 0, 0), so two whole circles can start at opposite points; the overlap is then split
    // at both starts into two half turns, giving four records.
    Vector3 major;
    double b0, b1;
    std::vector<Expected> expected;
  };
  // About the downward normal with major axis +x, parameter t lies at (cos t, -sin t). The range
  // from -3 * pi / 4 to -pi / 4 therefore covers 45 to 135 degrees of the first circle, traversed
  // the other way.
  const UnitVector3 up(0, 0, 1), down(0, 0, -1);
  const double h = std::sqrt(0.5);
  const Case cases[] = {
      {"whole circles, same start and way", -PI_, PI_, up, {1, 0, 0}, -PI_, PI_,
       {{{-1, 0, 0}, PAIR_COINCIDENT}, {{-1, 0, 0}, PAIR_COINCIDENT}}},
      {"whole circles, opposite ways", -PI_, PI_, down, {1, 0, 0}, -PI_, PI_,
       {{{-1, 0, 0}, PAIR_COINCIDENT}, {{-1, 0, 0}, PAIR_COINCIDENT}}},
      {"whole circles starting at opposite points", -PI_, PI_, up, {-1, 0, 0}, -PI_, PI_,
       {{{-1, 0, 0}, PAIR_COINCIDENT},
        {{1, 0, 0}, PAIR_COINCIDENT},
        {{1, 0, 0}, PAIR_COINCIDENT},
        {{-1, 0, 0}, PAIR_COINCIDENT}}},
      {"arcs overlapping over a quarter", 0, PI_, up, {1, 0, 0}, PI_ / 2, 3 * PI_ / 2,
       {{{0, 1, 0}, PAIR_COINCIDENT}, {{-1, 0, 0}, PAIR_COINCIDENT}}},
      {"arcs overlapping, the second the other way round", 0, PI_, down, {1, 0, 0}, -3 * PI_ / 4, -PI_ / 4,
       {{{h, h, 0}, PAIR_COINCIDENT}, {{-h, h, 0}, PAIR_COINCIDENT}}},
      {"arcs meeting end to end", 0, PI_ / 2, up, {1, 0, 0}, PI_ / 2, PI_, {{{0, 1, 0}, PAIR_TOUCHING}}},
      {"arcs apart", 0, PI_ / 4, up, {1, 0, 0}, PI_ / 2, PI_, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expect_meetings(arc_edge({0, 0, 0}, up, {1, 0, 0}, 1.0, c.a0, c.a1),
                    arc_edge({0, 0, 0}, c.normal, c.major, 1.0, c.b0, c.b1), c.expected);
  }
}

TEST_F(EdgeIntersectEdgeTest, TopologyForPiecesAndPoints) {
  for (int sense : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "sense " << sense);
    const Point3 root(0, 0, 0);
    const UnitVector3 x_axis(1, 0, 0);
    auto *line = new LineCurve(&root, &x_axis);
    Edge *edge = sense == 0 ? new Edge(vertex_at({0, 0, 0}), vertex_at({4, 0, 0}), line, 0)
                            : new Edge(vertex_at({4, 0, 0}), vertex_at({0, 0, 0}), line, 1);
    // A piece over [1, 2] of the curve and a point at 3.
    CurvePairPoint *list = new CurvePairPoint(nullptr, Point3(3, 0, 0), 3, 0);
    // The list is built from its tail, since the constructor takes the following record; the
    // finished order is 1, 2, 3.
    list = new CurvePairPoint(list, Point3(2, 0, 0), 2, 0);
    list = new CurvePairPoint(list, Point3(1, 0, 0), 1, 0);
    // The record at 2 is coincident on its far side as well, yet the stretch from 2 to 3 must not
    // become an edge: coincident records are taken in pairs, leaving 3 as a lone point.
    list->relation_after = list->next->relation_before = list->next->relation_after = PAIR_COINCIDENT;
    ObjectList out;
    ASSERT_EQ(intersections_to_topology(edge, list, &out), 0);
    ASSERT_EQ(out.count(), 2);
    auto *piece = dynamic_cast<Edge *>(out.get(0));
    auto *point = dynamic_cast<Vertex *>(out.get(1));
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(piece->sense, sense);
    ASSERT_NE(piece->curve, nullptr);
    EXPECT_NE(piece->curve, edge->curve) << "a curve entity of its own";
    EXPECT_EQ(piece->curve->definition()->equals(line->definition()), 1);
    // The piece runs the way its parent edge does. With sense 1 the parent goes from x = 4 to x =
    // 0, so the piece starts at 2 and ends at 1.
    const Point3 from = sense == 0 ? Point3(1, 0, 0) : Point3(2, 0, 0);
    const Point3 to = sense == 0 ? Point3(2, 0, 0) : Point3(1, 0, 0);
    EXPECT_LT(gap(*piece->start_position(), from), 1e-12);
    EXPECT_LT(gap(*piece->end_position(), to), 1e-12);
    EXPECT_LT(gap(point->point->position, Point3(3, 0, 0)), 1e-12);
    ObjectList none;
    // An empty list is a valid input that adds nothing, unlike a null edge or a null output, which
    // are answered with 1.
    EXPECT_EQ(intersections_to_topology(edge, nullptr, &none), 0);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(intersections_to_topology(nullptr, list, &none), 1);
    EXPECT_EQ(intersections_to_topology(edge, list, nullptr), 1);
    // The conversion leaves the records to the caller, and the refused calls above still pass the
    // same list.
    intersection_list_delete(list);
  }
}

TEST(SplineSupportSurfaceTest, TheSimplerSurfaceOfAFittedSplineIsChosen) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1), x(1, 0, 0);
  const UnitVector3 axis(0, 0, 1);
  const PlaneDef plane(&origin, &up);
  // The radii differ so that equals can tell which of the two spheres was chosen.
  const SphereDef small(&origin, 1.0), large(&origin, 3.0);
  const ConeDef cylinder(&origin, &axis, &x, 1.0, 1.0, 0.0, 1.0);
  const TorusDef torus(&origin, &up, 2.0, 0.5);
  struct Case {
    const char *name;
    const SurfaceDef *first, *second;
    const SurfaceDef *expected;  // null: no surface
  };
  const Case cases[] = {
      {"sphere and plane", &small, &plane, &plane},
      {"plane and sphere", &plane, &small, &plane},
      {"torus and cylinder", &torus, &cylinder, &cylinder},
      {"two spheres: the first", &large, &small, &large},
      {"only the first", &torus, nullptr, &torus},
      {"only the second", nullptr, &small, &small},
      {"none", nullptr, nullptr, nullptr},
  };
  const SplineCurveDef exact = spline_def({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, 3);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Built from a copy of the spline data, so one exact spline serves the whole table. The
    // nonzero fit value and the surfaces set it apart from what spline_def makes.
    const SplineCurveDef fitted(SplineCurveData::copy(exact.spline()), 1e-6, c.first, c.second, nullptr, nullptr);
    // The caller owns the returned surface. It has to be a copy, as deleting one of the
    // definitions on this test's stack would be an error.
    std::unique_ptr<SurfaceDef> chosen(spline_curve_support_surface(&fitted));
    if (c.expected == nullptr) {
      EXPECT_EQ(chosen, nullptr);
      continue;
    }
    ASSERT_NE(chosen, nullptr);
    EXPECT_NE(chosen.get(), c.expected) << "a copy";
    EXPECT_EQ(chosen->equals(c.expected), 1);
  }
}

TEST_F(EdgeIntersectEdgeTest, CoincidentPiecesFromCurveSurfaceRecords) {
  const UnitVector3 z_axis(0, 0, 1);
  const Vector3 unit_major(1, 0, 0);
  // Makes a new edge and curve on every call, so the case with two circles compares distinct
  // objects that merely coincide.
  const auto circle = [&] { return arc_edge({0, 0, 0}, z_axis, unit_major, 1.0, -PI_, PI_); };
  struct Record {
    Point3 at;
    // Parameters worked out by hand. In the first case the second line starts at x = 1, so the
    // point x = 3 has parameter 3 on the first line and 2 on the second. In the diameter case x =
    // 1 is angle 0 on the circle and distance 2 along the line.
    double ta, tb;
    int relation;
  };
  struct Case {
    const char *name;
    Edge *a, *b;
    Point3 start;
    bool with_end;
    Point3 end;
    std::vector<Record> expected;
  };
  const Case cases[] = {
      {"a piece", line_edge({0, 0, 0}, {4, 0, 0}), line_edge({1, 0, 0}, {3, 0, 0}), {1, 0, 0}, true, {3, 0, 0},
       {{{1, 0, 0}, 1, 0, PAIR_COINCIDENT}, {{3, 0, 0}, 3, 2, PAIR_COINCIDENT}}},
      {"both ends, the middle apart", circle(), line_edge({-1, 0, 0}, {1, 0, 0}), {1, 0, 0}, true, {-1, 0, 0},
       {{{1, 0, 0}, 0, 2, PAIR_TOUCHING}, {{-1, 0, 0}, -PI_, 0, PAIR_TOUCHING}}},
      {"only the start on both", line_edge({0, 0, 0}, {4, 0, 0}), line_edge({0, 0, 0}, {2, 0, 0}), {1, 0, 0}, true,
       {3, 0, 0}, {{{1, 0, 0}, 1, 1, PAIR_TOUCHING}}},
      {"only the end on both", line_edge({0, 0, 0}, {4, 0, 0}), line_edge({0, 0, 0}, {2, 0, 0}), {5, 0, 0}, true,
       {1, 0, 0}, {{{1, 0, 0}, 1, 1, PAIR_TOUCHING}}},
      {"no end record", line_edge({0, 0, 0}, {4, 0, 0}), line_edge({0, 0, 0}, {2, 0, 0}), {1, 0, 0}, false, {},
       {{{1, 0, 0}, 1, 1, PAIR_TOUCHING}}},
      {"neither on both", line_edge({0, 0, 0}, {4, 0, 0}), line_edge({0, 0, 0}, {2, 0, 0}), {5, 0, 0}, true,
       {6, 0, 0}, {}},
      {"a closed piece goes round once", circle(), circle(), {0, 1, 0}, true, {0, 1, 0},
       {{{0, 1, 0}, PI_ / 2, PI_ / 2, PAIR_COINCIDENT}, {{0, 1, 0}, PI_ / 2 + 2 * PI_, PI_ / 2 + 2 * PI_, PAIR_COINCIDENT}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionPoint *end = c.with_end ? new IntersectionPoint(nullptr, c.end, 0.0, CS_ON, CS_OUTSIDE) : nullptr;
    // The end record is made first because the start record links to it. The relations describe a
    // curve that comes onto the surface at the start and leaves it at the end.
    IntersectionPoint *start = new IntersectionPoint(end, c.start, 0.0, CS_OUTSIDE, CS_ON);
    CurvePairPoint *list = nullptr;
    const int added = coincident_piece_pair(start, curve_of(c.a), c.a, curve_of(c.b), c.b, g_resolution,
                                            g_direction_tolerance, &list);
    EXPECT_EQ(added != 0, !c.expected.empty());
    size_t i = 0;
    for (const CurvePairPoint *r = list; r != nullptr && i < c.expected.size(); r = r->next, ++i) {
      SCOPED_TRACE(testing::Message() << "record " << i);
      EXPECT_LT(gap(r->position, c.expected[i].at), 1e-12);
      // Positions alone can't tell the two records of a closed piece apart. Its end must lie a
      // full turn after its start, at pi / 2 + 2 * pi, even though that is beyond the edge's own
      // range.
      EXPECT_NEAR(r->param_a, c.expected[i].ta, 1e-9);
      EXPECT_NEAR(r->param_b, c.expected[i].tb, 1e-9);
      EXPECT_EQ(r->relation_before, c.expected[i].relation);
      EXPECT_EQ(r->relation_after, c.expected[i].relation);
    }
    int count = 0;
    for (const CurvePairPoint *r = list; r != nullptr; r = r->next) ++count;
    EXPECT_EQ(count, static_cast<int>(c.expected.size()));
    intersection_list_free(&list);
    // The curve-surface records still belong to the test after the call and are freed separately
    // from the pair list.
    csi_point_list_free(&start);
  }
}

TEST_F(EdgeIntersectEdgeTest, PointsOnPeriodicEdgesInAnyPeriod) {
  const UnitVector3 z_axis(0, 0, 1);
  const Vector3 major(1, 0, 0);
  struct Case {
    const char *name;
    double t0, t1;
    int sense;
    double angle;  // of the point on the unit circle
    bool on;
  };
  const Case cases[] = {
      {"inside", 0.5, 1.5, 0, 1.0, true},
      {"outside", 0.5, 1.5, 0, 2.0, false},
      {"over the seam, before it", 2.5, 4.0, 0, 3.0, true},
      {"over the seam, after it", 2.5, 4.0, 0, -3.0, true},
      {"over the seam, outside", 2.5, 4.0, 0, 0.0, false},
      {"reversed edge over the seam", 2.5, 4.0, 1, -3.0, true},
      {"reversed edge, outside", 2.5, 4.0, 1, 2.0, false},
      {"at a vertex", 0.5, 1.5, 0, 1.5, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Edge *arc = arc_edge({0, 0, 0}, z_axis, major, 1.0, c.t0, c.t1, c.sense);
    const Point3 p(std::cos(c.angle), std::sin(c.angle), 0);
    double t = 99.0;
    EXPECT_EQ(point_on_edge_param(p, arc, curve_of(arc), &t, g_resolution, g_direction_tolerance) != 0, c.on);
    // Checked for the points outside the range too: the parameter is written whenever the point is
    // on the curve, even if the answer is 0. Comparing positions accepts it in whichever period it
    // comes.
    EXPECT_LT(gap(point_on(curve_of(arc), t), p), 1e-9) << "the point's parameter on the curve";
  }
  Edge *arc = arc_edge({0, 0, 0}, z_axis, major, 1.0, 0.5, 1.5);
  double t = 99.0;
  // The point is on the circle's axis, sqrt(2) away from the whole curve, so it fails on distance
  // and not on range.
  EXPECT_EQ(point_on_edge_param(Point3(0, 0, 1), arc, curve_of(arc), &t, g_resolution, g_direction_tolerance), 0);
  EXPECT_EQ(t, 99.0) << "a point off the curve has no parameter";
}

}  // namespace
