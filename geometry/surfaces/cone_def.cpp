/*
 * Implements an elliptic cone, or a cylinder when the sine is near zero, as a base ellipse with
 * the sine and cosine of a half angle and a mirrored flag. The ring at u is the base scaled by 1 +
 * slope() * u and moved along the base normal by u * |cos| * signed_radius(); v is the angle on
 * the ellipse. Evaluation, its inverse, the ranges and the iso curves share this convention, so a
 * change to one must be carried through the others. The signs of sine and cosine also pick the
 * side the normal points to, and mirrored reverses the sense of u. The writers and readers of both
 * stored forms depend on one field order.
 */
#include "geometry/surfaces/cone_def.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <numbers>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/definition_fields.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/model_stream_values.h"
#include "model/files/text_reader.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr double PI = std::numbers::pi;

// The longest step of the elliptic foot-point iteration, as a fraction of the radius of curvature
// along it.
constexpr double CONE_PROJECTION_STEP_REACH = 0.25;

}  // namespace

ConeDef *ConeDef::reversed(ConeDef *out) const {
  *out = *this;
  out->reverse();
  return out;
}

// Tested by tolerance, not for an exact zero. Code that divides by the sine, such as
// project_onto_cone() through apex(), has to rule out this case first.
int ConeDef::is_cylinder() const {
  return std::fabs(sin_half_angle) < g_direction_tolerance ? 1 : 0;
}

// The change of the ring's relative size per unit of u. The sine takes the sign of the cosine, so
// negating both leaves the slope as it was; mirrored then flips it. With sin 0.6 and cos 0.8 the
// slope is 0.6, and a base radius of 2 grows to 2 * 1.6 = 3.2 at u = 1.
double ConeDef::slope() const {
  const double a_sign = cos_half_angle >= 0.0 ? sin_half_angle : -sin_half_angle;
  return mirrored ? -a_sign : a_sign;
}

double ConeDef::signed_radius() const {
  const double a = vec3_length(base.major_axis);
  return mirrored ? -a : a;
}

// Needs a sine that is not zero. With radius 2, sin 0.6 and cos 0.8 the apex lies 2 * 0.8 / 0.6 =
// 2.667 below the centre along the normal.
Point3 *ConeDef::apex(Point3 *out) const {
  Vector3 offset;
  const double a = vec3_length(base.major_axis);
  point3_sub_vec(*out, base.centre,
                 vec3_scale(offset, a * cos_half_angle / sin_half_angle, base.normal));
  return out;
}

int ConeDef::equals(const SurfaceDef *other) const {
  if (other == nullptr || other->kind() != SURF_CONE) return 0;
  const ConeDef &o = *static_cast<const ConeDef *>(other);
  return (base.equals(&o.base) && sin_half_angle == o.sin_half_angle &&
          cos_half_angle == o.cos_half_angle && mirrored == o.mirrored)
             ? 1
             : 0;
}

SurfaceDef *ConeDef::transform(const Transform *t) {
  base.transform(t);
  // The two changes cancel in slope(), so each u keeps its ring size, while signed_radius() and
  // with it the axial step change sign. Changing just one of them would make rings grow where they
  // used to shrink.
  if (t != nullptr && t->reflection != 0) {
    sin_half_angle = -sin_half_angle;
    mirrored ^= 1;
  }
  return this;
}

// Turns the normal over and leaves the parametrisation alone: for a nonzero cosine, slope() and
// |cos| come out the same, so evaluate() returns the same points for the same u and v.
SurfaceDef *ConeDef::reverse() {
  sin_half_angle = -sin_half_angle;
  cos_half_angle = -cos_half_angle;
  return this;
}

