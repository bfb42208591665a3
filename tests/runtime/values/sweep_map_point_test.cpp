/*
 * Each row slides a point along a direction until it meets a plane, once into a separate output
 * and once with the output aliasing the input. Both results must land within 1e-12 of the expected
 * point.
 */
#include <gtest/gtest.h>

#include "runtime/values/sweep_map_point.h"
#include "runtime/settings/tolerance.h"
#include "tests/support/point_distance.h"

namespace {

TEST(SweepMapPoint, PointsTravelAlongTheDirectionOntoThePlane) {
  struct Case {
    const char *name;
    Point3 point;
    SweepSurfaceRecord plane;
    Vector3 direction;
    Point3 expect;
  };
  const UnitVector3 up(0, 0, 1);
  const UnitVector3 slanted(1, 0, 1);
  // The sign and length of the direction only set the step: in the second row the point is 3 above
  // the plane, so it moves by -1 times (0, 0, 3).
  const Case cases[] = {
      {"straight up", {1, 2, 0}, {{0, 0, 5}, up}, {0, 0, 1}, {1, 2, 5}},
      {"backwards along the direction", {1, 2, 8}, {{0, 0, 5}, up}, {0, 0, 3}, {1, 2, 5}},
      {"oblique", {0, 0, 0}, {{0, 0, 4}, up}, {1, 1, 2}, {2, 2, 4}},
      // x + z = 2 along -x from (5, 1, 0): x = 2.
      {"slanted plane", {5, 1, 0}, {{1, 0, 1}, slanted}, {-3, 0, 0}, {2, 1, 0}},
      {"already on the plane", {3, -1, 5}, {{0, 0, 5}, up}, {0, 1, 1}, {3, -1, 5}},
      // A direction parallel to the plane never reaches it.
      {"parallel", {1, 2, 0}, {{0, 0, 5}, up}, {1, 1, 0}, {1, 2, 0}},
      {"zero direction", {1, 2, 0}, {{0, 0, 5}, up}, {0, 0, 0}, {1, 2, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 out;
    EXPECT_EQ(&sweep_map_point(out, c.point, c.plane, SweepDirectionRecord{c.direction}), &out);
    EXPECT_LT(distance(out, c.expect), 1e-12);
    // The output may be the input.
    Point3 in_place = c.point;
    sweep_map_point(in_place, in_place, c.plane, SweepDirectionRecord{c.direction});
    EXPECT_LT(distance(in_place, c.expect), 1e-12);
  }
}

}  // namespace
