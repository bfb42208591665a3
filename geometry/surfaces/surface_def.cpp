/*
 * Answers for a surface kind that overrides only part of the interface, and does the curvature and
 * wrapping arithmetic that kinds share. By parameter, normals and curvatures rest on evaluate: the
 * normal needs its first derivatives, the principal curvatures both orders, and the curvature
 * across a direction follows from those. By point, they rest on the kind's own normal_at_point and
 * curvatures_at_point. Counted operations share one global counter, which triggers the host
 * checkpoint and is then cleared.
 */
#include "geometry/surfaces/surface_def.h"

#include <cmath>

#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/trace_option.h"

int g_surface_eval_count = 0;
// Counted evaluations between two checkpoint calls, the curves' cadence: often enough that the host
// can interrupt a long computation, rarely enough to cost nothing measurable.
int g_checkpoint_interval = 1000;
TraceOption trace_surface_defs("surface_defs");

void surface_eval_count_step_slow(const char *) {
  // The location text is for the reader of the code: the host's checkpoint takes no arguments.
  call_checkpoint_callback();
  // The inline step still adds one after this returns, so the count resumes at 1. With the
  // interval at 1000, the first 1001 steps pass and the next one gets here; after that it is every
  // 1001st.
  g_surface_eval_count = 0;
}

SurfaceDef *surface_def_clone(const SurfaceDef *def) {
  return def == nullptr ? nullptr : def->clone();
}

// --- base defaults ----------------------------------------------------------------------------

int SurfaceDef::equals(const SurfaceDef *) const { return 0; }

Box3 *SurfaceDef::box_within(Box3 *out, const Box3 *limit, const Transform *) const {
  *out = limit != nullptr ? *limit : Box3();
  return out;
}

Box3 *SurfaceDef::box_over(Box3 *out, const ParamBox *, const Transform *) const {
  *out = Box3();
  return out;
}

NormalCone *SurfaceDef::normal_cone(NormalCone *out, const ParamBox *, int,
                                    const Transform *) const {
  surface_eval_count_step("SurfaceDef::normal_cone");
  // A half angle of pi admits every direction, so the axis says nothing; it only has to be a valid
  // unit vector.
  out->axis = g_x_axis;
  out->half_angle = SURFACE_DEFAULT_CONE_ANGLE;
  out->split_direction = 0;
  out->tag = 0;
  out->reserved = 0;
  return out;
}

int SurfaceDef::needs_param_curves() const { return 0; }

UnitVector3 *SurfaceDef::safe_normal_at_point(UnitVector3 *out, const Point3 *p,
                                              const Param2 *guess) const {
  surface_eval_count_step("SurfaceDef::safe_normal_at_point");
  return normal_at_point(out, p, guess);
}

// Euler's formula for the direction perpendicular to d, whose components on dir1 and dir2 are c2
// and c1 up to sign; hence the crossed pairing. With d = dir1, c1 = 1 and c2 = 0, and the answer
// is k2. d must be a unit tangent, or the squares do not sum to 1.
double surface_curvature_across(const UnitVector3 &d, const UnitVector3 &dir1, double k1,
                                const UnitVector3 &dir2, double k2) {
  const double c1 = vec3_dot(d, dir1), c2 = vec3_dot(d, dir2);
  return c1 * c1 * k2 + c2 * c2 * k1;
}

double SurfaceDef::curvature_across_at_point(const Point3 *p, const UnitVector3 *d,
                                             const Param2 *guess) const {
  surface_eval_count_step("SurfaceDef::curvature_across_at_point");
  UnitVector3 dir1, dir2;
  double k1 = 0.0, k2 = 0.0;
  curvatures_at_point(p, &dir1, &k1, &dir2, &k2, guess);
  return surface_curvature_across(*d, dir1, k1, dir2, k2);
}

Param2 *SurfaceDef::param_of_point(Param2 *out, const Point3 *, const Param2 *guess) const {
  surface_eval_count_step("SurfaceDef::param_of_point");
  *out = guess != nullptr ? *guess : Param2(0.0, 0.0);
  return out;
}

ParamVec2 *SurfaceDef::param_vector(ParamVec2 *out, const Vector3 *, const Param2 *) const {
  surface_eval_count_step("SurfaceDef::param_vector");
  *out = ParamVec2(0.0, 0.0);
  return out;
}

