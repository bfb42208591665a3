/*
 * Checks sweep_segment_side_edges on closed, straight-sided profiles drawn in the plane z = 0.
 * Each test builds a wire body with polyline_body, offsets it outwards, and compares the length
 * and signed area that measure_wire integrates from the resulting curves with closed-form values.
 * Piece counts by curve kind show how the corners were filled. The later tests cover a body with
 * two wires and a body that carries a transform.
 */
#include "operations/offsets/offset_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/topology/body.h"
#include "model/topology/transform_entity.h"
#include "model/topology/wire.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/offsets/offset_profile_support.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using OffsetProfileTest = RolledBackStepTest;
using offset_profile_support::count_of_kind;
using offset_profile_support::measure_wire;
using offset_profile_support::wire_count;
using offset_profile_support::wire_is_ring;
using topology_construction::polyline_body;

constexpr double PI = 3.14159265358979323846;
// For a counter-clockwise profile, travel x UP points outwards, so a positive distance enlarges
// it: the bottom side of a square travels along (1, 0, 0), and its cross product with UP is (0,
// -1, 0).
const Vector3 UP(0, 0, 1);

std::vector<Point3> square(double side, double x = 0.0) {
  return {{x, 0, 0}, {x + side, 0, 0}, {x + side, side, 0}, {x, side, 0}};
}

// A convex polygon of `count` corners at seeded angles on an ellipse about (cx, cy), counter-clockwise.
std::vector<Point3> convex_polygon(std::mt19937 &random, int count) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> angles;
  // Each angle falls in the first 80% of its own sector, so the angles ascend and neighbours stay
  // at least a fifth of a sector apart. Corners taken in that order on an ellipse always form a
  // convex polygon.
  for (int i = 0; i < count; ++i) angles.push_back(2.0 * PI * (i + 0.8 * unit(random)) / count);
  const double a = 1.0 + 2.0 * unit(random), b = 1.0 + 2.0 * unit(random);
  const double cx = 4.0 * unit(random) - 2.0, cy = 4.0 * unit(random) - 2.0;
  std::vector<Point3> corners;
  for (double angle : angles) corners.push_back(Point3(cx + a * std::cos(angle), cy + b * std::sin(angle), 0));
  return corners;
}

// Shoelace sum, positive for counter-clockwise corners; the modulo index adds the closing side.
// For the square of side 2 the four terms are 0, 4, 4 and 0, giving 8 / 2 = 4.
double polygon_area(const std::vector<Point3> &p) {
  double twice = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point3 &q = p[(i + 1) % p.size()];
    twice += p[i].x * q.y - p[i].y * q.x;
  }
  return 0.5 * twice;
}

double polygon_perimeter(const std::vector<Point3> &p) {
  double length = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point3 &q = p[(i + 1) % p.size()];
    length += std::hypot(q.x - p[i].x, q.y - p[i].y);
  }
  return length;
}

TEST_F(OffsetProfileTest, SquareOutwardsRoundsOrMitresItsCorners) {
  struct Case {
    double side, d;
    int mode;
    int lines, arcs;
    double length, area;
  };
  // For side s, arcs give length 4s + 2 PI d and area s^2 + 4sd + PI d^2, since four quarter
  // circles make one full circle. Mitres give a square of side s + 2d: with s = 2 and d = 0.5 that
  // is side 3, length 12, area 9.
  const Case cases[] = {
      {2.0, 0.5, OFFSET_CORNER_ARC, 4, 4, 8.0 + PI, 4.0 + 4.0 + PI * 0.25},
      {2.0, 1.0, OFFSET_CORNER_ARC, 4, 4, 8.0 + 2.0 * PI, 4.0 + 8.0 + PI},
      {2.0, 0.5, OFFSET_CORNER_MITRE, 4, 0, 12.0, 9.0},
      {2.0, 1.0, OFFSET_CORNER_MITRE, 4, 0, 16.0, 16.0},
      {1.0, 1e-3, OFFSET_CORNER_ARC, 4, 4, 4.0 + 2e-3 * PI, 1.0 + 4e-3 + PI * 1e-6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " d " << c.d << " mode " << c.mode);
    Body *result = sweep_segment_side_edges(polyline_body(square(c.side), true), c.d, UP, c.mode, 0);
    ASSERT_EQ(wire_count(result), 1);
    const Wire *wire = result->first_wire;
    EXPECT_TRUE(wire_is_ring(wire));
    EXPECT_EQ(wire->body, result);
    EXPECT_EQ(count_of_kind(wire, CURVE_LINE), c.lines);
    EXPECT_EQ(count_of_kind(wire, CURVE_ELLIPSE), c.arcs);
    const auto measure = measure_wire(wire);
    EXPECT_NEAR(measure.length, c.length, 1e-12);
    // The area is compared with its sign, so the result must also keep the profile's
    // counter-clockwise travel.
    EXPECT_NEAR(measure.area, c.area, 1e-12);
    EXPECT_EQ(result->transform, nullptr);
  }
}

