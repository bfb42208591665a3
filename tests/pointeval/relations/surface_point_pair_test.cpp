#include "pointeval/relations/surface_point_pair.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pointeval/evaluation/surface_adaptor.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"

namespace fx = surface_pair_fixture;

namespace {

double dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 minus(const Point3 &a, const Point3 &b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
double distance(const Point3 &a, const Point3 &b) {
  const Vector3 d = minus(a, b);
  return std::sqrt(dot(d, d));
}
bool finite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A pair whose points start at the feet of `start` on their surfaces.
SurfacePointPair pair_from(const fx::Surface &a, const fx::Surface &b, const Point3 &start) {
  SurfacePointPair pair(a.get(), b.get());
  pair.first.relax_to(start);
  pair.second.relax_to(start);
  return pair;
}

struct CircleCase {
  const char *name;
  fx::Surface (*first)();
  fx::Surface (*second)();
};

fx::Surface spline_plane() { return fx::spline(fx::spline_plane(0.0)); }
fx::Surface analytic_plane() { return fx::plane(Point3(0, 0, 0), Vector3(0, 0, 1)); }
fx::Surface spline_sphere() { return fx::spline_sphere(1.0); }
fx::Surface analytic_sphere() { return fx::sphere(Point3(0, 0, 0), 1.0); }

// The plane z = 0 meets the unit sphere in the unit circle; from near = (0.9, 0.1, 0.2) the pair
// must end where the plane through near across the circle cuts it: on the ray through (0.9, 0.1).
TEST(SurfacePointPairRelax, PlaneAndSphereEndOnTheCircleAcrossNear) {
  const CircleCase cases[] = {
      {"both parametric", spline_plane, spline_sphere},
      {"first parametric", spline_plane, analytic_sphere},
      {"second parametric", analytic_sphere, spline_plane},
      {"neither parametric", analytic_plane, analytic_sphere},
  };
  const Point3 near(0.9, 0.1, 0.2);
  const double r = std::sqrt(0.82);
  const Point3 truth(0.9 / r, 0.1 / r, 0.0);
  for (const CircleCase &c : cases) {
    SCOPED_TRACE(c.name);
    const fx::Surface a = c.first(), b = c.second();
    SurfacePointPair pair = pair_from(a, b, near);
    ASSERT_EQ(pair.relax(near), 1);
    pair.first.evaluate(0);
    pair.second.evaluate(0);
    EXPECT_LT(distance(pair.first.position, truth), g_resolution);
    EXPECT_LT(distance(pair.second.position, truth), g_resolution);
  }
}

// Two cylinders crossing at right angles: x^2 + y^2 = 1 and y^2 + z^2 = 0.64.
TEST(SurfacePointPairRelax, CrossingCylindersEndOnBoth) {
  const fx::Surface a = fx::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), 1.0);
  const fx::Surface b = fx::cylinder(Point3(0, 0, 0), UnitVector3(1, 0, 0), 0.8);
  const Point3 nears[] = {{0.7, 0.5, 0.6}, {-0.5, 0.7, -0.5}, {0.9, -0.2, 0.9}};
  for (const Point3 &near : nears) {
    SCOPED_TRACE(testing::Message() << near.x << " " << near.y << " " << near.z);
    SurfacePointPair pair = pair_from(a, b, near);
    ASSERT_EQ(pair.relax(near), 1);
    const Point3 p = pair.midpoint();
    EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 2 * g_resolution);
    EXPECT_NEAR(p.y * p.y + p.z * p.z, 0.64, 2 * g_resolution);
    // In the plane through near across the curve.
    const UnitVector3 t = pair.tangent();
    EXPECT_NEAR(dot(minus(p, near), t), 0.0, 1e-9);
  }
}

TEST(SurfacePointPairRelax, PointOnBothSurfacesStaysUnmoved) {
  const fx::Surface a = spline_plane();
  SurfacePoint probe(a.get(), Param2(0.7, 0.45));
  probe.evaluate(0);
  const Point3 p = probe.position;
  // A plane through p itself: d is exactly 0, and near = p makes the plane condition 0 too.
  const fx::Surface b = fx::plane(p, Vector3(0, 1, 0));
  SurfacePointPair pair(a.get(), b.get());
  pair.first.set_param(Param2(0.7, 0.45));
  ASSERT_EQ(pair.relax(p), 1);
  EXPECT_EQ(pair.first.uv.u, 0.7);
  EXPECT_EQ(pair.first.uv.v, 0.45);
}