void SurfaceDef::evaluate(const Param2 *, Point3 *point, Vector3 *d1, Vector3 *d2) const {
  surface_eval_count_step("SurfaceDef::evaluate");
  if (point != nullptr) *point = Point3(0.0, 0.0, 0.0);
  if (d1 != nullptr) d1[0] = d1[1] = g_zero_vector;
  if (d2 != nullptr) d2[0] = d2[1] = d2[2] = g_zero_vector;
}

Point3 *SurfaceDef::point_at_param(Point3 *out, const Param2 *uv) const {
  evaluate(uv, out, nullptr, nullptr);
  return out;
}

// Useful only where the kind overrides evaluate: the base's zero derivatives have a zero cross
// product.
UnitVector3 *SurfaceDef::normal_at_param(UnitVector3 *out, const Param2 *uv) const {
  Vector3 d1[2];
  evaluate(uv, nullptr, d1, nullptr);
  Vector3 n;
  vec3_normalise(*out, vec3_cross(n, d1[0], d1[1]));
  if (is_left_handed()) unit3_neg(*out, *out);
  return out;
}

UnitVector3 *SurfaceDef::safe_normal_at_param(UnitVector3 *out, const Param2 *uv) const {
  return normal_at_param(out, uv);
}

// Works in locals because the solver measures against Su x Sv, and its results may need turning
// before the optional outputs are filled.
void SurfaceDef::curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1,
                                     UnitVector3 *dir2, double *k2) const {
  Vector3 d1[2], d2[3];
  evaluate(uv, nullptr, d1, d2);
  UnitVector3 e1, e2;
  double c1 = 0.0, c2 = 0.0;
  surface_principal_curvatures(d1, d2, &e1, &c1, &e2, &c2);
  if (is_left_handed()) {
    // Measured against the surface normal, and dir1 x dir2 along it.
    c1 = -c1;
    c2 = -c2;
    // Negating one direction is enough to reverse the cross product, and a curvature is the same
    // along a direction and its opposite.
    unit3_neg(e2, e2);
  }
  if (dir1 != nullptr) *dir1 = e1;
  if (k1 != nullptr) *k1 = c1;
  if (dir2 != nullptr) *dir2 = e2;
  if (k2 != nullptr) *k2 = c2;
}

double SurfaceDef::curvature_across_at_param(const Param2 *uv, const UnitVector3 *d) const {
  UnitVector3 dir1, dir2;
  double k1 = 0.0, k2 = 0.0;
  curvatures_at_param(uv, &dir1, &k1, &dir2, &k2);
  return surface_curvature_across(*d, dir1, k1, dir2, k2);
}

// The flags and periods belong together: a kind that overrides is_periodic_v must also override
// period_v, since surface_wrap_param raises for the period 0 given here.
int SurfaceDef::is_periodic_u() const { return 0; }
int SurfaceDef::is_periodic_v() const { return 0; }
int SurfaceDef::is_closed_u() const { return 0; }
int SurfaceDef::is_closed_v() const { return 0; }
double SurfaceDef::period_u() const { return 0.0; }
double SurfaceDef::period_v() const { return 0.0; }

ParamBox *SurfaceDef::param_box(ParamBox *out, const Box3 *) const {
  *out = ParamBox();
  return out;
}

Interval *SurfaceDef::u_range(Interval *out, const Box3 *) const {
  *out = Interval(SURFACE_NO_RANGE_LOW, SURFACE_NO_RANGE_HIGH);
  return out;
}

Interval *SurfaceDef::v_range(Interval *out, const Box3 *) const {
  *out = Interval(SURFACE_NO_RANGE_LOW, SURFACE_NO_RANGE_HIGH);
  return out;
}

int SurfaceDef::is_degenerate_at_u(double) const { return 0; }
int SurfaceDef::is_degenerate_at_v(double) const { return 0; }
int SurfaceDef::is_left_handed() const { return 0; }
CurveDef *SurfaceDef::iso_curve_at_v(double) const { return nullptr; }
CurveDef *SurfaceDef::iso_curve_at_u(double) const { return nullptr; }

void SurfaceDef::save() const { raise_error(MSG_STREAM_NO_FORM); }