void ConeDef::evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const {
  surface_eval_count_step("ConeDef::evaluate");
  const double a_slope = slope();
  const double b_slope = std::fabs(cos_half_angle);
  const double axial = b_slope * signed_radius();  // B' a'
  double s = 1.0 + a_slope * uv->u;
  // Snapping makes the v derivative exactly zero at the apex, which param_vector() relies on when
  // it compares its square with 0.0.
  if (std::fabs(s) < g_resolution) s = 0.0;
  const Vector3 &mj = base.major_axis;
  const Vector3 mn = base.minor_axis();
  const Vector3 &n = base.normal;
  const double cv = std::cos(uv->v), sv = std::sin(uv->v);
  const Vector3 e(cv * mj.x + sv * mn.x, cv * mj.y + sv * mn.y, cv * mj.z + sv * mn.z);
  const Vector3 ep(cv * mn.x - sv * mj.x, cv * mn.y - sv * mj.y, cv * mn.z - sv * mj.z);
  if (point != nullptr) {
    const double h = uv->u * axial;
    *point = Point3(base.centre.x + s * e.x + h * n.x, base.centre.y + s * e.y + h * n.y,
                    base.centre.z + s * e.z + h * n.z);
  }
  if (d1 != nullptr) {
    d1[0] = Vector3(a_slope * e.x + axial * n.x, a_slope * e.y + axial * n.y,
                    a_slope * e.z + axial * n.z);
    d1[1] = Vector3(s * ep.x, s * ep.y, s * ep.z);
  }
  if (d2 != nullptr) {
    // The order is uu, uv, vv; the first is zero because the rulings are straight.
    d2[0] = g_zero_vector;
    d2[1] = Vector3(a_slope * ep.x, a_slope * ep.y, a_slope * ep.z);
    d2[2] = Vector3(-s * e.x, -s * e.y, -s * e.z);
  }
}

Param2 *ConeDef::param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const {
  surface_eval_count_step("ConeDef::param_of_point");
  Vector3 q, w;
  point3_diff(q, *p, base.centre);
  const double a = vec3_length(base.major_axis);
  UnitVector3 u_dir;
  vec3_normalise(u_dir, base.major_axis);
  unit3_cross_vec(w, base.normal, u_dir);
  const double x = vec3_dot(q, u_dir);
  // Dividing by the ratio stretches the ellipse into a circle of radius a, so that atan2 gives the
  // ellipse's own parameter and not the geometric angle.
  const double y = vec3_dot(q, w) / base.ratio;
  const double h = vec3_dot(q, base.normal);
  const double rho = std::sqrt(x * x + y * y);
  // On the axis the angle is undefined: the guess supplies v if there is one, otherwise it is -PI.
  const double v = rho >= g_resolution ? std::atan2(y, x) : (guess != nullptr ? guess->v : -PI);
  // The position of p's projection along the ruling, in the meridian plane of the stretched base.
  double u = (cos_half_angle * h - (a - rho) * sin_half_angle) / a;
  // A negative cosine and mirrored each reverse the sign, and together they cancel. With a = 2,
  // sin 0.6, cos 0.8, rho = 3.2 and h = 1.6, u is (0.8 * 1.6 + 1.2 * 0.6) / 2 = 1, the value
  // evaluate() started from.
  if ((cos_half_angle < 0.0) != (mirrored != 0)) u = -u;
  *out = Param2(u, v);
  return out;
}

ParamVec2 *ConeDef::param_vector(ParamVec2 *out, const Vector3 *v, const Param2 *at) const {
  surface_eval_count_step("ConeDef::param_vector");
  Vector3 d1[2];
  evaluate(at, nullptr, d1, nullptr);
  const double uu = vec3_dot(d1[0], d1[0]), uv = vec3_dot(d1[0], d1[1]);
  const double vv = vec3_dot(d1[1], d1[1]);
  // The exact test matches the snapping in evaluate(). At the apex the v derivative vanishes and
  // the determinant below would be zero.
  if (vv != 0.0) {
    // The least-squares solution of du Su + dv Sv = v.
    const double bu = vec3_dot(*v, d1[0]), bv = vec3_dot(*v, d1[1]);
    const double det = uu * vv - uv * uv;
    *out = ParamVec2((bu * vv - bv * uv) / det, (bv * uu - bu * uv) / det);
  } else {
    // At the apex: along the ruling, the way v leaves it.
    double du = 1.0 / std::sqrt(uu);
    // Unmirrored, u climbs along the base normal; mirrored, it descends. A vector square to the
    // normal counts as descending, since the test is for strictly greater than zero.
    if ((vec3_dot(*v, base.normal) > 0.0) == (mirrored != 0)) du = -du;
    *out = ParamVec2(du, 0.0);
  }
  return out;
}

