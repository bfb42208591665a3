/*
 * Checks two constructions on ellipses: one moved and resized to pass through a given point, and
 * one projected onto a plane. Both tests judge the result by putting points into its implicit
 * equation, so they do not depend on how the result is parametrised or which way its axes point.
 */
#include "sweep/sweep_ellipses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/values/vector_types.h"

namespace {

// Where p sits against ellipse's implicit equation: 0 on the curve, and its height off the plane.
struct OnEllipse {
  double level;
  double height;
};

// Splits the offset from the centre into shares of the two half axes. Dividing by the squared
// length makes the tip of an axis read 1: on a circle of radius 2, a point 4 along the major axis
// gives x = 2 and level 3. The height along the normal is separate, because a point off the plane
// can still have level 0.
OnEllipse on_ellipse(const EllipseDef &ellipse, const Point3 &p) {
  Vector3 w;
  point3_diff(w, p, ellipse.centre);
  const double major = vec3_length(ellipse.major_axis);
  const Vector3 minor = ellipse.minor_axis();
  const double x = vec3_dot(w, ellipse.major_axis) / (major * major);
  const double y = vec3_dot(w, minor) / vec3_dot(minor, minor);
  return {x * x + y * y - 1.0, vec3_dot(w, ellipse.normal)};
}

Point3 point_at(const EllipseDef &ellipse, double t) {
  Point3 p;
  ellipse.evaluate(t, &p, nullptr, nullptr, 0, 0);
  return p;
}

TEST(SweepCircleThroughPoint, PassesThroughThePointAndKeepsTheShape) {
  struct Case {
    const char *name;
    double ratio;
    Point3 p;
  };
  const Case cases[] = {{"circle", 1.0, {3.0, 4.0, 5.0}},
                        {"ellipse", 0.5, {1.0, 2.0, -1.5}},
                        {"point on the axis level of the centre", 0.25, {-0.3, 0.2, 0.0}}};
  const Point3 centre{1.0, -2.0, 0.5};
  const UnitVector3 normal(0.0, 0.6, 0.8);
  const Vector3 major{2.0, 0.0, 0.0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const EllipseDef path(&centre, &normal, &major, c.ratio);
    EllipseDef out;
    // For the circle case the offset from centre to p is (2,6,4.5), of which 7.2 lies along the
    // normal. The centre moves by that much to (1,2.32,6.26), and the remaining (2,1.68,-1.26)
    // gives a radius of 2.9.
    sweep_circle_through_point(&out, &path, &c.p);
    const OnEllipse at_p = on_ellipse(out, c.p);
    EXPECT_NEAR(at_p.level, 0.0, 1e-12);
    EXPECT_NEAR(at_p.height, 0.0, 1e-12);
    EXPECT_EQ(out.ratio, c.ratio);
    EXPECT_NEAR(vec3_dot(out.normal, normal), 1.0, 1e-15);
    Vector3 shift;
    point3_diff(shift, out.centre, path.centre);
    Vector3 across;
    EXPECT_LT(vec3_length(vec3_cross(across, shift, normal)), 1e-12) << "the centre moves along the axis";
    // The bound grows with the new major axis because the cross product does so too.
    EXPECT_LT(vec3_length(vec3_cross(across, out.major_axis, major)), 1e-12 * vec3_length(out.major_axis));
  }
}

// The projected shape can change which half axis is longer. With the plane normal (0.8,0,0.6) the
// major axis of 2 shrinks to 1.2 while the minor axis of 1.8 keeps its length, so the result needs
// major 1.8 and ratio 2/3.
TEST(EllipseProjectToPlane, EveryProjectedPointLiesOnTheResult) {
  struct Case {
    const char *name;
    UnitVector3 ellipse_normal;
    Vector3 major;
    double ratio;
    UnitVector3 plane_normal;
  };
  const Case cases[] = {
      {"both axes tilted", UnitVector3(0.3, -0.4, 0.9), {1.7, 0.5, -0.35}, 0.45, UnitVector3(0.1, 0.2, 1.0)},
      {"major axis in the plane", UnitVector3(0.0, -0.6, 0.8), {3.0, 0.0, 0.0}, 0.7, g_z_axis},
      {"circle tilted to an ellipse", UnitVector3(0.0, 0.5, 1.0), {0.0, 0.0, 0.0}, 1.0, g_z_axis},
      {"projection turns minor into major", UnitVector3(0.0, 0.0, 1.0), {2.0, 0.0, 0.0}, 0.9,
       UnitVector3(0.8, 0.0, 0.6)},
      {"parallel planes keep the circle", g_z_axis, {1.5, 0.0, 0.0}, 1.0, g_z_axis},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 major = c.major;
    if (vec3_length(major) == 0.0) {  // a unit radius across the normal
      Vector3 raw;
      unit3_cross_vec(raw, c.ellipse_normal, g_x_axis);
      // Dividing by raw's length and multiplying by 2 gives a major axis of length 2, whatever the
      // length of the cross product. This needs a normal that is not parallel to x.
      vec3_scale(major, 2.0 / vec3_length(raw), raw);
    }
    const Point3 centre{0.5, 1.0, 2.0};
    const EllipseDef ellipse(&centre, &c.ellipse_normal, &major, c.ratio);
    // Kept away from the ellipse's centre, so the projection really moves the points even when the
    // planes are parallel.
    const Point3 root{0.0, 0.0, -1.0};
    const Vector3 plane_normal = c.plane_normal;
    const PlaneDef plane(&root, &plane_normal);
    EllipseDef out;
    ellipse_project_to_plane(&out, &ellipse, &plane);
    // A ratio above 1 would mean that the shorter half axis was stored as the major one.
    EXPECT_LE(out.ratio, 1.0);
    const int samples = 64;
    for (int i = 0; i < samples; ++i) {
      const Point3 p = point_at(ellipse, 2.0 * std::numbers::pi * i / samples);
      Vector3 off;
      point3_diff(off, p, root);
      Vector3 drop;
      Point3 q = p;
      // Takes off the point's distance from the plane along the plane's normal. With the normal
      // +z, a point at z = 2 is 3 above the root and lands at z = -1.
      point3_sub_vec_in_place(q, vec3_scale(drop, vec3_dot(off, plane.normal), plane.normal));
      const OnEllipse at_q = on_ellipse(out, q);
      EXPECT_NEAR(at_q.level, 0.0, 1e-12) << i;
      EXPECT_NEAR(at_q.height, 0.0, 1e-12) << i;
    }
  }
}

}  // namespace
