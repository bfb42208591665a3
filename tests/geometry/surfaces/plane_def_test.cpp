// The plane's own facts: its axes from the normal, the scaled u axis, ranges of a box, boxes,
// containment, iso-lines and the refusal of a normal without direction.

#include "geometry/surfaces/plane_def.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "surface_test_support.h"

namespace {

using surface_test::at;
using surface_test::expect_point_near;
using surface_test::expect_vector_near;

// Checks planes against coordinates worked out by hand, mostly on the plane z = 0, going from
// parameters to points and back. Several tests write root, normal or u_axis directly, so the axes
// must be derived from the fields as they stand at each use. The length of u_axis sets the scale
// of both parameters, and evaluation, projection, ranges and iso-lines have to agree on it. Boxes
// are empty until something bounds the plane, and a normal that gives no axes raises an error.
constexpr double TIGHT = 1e-12;
const Point3 k_origin(0, 0, 0);
const Vector3 k_z(0, 0, 1);

TEST(PlaneDef, AxesFromTheNormalAndTheReversedPlane) {
  PlaneDef plane(&k_origin, &k_z);
  expect_point_near(at(plane, 1, 2), Point3(1, 2, 0), TIGHT);
  EXPECT_EQ(plane.is_left_handed(), 0);
  plane.reverse();
  // Reversal keeps the point of each parameter pair and turns only the normal, so the plane
  // becomes left-handed.
  expect_point_near(at(plane, 1, 2), Point3(1, 2, 0), TIGHT);
  UnitVector3 n;
  const Param2 uv(1, 2);
  plane.normal_at_param(&n, &uv);
  expect_vector_near(n, Vector3(0, 0, -1), TIGHT);
  EXPECT_EQ(plane.is_left_handed(), 1);
}

TEST(PlaneDef, AScaledUAxisScalesTheParameters) {
  PlaneDef plane(&k_origin, &k_z);
  // The part along the normal, 0.5, is dropped: the direction in use is (2, 0, 0), and the v axis
  // takes the same length, (0, 2, 0).
  plane.u_axis = Vector3(2, 0, 0.5);
  Vector3 u;
  expect_vector_near(*plane.default_u_direction(&u), Vector3(2, 0, 0), TIGHT);
  Param2 uv;
  const Point3 p(4, 2, 7);
  // u is 4 / 2 = 2 and v is 2 / 2 = 1; the height 7 above the plane plays no part.
  plane.param_of_point(&uv, &p, nullptr);
  EXPECT_NEAR(uv.u, 2, TIGHT);
  EXPECT_NEAR(uv.v, 1, TIGHT);
  const Box3 limit(Interval(0, 4), Interval(-1, 1), Interval(-1, 1));
  Interval range;
  // The box runs from 0 to 4 in x, and with 2 units of length per u this gives 0 to 2.
  plane.u_range(&range, &limit);
  EXPECT_NEAR(range.low, 0, TIGHT);
  EXPECT_NEAR(range.high, 2, TIGHT);

  // Scaled by 3, the same relative point keeps its parameters.
  Transform scale;
  transform_make_scaling(scale, 3);
  plane.transform(&scale);
  // The u axis has grown with the plane to length 6, so 12 / 6 = 2 and 6 / 6 = 1 as before.
  const Point3 q(12, 6, 21);
  plane.param_of_point(&uv, &q, nullptr);
  EXPECT_NEAR(uv.u, 2, TIGHT);
  EXPECT_NEAR(uv.v, 1, TIGHT);
}

TEST(PlaneDef, AZeroUAxisEvaluatesWithTheDerivedUnitAxis) {
  PlaneDef plane;  // as restored from a file without the u axis
  plane.root = Point3(1, 1, 1);
  plane.normal = UnitVector3(0, 1, 0);
  Vector3 u;
  plane.default_u_direction(&u);
  EXPECT_NEAR(vec3_length(u), 1, TIGHT);
  EXPECT_NEAR(vec3_dot(u, plane.normal), 0, TIGHT);
  Param2 uv;
  // The test does not fix which perpendicular is chosen, so it goes from parameters to a point and
  // back.
  const Point3 p = at(plane, 0.5, -2);
  plane.param_of_point(&uv, &p, nullptr);
  EXPECT_NEAR(uv.u, 0.5, TIGHT);
  EXPECT_NEAR(uv.v, -2, TIGHT);
}

TEST(PlaneDef, AReflectionTogglesMirroredAndKeepsTheParametrisation) {
  const Point3 root(1, 2, 3);
  const Vector3 n = UnitVector3(1, 1, 0);
  PlaneDef plane(&root, &n);
  PlaneDef image(plane);
  Transform mirror;
  transform_make_reflection(mirror, Vector3(1, 0, 0));
  image.transform(&mirror);
  // A reflection turns the sense of normal x u axis. The flag makes up for that; without it the v
  // axis of the image would point the wrong way.
  EXPECT_EQ(image.mirrored, 1);
  Point3 p = at(plane, 0.3, -0.7);
  // The point is transformed in place and returned, which is why p is not const.
  expect_point_near(at(image, 0.3, -0.7), point3_transform_in_place(p, &mirror), TIGHT);
}

TEST(PlaneDef, ContainmentUsesAtLeastTheResolution) {
  PlaneDef plane(&k_origin, &k_z);
  const Point3 near(5, 5, 0.9 * g_resolution), far(5, 5, 2 * g_resolution);
  Param2 uv(-1, -1);
  // A tolerance of 0 is raised to the resolution: 0.9 of it passes and twice it fails, until a
  // larger tolerance is given.
  EXPECT_EQ(plane.contains_point(&near, 0.0, nullptr, &uv), 1);
  EXPECT_NEAR(uv.u, 5, TIGHT);
  EXPECT_EQ(plane.contains_point(&far, 0.0, nullptr, nullptr), 0);
  EXPECT_EQ(plane.contains_point(&far, 1e-6, nullptr, nullptr), 1);
}

TEST(PlaneDef, BoxesNeedARegionOrALimit) {
  PlaneDef plane(&k_origin, &k_z);
  Box3 box;
  plane.box_over(&box, nullptr, nullptr);
  EXPECT_TRUE(box.x.is_empty());
  plane.box_within(&box, nullptr, nullptr);
  EXPECT_TRUE(box.x.is_empty());
  const Box3 limit(Interval(-1, 2), Interval(0, 3), Interval(-5, 5));
  plane.box_within(&box, &limit, nullptr);
  EXPECT_NEAR(box.x.low, -1, TIGHT);
  EXPECT_NEAR(box.y.high, 3, TIGHT);
  // The limit's z from -5 to 5 shrinks to the single height the plane has within it.
  EXPECT_NEAR(box.z.low, 0, TIGHT);
  EXPECT_NEAR(box.z.high, 0, TIGHT);
}

TEST(PlaneDef, IsoLinesRunWithTheParameters) {
  const Point3 root(1, 2, 3);
  PlaneDef plane(&root, &k_z);
  // The lines must run at speed 3 too. The v axis is z x (0, 3, 0) = (-3, 0, 0), so (1, 0.5) lies
  // at (1 - 1.5, 2 + 3, 3) = (-0.5, 5, 3).
  plane.u_axis = Vector3(0, 3, 0);
  std::unique_ptr<CurveDef> along_u(plane.iso_curve_at_v(0.5));
  std::unique_ptr<CurveDef> along_v(plane.iso_curve_at_u(-2));
  ASSERT_NE(along_u, nullptr);
  ASSERT_NE(along_v, nullptr);
  for (double t : {-1.0, 0.0, 2.5}) {
    Point3 p;
    expect_point_near(*along_u->point_at(&p, t, 0, 0), at(plane, t, 0.5), 1e-12);
    expect_point_near(*along_v->point_at(&p, t, 0, 0), at(plane, -2, t), 1e-12);
  }
}

TEST(PlaneDef, ANormalWithoutDirectionIsRefused) {
  // The constructor leaves a zero normal alone; every use of the axes refuses it.
  const Vector3 zero(0, 0, 0);
  PlaneDef plane(&k_origin, &zero);
  const Param2 uv(1, 1);
  Point3 p;
  EXPECT_EQ(raised_code([&] { plane.point_at_param(&p, &uv); }), MSG_SURFACE_PLANE_ZERO_NORMAL);
  Param2 back;
  EXPECT_EQ(raised_code([&] { plane.param_of_point(&back, &k_origin, nullptr); }),
            MSG_SURFACE_PLANE_ZERO_NORMAL);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN makes every ordered comparison false, so a plain test for a length below some bound would
  // let this normal through.
  plane.normal = UnitVector3::from_unit_components(nan, nan, nan);
  EXPECT_EQ(raised_code([&] { plane.point_at_param(&p, &uv); }), MSG_SURFACE_PLANE_ZERO_NORMAL);
}

TEST(PlaneDef, FlatEverywhere) {
  const Vector3 n = UnitVector3(0, 3, 4);
  PlaneDef plane(&k_origin, &n);
  NormalCone cone;
  ParamBox region(Interval(0, 1), Interval(0, 1));
  // The normal is the same over the whole region, so the cone shrinks to its axis with a half
  // angle of exactly 0.
  plane.normal_cone(&cone, &region, 7, nullptr);
  expect_vector_near(cone.axis, Vector3(0, 0.6, 0.8), TIGHT);
  EXPECT_EQ(cone.half_angle, 0.0);
  EXPECT_EQ(cone.tag, 0);
  const UnitVector3 d(1, 0, 0);
  EXPECT_EQ(plane.curvature_across_at_point(&k_origin, &d, nullptr), 0.0);
  const Vector3 dir(1, 0, 0);
  EXPECT_EQ(plane.normal_curvature(&k_origin, &dir, nullptr), 0.0);
}

}  // namespace