UnitVector3 *ConeDef::normal_at_point(UnitVector3 *out, const Point3 *p, const Param2 *) const {
  surface_eval_count_step("ConeDef::normal_at_point");
  Vector3 q, along;
  point3_diff(q, *p, base.centre);
  if (base.ratio == 1.0) {
    Vector3 r;
    vec3_sub(r, q, vec3_scale(along, vec3_dot(q, base.normal), base.normal));
    if (is_cylinder()) {
      vec3_normalise(*out, r);
      if (cos_half_angle < 0.0) unit3_neg(*out, *out);
      return out;
    }
    const double rho = vec3_length(r);
    if (rho < g_resolution) {
      *out = g_null_unit_vector;
      return out;
    }
    Vector3 radial, axial;
    vec3_scale(radial, cos_half_angle / rho, r);
    // The outward radial direction tilted against the slope: cos * radial - sin * normal. Negating
    // both sine and cosine, as reverse() does, negates the whole vector.
    vec3_sub(radial, radial, vec3_scale(axial, sin_half_angle, base.normal));
    vec3_normalise(*out, radial);
    return out;
  }
  UnitVector3 tangent;
  base.tangent_at_point(&tangent, p, nullptr);
  const double a = vec3_length(base.major_axis);
  Vector3 slope_dir, n;
  // This is sin / a times the vector from the apex to p, so it runs along the ruling through p,
  // written without dividing by the sine. It shrinks to zero at the apex, which the length test
  // below catches.
  vec3_add(slope_dir, vec3_scale(along, cos_half_angle, base.normal),
           vec3_scale(q, sin_half_angle / a, q));
  vec3_cross(n, tangent, slope_dir);
  if (vec3_length(n) < g_resolution) {
    *out = g_null_unit_vector;
    return out;
  }
  vec3_normalise(*out, n);
  return out;
}

UnitVector3 *ConeDef::safe_normal_at_point(UnitVector3 *out, const Point3 *p,
                                           const Param2 *guess) const {
  surface_eval_count_step("ConeDef::safe_normal_at_point");
  normal_at_point(out, p, guess);
  if (out->is_null()) {
    *out = base.normal;
    if (!(sin_half_angle < 0.0)) unit3_neg(*out, *out);
  }
  return out;
}

UnitVector3 *ConeDef::safe_normal_at_param(UnitVector3 *out, const Param2 *uv) const {
  surface_eval_count_step("ConeDef::safe_normal_at_param");
  normal_at_param(out, uv);
  if (out->is_null()) {
    *out = base.normal;
    if (!(sin_half_angle < 0.0)) unit3_neg(*out, *out);
  }
  return out;
}

void ConeDef::curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                                  double *k2, const Param2 *) const {
  const double a = vec3_length(base.major_axis);
  Vector3 q, axial, ruling;
  point3_diff(q, *p, base.centre);
  // The sine times the vector from the apex to p. The form also holds for a cylinder, where it
  // reduces to the base normal scaled by a * cos.
  vec3_add(ruling, vec3_scale(q, sin_half_angle, q),
           vec3_scale(axial, a * cos_half_angle, base.normal));
  UnitVector3 along, across, n;
  vec3_normalise(along, ruling);
  normal_at_point(&n, p, nullptr);
  Vector3 c;
  vec3_normalise(across, unit3_cross_vec(c, n, along));
  if (dir1 != nullptr) *dir1 = along;
  if (k1 != nullptr) *k1 = 0.0;
  if (dir2 != nullptr) *dir2 = across;
  if (k2 != nullptr) {
    // The curvature of the ring through p, seen along the normal.
    Vector3 ring_curvature;
    UnitVector3 ring_tangent;
    base.curvature_at_point(&ring_curvature, p, nullptr);
    base.tangent_at_point(&ring_tangent, p, nullptr);
    // On an elliptic cone the ring need not cross the ruling at a right angle. As the curvature
    // along the ruling is zero, Euler's formula gives k2 * t^2 along the ring, and dividing by t^2
    // recovers k2. The minus sign makes k2 positive where the surface bends away from the normal.
    const double t = vec3_dot(ring_tangent, across);
    *k2 = t != 0.0 ? -vec3_dot(ring_curvature, n) / (t * t) : 0.0;
  }
}

