#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "runtime/values/intersection_point.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/support/point_distance.h"

namespace {

// A patch flat in z has a box of no thickness: an unbounded line through it still finds its
// crossing, whatever the line's slope and scale.
TEST(CsiLineSpline, AnOpenLineCrossesAPatchWhoseBoxIsFlat) {
  const SplineSurfaceDef flat(csi_fixture::plane_patch());
  struct Case {
    const char *name;
    Vector3 direction;
    double scale;
  };
  const Case cases[] = {
      {"across the flat side", Vector3(0, 0, 1), 1.0},
      {"oblique", Vector3(1, 1, 2), 1.0},
      {"oblique at scale 3", Vector3(-1, 2, 2), 3.0},
      {"steep, reversed", Vector3(0.1, 0, -1), 0.5},
  };
  const Point3 on(0.3, 0.4, 0.0);
  for (const Case &c : cases) for (const double t0 : {0.0, 1.5, -0.7}) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(t0);
    Vector3 root_offset;
    const double length = std::sqrt(c.direction.x * c.direction.x + c.direction.y * c.direction.y +
                                    c.direction.z * c.direction.z);
    const UnitVector3 u(c.direction.x / length, c.direction.y / length, c.direction.z / length);
    // The root placed so that the line meets the patch at parameter t0.
    Point3 root;
    point3_sub_vec(root, on, vec3_scale(root_offset, c.scale * t0, u));
    const LineDef line(&root, &u, c.scale);
    CurveBounds open_ends(nullptr, 0.0, nullptr, 0.0);
    IntersectionPoint *hits = csi_intersect(&line, &flat, &open_ends, nullptr);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->next, nullptr);
    EXPECT_LT(distance(hits->position, on), 1e-9);
    EXPECT_NEAR(hits->parameter, t0, 1e-9);
    lib_free_intersection_points(hits);
  }
}

}  // namespace
