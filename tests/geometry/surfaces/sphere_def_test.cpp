// The sphere's own facts: closed-form points and normals, curvature 1/r, the poles, iso-circles,
// boxes and the refusal of a shear.

#include "geometry/surfaces/sphere_def.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/curves/curve_def.h"
#include "surface_test_support.h"

namespace {

using surface_test::at;
using surface_test::expect_point_near;
using surface_test::expect_vector_near;

// Compares spheres with values known in closed form, where u is the latitude and v the longitude,
// counted from x towards y. The sign of the radius carries the orientation: a negative one keeps
// the points but turns the normals inward and makes the curvatures negative. At the poles and the
// centre a point does not determine its parameters, so the caller's guess decides. Iso-circles and
// boxes are checked against the same parametrisation.
constexpr double PI = std::numbers::pi;
constexpr double TIGHT = 1e-12;
const Point3 k_origin(0, 0, 0);

TEST(SphereDef, ClosedFormPointsNormalsAndSense) {
  struct Case {
    double radius;
    double normal_x;
    int left_handed;
  };
  // At (0, 0) the derivatives point along z and y, and z x y = -x. The outward normal of radius 2
  // opposes this, so that sphere is left-handed; the inward normal of radius -2 agrees.
  const Case cases[] = {{2.0, 1.0, 1}, {-2.0, -1.0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.radius);
    const SphereDef sphere(&k_origin, c.radius);
    expect_point_near(at(sphere, 0, 0), Point3(2, 0, 0), TIGHT);
    expect_point_near(at(sphere, PI / 2, 0), Point3(0, 0, 2), TIGHT);
    expect_point_near(at(sphere, 0, PI / 2), Point3(0, 2, 0), TIGHT);
    UnitVector3 n;
    const Point3 p(2, 0, 0);
    sphere.normal_at_point(&n, &p, nullptr);
    expect_vector_near(n, Vector3(c.normal_x, 0, 0), TIGHT);
    EXPECT_EQ(sphere.is_left_handed(), c.left_handed);
  }
}

TEST(SphereDef, PrincipalCurvaturesAreOneOverTheRadius) {
  for (double radius : {2.0, -0.5}) {
    SCOPED_TRACE(radius);
    const Point3 centre(1, 2, 3);
    const SphereDef sphere(&centre, radius);
    for (double u : {-1.2, 0.0, 0.7}) {
      for (double v : {-2.0, 1.0}) {
        double k1, k2;
        const Param2 uv(u, v);
        sphere.curvatures_at_param(&uv, nullptr, &k1, nullptr, &k2);
        EXPECT_NEAR(k1, 1 / radius, TIGHT);
        EXPECT_NEAR(k2, 1 / radius, TIGHT);
        // The base's computation from the derivatives agrees.
        double d1, d2;
        // The qualified call bypasses the sphere's override. Its result passes through the
        // derivatives, hence the looser tolerance.
        sphere.SurfaceDef::curvatures_at_param(&uv, nullptr, &d1, nullptr, &d2);
        EXPECT_NEAR(d1, 1 / radius, 1e-9);
        EXPECT_NEAR(d2, 1 / radius, 1e-9);
      }
    }
  }
}

TEST(SphereDef, ThePolesTakeTheGuess) {
  const SphereDef sphere(&k_origin, 2.0);
  const Point3 above(0, 0, 5);
  Param2 uv;
  // The point lies on the axis above the sphere, so u is PI / 2 and any v would fit; without a
  // guess v becomes 0.
  sphere.param_of_point(&uv, &above, nullptr);
  EXPECT_NEAR(uv.u, PI / 2, TIGHT);
  EXPECT_EQ(uv.v, 0.0);
  const Param2 guess(1.0, 0.8);
  sphere.param_of_point(&uv, &above, &guess);
  EXPECT_EQ(uv.v, 0.8);
  EXPECT_EQ(sphere.is_degenerate_at_u(PI / 2), 1);
  EXPECT_EQ(sphere.is_degenerate_at_u(-PI / 2), 1);
  EXPECT_EQ(sphere.is_degenerate_at_u(1.0), 0);
  // The centre projects to the point of the guess.
  Point3 foot;
  // Every point of the sphere is equally near to the centre, so only the guess can select a foot.
  sphere.project_point(&k_origin, &foot, nullptr, nullptr, &guess, nullptr);
  expect_point_near(foot, at(sphere, 1.0, 0.8), TIGHT);
}

TEST(SphereDef, IsoCirclesRunWithTheParameters) {
  const Point3 centre(1, -1, 0.5);
  const SphereDef sphere(&centre, 1.5);
  // At a pole the circle of constant u shrinks to a point, and null is returned instead of a
  // curve.
  EXPECT_EQ(sphere.iso_curve_at_u(PI / 2), nullptr);
  std::unique_ptr<CurveDef> equator(sphere.iso_curve_at_u(0.0));
  std::unique_ptr<CurveDef> parallel(sphere.iso_curve_at_u(0.6));
  std::unique_ptr<CurveDef> meridian(sphere.iso_curve_at_v(-1.1));
  for (double t : {-2.0, 0.3, 1.4}) {
    Point3 p;
    // The iso-circle's parameter t must equal the free surface parameter, in start and in
    // direction, not merely trace the same circle.
    expect_point_near(*equator->point_at(&p, t, 0, 0), at(sphere, 0.0, t), 1e-12);
    expect_point_near(*parallel->point_at(&p, t, 0, 0), at(sphere, 0.6, t), 1e-12);
    expect_point_near(*meridian->point_at(&p, t, 0, 0), at(sphere, t, -1.1), 1e-12);
  }
}

TEST(SphereDef, ContainmentWithATolerance) {
  const SphereDef sphere(&k_origin, 2.0);
  const Point3 p(0, 0, 2.5);
  Param2 uv(-1, -1);
  // The point is 2.5 - 2 = 0.5 off the sphere, between the two tolerances tried.
  EXPECT_EQ(sphere.contains_point(&p, 0.6, nullptr, &uv), 1);
  EXPECT_NEAR(uv.u, PI / 2, TIGHT);
  EXPECT_EQ(uv.v, 0.0);
  EXPECT_EQ(sphere.contains_point(&p, 0.4, nullptr, nullptr), 0);
}

TEST(SphereDef, BoxesOfTheWholeSphereAndOfAHemisphere) {
  const SphereDef sphere(&k_origin, 2.0);
  Box3 box;
  sphere.box_over(&box, nullptr, nullptr);
  for (const Interval *axis : {&box.x, &box.y, &box.z}) {
    EXPECT_NEAR(axis->low, -2, TIGHT);
    EXPECT_NEAR(axis->high, 2, TIGHT);
  }
  // The region reaches from the equator to the pole: z starts at 0, while x and y keep their full
  // extent from the equator.
  const ParamBox upper(Interval(0, PI / 2), Interval(-PI, PI));
  sphere.box_over(&box, &upper, nullptr);
  EXPECT_NEAR(box.z.low, 0, 1e-12);
  EXPECT_NEAR(box.z.high, 2, 1e-12);
  EXPECT_NEAR(box.x.low, -2, 1e-12);
  EXPECT_NEAR(box.y.high, 2, 1e-12);
  // A region whose v interval lies a turn away still finds the extremes inside it.
  const ParamBox shifted(Interval(-0.5, 0.5), Interval(2 * PI - 0.5, 2 * PI + 0.5));
  sphere.box_over(&box, &shifted, nullptr);
  // The extreme at v = 2 * PI lies inside the region; its edges alone would reach only 2 *
  // cos(0.5) = 1.76.
  EXPECT_NEAR(box.x.high, 2, 1e-12);
}

TEST(SphereDef, AShearIsRefusedBeforeAnythingChanges) {
  SphereDef sphere(&k_origin, 2.0);
  Transform shear;
  // Doubling z alone would make an ellipsoid, which one radius cannot describe.
  transform_make_scaling_xyz(shear, 1, 1, 2);
  EXPECT_EQ(raised_code([&] { sphere.transform(&shear); }), MSG_SURFACE_SPHERE_SHEAR);
  // The refusal has to come before any field is written, so a caller that catches the error still
  // holds the old sphere.
  EXPECT_EQ(sphere.radius, 2.0);
}

}  // namespace