TEST(SurfacePointPairRelax, ParallelSurfacesFailWithFinitePoints) {
  const CircleCase cases[] = {
      {"both parametric", spline_plane, [] { return fx::spline(fx::spline_plane(0.5)); }},
      {"first parametric", spline_plane, [] { return fx::plane(Point3(0, 0, 0.5), Vector3(0, 0, 1)); }},
      {"neither parametric", analytic_plane, [] { return fx::plane(Point3(0, 0, 0.5), Vector3(0, 0, 1)); }},
  };
  const Point3 near(0.3, -0.2, 0.25);
  for (const CircleCase &c : cases) {
    SCOPED_TRACE(c.name);
    const fx::Surface a = c.first(), b = c.second();
    SurfacePointPair pair = pair_from(a, b, near);
    EXPECT_EQ(pair.relax(near), 0);
    pair.first.evaluate(0);
    pair.second.evaluate(0);
    EXPECT_TRUE(finite(pair.first.position));
    EXPECT_TRUE(finite(pair.second.position));
  }
}

// Planes z = 0 and z = e x meet in the y axis. The space-point variant fixes its step limit at
// four times the larger first distance: from near the nearly parallel planes the steps stay too
// short to reach the axis, from farther away the first step lands on it.
TEST(SurfacePointPairRelax, SpaceStepLimitIsFixedByTheFirstDistances) {
  const double e = 1e-3;
  const fx::Surface a = analytic_plane();
  const fx::Surface b = fx::plane(Point3(0, 0, 0), Vector3(-e, 0, 1));
  const struct {
    double z;
    int result;
  } cases[] = {{0.5 * e, 0}, {0.5, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.z);
    const Point3 near(1.0, 0.3, c.z);
    SurfacePointPair pair = pair_from(a, b, near);
    ASSERT_EQ(pair.relax(near), c.result);
    const Point3 p = pair.midpoint();
    EXPECT_TRUE(finite(p));
    if (c.result == 1) {
      EXPECT_NEAR(p.x, 0.0, g_resolution);
      EXPECT_NEAR(p.y, 0.3, g_resolution);
      EXPECT_NEAR(p.z, 0.0, g_resolution);
    } else {
      // At most thirty steps of 4 e / sqrt(1 + e^2) each.
      EXPECT_GT(p.x, 1.0 - 30 * 4 * e);
    }
  }
}

// From the sphere's centre the distance data of the space point fail: 0 at once.
TEST(SurfacePointPairRelax, FailingDistanceEndsTheRelaxation) {
  const fx::Surface a = analytic_plane();
  const fx::Surface b = analytic_sphere();
  const Point3 centre(0, 0, 0);
  SurfacePointPair pair = pair_from(a, b, centre);
  EXPECT_EQ(pair.relax(centre), 0);
  EXPECT_TRUE(finite(pair.midpoint()));
}

// Far starts: the parameter steps are limited, and the relaxation still ends on the circle.
TEST(SurfacePointPairRelax, FarStartsConvergeUnderTheStepLimits) {
  const fx::Surface a = spline_plane();
  const fx::Surface b = spline_sphere();
  const Point3 nears[] = {{1.6, 1.2, 0.9}, {-0.2, 1.7, -0.8}};
  for (const Point3 &near : nears) {
    SCOPED_TRACE(testing::Message() << near.x << " " << near.y);
    SurfacePointPair pair = pair_from(a, b, near);
    ASSERT_EQ(pair.relax(near), 1);
    const Point3 p = pair.midpoint();
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, g_resolution);
    EXPECT_NEAR(p.z, 0.0, g_resolution);
    // In the plane through near across the circle: on the ray through near's projection.
    EXPECT_NEAR(p.x * near.y - p.y * near.x, 0.0, 1e-8);
  }
}

// --- pair geometry ------------------------------------------------------------------------------

