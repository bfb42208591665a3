// The surface point cache: lazy evaluation to the level a query needs, classification at
// collapsed sides, and the differential quantities built on the derivatives.

#include "pointeval/evaluation/surface_point.h"

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/geometry_kind_tests.h"
#include "pointeval/evaluation/spline_third_derivatives.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/unset_value.h"
#include "geometry/spline/spline_surface_def.h"
#include "runtime/settings/tolerance.h"

namespace {

// Caches the position and derivatives of one surface point and answers normals, frames, principal
// directions and curvatures from them. level records how far the cache is filled, from -1 for
// nothing through 0 for the position to 3 for third derivatives; ensure calls evaluate when a
// query needs more. classify settles how the normal is formed, by first derivatives or by a
// second-order product at a collapsed side, and leaves it in cross and cross_length. set_param and
// set_position reset both level and status.
constexpr int THIRD_COUNT = 4;

Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_cross(out, a, b);
}
Vector3 plus(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_add(out, a, b);
}
Vector3 scaled(double s, const Vector3 &v) {
  Vector3 out;
  return vec3_scale(out, s, v);
}
// The part of a across the unit vector n, divided by length: the derivative of a/|a| when a is
// the derivative of a vector of that length along n.
Vector3 across_over(const Vector3 &a, const Vector3 &n, double length) {
  // With c = length * n and a = c', differentiating length^2 = c . c gives length' = n . a, hence
  // the formula. It also holds for the negative lengths that high sides can pass in. Example: a =
  // (1, 2, 0), n = (1, 0, 0) and length 2 give (0, 1, 0).
  Vector3 out;
  vec3_sub(out, a, scaled(vec3_dot(n, a), n));
  return vec3_scale(out, 1.0 / length, out);
}

// The derivative of the quotient n / d from those of numerator and denominator.
double quotient_derivative(double n, double dn, double d, double dd) {
  return (dn * d - n * dd) / (d * d);
}

// The value moved by whole periods into [low, high] when it lies outside within g_resolution.
double into_period(double t, const Interval &range, double period) {
  // A zero or negative period would keep the loops from ending, so it is turned away first. With
  // range [0, 6] and period 6, -1 becomes 5.
  if (!(period > 0.0) || range.contains_value(t) != 0) return t;
  while (t < range.low) t += period;
  while (t > range.high) t -= period;
  return t;
}

}  // namespace

SurfacePoint::SurfacePoint(SurfaceAdaptor *adaptor_, double u, double v)
    : adaptor(adaptor_), uv(u, v) {}

SurfacePoint::SurfacePoint(SurfaceAdaptor *adaptor_, const Param2 &uv_)
    : adaptor(adaptor_), uv(uv_) {}

SurfacePoint::SurfacePoint(SurfaceAdaptor *adaptor_, const Point3 &position_)
    : level(0), adaptor(adaptor_), uv(g_unset_param2), position(position_) {}

SurfacePoint::SurfacePoint(const SurfacePoint &other) { *this = other; }

SurfacePoint &SurfacePoint::operator=(const SurfacePoint &other) {
  if (this == &other) return *this;
  Vector3 *block = third;
  if (other.third == nullptr) {
    delete[] block;
    block = nullptr;
  } else {
    // The allocation comes before any field is written, so if it throws the point keeps its old
    // state.
    if (block == nullptr) block = new Vector3[THIRD_COUNT];
    for (int k = 0; k < THIRD_COUNT; ++k) block[k] = other.third[k];
  }
  status = other.status;
  level = other.level;
  adaptor = other.adaptor;
  third = block;
  cross_length = other.cross_length;
  cross = other.cross;
  uv = other.uv;
  position = other.position;
  Su = other.Su;
  Sv = other.Sv;
  Suu = other.Suu;
  Suv = other.Suv;
  Svv = other.Svv;
  return *this;
}

SurfacePoint::~SurfacePoint() { delete[] third; }

void SurfacePoint::set_param(double u, double v) { set_param(Param2(u, v)); }

