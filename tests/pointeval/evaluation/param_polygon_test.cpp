/*
 * The tests build parameter-plane polygons, cut them with lines and compare the pieces with vertex
 * lists worked out by hand. A polygon is a chain of nodes that ends in null, while the edge from
 * the last node back to the first is implied. A cut changes the polygon it is called on, which
 * keeps the part left of the line's direction, and returns the right part as a new polygon. The
 * start vertex after a cut is left open, so results are compared as cycles and, for the hexagon,
 * by area and side of the line.
 */
#include "pointeval/evaluation/param_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pointeval/evaluation/unset_value.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Builds the chain in the order of the points, which fixes the orientation, so counter-clockwise
// input gives a counter-clockwise polygon. An empty vector leaves the head null and gives an empty
// polygon.
std::unique_ptr<ParamPolygon> polygon_of(const std::vector<Param2> &points) {
  ParamPointNode *first = nullptr;
  ParamPointNode *last = nullptr;
  for (const Param2 &p : points) {
    // The first call passes null because there is no node yet. The node it returns becomes both
    // head and tail, and later calls append after the tail.
    last = param_node_insert_after(last, p);
    if (first == nullptr) first = last;
  }
  return std::make_unique<ParamPolygon>(first);
}

std::vector<Param2> points_of(const ParamPolygon &polygon) {
  std::vector<Param2> points;
  // The walk stops at null and not at the first node, so each vertex is listed once and the
  // closing edge adds no repeated point.
  for (const ParamPointNode *node = polygon.first; node != nullptr; node = node->next)
    points.emplace_back(node->u, node->v);
  return points;
}

// Twice the signed area (positive counter-clockwise), by the shoelace formula.
double double_area(const std::vector<Param2> &points) {
  double sum = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const Param2 &a = points[i];
    // The modulo pairs the last vertex with the first, so the closing edge is counted. The unit
    // square sums to 2, and an empty list gives 0 because the loop is not entered.
    const Param2 &b = points[(i + 1) % points.size()];
    sum += a.u * b.v - a.v * b.u;
  }
  return sum;
}

// The polygon's vertices as a cyclic sequence equal to the expected one, from any start.
void expect_cycle(const ParamPolygon &polygon, const std::vector<Param2> &expected) {
  const std::vector<Param2> got = points_of(polygon);
  // The sizes must agree before the shifts are tried, since the loops index both lists with the
  // same n. Two empty lists would reach the failure at the end, as there is no shift to try, so
  // the tests check empty parts through first.
  ASSERT_EQ(got.size(), expected.size());
  const size_t n = got.size();
  // Each rotation of the vertices is tried, but not the reversed order, so a part with the wrong
  // orientation fails. For example b, c, a matches a, b, c at shift 2, while c, b, a matches at
  // none.
  for (size_t shift = 0; shift < n; ++shift) {
    bool same = true;
    for (size_t i = 0; i < n && same; ++i)
      same = std::fabs(got[(i + shift) % n].u - expected[i].u) < 1e-12 &&
             std::fabs(got[(i + shift) % n].v - expected[i].v) < 1e-12;
    if (same) return;
  }
  ADD_FAILURE() << "the vertices are not the expected cycle";
}

// The regular n-gon of an n-sided patch's domain: corner k at the angle (2k - 1) pi / n on the
// circle of radius 1 / cos(pi / n), listed from corner 1 to corner n - 1, then corner 0.
std::vector<Param2> patch_gon(int n) {
  std::vector<Param2> points;
  // The radius 1 / cos(alpha) puts the sides at distance 1 from the origin. For n = 4 alpha is pi
  // / 4 and the corners come out as (1, 1), (-1, 1), (-1, -1), (1, -1).
  const double alpha = PI / n;
  for (int i = 1; i <= n; ++i) {
    // The last step, i = n, wraps to corner 0, which is why that corner closes the list.
    const int k = i % n;
    points.emplace_back(std::cos((2 * k - 1) * alpha) / std::cos(alpha),
                        std::sin((2 * k - 1) * alpha) / std::cos(alpha));
  }
  return points;
}