void ConeDef::curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1,
                                  UnitVector3 *dir2, double *k2) const {
  surface_eval_count_step("ConeDef::curvatures_at_param");
  Point3 p;
  curvatures_at_point(point_at_param(&p, uv), dir1, k1, dir2, k2, uv);
}

// Finds the foot of p on a cone that is not a cylinder, since apex() divides by the sine. Each
// pass puts x on a ruling and takes the normal there; for an elliptic base it then slides x along
// the surface towards p, until p - x has no tangential part left. The normal comes back null when
// the foot is the apex.
Point3 ConeDef::project_onto_cone(const Point3 &p, UnitVector3 &n) const {
  const double a = vec3_length(base.major_axis);
  Point3 apex_point;
  apex(&apex_point);
  Point3 x = p;
  for (int pass = 0; pass < CONE_PROJECTION_MAX_PASSES; ++pass) {
    // The ruling through the base point of x's angle, and x's foot on it on the base's side of
    // the apex.
    const double t = base.param_of_point(&x, nullptr);
    Point3 q;
    base.point_at(&q, t, 0, 0);
    Vector3 radial, axial, d;
    vec3_add(radial, vec3_scale(radial, sin_half_angle, point3_diff(radial, q, base.centre)),
             vec3_scale(axial, a * cos_half_angle, base.normal));
    UnitVector3 g;
    vec3_normalise(g, radial);
    const double s1 = vec3_dot(point3_diff(d, x, q), g);
    const double s2 = vec3_dot(point3_diff(d, apex_point, q), g);
    // s1 and s2 are the positions of x and the apex along the ruling, measured from the base
    // point. With radius 2 and sin 0.6, cos 0.8, s2 is -3.333; an s1 of -4 lies past the apex, on
    // the other half of the cone, and is replaced by the apex.
    const bool on_ruling = s2 < 0.0 ? s1 > s2 : (s2 == 0.0 || s1 < s2);
    if (on_ruling) {
      point3_add_vec(x, q, vec3_scale(d, s1, g));
    } else {
      x = apex_point;
    }
    normal_at_point(&n, &x, nullptr);
    if (trace_surface_defs.at(35) && g_debug_file != nullptr) {
      fprintf(g_debug_file, "cone projection foot ");
      point3_debug_print(x, g_debug_file);
      fprintf(g_debug_file, " normal ");
      vec3_debug_print(n, g_debug_file);
      debug_newline(g_debug_file);
    }
    // On a circular cone the foot on the ruling at x's angle is already the nearest point, so one
    // pass is enough.
    if (base.ratio == 1.0) return x;
    // Elliptic base: step along the tangential part of p - x, corrected for the curvature.
    Vector3 off, w;
    point3_diff(off, p, x);
    // n x (off x n) removes the normal part of off and leaves what still separates p from x along
    // the surface.
    unit3_cross_vec(w, n, vec3_cross(d, off, n));
    if (vec3_length(w) < g_resolution) return x;
    const double h = vec3_dot(off, n);
    UnitVector3 step_dir;
    // step_dir lies in the tangent plane at a right angle to the step w.
    vec3_normalise(step_dir, vec3_cross_unit(d, w, n));
    const double kappa = curvature_across_at_point(&x, &step_dir, nullptr);
    const double f = kappa * h + 1.0;
    // On a curved surface a point at height h slides over less ground than its offset suggests:
    // with kappa 0.5 and h 2, f is 2 and the step is halved. Where |f| is below 1, dividing would
    // lengthen the step, so its length is kept and just the direction follows the sign of f.
    if (std::fabs(f) >= 1.0) {
      vec3_div_in_place(w, f);
    } else if (f < 0.0) {
      vec3_neg(w, w);
    }
    // The step's curvature correction is a second-order model of the ring: valid only for a step
    // short beside the radius of curvature, so a longer step is cut to that length.
    const double reach = vec3_length(w) * std::fabs(kappa);
    if (reach > CONE_PROJECTION_STEP_REACH)
      vec3_scale_in_place(w, CONE_PROJECTION_STEP_REACH / reach);
    point3_add_vec_in_place(x, w);
    // Drops x by the sag of the surface over the step, |w|^2 * kappa / 2, so the next pass starts
    // close to the cone. A step of 0.4 with kappa 0.5 drops by 0.04.
    point3_sub_vec_in_place(x, vec3_scale(d, vec3_dot(w, w) * kappa * 0.5, n));
  }
  // Reached when the last permitted pass still leaves a tangential part.
  raise_error(MSG_PROC_SURFACE_NOT_CONVERGED);
}