// --- non-virtual operations -------------------------------------------------------------------

CurvatureRecord *SurfaceDef::curvature_record_at_point(CurvatureRecord *out, const Point3 *p,
                                                       const Param2 *guess) const {
  surface_eval_count_step("SurfaceDef::curvature_record_at_point");
  curvatures_at_point(p, &out->dir1, &out->k1, &out->dir2, &out->k2, guess);
  return out;
}

CurvatureRecord *SurfaceDef::curvature_record_at_param(CurvatureRecord *out,
                                                       const Param2 *uv) const {
  curvatures_at_param(uv, &out->dir1, &out->k1, &out->dir2, &out->k2);
  return out;
}

ParamDir2 *SurfaceDef::param_direction(ParamDir2 *out, const Vector3 *v, const Param2 *at) const {
  surface_eval_count_step("SurfaceDef::param_direction");
  ParamVec2 d;
  *out = ParamDir2(*param_vector(&d, v, at));
  return out;
}

// The cross product with n drops the normal part of dir and turns the rest a quarter turn in the
// tangent plane; asking for the curvature across that direction turns it back. For n = (0, 0, 1)
// and dir = (1, 0, 5), d is (0, -1, 0), and the curvature across it is the one along x.
double SurfaceDef::normal_curvature(const Point3 *p, const Vector3 *dir, const Param2 *hint) const {
  UnitVector3 n;
  safe_normal_at_point(&n, p, hint);
  Vector3 across;
  UnitVector3 d;
  vec3_normalise(d, vec3_cross(across, *dir, n));
  if (d.is_null()) return 0.0;
  return curvature_across_at_point(p, &d, hint);
}

// --- principal curvatures from derivatives ----------------------------------------------------

void surface_principal_curvatures(const Vector3 *d1, const Vector3 *d2, UnitVector3 *dir1,
                                  double *k1, UnitVector3 *dir2, double *k2) {
  const Vector3 &su = d1[0], &sv = d1[1];
  double e = vec3_dot(su, su), f = vec3_dot(su, sv), g = vec3_dot(sv, sv);
  // s is a divisor, so neither first derivative may be zero, as one is at a pole. Afterwards e * g
  // is 1: lengths 2 and 8 give e = 4, g = 64, s = 16, then 0.25 and 4.
  const double s = std::sqrt(e * g);
  // Scaled so that the coefficient tests below compare with a tolerance of the right size.
  e /= s;
  f /= s;
  g /= s;
  Vector3 cross;
  UnitVector3 n;
  vec3_normalise(n, vec3_cross(cross, su, sv));
  const double l = vec3_dot(n, d2[0]) / s, m = vec3_dot(n, d2[1]) / s, nn = vec3_dot(n, d2[2]) / s;

  // Coefficients of the principal-direction equation a al^2 + b al be + c be^2 = 0 for the tangent
  // al Su + be Sv. All three vanish when the second form is a multiple of the first.
  double a = e * m - f * l, b = e * nn - g * l, c = f * nn - g * m;
  if (std::fabs(a) < g_direction_tolerance) a = 0.0;
  if (std::fabs(b) < g_direction_tolerance) b = 0.0;
  if (std::fabs(c) < g_direction_tolerance) c = 0.0;

  UnitVector3 e1, e2;
  double c1, c2;
  if (a == 0.0 && b == 0.0 && c == 0.0) {
    // An umbilic: every direction is principal.
    vec3_normalise(e1, su);
    Vector3 w;
    vec3_normalise(e2, unit3_cross_vec(w, n, e1));
    c1 = c2 = -l / e;
  } else {
    // A discriminant within rounding of zero is taken as a double root before its sign is tested,
    // so noise just below zero does not raise. The absolute value keeps q real until then.
    double disc = b * b - 4.0 * a * c;
    double q = std::sqrt(std::fabs(disc));
    if (q < g_direction_tolerance) disc = q = 0.0;
    if (disc < 0.0) raise_error(MSG_SURFACE_CURVATURE_UNDEFINED);
    // The root forms chosen so that neither pair cancels.
    double alpha1, beta1, alpha2, beta2;
    // Each root is kept as a pair (alpha, beta), so a = 0 needs no division. For a = 1, b = -3, c
    // = 2, q is 1 and b - q = -4 is the larger, giving (-4, -2) and (-4, -4), the ratios 2 and 1.
    // For a = c = 0 and b > 0 the pairs are (0, 2b) and (2b, 0), that is Sv and Su.
    if (std::fabs(b - q) > std::fabs(b + q)) {
      alpha1 = b - q, beta1 = -2.0 * a;
      alpha2 = -2.0 * c, beta2 = b - q;
    } else {
      alpha1 = -2.0 * c, beta1 = b + q;
      alpha2 = b + q, beta2 = -2.0 * a;
    }
    // This determinant has the sign of dir1 x dir2 against Su x Sv. In the (0, 2b), (2b, 0) case
    // it is -4b^2, so the second direction is turned.
    if (alpha1 * beta2 - beta1 * alpha2 < 0.0) alpha2 = -alpha2, beta2 = -beta2;
    const double alphas[2] = {alpha1, alpha2}, betas[2] = {beta1, beta2};
    UnitVector3 *dirs[2] = {&e1, &e2};
    double *curvatures[2] = {&c1, &c2};
    for (int i = 0; i < 2; ++i) {
      // The curvature is a ratio of two quadratic forms in al and be, so the pair's length and
      // sign do not matter and the scaling by s cancels.
      const double al = alphas[i], be = betas[i];
      Vector3 t1, t2;
      vec3_normalise(*dirs[i], vec3_add(t1, vec3_scale(t1, al, su), vec3_scale(t2, be, sv)));
      *curvatures[i] = -(al * al * l + 2.0 * al * be * m + be * be * nn) /
                       (al * al * e + 2.0 * al * be * f + be * be * g);
    }
  }
  if (dir1 != nullptr) *dir1 = e1;
  if (k1 != nullptr) *k1 = c1;
  if (dir2 != nullptr) *dir2 = e2;
  if (k2 != nullptr) *k2 = c2;
}

