#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/named_option.h"
#include "surfint/general/ssi_spline_hints.h"
#include "tests/support/point_distance.h"
#include "tests/surfint/spline_pair_fixtures.h"

namespace {

// The plane z = 0.5 as a bicubic over [-1.5, 1.5]^2: (x, y) = (-1.5 + 3 u, -1.5 + 3 v).
SplineSurfaceDef flat_patch() {
  return SplineSurfaceDef(spline_pair_fixture::square_patch(1.5, 1, [](int, int) { return 0.5; }));
}

std::vector<Point3> positions(IntersectionPoint *list) {
  std::vector<Point3> out;
  for (const IntersectionPoint *p = list; p != nullptr; p = p->next) out.push_back(p->position);
  lib_free_intersection_points(list);
  return out;
}

TEST(SsiSplineHints, SphereGivesTheFootOfItsCentreWithItsParameters) {
  const SplineSurfaceDef patch = flat_patch();
  const Point3 centre(0.3, -0.6, -0.2);
  const SphereDef sphere(&centre, 0.9);
  IntersectionPoint *hint = ssi_sphere_spline_hints(&sphere, &patch);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->next, nullptr);
  EXPECT_LT(distance(hint->position, Point3(0.3, -0.6, 0.5)), 1e-9);
  EXPECT_NEAR(hint->surface_param.u, 1.8 / 3.0, 1e-9);
  EXPECT_NEAR(hint->surface_param.v, 0.9 / 3.0, 1e-9);
  EXPECT_EQ(hint->relation_before, 0);
  EXPECT_EQ(hint->relation_after, 0);
  lib_free_intersection_points(hint);
}

TEST(SsiSplineHints, ConeRulingThroughTheEndOfItsMajorAxis) {
  // The plane z = 0.5 + 0.1 x.
  const SplineSurfaceDef patch(spline_pair_fixture::square_patch(1.5, 1, [](int i, int) {
    return 0.5 + 0.1 * (-1.5 + i);
  }));
  const Point3 centre(0.1, 0.2, 0.0);
  const UnitVector3 axis(0, 0, 1);
  const Vector3 major(0.5, 0, 0);
  struct Case {
    const char *name;
    double half_angle;
  };
  // The ruling from (0.6, 0.2, 0) leans out by the half angle a: (0.6 + t sin a, 0.2, t cos a)
  // meets the plane at t = 0.56 / (cos a - 0.1 sin a); a cylinder's runs along its axis.
  for (const Case &c : {Case{"cylinder", 0.0}, Case{"cone of 30 degrees", std::numbers::pi / 6}}) {
    SCOPED_TRACE(c.name);
    const ConeDef cone(&centre, &axis, &major, 1.0, 1.0, std::sin(c.half_angle), std::cos(c.half_angle));
    const std::vector<Point3> hints = positions(ssi_cone_spline_hints(&cone, &patch));
    ASSERT_EQ(hints.size(), 1u);
    const double t = 0.56 / (std::cos(c.half_angle) - 0.1 * std::sin(c.half_angle));
    EXPECT_LT(distance(hints[0], Point3(0.6 + t * std::sin(c.half_angle), 0.2, t * std::cos(c.half_angle))), 1e-7);
  }
}

// The cylinder's ruling crosses a patch whose box has no thickness, which the line search takes.
TEST(SsiSplineHints, CylinderRulingAcrossAFlatPatch) {
  const SplineSurfaceDef patch = flat_patch();
  const Point3 centre(0.1, 0.2, -1.0);
  const UnitVector3 axis(0, 0, 1);
  const Vector3 major(0, 0.4, 0);
  const ConeDef cylinder(&centre, &axis, &major, 1.0, 1.0, 0.0, 1.0);
  const std::vector<Point3> hints = positions(ssi_cone_spline_hints(&cylinder, &patch));
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_LT(distance(hints[0], Point3(0.1, 0.6, 0.5)), 1e-9);
}

TEST(SsiSplineHints, TorusSpineCrossingsAheadOfItsAxisCrossing) {
  const SplineSurfaceDef patch = flat_patch();
  // The axis leans in the x-z plane through (0, 0, 0.5): it crosses the patch there, and the
  // spine circle of radius 1 crosses it at (0, +-1, 0.5).
  const Point3 centre(0, 0, 0.5);
  const Vector3 axis(std::sqrt(0.5), 0, std::sqrt(0.5));
  const Point3 on_axis(0, 0, 0.5);
  struct Case {
    const char *name;
    double minor;
    std::vector<Point3> spine;
  };
  const Case cases[] = {
      {"ring torus", 0.25, {Point3(0, 1, 0.5), Point3(0, -1, 0.5)}},
      {"horn torus: axis only", 1.2, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TorusDef torus(&centre, &axis, 1.0, c.minor);
    const std::vector<Point3> hints = positions(ssi_torus_spline_hints(&torus, &patch));
    ASSERT_EQ(hints.size(), c.spine.size() + 1);
    EXPECT_LT(distance(hints.back(), on_axis), 1e-7);
    for (const Point3 &expected : c.spine) {
      const bool found = distance(hints[0], expected) < 1e-7 || distance(hints[1], expected) < 1e-7;
      EXPECT_TRUE(found) << expected.x << " " << expected.y << " " << expected.z;
    }
  }
}

TEST(SsiSplineHints, TorusSeedsOffOnlyWhileABooleanOptionIsOn) {
  const SplineSurfaceDef patch = flat_patch();
  const Point3 centre(0, 0, 0.5);
  const Vector3 axis(std::sqrt(0.5), 0, std::sqrt(0.5));
  const TorusDef torus(&centre, &axis, 1.0, 0.25);
  NamedOption seeds_off(SSI_TORUS_SEEDS_OFF_NAME, 1);
  EXPECT_EQ(ssi_torus_spline_hints(&torus, &patch), nullptr);
  seeds_off.set_int(0);
  EXPECT_EQ(positions(ssi_torus_spline_hints(&torus, &patch)).size(), 3u);
  // An integer option is no boolean: off.
  seeds_off.set_int(2);
  EXPECT_EQ(positions(ssi_torus_spline_hints(&torus, &patch)).size(), 3u);
}

}  // namespace
