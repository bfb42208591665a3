/*
 * Checks the small geometric services used when searching split pieces: box overlap and
 * containment with a slack, angles between vectors, and how far a spline's control net turns in
 * each direction. Results that the arithmetic gives exactly are compared exactly, the others
 * within a bound.
 */
#include "pointeval/evaluation/split_search_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

namespace {

TEST(SplitSearchServices, BoxesWithSlack) {
  const Box3 unit(Point3(0, 0, 0), Point3(1, 1, 1));
  const double tol = 1e-3;
  struct Case {
    Box3 other;
    double tol;
    int overlap;
  };
  // Boxes overlap when the gap on each axis is at most the slack. A gap of zero counts even with
  // no slack, a gap of 2e-3 fails against 1e-3, and 0.5e-3 passes. The last box overlaps in x and
  // y but ends at z = -1, so one axis is enough to separate them.
  const Case cases[] = {{Box3(Point3(1, 0, 0), Point3(2, 1, 1)), 0.0, 1},   // touching
                        {Box3(Point3(1 + 2 * tol, 0, 0), Point3(2, 1, 1)), tol, 0},
                        {Box3(Point3(1 + 0.5 * tol, 0, 0), Point3(2, 1, 1)), tol, 1},
                        {Box3(Point3(0.2, 0.2, -3), Point3(0.4, 0.4, -1)), 0.0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(box3_overlap_within(&unit, &c.other, c.tol), c.overlap);
    // The answer may not depend on which box comes first.
    EXPECT_EQ(box3_overlap_within(&c.other, &unit, c.tol), c.overlap);
  }
  const Point3 on_face(1, 0.5, 0.5), near(1 + 0.5 * tol, 0.5, 0.5), far(1 + 2 * tol, 0.5, 0.5);
  EXPECT_EQ(box3_contains_point_within(&unit, &on_face, 0.0), 1);
  EXPECT_EQ(box3_contains_point_within(&unit, &near, 0.0), 0);
  EXPECT_EQ(box3_contains_point_within(&unit, &near, tol), 1);
  EXPECT_EQ(box3_contains_point_within(&unit, &far, tol), 0);
  Point3 clamped, centre;
  const Point3 outside(2, -1, 0.5);
  // Each coordinate is clamped by itself: 2 comes down to 1, -1 goes up to 0, and 0.5 is already
  // inside.
  box3_clamp_point(&clamped, &unit, &outside);
  EXPECT_EQ(clamped.x, 1.0);
  EXPECT_EQ(clamped.y, 0.0);
  EXPECT_EQ(clamped.z, 0.5);
  box3_centre(&centre, &unit);
  EXPECT_EQ(centre.x, 0.5);
}

TEST(SplitSearchServices, Angles) {
  EXPECT_EQ(vec3_angle(Vector3(1, 0, 0), Vector3(2, 0, 0)), 0.0);
  EXPECT_NEAR(vec3_angle(Vector3(1, 0, 0), Vector3(0, 3, 0)), std::numbers::pi / 2, 1e-15);
  // The cosine is flat near a half turn, so a rounding of 1e-16 in it moves the angle by about
  // 1e-8; the bound is wider here for that reason.
  EXPECT_NEAR(vec3_angle(Vector3(1, 1, 0), Vector3(-1, -1, 0)), std::numbers::pi, 1e-7);
  EXPECT_EQ(vec3_angle_or_default(Vector3(1, 0, 0), Vector3(0, 0, 0)), UNKNOWN_DIRECTION_ANGLE);
  // Opposite directions count as parallel. In the next line the vectors are only about 1.6e-4
  // radians apart, and that is already too much.
  EXPECT_EQ(vec3_nearly_parallel(Vector3(1, 2, 3), Vector3(-2, -4, -6)), 1);
  EXPECT_EQ(vec3_nearly_parallel(Vector3(1, 2, 3), Vector3(1, 2, 3.001)), 0);
}

TEST(SplitSearchServices, NetTurning) {
  // A flat bilinear net does not turn.
  const double u_knots[] = {0, 0, 1, 1};
  const Point3 flat[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  SplineSurfaceData *plane = SplineSurfaceData::from_arrays(
      1, 0, 0, nullptr, 2, 1, 0, 0, nullptr, 2, flat, nullptr, 0.0, 4, u_knots, 4, u_knots,
      g_direction_tolerance);
  // Starting from -1 makes sure that the zeros expected below were really written by the call.
  double turn_u = -1, turn_v = -1;
  spline_net_turning(plane, &turn_u, &turn_v);
  EXPECT_EQ(turn_u, 0.0);
  EXPECT_EQ(turn_v, 0.0);
  SplineSurfaceData::destroy(&plane);
  // A quarter bend in the rows of a net: the rows turn by the bend, the columns not at all.
  const double knots3[] = {0, 0, 0, 1, 1, 1};
  Point3 bent[6];
  // The legs of this row are (0, 1, 0) and (-1, 0, 0), a quarter turn apart. Each column has just
  // two points and so a single leg, which cannot turn.
  const Point3 row[3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) bent[i * 2 + j] = Point3(row[i].x, row[i].y, 2.0 * j);
  SplineSurfaceData *bend = SplineSurfaceData::from_arrays(
      2, 0, 0, nullptr, 3, 1, 0, 0, nullptr, 2, bent, nullptr, 0.0, 6, knots3, 4, u_knots,
      g_direction_tolerance);
  spline_net_turning(bend, &turn_u, &turn_v);
  EXPECT_NEAR(turn_u, std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(turn_v, 0.0);
  SplineSurfaceData::destroy(&bend);
  // A surface closed around turns a full turn that way.
  SplineSurfaceData *sphere = splgeom::sphere_holder(1.0);
  spline_net_turning(sphere, &turn_u, &turn_v);
  EXPECT_NEAR(turn_v, 2 * std::numbers::pi, 1e-12);
  EXPECT_EQ(turn_u, 0.0);
  SplineSurfaceData::destroy(&sphere);
}

}  // namespace
