// Patch sides of kind 0: a curve in the parameter plane of a surface, whose surface is the
// ribbon; and its factory.

#include <cmath>
#include <new>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/iso_param_curve_impl.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/geometry_kind_tests.h"
#include "pointeval/patch/patch_side_kinds.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/vector_values.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

using namespace vector_values;

namespace {

// A zero vector comes back as zero instead of being divided by its length; (0, 3, 4) becomes (0,
// 0.6, 0.8).
Vector3 unit_or_zero(const Vector3 &v) {
  const double length = vec3_length(v);
  return length > 0.0 ? scaled(1.0 / length, v) : Vector3(0, 0, 0);
}

}  // namespace

// Copies deeply: the curves are cloned, and the adaptor is built anew from the copy's own curve,
// so neither side depends on the other's lifetime.
PatchSideKind0::PatchSideKind0(const PatchSideKind0 &other)
    : PatchSide(other),
      curve(other.curve != nullptr ? new ParamCurveDef(*other.curve) : nullptr),
      space_curve(other.space_curve != nullptr ? other.space_curve->clone() : nullptr),
      duv(other.duv),
      duv2(other.duv2),
      side_box(other.side_box),
      box_valid(other.box_valid),
      axis_flag(other.axis_flag) {
  make_adaptor();
  if (adaptor != nullptr) {
    // The point is rebuilt on the new adaptor from its parameters alone. The level that came over
    // with the base copy goes back to its initial -1.
    surface_point = SurfacePoint(adaptor, other.surface_point.uv);
    level = -1;
  }
}

PatchSideKind0::~PatchSideKind0() {
  delete curve;
  delete space_curve;
  // The point refers to the adaptor: it goes first.
  surface_point = SurfacePoint();
  delete adaptor;
}

void PatchSideKind0::make_adaptor() {
  // The point refers to the adaptor, so it is cleared before the adaptor is deleted. Callers then
  // place a new point on the new adaptor.
  surface_point = SurfacePoint();
  delete adaptor;
  adaptor = curve != nullptr && curve->surface() != nullptr
                ? make_surface_adaptor(curve->surface(), nullptr)
                : nullptr;
}

int PatchSideKind0::set_up(const ParamCurveDef *c, int has_axis_, const CurveDef *s) {
  // Refuses before anything is touched, so a failed call keeps the previous set-up. After this the
  // old curves are deleted before the new ones are copied, so c and s must not be the side's own.
  if (c == nullptr || c->surface() == nullptr) return 0;
  delete curve;
  curve = new ParamCurveDef(*c);
  curve->map_range(0.0, 1.0);
  delete space_curve;
  space_curve = s != nullptr ? s->clone() : nullptr;
  make_adaptor();
  surface_point = SurfacePoint(adaptor, Param2(0.0, 0.0));
  axis_flag = has_axis_;
  box_valid = 0;
  return 1;
}

// Keeps (u', v') and (u'', v'') from the same evaluation that moves the surface point, so that the
// chain rules below combine values of one t.
void PatchSideKind0::param_changed(double t_) {
  Param2 uv;
  curve->evaluate(t_, &uv, &duv, &duv2);
  surface_point.set_param(uv);
}

void PatchSideKind0::evaluate_point(int order) { surface_point.evaluate(order < 2 ? order : 2); }

// C' = u' Su + v' Sv, which needs the point evaluated to order 1 or more.
Vector3 *PatchSideKind0::first_derivative(Vector3 *out) const {
  const SurfacePoint &p = surface_point;
  *out = sum(scaled(duv.du, p.Su), scaled(duv.dv, p.Sv));
  return out;
}

// C'' = u'^2 Suu + 2 u'v' Suv + v'^2 Svv + u'' Su + v'' Sv, which needs order 2. For (u', v') =
// (2, 1) the second derivatives get the weights 4, 4 and 1.
Vector3 *PatchSideKind0::second_derivative(Vector3 *out) const {
  const SurfacePoint &p = surface_point;
  const double a = duv.du, b = duv.dv;
  *out = sum(sum(sum(scaled(a * a, p.Suu), scaled(2.0 * a * b, p.Suv)), scaled(b * b, p.Svv)),
             sum(scaled(duv2.du, p.Su), scaled(duv2.dv, p.Sv)));
  return out;
}

Vector3 *PatchSideKind0::normal(Vector3 *out) { return &surface_point.normal(*out); }

// N' = u' N_u + v' N_v, or zero when the surface point cannot supply the normal's derivatives.
Vector3 *PatchSideKind0::normal_derivative(Vector3 *out) {
  Vector3 n, n_u, n_v;
  if (surface_point.normal_derivatives(n, n_u, n_v) == 0) {
    *out = Vector3(0, 0, 0);
    return out;
  }
  *out = sum(scaled(duv.du, n_u), scaled(duv.dv, n_v));
  return out;
}

// Only the ribbon surface decides; the shape of the curve in it is not looked at.
int PatchSideKind0::is_simple() const { return surface_is_plane(curve->surface()) != 0 ? 1 : 0; }

Box3 *PatchSideKind0::box(Box3 *out) {
  // Filling the cache moves the side to t = 0 and then t = 1 and leaves it there, so a caller must
  // set its own parameter again afterwards. reset, set_up and transform drop the cached box.
  if (box_valid == 0) {
    // The control polygon of the cubic between the ends with the side's end directions.
    Point3 ends[2];
    Vector3 tangents[2];
    for (int end = 0; end < 2; ++end) {
      set_param(end);
      evaluate_point(1);
      ends[end] = *point();
      first_derivative(&tangents[end]);
      tangents[end] = unit_or_zero(tangents[end]);
    }
    double error = 0.0;
    SplineCurveData *cubic =
        SplineCurveData::interpolate(2, ends, &tangents[0], &tangents[1], 0.0, &error);
    SplineCurveData::box(side_box, cubic, 0.0);
    spl_host_curve_holder_destroy(&cubic);
    box_valid = 1;
  }
  *out = side_box;
  return out;
}

