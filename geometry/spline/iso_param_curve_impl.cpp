/*
 * Represents a curve on a spline surface along which one surface parameter stays constant. The
 * constructor cuts both the spatial spline and the matching parameter line from the surface's
 * approximating spline. The exact evaluation goes through the surface instead: the parameter curve
 * gives (u, v) at t, the surface gives the point there, and the chain rule gives the derivatives.
 * The spatial spline answers alone when an approximation will do or when the surface or parameter
 * curve is absent.
 */
#include "geometry/spline/iso_param_curve_impl.h"

#include <memory>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"

const char *const ISO_PARAM_CURVE_CLASS_NAME = "DefIsoParamCurve";

namespace {

DefClassNode g_iso_param_curve_node(ISO_PARAM_CURVE_CLASS_NAME,
                                    &one_surface_curve_make<IsoParamCurveImpl>,
                                    &one_surface_curve_restore<IsoParamCurveImpl>);

}  // namespace

IsoParamCurveImpl::IsoParamCurveImpl(const SplineSurfaceDef *surface, int direction, double value,
                                     int side_) {
  // The curve is cut from the surface's approximation, so it follows the surface as closely.
  fit_tolerance = surface->fit_tolerance();
  // place_on_side is not passed the side, so the field has to be set before that call.
  side = side_;
  ParamCurveData *line = nullptr;
  // direction names the parameter held constant and value is where it is held. The spline and the
  // line are cut at the same value, so that they describe the same curve in space and in (u, v).
  if (direction == ISO_PARAM_CONSTANT_V) {
    spline = SplineCurveData::from_surface_at_v(surface->spline(), value);
    line = ParamCurveData::iso_line_at_v(surface->spline(), value);
  } else if (direction == ISO_PARAM_CONSTANT_U) {
    spline = SplineCurveData::from_surface_at_u(surface->spline(), value);
    line = ParamCurveData::iso_line_at_u(surface->spline(), value);
  }
  place_on_side(surface, line);
}

void IsoParamCurveImpl::save() const {
  // Older formats keep every spline curve kind under one name, so this kind cannot be recorded as
  // such.
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS) raise_warning(MSG_PROC_CURVE_ISO_REDUCED_OLD);
  // This kind's chosen layouts close their line as the base fields' record does.
  if (save_on_side(MSG_PROC_CURVE_ISO_SIDES_EXCHANGED) != 0) ms_line_break();
}

IsoParamCurveImpl *IsoParamCurveImpl::clone() const {
  return new IsoParamCurveImpl(SplineCurveData::copy(spline), fit_tolerance, surface1, surface2,
                               ParamCurveData::copy(param_curve1),
                               ParamCurveData::copy(param_curve2), side);
}

void IsoParamCurveImpl::split(double t, const Point3 *point, SplineCurveImplPair *pair) {
  std::unique_ptr<IsoParamCurveImpl> other(new IsoParamCurveImpl);
  // A new object starts with the default side, so the side is copied before split_into fills the
  // piece.
  other->side = side;
  if (split_into(t, point, other.get(), pair) != 0) other.release();
}

double IsoParamCurveImpl::param_of_point(const Point3 *p, const double *hint) const {
  count_evaluation();
  double t = 0.0;
  closest_point(p, nullptr, nullptr, nullptr, hint, &t);
  return t;
}

Vector3 *IsoParamCurveImpl::curvature_at_point(Vector3 *out, const Point3 *p,
                                              const double *hint) const {
  // Naming the base class bypasses the override above, which would go through closest_point.
  return curvature_at(out, SplineCurveImpl::param_of_point(p, hint), 0);
}

void IsoParamCurveImpl::evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2,
                                 int approximate) const {
  count_evaluation();
  const SurfaceDef *on = surface();
  const ParamCurveData *curve = param_curve();
  // A zero tolerance means the spline is itself exact, so nothing is gained by going through the
  // surface.
  if (approximate != 0 || fit_tolerance == 0.0 || on == nullptr || curve == nullptr) {
    SplineCurveData::evaluate(t, spline, pos, d1, d2);
    return;
  }
  Param2 uv;
  ParamVec2 c1, c2;
  // The second derivative also needs the first derivatives of the parameter curve and the surface,
  // so they are computed even when d1 is null.
  const bool derivatives = d1 != nullptr || d2 != nullptr;
  ParamCurveData::evaluate(t, curve, &uv, derivatives ? &c1 : nullptr,
                           d2 != nullptr ? &c2 : nullptr);
  Vector3 s1[2], s2[3];
  on->evaluate(&uv, pos, derivatives ? s1 : nullptr, d2 != nullptr ? s2 : nullptr);
  if (d1 != nullptr)
    *d1 = Vector3(c1.du * s1[0].x + c1.dv * s1[1].x, c1.du * s1[0].y + c1.dv * s1[1].y,
                  c1.du * s1[0].z + c1.dv * s1[1].z);
  if (d2 == nullptr) return;
  // s2 holds the uu, uv and vv derivatives in that order, and uv2 carries the factor 2 of the
  // mixed term. On a line of constant v with du = 2, dv = 0 and no second derivatives of its own,
  // d2 is 4 times the surface's uu derivative.
  const double uu = c1.du * c1.du, uv2 = 2.0 * c1.du * c1.dv, vv = c1.dv * c1.dv;
  *d2 = Vector3(uu * s2[0].x + uv2 * s2[1].x + vv * s2[2].x + c2.du * s1[0].x + c2.dv * s1[1].x,
                uu * s2[0].y + uv2 * s2[1].y + vv * s2[2].y + c2.du * s1[0].y + c2.dv * s1[1].y,
                uu * s2[0].z + uv2 * s2[1].z + vv * s2[2].z + c2.du * s1[0].z + c2.dv * s1[1].z);
}
