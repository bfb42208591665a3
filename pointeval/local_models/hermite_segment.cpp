#include "pointeval/local_models/hermite_segment.h"

#include <algorithm>
#include <cmath>

#include "pointeval/local_models/local_search_constants.h"
#include "pointeval/evaluation/unset_value.h"
#include "pointeval/evaluation/vector_values.h"

namespace {

using vector_values::across;
using vector_values::scaled;
using vector_values::sum;

double length_squared(const Vector3 &v) { return vec3_dot(v, v); }

}  // namespace

Vector3 vec3_any_perpendicular(const Vector3 &v) {
  const double x = std::fabs(v.x), y = std::fabs(v.y), z = std::fabs(v.z);
  if (y > x) return z > x ? Vector3(0.0, -v.z, v.y) : Vector3(-v.y, v.x, 0.0);
  if (z > y) return Vector3(v.z, 0.0, -v.x);
  return Vector3(-v.y, v.x, 0.0);
}

HermiteSegment::HermiteSegment(const Point3 &p0, const Vector3 &t0, const Vector3 &k0, const Point3 &p1,
                               const Vector3 &t1, const Vector3 &k1, double tolerance_) {
  set_ends(p0, t0, k0, p1, t1, k1, tolerance_);
}

void HermiteSegment::set_ends(const Point3 &p0, const Vector3 &t0, const Vector3 &k0, const Point3 &p1,
                              const Vector3 &t1, const Vector3 &k1, double tolerance_) {
  P0 = p0;
  T0 = t0;
  K0 = k0;
  P1 = p1;
  T1 = t1;
  K1 = k1;
  tolerance = tolerance_;
  prepare();
}

void HermiteSegment::prepare() {
  point3_diff(C, P1, P0);
  const double res2 = g_resolution * g_resolution;
  Vector3 d;
  vec3_sub(d, T0, T1);
  if (length_squared(d) <= res2) vec3_add(d, T0, T1);
  // The part of d across the chord; when there is none, any direction across the chord (and for
  // a zero chord the zero normal).
  Vector3 bulge;
  vec3_sub(bulge, scaled(vec3_dot(C, C), d), scaled(vec3_dot(C, d), C));
  vec3_normalise(n, bulge);
  if (length_squared(n) <= res2) vec3_normalise(n, vec3_any_perpendicular(C));
  Vector3 cross;
  vec3_cross(cross, T0, T1);
  parallel = length_squared(cross) < g_direction_tolerance * g_direction_tolerance ? 1 : 0;
  const double chord = vec3_length(C);
  set_magnitudes(chord, chord);
}

void HermiteSegment::set_magnitudes(double a, double b) {
  vec3_scale(M0, a, T0);
  vec3_scale(M1, b, T1);
  measured_deviation = g_unset_double;
}

Point3 HermiteSegment::point_at(double s) const {
  const double s2 = s * s, s3 = s2 * s;
  const double h = 3.0 * s2 - 2.0 * s3, h10 = s3 - 2.0 * s2 + s, h11 = s3 - s2;
  Point3 out;
  point3_interpolate(out, h, P0, P1);
  point3_add_vec_in_place(out, scaled(h10, M0));
  return point3_add_vec_in_place(out, scaled(h11, M1));
}

Vector3 HermiteSegment::derivative_at(double s) const {
  return sum(sum(scaled(6.0 * s * (1.0 - s), C), scaled(3.0 * s * s - 4.0 * s + 1.0, M0)),
             scaled(3.0 * s * s - 2.0 * s, M1));
}

Vector3 HermiteSegment::second_derivative_at(double s) const {
  return sum(sum(scaled(6.0 - 12.0 * s, C), scaled(6.0 * s - 4.0, M0)), scaled(6.0 * s - 2.0, M1));
}

namespace {

// The coefficients of the two curvature equations A0 a^2 + B0 b + C0 = 0, A1 b^2 + B1 a + C1 = 0.
struct CurvatureEquations {
  double A0, B0, C0, A1, B1, C1;
  double residual0(double a, double b) const { return A0 * a * a + B0 * b + C0; }
  double residual1(double a, double b) const { return A1 * b * b + B1 * a + C1; }
};

// sqrt(-(B x + C) / A), or the fallback when the radicand is not positive.
double root_of(double A, double B, double C, double x, double fallback) {
  const double radicand = -(B * x + C) / A;
  return radicand > 0.0 ? std::sqrt(radicand) : fallback;
}

// Damped Newton iteration on both equations from (a, b), each step at most limit long.
void newton_on_curvatures(const CurvatureEquations &q, double limit, double &a, double &b) {
  double prev_w = 0.0, a_before = a, b_before = b, da = 0.0, db = 0.0;
  for (int pass = 0; pass < HERMITE_NEWTON_CAP; ++pass) {
    double f0 = q.residual0(a, b), f1 = q.residual1(a, b);
    double w = f0 * f0 + f1 * f1;
    if (w < g_resolution) return;
    if (pass > 0 && w > prev_w) {
      for (int k = 0; k < HERMITE_SHORTEN_CAP && w > prev_w; ++k) {
        const double factor = prev_w / (w + prev_w);
        da *= factor;
        db *= factor;
        a = a_before + da;
        b = b_before + db;
        f0 = q.residual0(a, b);
        f1 = q.residual1(a, b);
        w = f0 * f0 + f1 * f1;
      }
      if (w > prev_w) {
        a = a_before;
        b = b_before;
        return;
      }
    }
    const double det = (2.0 * q.A0 * a) * (2.0 * q.A1 * b) - q.B1 * q.B0;
    const double num_a = q.B0 * f1 - 2.0 * q.A1 * b * f0;
    const double num_b = q.B1 * f0 - 2.0 * q.A0 * a * f1;
    if (std::fabs(num_a) >= std::fabs(det) * limit || std::fabs(num_b) >= std::fabs(det) * limit) {
      const double num_length = std::hypot(num_a, num_b);
      if (num_length == 0.0) return;  // no direction to step in
      const double scale = std::copysign(limit / num_length, det);
      da = num_a * scale;
      db = num_b * scale;
    } else {
      da = num_a / det;
      db = num_b / det;
    }
    a_before = a;
    b_before = b;
    prev_w = w;
    a = std::max(a + da, 0.0);
    b = std::max(b + db, 0.0);
  }
}

}  // namespace