// The guess is printed to the trace but does not steer the search. Each output pointer may be
// null.
void ConeDef::project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal,
                            CurvatureRecord *curvature, const Param2 *guess, Param2 *param) const {
  surface_eval_count_step("ConeDef::project_point");
  if (trace_surface_defs.at(35) && g_debug_file != nullptr) {
    fprintf(g_debug_file, "cone projection of ");
    point3_debug_print(*p, g_debug_file);
    debug_newline(g_debug_file);
    debug_print("cone", g_debug_file);
    if (guess != nullptr) {
      fprintf(g_debug_file, "guess ");
      param2_debug_print(*guess, g_debug_file);
      debug_newline(g_debug_file);
    } else {
      fprintf(g_debug_file, "no guess\n");
    }
  }
  Point3 x;
  UnitVector3 n;
  if (is_cylinder()) {
    // The cross-section through p is the base moved along the axis.
    Vector3 q, along;
    point3_diff(q, *p, base.centre);
    Point3 centre;
    point3_add_vec(centre, base.centre, vec3_scale(along, vec3_dot(q, base.normal), base.normal));
    Vector3 r;
    point3_diff(r, *p, centre);
    vec3_sub_in_place(r, vec3_scale(along, vec3_dot(r, base.normal), base.normal));
    const double a = vec3_length(base.major_axis), rho = vec3_length(r);
    // With p on the axis r has no direction to scale, so that case joins the elliptic sections in
    // the branch below.
    if (base.ratio == 1.0 && a != 0.0 && !(rho < g_resolution)) {
      // A circular section: its radial point, computed as the section's own projection does, less
      // the setting up of the section.
      curve_evaluation_count_step();
      point3_add_vec(x, centre, vec3_scale_in_place(r, a / rho));
      // The normal is that radial direction; counted as the normal evaluation it replaces, so
      // that the checkpoint cadence stays as it was.
      surface_eval_count_step("ConeDef::normal_at_point");
      // r was rescaled in place, which leaves its direction unchanged, so it can still serve as
      // the normal.
      vec3_normalise(n, r);
      if (cos_half_angle < 0.0) unit3_neg(n, n);
    } else {
      const EllipseDef section(&centre, &base.normal, &base.major_axis, base.ratio);
      section.project_point(p, &x, nullptr, nullptr, nullptr, nullptr);
      normal_at_point(&n, &x, nullptr);
    }
  } else {
    x = project_onto_cone(*p, n);
  }
  if (foot != nullptr) *foot = x;
  if (normal != nullptr) *normal = n;
  if (curvature != nullptr) curvature_record_at_point(curvature, &x, nullptr);
  if (param != nullptr) param_of_point(param, &x, nullptr);
}

int ConeDef::contains_point(const Point3 *p, double tol, const Param2 *guess, Param2 *param) const {
  const double tolerance = surface_contains_tolerance(tol);
  const double a = vec3_length(base.major_axis);
  Vector3 q;
  point3_diff(q, *p, base.centre);
  const double h = vec3_dot(q, base.normal);
  double d;
  if (!is_cylinder() || base.ratio != 1.0) {
    // The ring radius at height h times the cosine. With radius 2, sin 0.6 and cos 0.8, a height
    // of -4 gives 1.6 - 2.4 = -0.8, which lies past the apex; the sign is evened out first for a
    // negative cosine.
    double f = a * cos_half_angle + sin_half_angle * h;
    if (cos_half_angle < 0.0) f = -f;
    if (f < -tolerance) return 0;  // beyond the apex
    UnitVector3 u_dir;
    vec3_normalise(u_dir, base.major_axis);
    Vector3 w;
    unit3_cross_vec(w, base.normal, u_dir);
    const double y = vec3_dot(q, w) / base.ratio, x = vec3_dot(q, u_dir);
    // The offset from the ruling in the meridian plane, after the ellipse is stretched to a
    // circle. With the same cone, rho = 4.2 at h = 1.6 gives 0.8 * 4.2 - 2.56 = 0.8. Its sign
    // follows the cosine, so just the size is compared below.
    d = cos_half_angle * std::sqrt(x * x + y * y) - (a * cos_half_angle + sin_half_angle * h);
  } else {
    Vector3 radial, along;
    vec3_sub(radial, q, vec3_scale(along, h, base.normal));
    d = vec3_length(radial) - a;
  }
  // Written as a negated less-than so that a distance that is not a number is rejected too.
  if (!(std::fabs(d) < tolerance)) return 0;
  if (param != nullptr) param_of_point(param, p, guess);
  return 1;
}

