/*
 * Computes the curve where two surfaces meet, with a fitted spline as the first guess and the
 * surfaces as the reference. The exact evaluation starts at the spline's point, projects it onto
 * both surfaces, corrects it towards both tangent planes and slides it back into the spline's
 * normal plane, until the step is small enough. Tangent and curvature at a point come from the
 * surface normals and curvatures, with the spline as fallback where the surfaces nearly touch. The
 * restore factory can also return another curve kind when it reads an older record.
 */
#include "geometry/spline/intersection_curve_impl.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "geometry/spline/exact_spline_curve_impl.h"
#include "geometry/spline/surface_curve_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "model/files/model_file_version.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"

const char *const INTERSECTION_CURVE_CLASS_NAME = "DefIntersectionCurve";

namespace {

SharedDef *intersection_restore() {
  std::unique_ptr<IntersectionCurveImpl> restored(new IntersectionCurveImpl);
  restored->restore_fields();
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) return restored.release();
  // Older files hold every kind under this name: the record becomes the kind the choice rule
  // would have made.
  if (restored->fit_tolerance != 0.0 && restored->surface1 != nullptr &&
      restored->surface2 != nullptr)
    return restored.release();
  std::unique_ptr<SplineCurveImpl> made;
  // A zero tolerance marks a curve that is its spline, so it becomes an exact one. With any other
  // tolerance at least one surface is missing at this point, and the record becomes a surface
  // curve on side 1.
  if (restored->fit_tolerance == 0.0) {
    made.reset(new ExactSplineCurveImpl);
  } else {
    SurfaceCurveImpl *surface_curve = new SurfaceCurveImpl;
    surface_curve->side = 1;
    made.reset(surface_curve);
    made->fit_tolerance = restored->fit_tolerance;
  }
  spline_curve_impl_move_fields(restored.get(), made.get());
  // Side 1 must be the one that has the surface. A record with null in the first slot and S in the
  // second ends with S in the first, and the parameter curves are exchanged too so that each stays
  // with its surface.
  if (restored->fit_tolerance != 0.0 && made->surface1 == nullptr && made->surface2 != nullptr) {
    std::swap(made->surface1, made->surface2);
    std::swap(made->param_curve1, made->param_curve2);
  }
  return made.release();
}

SharedDef *intersection_make(TextReader *reader) {
  std::unique_ptr<IntersectionCurveImpl> impl(new IntersectionCurveImpl);
  impl->journal_read_fields(reader);
  return impl.release();
}

DefClassNode g_intersection_curve_node(INTERSECTION_CURVE_CLASS_NAME, &intersection_make,
                                       &intersection_restore);

// Foot and normal of p on the surface; the (u, v) hint is refined in place when given.
void foot_and_normal(const SurfaceDef *surface, const Point3 &p, Param2 *uv, Point3 *foot,
                     UnitVector3 *normal) {
  // The refined pair goes to a separate variable, so the hint is not overwritten while
  // project_point may still be reading it.
  Param2 refined;
  surface->project_point(&p, foot, normal, nullptr, uv, uv != nullptr ? &refined : nullptr);
  if (uv != nullptr) *uv = refined;
}

}  // namespace

bool IntersectionCurveImpl::within_fit_tolerance(const Point3 &p) const {
  for (const SurfaceDef *surface : {surface1, surface2}) {
    if (surface == nullptr) continue;
    Point3 foot;
    surface->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
    Vector3 d;
    // The negated comparison also rejects a NaN distance, which a plain greater-than test would
    // let through.
    if (!(vec3_length(point3_diff(d, p, foot)) <= fit_tolerance)) return false;
  }
  return true;
}

// With a largest coordinate of 1000 and a t_length of 0.01, the floor is 16 * 2.2e-16 * 1000 /
// 0.01, about 3.6e-10. t_length must not be zero.
double intersection_curve_rounding_floor(const Point3 &p, double t_length) {
  const double size = std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
  return INTERSECTION_CURVE_ROUNDING_UNITS * DBL_EPSILON * size / t_length;
}

// Take the planes z = 0 and x = 0 with normals (0,0,1) and (1,0,0), and feet (1,0,0) and (0,0,2).
// Then d is (-1,0,2), combined is (2,0,-1) and t is (0,1,0). The halved step is (0.5,0,1), equal
// to the blend of the feet, so the result is the origin, which lies on both planes. t must not be
// zero, since its square is a divisor.
Point3 &intersection_curve_corrected_point(Point3 &out, const Point3 &f1, const UnitVector3 &n1,
                                           const Point3 &f2, const UnitVector3 &n2,
                                           const Vector3 &t) {
  Vector3 d;
  point3_diff(d, f2, f1);
  Vector3 a, b, combined, step;
  vec3_add(combined, vec3_scale(a, vec3_dot(d, n2), n1), vec3_scale(b, vec3_dot(d, n1), n2));
  vec3_cross(step, combined, t);
  vec3_div_in_place(step, INTERSECTION_CURVE_STEP_DIVISOR * vec3_dot(t, t));
  Point3 blend;
  point3_interpolate(blend, INTERSECTION_CURVE_BLEND_WEIGHT, f1, f2);
  return point3_sub_vec(out, blend, step);
}

