// SplineCurveData::param_of_point lives with the definitions it iterates on: the spline holders
// below do not know SplineCurveDef.

#include <cmath>

#include "geometry/spline/spline_curve_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

namespace {

constexpr int PARAM_OF_POINT_MAX_STEPS = 500;

}  // namespace

// Newton's iteration for the foot of p, where the offset d is perpendicular to the tangent. Both
// start and the result are in the spline's own parameter t; s is the same place in the handle's
// parameter.
double SplineCurveData::param_of_point(const Point3 *p, const SplineCurveDef *definition,
                                       const double *start) {
  const SplineCurveData *curve = definition->spline();
  if (curve == nullptr || curve->curve == nullptr) raise_error(MSG_SPLINE_CURVE_EVALUATION_FAILED);
  Interval range;
  param_range(range, curve);
  const bool periodic = is_periodic(curve) != 0;
  Vector3 d;
  double t = 0.0;
  if (start != nullptr) {
    t = *start;
  } else {
    Point3 end;
    if (vec3_length(point3_diff(d, *p, point_at(end, range.low, curve))) < g_resolution)
      return range.low;
    if (vec3_length(point3_diff(d, *p, point_at(end, range.high, curve))) < g_resolution)
      return range.high;
    const double q[3] = {p->x, p->y, p->z};
    int status = 0;
    if (spl_curve_project_point(curve->curve, q, &t, &status) == 0)
      raise_error(MSG_SPLINE_CURVE_PROJECTION_FAILED);
  }
  const bool reversed = definition->is_reversed();
  // Large enough that the step test does not end the first pass.
  double previous_step = 1.0;
  for (int step = 0; step < PARAM_OF_POINT_MAX_STEPS; ++step) {
    const double s = reversed ? -t : t;
    Point3 at;
    Vector3 d1, d2;
    definition->point_at(&at, s, 0, 0);
    definition->derivative_at(&d1, s, 0, 0);
    // A reversed handle's derivative runs against t; turning it back matches it with d2, which
    // comes from the spline directly.
    if (reversed) vec3_neg(d1, d1);
    evaluate(t, curve, nullptr, nullptr, &d2);
    point3_diff(d, *p, at);
    UnitVector3 unit;
    vec3_normalise(unit, d1);
    if (std::fabs(vec3_dot(d, unit)) < g_resolution || std::fabs(previous_step) < g_direction_tolerance)
      return t;
    // The derivative of -(d . d1). On the line (2t, 0, 0) with p = (6, 1, 0) and t = 0, den is 4
    // and the move 12 / 4 = 3, which lands on the foot (6, 0, 0). With den near zero, half the
    // step without the d2 term is taken instead.
    const double den = vec3_dot(d1, d1) - vec3_dot(d, d2);
    const double move = std::fabs(den) >= g_direction_tolerance
                            ? vec3_dot(d, d1) / den
                            : 0.5 * vec3_dot(d, d1) / vec3_dot(d1, d1);
    double next = t + move;
    // An open curve's foot beyond an end settles at that end.
    if (!periodic) next = next < range.low ? range.low : next > range.high ? range.high : next;
    // A NaN gets through the clamp above, since both comparisons with it are false.
    if (!std::isfinite(next)) raise_error(MSG_SPLINE_CURVE_PROJECTION_FAILED);
    previous_step = next - t;
    t = next;
  }
  raise_error(MSG_SPLINE_CURVE_PROJECTION_FAILED);
}
