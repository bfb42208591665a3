// Whether two cones meet far out along a shared ruling direction, for circular and elliptic
// cones, reversed copies and cylinders, in both orders. The truth samples the rulings of one cone
// far from its apex and looks for a change of sign of the other cone's implicit equation.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/surfaces/cone_def.h"
#include "surfint/cone_pairs/cone_pair_asymptotes.h"
#include "tests/support/cone_shapes.h"

namespace {

using cone_shapes::PI;

// A cone with its apex at apex, opening along the unit axis, whose base one unit on is an ellipse
// with semi-axes tan(half angle) along major_dir and ratio times that across; half angle 0 makes a
// cylinder of radius 1.
ConeDef elliptic_cone(const Point3 &apex, const Vector3 &axis_in, const Vector3 &major_dir, double half_angle_deg,
                      double ratio) {
  const UnitVector3 axis(axis_in);
  const double alpha = half_angle_deg * PI / 180.0;
  const double radius = half_angle_deg == 0.0 ? 1.0 : std::tan(alpha);
  const Vector3 major(major_dir.x * radius, major_dir.y * radius, major_dir.z * radius);
  const Point3 centre(apex.x + axis.x, apex.y + axis.y, apex.z + axis.z);
  return ConeDef(&centre, &axis, &major, ratio, 1.0, std::sin(alpha), std::cos(alpha));
}

// The implicit equation of l's nappe: with h the height over the apex along the axis in units of
// the base's height, x and y the offsets across along the base's axes in units of its semi-axes,
// x^2 + y^2 - h^2, negative inside; everything behind the apex counts as outside.
double nappe_level(const ConeDef &l, const Point3 &p) {
  Point3 apex;
  l.apex(&apex);
  Vector3 off, to_base, minor;
  point3_diff(off, p, apex);
  const double h = vec3_dot(off, l.base.normal) / vec3_dot(point3_diff(to_base, l.base.centre, apex), l.base.normal);
  if (h <= 0.0) return 1.0;
  vec3_cross(minor, l.base.normal, l.base.major_axis);
  const double a2 = vec3_dot(l.base.major_axis, l.base.major_axis);
  const double x = vec3_dot(off, l.base.major_axis) / a2, y = vec3_dot(off, minor) / (a2 * l.base.ratio);
  return x * x + y * y - h * h;
}

// The far points of k's rulings change sides of l.
bool sampled_far_crossing(const ConeDef &k, const ConeDef &l) {
  constexpr double FAR = 1e4;
  constexpr int SAMPLES = 720;
  Point3 apex;
  k.apex(&apex);
  Vector3 minor;
  vec3_scale(minor, k.base.ratio, vec3_cross(minor, k.base.normal, k.base.major_axis));
  int sides[2] = {0, 0};
  for (int i = 0; i < SAMPLES; ++i) {
    const double v = 2.0 * PI * i / SAMPLES;
    Vector3 d(k.base.centre.x + std::cos(v) * k.base.major_axis.x + std::sin(v) * minor.x - apex.x,
              k.base.centre.y + std::cos(v) * k.base.major_axis.y + std::sin(v) * minor.y - apex.y,
              k.base.centre.z + std::cos(v) * k.base.major_axis.z + std::sin(v) * minor.z - apex.z);
    vec3_scale_in_place(d, FAR / vec3_length(d));
    Point3 far;
    point3_add_vec(far, apex, d);
    ++sides[nappe_level(l, far) > 0.0 ? 1 : 0];
  }
  return sides[0] > 0 && sides[1] > 0;
}

TEST(ConePairAsymptotes, SharedRulingDirectionsAreFoundForCircularAndEllipticCones) {
  const double t25 = 25.0 * PI / 180.0, t45 = 45.0 * PI / 180.0, t5 = 5.0 * PI / 180.0;
  const Point3 origin(0, 0, 0), beside(0.3, 0, 2);
  const Vector3 z(0, 0, 1), x(1, 0, 0), y(0, 1, 0);
  struct Case {
    const char *name;
    ConeDef k, l;
    bool runs_off;
  } cases[] = {
      {"circular cones whose direction cones overlap", elliptic_cone(origin, z, x, 30, 1),
       elliptic_cone(beside, {std::sin(t45), 0, std::cos(t45)}, y, 20, 1), true},
      {"circular cones apart", elliptic_cone(origin, z, x, 30, 1), elliptic_cone(beside, x, y, 20, 1), false},
      {"a circular direction cone inside the other", elliptic_cone(origin, z, x, 30, 1),
       elliptic_cone(beside, {std::sin(t5), 0, std::cos(t5)}, y, 10, 1), false},
      {"elliptic cone leaning towards its major axis", elliptic_cone(origin, z, x, 30, 0.3),
       elliptic_cone(beside, {std::sin(t25), 0, std::cos(t25)}, y, 10, 1), true},
      {"elliptic cone leaning towards its minor axis", elliptic_cone(origin, z, x, 30, 0.3),
       elliptic_cone(beside, {0, std::sin(t25), std::cos(t25)}, x, 10, 1), false},
      {"two elliptic cones crossing", elliptic_cone(origin, z, x, 40, 0.5),
       elliptic_cone(beside, {std::sin(t45), std::sin(t25), std::cos(t45)}, {0, 1, -std::sin(t25)}, 30, 0.6), true},
      {"a cone beside a moved copy", elliptic_cone(origin, z, x, 30, 1), elliptic_cone({2, 0, 0}, z, x, 30, 1), true},
      {"a cone and a copy moved up inside it", elliptic_cone(origin, z, x, 30, 1),
       elliptic_cone({1, 0, 4}, z, x, 30, 1), false},
      {"an elliptic cone beside a moved copy", elliptic_cone(origin, z, x, 30, 0.4),
       elliptic_cone({0, 2, 0.5}, z, x, 30, 0.4), true},
      {"a cylinder along a cone's inside", elliptic_cone(origin, z, x, 30, 1), elliptic_cone(beside, z, x, 0, 1),
       false},
  };
  for (const Case &c : cases) {
    ConeDef k_reversed, l_reversed;
    c.k.reversed(&k_reversed);
    c.l.reversed(&l_reversed);
    for (const bool reverse : {false, true}) {
      const ConeDef &k = reverse ? k_reversed : c.k, &l = reverse ? l_reversed : c.l;
      SCOPED_TRACE(testing::Message() << c.name << (reverse ? ", reversed" : ""));
      if (k.is_cylinder() == 0 && l.is_cylinder() == 0) {
        ASSERT_EQ(sampled_far_crossing(k, l), c.runs_off) << "the fixture";
        ASSERT_EQ(sampled_far_crossing(l, k), c.runs_off) << "the fixture";
      }
      EXPECT_EQ(cone_pair_runs_to_infinity(&k, &l), c.runs_off);
      EXPECT_EQ(cone_pair_runs_to_infinity(&l, &k), c.runs_off);
    }
  }
}

}  // namespace
