#pragma once
// Small spline surfaces of the point evaluation tests, built in code.

#include <cmath>

#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

namespace pointeval_fixture {

// A bicubic over [0, 1] x [0, 1], two spans in u, one in v, from a 5 x 4 net with a wavy height
// (no derivative of order three vanishes); rational with uneven weights when asked.
inline SplineSurfaceData *wavy_bicubic(bool rational) {
  constexpr int CU = 5;
  constexpr int CV = 4;
  Point3 points[CU * CV];
  double weights[CU * CV];
  for (int i = 0; i < CU; ++i)
    for (int j = 0; j < CV; ++j) {
      const double x = i / 4.0;
      const double y = j / 3.0;
      points[i * CV + j] = Point3(x + 0.05 * y * y, y, 0.3 * std::sin(3.0 * x + 1.0) * (y - 0.4) +
                                                           0.2 * std::cos(2.0 * y) * x);
      weights[i * CV + j] = rational ? 1.0 + 0.3 * ((i + 2 * j) % 3) : 1.0;
    }
  const double u_knots[] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  const double v_knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  return SplineSurfaceData::from_arrays(3, rational ? 1 : 0, 0, nullptr, CU, 3, rational ? 1 : 0, 0,
                                        nullptr, CV, points, rational ? weights : nullptr, 0.0, 9,
                                        u_knots, 8, v_knots, g_direction_tolerance);
}

// A cone from the apex A = (0, 0, 0) to a cubic rim at z = 1, linear in u; the apex row is
// u = 0, or u = 1 when apex_high. Sv vanishes along the apex row.
inline SplineSurfaceData *spline_cone(bool apex_high) {
  constexpr int CV = 4;
  const Point3 rim[CV] = {{1, 0, 1}, {1, 1, 1}, {-0.5, 1.2, 1}, {-1, 0.2, 1}};
  Point3 points[2 * CV];
  for (int j = 0; j < CV; ++j) {
    points[(apex_high ? 1 : 0) * CV + j] = Point3(0, 0, 0);
    points[(apex_high ? 0 : 1) * CV + j] = rim[j];
  }
  const double u_knots[] = {0, 0, 1, 1};
  const double v_knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  return SplineSurfaceData::from_arrays(1, 0, 0, nullptr, 2, 3, 0, 0, nullptr, CV, points,
                                        nullptr, 0.0, 4, u_knots, 8, v_knots,
                                        g_direction_tolerance);
}

// S(u, v) = (u + v, u^2, v^2) over [0, 1]^2: at (0, 0) Su = Sv = (1, 0, 0).
inline SplineSurfaceData *parallel_quadric() {
  const double a[3] = {0, 0.5, 1};  // u in the quadratic Bernstein basis
  const double b[3] = {0, 0, 1};    // u^2
  Point3 points[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) points[i * 3 + j] = Point3(a[i] + a[j], b[i], b[j]);
  const double knots[] = {0, 0, 0, 1, 1, 1};
  return SplineSurfaceData::from_arrays(2, 0, 0, nullptr, 3, 2, 0, 0, nullptr, 3, points, nullptr,
                                        0.0, 6, knots, 6, knots, g_direction_tolerance);
}

// The exact rational cylinder of the radius about the z axis from z = 0 to z = 3, a full turn.
inline SplineSurfaceData *spline_cylinder(double radius) {
  const Point3 ends[2] = {{radius, 0, 0}, {radius, 0, 3}};
  double error = 0.0;
  SplineCurveData *profile = SplineCurveData::interpolate(2, ends, nullptr, nullptr, 0.0, &error);
  SplineSurfaceData *s = SplineSurfaceData::make_revolved(
      profile, Point3(0, 0, 0), UnitVector3(0, 0, 1), 0.0, 0.0, &error);
  spl_host_curve_holder_destroy(&profile);
  return s;
}

}  // namespace pointeval_fixture