void SurfacePoint::set_param(const Param2 &uv_) {
  uv = uv_;
  // The third block is kept for reuse; its old numbers do not count until level reaches 3 again.
  level = -1;
  status = SURFACE_POINT_UNCLASSIFIED;
}

void SurfacePoint::set_position(const Point3 &p) {
  position = p;
  uv = g_unset_param2;
  level = 0;
  status = SURFACE_POINT_UNCLASSIFIED;
}

bool SurfacePoint::is_parametric() const { return adaptor->surface->is_parametric() != 0; }

int SurfacePoint::is_unset() const {
  // A point on a parametric surface that has just a position counts as unset until ensure_param
  // has found its parameter.
  if (is_parametric()) return uv.u == g_unset_double ? 1 : 0;
  return level == -1 ? 1 : 0;
}

void SurfacePoint::ensure_param() {
  if (uv.u == g_unset_double) locate(position);
}

void SurfacePoint::ensure(int wanted) {
  if (level < wanted) evaluate(wanted);
}

void SurfacePoint::evaluate(int wanted) {
  ensure_param();
  if (uv.u == g_unset_double) {
    // Not found from its position: no derivatives, so every query answers its singular case.
    Su = Sv = Suu = Suv = Svv = g_zero_vector;
    return;
  }
  const SurfaceDef *surface = adaptor->surface;
  Vector3 d1[2];
  Vector3 d2[3];
  if (wanted >= 3 && third == nullptr) third = new Vector3[THIRD_COUNT];
  // An exact spline is its spline: evaluated straight from it at every level. Other spline
  // kinds answer third derivatives from their approximating spline; one without (an n-sided
  // patch before its fit) answers them as zero, like the other kinds.
  SplineSurfaceData *spline = surface_is_spline(surface) != 0
                                  ? static_cast<const SplineSurfaceDef *>(surface)->spline()
                                  : nullptr;
  if (surface_is_exact_spline(surface) != 0 || (wanted >= 3 && spline != nullptr)) {
    spline_surface_third_derivatives(uv, spline, &position, wanted >= 1 ? d1 : nullptr,
                                     wanted >= 2 ? d2 : nullptr, wanted >= 3 ? third : nullptr);
  } else if (wanted >= 3) {
    surface->evaluate(&uv, &position, d1, d2);
    for (int k = 0; k < THIRD_COUNT; ++k) third[k] = g_zero_vector;
  } else {
    surface->evaluate(&uv, &position, wanted >= 1 ? d1 : nullptr, wanted >= 2 ? d2 : nullptr);
  }
  if (wanted >= 1) {
    Su = d1[0];
    Sv = d1[1];
  }
  if (wanted >= 2) {
    Suu = d2[0];
    Suv = d2[1];
    Svv = d2[2];
  }
  level = wanted >= 3 ? 3 : wanted;
}

int SurfacePoint::classify() {
  if (status != SURFACE_POINT_UNCLASSIFIED) return status;
  if (is_unset() != 0) return status = SURFACE_POINT_UNSET;
  ensure(1);
  cross = ::cross(Su, Sv);
  cross_length = vec3_length(cross);
  if (cross_length > g_direction_tolerance) return status = SURFACE_POINT_REGULAR;
  const double collapsed = g_resolution * g_resolution;
  // Su vanishes where a whole side v = v0 shrinks to a point. Near it Su is about (v - v0) Suv, so
  // Su x Sv runs along Suv x Sv, which can still have a direction on the side itself.
  if (vec3_dot(Su, Su) <= collapsed) {
    ensure(2);
    cross = ::cross(Suv, Sv);
    cross_length = vec3_length(cross);
    if (cross_length <= g_direction_tolerance) return status = SURFACE_POINT_NO_NORMAL;
    ensure_param();
    // The half of the box names the side: with v from 0 to 2, v = 2 lies above 1 and is the high
    // side.
    return status = uv.v > 0.5 * (adaptor->box.v.low + adaptor->box.v.high)
                        ? SURFACE_POINT_V_HIGH_SIDE
                        : SURFACE_POINT_V_LOW_SIDE;
  }
  if (vec3_dot(Sv, Sv) <= collapsed) {
    ensure(2);
    cross = ::cross(Su, Suv);
    cross_length = vec3_length(cross);
    if (cross_length <= g_direction_tolerance) return status = SURFACE_POINT_NO_NORMAL;
    return status = uv.u > 0.5 * (adaptor->box.u.low + adaptor->box.u.high)
                        ? SURFACE_POINT_U_HIGH_SIDE
                        : SURFACE_POINT_U_LOW_SIDE;
  }
  return status = SURFACE_POINT_NO_NORMAL;
}

