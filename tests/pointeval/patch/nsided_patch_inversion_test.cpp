// Point inversion on n-sided patches: the triangle fan's guess, the frame Newton iteration, the
// corners, the boundary walk and the curvature-corrected projection.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/nsided_patch_queries.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/support/sanitized_build.h"

namespace {

using nsided_fixture::cross;
using nsided_fixture::gon_corner;
using nsided_fixture::gon_depth;
using nsided_fixture::dot;
using nsided_fixture::separation;
using nsided_fixture::skew_line_patch;
using nsided_fixture::skew_polygon;
using nsided_fixture::sub;
using nsided_fixture::unit;

constexpr double PI = std::numbers::pi;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// The corners of the test patch with n sides: a skew polygon, or for n = 4 (whose skew polygon
// has parallel opposite sides) the square [-1, 1]^2 in z = 0.
std::vector<Point3> polygon_of(int n) {
  if (n == 4) return {{1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}};
  return skew_polygon(n);
}

std::unique_ptr<NSidedPatch> patch_over(const std::vector<Point3> &polygon) {
  return polygon.size() == 4 ? nsided_fixture::planar_square() : skew_line_patch(polygon);
}

Point3 point_of(const NSidedPatch &patch, const Param2 &uv) {
  Point3 p;
  patch.evaluate(&uv, &p, nullptr, nullptr);
  return p;
}

Vector3 normal_of(const NSidedPatch &patch, const Param2 &uv) {
  Vector3 d1[2];
  patch.evaluate(&uv, nullptr, d1, nullptr);
  return unit(cross(d1[0], d1[1]));
}

Point3 moved(const Point3 &p, double s, const Vector3 &v) {
  return Point3(p.x + s * v.x, p.y + s * v.y, p.z + s * v.z);
}

TEST(PatchTriangleDistanceTest, NearestPointOfATriangle) {
  const Point3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
  const struct {
    const char *name;
    Point3 p;
    double distance, s, t;
  } cases[] = {
      {"above the inside", {0.5, 0.25, 3}, 3, 0.25, 0.125},
      {"at the first vertex", {0, 0, 0}, 0, 0, 0},
      {"beyond the far edge", {2, 2, 0}, std::sqrt(2.0), 0.5, 0.5},
      // The weights are pulled back by moving a negative one onto the other, not by the
      // nearest point: below the edge a-b the guess falls back to a.
      {"below the edge a-b", {1, -1, 0}, std::sqrt(2.0), 0, 0},
      {"beyond the vertex c", {0, 5, 1}, std::sqrt(10.0), 0, 1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    double s = -1, t = -1;
    EXPECT_NEAR(patch_triangle_distance(k.p, a, b, c, &s, &t), k.distance, 1e-14);
    EXPECT_NEAR(s, k.s, 1e-14);
    EXPECT_NEAR(t, k.t, 1e-14);
  }
}

TEST(NSidedPatchInversionTest, CornersReturnTheirCornerParameter) {
  for (int n : {3, 4, 5, 6}) {
    const std::vector<Point3> polygon = polygon_of(n);
    std::unique_ptr<NSidedPatch> patch = patch_over(polygon);
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "n " << n << " corner " << k);
      const Param2 expected = gon_corner(n, k);
      // From the fan's guess, and from a start at the centre where the iteration stalls far
      // from the corner.
      const Param2 centre(0, 0);
      for (const Param2 *guess : {static_cast<const Param2 *>(nullptr), &centre}) {
        Param2 uv;
        patch->param_of_point(&uv, &polygon[k], guess);
        EXPECT_NEAR(uv.u, expected.u, 1e-9);
        EXPECT_NEAR(uv.v, expected.v, 1e-9);
      }
      Param2 uv(0, 0);
      double d2 = 1e6;
      EXPECT_EQ(patch->nearest_corner(polygon[k], &uv, &d2), 1);
      EXPECT_NEAR(uv.u, expected.u, 1e-12);
      EXPECT_NEAR(uv.v, expected.v, 1e-12);
      EXPECT_LT(d2, 1e-24);
    }
  }
}

