// The cone's own facts: the circular cone's closed forms, the apex, cylinder curvatures, rings and
// rulings, the u range of a box, points beyond the apex and the radial projection onto a cylinder.

#include "geometry/surfaces/cone_def.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "surface_test_support.h"

namespace {

using surface_test::at;
using surface_test::expect_point_near;
using surface_test::expect_vector_near;

constexpr double TIGHT = 1e-12;
const Point3 k_origin(0, 0, 0);
const UnitVector3 k_up(0, 0, 1);

ConeDef circular_cone(double radius, double a, double b, double ratio = 1.0) {
  const Vector3 major(radius, 0, 0);
  return ConeDef(&k_origin, &k_up, &major, ratio, 0.0, a, b);
}

TEST(ConeDef, ClosedFormsOfACircularCone) {
  const double a = 2.0;
  const ConeDef cone = circular_cone(a, 0.6, 0.8);
  for (double v : {-2.0, 0.0, 1.0}) {
    expect_point_near(at(cone, 0, v), Point3(a * std::cos(v), a * std::sin(v), 0), TIGHT);
    Vector3 d1[2];
    const Param2 uv(0, v);
    cone.evaluate(&uv, nullptr, d1, nullptr);
    EXPECT_NEAR(vec3_length(d1[0]), a, TIGHT);
  }
  expect_point_near(at(cone, -1 / 0.6, 0.4), Point3(0, 0, -4 * a / 3), 1e-12);
  Point3 apex;
  expect_point_near(*cone.apex(&apex), Point3(0, 0, -4 * a / 3), TIGHT);
  UnitVector3 n;
  const Param2 uv(0, 0);
  cone.normal_at_param(&n, &uv);
  expect_vector_near(n, Vector3(0.8, 0, -0.6), TIGHT);
  EXPECT_EQ(cone.is_left_handed(), 1);
}

TEST(ConeDef, TheApexIsTheOnlyDegenerateRing) {
  const ConeDef cone = circular_cone(2.0, 0.6, 0.8);
  const double apex_u = -1 / 0.6;
  EXPECT_EQ(cone.is_degenerate_at_u(apex_u), 1);
  EXPECT_EQ(cone.is_degenerate_at_u(apex_u + 1e-9), 0);
  EXPECT_EQ(cone.iso_curve_at_u(apex_u), nullptr);
  std::unique_ptr<CurveDef> ring(cone.iso_curve_at_u(0.5));
  ASSERT_NE(ring, nullptr);
  const EllipseDef &e = static_cast<const EllipseDef &>(*ring);
  expect_vector_near(e.normal, k_up, TIGHT);
  EXPECT_EQ(e.ratio, 1.0);
  std::unique_ptr<CurveDef> ruling(cone.iso_curve_at_v(0.7));
  for (double t : {-1.0, 0.0, 0.5}) {
    Point3 p;
    expect_point_near(*ring->point_at(&p, t, 0, 0), at(cone, 0.5, t), 1e-12);
    expect_point_near(*ruling->point_at(&p, t, 0, 0), at(cone, t, 0.7), 1e-12);
  }
  const ConeDef cylinder = circular_cone(2.0, 0.0, 1.0);
  for (double u : {-1 / 0.6, 0.0, 1e6}) EXPECT_EQ(cylinder.is_degenerate_at_u(u), 0);
}

TEST(ConeDef, ACylinderHasCurvaturesZeroAndOneOverItsRadius) {
  for (double b : {1.0, -1.0}) {
    SCOPED_TRACE(b);
    const ConeDef cylinder = circular_cone(2.5, 0.0, b);
    for (double u : {-3.0, 0.0, 4.0}) {
      double k1, k2;
      UnitVector3 dir1;
      const Param2 uv(u, 0.9);
      cylinder.curvatures_at_param(&uv, &dir1, &k1, nullptr, &k2);
      EXPECT_NEAR(k1, 0.0, TIGHT);
      EXPECT_NEAR(k2, b / 2.5, TIGHT);
      expect_vector_near(dir1, Vector3(0, 0, b), TIGHT);
    }
  }
}

TEST(ConeDef, ACircularCylinderProjectsRadially) {
  // Each cylinder about an axis through C along N; its projections against the radial closed form:
  // the foot a radius out from the axis point of p, the normal along that radial line (outward
  // when B > 0), and parameters that evaluate back to the foot.
  struct Case {
    const char *name;
    Point3 centre;
    Vector3 axis, major;
    double a, b;
    bool reflected;
  };
  const Case cases[] = {
      {"about z", {0, 0, 0}, {0, 0, 1}, {2.5, 0, 0}, 0.0, 1.0, false},
      {"turned inward", {0, 0, 0}, {0, 0, 1}, {2.5, 0, 0}, 0.0, -1.0, false},
      {"tilted and moved", {1, -2, 3}, {1, 0, 0.3}, {0, 0.6, 0}, 0.0, 1.0, false},
      {"slope within the tolerance", {0, 0.2, 0}, {0, 1, 1}, {1, 0, 0}, 1e-13, 1.0, false},
      {"reflected", {1, -2, 3}, {1, 0, 0.3}, {0, 0.6, 0}, 0.0, 1.0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    UnitVector3 n;
    vec3_normalise(n, c.axis);
    ConeDef cylinder(&c.centre, &n, &c.major, 1.0, 0.0, c.a, c.b);
    if (c.reflected) {
      Transform mirror;
      transform_make_reflection(mirror, Vector3(0, 1, 1));
      cylinder.transform(&mirror);
    }
    const Point3 &centre = cylinder.base.centre;
    const UnitVector3 &axis = cylinder.base.normal;
    const double radius = vec3_length(cylinder.base.major_axis);
    const Vector3 offsets[] = {{3, 1, -2}, {0.1, -0.05, 40}, {-0.3, 0.2, 0.1}, {1e-6, 0, -7}};
    for (const Vector3 &offset : offsets) {
      Point3 p;
      point3_add_vec(p, centre, offset);
      Vector3 q, along, radial;
      point3_diff(q, p, centre);
      vec3_sub(radial, q, vec3_scale(along, vec3_dot(q, axis), axis));
      UnitVector3 out;
      vec3_normalise(out, radial);
      if (out.is_null()) continue;  // an offset along this case's axis
      Point3 expected;
      point3_add_vec(expected, centre, along);
      point3_add_vec(expected, expected, vec3_scale(radial, radius, out));
      Point3 foot;
      UnitVector3 normal;
      Param2 param;
      cylinder.project_point(&p, &foot, &normal, nullptr, nullptr, &param);
      expect_point_near(foot, expected, TIGHT);
      const double sense = c.b > 0.0 ? 1.0 : -1.0;
      expect_vector_near(normal, Vector3(sense * out.x, sense * out.y, sense * out.z), TIGHT);
      // A slope within the tolerance still bends the rulings by about A u a as evaluated.
      expect_point_near(at(cylinder, param.u, param.v), foot, 1e-10);
    }
    // On the axis every ruling is nearest: the foot is still a surface point.
    Point3 on_axis, foot;
    Vector3 step;
    point3_add_vec(on_axis, centre, vec3_scale(step, 1.5, axis));
    cylinder.project_point(&on_axis, &foot, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(cylinder.contains_point(&foot, 1e-12, nullptr, nullptr), 1);
    Vector3 d;
    EXPECT_NEAR(vec3_length(point3_diff(d, foot, on_axis)), radius, TIGHT);
  }
}

TEST(ConeDef, AReflectionNegatesTheSlopeAndKeepsThePoints) {
  ConeDef cone = circular_cone(2.0, 0.6, 0.8);
  const ConeDef before(cone);
  Transform mirror;
  transform_make_reflection(mirror, Vector3(0, 1, 1));
  cone.transform(&mirror);
  EXPECT_EQ(cone.sin_half_angle, -0.6);
  EXPECT_EQ(cone.cos_half_angle, 0.8);
  EXPECT_EQ(cone.mirrored, 1);
  Point3 p = at(before, 0.4, 1.2);
  expect_point_near(at(cone, 0.4, 1.2), point3_transform_in_place(p, &mirror), 1e-12);
}

TEST(ConeDef, TheURangeOfABoxNeverPassesTheApex) {
  const ConeDef cone = circular_cone(2.0, 0.6, 0.8);
  Interval range;
  cone.u_range(&range, nullptr);
  EXPECT_TRUE(range.is_empty());
  EXPECT_EQ(range.low, 1.0);
  EXPECT_EQ(range.high, 0.0);
  // A box from far below the apex to above the base: the range stops at the apex.
  const Box3 limit(Interval(-10, 10), Interval(-10, 10), Interval(-20, 4));
  cone.u_range(&range, &limit);
  EXPECT_NEAR(range.low, -1 / 0.6, TIGHT);
  EXPECT_NEAR(range.high, 4 / (2 * 0.8), TIGHT);
  // A box wholly beyond the apex holds none of the surface.
  const Box3 beyond(Interval(-1, 1), Interval(-1, 1), Interval(-20, -10));
  cone.u_range(&range, &beyond);
  EXPECT_TRUE(range.is_empty());
  // A wide cone is bounded by the farthest ring the box reaches.
  const ConeDef wide = circular_cone(1.0, 0.8, 0.6);
  const Box3 square(Interval(-3, 3), Interval(-4, 4), Interval(-1, 1));
  wide.u_range(&range, &square);
  EXPECT_NEAR(range.low, -1 / 0.8, TIGHT);
  EXPECT_NEAR(range.high, (5 - 1) / 0.8, TIGHT);
}

TEST(ConeDef, APointBeyondTheApexIsNotOnTheConeAndProjectsToTheApex) {
  const ConeDef cone = circular_cone(2.0, 0.6, 0.8);
  Point3 apex;
  cone.apex(&apex);
  // On the other nappe: the mirror image of a surface point through the apex.
  const Point3 p = at(cone, 1.0, 0.3);
  Vector3 d;
  Point3 other;
  point3_sub_vec(other, apex, point3_diff(d, p, apex));
  EXPECT_EQ(cone.contains_point(&other, 0.0, nullptr, nullptr), 0);
  Point3 foot;
  cone.project_point(&other, &foot, nullptr, nullptr, nullptr, nullptr);
  expect_point_near(foot, apex, 1e-12);
  UnitVector3 n;
  cone.normal_at_point(&n, &apex, nullptr);
  EXPECT_TRUE(n.is_null());
  cone.safe_normal_at_point(&n, &apex, nullptr);
  expect_vector_near(n, Vector3(0, 0, -1), TIGHT);
}

TEST(ConeDef, TheEllipticProjectionSettlesFromFarAway) {
  const ConeDef cone = circular_cone(2.0, 0.3, 0.95, 0.4);
  for (const Point3 &p : {Point3(30, -20, 5), Point3(0.1, 0.2, 3), Point3(-4, 7, -1)}) {
    Point3 foot;
    const int code =
        raised_code([&] { cone.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr); });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(cone.contains_point(&foot, 1e-7, nullptr, nullptr), 1);
  }
}

TEST(ConeDef, AShearIsRefusedByTheBase) {
  ConeDef cone = circular_cone(2.0, 0.6, 0.8);
  const ConeDef before(cone);
  Transform shear;
  transform_make_scaling_xyz(shear, 1, 2, 1);
  EXPECT_EQ(raised_code([&] { cone.transform(&shear); }), MSG_TRANSFORM_SHEAR_UNIT_VECTOR);
  EXPECT_EQ(cone.equals(&before), 1);
}

}  // namespace