double SurfacePoint::normal_sign() const {
  // Reads status as it stands, so classify must have run. A left-handed surface on a high side
  // flips twice and ends at +1.
  double s = adaptor->surface->is_left_handed() != 0 ? -1.0 : 1.0;
  // Beyond the middle the collapsed side is approached from the other end of the range, which
  // turns the second-order cross product over.
  if (status == SURFACE_POINT_U_HIGH_SIDE || status == SURFACE_POINT_V_HIGH_SIDE) s = -s;
  return s;
}

Vector3 &SurfacePoint::normal(Vector3 &out) {
  if (!is_parametric()) {
    ensure(0);
    UnitVector3 n;
    adaptor->surface->normal_at_point(&n, &position, nullptr);
    return out = n;
  }
  const int s = classify();
  if (s == SURFACE_POINT_NO_NORMAL || s == SURFACE_POINT_UNSET) return out = g_zero_vector;
  return out = scaled(1.0 / (cross_length * normal_sign()), cross);
}

int SurfacePoint::normal_derivatives(Vector3 &n, Vector3 &dn_du, Vector3 &dn_dv) {
  const int s = classify();
  Vector3 A, B;
  switch (s) {
    case SURFACE_POINT_REGULAR:
      ensure(2);
      A = plus(::cross(Suu, Sv), ::cross(Su, Suv));
      B = plus(::cross(Suv, Sv), ::cross(Su, Svv));
      break;
    case SURFACE_POINT_U_LOW_SIDE:
    case SURFACE_POINT_U_HIGH_SIDE:
      ensure(3);
      // cross is Su x Suv here. Along v the product rule also yields Suv x Suv, which is zero, so
      // Su x Suvv remains.
      A = plus(::cross(Suu, Suv), ::cross(Su, third[1]));
      B = ::cross(Su, third[2]);
      break;
    case SURFACE_POINT_V_LOW_SIDE:
    case SURFACE_POINT_V_HIGH_SIDE:
      ensure(3);
      // cross is Suv x Sv here, and now it is the u derivative that loses the term Suv x Suv.
      A = ::cross(third[1], Sv);
      B = plus(::cross(third[2], Sv), ::cross(Suv, Svv));
      break;
    default:
      return 0;
  }
  const double scale = cross_length * normal_sign();
  n = scaled(1.0 / scale, cross);
  dn_du = across_over(A, n, scale);
  dn_dv = across_over(B, n, scale);
  return 1;
}

int SurfacePoint::tangent_frame(Vector3 &t, Vector3 &dt_du, Vector3 &dt_dv, Vector3 &b,
                                Vector3 &db_du, Vector3 &db_dv) {
  const int s = classify();
  if (s == SURFACE_POINT_REGULAR || s == SURFACE_POINT_U_LOW_SIDE ||
      s == SURFACE_POINT_U_HIGH_SIDE) {
    ensure(2);
    const double L = vec3_length(Su);
    t = scaled(1.0 / L, Su);
    dt_du = across_over(Suu, t, L);
    dt_dv = across_over(Suv, t, L);
  } else if (s == SURFACE_POINT_V_LOW_SIDE || s == SURFACE_POINT_V_HIGH_SIDE) {
    ensure(3);
    // Just below a high side v - v0 is negative, so Su points against Suv; the negative length
    // turns t, and its derivatives with it, the way Su runs.
    const double L = s == SURFACE_POINT_V_HIGH_SIDE ? -vec3_length(Suv) : vec3_length(Suv);
    t = scaled(1.0 / L, Suv);
    dt_du = across_over(third[1], t, L);
    dt_dv = across_over(third[2], t, L);
  } else {
    return 0;
  }
  Vector3 n, dn_du, dn_dv;
  // From here on a 0 leaves t and its derivatives already written, so callers must go by the
  // return value.
  if (normal_derivatives(n, dn_du, dn_dv) == 0) return 0;
  // n is perpendicular to t by its construction, so b has length 1 but for rounding and its
  // derivatives below need no division by length.
  b = ::cross(n, t);
  const double length = vec3_length(b);
  if (length <= g_direction_tolerance) return 0;
  b = scaled(1.0 / length, b);
  db_du = plus(::cross(dn_du, t), ::cross(n, dt_du));
  db_dv = plus(::cross(dn_dv, t), ::cross(n, dt_dv));
  return 1;
}

