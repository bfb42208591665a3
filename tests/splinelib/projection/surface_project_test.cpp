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
