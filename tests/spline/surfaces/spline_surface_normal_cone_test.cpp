// The normal cone of spline surfaces: it holds every normal sampled densely, is flat for a plane
// and hints at the direction along which the surface bends.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"
#include "splinelib/spline_library.h"

namespace {

using Height = std::function<double(double, double)>;

// A bicubic over [0, 1] x [0, 2] (two spans in v) whose control net lies on z = f(x, y), the
// net then scaled about the origin.
SplineSurfaceData *net_surface(const Height &f, double scale = 1.0) {
  std::vector<double> points;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) {
      const double x = i / 3.0;
      const double y = j / 2.0;
      points.push_back(scale * x);
      points.push_back(scale * y);
      points.push_back(scale * f(x, y));
    }
  const double u_knots[2] = {0.0, 1.0};
  const double v_knots[3] = {0.0, 1.0, 2.0};
  SplSurface *s =
      spl_surf_from_arrays(3, 0, 3, 3, 1, 2, 1, 1, 0, 0, points.data(), u_knots, v_knots);
  return SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_OPEN);
}

// The largest angle between the axis and a normal sampled on a 100 x 100 grid.
double widest_sampled_normal(SplineSurfaceData *h, const UnitVector3 &axis) {
  Interval ru, rv;
  splgeom::surface_ranges(h, ru, rv);
  double widest = 0.0;
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j) {
      const Param2 uv(ru.low + (ru.high - ru.low) * i / 99.0,
                      rv.low + (rv.high - rv.low) * j / 99.0);
      UnitVector3 n;
      SplineSurfaceData::normal_at(n, uv, h);
      Vector3 c;
      vec3_cross(c, axis, n);
      widest = std::fmax(widest, std::atan2(vec3_length(c), vec3_dot(axis, n)));
    }
  return widest;
}

struct ConeCase {
  const char *name;
  Height height;
  int split;  // the hint expected from the first cone, -1 for any
  double scale = 1.0;
};

TEST(SplineSurfaceNormalCone, HoldsEverySampledNormalAndHintsTheBendingDirection) {
  const ConeCase cases[] = {
      {"saddle", [](double x, double y) { return 0.4 * (x - 0.5) * (y - 1.0) + 0.1 * x * x; }, -1},
      {"bent along u", [](double x, double) { return x * x; }, 1},
      {"bent along v", [](double, double y) { return 0.3 * y * y; }, 2},
      {"steep bowl",
       [](double x, double y) { return 2.0 * x * x + 1.5 * (y - 1.0) * (y - 1.0); }, -1},
      // Differences far below the direction tolerance still have directions.
      {"tiny bent along u", [](double x, double) { return x * x; }, 1, 1e-7},
  };
  for (const ConeCase &c : cases) {
    SCOPED_TRACE(c.name);
    SplineSurfaceData *h = net_surface(c.height, c.scale);
    ASSERT_NE(h, nullptr);
    for (int tag : {1, 0}) {
      SCOPED_TRACE(tag);
      UnitVector3 axis;
      double half_angle = -1.0;
      int split = -1;
      SplineSurfaceData::normal_cone(h, tag, &axis, &half_angle, &split);
      ASSERT_GT(half_angle, 0.0);
      ASSERT_LT(half_angle, 0.5 * std::numbers::pi);
      EXPECT_LE(widest_sampled_normal(h, axis), half_angle + 1e-12);
      if (tag == 1 && c.split >= 0) {
        EXPECT_EQ(split, c.split);
      }
      EXPECT_NE(split, 0) << "a curved surface narrows when halved";
    }
    SplineSurfaceData::destroy(&h);
  }
}

TEST(SplineSurfaceNormalCone, PlaneIsFlatWithNoSplit) {
  // The plane z = 0.2 x - 0.5 y + 1, whose normal along Su x Sv is (-0.2, 0.5, 1) normalised.
  SplineSurfaceData *h = net_surface([](double x, double y) { return 0.2 * x - 0.5 * y + 1.0; });
  ASSERT_NE(h, nullptr);
  for (int tag : {1, 0}) {
    SCOPED_TRACE(tag);
    UnitVector3 axis;
    double half_angle = -1.0;
    int split = -1;
    SplineSurfaceData::normal_cone(h, tag, &axis, &half_angle, &split);
    EXPECT_LT(half_angle, g_direction_tolerance);
    const UnitVector3 expected(-0.2, 0.5, 1.0);
    EXPECT_NEAR(vec3_dot(axis, expected), 1.0, 1e-14);
    EXPECT_EQ(split, 0);
  }
  SplineSurfaceData::destroy(&h);
}

// A piece of the sphere of radius 1.5 about the origin: the profile arc from polar angle
// first through profile_angle, revolved about z through turn (rational both ways).
SplineSurfaceData *sphere_piece(double first, double profile_angle, double turn) {
  const double c[3] = {0, 0, 0};
  const double a[3] = {0, 0, 1.5};
  const double b[3] = {1.5, 0, 0};
  int status = 0;
  SplCurve *profile = spl_ellipse_arc(c, a, b, first, first + profile_angle, 3, &status);
  const double axis_point[3] = {0, 0, 0};
  const double axis[3] = {0, 0, 1};
  SplSurface *s = spl_surf_make_revolved(profile, axis_point, axis, 0.0, turn, 0, 0.0, &status);
  spl_curve_destroy(&profile);
  return SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_OPEN);
}

TEST(SplineSurfaceNormalCone, RationalSurfaceConesHoldEverySampledNormal) {
  struct RationalCase {
    const char *name;
    double first, profile_angle, turn;
    double widest;  // the cone stays below this
  };
  const RationalCase cases[] = {
      {"band piece", 0.4, 0.8, 0.6, 1.2},
      {"small band piece", 0.6, 0.3, 0.2, 0.5},
      {"whole sphere", 0.0, std::numbers::pi, 2.0 * std::numbers::pi, std::numbers::pi + 1e-12},
  };
  for (const RationalCase &c : cases) {
    SCOPED_TRACE(c.name);
    SplineSurfaceData *h = sphere_piece(c.first, c.profile_angle, c.turn);
    ASSERT_NE(h, nullptr);
    for (int tag : {1, 0}) {
      SCOPED_TRACE(tag);
      UnitVector3 axis;
      double half_angle = -1.0;
      int split = -1;
      SplineSurfaceData::normal_cone(h, tag, &axis, &half_angle, &split);
      EXPECT_NEAR(vec3_length(axis), 1.0, 1e-14);
      EXPECT_LT(half_angle, c.widest);
      EXPECT_LE(widest_sampled_normal(h, axis), half_angle + 1e-12);
    }
    SplineSurfaceData::destroy(&h);
  }
}

}  // namespace