TEST(NSidedPatchInversionTest, CentrePointReturnsTheCentre) {
  for (int n : {3, 4, 5, 7}) {
    SCOPED_TRACE(n);
    std::unique_ptr<NSidedPatch> patch = patch_over(polygon_of(n));
    const Point3 centre = point_of(*patch, Param2(0, 0));
    Param2 guess;
    patch->guess_param(&guess, centre);
    EXPECT_EQ(guess.u, 0.0);
    EXPECT_EQ(guess.v, 0.0);
    Param2 uv;
    patch->param_of_point(&uv, &centre, nullptr);
    EXPECT_NEAR(uv.u, 0.0, 1e-12);
    EXPECT_NEAR(uv.v, 0.0, 1e-12);
  }
}

TEST(NSidedPatchInversionTest, PointsFarBeyondASideLandOnThatSide) {
  for (int n : {4, 5, 6}) {
    const std::vector<Point3> polygon = polygon_of(n);
    std::unique_ptr<NSidedPatch> patch = patch_over(polygon);
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "n " << n << " side " << k);
      const Point3 &a = polygon[k];
      const Point3 &b = polygon[(k + 1) % n];
      // Outward from the polygon's middle through the side's middle, far out.
      const Point3 middle((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
      const Vector3 outward = unit(Vector3(middle.x, middle.y, 0.0));
      const Point3 far = moved(middle, 20.0, outward);
      Param2 uv;
      patch->param_of_point(&uv, &far, nullptr);
      const double angle = 2.0 * PI * k / n;
      EXPECT_NEAR(1.0 - (std::cos(angle) * uv.u + std::sin(angle) * uv.v), 0.0, 1e-9);
      EXPECT_GE(gon_depth(n, uv), -1e-9);
      // The foot found is the nearest point of the side itself.
      const Point3 foot = point_of(*patch, uv);
      const Vector3 along = sub(b, a);
      EXPECT_NEAR(dot(sub(far, foot), along), 0.0, 1e-7);
    }
  }
}

// The nearest point of the patch to p by dense sampling of the domain, refined by a shrinking
// pattern search inside the domain: an answer found without the inversion's code.
double sampled_distance(const NSidedPatch &patch, int n, const std::vector<Param2> &grid,
                        const std::vector<Point3> &samples, const Point3 &p) {
  size_t best = 0;
  double best_d = 1e300;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double d = separation(samples[i], p);
    if (d < best_d) best_d = d, best = i;
  }
  Param2 uv = grid[best];
  for (double step = 0.02; step > 1e-10; step *= 0.5) {
    bool improved = true;
    for (int rounds = 0; improved && rounds < 50; ++rounds) {
      improved = false;
      for (int du = -1; du <= 1; ++du)
        for (int dv = -1; dv <= 1; ++dv) {
          const Param2 trial(uv.u + du * step, uv.v + dv * step);
          if ((du == 0 && dv == 0) || gon_depth(n, trial) < 0.0) continue;
          const double d = separation(point_of(patch, trial), p);
          if (d < best_d) best_d = d, uv = trial, improved = true;
        }
    }
  }
  return best_d;
}

