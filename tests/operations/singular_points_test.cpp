/*
 * Checks the listing of a surface's singular points and the single-point query against positions
 * worked out by hand. Two small builders make cones and tori about one shared centre with their
 * axes along z. A table then runs every surface through both functions, so the list and the
 * yes-or-no answer must agree. A second test takes the torus whose radii are almost equal.
 */
#include "operations/singular_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/tolerance.h"
#include "runtime/vector_types.h"

namespace {

// Three different non-zero coordinates, so a result that drops the centre or mixes up the axes
// fails.
const Point3 CENTRE(1, 2, 3);

// The major vector's length, 2, is the radius at the centre; a zero sine gives a cylinder.
std::unique_ptr<SurfaceDef> cone(double sin_half_angle, double cos_half_angle) {
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  return std::make_unique<ConeDef>(&CENTRE, &normal, &major, 1.0, 1.0, sin_half_angle, cos_half_angle);
}

std::unique_ptr<SurfaceDef> torus(double major, double minor) {
  const Vector3 axis(0, 0, 1);
  return std::make_unique<TorusDef>(&CENTRE, &axis, major, minor);
}

TEST(SingularPoints, EachKindListsItsDegeneratePoints) {
  const double half = std::sqrt(0.5);
  struct Case {
    const char *what;
    std::unique_ptr<SurfaceDef> surface;
    std::vector<Point3> expected;
  };
  // Order counts, as points are compared by index: the sphere lists z = 3 + 2 first, the torus its
  // lower point, 3 - sqrt(25 - 9) = -1.
  Case cases[] = {
      {"sphere: the poles", std::make_unique<SphereDef>(&CENTRE, 2.0), {{1, 2, 5}, {1, 2, 1}}},
      {"reversed sphere: the same poles", std::make_unique<SphereDef>(&CENTRE, -2.0), {{1, 2, 5}, {1, 2, 1}}},
      {"spindle torus: +-sqrt(r^2 - R^2)", torus(3.0, 5.0), {{1, 2, -1}, {1, 2, 7}}},
      {"reversed spindle torus", torus(3.0, -5.0), {{1, 2, -1}, {1, 2, 7}}},
      {"ring torus: none", torus(5.0, 3.0), {}},
      {"cylinder: none", cone(0.0, 1.0), {}},
      // Apex C - (a B / A) N with a = 2, A = B.
      {"cone at 45 degrees: the apex", cone(half, half), {{1, 2, 1}}},
      {"plane: none", std::make_unique<PlaneDef>(), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Point3 points[2];
    const int count = surface_singular_points(c.surface.get(), points);
    // Stops here on a mismatch, since the loop below indexes the expected list by the returned
    // count.
    ASSERT_EQ(count, static_cast<int>(c.expected.size()));
    for (int i = 0; i < count; ++i) {
      EXPECT_NEAR(points[i].x, c.expected[i].x, 1e-12);
      EXPECT_NEAR(points[i].y, c.expected[i].y, 1e-12);
      EXPECT_NEAR(points[i].z, c.expected[i].z, 1e-12);
      EXPECT_TRUE(surface_is_singular_point(c.expected[i], c.surface.get()));
      // Two resolutions sideways from the axis is already too far to count as singular.
      const Point3 off(c.expected[i].x + 2 * g_resolution, c.expected[i].y, c.expected[i].z);
      EXPECT_FALSE(surface_is_singular_point(off, c.surface.get()));
    }
    EXPECT_FALSE(surface_is_singular_point(CENTRE, c.surface.get()));
  }
}

// Radii equal within the resolution: the tube meets the axis over a short stretch, of the order of
// the square root of the radius times the resolution.
TEST(SingularPoints, ATorusWithRadiiEqualWithinTheResolutionTouchesItsAxisNearTheCentre) {
  for (double scale : {1.0, 1e3}) {
    SCOPED_TRACE(scale);
    const double radius = 4.0 * scale;
    std::unique_ptr<SurfaceDef> surface = torus(radius, radius + 0.5 * g_resolution);
    Point3 points[2];
    ASSERT_EQ(surface_singular_points(surface.get(), points), 2);
    const double height = points[1].z - CENTRE.z;
    EXPECT_NEAR(points[0].z - CENTRE.z, -height, 1e-15);
    EXPECT_GT(height, 0.0);
    // This is sqrt((r - R)(r + R)) for radii a full resolution apart, though the torus is built
    // with half that difference, which would give sqrt(R * resolution).
    EXPECT_NEAR(height, std::sqrt(2.0 * radius * g_resolution), 1e-12 * scale);
  }
}

}  // namespace