double ConeDef::period_v() const { return 2.0 * PI; }

ParamBox *ConeDef::param_box(ParamBox *out, const Box3 *limit) const {
  u_range(&out->u, limit);
  v_range(&out->v, limit);
  return out;
}

// Converts the limit box into a range of u, cut at the apex so that it stays on the base's half of
// the cone. Without a limit, or when the box lies wholly past the apex, the result is (1, 0), with
// low above high.
Interval *ConeDef::u_range(Interval *out, const Box3 *limit) const {
  Interval none;
  none.low = 1.0;
  none.high = 0.0;
  if (limit == nullptr) return &(*out = none);
  const double a = vec3_length(base.major_axis);
  const double a_slope = cos_half_angle >= 0.0 ? sin_half_angle : -sin_half_angle;
  const double b_slope = std::fabs(cos_half_angle);
  // From 45 degrees on, height is a poor measure of u, and at a zero cosine the division by a *
  // b_slope further down would fail. Distance from the axis is used instead.
  if (std::fabs(a_slope) >= b_slope) {
    // A wide cone: bounded by the farthest ring the box reaches.
    UnitVector3 u_dir, w_dir;
    vec3_normalise(u_dir, base.major_axis);
    Vector3 w;
    vec3_normalise(w_dir, unit3_cross_vec(w, base.normal, u_dir));
    Interval along_u, along_w;
    box3_range_along(along_u, u_dir, *limit);
    box3_range_along(along_w, w_dir, *limit);
    const double cu = point3_dot_unit(base.centre, u_dir), cw = point3_dot_unit(base.centre, w_dir);
    const double x = std::fmax(std::fabs(along_u.low - cu), std::fabs(along_u.high - cu));
    const double y = std::fmax(std::fabs(along_w.low - cw), std::fabs(along_w.high - cw));
    const double r = std::sqrt(x * x + y * y) / base.ratio;
    // Solves r / a = 1 + a_slope * u for u: with a = 2, slope 0.8 and r = 10, u_far is 8 / 1.6 =
    // 5.
    double u_far = (r - a) / (a * a_slope), u_apex = -1.0 / a_slope;
    if (mirrored) u_far = -u_far, u_apex = -u_apex;
    return &(*out = Interval(u_far, u_apex));
  }
  Interval along;
  box3_range_along(along, base.normal, *limit);
  const double cn = point3_dot_unit(base.centre, base.normal);
  Interval shifted;
  interval_sub(shifted, along, Interval(cn, cn));
  // Each unit of u climbs a * |cos|. With a = 2, sin 0.6 and cos 0.8, heights from -4 to 4 become
  // u from -2.5 to 2.5, and the apex at -1.667 then cuts this to (-1.667, 2.5).
  interval_div(*out, shifted, a * b_slope);
  if (mirrored) interval_neg(*out, *out);
  if (is_cylinder()) return out;
  double t = -1.0 / a_slope;
  if (mirrored) t = -t;
  const double lo = out->low, hi = out->high;
  // True when slope() is negative: rings then shrink as u grows, and the apex bounds the range
  // from above.
  const bool apex_above = ((sin_half_angle < 0.0) == (cos_half_angle < 0.0)) == (mirrored != 0);
  if (apex_above) {
    if (t >= hi) return out;
    if (t >= lo) return &(*out = Interval(lo, t));
    return &(*out = none);
  }
  if (t <= lo) return out;
  if (t <= hi) return &(*out = Interval(t, hi));
  return &(*out = none);
}

