/*
 * Answers the general queries on a parameter curve from what the concrete kind supplies through
 * its virtual functions. Range and period come from the spline alone. The box also uses the fit
 * tolerance, the surface and the curve's own evaluation.
 */
#include "geometry/curves/param_curve_impl.h"

#include <algorithm>

#include "geometry/surfaces/surface_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/param_curve_data.h"

void ParamCurveImpl::debug_print(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, "%s%s\n", label, class_name());
  debug_print_body(label, brief, stream);
}

Interval *ParamCurveImpl::param_range(Interval *out) const {
  return &ParamCurveData::param_range(*out, spline());
}

double ParamCurveImpl::period() const {
  // A non-periodic spline leaves here; a periodic one over 1 to 4 has period 3.
  if (ParamCurveData::is_periodic(spline()) == 0) return PARAM_CURVE_NO_PERIOD;
  Interval range;
  param_range(&range);
  return range.high - range.low;
}

ParamBox *ParamCurveImpl::box(ParamBox *out) const {
  double margin = 0.0;
  const SurfaceDef *on = surface();
  // Without a surface, a spline or a tolerance the margin stays zero and the spline's box is not
  // widened.
  if (on != nullptr && spline() != nullptr && fit_tolerance() != 0.0) {
    Interval range;
    param_range(&range);
    Param2 uv;
    evaluate(0.5 * (range.low + range.high), &uv, nullptr, nullptr);
    Vector3 d1[2];
    on->evaluate(&uv, nullptr, d1, nullptr);
    // A degenerate point (a pole) stretches a space distance without bound: the floor keeps the
    // margin finite.
    const double speed = std::max(std::min(vec3_length(d1[0]), vec3_length(d1[1])), g_resolution);
    // The slower surface direction gives the larger margin: tolerance 0.01 with derivative lengths
    // 2 and 5 gives 0.01 / 2 * 2 = 0.01.
    margin = fit_tolerance() / speed * PARAM_CURVE_BOX_MARGIN_FACTOR;
  }
  return &ParamCurveData::param_box(*out, spline(), margin);
}
