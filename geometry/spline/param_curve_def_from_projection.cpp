// The parameter-space image of a 3-D curve lying on a surface: seven exact samples, their surface
// parameters made continuous across the surface's seams, fitted by the projected-curve fitter.
#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/curves/spline_param_curve_impl.h"
#include "geometry/spline/projected_curve_fitter.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"

namespace {

// Samples at the sevenths of the range; a periodic curve takes six and repeats the first at the
// range's end, so that the fitter closes the ring.
constexpr int PROJECTION_SAMPLES = 7;
constexpr double PROJECTION_SAMPLE_STEPS = 6.0;
// The fitter measures each span at its midpoint only; with the node derivatives estimated from
// the spans, a span's error peaks off its midpoint, up to about a fifth above what the midpoint
// shows. Fitting to this share of the tolerance keeps the whole image within it.
constexpr double PROJECTION_FIT_SHARE = 0.5;

// value moved by whole periods to within half a period of previous.
double unwrap_toward(double value, double previous, double period) {
  if (value - previous > period / 2) return value - period;
  if (previous - value > period / 2) return value + period;
  return value;
}

}  // namespace

void ParamCurveDef::from_projection(const CurveDef *curve, const SurfaceDef *surface, double tolerance) {
  Interval range;
  curve->param_range(&range, nullptr);
  const bool periodic = curve->is_periodic() != 0;
  const int distinct = periodic ? PROJECTION_SAMPLES - 1 : PROJECTION_SAMPLES;
  double params[PROJECTION_SAMPLES];
  Point3 points[PROJECTION_SAMPLES];
  Vector3 derivatives[PROJECTION_SAMPLES];
  Param2 uv[PROJECTION_SAMPLES];
  for (int i = 0; i < distinct; ++i) {
    params[i] = range.interpolate(i / PROJECTION_SAMPLE_STEPS);
    curve->evaluate(params[i], &points[i], &derivatives[i], nullptr, 0, 0);
    surface->param_of_point(&uv[i], &points[i], nullptr);
  }
  if (periodic) {
    const int last = PROJECTION_SAMPLES - 1;
    params[last] = range.high;
    points[last] = points[0];
    derivatives[last] = derivatives[0];
    uv[last] = uv[0];
  }
  // Each value against the one before it, already corrected, so a seam crossing is one step.
  const double period_u = surface->is_periodic_u() != 0 ? surface->period_u() : 0.0;
  const double period_v = surface->is_periodic_v() != 0 ? surface->period_v() : 0.0;
  for (int k = 1; k < PROJECTION_SAMPLES; ++k) {
    if (period_u > 0.0) uv[k].u = unwrap_toward(uv[k].u, uv[k - 1].u, period_u);
    if (period_v > 0.0) uv[k].v = unwrap_toward(uv[k].v, uv[k - 1].v, period_v);
  }
  ProjectedCurveFitter fitter(curve, &range, surface, nullptr, 1, periodic ? -PROJECTION_SAMPLES : PROJECTION_SAMPLES,
                              points, derivatives, uv, nullptr, PROJECTION_FIT_SHARE * tolerance);
  // The image is read at the curve's own parameter, so the fit keeps it.
  fitter.keep_driving_parameter();
  fitter.set_samples(params, points, derivatives);
  fitter.fit(nullptr);
  ParamCurveData *image = fitter.fitted_param_curve(0);
  if (image == nullptr) raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
  set_impl(new SplineParamCurveImpl(image, tolerance, surface));
}