// The limit box is ignored; v covers the full turn.
Interval *ConeDef::v_range(Interval *out, const Box3 *) const {
  *out = Interval(-PI, PI);
  return out;
}

int ConeDef::is_degenerate_at_u(double u) const {
  if (is_cylinder()) return 0;
  const double apex_u = is_left_handed() ? -1.0 / sin_half_angle : 1.0 / sin_half_angle;
  return u == apex_u ? 1 : 0;
}

CurveDef *ConeDef::iso_curve_at_v(double v) const {
  Point3 p;
  Vector3 d1[2];
  const Param2 uv(0.0, v);
  evaluate(&uv, &p, d1, nullptr);
  UnitVector3 direction;
  vec3_normalise(direction, d1[0]);
  // The ruling starts on the base, at u = 0. Normalising drops the length of the u derivative, so
  // it is passed on separately.
  return new LineDef(&p, &direction, vec3_length(d1[0]));
}

// Builds the ring from its point at v = 0, whose radial part becomes the major axis: with radius 2
// and sin 0.6, cos 0.8, u = 1 gives a ring of radius 3.2 centred 1.6 up the axis. Returns null
// where the ring has shrunk to the apex; otherwise the caller owns the curve.
CurveDef *ConeDef::iso_curve_at_u(double u) const {
  Point3 x;
  const Param2 uv(u, 0.0);
  point_at_param(&x, &uv);
  Vector3 q, along, r;
  point3_diff(q, x, base.centre);
  const double h = vec3_dot(q, base.normal);
  // The call also fills along with the axial part of q, which the ring's centre needs further
  // down.
  vec3_sub(r, q, vec3_scale(along, h, base.normal));
  if (vec3_length(r) < g_resolution) return nullptr;
  Point3 centre;
  point3_add_vec(centre, base.centre, along);
  return new EllipseDef(&centre, &base.normal, &r, base.ratio, 0.0);
}

Box3 *ConeDef::box_over(Box3 *out, const ParamBox *region, const Transform *t) const {
  *out = Box3();
  // A null or empty region yields a default Box3.
  if (region == nullptr || region->u.is_empty() || region->v.is_empty()) return out;
  // The surface between two rings lies in the box of their arcs (its rulings are straight); the
  // apex stands in for a ring that has collapsed.
  for (double u : {region->u.low, region->u.high}) {
    CurveDef *ring = iso_curve_at_u(u);
    Box3 box;
    if (ring != nullptr) {
      ring->box_over(&box, &region->v, t);
      delete ring;
    } else {
      Point3 tip;
      apex(&tip);
      box = Box3(point3_transform_in_place(tip, t));
    }
    out->unite(box);
  }
  return out;
}

Box3 *ConeDef::box_within(Box3 *out, const Box3 *limit, const Transform *t) const {
  // transform() changes a definition in place, so a copy is moved and this cone stays as it was.
  ConeDef moved(*this);
  moved.transform(t);
  return surface_box_within_moved(out, moved, limit, limit);
}

NormalCone *ConeDef::normal_cone(NormalCone *out, const ParamBox *region, int,
                                 const Transform *t) const {
  if (region == nullptr) return SurfaceDef::normal_cone(out, region, 0, t);
  TangentCone tangents;
  base.tangent_cone(&tangents, &region->v, 0, nullptr);
  UnitVector3 n;
  // The normal does not change along a ruling, so u drops out and the base ring at u = 0 can stand
  // for the whole region; it also keeps clear of the apex, where the normal is null.
  const Param2 mid(0.0, region->v.mid());
  normal_at_param(&n, &mid);
  return surface_normal_cone_fill(out, n, tangents.half_angle, 2, t);
}

void ConeDef::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  definition_debug_flag(stream, label, "cone");
  // The base's lines carry the cone's label with a "b" after it.
  char base_label[64];
  // snprintf cuts a label that is too long for the buffer.
  snprintf(base_label, sizeof base_label, "%sb", label != nullptr ? label : "");
  base.debug_print(base_label, stream);
  definition_debug_pair(stream, label, "cone shape", sin_half_angle, cos_half_angle);
  if (mirrored) definition_debug_flag(stream, label, "cone mirrored");
}