TEST(NSidedPatchInversionTest, PointsNearAPentagonMatchDenseSampling) {
  constexpr int n = 5;
  std::unique_ptr<NSidedPatch> patch = skew_line_patch(skew_polygon(n));
  std::vector<Param2> grid;
  std::vector<Point3> samples;
  for (int i = 0; i <= 120; ++i)
    for (int j = 0; j <= 120; ++j) {
      const Param2 uv(-1.25 + 2.25 * i / 120.0, -1.2 + 2.4 * j / 120.0);
      if (gon_depth(n, uv) < 0.0) continue;
      grid.push_back(uv);
      samples.push_back(point_of(*patch, uv));
    }
  const int count = sanitized_sample_count(2000);
  int checked = 0;
  for (int k = 0; checked < count; ++k) {
    // A low-discrepancy walk over the domain, kept away from the boundary so the nearest point
    // is an inner one.
    const Param2 uv(-1.2 + 2.2 * std::fmod(0.5 + k * 0.6180339887, 1.0),
                    -1.2 + 2.4 * std::fmod(0.5 + k * 0.7548776662, 1.0));
    if (gon_depth(n, uv) < 0.08) continue;
    ++checked;
    const double offset = 0.08 * std::sin(1.7 * k);
    const Point3 p = moved(point_of(*patch, uv), offset, normal_of(*patch, uv));
    Param2 found;
    patch->param_of_point(&found, &p, nullptr);
    const double expected = sampled_distance(*patch, n, grid, samples, p);
    ASSERT_NEAR(separation(point_of(*patch, found), p), expected, 1e-7) << "point " << k;
  }
}

TEST(NSidedPatchInversionTest, StartsOutsideTheDomainAreClampedFirst) {
  std::unique_ptr<NSidedPatch> patch = skew_line_patch(skew_polygon(5));
  const Param2 target_uv(0.3, 0.2);
  const Point3 p = point_of(*patch, target_uv);
  Param2 uv(4.0, 1.0);
  double d2 = 0.0;
  EXPECT_EQ(patch->foot_point_newton(p, &uv, &d2), 1);
  EXPECT_NEAR(uv.u, target_uv.u, 1e-9);
  EXPECT_NEAR(uv.v, target_uv.v, 1e-9);
  EXPECT_LT(d2, 1e-20);
}

TEST(NSidedPatchInversionTest, NonFinitePointsAndStartsAreRefused) {
  std::unique_ptr<NSidedPatch> patch = skew_line_patch(skew_polygon(5));
  const Param2 target_uv(-0.4, 0.5);
  const Point3 p = point_of(*patch, target_uv);
  const Param2 nan_guess(NaN, 0.0);
  Param2 uv;
  patch->param_of_point(&uv, &p, &nan_guess);
  EXPECT_NEAR(uv.u, target_uv.u, 1e-9);
  EXPECT_NEAR(uv.v, target_uv.v, 1e-9);
  const Point3 nowhere(NaN, 1.0, 0.0);
  const Param2 guess(0.25, -0.5);
  patch->param_of_point(&uv, &nowhere, &guess);
  EXPECT_EQ(uv.u, 0.25);
  EXPECT_EQ(uv.v, -0.5);
  patch->param_of_point(&uv, &nowhere, nullptr);
  EXPECT_EQ(uv.u, 0.0);
  EXPECT_EQ(uv.v, 0.0);
}

TEST(NSidedPatchInversionTest, ProjectionOntoThePatchAndOntoAFit) {
  std::unique_ptr<NSidedPatch> patch = skew_line_patch(skew_polygon(6));
  const Param2 target_uv(0.2, -0.3);
  const Point3 p = moved(point_of(*patch, target_uv), 0.05, normal_of(*patch, target_uv));
  Param2 uv;
  EXPECT_EQ(patch->project_to_surface(p, Param2(0.1, -0.1), &uv, nullptr), 1);
  EXPECT_NEAR(uv.u, target_uv.u, 1e-8);
  EXPECT_NEAR(uv.v, target_uv.v, 1e-8);
  // Onto a spline surface, z = 0.05 x y + 0.02 x^2 over [-3, 3]^2: the foot's offset is normal.
  SplineSurfaceData *fit = nsided_fixture::domain_spline();
  const Point3 q(0.7, -1.1, 0.6);
  Param2 out;
  EXPECT_EQ(patch->project_to_surface(q, Param2(0.0, 0.0), &out, fit), 1);
  Point3 foot;
  Vector3 d1[2];
  SplineSurfaceData::evaluate(out, fit, &foot, d1, nullptr);
  EXPECT_NEAR(dot(sub(q, foot), d1[0]) / std::sqrt(dot(d1[0], d1[0])), 0.0, 1e-9);
  EXPECT_NEAR(dot(sub(q, foot), d1[1]) / std::sqrt(dot(d1[1], d1[1])), 0.0, 1e-9);
  SplineSurfaceData::destroy(&fit);
}

