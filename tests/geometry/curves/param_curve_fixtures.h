#pragma once
// Small parameter-plane curves of the parameter-space curve tests, built in code.

#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"

namespace param_curve_fixture {

// The straight segment from (u0, v0) to (u1, v1) over [t0, t1], its parameter proportional to
// the distance travelled.
inline ParamCurveData *segment(double u0, double v0, double u1, double v1, double t0, double t1) {
  const Point3 points[] = {{u0, v0, 0.0}, {u1, v1, 0.0}};
  const double knots[] = {t0, t0, t1, t1};
  return ParamCurveData::from_arrays(1, 0, 0, 0, 2, points, nullptr, 0.0, 4, knots,
                                     g_direction_tolerance);
}

// The line u = u0, v = t over [-pi, pi], marked periodic: one period moves it by (0, 2 pi), as
// the parameter curve of a circle across a cylinder's seam.
inline ParamCurveData *seam_line(double u0) {
  ParamCurveData *line =
      segment(u0, -std::numbers::pi, u0, std::numbers::pi, -std::numbers::pi, std::numbers::pi);
  ParamCurveData::mark_periodic(line);
  return line;
}

// The parameter-plane image of spline_fixture::open_cubic (its z dropped) over [0, 1].
inline ParamCurveData *open_cubic() {
  SplineCurveData *space = spline_fixture::open_cubic();
  ParamCurveData *plane = ParamCurveData::from_spline_curve(space);
  spl_host_curve_holder_destroy(&space);
  return plane;
}

}  // namespace param_curve_fixture
