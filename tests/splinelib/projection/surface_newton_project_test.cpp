// Newton projection onto surfaces (whole range and a parameter box), projection that moves a
// point onto a surface, and signed distances along the normal.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

// Unit directions inside the first octant.
std::vector<std::vector<double>> octant_directions() {
  std::vector<std::vector<double>> out;
  for (const auto &d : std::vector<std::vector<double>>{{1, 1, 1}, {0.3, 1, 0.6}, {1, 0.2, 0.4}, {0.5, 0.4, 2}}) {
    double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    out.push_back({d[0] / n, d[1] / n, d[2] / n});
  }
  return out;
}

// The bilinear patch over [0, 1]^2 with the given corners P00, P10, P01, P11 (form 0, so that
// it takes the general evaluation).
SplSurface *patch(const std::vector<double> &corners) {
  std::vector<double> pts = {corners[0], corners[1], corners[2], corners[6], corners[7], corners[8],
                             corners[3], corners[4], corners[5], corners[9], corners[10], corners[11]};
  double k[2] = {0.0, 1.0};
  return spl_surf_from_arrays(3, 0, 1, 1, 1, 1, 1, 1, 0, 0, pts.data(), k, k);
}

}  // namespace

TEST(SurfaceNewton, ReachesTheFootOnASphereFromInsideAndOutside) {
  SplSurface *s = sphere_octant(2.0);
  for (const auto &dir : octant_directions()) {
    for (double r : {1.2, 1.9, 2.0, 3.5}) {
      SCOPED_TRACE(testing::Message() << dir[0] << " " << dir[1] << " " << dir[2] << " at " << r);
      const double p[3] = {r * dir[0], r * dir[1], r * dir[2]};
      double u = 0.5, v = 0.5, foot[3];
      ASSERT_EQ(spl_surf_newton_project(s, p, &u, &v, foot, g_spl_tol_point), 1);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(foot[k], 2.0 * dir[k], 1e-9);
      // The foot is the surface point at the parameters written back.
      EXPECT_LT(dist(point(s, u, v), std::vector<double>(foot, foot + 3)), 1e-12);
    }
  }
  double u = 0.5, v = 0.5;
  const double p[3] = {1, 1, 1};
  EXPECT_EQ(spl_surf_newton_project(nullptr, p, &u, &v, nullptr, 1e-6), 0);
  EXPECT_EQ(spl_surf_newton_project(s, nullptr, &u, &v, nullptr, 1e-6), 0);
  EXPECT_EQ(spl_surf_newton_project(s, p, nullptr, &v, nullptr, 1e-6), 0);
  spl_surf_destroy(&s);
}

TEST(SurfaceNewton, StaysInsideTheParameterBoxGiven) {
  // The plane z = 0 with x = u, y = v.
  SplSurface *s = patch({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
  struct Case {
    const char *name;
    double p[3];
    double lo[2], hi[2];
    double u, v;  // the nearest parameters in the box
  };
  const Case cases[] = {
      {"inside", {0.3, 0.7, 2.0}, {0, 0}, {1, 1}, 0.3, 0.7},
      {"beyond one side", {2.0, 0.5, 1.0}, {0, 0}, {0.5, 1}, 0.5, 0.5},
      {"beyond a corner", {-1.0, 3.0, -1.0}, {0.2, 0.1}, {0.8, 0.9}, 0.2, 0.9},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    double u = 0.5 * (cs.lo[0] + cs.hi[0]), v = 0.5 * (cs.lo[1] + cs.hi[1]), foot[3];
    ASSERT_EQ(spl_surf_newton_project_in(s, cs.p, &u, &v, cs.lo, cs.hi, foot, g_spl_tol_point), 1);
    EXPECT_NEAR(u, cs.u, 1e-12);
    EXPECT_NEAR(v, cs.v, 1e-12);
    EXPECT_NEAR(foot[0], cs.u, 1e-12);
    EXPECT_NEAR(foot[1], cs.v, 1e-12);
    EXPECT_EQ(foot[2], 0.0);
  }
  double u = 0.5, v = 0.5;
  const double p[3] = {0, 0, 1}, lo[2] = {0, 0};
  EXPECT_EQ(spl_surf_newton_project_in(s, p, &u, &v, lo, nullptr, nullptr, 1e-6), 0);
  EXPECT_EQ(spl_surf_newton_project_in(s, p, &u, &v, nullptr, lo, nullptr, 1e-6), 0);
  spl_surf_destroy(&s);
}

TEST(SurfaceProjectOnto, OnlyAPointWithinTheToleranceMovesOntoTheSurface) {
  SurfaceShape shape = wavy_shape(3, 3, 0.6);
  SplSurface *s = make_surface(shape);
  const double u0 = 1.4, v0 = 1.1;
  std::vector<double> q = point(s, u0, v0);
  double n[3];
  ASSERT_EQ(spl_surf_normal_at(u0, v0, s, n), 0);
  struct Case {
    const char *name;
    double offset, tolerance;
    int moved;
  };
  const Case cases[] = {{"just off, within the tolerance", 5e-4, 1e-3, 1},
                        {"off by more than the tolerance", 0.05, 1e-3, 0},
                        {"the same offset, a wider tolerance", 0.05, 0.1, 1}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    double p[3], original[3];
    for (int k = 0; k < 3; ++k) p[k] = original[k] = q[k] + cs.offset * n[k];
    double u = -1.0, v = -1.0;
    int status = 0;
    EXPECT_EQ(spl_surf_project_onto(s, p, &u, &v, cs.tolerance, &status), cs.moved);
    EXPECT_EQ(status, 0);
    if (cs.moved != 0) {
      // The foot of a point off along the normal is where it left the surface.
      EXPECT_NEAR(u, u0, 1e-7);
      EXPECT_NEAR(v, v0, 1e-7);
      EXPECT_LT(dist(std::vector<double>(p, p + 3), q), 1e-7);
      EXPECT_LT(dist(std::vector<double>(p, p + 3), point(s, u, v)), 1e-12);
    } else {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], original[k]);
      EXPECT_EQ(u, -1.0);
      EXPECT_EQ(v, -1.0);
    }
  }
  double p[3] = {0, 0, 0};
  int status = 0;
  EXPECT_EQ(spl_surf_project_onto(nullptr, p, nullptr, nullptr, 1.0, &status), 0);
  EXPECT_EQ(spl_surf_project_onto(s, nullptr, nullptr, nullptr, 1.0, &status), 0);
  spl_surf_destroy(&s);
}

