#include "operations/boolean/body_intersect/bi_param_tolerance.h"

#include <cmath>
#include <limits>

#include "geometry/curves/curve_def.h"
#include "runtime/settings/tolerance.h"

namespace {
// Units in the last place of the parameter that a tolerance covers at least: a parameter computed
// by inversion at a point carries a rounding error of a few of them.
constexpr double k_bi_param_ulps = 8.0;
}  // namespace

double bi_param_tolerance_at_speed(double speed, double t) {
  const double length_tolerance = speed > 0.0 ? g_resolution / speed : g_resolution;
  const double magnitude = std::fabs(t);
  const double ulp = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
  const double precision = std::isfinite(ulp) ? k_bi_param_ulps * ulp : 0.0;
  return length_tolerance > precision ? length_tolerance : precision;
}

double bi_param_tolerance(const CurveDef *curve, double t) {
  if (curve == nullptr) return bi_param_tolerance_at_speed(0.0, t);
  return bi_param_tolerance_at_speed(curve->speed_at(t, 0, 0), t);
}
