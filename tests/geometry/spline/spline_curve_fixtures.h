#pragma once
// Small spline curves and surfaces of the spline curve definition tests, built in code.

#include <cmath>
#include <numbers>

#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/geometry/geometry_test_support.h"

namespace spline_fixture {

// A cubic through five points in space over [0, 1] (chord length parameters, rescaled).
inline SplineCurveData *open_cubic() {
  const Point3 points[] = {{0, 0, 0}, {1, 1, 0.5}, {2, 0.5, 1}, {3, -0.5, 0.5}, {4, 0, 0}};
  double error = 0.0;
  SplineCurveData *data = SplineCurveData::interpolate(5, points, nullptr, nullptr, 0.0, &error);
  SplineCurveData::map_range(0.0, 1.0, data);
  return data;
}

// The unit circle about the z axis in z = 0 over [-pi, pi], its parameter the angle at the span
// ends; marked periodic.
inline SplineCurveData *periodic_circle() {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  SplineCurveData *data =
      curve_def_approximate(&circle, Interval(-std::numbers::pi, std::numbers::pi), 0.0, nullptr);
  SplineCurveData::mark_periodic(data);
  return data;
}

inline PlaneDef plane_z0() {
  const Point3 root(0, 0, 0);
  const Vector3 normal(0, 0, 1);
  return PlaneDef(&root, &normal);
}

// x^2 + y^2 = radius^2 about the axis through origin along axis.
inline ConeDef cylinder(const Point3 &origin, const UnitVector3 &axis, const Vector3 &major) {
  return ConeDef(&origin, &axis, &major, 1.0, ELLIPSE_DEF_DEFAULT_RESERVED_SCALE, 0.0, 1.0);
}

}  // namespace spline_fixture
