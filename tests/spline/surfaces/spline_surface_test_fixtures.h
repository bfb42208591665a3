#pragma once
// Small spline surface holders built in code for the spline geometry tests.

#include <cmath>
#include <vector>

#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace splgeom {

// The u and v parameter ranges of h.
inline void surface_ranges(const SplineSurfaceData *h, Interval &ru, Interval &rv) {
  SplineSurfaceData::u_range(ru, h);
  SplineSurfaceData::v_range(rv, h);
}

// The surface's point at (u, v).
inline Point3 at(SplineSurfaceData *h, double u, double v) {
  Point3 p;
  return SplineSurfaceData::point_at(p, Param2(u, v), h);
}

// A bicubic patch over [0, 1] x [0, 2] (two spans in v): a gentle saddle.
inline SplineSurfaceData *saddle_holder() {
  std::vector<double> points;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) {  // v fastest
      const double x = i / 3.0;
      const double y = j / 2.0;
      points.push_back(x);
      points.push_back(y);
      points.push_back(0.4 * (x - 0.5) * (y - 1.0) + 0.1 * x * x);
    }
  const double u_knots[2] = {0.0, 1.0};
  const double v_knots[3] = {0.0, 1.0, 2.0};
  SplSurface *s =
      spl_surf_from_arrays(3, 0, 3, 3, 1, 2, 1, 1, 0, 0, points.data(), u_knots, v_knots);
  return SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_OPEN);
}

// The sphere of radius r about the origin: a rational half circle from the north to the south
// pole (u) turned a full time about the z axis (v), periodic in v.
inline SplineSurfaceData *sphere_holder(double r = 1.5) {
  const double c[3] = {0, 0, 0};
  const double a[3] = {0, 0, r};
  const double b[3] = {r, 0, 0};
  int status = 0;
  SplCurve *profile = spl_ellipse_arc(c, a, b, 0.0, M_PI, 3, &status);
  const double axis_point[3] = {0, 0, 0};
  const double axis[3] = {0, 0, 1};
  SplSurface *s =
      spl_surf_make_revolved(profile, axis_point, axis, 0.0, 2.0 * M_PI, 0, 0.0, &status);
  spl_curve_destroy(&profile);
  return SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_PERIODIC);
}

}  // namespace splgeom