int SurfacePoint::principal_directions(Vector3 &n, Vector3 &dir1, Vector3 &dir2) {
  if (!is_parametric()) {
    ensure(0);
    UnitVector3 normal_at;
    adaptor->surface->normal_at_point(&normal_at, &position, nullptr);
    n = normal_at;
    UnitVector3 d1, d2;
    double k1 = 0.0, k2 = 0.0;
    adaptor->surface->curvatures_at_point(&position, &d1, &k1, &d2, &k2, nullptr);
    dir1 = d1;
    dir2 = d2;
    const bool flat1 = std::fabs(k1) <= g_resolution;
    const bool flat2 = std::fabs(k2) <= g_resolution;
    if (flat1 && flat2) return 0;
    if (flat1 || flat2) return 1;
    // Compares radii, not curvatures: 0.5 and 0.25 give radii 2 and 4 and so distinct directions.
    // The flat cases have returned before, which keeps zero out of the divisions.
    return std::fabs(1.0 / k1 - 1.0 / k2) <= g_resolution ? 0 : 1;
  }
  if (classify() != SURFACE_POINT_REGULAR) return 0;
  ensure(2);
  normal(n);
  const double E = vec3_dot(Su, Su), F = vec3_dot(Su, Sv), G = vec3_dot(Sv, Sv);
  const double L = vec3_dot(n, Suu), M = vec3_dot(n, Suv), Nn = vec3_dot(n, Svv);
  // A direction x Su + y Sv is principal when d x^2 + 2 e x y + f y^2 = 0.
  const double d = M * E - L * F;
  const double e = 0.5 * (Nn * E - L * G);
  const double f = Nn * F - M * G;
  const double disc = std::fmax(e * e - f * d, 0.0);
  const double r = std::sqrt(disc);
  // The roots coincide, so every tangent direction is principal; a perpendicular pair starting
  // from Su is given, and 0 tells the caller that it is arbitrary.
  if (r <= g_direction_tolerance * std::fmax(E, G)) {
    dir1 = scaled(1.0 / vec3_length(Su), Su);
    dir2 = ::cross(n, dir1);
    return 0;
  }
  // The root of larger magnitude keeps the directions away from cancellation.
  const double w = e >= 0.0 ? -(e + r) : -(e - r);
  // Since w^2 + 2 e w + f d = 0, the two roots are (x, y) = (w, d) and (f, w). For E = G = L = 1
  // and F = M = Nn = 0, e is -0.5, r is 0.5 and w is 1, so the directions are Su and Sv.
  const Vector3 a = plus(scaled(w, Su), scaled(d, Sv));
  const Vector3 c = plus(scaled(f, Su), scaled(w, Sv));
  dir1 = scaled(1.0 / vec3_length(a), a);
  dir2 = scaled(1.0 / vec3_length(c), c);
  return 1;
}

