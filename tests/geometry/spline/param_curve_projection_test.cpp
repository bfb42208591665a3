// The parameter-space image of a curve lying on a surface: its points map back onto the curve
// within the fit tolerance, at the curve's own parameter even where the curve's speed varies, and
// it runs on without a jump where the curve crosses the surface's seam.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"

namespace {

struct ProjectionCase {
  const char *name;
  std::unique_ptr<SurfaceDef> surface;
  EllipseDef curve;
};

// A circle round the unit cylinder (across its seam at u = 0), a circle of latitude on a sphere
// of radius 2 (across its seam) and an ellipse in the plane z = 0.
std::vector<ProjectionCase> projection_cases() {
  std::vector<ProjectionCase> cases;
  const UnitVector3 up(0, 0, 1);
  const Vector3 x(1, 0, 0);
  const Point3 origin(0, 0, 0);
  const Point3 half_up(0, 0, 0.5);
  cases.push_back({"cylinder", std::make_unique<ConeDef>(spline_fixture::cylinder(origin, up, x)),
                   EllipseDef(&half_up, &up, &x, 1.0)});
  // The major axis gives the radius; the last argument is the minor-to-major ratio.
  const Point3 latitude_centre(0, 0, 1);
  const Vector3 latitude_major(std::sqrt(3.0), 0, 0);
  cases.push_back({"sphere", std::make_unique<SphereDef>(&origin, 2.0),
                   EllipseDef(&latitude_centre, &up, &latitude_major, 1.0)});
  const Point3 off_centre(0.3, -0.2, 0);
  const Vector3 tilted_major(0.5, 0.5, 0);
  cases.push_back({"plane", std::make_unique<PlaneDef>(spline_fixture::plane_z0()),
                   EllipseDef(&off_centre, &up, &tilted_major, 0.6)});
  return cases;
}

TEST(ParamCurveProjection, TheImageLiesOnTheCurveAndRunsOnAcrossSeams) {
  for (const ProjectionCase &c : projection_cases()) {
    for (double tolerance : {1e-3, 1e-5}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << tolerance);
      ParamCurveDef image;
      image.from_projection(&c.curve, c.surface.get(), tolerance);
      ASSERT_NE(image.implementation(), nullptr);
      Interval range;
      image.param_range(&range);
      Param2 previous;
      image.uv_at(&previous, range.low);
      double worst = 0.0;
      double largest_step = 0.0;
      constexpr int samples = 2000;
      for (int i = 0; i <= samples; ++i) {
        Param2 uv;
        image.uv_at(&uv, range.interpolate(static_cast<double>(i) / samples));
        largest_step = std::fmax(largest_step, std::hypot(uv.u - previous.u, uv.v - previous.v));
        previous = uv;
        Point3 on_surface;
        c.surface->point_at_param(&on_surface, &uv);
        Point3 foot;
        c.curve.project_point(&on_surface, &foot, nullptr, nullptr, nullptr, nullptr);
        worst = std::fmax(worst, std::hypot(foot.x - on_surface.x, foot.y - on_surface.y, foot.z - on_surface.z));
      }
      EXPECT_LE(worst, tolerance);
      // A circle's image moves by about its parameter length over the range; a seam jump would
      // move a whole period at once.
      EXPECT_LT(largest_step, 0.05);
    }
  }
}

// The image read at the curve's parameter s gives the point C(s) itself, not merely a point of
// the curve, at every parameter between the fit's knots: on curves whose speed varies along them,
// closed (a rational spline circle on the sphere it girds, a flat ellipse) and open (a line on a
// cylinder whose parameter crowds at one end).
TEST(ParamCurveProjection, TheImageFollowsTheCurvesOwnParameter) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 up(0, 0, 1);
  const Vector3 x(1, 0, 0);
  const SphereDef unit_sphere(&origin, 1.0);
  const ConeDef cylinder = spline_fixture::cylinder(origin, up, x);
  const PlaneDef plane = spline_fixture::plane_z0();
  const SplineCurveDef equator(spline_fixture::periodic_circle(), 0.0, nullptr, nullptr, nullptr, nullptr);
  const Vector3 long_axis(1.5, 0, 0);
  const EllipseDef flat(&origin, &up, &long_axis, 0.2);
  const Point3 crowded[4] = {{1, 0, 0}, {1, 0, 0.02}, {1, 0, 0.05}, {1, 0, 2}};
  const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  const SplineCurveDef ruling(
      SplineCurveData::from_arrays(3, 0, 0, 0, 4, crowded, nullptr, 0.0, 8, knots, g_direction_tolerance, nullptr),
      0.0, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    const char *name;
    const CurveDef *curve;
    const SurfaceDef *surface;
  } cases[] = {
      {"spline circle on the sphere", &equator, &unit_sphere},
      {"flat ellipse in the plane", &flat, &plane},
      {"crowded ruling on the cylinder", &ruling, &cylinder},
  };
  for (const Case &c : cases) {
    for (double tolerance : {1e-4, 1e-6}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << tolerance);
      ParamCurveDef image;
      image.from_projection(c.curve, c.surface, tolerance);
      ASSERT_NE(image.implementation(), nullptr);
      Interval range;
      c.curve->param_range(&range, nullptr);
      double worst = 0.0;
      constexpr int samples = 1999;
      for (int i = 0; i <= samples; ++i) {
        const double s = range.interpolate(static_cast<double>(i) / samples);
        Param2 uv;
        image.uv_at(&uv, s);
        Point3 on_surface, on_curve;
        c.surface->point_at_param(&on_surface, &uv);
        c.curve->point_at(&on_curve, s, 0, 0);
        worst = std::fmax(worst, std::hypot(on_curve.x - on_surface.x, on_curve.y - on_surface.y,
                                            on_curve.z - on_surface.z));
      }
      EXPECT_LE(worst, tolerance);
    }
  }
}

}  // namespace