TEST(NSidedPatchInversionTest, AnApproximatingSplineGivesTheStart) {
  // The square patch over [-1, 1]^2 is the plane z = 0 with x = u and y = v; so is its
  // approximating spline, a bilinear net over the same square.
  std::unique_ptr<NSidedPatch> square = nsided_fixture::planar_square();
  const Point3 net[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
  const double knots[] = {-1, -1, 1, 1};
  square->spline = SplineSurfaceData::from_arrays(1, 0, 0, nullptr, 2, 1, 0, 0, nullptr, 2, net,
                                                  nullptr, 0.0, 4, knots, 4, knots,
                                                  g_direction_tolerance);
  ASSERT_NE(square->spline, nullptr);
  const Param2 guess(0.9, 0.9);
  for (const Param2 *start : {static_cast<const Param2 *>(nullptr), &guess}) {
    for (const Point3 &p : {Point3(0.3, -0.4, 0.2), Point3(-0.85, 0.6, -1.0)}) {
      SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << (start ? " from a guess" : ""));
      Param2 uv;
      square->param_of_point(&uv, &p, start);
      EXPECT_NEAR(uv.u, p.x, 1e-9);
      EXPECT_NEAR(uv.v, p.y, 1e-9);
    }
  }
}

TEST(NSidedPatchInversionTest, ProjectionStopsWhereThePartialsAreParallel) {
  // A bicubic that depends on u + v only: Su = Sv everywhere, so no tangential step exists.
  Point3 points[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double x = (i + j) / 3.0;
      points[i * 4 + j] = Point3(x, 0.5 * x, 0.0);
    }
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  SplineSurfaceData *flat = SplineSurfaceData::from_arrays(3, 0, 0, nullptr, 4, 3, 0, 0, nullptr, 4,
                                                           points, nullptr, 0.0, 8, knots, 8, knots,
                                                           g_direction_tolerance);
  ASSERT_NE(flat, nullptr);
  std::unique_ptr<NSidedPatch> patch = skew_line_patch(skew_polygon(5));
  Param2 out(9, 9);
  EXPECT_EQ(patch->project_to_surface(Point3(0.3, 1.0, 0.2), Param2(0.4, 0.5), &out, flat), 0);
  EXPECT_EQ(out.u, 0.4);
  EXPECT_EQ(out.v, 0.5);
  SplineSurfaceData::destroy(&flat);
}

TEST(NSidedPatchInversionTest, FootPointAndContainment) {
  std::unique_ptr<NSidedPatch> patch = skew_line_patch(skew_polygon(5));
  const Param2 target_uv(0.1, 0.4);
  const Point3 on = point_of(*patch, target_uv);
  const Vector3 normal = normal_of(*patch, target_uv);
  Point3 foot;
  UnitVector3 foot_normal;
  Param2 uv;
  const Point3 above = moved(on, 0.01, normal);
  patch->project_point(&above, &foot, &foot_normal, nullptr, nullptr, &uv);
  EXPECT_LT(separation(foot, on), 1e-9);
  EXPECT_NEAR(dot(Vector3(foot_normal), normal), 1.0, 1e-9);
  const struct {
    const char *name;
    double offset, tol;
    int inside;
  } cases[] = {
      {"on the patch", 0.0, 1e-6, 1},
      {"off by 1e-3 at tol 1e-4", 1e-3, 1e-4, 0},
      {"off by 1e-3 at tol 1e-2", 1e-3, 1e-2, 1},
      {"half a resolution off at tol 0", 0.5 * g_resolution, 0.0, 1},
      {"two resolutions off at tol 0", 2.0 * g_resolution, 0.0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 p = moved(on, c.offset, normal);
    EXPECT_EQ(patch->contains_point(&p, c.tol, nullptr, nullptr), c.inside);
  }
}

}  // namespace