TEST(SurfaceSignedDistance, ComponentAlongTheNormalAtTheFoot) {
  SplSurface *s = sphere_octant(2.0);
  for (const auto &dir : octant_directions()) {
    double n[3];
    for (double r : {1.0, 1.7, 2.6}) {
      SCOPED_TRACE(testing::Message() << dir[0] << " " << dir[1] << " " << dir[2] << " at " << r);
      const double p[3] = {r * dir[0], r * dir[1], r * dir[2]};
      double u = 0.5, v = 0.5, foot[3];
      int code = -1;
      double d = spl_surf_signed_distance(s, p, foot, &u, &v, g_spl_tol_point, &code);
      EXPECT_EQ(code, 0);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(foot[k], 2.0 * dir[k], 1e-9);
      // The sign is that of the normal's side: the same for every point outside, opposite inside.
      ASSERT_EQ(spl_surf_normal_at(u, v, s, n), 0);
      const double side = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
      EXPECT_NEAR(std::fabs(side), 1.0, 1e-9);
      EXPECT_NEAR(d, (r - 2.0) * (side > 0 ? 1.0 : -1.0), 1e-9);
    }
  }
  spl_surf_destroy(&s);
}

TEST(SurfaceSignedDistance, CodesForWhatCouldNotBeComputed) {
  // A plane whose two derivatives are nearly parallel: the normal is flagged (code 3) but given.
  const double e = 0.1 * g_spl_tol_angle;
  SplSurface *sheared = patch({0, 0, 0, 1, 0, 0, 1, e, 0, 2, e, 0});
  // A patch collapsed onto a segment: no normal anywhere inside (code 2).
  SplSurface *segment = patch({0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0});
  struct Case {
    const char *name;
    SplSurface *surface;
    int code;
    double distance;
  };
  const Case cases[] = {{"flagged derivatives", sheared, 3, 0.25},
                        {"no normal", segment, 2, SPL_UNSET_DISTANCE}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    // Start at the foot of a point straight above the middle of the patch.
    std::vector<double> q = point(cs.surface, 0.5, 0.5);
    const double p[3] = {q[0], q[1], q[2] + 0.25};
    double u = 0.5, v = 0.5, foot[3];
    int code = -1;
    double d = spl_surf_signed_distance(cs.surface, p, foot, &u, &v, g_spl_tol_point, &code);
    EXPECT_EQ(code, cs.code);
    EXPECT_NEAR(d, cs.distance, 1e-12);
    EXPECT_LT(dist(std::vector<double>(foot, foot + 3), q), 1e-12);
  }
  // Newton cannot run: no surface, no point, or a surface out of three dimensions (code 1).
  SurfaceShape flat = wavy_shape(1, 1, 0.0);
  flat.dim = 2;
  flat.points.clear();
  for (int i = 0; i < flat.cols(); ++i)
    for (int j = 0; j < flat.rows(); ++j) flat.points.insert(flat.points.end(), {1.0 * i, 1.0 * j});
  SplSurface *plane2d = make_surface(flat);
  const double p[3] = {0.5, 0.5, 1.0};
  double u = 0.5, v = 0.5, foot[3];
  for (SplSurface *bad : {static_cast<SplSurface *>(nullptr), plane2d}) {
    int code = -1;
    EXPECT_EQ(spl_surf_signed_distance(bad, p, foot, &u, &v, 1e-6, &code), SPL_UNSET_DISTANCE);
    EXPECT_EQ(code, 1);
  }
  int code = -1;
  EXPECT_EQ(spl_surf_signed_distance(sheared, nullptr, foot, &u, &v, 1e-6, &code), SPL_UNSET_DISTANCE);
  EXPECT_EQ(code, 1);
  spl_surf_destroy(&plane2d);
  spl_surf_destroy(&sheared);
  spl_surf_destroy(&segment);
}
