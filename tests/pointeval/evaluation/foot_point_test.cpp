#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "pointeval/relations/analytic_foot_point.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/settings/tolerance.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/pointeval/evaluation/box_adaptor.h"
#include "tests/pointeval/pointeval_fixtures.h"

using pointeval_fixture::SplineCase;

namespace {

Vector3 unit(const Vector3 &v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return Vector3(v.x / l, v.y / l, v.z / l);
}

TEST(FootPoint, PointsNearABicubicRelaxOntoTheirFeet) {
  for (const bool rational : {false, true}) {
    SCOPED_TRACE(rational);
    SplineCase s(pointeval_fixture::wavy_bicubic(rational));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> inner(0.1, 0.9), off(-0.1, 0.1);
    int failures = 0;
    for (int k = 0; k < 5000; ++k) {
      // p lies along the normal at a known foot, closer than any radius of curvature.
      const Param2 foot_uv(inner(random), inner(random));
      SurfacePoint at(&s.adaptor, foot_uv);
      Vector3 n;
      at.normal(n);
      at.evaluate(0);
      const double h = off(random);
      const Point3 p(at.position.x + h * n.x, at.position.y + h * n.y, at.position.z + h * n.z);
      SurfacePoint cold(&s.adaptor, g_unset_param2);
      if (cold.relax_to(p) != 1) {
        ++failures;
        continue;
      }
      cold.evaluate(1);
      const Vector3 d(p.x - cold.position.x, p.y - cold.position.y, p.z - cold.position.z);
      const double tangential = std::fmax(std::fabs(vec3_dot(unit(cold.Su), d)),
                                          std::fabs(vec3_dot(unit(cold.Sv), d)));
      if (tangential > 1e-10 || distance(cold.position, at.position) > g_resolution) ++failures;
    }
    EXPECT_EQ(failures, 0);
  }
}

TEST(FootPoint, NewtonCases) {
  SplineCase s(pointeval_fixture::wavy_bicubic(false));
  // On the surface at the current parameters: done at once, the parameters untouched.
  SurfacePoint on(&s.adaptor, 0.3, 0.6);
  on.evaluate(0);
  const Point3 p = on.position;
  EXPECT_EQ(on.foot_point_newton(p), 1);
  EXPECT_EQ(on.uv.u, 0.3);
  EXPECT_EQ(on.uv.v, 0.6);
  // A far start comes back within the step limits and still converges.
  SurfacePoint far(&s.adaptor, 0.95, 0.02);
  EXPECT_EQ(far.foot_point_newton(p), 1);
  EXPECT_LT(distance(far.position, p), g_resolution);
  // Points that are nowhere are refused.
  EXPECT_EQ(far.foot_point_newton(Point3(NAN, 0, 0)), 0);
  EXPECT_EQ(far.relax_to(Point3(0, INFINITY, 0)), 0);
  EXPECT_EQ(far.locate(Point3(0, 0, NAN)), 0);
  // A point far off the surface is not located, and the search ends.
  SurfacePoint lost(&s.adaptor, g_unset_param2);
  EXPECT_EQ(lost.locate(Point3(40, -30, 25)), 0);
  // A point on the surface known by its position finds its parameters through the tree.
  SurfacePoint found(&s.adaptor, p);
  EXPECT_EQ(found.locate(p), 1);
  EXPECT_NEAR(found.uv.u, 0.3, 1e-7);
  EXPECT_NEAR(found.uv.v, 0.6, 1e-7);
}

TEST(FootPoint, ACollapsedStartGoesToTheFrameMethod) {
  SplineCase s(pointeval_fixture::spline_cone(false));
  SurfacePoint target(&s.adaptor, 0.4, 0.3);
  target.evaluate(0);
  Vector3 n;
  target.normal(n);
  const Point3 p(target.position.x + 0.01 * n.x, target.position.y + 0.01 * n.y,
                 target.position.z + 0.01 * n.z);
  SurfacePoint apex(&s.adaptor, 0.0, 0.3);
  ASSERT_EQ(apex.classify(), SURFACE_POINT_U_LOW_SIDE);
  EXPECT_EQ(apex.foot_point_newton(p), 1);
  EXPECT_LT(distance(apex.position, target.position), 1e-7);
}

TEST(FootPoint, AnalyticSurfacesInClosedForm) {
  // On an analytic surface the point becomes known by its position.
  const Point3 centre(1, 2, 3);
  SphereDef sphere(&centre, 2.0);
  AnalyticSurfaceAdaptor round(&sphere, nullptr);
  SurfacePoint q(&round, Point3(0, 0, 0));
  EXPECT_EQ(q.foot_point_newton(Point3(1, 2, 10)), 1);
  EXPECT_EQ(q.level, 0);
  EXPECT_EQ(q.uv.u, g_unset_double);
  EXPECT_LT(distance(q.position, Point3(1, 2, 5)), 1e-12);

  // The elliptic cylinder of semi-axes 2 and 1 about z.
  const Point3 origin(0, 0, 0);
  const UnitVector3 z(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const ConeDef cylinder(&origin, &z, &major, 0.5, 1.0, 0.0, 1.0);
  for (const double height : {-1.5, 0.0, 2.25}) {
    SCOPED_TRACE(height);
    Point3 foot;
    const Point3 p(3, 0, height);
    analytic_foot_point(&foot, &cylinder, &p, &p);
    EXPECT_LT(distance(foot, Point3(2, 0, height)), 1e-9);
    const Point3 other_side(-3, 0, height);
    analytic_foot_point(&foot, &cylinder, &other_side, &other_side);
    EXPECT_LT(distance(foot, Point3(-2, 0, height)), 1e-9);
  }
}

TEST(FootPoint, EllipticConeFeetMatchDenseSampling) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 z(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const double angle = 0.3;
  const ConeDef cone(&origin, &z, &major, 0.6, 1.0, std::sin(angle), std::cos(angle));
  const Point3 points[] = {{2.5, 0.3, 0.4}, {-1.0, 1.5, 1.0}, {0.4, -2.0, -0.5},
                           {3.0, 3.0, 2.0}, {-2.2, -0.1, 0.1}};
  for (const Point3 &p : points) {
    SCOPED_TRACE(p.x);
    Point3 foot;
    analytic_foot_point(&foot, &cone, &p, &p);
    // The foot is on the cone, and no sample of the cone is nearer.
    EXPECT_EQ(cone.contains_point(&foot, 1e-9, nullptr, nullptr), 1);
    double nearest = g_unset_double;
    constexpr int RULING = 400, AROUND = 800;
    for (int i = 0; i <= RULING; ++i)
      for (int j = 0; j < AROUND; ++j) {
        const Param2 uv(-2.0 + 4.0 * i / RULING, 2 * std::numbers::pi * j / AROUND);
        Point3 q;
        cone.point_at_param(&q, &uv);
        nearest = std::fmin(nearest, distance(q, p));
      }
    EXPECT_LE(distance(foot, p), nearest + 1e-12);
    EXPECT_GT(distance(foot, p), nearest - 0.02);
  }
}

}  // namespace