TEST(SurfacePointPairGeometry, TwoPlanesGiveTheirCrossProductAndNoCurvature) {
  const fx::Surface a = analytic_plane();
  const fx::Surface b = fx::plane(Point3(0, 0, 0), Vector3(1, 0, 0));
  SurfacePointPair pair = pair_from(a, b, Point3(0, 0.4, 0));
  const UnitVector3 t = pair.tangent();  // (0, 0, 1) x (1, 0, 0)
  EXPECT_NEAR(t.x, 0.0, 1e-15);
  EXPECT_NEAR(t.y, 1.0, 1e-15);
  EXPECT_NEAR(t.z, 0.0, 1e-15);
  const Vector3 k = pair.curvature_vector();
  EXPECT_NEAR(dot(k, k), 0.0, 1e-24);
}

TEST(SurfacePointPairGeometry, PlaneAcrossACylinderCurvesTowardsTheAxis) {
  for (double r : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(r);
    const fx::Surface a = fx::plane(Point3(0, 0, 1), Vector3(0, 0, 1));
    const fx::Surface b = fx::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), r);
    SurfacePointPair pair = pair_from(a, b, Point3(r, 0, 1));
    const Vector3 k = pair.curvature_vector();
    EXPECT_NEAR(k.x, -1.0 / r, 1e-12);
    EXPECT_NEAR(k.y, 0.0, 1e-12);
    EXPECT_NEAR(k.z, 0.0, 1e-12);
  }
}

// The spline plane z = h against the unit sphere: the circle of radius rho = sqrt(1 - h^2).
TEST(SurfacePointPairGeometry, SplineAndSphereGiveTheExactCircle) {
  for (double h : {0.0, 0.3, -0.6}) {
    for (bool spline_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << "h " << h << (spline_first ? " spline first" : " sphere first"));
      const fx::Surface plane = fx::spline(fx::spline_plane(h));
      const fx::Surface sphere = analytic_sphere();
      const double rho = std::sqrt(1.0 - h * h);
      const double phi = 0.4;
      const Point3 p(rho * std::cos(phi), rho * std::sin(phi), h);
      SurfacePointPair pair = spline_first ? pair_from(plane, sphere, p) : pair_from(sphere, plane, p);
      const UnitVector3 t = pair.tangent();
      const Vector3 k = pair.curvature_vector();
      // The circle's tangent up to orientation and its curvature vector towards its centre.
      EXPECT_NEAR(std::fabs(t.x * -std::sin(phi) + t.y * std::cos(phi)), 1.0, 1e-9);
      EXPECT_NEAR(k.x, -std::cos(phi) / rho, 1e-9);
      EXPECT_NEAR(k.y, -std::sin(phi) / rho, 1e-9);
      EXPECT_NEAR(k.z, 0.0, 1e-9);
    }
  }
}

TEST(SurfacePointPairGeometry, OverrideHidesTheCurvatureUntilRelaxed) {
  const fx::Surface a = spline_plane();
  const fx::Surface b = analytic_sphere();
  const Point3 p(1, 0, 0);
  SurfacePointPair pair = pair_from(a, b, p);
  const UnitVector3 imposed(1, 1, 0);
  ASSERT_NE(pair.set_tangent(imposed), nullptr);
  const UnitVector3 t = pair.tangent();
  EXPECT_EQ(t.x, imposed.x);
  EXPECT_EQ(t.y, imposed.y);
  EXPECT_TRUE(vector_is_unset(pair.curvature_vector()));
  SurfacePointPair copy(pair);
  ASSERT_NE(copy.tangent_override, nullptr);
  EXPECT_NE(copy.tangent_override, pair.tangent_override);
  ASSERT_EQ(pair.relax(p), 1);
  EXPECT_EQ(pair.tangent_override, nullptr);
  EXPECT_NEAR(std::fabs(pair.tangent().y), 1.0, 1e-9);
  EXPECT_NEAR(pair.curvature_vector().x, -1.0, 1e-9);
}

TEST(SurfacePointPairGeometry, TouchingSurfacesHaveNeitherTangentNorCurvature) {
  const fx::Surface a = spline_plane();
  const fx::Surface b = fx::sphere(Point3(0.2, 0.1, 1.0), 1.0);  // touches z = 0 at (0.2, 0.1, 0)
  SurfacePointPair pair = pair_from(a, b, Point3(0.2, 0.1, 0));
  EXPECT_TRUE(vector_is_unset(Vector3(pair.tangent())));
  EXPECT_TRUE(vector_is_unset(pair.curvature_vector()));
}

}  // namespace