namespace {

// The nearest distance from p to a patch with n sides: a dense grid over the domain, then a
// shrinking pattern search from each of the eight best samples lying apart from each other, so
// that every local nearest point the grid comes near is polished and the best kept.
double polished_reference(const NSidedPatch &patch, int n, const Point3 &p) {
  constexpr int GRID = 90;
  constexpr int SEEDS = 8;
  const double reach = 1.0 / std::cos(PI / n);
  const double h = 2.0 * reach / GRID;
  struct Sample {
    double d;
    int i, j;
  };
  std::vector<Sample> samples;
  for (int i = 0; i <= GRID; ++i)
    for (int j = 0; j <= GRID; ++j) {
      const Param2 uv(-reach + h * i, -reach + h * j);
      if (gon_depth(n, uv) >= 0.0) samples.push_back({separation(point_of(patch, uv), p), i, j});
    }
  std::sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) { return a.d < b.d; });
  std::vector<Sample> seeds;
  for (const Sample &s : samples) {
    bool apart = true;
    for (const Sample &t : seeds) apart = apart && (std::abs(s.i - t.i) > 3 || std::abs(s.j - t.j) > 3);
    if (apart) seeds.push_back(s);
    if (seeds.size() == SEEDS) break;
  }
  double best = samples.front().d;
  for (const Sample &seed : seeds) {
    Param2 uv(-reach + h * seed.i, -reach + h * seed.j);
    double d = seed.d;
    for (double step = h; step > 1e-11; step *= 0.5) {
      bool improved = true;
      for (int rounds = 0; improved && rounds < 100; ++rounds) {
        improved = false;
        for (int du = -1; du <= 1; ++du)
          for (int dv = -1; dv <= 1; ++dv) {
            const Param2 trial(uv.u + du * step, uv.v + dv * step);
            if ((du == 0 && dv == 0) || gon_depth(n, trial) < 0.0) continue;
            const double e = separation(point_of(patch, trial), p);
            if (e < d) d = e, uv = trial, improved = true;
          }
      }
    }
    best = std::min(best, d);
  }
  return best;
}

}  // namespace

// Points far off patches of many sides, where the point below them is often only a local nearest
// point (a nearer one lies over a bend or on a side): the inversion without a start finds the
// nearest.
TEST(NSidedPatchInversionTest, FarPointsOverManySidesMatchAPolishedReference) {
  const int count = sanitized_sample_count(40);
  for (const int n : {9, 11, 12}) {
    std::unique_ptr<NSidedPatch> patch = skew_line_patch(skew_polygon(n));
    const double reach = 1.0 / std::cos(PI / n);
    for (const double offset : {0.6, 1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << n << " sides, offset " << offset);
      int checked = 0;
      for (int k = 0; checked < count; ++k) {
        const Param2 uv(-reach + 2 * reach * std::fmod(0.5 + k * 0.6180339887, 1.0),
                        -reach + 2 * reach * std::fmod(0.5 + k * 0.7548776662, 1.0));
        if (gon_depth(n, uv) < 0.05) continue;
        ++checked;
        const double side = k % 2 == 0 ? -offset : offset;
        const Point3 p = moved(point_of(*patch, uv), side, normal_of(*patch, uv));
        Param2 found;
        patch->param_of_point(&found, &p, nullptr);
        EXPECT_GE(gon_depth(n, found), -1e-12) << "point " << k;
        EXPECT_LE(separation(point_of(*patch, found), p), polished_reference(*patch, n, p) + 1e-7) << "point " << k;
      }
    }
  }
}