TEST(ParamPolygonTest, BoxListsItsCornersCounterClockwise) {
  std::unique_ptr<ParamPolygon> box(
      ParamPolygon::from_box(ParamBox(Interval(0.0, 2.0), Interval(-1.0, 1.0))));
  ASSERT_NE(box, nullptr);
  const std::vector<Param2> points = points_of(*box);
  ASSERT_EQ(points.size(), 4u);
  const Param2 expected[4] = {{0, -1}, {2, -1}, {2, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(points[i].u, expected[i].u);
    EXPECT_EQ(points[i].v, expected[i].v);
  }
  std::unique_ptr<ParamPolygon> copy(box->clone());
  ASSERT_NE(copy, nullptr);
  // The clone must have nodes of its own, because a cut relinks the chain and would otherwise
  // damage the polygon it was copied from.
  EXPECT_NE(copy->first, box->first);
  expect_cycle(*copy, points);
}

TEST(ParamPolygonTest, SegmentLineCrossingCodes) {
  const Param2 origin(0.0, 0.0);
  const ParamDir2 along_u = ParamDir2::from_unit_components(1.0, 0.0);
  // The line is the u axis run towards +u, so its right side is v < 0. A segment that starts on
  // the line reports START even if it lies wholly on it, and END needs a start off the line. The
  // rightward flag is 1 for going down to the right side or for lying along the line's direction,
  // and 0 for the opposite cases.
  const struct {
    const char *name;
    Param2 a, b;
    int code;
    Param2 crossing;
    int rightward;
  } cases[] = {
      {"downward through the middle", {0.5, 1}, {0.5, -1}, SEGMENT_CROSSING_INSIDE, {0.5, 0}, 1},
      {"upward through the middle", {0.5, -1}, {0.5, 1}, SEGMENT_CROSSING_INSIDE, {0.5, 0}, 0},
      {"from a point on the line", {2, 0}, {2, 1}, SEGMENT_CROSSING_START, {2, 0}, 0},
      {"to a point on the line", {2, -1}, {3, 0}, SEGMENT_CROSSING_END, {3, 0}, 0},
      {"lying on the line, along it", {1, 0}, {4, 0}, SEGMENT_CROSSING_START, {1, 0}, 1},
      {"lying on the line, against it", {4, 0}, {1, 0}, SEGMENT_CROSSING_START, {4, 0}, 0},
      {"parallel above", {1, 1}, {4, 1}, SEGMENT_CROSSING_NONE, {0, 0}, 0},
      {"stopping short", {0, 3}, {0, 1}, SEGMENT_CROSSING_NONE, {0, 0}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs start at values that no case expects, so a crossing reported without filling
    // them in fails the checks below.
    Param2 out(9.0, 9.0);
    int rightward = -1;
    EXPECT_EQ(segment_line_crossing(origin, along_u, c.a, c.b, &out, &rightward), c.code);
    // With no crossing only the code is checked, and the crossing and the flag in the table are
    // placeholders.
    if (c.code == SEGMENT_CROSSING_NONE) continue;
    EXPECT_NEAR(out.u, c.crossing.u, 1e-15);
    EXPECT_NEAR(out.v, c.crossing.v, 1e-15);
    EXPECT_EQ(rightward, c.rightward);
  }
}

TEST(ParamPolygonTest, UnitSquareCutAtHalfGivesTwoRectangles) {
  std::unique_ptr<ParamPolygon> square(
      ParamPolygon::from_box(ParamBox(Interval(0.0, 1.0), Interval(0.0, 1.0))));
  // The low-u part stays in the square and the high-u part is returned, as for a line running
  // towards +v.
  std::unique_ptr<ParamPolygon> right(square->split_at_u(0.5));
  ASSERT_NE(right, nullptr);
  expect_cycle(*square, {{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}});
  expect_cycle(*right, {{0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}});

  // Here the upper part stays and the lower one is returned, because a line towards +u has larger
  // v on its left. The cut acts on the half left by the cut before, so u ends at 0.5 in both
  // pieces.
  std::unique_ptr<ParamPolygon> lower(square->split_at_v(0.25));
  ASSERT_NE(lower, nullptr);
  expect_cycle(*square, {{0, 0.25}, {0.5, 0.25}, {0.5, 1}, {0, 1}});
  expect_cycle(*lower, {{0, 0}, {0.5, 0}, {0.5, 0.25}, {0, 0.25}});
}

TEST(ParamPolygonTest, CutsThroughVerticesShareTheVertex) {
  // A vertex on the line goes into both parts once, with no doubled point beside it. In the corner
  // case the line from (0, 0) along (1, 0.5) meets u = 1 at v = 0.5, so only (1, 0.5) is new: the
  // left part has four vertices and the right part is a triangle.
  const struct {
    const char *name;
    std::vector<Param2> polygon;
    Param2 point;
    Param2 direction;
    std::vector<Param2> left, right;
  } cases[] = {
      {"triangle through its apex",
       {{0, 0}, {2, 0}, {1, 2}},
       {1, 0},
       {0, 1},
       {{0, 0}, {1, 0}, {1, 2}},
       {{1, 0}, {2, 0}, {1, 2}}},
      {"triangle from a vertex across the far side",
       {{0, 0}, {2, 0}, {0, 2}},
       {0, 0},
       {1, 1},
       {{0, 0}, {1, 1}, {0, 2}},
       {{0, 0}, {2, 0}, {1, 1}}},
      {"square through a corner and a far side",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {0, 0},
       {1, 0.5},
       {{0, 0}, {1, 0.5}, {1, 1}, {0, 1}},
       {{0, 0}, {1, 0}, {1, 0.5}}},
      {"square along its diagonal",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {0, 0},
       {1, 1},
       {{0, 0}, {1, 1}, {0, 1}},
       {{0, 0}, {1, 0}, {1, 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ParamPolygon> polygon = polygon_of(c.polygon);
    std::unique_ptr<ParamPolygon> right(
        polygon->split_by_line(c.point, ParamDir2(c.direction.u, c.direction.v)));
    ASSERT_NE(right, nullptr);
    expect_cycle(*polygon, c.left);
    expect_cycle(*right, c.right);
  }
}

TEST(ParamPolygonTest, LinesThatMissOrTouchLeaveOnePartEmpty) {
  const std::vector<Param2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Touching is not cutting: a line along a side or through one corner leaves the square whole on
  // the side it lies on. At the corner (1, 1) with direction (-1, 1) the side value is 2 - u - v,
  // which is nowhere negative on the square, so the square counts as left and is kept.
  const struct {
    const char *name;
    Param2 point;
    Param2 direction;
    bool kept_whole;  // else the whole polygon moves to the result
  } cases[] = {
      {"missing on the right", {2, 0}, {0, 1}, true},
      {"missing on the left", {-1, 0}, {0, 1}, false},
      {"along the bottom side", {0, 0}, {1, 0}, true},
      {"touching the corner (1, 1) from outside", {1, 1}, {-1, 1}, true},
      {"along the top side, against the loop", {1, 1}, {-1, 0}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ParamPolygon> polygon = polygon_of(square);
    std::unique_ptr<ParamPolygon> right(
        polygon->split_by_line(c.point, ParamDir2(c.direction.u, c.direction.v)));
    // The result is a polygon object even if nothing was cut off, and an empty part is one whose
    // first is null.
    ASSERT_NE(right, nullptr);
    const ParamPolygon &whole = c.kept_whole ? *polygon : *right;
    const ParamPolygon &empty = c.kept_whole ? *right : *polygon;
    expect_cycle(whole, square);
    EXPECT_EQ(empty.first, nullptr);
  }
}

TEST(ParamPolygonTest, CutsOfAHexagonPartitionItsArea) {
  const std::vector<Param2> hexagon = patch_gon(6);
  const double area = double_area(hexagon);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    // The directions turn by 30 degrees a step through a full circle, so each line direction also
    // occurs reversed. The offset 0.37 keeps them off the hexagon's own sides and diagonals.
    const double angle = 0.37 + k * PI / 6.0;
    const ParamDir2 d(std::cos(angle), std::sin(angle));
    // The points run from (-0.6, -0.3) to (0.5, 0.25), all within the inscribed circle of radius
    // 1. Each line therefore passes through the interior, and both parts must have at least three
    // vertices.
    const Param2 point(0.1 * k - 0.6, 0.05 * k - 0.3);
    std::unique_ptr<ParamPolygon> polygon = polygon_of(hexagon);
    std::unique_ptr<ParamPolygon> right(polygon->split_by_line(point, d));
    ASSERT_NE(right, nullptr);
    const std::vector<Param2> left_points = points_of(*polygon);
    const std::vector<Param2> right_points = points_of(*right);
    EXPECT_NEAR(double_area(left_points) + double_area(right_points), area, 1e-12);
    // The cross product of the direction with the offset from the point is positive on the left of
    // the line and zero on it. The slack of 1e-12 admits the new vertices, which lie on the line
    // only up to rounding.
    for (const Param2 &p : left_points)
      EXPECT_GE(d.du * (p.v - point.v) - d.dv * (p.u - point.u), -1e-12);
    for (const Param2 &p : right_points)
      EXPECT_LE(d.du * (p.v - point.v) - d.dv * (p.u - point.u), 1e-12);
    EXPECT_GE(left_points.size(), 3u);
    EXPECT_GE(right_points.size(), 3u);
  }
}

TEST(ParamPolygonTest, SplitPositionsCutBetweenTheExtremeVertices) {
  // The pentagon has two corners at u = 1 and the next two at cos 108° / cos 36°, about -0.382.
  // The expected cut lies halfway between them, at about 0.309.
  const double pentagon_u = (1.0 + std::cos(0.6 * PI) / std::cos(0.2 * PI)) / 2.0;
  const struct {
    const char *name;
    std::vector<Param2> polygon;
    double u, v;  // g_unset_double for no room
  } cases[] = {
      {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.5, 0.5},
      {"regular pentagon", patch_gon(5), pentagon_u, 0.0},
      {"square of the 4-sided domain", patch_gon(4), 0.0, 0.0},
      // The middle vertex of a triangle neighbours both extremes, so no cut has room in u
      // either.
      {"triangle thinner than tol in v",
       {{0, 0}, {1, 0.2 * g_direction_tolerance}, {2, 0}},
       g_unset_double,
       g_unset_double},
      {"quadrilateral thinner than tol in v",
       {{0, 0}, {1, 0}, {2, 0.2 * g_direction_tolerance}, {0.5, 0.1 * g_direction_tolerance}},
       0.75,
       g_unset_double},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ParamPolygon> polygon = polygon_of(c.polygon);
    Param2 split;
    polygon->split_position(&split);
    // The unset value is assigned and not computed, so it is compared exactly, while a real
    // position gets a tolerance. In the thin quadrilateral u is still cut at 0.75, halfway between
    // the vertices at 0.5 and 1 that lie between the extremes 0 and 2.
    if (c.u == g_unset_double)
      EXPECT_EQ(split.u, g_unset_double);
    else
      EXPECT_NEAR(split.u, c.u, 1e-12);
    if (c.v == g_unset_double)
      EXPECT_EQ(split.v, g_unset_double);
    else
      EXPECT_NEAR(split.v, c.v, 1e-12);
  }
  EXPECT_NEAR(pentagon_u, (1.0 - 0.381966) / 2.0, 1e-6);
}

TEST(ParamPolygonTest, StartAtAxisCornerRotatesTheList) {
  // A trapezoid: the first vertex met with an edge along each axis is (0, 1); (0, 0) would
  // qualify too.
  std::unique_ptr<ParamPolygon> trapezoid = polygon_of({{1, 0}, {0.5, 1}, {0, 1}, {0, 0}});
  // The vertices (1, 0) and (0.5, 1) each have one slanted edge and are passed over. Only the head
  // of the list moves, so the cycle stays the same.
  EXPECT_EQ(trapezoid->start_at_axis_corner(), 1);
  const std::vector<Param2> points = points_of(*trapezoid);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0].u, 0.0);
  EXPECT_EQ(points[0].v, 1.0);
  expect_cycle(*trapezoid, {{1, 0}, {0.5, 1}, {0, 1}, {0, 0}});

  // No edge of the diamond is parallel to an axis, so the call returns 0 and the list still starts
  // at (1, 0).
  std::unique_ptr<ParamPolygon> diamond = polygon_of({{1, 0}, {0, 1}, {-1, 0}, {0, -1}});
  EXPECT_EQ(diamond->start_at_axis_corner(), 0);
  EXPECT_EQ(points_of(*diamond)[0].u, 1.0);
  EXPECT_EQ(diamond->vertex_count(), 4);
}

TEST(ParamPolygonTest, NeighboursAndEdgesCloseTheChain) {
  std::unique_ptr<ParamPolygon> square(
      ParamPolygon::from_box(ParamBox(Interval(0.0, 1.0), Interval(0.0, 2.0))));
  ParamPointNode *a = square->first;
  ParamPointNode *d = a->next->next->next;
  // The last vertex connects back to the first, both ways.
  EXPECT_EQ(square->node_before(a), d);
  EXPECT_EQ(square->node_before(a->next), a);
  EXPECT_EQ(square->node_before(d), a->next->next);
  const Param2 after_last = square->next_point(d);
  EXPECT_EQ(after_last.u, 0.0);
  EXPECT_EQ(after_last.v, 0.0);
  // The edges sum to zero and their lengths are the box's perimeter.
  double du = 0.0, dv = 0.0, length = 0.0;
  const ParamPointNode *node = a;
  // The test comes after the body because the walk starts on the node it also ends on. next_node
  // must lead from the last vertex back to the first, or the loop would not end properly.
  do {
    Param2 from, to;
    square->edge(node, &from, &to);
    EXPECT_EQ(from.u, node->u);
    EXPECT_EQ(from.v, node->v);
    du += to.u - from.u;
    dv += to.v - from.v;
    length += std::hypot(to.u - from.u, to.v - from.v);
    node = square->next_node(node);
  } while (node != a);
  // The sides are whole numbers, so the sums cancel without rounding and can be compared exactly.
  EXPECT_EQ(du, 0.0);
  EXPECT_EQ(dv, 0.0);
  EXPECT_DOUBLE_EQ(length, 6.0);
  ParamPolygon empty;
  EXPECT_EQ(empty.node_before(nullptr), nullptr);
}

TEST(ParamPolygonTest, SplitAlongAnUnnormalisedDirection) {
  // The diagonal u = v of the unit square, given with length 5 sqrt 2: the left part is the
  // triangle above it, the right part the one below, each of half the area.
  std::unique_ptr<ParamPolygon> square(
      ParamPolygon::from_box(ParamBox(Interval(0.0, 1.0), Interval(0.0, 1.0))));
  std::unique_ptr<ParamPolygon> right(square->split_along(Param2(0.0, 0.0), ParamVec2(5.0, 5.0)));
  ASSERT_NE(right, nullptr);
  expect_cycle(*square, {{0, 0}, {1, 1}, {0, 1}});
  expect_cycle(*right, {{0, 0}, {1, 0}, {1, 1}});
  // The helper returns twice the area, so 1.0 stands for a triangle of area one half.
  EXPECT_NEAR(double_area(points_of(*square)), 1.0, 1e-14);
  EXPECT_NEAR(double_area(points_of(*right)), 1.0, 1e-14);
  // The cut u = 0.25 along (0, 3) is split_at_u's.
  std::unique_ptr<ParamPolygon> box(
      ParamPolygon::from_box(ParamBox(Interval(0.0, 1.0), Interval(0.0, 1.0))));
  // The point (0.25, 7) lies outside the box, since it only has to lie on the line and not on the
  // polygon.
  std::unique_ptr<ParamPolygon> rest(box->split_along(Param2(0.25, 7.0), ParamVec2(0.0, 3.0)));
  ASSERT_NE(rest, nullptr);
  expect_cycle(*box, {{0, 0}, {0.25, 0}, {0.25, 1}, {0, 1}});
  expect_cycle(*rest, {{0.25, 0}, {1, 0}, {1, 1}, {0.25, 1}});
  // A null direction is no line: the polygon stays whole.
  std::unique_ptr<ParamPolygon> none(box->split_along(Param2(0.1, 0.1), ParamVec2(0.0, 0.0)));
  ASSERT_NE(none, nullptr);
  // The returned part is empty but not null, and the box keeps the four vertices left by the cut
  // at u = 0.25.
  EXPECT_EQ(none->vertex_count(), 0);
  EXPECT_EQ(box->vertex_count(), 4);
}

}  // namespace
