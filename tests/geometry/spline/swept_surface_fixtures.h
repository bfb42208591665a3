#pragma once
// Profiles, paths and surfaces of the translational and revolved surface tests, built in code.

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/revolved_spline_surface_impl.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/translational_spline_surface_impl.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/geometry/geometry_test_support.h"

namespace swept_fixture {

// The quadratic through a, b, c as a Bezier span over [-1, 1]: exact, fit tolerance 0.
inline SplineCurveDef quadratic(const Point3 &a, const Point3 &b, const Point3 &c) {
  const Point3 points[3] = {a, b, c};
  const double knots[6] = {-1, -1, -1, 1, 1, 1};
  return SplineCurveDef(SplineCurveData::from_arrays(2, 0, 0, 0, 3, points, nullptr, 0.0, 6, knots,
                                                     g_direction_tolerance, nullptr),
                        0.0, nullptr, nullptr, nullptr, nullptr);
}

// (u, 0, u^2) and (0, v, v^2) over [-1, 1].
inline SplineCurveDef parabola_x() { return quadratic({-1, 0, 1}, {0, 0, -1}, {1, 0, 1}); }
inline SplineCurveDef parabola_y() { return quadratic({0, -1, 1}, {0, 0, -1}, {0, 1, 1}); }

// A clamped cubic over [0, 1] through five control points.
inline SplineCurveDef cubic(const Point3 (&points)[5]) {
  const double knots[9] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  return SplineCurveDef(SplineCurveData::from_arrays(3, 0, 0, 0, 5, points, nullptr, 0.0, 9, knots,
                                                     g_direction_tolerance, nullptr),
                        0.0, nullptr, nullptr, nullptr, nullptr);
}

// A wavy profile in the x-z plane, away from the z axis.
inline SplineCurveDef revolved_profile() {
  return cubic({{1, 0, 0}, {1.6, 0, 0.4}, {0.8, 0, 1.0}, {1.4, 0, 1.6}, {1.0, 0, 2.0}});
}

// The circle of radius r about centre in the plane with the normal, starting along major.
inline EllipseDef circle(const Point3 &centre, const UnitVector3 &normal, const Vector3 &major) {
  return EllipseDef(&centre, &normal, &major, 1.0);
}

// z = x^2 + y^2 over [-1, 1]^2, the anchor at the origin.
inline SplineSurfaceDef paraboloid() {
  const SplineCurveDef profile = parabola_x(), path = parabola_y();
  const Point3 origin(0, 0, 0);
  return SplineSurfaceDef(
      new TranslationalSplineSurfaceImpl(&profile, &path, nullptr, nullptr, &origin));
}

// A circle of radius 1 in the x-z plane about (0, 0, 0) moved along a cubic in y: a bent tube
// wall, which is only approximated by its spline.
inline SplineSurfaceDef swept_circle() {
  const EllipseDef profile = circle(Point3(0, 0, 0), UnitVector3(0, 1, 0), Vector3(1, 0, 0));
  const SplineCurveDef path =
      cubic({{0, 0, 0}, {0.3, 1, 0.2}, {-0.2, 2, 0.5}, {0.4, 3, 0.3}, {0, 4, 0}});
  const Interval arc(0.0, 2.0);
  return SplineSurfaceDef(
      new TranslationalSplineSurfaceImpl(&profile, &path, &arc, nullptr, nullptr));
}

inline SplineSurfaceDef revolved(const CurveDef &profile, const Interval *angles = nullptr) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 z(0, 0, 1);
  return SplineSurfaceDef(new RevolvedSplineSurfaceImpl(&profile, &origin, &z, nullptr, angles));
}

}  // namespace swept_fixture