// --- journal form and registration ------------------------------------------------------------

TextWriter *ConeDef::journal_write(TextWriter *writer) const {
  // After the kind name, the order is ellipse fields, sine, cosine, mirrored, exactly as
  // cone_def_restore_text() reads them.
  surface_def_journal_write_name(writer, CONE_KIND_NAME);
  // The base ellipse's fields as the ellipse writes them, without its kind name.
  ellipse_def_journal_fields(writer, base);
  definition_journal_double(writer, sin_half_angle);
  definition_journal_double(writer, cos_half_angle);
  return definition_journal_int(writer, mirrored);
}

namespace {

// The refusals of both restore forms (reader null for the model stream).
void require_restored_cone(const ConeDef &cone, TextReader *reader) {
  const EllipseDef &b = cone.base;
  const double values[9] = {b.centre.x,     b.centre.y,          b.centre.z,
                            b.major_axis.x, b.major_axis.y,      b.major_axis.z,
                            b.ratio,        cone.sin_half_angle, cone.cos_half_angle};
  surface_def_require_restored(reader, values, 9);
  // A base without radii or a normal has no rulings, and a zero shape pair no slope.
  if (b.ratio == 0.0 || vec3_length(b.major_axis) == 0.0) raise_error(MSG_CURVE_ELLIPSE_RADIUS);
  if (b.normal.is_null()) raise_error(surface_def_bad_record_code(reader));
  if (cone.sin_half_angle == 0.0 && cone.cos_half_angle == 0.0)
    raise_error(MSG_SURFACE_CONE_ANGLE);
}

SurfaceDef *cone_def_restore_text(TextReader *reader) {
  // The pointer owns the cone until the checks have passed; release() then hands it to the caller.
  std::unique_ptr<ConeDef> cone(new ConeDef);
  int mirrored = 0;
  ellipse_def_journal_read_fields(reader, &cone->base);
  text_read_double(reader, &cone->sin_half_angle);
  text_read_double(reader, &cone->cos_half_angle);
  text_read_int(reader, &mirrored);
  require_restored_cone(*cone, reader);
  // Kept to 0 or 1 because equals() compares the flag directly and transform() toggles it with ^=
  // 1; a stored 2 would otherwise turn into 3 instead of 0.
  cone->mirrored = mirrored != 0 ? 1 : 0;
  return cone.release();
}

SurfaceDef *cone_def_restore() {
  // Before named definitions the tag was the cone's code twice: the second is dropped here.
  if (g_restore_version < MODEL_FILE_VERSION_NAMED_DEFS) ms_read_int();
  return surface_def_restore_fields_of<ConeDef>();
}

// Ties the cone's code and name to its two restore functions.
SurfaceKindNode g_cone_kind_node(SURF_CONE, CONE_KIND_NAME, &cone_def_restore_text,
                                 &cone_def_restore);

}  // namespace

// --- saved record -----------------------------------------------------------------------------

void ConeDef::save() const {
  surface_def_save_tag(CONE_KIND_NAME, SURF_CONE);
  // Files before named definitions carry the cone's code twice.
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS) ms_write_int(SURF_CONE);
  save_fields();
}

// mirrored is written just for versions with named definitions. restore_fields() tests the same
// version, so both must change together or the stream goes out of step.
void ConeDef::save_fields() const {
  base.save_record();
  ms_write_double(sin_half_angle);
  ms_write_double(cos_half_angle);
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) ms_write_int(mirrored);
}

// Reads the base field by field, which has to match what base.save_record() writes. Older files
// hold no flag and come back with mirrored 0.
void ConeDef::restore_fields() {
  ms_read_point(&base.centre);
  ms_read_unit_vector(&base.normal);
  ms_read_vector(&base.major_axis);
  base.ratio = ms_read_double();
  sin_half_angle = ms_read_double();
  cos_half_angle = ms_read_double();
  mirrored = 0;
  if (g_restore_version >= MODEL_FILE_VERSION_NAMED_DEFS) mirrored = ms_read_int() != 0 ? 1 : 0;
  require_restored_cone(*this, nullptr);
}