TEST_F(OffsetProfileTest, ConvexPolygonsEncloseTheirOffsetRegion) {
  std::mt19937 random(55);
  for (int trial = 0; trial < 12; ++trial) {
    const std::vector<Point3> corners = convex_polygon(random, 3 + trial % 7);
    const double d = 0.05 + 0.1 * trial;
    SCOPED_TRACE(testing::Message() << "trial " << trial << " corners " << corners.size() << " d " << d);
    Body *result = sweep_segment_side_edges(polyline_body(corners, true), d, UP, OFFSET_CORNER_ARC, 0);
    ASSERT_EQ(wire_count(result), 1);
    // No crossing splits a piece: one line per side, one arc per corner.
    EXPECT_EQ(count_of_kind(result->first_wire, CURVE_LINE), static_cast<int>(corners.size()));
    EXPECT_EQ(count_of_kind(result->first_wire, CURVE_ELLIPSE), static_cast<int>(corners.size()));
    const double a = polygon_area(corners), p = polygon_perimeter(corners);
    const auto measure = measure_wire(result->first_wire);
    // The turning angles of a convex polygon add up to 2 PI, so its corner arcs together make one
    // circle of radius d, whatever the individual angles.
    EXPECT_NEAR(measure.length, p + 2.0 * PI * d, 1e-12);
    EXPECT_NEAR(measure.area, a + p * d + PI * d * d, 1e-12);
  }
}

TEST_F(OffsetProfileTest, EveryWireOfTheBodyIsOffset) {
  // The second wire made goes first in the profile's list; the result keeps the list's order.
  Body *profile = polyline_body(square(2.0), true);
  // This square spans x = 5 to 6, far enough from the first that the two offsets, ending at 2.5
  // and starting at 4.5, stay apart.
  polyline_body(square(1.0, 5.0), true, profile);
  Body *result = sweep_segment_side_edges(profile, 0.5, UP, OFFSET_CORNER_MITRE, 0);
  ASSERT_EQ(wire_count(result), 2);
  EXPECT_NEAR(measure_wire(result->first_wire).length, 8.0, 1e-12);
  EXPECT_NEAR(measure_wire(result->first_wire->next).length, 12.0, 1e-12);
  EXPECT_EQ(result->first_wire->next->body, result);
}

TEST_F(OffsetProfileTest, ThePlacementIsCopiedAndTheDirectionTakenIntoTheFrame) {
  // A quarter turn about x takes the profile's plane z = 0 to y = 0; the direction is given in the
  // world, not unit.
  Transform turn;
  transform_make_rotation(turn, PI / 2, UnitVector3(Vector3(1, 0, 0)));
  UnitVector3 world_up;
  unit3_transform(world_up, UnitVector3(UP), &turn);
  Body *profile = polyline_body(square(2.0), true);
  profile->set_transform(new TransformEntity(&turn));
  // The factor 3 shows that the direction's length must not scale the distance: an offset of 1.5
  // would give length 20 instead of 12.
  const Vector3 direction(3 * world_up.x, 3 * world_up.y, 3 * world_up.z);
  Body *result = sweep_segment_side_edges(profile, 0.5, direction, OFFSET_CORNER_MITRE, 0);
  ASSERT_NE(result->transform, nullptr);
  EXPECT_NE(result->transform, profile->transform);
  EXPECT_TRUE(transform_equal(*result->transform->transform(), turn));
  // measure_wire reads the curves without applying the body's transform, so the expected values
  // are those of the unturned square in its own xy plane.
  const auto measure = measure_wire(result->first_wire);
  EXPECT_NEAR(measure.length, 12.0, 1e-12);
  EXPECT_NEAR(measure.area, 9.0, 1e-12);
}

}  // namespace