// The tangent is a Su + b Sv with (a, b) depending on u and v. Its derivative along the side
// follows the product rule: da and db are the changes of a and b along the curve, and the
// remaining terms are the changes of Su and Sv. For (u', v') = (1, 0) it is a_u Su + b_u Sv + a
// Suu + b Suv.
Vector3 *PatchSideKind0::transverse(Vector3 *out, const Vector3 *w) {
  SurfacePoint &p = surface_point;
  Param2 ab, ab_u, ab_v;
  if (p.param_direction_derivatives(*w, ab, ab_u, ab_v) == 0) {
    *out = Vector3(0, 0, 0);
    return out;
  }
  const double u1 = duv.du, v1 = duv.dv;
  const double da = ab_u.u * u1 + ab_v.u * v1;
  const double db = ab_u.v * u1 + ab_v.v * v1;
  *out = sum(sum(scaled(da, p.Su), scaled(db, p.Sv)),
             sum(scaled(ab.u, sum(scaled(u1, p.Suu), scaled(v1, p.Suv))),
                 scaled(ab.v, sum(scaled(u1, p.Suv), scaled(v1, p.Svv)))));
  return out;
}

void PatchSideKind0::transform(const Transform *t_) {
  if (t_ == nullptr) return;
  curve->transform(t_);
  // The adaptor is made again after the curve's transform, from the surface the curve then has.
  // The point starts over at (0, 0), so a parameter must be set before the next evaluation.
  make_adaptor();
  surface_point = SurfacePoint(adaptor, Param2(0.0, 0.0));
  level = -1;
  box_valid = 0;
  if (space_curve != nullptr) space_curve->transform(t_);
}

// The range reported is [0, 1] on both paths, so a space curve given to set_up has to run over it
// too. The fit works on a copy of the side, which leaves this one's parameter and point alone.
CurveDef *PatchSideKind0::as_curve(double *low, double *high) const {
  *low = 0.0;
  *high = 1.0;
  if (space_curve != nullptr) return space_curve->clone();
  // The side through ten of its points with its end directions, on the side's surface: the
  // exact curve is the surface over the parameter curve, the spline its approximation.
  PatchSideKind0 probe(*this);
  Point3 points[PATCH_FITTED_SIDE_POINTS];
  Vector3 tangents[2];
  const double step = 1.0 / (PATCH_FITTED_SIDE_POINTS - 1);
  for (int k = 0; k < PATCH_FITTED_SIDE_POINTS; ++k) {
    probe.set_param(k * step);
    probe.evaluate_point(1);
    points[k] = *probe.point();
    // Only the two end tangents are passed to the interpolation; the inner points give positions
    // alone.
    if (k == 0 || k == PATCH_FITTED_SIDE_POINTS - 1) {
      Vector3 tangent;
      probe.first_derivative(&tangent);
      tangents[k == 0 ? 0 : 1] = unit_or_zero(tangent);
    }
  }
  double error = 0.0;
  SplineCurveData *spline = SplineCurveData::interpolate(PATCH_FITTED_SIDE_POINTS, points,
                                                         &tangents[0], &tangents[1], 0.0, &error);
  // Puts the spline on the side's own range, so that both can be compared at equal parameters
  // below.
  SplineCurveData::map_range(0.0, 1.0, spline);
  // The fit follows the side to its largest deviation between the points it passes through.
  double deviation = g_resolution;
  // Samples the middle of each of the nine gaps, from 1/18 to 17/18, where the fit is not tied to
  // the side. The deviation starts at g_resolution and so is not reported smaller than that.
  for (int k = 0; k + 1 < PATCH_FITTED_SIDE_POINTS; ++k) {
    const double at = (k + 0.5) * step;
    probe.set_param(at);
    probe.evaluate_point(0);
    Point3 fitted;
    SplineCurveData::evaluate(at, spline, &fitted, nullptr, nullptr);
    deviation = std::fmax(deviation, vec3_length(displacement(fitted, *probe.point())));
  }
  // The parameter curve's spline as the handle runs it: reversed, moved by its offset, on [0, 1].
  ParamCurveData *param = ParamCurveData::copy(curve->spline());
  // Reversal comes before the range mapping, so the result ends on [0, 1] whatever reversing does
  // to the range.
  if (curve->is_reversed()) ParamCurveData::reverse(param);
  ParamCurveData::map_range(0.0, 1.0, param);
  const ParamVec2 &offset = curve->offset();
  if (offset.du != 0.0 || offset.dv != 0.0) {
    const double by[2] = {offset.du, offset.dv};
    spl_curve_translate(param->curve, by);
  }
  return new SplineCurveDef(new IsoParamCurveImpl(spline, deviation, curve->surface(), param, 1));
}

// A failed allocation and a refused set-up both give null; in the second case the half-made side
// is deleted first.
PatchSide *make_patch_side_kind0(const ParamCurveDef *c, int has_axis, const CurveDef *s,
                                 double factor) {
  PatchSideKind0 *side = new (std::nothrow) PatchSideKind0(factor);
  if (side != nullptr && side->set_up(c, has_axis, s) == 0) {
    delete side;
    return nullptr;
  }
  return side;
}