IntersectionCurveImpl *IntersectionCurveImpl::clone() const {
  return new IntersectionCurveImpl(SplineCurveData::copy(spline), fit_tolerance, surface1,
                                   surface2, ParamCurveData::copy(param_curve1),
                                   ParamCurveData::copy(param_curve2));
}

void IntersectionCurveImpl::transform(const Transform *t) {
  SplineCurveImpl::transform(t);
  // Mirroring x turns the normals (1,0,0) and (0,1,0) into (-1,0,0) and (0,1,0), whose cross
  // product is (0,0,-1), although the tangent (0,0,1) is unchanged. Reversing one surface restores
  // the sign; reversing both would cancel out.
  if (t != nullptr && t->reflection != 0 && surface1 != nullptr) surface1->reverse();
}

void IntersectionCurveImpl::split(double t, const Point3 *point, SplineCurveImplPair *pair) {
  std::unique_ptr<IntersectionCurveImpl> other(new IntersectionCurveImpl);
  if (split_into(t, point, other.get(), pair) != 0) other.release();
}

UnitVector3 *IntersectionCurveImpl::tangent_at_point(UnitVector3 *out, const Point3 *p,
                                                     const double *hint) const {
  count_evaluation();
  Param2 uv1, uv2;
  UnitVector3 n1, n2;
  surface1->normal_at_point(&n1, p, surface_hint(1, hint, &uv1));
  surface2->normal_at_point(&n2, p, surface_hint(2, hint, &uv2));
  Vector3 t;
  vec3_cross(t, n1, n2);
  // For unit normals the length of t is the sine of the angle between the surfaces, so below the
  // tolerance its direction is mostly rounding.
  if (vec3_length(t) > g_direction_tolerance) return &vec3_normalise(*out, t);
  // The surfaces touch: the spline's tangent in the first tangent plane.
  const double s = param_of_point(p, hint);
  Vector3 d, normal_part;
  derivative_at(&d, s, 1);
  vec3_sub_in_place(d, vec3_scale(normal_part, vec3_dot(d, n1), n1));
  return &vec3_normalise(*out, d);
}

Vector3 *IntersectionCurveImpl::curvature_at_point(Vector3 *out, const Point3 *p,
                                                   const double *hint) const {
  count_evaluation();
  Param2 uv1, uv2;
  const Param2 *hint1 = surface_hint(1, hint, &uv1);
  const Param2 *hint2 = surface_hint(2, hint, &uv2);
  UnitVector3 n1, n2;
  surface1->normal_at_point(&n1, p, hint1);
  surface2->normal_at_point(&n2, p, hint2);
  Vector3 t;
  vec3_cross(t, n1, n2);
  const double tt = vec3_dot(t, t);
  // tt is the squared sine, so this falls back sooner than tangent_at_point: a tolerance of 1e-4
  // switches at a sine of 0.01. The approximate flag must be 1, because with 0 curvature_at could
  // call straight back into this method.
  if (!(tt > g_direction_tolerance)) return curvature_at(out, param_of_point(p, hint), 1);
  UnitVector3 u, across1, across2;
  vec3_normalise(u, t);
  Vector3 c1, c2;
  vec3_normalise(across1, vec3_cross(c1, n1, u));
  vec3_normalise(across2, vec3_cross(c2, n2, u));
  const double k1 = surface1->curvature_across_at_point(p, &across1, hint1);
  const double k2 = surface2->curvature_across_at_point(p, &across2, hint2);
  const double c = vec3_dot(n1, n2);
  Vector3 a, b;
  // The sum is the one vector in the plane of the normals whose dot products with n1 and n2 are
  // -k1 and -k2 once divided by tt. With perpendicular normals c is 0 and tt is 1, leaving -k1 *
  // n1 - k2 * n2.
  vec3_add(*out, vec3_scale(a, c * k2 - k1, n1), vec3_scale(b, c * k1 - k2, n2));
  return &vec3_div_in_place(*out, tt);
}

