/*
 * Turns a parameter-space curve into samples of its image on the surface, corrects samples during
 * the fit, and wraps the fitted spline together with the parameter curve. The constructor fills
 * the sample arrays through image_at and hands them to the base fitter; refine_sample uses the
 * same image_at, so the first samples and the refined ones lie on the same exact image. make_impl
 * belongs after the fit, since it collects the fitted spline.
 */
#include "geometry/spline/point_array_curve_fitter.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/iso_param_curve_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "spline/curves/param_curve_data.h"
#include "splinelib/spline_library.h"

PointArrayCurveFitter::PointArrayCurveFitter(const ParamCurveDef *curve, int n,
                                             const Interval *range, double tolerance, int side)
    : CurveFitter(n, nullptr, nullptr, tolerance, 0), param_curve_(curve), side_(side) {
  const int m = n < 0 ? -n : n;
  // The samples divide the range by m - 1.
  if (m < 2) return;
  // Left empty for fewer than two samples, where i / (m - 1) would divide by zero. Otherwise both
  // ends of the range are sampled: m = 5 over [0, 1] gives 0, 0.25, 0.5, 0.75 and 1.
  params_.resize(m);
  points_.resize(m);
  directions_.resize(m);
  for (int i = 0; i < m; ++i) {
    params_[i] = range->interpolate(static_cast<double>(i) / (m - 1));
    Param2 uv;
    image_at(params_[i], &points_[i], &directions_[i], &uv);
    if (trace_curve_defs.at(30) && g_debug_file != nullptr)
      std::fprintf(g_debug_file,
                   "point array sample %d: t %.17g point (%.17g, %.17g, %.17g) direction (%.17g, "
                   "%.17g, %.17g)\n",
                   i, params_[i], points_[i].x, points_[i].y, points_[i].z, directions_[i].x,
                   directions_[i].y, directions_[i].z);
  }
  set_samples(params_.data(), points_.data(), directions_.data());
}

void PointArrayCurveFitter::image_at(double t, Point3 *point, Vector3 *derivative,
                                     Param2 *uv) const {
  ParamVec2 d;
  param_curve_->evaluate(t, uv, &d, nullptr);
  Vector3 s1[2];
  param_curve_->surface()->evaluate(uv, point, s1, nullptr);
  *derivative = Vector3(d.du * s1[0].x + d.dv * s1[1].x, d.du * s1[0].y + d.dv * s1[1].y,
                        d.du * s1[0].z + d.dv * s1[1].z);
}

int PointArrayCurveFitter::refine_sample(double tolerance, CurveFitSample *sample) {
  const Point3 p = sample->point->position;
  if (trace_curve_defs.at(35) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "point array refine: (%.17g, %.17g, %.17g) tolerance %.17g\n", p.x,
                 p.y, p.z, tolerance);
  double t = sample->t;
  Point3 q;
  Vector3 d;
  Param2 uv;
  for (int step = 0; step < POINT_ARRAY_REFINE_STEPS; ++step) {
    image_at(t, &q, &d, &uv);
    Vector3 offset;
    const double dd = vec3_dot(d, d);
    // A vanishing derivative gives no direction to slide in and would be divided by; the negated
    // test stops on NaN as well.
    if (!(dd > 0.0)) break;
    const double e = vec3_dot(point3_diff(offset, p, q), d) / dd;
    // e is a parameter step, and |d| times e is the distance it covers in space, which is what
    // tolerance measures. With |d| = 2 and offset . d = 0.002, e is 0.0005 and the distance 0.001.
    if (std::sqrt(dd) * std::fabs(e) < tolerance) break;
    t += e;
  }
  // q and d come from the last image_at call, so they belong together even when the loop ends
  // right after changing t.
  sample->point->position = q;
  vec3_normalise(sample->point->direction, d);
  sample->point->weight = POINT_ARRAY_SAMPLE_WEIGHT;
  if (trace_curve_defs.at(35) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "point array refined: (%.17g, %.17g, %.17g) at %.17g\n", q.x, q.y,
                 q.z, t);
  return 1;
}

SplineCurveImpl *PointArrayCurveFitter::make_impl() {
  // The samples ran along the handle: its sense and offset go into the copy of its spline, so
  // that the implementation's parameter curve runs with the fitted spline.
  ParamCurveData *curve = ParamCurveData::copy(param_curve_->spline());
  if (param_curve_->is_reversed()) ParamCurveData::reverse(curve);
  const ParamVec2 &offset = param_curve_->offset();
  if (curve != nullptr && (offset.du != 0.0 || offset.dv != 0.0)) {
    const double by[2] = {offset.du, offset.dv};
    // Adds the handle's (u, v) offset to the copy, because the bare spline does not include it.
    spl_curve_translate(curve->curve, by);
  }
  std::unique_ptr<IsoParamCurveImpl> impl(
      new IsoParamCurveImpl(nullptr, tolerance(), param_curve_->surface(), curve, side_));
  // Fetched once the implementation exists, so the fitted spline has an owner from the start.
  impl->spline = fitted_spline();
  return impl.release();
}