double SurfacePoint::normal_curvature(const Vector3 &d) {
  if (!is_parametric()) {
    ensure(0);
    UnitVector3 n;
    adaptor->surface->normal_at_point(&n, &position, nullptr);
    const UnitVector3 across(::cross(n, d));
    return -adaptor->surface->curvature_across_at_point(&position, &across, nullptr);
  }
  ensure(2);
  Vector3 n;
  normal(n);
  const double E = vec3_dot(Su, Su), F = vec3_dot(Su, Sv), G = vec3_dot(Sv, Sv);
  // a and b are the parameter components of d times D, which D * D takes out again below; d may
  // have any length but zero, and D must not be zero. With Su = (2, 0, 0), Sv = (0, 1, 0), L = 1,
  // M = Nn = 0 and d = (3, 0, 0), a is 6, D is 4 and 36 / (16 * 9) gives 0.25.
  const double a = vec3_dot(d, Su) * G - vec3_dot(d, Sv) * F;
  const double b = vec3_dot(d, Sv) * E - vec3_dot(d, Su) * F;
  const double D = E * G - F * F;
  const double L = vec3_dot(n, Suu), M = vec3_dot(n, Suv), Nn = vec3_dot(n, Svv);
  return (L * a * a + 2.0 * M * a * b + Nn * b * b) / (D * D * vec3_dot(d, d));
}

Param2 &SurfacePoint::param_direction(Param2 &out, const Vector3 &d) {
  classify();
  ensure(1);
  const double E = vec3_dot(Su, Su), F = vec3_dot(Su, Sv), G = vec3_dot(Sv, Sv);
  const double D = E * G - F * F;
  if (std::fabs(D) <= g_direction_tolerance * std::fmax(E, G)) return out = g_unset_param2;
  // Solves the normal equations, so the part of d along the surface normal drops out. Su = (2, 0,
  // 0), Sv = (0, 1, 0) and d = (1, 3, 5) give e = 2, f = 3, D = 4 and the result (0.5, 3).
  const double e = vec3_dot(d, Su), f = vec3_dot(d, Sv);
  return out = Param2((G * e - F * f) / D, (E * f - F * e) / D);
}

int SurfacePoint::param_direction_derivatives(const Vector3 &w, Param2 &duv, Param2 &duv_du,
                                              Param2 &duv_dv) {
  ensure(2);
  const double E = vec3_dot(Su, Su), F = vec3_dot(Su, Sv), G = vec3_dot(Sv, Sv);
  const double D = E * G - F * F;
  if (std::fabs(D) <= g_direction_tolerance * std::fmax(E, G)) return 0;
  const double m = vec3_dot(w, Su), o = vec3_dot(w, Sv);
  const double nu = G * m - F * o;  // numerators of du and dv
  const double nv = E * o - F * m;
  duv = Param2(nu / D, nv / D);
  // The derivatives of E, F, G, m and o along one parameter, with w held fixed; the u set and the
  // v set go through the same quotient rule.
  struct Slopes {
    double E, F, G, m, o;
  };
  const Slopes by_u{2.0 * vec3_dot(Su, Suu), vec3_dot(Su, Suv) + vec3_dot(Sv, Suu),
                    2.0 * vec3_dot(Sv, Suv), vec3_dot(w, Suu), vec3_dot(w, Suv)};
  const Slopes by_v{2.0 * vec3_dot(Su, Suv), vec3_dot(Su, Svv) + vec3_dot(Sv, Suv),
                    2.0 * vec3_dot(Sv, Svv), vec3_dot(w, Suv), vec3_dot(w, Svv)};
  auto slopes = [&](const Slopes &s) {
    const double dD = s.E * G + E * s.G - 2.0 * F * s.F;
    const double dnu = s.G * m + G * s.m - s.F * o - F * s.o;
    const double dnv = s.E * o + E * s.o - s.F * m - F * s.m;
    return Param2(quotient_derivative(nu, dnu, D, dD), quotient_derivative(nv, dnv, D, dD));
  };
  duv_du = slopes(by_u);
  duv_dv = slopes(by_v);
  return 1;
}

Param2 &SurfacePoint::param_in_range(Param2 &out) {
  ensure_param();
  const SurfaceDef *surface = adaptor->surface;
  // Works on a copy: the point keeps its own uv, and its cached derivatives still belong to it.
  out = uv;
  // The period comes from the surface but the target range from the adaptor's box, whatever
  // periodic_flags says.
  if (surface->is_periodic_u() != 0) out.u = into_period(out.u, adaptor->box.u, surface->period_u());
  if (surface->is_periodic_v() != 0) out.v = into_period(out.v, adaptor->box.v, surface->period_v());
  return out;
}