// --- periodic parameters ----------------------------------------------------------------------

double surface_wrap_param(double value, const Interval &range, double period) {
  if (!std::isfinite(value) || !std::isfinite(range.low) || !std::isfinite(range.high) ||
      !std::isfinite(period) || !(period > 0.0))
    raise_error(MSG_SURFACE_PARAM_OUT_OF_RANGE);
  // fmod is exact, so the shift is one step however far the value lies from the range.
  if (value >= range.high) value = range.high + (std::fmod(value - range.high, period) - period);
  // With range 0 to 10 and period 10, 25 first becomes 5 and stays, while -3 becomes 7 here. With
  // range 0 to 4, 7 goes down to -3 and back up to 7: no shift fits, which the caller sees from
  // the result not being below range.high.
  if (value <= range.low) value = range.low + (period - std::fmod(range.low - value, period));
  return value;
}

// --- helpers of the analytic kinds ------------------------------------------------------------

double surface_angle_between(const UnitVector3 &a, const UnitVector3 &b) {
  const double c = vec3_dot(a, b);
  if (std::fabs(c) >= 1.0) return 0.0;
  // Taking both sine and cosine keeps obtuse angles apart from acute ones: c = -0.5 gives
  // atan2(0.866, -0.5), or 2 pi / 3.
  return std::atan2(std::sqrt(1.0 - c * c), c);
}

NormalCone *surface_normal_cone_fill(NormalCone *out, const UnitVector3 &axis, double half_angle,
                                     int split_direction, const Transform *t) {
  // Only the axis goes through t; the half angle is stored as given, so it must already hold for
  // the moved surface.
  unit3_transform(out->axis, axis, t);
  out->half_angle = half_angle;
  out->split_direction = split_direction;
  out->tag = 0;
  out->reserved = 0;
  return out;
}

Box3 *surface_box_within_moved(Box3 *out, const SurfaceDef &moved, const Box3 *region_limit,
                               const Box3 *limit) {
  ParamBox region;
  moved.param_box(&region, region_limit);
  Box3 over;
  // The transform is null because moved already carries it; passing one would apply it twice. The
  // box of the region can still reach outside limit, hence the intersection.
  moved.box_over(&over, &region, nullptr);
  box3_intersect(*out, &over, limit);
  return out;
}