void IntersectionCurveImpl::evaluate(double t, Point3 *pos, Vector3 *d1, Vector3 *d2,
                                     int approximate) const {
  count_evaluation();
  if (approximate != 0) {
    SplineCurveData::evaluate(t, spline, pos, d1, d2);
    return;
  }
  Point3 p0;
  Vector3 first, second;
  SplineCurveData::evaluate(t, spline, &p0, &first, &second);
  Interval range;
  SplineCurveData::param_range(range, spline);
  const double speed = vec3_length(first);
  // Dividing by the speed turns a length into a parameter step: a resolution of 1e-8 at speed 4
  // gives 2.5e-9. A zero speed is caught by the first test below, before the band is compared.
  const double end_band = g_resolution / speed;
  // The curve's ends are the spline's.
  if (!(speed > 0.0) || std::fabs(t - range.low) < end_band || std::fabs(t - range.high) < end_band) {
    if (pos != nullptr) *pos = p0;
    if (d1 != nullptr) *d1 = first;
    if (d2 != nullptr) *d2 = second;
    return;
  }
  Param2 uv1, uv2;
  // The hints point at local copies because foot_and_normal refines them in place, so each pass
  // starts from the parameters of the previous feet.
  Param2 *hint1 = surface_hint(1, &t, &uv1) != nullptr ? &uv1 : nullptr;
  Param2 *hint2 = surface_hint(2, &t, &uv2) != nullptr ? &uv2 : nullptr;
  UnitVector3 u;
  vec3_normalise(u, first);
  Point3 p = p0;
  Vector3 tangent = first;
  const double settle = g_resolution * INTERSECTION_CURVE_CONVERGENCE_FACTOR;
  int iteration = 0;
  for (;; ++iteration) {
    if (iteration == INTERSECTION_CURVE_MAX_ITERATIONS) {
      // Beside a point where a surface has no normal (an apex) the correction may not settle;
      // the spline's own point stands when it lies on both surfaces within the fit tolerance.
      if (!within_fit_tolerance(p0)) raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
      p = p0;
      tangent = first;
      break;
    }
    const Point3 previous = p;
    Point3 f1, f2;
    UnitVector3 n1, n2;
    foot_and_normal(surface1, p, hint1, &f1, &n1);
    foot_and_normal(surface2, p, hint2, &f2, &n2);
    vec3_cross(tangent, n1, n2);
    // Where the surfaces touch the correction has no meaning to bound: the resolution rules.
    const double sine = vec3_length(tangent);
    const double floor = sine >= g_direction_tolerance ? intersection_curve_rounding_floor(p, sine) : 0.0;
    // Nearly parallel normals give no usable direction, so the spline's derivative, projected into
    // the first tangent plane, stands in for the cross product in the correction, the slide and
    // d1.
    if (vec3_dot(tangent, tangent) < g_direction_tolerance) {
      Vector3 normal_part;
      vec3_sub(tangent, first, vec3_scale(normal_part, vec3_dot(first, n1), n1));
    }
    Point3 x;
    intersection_curve_corrected_point(x, f1, n1, f2, n2, tangent);
    // X slides along the tangent into the spline's normal plane at t.
    Vector3 to_plane;
    const double along = vec3_dot(tangent, u);
    if (!(std::fabs(along) > 0.0)) raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
    // The slide keeps t tied to one point; without it p could drift along the curve. If x lies 0.2
    // beyond the plane and along is 0.5, slide is -0.4, which moves x back by 0.2 along u. A
    // tangent lying in the plane could never reach it, hence the test on along.
    const double slide = vec3_dot(point3_diff(to_plane, p0, x), u) / along;
    Vector3 move;
    point3_add_vec(p, x, vec3_scale(move, slide, tangent));
    Vector3 change;
    // This has to precede the step test, since a NaN compares false there and the loop would run
    // on to its limit.
    if (!std::isfinite(p.x + p.y + p.z)) raise_error(MSG_PROC_CURVE_NOT_CONVERGED);
    if (vec3_length(point3_diff(change, p, previous)) <= std::fmax(settle, floor)) break;
  }
  if (pos != nullptr) *pos = p;
  // The second derivative is the spline's own, with no correction to the surfaces.
  if (d2 != nullptr) *d2 = second;
  if (d1 == nullptr) return;
  UnitVector3 direction;
  vec3_normalise(direction, tangent);
  Vector3 offset;
  point3_diff(offset, p, p0);
  // The offset stays perpendicular to the spline's derivative, and differentiating that condition
  // gives the exact point's speed along u as speed - offset.second / speed. With speed 2 and a dot
  // product of 0.4 the rate is 1.8. Dividing by u.direction below converts it to a length along
  // the true tangent.
  const double rate =
      speed * (INTERSECTION_CURVE_UNIT - vec3_dot(offset, second) / (speed * speed));
  vec3_scale(*d1, rate / vec3_dot(u, direction), direction);
}

Vector3 *IntersectionCurveImpl::curvature_at(Vector3 *out, double t, int approximate) const {
  count_evaluation();
  Interval range;
  SplineCurveData::param_range(range, spline);
  // A periodic spline has no outside. For an open one the range is widened by the resolution, and
  // the negated test counts a NaN parameter as outside.
  const bool outside = SplineCurveData::is_periodic(spline) == 0 &&
                       !(t >= range.low - g_resolution && t <= range.high + g_resolution);
  if (approximate != 0 || outside) return &SplineCurveData::curvature_at(*out, t, spline);
  Point3 x;
  point_at(&x, t, 0);
  return curvature_at_point(out, &x, &t);
}

TextWriter *IntersectionCurveImpl::journal_write(TextWriter *writer) const {
  text_write_string(writer, class_name());
  text_write_string(writer, CURVE_DEF_JOURNAL_SEPARATOR);
  return journal_write_fields(writer);
}
