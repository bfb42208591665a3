// Normals and curvature against closed forms: a sphere patch and a plane.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/structured_exception.h"
#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

// The random parameters start at 0.05 to stay off u = 0, where the patch collapses to its pole.
TEST(SurfaceNormal, SpherePatchHasNormalCurvatureOneOverRadius) {
  const double R = 2.5;
  SplSurface *s = sphere_octant(R);
  ASSERT_NE(s, nullptr);
  Lcg rng;
  for (int k = 0; k < 40; ++k) {
    double uv[2] = {0.05 + 0.9 * rng.next(), 0.05 + 0.9 * rng.next()};
    SCOPED_TRACE(testing::Message() << uv[0] << " " << uv[1]);
    double p[3], n[3];
    ASSERT_EQ(spl_surf_point_normal(uv[0], uv[1], s, p, n), 0);
    EXPECT_NEAR(std::sqrt(spl_vec_length_sq(p, 3)), R, 1e-12);
    // The normal is radial (up to its side).
    double radial = spl_vec_dot(p, n, 3) / R;
    // The sphere is centred at the origin, so p / R is the outward unit normal: radial is 1 for an
    // outward n and -1 for an inward one.
    EXPECT_NEAR(std::fabs(radial), 1.0, 1e-12);
    // Every tangent direction curves by 1/R, the sign by the normal's side.
    double t[3] = {rng.next() - 0.5, rng.next() - 0.5, rng.next() - 0.5}, dir[3];
    // The cross product with n makes any t tangent. dir is not normalised, so the expected
    // curvature must hold whatever its length.
    spl_vec_cross3(n, t, dir);
    double k1 = 0.0;
    int status = 0;
    // The sphere bends away from an outward normal and towards an inward one: for R = 2.5 the
    // curvature is -0.4 or 0.4.
    spl_surf_normal_curvature(uv, dir, 0, 0, s, &k1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(k1, -radial / R, 1e-9);
    double curv[2], dirs[6], mean, gauss;
    ASSERT_EQ(spl_surf_curvature(s, uv, curv, dirs, nullptr, &mean, &gauss, &status), 1);
    EXPECT_NEAR(curv[0], -radial / R, 1e-9);
    EXPECT_NEAR(curv[1], -radial / R, 1e-9);
    // The sign cancels in the product of the two principal curvatures: 0.4 * 0.4 = 0.16 for either
    // side of the normal.
    EXPECT_NEAR(gauss, 1.0 / (R * R), 1e-9);
  }
  spl_surf_destroy(&s);
}

TEST(SurfaceNormal, PlaneHasZeroCurvatureInEveryDirection) {
  SurfaceShape shape = wavy_shape(2, 2, 0.0);
  // With every control point on z = 0.3x - 0.2y and no weights, the whole surface lies in that
  // plane, whose normal is along (-0.3, 0.2, 1).
  for (size_t i = 0; i < shape.points.size(); i += 3) shape.points[i + 2] = 0.3 * shape.points[i] - 0.2 * shape.points[i + 1];
  SplSurface *s = make_surface(shape);
  double expect[3] = {-0.3, 0.2, 1.0};
  spl_vec_normalise(expect, 3);
  Lcg rng;
  for (int k = 0; k < 20; ++k) {
    double uv[2] = {2 * rng.next(), 1.6 * rng.next()};
    double n[3];
    ASSERT_EQ(spl_surf_normal_at(uv[0], uv[1], s, n), 0);
    EXPECT_NEAR(std::fabs(spl_vec_dot(n, expect, 3)), 1.0, 1e-12);
    // k1 starts at 1 so that a call leaving it unset fails the check for zero.
    double dir[3] = {rng.next(), rng.next(), 0.0}, k1 = 1.0;
    int status = 0;
    spl_surf_normal_curvature(uv, dir, 0, 0, s, &k1, &status);
    EXPECT_NEAR(k1, 0.0, 1e-12);
  }
  spl_surf_destroy(&s);
}

TEST(SurfaceNormal, CollapsedBoundaryTakesTheMixedDerivative) {
  // The sphere octant's u start is the pole: the first point row collapses.
  SplSurface *s = sphere_octant(1.0);
  EXPECT_EQ(s->boundary_flags_u & 1, 1);
  // At the pole the v derivative vanishes, so the first derivatives alone give no normal. The one
  // at u = 1e-4 is the reference, and the signed dot product also requires the same side.
  double n0[3], n1[3];
  spl_surf_normal_at(0.0, 0.4, s, n0);
  spl_surf_normal_at(1e-4, 0.4, s, n1);
  EXPECT_GT(spl_vec_dot(n0, n1, 3), 0.999);
  EXPECT_NEAR(std::fabs(n0[2]), 1.0, 1e-9);
  spl_surf_destroy(&s);
}

TEST(SurfaceNormal, TwoDimensionalSurfaceHasNoNormal) {
  SurfaceShape shape;
  shape.dim = 2;
  shape.du = shape.dv = 1;
  shape.uk = {0, 1};
  shape.vk = {0, 1};
  shape.points = {0, 0, 0, 1, 1, 0, 1, 1};
  SplSurface *s = make_surface(shape);
  double n[3];
  EXPECT_EQ(spl_surf_eval_normal_d2(0.5, 0.5, s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n), -1);
  spl_surf_destroy(&s);
}

TEST(SurfaceNormal, CrossingAndTangentSurfacesAreOrientedApart) {
  SplSurface *a = sphere_octant(1.0);
  SplSurface *b = sphere_octant(1.0);
  double uv[2] = {0.5, 0.5}, p[3], n[3];
  spl_surf_point_normal(uv[0], uv[1], a, p, n);
  double dir[3];
  double t[3] = {0.3, -0.2, 0.7};
  spl_vec_cross3(n, t, dir);
  int o1 = 0, o2 = 0, status = 0;
  // Both arguments are the same patch at the same parameters, so the normals coincide and dir is
  // tangent to both surfaces.
  spl_surf_pair_orientation(dir, 0, uv, a, 0, uv, b, &o1, &o2, &status);
  EXPECT_EQ(o1, 3);
  EXPECT_EQ(o2, 3);
  spl_surf_destroy(&a);
  spl_surf_destroy(&b);
}