void HermiteSegment::match_curvatures() {
  const double tol = g_direction_tolerance;
  const CurvatureEquations q{vec3_dot(K0, K0), 2.0 * vec3_dot(T1, K0), -6.0 * vec3_dot(C, K0),
                             vec3_dot(K1, K1), -2.0 * vec3_dot(T0, K1), 6.0 * vec3_dot(C, K1)};
  const double chord = vec3_length(C);
  double a = chord, b = chord;
  if (!parallel && q.A0 < tol && q.A1 < tol) {
    const double cosine = vec3_dot(T0, T1);
    if (1.0 - cosine * cosine < tol) parallel = 1;
  }
  if (parallel) {
    if (q.A0 > tol && q.C0 < 0.0) a = std::sqrt(-q.C0 / q.A0);
    if (q.A1 > tol && q.C1 < 0.0) b = std::sqrt(-q.C1 / q.A1);
  } else if (q.A0 < tol * tol) {  // straight start
    b = 3.0 * vec3_length(across(C, T0)) / vec3_length(across(T1, T0));
    a = vec3_length(sum(scaled(3.0, across(C, T1)), scaled(0.5 * b * b, K1))) / vec3_length(across(T0, T1));
  } else if (q.A1 < tol * tol) {  // straight end
    a = 3.0 * vec3_length(across(C, T1)) / vec3_length(across(T0, T1));
    Vector3 bend;
    vec3_sub(bend, scaled(3.0, across(C, T0)), scaled(0.5 * a * a, K0));
    b = vec3_length(bend) / vec3_length(across(T1, T0));
  } else {
    // Equal magnitudes: the sum of the two equations with a = b = x.
    const double g = q.A0 + q.A1, u = q.B0 + q.B1, w = q.C0 + q.C1;
    const double disc = u * u - 4.0 * g * w;
    double guess = -1.0;
    if (disc >= 0.0) {
      const double root = std::sqrt(disc);
      const double high = (-u + root) / (2.0 * g), low = -(u + root) / (2.0 * g);
      // Of the roots that can be magnitudes, the one nearer the chord; a tie takes the low one.
      if (high > g_resolution && (low <= g_resolution || std::fabs(high - chord) < std::fabs(low - chord)))
        guess = high;
      else if (low > g_resolution)
        guess = low;
    }
    if (guess > 0.0) {
      a = b = guess;
      const bool symmetric = std::fabs(q.A1 - q.A0) <= tol * std::fabs(q.A0) &&
                             std::fabs(q.B1 - q.B0) <= tol * std::fabs(q.B0) &&
                             std::fabs(q.C1 - q.C0) <= tol * std::fabs(q.C0);
      if (!symmetric) {
        const double limit = chord * HERMITE_STEP_LIMIT_FACTOR;
        // One substitution pass first, starting with the equation that depends least on the other
        // magnitude.
        if (std::fabs(q.B1 / q.A1) > std::fabs(q.B0 / q.A0)) {
          a = root_of(q.A0, q.B0, q.C0, b, limit);
          b = root_of(q.A1, q.B1, q.C1, a, limit);
        } else {
          b = root_of(q.A1, q.B1, q.C1, a, limit);
          a = root_of(q.A0, q.B0, q.C0, b, limit);
        }
        newton_on_curvatures(q, limit, a, b);
      }
    } else {
      // No equal-magnitude solution: each end's own equation along the binormal.
      Vector3 binormal;
      vec3_cross(binormal, T0, T1);
      const double k0b = vec3_dot(K0, binormal), k1b = vec3_dot(K1, binormal);
      const double a2 = std::fabs(k0b) > g_resolution ? vec3_dot(scaled(6.0, across(C, T0)), binormal) / k0b : 0.0;
      const double b2 = std::fabs(k1b) > g_resolution ? vec3_dot(scaled(6.0, across(C, T1)), binormal) / k1b : 0.0;
      a = a2 > 0.0 ? std::sqrt(a2) : chord;
      b = b2 > 0.0 ? std::sqrt(b2) : chord;
    }
  }
  // Every case is bounded: a vanishing magnitude would give coincident control points, a huge
  // one a loop.
  const double low = chord * HERMITE_MIN_MAGNITUDE_FACTOR, high = chord * HERMITE_MAX_MAGNITUDE_FACTOR;
  set_magnitudes(std::clamp(a, low, high), std::clamp(b, low, high));
}
