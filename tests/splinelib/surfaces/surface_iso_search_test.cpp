// The iso-curve start and the alternating refinement of the nearest-point search, against the
// foot found by a dense grid with a shrinking pattern search, and on a flat patch against the
// closed form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

// The squared distance of p from the surface at (u, v).
double distance_sq(SplSurface *s, double u, double v, const double *p) {
  const double d = dist(point(s, u, v), std::vector<double>(p, p + 3));
  return d * d;
}

// The nearest squared distance by a 60 x 60 grid over the ranges and a pattern search from its best.
double reference(SplSurface *s, const double *p) {
  double ur[2], vr[2];
  spl_surf_ranges(s, ur, vr);
  constexpr int GRID = 60;
  double best = 1e300, bu = ur[0], bv = vr[0];
  for (int i = 0; i <= GRID; ++i)
    for (int j = 0; j <= GRID; ++j) {
      const double u = ur[0] + (ur[1] - ur[0]) * i / GRID, v = vr[0] + (vr[1] - vr[0]) * j / GRID;
      const double d = distance_sq(s, u, v, p);
      if (d < best) best = d, bu = u, bv = v;
    }
  double hu = (ur[1] - ur[0]) / GRID, hv = (vr[1] - vr[0]) / GRID;
  for (int step = 0; step < 600 && (hu > 1e-14 || hv > 1e-14); ++step) {
    bool moved = false;
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j) {
        const double u = std::clamp(bu + i * hu, ur[0], ur[1]), v = std::clamp(bv + j * hv, vr[0], vr[1]);
        const double d = distance_sq(s, u, v, p);
        if (d < best) best = d, bu = u, bv = v, moved = true;
      }
    if (!moved) hu *= 0.5, hv *= 0.5;
  }
  return best;
}

TEST(SurfaceIsoSearch, TheStartAndItsRefinementReachTheNearestPoint) {
  for (const int rational : {0, 1}) {
    SCOPED_TRACE(rational != 0 ? "rational" : "plain");
    const SurfaceShape shape = wavy_shape(3, 2, 0.4, rational);
    SplSurface *s = make_surface(shape);
    ASSERT_NE(s, nullptr);
    Lcg rng;
    for (int k = 0; k < 12; ++k) {
      // Points a little off the surface, where the nearest foot is the one below them.
      const double u0 = 0.3 + 2.4 * rng.next(), v0 = 0.2 + 1.2 * rng.next();
      std::vector<double> base = point(s, u0, v0);
      const double p[3] = {base[0], base[1], base[2] + 0.02 + 0.05 * rng.next()};
      double uv[2] = {0.0, 0.0}, start = 0.0;
      ASSERT_EQ(spl_surf_iso_sample_search(s, p, 4, 4, uv, &start), 1);
      const double truth = reference(s, p);
      // The start lies on one of the iso-curves: never nearer than the nearest point.
      EXPECT_GE(start, truth - 1e-12);
      EXPECT_NEAR(distance_sq(s, uv[0], uv[1], p), start, 1e-12);
      double refined = start;
      EXPECT_EQ(spl_surf_alternating_project(s, p, 1e-10, 200, uv, &refined), 1);
      EXPECT_NEAR(refined, truth, 1e-10);
      EXPECT_NEAR(distance_sq(s, uv[0], uv[1], p), refined, 1e-12);
    }
    spl_surf_destroy(&s);
  }
}

// On the flat patch z = 0 over [0, 3] x [0, 2] the iso-curves are lines: the start already is the
// foot (x, y) when the samples take in its u or v, and one alternating step reaches it from anywhere.
TEST(SurfaceIsoSearch, OnAFlatPatchOneStepReachesTheFoot) {
  SurfaceShape shape = wavy_shape(3, 2, 0.0);
  for (std::size_t i = 2; i < shape.points.size(); i += 3) shape.points[i] = 0.0;
  for (std::size_t i = 1; i < shape.points.size(); i += 3) shape.points[i] = std::floor(shape.points[i] / 0.6 + 0.5) * 0.6;
  SplSurface *s = make_surface(shape);
  ASSERT_NE(s, nullptr);
  const double p[3] = {1.1, 0.7, 0.5};
  double uv[2] = {0.1, 1.5}, d = 0.0;
  EXPECT_EQ(spl_surf_alternating_project(s, p, 1e-12, 3, uv, &d), 1);
  EXPECT_NEAR(d, 0.25, 1e-12);
  const std::vector<double> foot = point(s, uv[0], uv[1]);
  EXPECT_NEAR(foot[0], 1.1, 1e-10);
  EXPECT_NEAR(foot[1], 0.7, 1e-10);
  spl_surf_destroy(&s);
}

TEST(SurfaceIsoSearch, MissingArgumentsFindNothing) {
  SplSurface *s = make_surface(wavy_shape(1, 1, 0.2));
  const double p[3] = {0, 0, 1};
  double uv[2] = {0, 0}, d = 0;
  EXPECT_EQ(spl_surf_iso_sample_search(nullptr, p, 3, 3, uv, &d), 0);
  EXPECT_EQ(spl_surf_iso_sample_search(s, nullptr, 3, 3, uv, &d), 0);
  EXPECT_EQ(spl_surf_alternating_project(s, p, 1e-9, 5, nullptr, &d), 0);
  spl_surf_destroy(&s);
}

}  // namespace
