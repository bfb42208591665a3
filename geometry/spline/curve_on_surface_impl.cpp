#include "geometry/spline/curve_on_surface_impl.h"

#include <algorithm>
#include <memory>
#include <string>

#include "geometry/curves/param_curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"

const char *const CURVE_ON_SURFACE_CLASS_NAME = "DefCurveOnSurface";

namespace {

// The tolerance is sampled at the parameters lo + L (i + a) b, i = 0, 1, 2: the middles of the
// range's thirds.
constexpr double CURVE_ON_SURFACE_SAMPLE_START = 0.5;
constexpr double CURVE_ON_SURFACE_SAMPLE_STEP = 1.0 / 3.0;
constexpr int CURVE_ON_SURFACE_SAMPLES = 3;
// The fit tolerance is the largest sampled deviation times this, to cover the parts between
// samples.
constexpr double CURVE_ON_SURFACE_TOLERANCE_FACTOR = 2.0;

// Moves the u and v of uv into the surface's parameter box where the surface is periodic.
Param2 &into_param_box(Param2 &uv, const SurfaceDef &surface) {
  ParamBox box;
  surface.param_box(&box, nullptr);
  if (surface.is_periodic_u() != 0) uv.u = surface_wrap_param(uv.u, box.u, surface.period_u());
  if (surface.is_periodic_v() != 0) uv.v = surface_wrap_param(uv.v, box.v, surface.period_v());
  return uv;
}

// Moves the u and v of uv by whole periods to within half a period of near: the surface's
// inversion answers one period of an angle whatever its guess.
Param2 &into_period_of(Param2 &uv, const Param2 &near, const SurfaceDef &surface) {
  if (surface.is_periodic_u() != 0) {
    const double w = surface.period_u();
    uv.u = surface_wrap_param(uv.u, Interval(near.u - 0.5 * w, near.u + 0.5 * w), w);
  }
  if (surface.is_periodic_v() != 0) {
    const double w = surface.period_v();
    uv.v = surface_wrap_param(uv.v, Interval(near.v - 0.5 * w, near.v + 0.5 * w), w);
  }
  return uv;
}

// The largest distance in the parameter plane between the parameter curve and the surface
// parameters of the curve's points, at the samples; periods apart count as none.
double sampled_deviation(const CurveDef &curve, const ParamCurveDef &param_curve) {
  const SurfaceDef &on = *param_curve.surface();
  Interval own_range;
  param_curve.param_range(&own_range);
  // An unbounded curve (a line) answers an empty range; the parameter curve runs with the curve's
  // parameter over the piece that matters.
  Interval range;
  curve.param_range(&range, nullptr);
  if (!(range.high > range.low)) range = own_range;
  const double length = range.high - range.low;
  const bool periodic = curve.is_periodic() != 0;
  double deviation = CURVE_ON_SURFACE_PLANE_Z;
  for (int i = 0; i < CURVE_ON_SURFACE_SAMPLES; ++i) {
    double t = range.low + length * (i + CURVE_ON_SURFACE_SAMPLE_START) * CURVE_ON_SURFACE_SAMPLE_STEP;
    Point3 c;
    curve.point_at(&c, t, 0, 0);
    if (periodic) t = surface_wrap_param(t, own_range, curve.period());
    Param2 uv, found;
    param_curve.uv_at(&uv, t);
    on.param_of_point(&found, &c, &uv);
    into_param_box(uv, on);
    into_param_box(found, on);
    ParamVec2 d;
    deviation = std::max(deviation, param_vec2_length(param2_diff(d, uv, found)));
  }
  return deviation;
}

}  // namespace

CurveOnSurfaceImpl::CurveOnSurfaceImpl(const CurveDef *curve_, const ParamCurveDef *param_curve) {
  if (param_curve == nullptr || param_curve->spline() == nullptr)
    raise_error(MSG_PROC_CURVE_NO_PARAM_CURVE);
  if (param_curve->surface() == nullptr) raise_error(MSG_PROC_CURVE_NO_SURFACE);
  // Everything that can fail runs before the fields take what they own.
  const double deviation = curve_ != nullptr ? sampled_deviation(*curve_, *param_curve) : 0.0;
  fit_tolerance = deviation * CURVE_ON_SURFACE_TOLERANCE_FACTOR;
  param_curve_def = new ParamCurveDef(*param_curve);
  curve = curve_ != nullptr ? curve_->clone() : nullptr;
  spline = SplineCurveData::from_param_curve(param_curve->spline());
  if (param_curve->is_reversed()) SplineCurveData::reverse(spline);
  Transform lift;
  transform_make_translation(
      lift, Vector3(param_curve->offset().du, param_curve->offset().dv, CURVE_ON_SURFACE_PLANE_Z));
  SplineCurveData::transform(spline, &lift);
}

CurveOnSurfaceImpl::~CurveOnSurfaceImpl() {
  delete curve;
  delete param_curve_def;
}

const SurfaceDef *CurveOnSurfaceImpl::surface() const { return param_curve_def->surface(); }

