// Projection onto surfaces against dense sampling, and evaluate-then-invert.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

// Nearest sampled point by brute force, refined by a local grid around it.
double sampled_min_distance(SplSurface *s, const double *p) {
  double r[2][2];
  spl_surf_ranges(s, r[0], r[1]);
  const int n = 300;
  double best = 1e300, bu = 0, bv = 0;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      double u = r[0][0] + (r[0][1] - r[0][0]) * i / n, v = r[1][0] + (r[1][1] - r[1][0]) * j / n;
      double d = dist(point(s, u, v), std::vector<double>(p, p + 3));
      if (d < best) { best = d; bu = u; bv = v; }
    }
  double hu = (r[0][1] - r[0][0]) / n, hv = (r[1][1] - r[1][0]) / n;
  for (int i = -50; i <= 50; ++i)
    for (int j = -50; j <= 50; ++j) {
      double u = std::clamp(bu + hu * i / 25.0, r[0][0], r[0][1]);
      double v = std::clamp(bv + hv * j / 25.0, r[1][0], r[1][1]);
      best = std::min(best, dist(point(s, u, v), std::vector<double>(p, p + 3)));
    }
  return best;
}

}  // namespace

TEST(SurfaceProject, FindsTheGlobalNearestPointOnAWavySurface) {
  // Strong waves: points above the surface see several local minima.
  SurfaceShape shape = wavy_shape(6, 6, 1.2);
  SplSurface *s = make_surface(shape);
  Lcg rng;
  for (int k = 0; k < 25; ++k) {
    double p[3] = {-0.5 + 6.5 * rng.next(), -0.5 + 6.0 * rng.next(), -2.0 + 4.0 * rng.next()};
    SCOPED_TRACE(testing::Message() << p[0] << " " << p[1] << " " << p[2]);
    double u = 0, v = 0;
    int status = 0;
    spl_surf_project_point(s, p, &u, &v, g_spl_tol_point, &status);
    double found = dist(point(s, u, v), std::vector<double>(p, p + 3));
    double truth = sampled_min_distance(s, p);
    EXPECT_LE(found, truth + 1e-9);
  }
  spl_surf_destroy(&s);
}

TEST(SurfaceProject, InvertsEvaluation) {
  for (int rational : {0, 1}) {
    SurfaceShape shape = wavy_shape(5, 4, 0.8, rational);
    SplSurface *s = make_surface(shape);
    Lcg rng;
    for (int k = 0; k < 100; ++k) {
      double u0 = 5 * rng.next(), v0 = 3.2 * rng.next();
      std::vector<double> p = point(s, u0, v0);
      double u = 0, v = 0;
      int status = 0;
      EXPECT_EQ(spl_surf_project_point(s, p.data(), &u, &v, g_spl_tol_point, &status), 1);
      EXPECT_LT(dist(point(s, u, v), p), 1e-10);
      EXPECT_NEAR(u, u0, 1e-8);
      EXPECT_NEAR(v, v0, 1e-8);
    }
    spl_surf_destroy(&s);
  }
}

TEST(SurfaceProject, SignedDistanceAndProjectedLists) {
  SplSurface *s = sphere_octant(2.0);
  double p[3] = {1.5, 1.5, 1.5}, foot[3], u = 0, v = 0;
  int status = 0;
  double d = spl_surf_signed_distance_search(s, p, foot, &u, &v, &status);
  EXPECT_NEAR(std::fabs(d), std::sqrt(3 * 2.25) - 2.0, 1e-9);
  EXPECT_NEAR(std::sqrt(spl_vec_length_sq(foot, 3)), 2.0, 1e-12);
  SplPointList *list = spl_plist_create(nullptr, nullptr, 0, 3);
  double q[3] = {0.0, 0.0, 2.0};
  spl_plist_append_point(list, q, 3);
  double off[3] = {5.0, 5.0, 5.0};
  spl_plist_append_point(list, off, 3);
  int failures = 0;
  spl_surf_project_plist(s, list, &failures, &status);
  EXPECT_EQ(failures, 1);
  EXPECT_NEAR(list->head->point[0], 0.0, 1e-9);
  spl_plist_destroy(&list);
  spl_surf_destroy(&s);
}