int CurveOnSurfaceImpl::equals(const SharedDef *other_def) const {
  if (SplineCurveImpl::equals(other_def) == 0) return 0;
  const CurveOnSurfaceImpl *other = static_cast<const CurveOnSurfaceImpl *>(other_def);
  if (curve == nullptr || other->curve == nullptr || param_curve_def == nullptr ||
      other->param_curve_def == nullptr)
    return curve == other->curve && param_curve_def == other->param_curve_def ? 1 : 0;
  if (curve->equals(other->curve) == 0) return 0;
  ParamVec2 d;
  param_vec2_sub(d, param_curve_def->offset(), other->param_curve_def->offset());
  if (!(param_vec2_length(d) < g_direction_tolerance)) return 0;
  const SurfaceDef *a = surface(), *b = other->surface();
  if (a == nullptr || b == nullptr ? a != b : a->equals(b) == 0) return 0;
  Interval ra, rb;
  param_curve_def->param_range(&ra);
  other->param_curve_def->param_range(&rb);
  return ra.low == rb.low && ra.high == rb.high ? 1 : 0;
}

void CurveOnSurfaceImpl::save() const { raise_error(MSG_PROC_CURVE_OPERATION_UNSUPPORTED); }

TextWriter *CurveOnSurfaceImpl::journal_write(TextWriter *) const {
  raise_error(MSG_PROC_CURVE_OPERATION_UNSUPPORTED);
}

void CurveOnSurfaceImpl::map_range(double, double) { raise_error(MSG_PROC_CURVE_OPERATION_UNSUPPORTED); }

void CurveOnSurfaceImpl::append(SplineCurveImpl *) { raise_error(MSG_PROC_CURVE_OPERATION_UNSUPPORTED); }

void CurveOnSurfaceImpl::shift_params(double delta) {
  if (param_curve_def == nullptr || param_curve_def->period() == CURVE_ON_SURFACE_PLANE_Z)
    raise_error(MSG_PROC_CURVE_OPERATION_UNSUPPORTED);
  SplineCurveImpl::shift_params(delta);
}

void CurveOnSurfaceImpl::debug_print_body(const char *label, int brief, FILE *stream) const {
  if (stream == nullptr) return;
  const std::string label2 = std::string(label) + ".";
  std::fprintf(stream, "%scurve\n", label);
  if (curve == nullptr)
    std::fprintf(stream, "%snone\n", label2.c_str());
  else if (brief != 0)
    std::fprintf(stream, "%s%s\n", label2.c_str(), curve->kind_name());
  else
    curve->debug_print(label2.c_str(), stream);
  std::fprintf(stream, "%sparameter curve\n", label);
  if (param_curve_def == nullptr)
    std::fprintf(stream, "%snone\n", label2.c_str());
  else if (brief != 0)
    std::fprintf(stream, "%s%s\n", label2.c_str(), param_curve_def->type_name());
  else
    param_curve_ref_debug_print(param_curve_def, label2.c_str(), stream);
  std::fprintf(stream, "%sspline\n", label);
  debug_print_fields(label2.c_str(), brief, stream);
}

CurveOnSurfaceImpl *CurveOnSurfaceImpl::clone() const {
  return new CurveOnSurfaceImpl(curve, param_curve_def);
}

void CurveOnSurfaceImpl::split(double t, const Point3 *point, SplineCurveImplPair *pair) {
  // The handle opens a periodic curve by joining its pieces again, which this kind does not
  // offer: refused before anything changes, so the curve stays whole.
  if (SplineCurveData::is_periodic(spline) != 0) raise_error(MSG_PROC_CURVE_OPERATION_UNSUPPORTED);
  std::unique_ptr<CurveOnSurfaceImpl> other(new CurveOnSurfaceImpl);
  if (split_into(t, point, other.get(), pair) == 0) return;
  other->curve = curve != nullptr ? curve->clone() : nullptr;
  other->param_curve_def = param_curve_def != nullptr ? new ParamCurveDef(*param_curve_def) : nullptr;
  other.release();
}

double CurveOnSurfaceImpl::param_of_point(const Point3 *p, const double *hint) const {
  count_evaluation();
  const Param2 uv(p->x, p->y);
  Point3 q;
  surface()->point_at_param(&q, &uv);
  double closest = 0.0;
  if (hint == nullptr && curve->is_closed() != 0) {
    SplineCurveData::closest_point(p, spline, nullptr, nullptr, nullptr, &closest);
    hint = &closest;
  }
  return curve->param_of_point(&q, hint);
}

void CurveOnSurfaceImpl::evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2, int) const {
  count_evaluation();
  const SurfaceDef &on = *surface();
  Point3 c;
  Vector3 c1;
  curve->evaluate(t, &c, &c1, nullptr, 0, 0);
  Param2 uv;
  ParamVec2 uv2;
  param_curve_def->evaluate(t, &uv, nullptr, d2 != nullptr ? &uv2 : nullptr);
  Param2 found;
  on.param_of_point(&found, &c, &uv);
  into_period_of(found, uv, on);
  if (pos != nullptr) *pos = Point3(found.u, found.v, CURVE_ON_SURFACE_PLANE_Z);
  if (d1 != nullptr) {
    const double speed = vec3_length(c1);
    ParamVec2 along(0.0, 0.0);
    if (speed > 0.0) {
      Vector3 unit;
      vec3_div(unit, c1, speed);
      on.param_vector(&along, &unit, &found);
      param_vec2_scale_in_place(along, speed);
    }
    *d1 = Vector3(along.du, along.dv, CURVE_ON_SURFACE_PLANE_Z);
  }
  if (d2 != nullptr) *d2 = Vector3(uv2.du, uv2.dv, CURVE_ON_SURFACE_PLANE_Z);
}