// The search within a tolerance answers by the true distance: points along the normals of a
// sphere octant at offsets either side of the tolerance, at several tolerances, and the centre,
// as far from every point of the surface as from any. Where it answers yes its foot is the
// unbounded projection's; where no, (u, v) are left as they were.
TEST(SurfaceProject, PointWithinAnswersByTheTrueDistanceAndLeavesFarPointsAlone) {
  const double R = 2.0;
  SplSurface *s = sphere_octant(R);
  const double directions[][3] = {{1, 1, 1}, {0.2, 0.9, 0.4}, {0.95, 0.05, 0.3}};
  const double shares[] = {-1.001, -0.999, -0.5, 0.0, 0.5, 0.999, 1.001, 3.0};
  for (double tolerance : {1e-9, 1e-6, 1e-3}) {
    for (const auto &d : directions) {
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (double share : shares) {
        const double r = R + share * tolerance;
        const double p[3] = {r * d[0] / length, r * d[1] / length, r * d[2] / length};
        SCOPED_TRACE(testing::Message() << "tolerance " << tolerance << ", offset " << share << " of it");
        double u = -7.0, v = -7.0, pu = 0.0, pv = 0.0;
        const int within = spl_surf_point_within(s, p, &u, &v, tolerance, nullptr);
        EXPECT_EQ(within, std::fabs(share) <= 1.0 ? 1 : 0);
        if (within == 1) {
          ASSERT_EQ(spl_surf_project_point(s, p, &pu, &pv, tolerance, nullptr), 1);
          EXPECT_NEAR(u, pu, 1e-9);
          EXPECT_NEAR(v, pv, 1e-9);
          const std::vector<double> foot = point(s, u, v);
          EXPECT_NEAR(dist(foot, std::vector<double>(p, p + 3)), std::fabs(share) * tolerance, 1e-12);
        } else {
          EXPECT_EQ(u, -7.0);
          EXPECT_EQ(v, -7.0);
        }
      }
    }
    const double centre[3] = {0, 0, 0};
    double u = -7.0, v = -7.0;
    EXPECT_EQ(spl_surf_point_within(s, centre, &u, &v, tolerance, nullptr), 0);
    EXPECT_EQ(u, -7.0);
  }
  spl_surf_destroy(&s);
}

// On a surface of no recognised kind the bounded search answers as the global one does: points
// lifted off a wavy surface along its normal by offsets either side of the tolerance, whose
// distance the global projection gives.
TEST(SurfaceProject, PointWithinAgreesWithTheGlobalProjectionOnAWavySurface) {
  SplSurface *s = make_surface(wavy_shape(6, 6, 1.2));
  Lcg rng;
  for (double tolerance : {1e-8, 1e-5, 1e-2}) {
    for (int k = 0; k < 20; ++k) {
      const double u0 = 0.3 + 4.4 * rng.next(), v0 = 0.3 + 2.6 * rng.next();
      const std::vector<std::vector<double>> d = derivs(s, u0, v0, 1, 1);
      const std::vector<double> &su = d[deriv_index(1, 0, 1, 1)], &sv = d[deriv_index(0, 1, 1, 1)];
      double n[3] = {su[1] * sv[2] - su[2] * sv[1], su[2] * sv[0] - su[0] * sv[2], su[0] * sv[1] - su[1] * sv[0]};
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      const double share = -1.5 + 3.0 * rng.next();
      const std::vector<double> foot = point(s, u0, v0);
      double p[3];
      for (int c = 0; c < 3; ++c) p[c] = foot[c] + share * tolerance * n[c] / length;
      SCOPED_TRACE(testing::Message() << "tolerance " << tolerance << ", offset " << share << " of it");
      double gu = 0.0, gv = 0.0, u = -7.0, v = -7.0;
      spl_surf_project_point(s, p, &gu, &gv, tolerance, nullptr);
      const double distance = dist(point(s, gu, gv), std::vector<double>(p, p + 3));
      const int within = spl_surf_point_within(s, p, &u, &v, tolerance, nullptr);
      EXPECT_EQ(within, distance <= tolerance ? 1 : 0) << distance;
      if (within == 1) {
        EXPECT_NEAR(u, gu, 1e-8);
        EXPECT_NEAR(v, gv, 1e-8);
      } else {
        EXPECT_EQ(u, -7.0);
      }
    }
  }
  spl_surf_destroy(&s);
}
