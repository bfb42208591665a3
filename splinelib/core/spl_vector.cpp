// n-vector arithmetic of the spline library: bare arrays of doubles with their count beside them.
// Every element-wise output is written after its inputs are read, so outputs may alias inputs.

#include <cmath>

#include "splinelib/spline_library.h"

namespace {
// The plane map moves a point by twice its offset: a reflection in the plane.
constexpr double PLANE_MAP_FACTOR = 2.0;
}  // namespace

// Returns null for a count of zero or less. Keep n with the pointer, because spl_free_doubles
// passes the byte count back to spl_free.
double *spl_alloc_doubles(int n) {
  if (n <= 0) return nullptr;
  return static_cast<double *>(spl_alloc(8 * n));
}

// Takes the address of the caller's pointer so that it can be cleared after the release. A null
// pointer counts as success, so a second call does nothing.
int spl_free_doubles(double **array, int n) {
  if (array == nullptr || *array == nullptr) return 0;
  // With a block present but no positive count, nothing is released: the pointer stays set and n
  // itself is the return value.
  if (n <= 0) return n;
  void *block = *array;
  spl_free(&block, 8 * n);
  *array = nullptr;
  return 0;
}

void spl_vec_sub(const double *a, const double *b, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] - b[i];
}
void spl_vec_add(const double *a, const double *b, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] + b[i];
}
void spl_vec_sub_scaled(const double *a, double x, const double *b, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] - x * b[i];
}
void spl_vec_add_scaled(const double *a, double x, const double *b, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] + x * b[i];
}
void spl_vec_scale(double x, const double *a, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = x * a[i];
}
void spl_vec_add_scalar(double x, const double *a, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] + x;
}
void spl_vec_lincomb2(double x, const double *a, double y, const double *b, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = x * a[i] + y * b[i];
}
void spl_vec_add_lincomb2(const double *a, double x, const double *b, double y, const double *c,
                          double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = a[i] + x * b[i] + y * c[i];
}
void spl_vec_lincomb3(double x, const double *a, double y, const double *b, double z,
                      const double *c, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = x * a[i] + y * b[i] + z * c[i];
}
void spl_vec_lincomb4(double x, const double *a, double y, const double *b, double z,
                      const double *c, double w, const double *d, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = x * a[i] + y * b[i] + z * c[i] + w * d[i];
}
void spl_vec_lincomb2_add(double x, const double *a, double y, const double *b, const double *c,
                          double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = x * a[i] + y * b[i] + c[i];
}
void spl_vec_lincomb2_sub(double x, const double *a, double y, const double *b, const double *c,
                          double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = x * a[i] + y * b[i] - c[i];
}
// Computes x * a - y * b by handing -y to the two-term combination.
void spl_vec_scaled_diff(double x, const double *a, double y, const double *b, double *out,
                         int n) {
  spl_vec_lincomb2(x, a, -y, b, out, n);
}
void spl_vec_scale_add(double x, const double *a, const double *b, double *out, int n) {
  spl_vec_add_scaled(b, x, a, out, n);
}
void spl_vec_scale_sub(double x, const double *a, const double *b, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = x * a[i] - b[i];
}
// In-place b += x * a; b is both addend and output, which works because each b[i] is read before
// it is written.
void spl_vec_scale_add_into(double x, const double *a, double *b, int n) {
  spl_vec_add_scaled(b, x, a, b, n);
}
void spl_vec_sub_scaled_into(double x, const double *a, double *b, int n) {
  spl_vec_sub_scaled(b, x, a, b, n);
}
void spl_vec_midpoint(const double *a, const double *b, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = (a[i] + b[i]) * 0.5;
}
void spl_vec_negate(const double *src, double *dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = -src[i];
}
int spl_vec_copy(const double *src, double *dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i];
  return n;
}
void spl_vec_fill(double *out, double x, int n) {
  for (int i = 0; i < n; ++i) out[i] = x;
}
void spl_vec_zero(double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = 0.0;
}
int spl_vec_swap(double *a, double *b, int n) {
  for (int i = 0; i < n; ++i) {
    double x = a[i];
    a[i] = b[i];
    b[i] = x;
  }
  return 0;
}
// Magnitudes below the tolerance become 0.0 and one exactly at it is kept. NaN fails the
// comparison and so also becomes 0.0.
void spl_vec_chop(const double *in, double *out, int n) {
  for (int i = 0; i < n; ++i) out[i] = std::fabs(in[i]) >= g_spl_tol_numeric ? in[i] : 0.0;
}
// Returns 1 only if no component had to move. With bounds 0 and 3, a value of 5 is stored as 3 and
// the result is 0. NaN fails both tests and passes through as unclamped.
int spl_vec_clamp(const double *values, const double *lo, const double *hi, double *out, int n) {
  int unclamped = 1;
  for (int i = 0; i < n; ++i) {
    double v = values[i];
    if (lo[i] > v) {
      out[i] = lo[i];
      unclamped = 0;
    } else if (v > hi[i]) {
      out[i] = hi[i];
      unclamped = 0;
    } else {
      out[i] = v;
    }
  }
  return unclamped;
}
// Both arrays hold n + 1 values, the weight last: (2, 3) with weight 0.5 becomes (1, 1.5) with
// weight 0.5.
void spl_vec_to_homogeneous(const double *p, double *out, int n) {
  double w = p[n];
  for (int i = 0; i < n; ++i) out[i] = p[i] * w;
  out[n] = w;
}
// Undoes spl_vec_to_homogeneous. The weight must be nonzero, and it is carried along, not reset to
// 1.
void spl_vec_from_homogeneous(const double *p, double *out, int n) {
  double w = p[n];
  for (int i = 0; i < n; ++i) out[i] = p[i] / w;
  out[n] = w;
}

void spl_vec_cross3(const double *a, const double *b, double *out) {
  // All three components are finished before the first store; otherwise an output aliasing an
  // input would spoil the later ones.
  double x = a[1] * b[2] - a[2] * b[1];
  double y = a[2] * b[0] - a[0] * b[2];
  double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
// Computes (a x b) x c; the grouping matters, since the cross product is not associative.
void spl_vec_triple_cross3(const double *a, const double *b, const double *c, double *out) {
  double ab[3];
  spl_vec_cross3(a, b, ab);
  spl_vec_cross3(ab, c, out);
}
// Result codes: 0 usable, 1 a negligible against b, 2 b negligible against a, 3 both (as for two
// zero vectors), 4 nearly parallel. The product is stored in out whatever the code.
int spl_vec_cross3_checked(const double *a, const double *b, double *out) {
  // Both lengths are measured before the product is stored, since out may be one of the inputs.
  double la = spl_vec_length(a, 3);
  double lb = spl_vec_length(b, 3);
  spl_vec_cross3(a, b, out);
  double lc = spl_vec_length(out, 3);
  int code = 0;
  if (la <= g_spl_tol_numeric_scaled * lb) code = 1;
  if (lb <= g_spl_tol_numeric_scaled * la) code += 2;
  // |a x b| / (|a| |b|) is the sine of the angle between them, so opposite directions are caught
  // as well as equal ones.
  if (code == 0 && lc <= g_spl_tol_angle * la * lb) code = 4;
  return code;
}
// Builds a right-handed orthonormal frame: r along v, q perpendicular to it, s = r x q. For a zero
// v, r is a copy of v, and q and s are not written.
void spl_vec_perpendicular_pair(const double *v, double *r, double *q, double *s) {
  spl_vec_copy(v, r, 3);
  if (spl_vec_normalise(r, 3) == 0) return;
  // k picks the largest component, at least about 0.577 in a unit vector, which keeps the divisor
  // f well away from zero.
  int k = 0;
  if (std::fabs(r[1]) > std::fabs(r[k])) k = 1;
  if (std::fabs(r[2]) > std::fabs(r[k])) k = 2;
  int j = (k + 1) % 3;
  double f = std::sqrt(r[j] * r[j] + r[k] * r[k]);
  // The indices 0, 1 and 2 sum to 3, so this is the one left over. For r = (0, 0, 1): k = 2, j =
  // 0, third = 1, giving q = (1, 0, 0) and s = (0, 1, 0).
  int third = 3 - j - k;
  q[k] = -r[j] / f;
  q[j] = r[k] / f;
  q[third] = 0.0;
  spl_vec_cross3(r, q, s);
}
void spl_vec2_set(double *v, double a, double b) {
  v[0] = a;
  v[1] = b;
}
void spl_vec3_set(double *v, double a, double b, double c) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
}
void spl_vec4_set(double *v, double a, double b, double c, double d) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
}
void spl_vec2_add_into(double *a, const double *b) { spl_vec_add(a, b, a, 2); }
void spl_vec3_add_into(double *a, const double *b) { spl_vec_add(a, b, a, 3); }
void spl_vec2_mul_into(double *a, const double *b) {
  a[0] *= b[0];
  a[1] *= b[1];
}
void spl_vec3_mul_into(double *a, const double *b) {
  a[0] *= b[0];
  a[1] *= b[1];
  a[2] *= b[2];
}

// Returns 1 after scaling v to unit length, or 0 with v unchanged if it is zero. For (3, 4):
// largest 4, sum 1.5625, length 1.25, result (0.6, 0.8).
int spl_vec_normalise(double *v, int n) {
  // Scaled by the largest value first, so that a very short vector does not underflow to zero.
  double largest = 0.0;
  for (int i = 0; i < n; ++i) largest = std::fmax(largest, std::fabs(v[i]));
  if (largest == 0.0) return 0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double x = v[i] / largest;
    sum += x * x;
  }
  double length = std::sqrt(sum);
  // Two divisions, because the product largest * length could overflow for huge components.
  for (int i = 0; i < n; ++i) v[i] = (v[i] / largest) / length;
  return 1;
}

int spl_vec_unit_checked(const double *src, double *dst, int n, int *status) {
  spl_vec_copy(src, dst, n);
  if (spl_vec_normalise(dst, n) != 0) return 1;
  spl_report_error(SPL_ERR_ZERO_VECTOR, 1, SPL_CAT_DEGENERATE, 2, status);
  dst[0] = 0.0;
  dst[1] = 0.0;
  dst[2] = 1.0;
  return 0;
}

// Returns 1 with the unit vector, or 0 with a plain copy of src if it is too short. The numeric
// tolerance still applies when min_length is 0, guarding the division.
int spl_vec_unit_min(const double *src, double *dst, int n, double min_length) {
  double length = spl_vec_length(src, n);
  if (length >= min_length && length >= g_spl_tol_numeric) {
    spl_vec_scale(1.0 / length, src, dst, n);
    return 1;
  }
  spl_vec_copy(src, dst, n);
  return 0;
}

// Divides by the sum of magnitudes and keeps the signs: (1, -3) becomes (0.25, -0.75). If the sum
// is zero the error is reported and out is left unwritten.
void spl_vec_normalise_sum(const double *values, double *out, int n, int *status) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += std::fabs(values[i]);
  if (sum == 0.0) {
    spl_report_error(SPL_ERR_ZERO_SUM, 1, SPL_CAT_ZERO_SUM, 2, status);
    return;
  }
  spl_vec_scale(1.0 / sum, values, out, n);
}

// Replaces each value by its nearest multiple of the period, not by the remainder. With period 10,
// 7 and 5 become 10, while 4 and -5 become 0.
int spl_vec_round_to_period(double *v, double period, int n) {
  // The negated comparison also rejects a NaN period.
  if (!(period > 0.0) || !std::isfinite(period)) return -1;
  // A separate pass, so that bad input returns -1 before anything in v has changed.
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return -1;
  double h = period * 0.5;
  double e = g_spl_tol_numeric;
  for (int i = 0; i < n; ++i) {
    double x = v[i];
    // The multiple m with x - m in (-h - e, h - e]: halves and values within e below a half
    // round upward. One step, however large x is against the period.
    double m = std::ceil((x - h + e) / period) * period;
    // Guard the rounding of the division at the interval's ends.
    if (x - m > h - e) m += period;
    if (x - m <= -h - e) m -= period;
    // Also turns a negative zero, such as ceil(-0.1) * 10, into plain 0.0.
    v[i] = (m > -e && m < e) ? 0.0 : m;
  }
  return 0;
}

// Note the pairing: a weighs q and b weighs p. Rational points hold plain coordinates with the
// weight at index n.
void spl_vec_blend_rational(double a, double b, const double *p, const double *q, double *out,
                            int rational, int n) {
  if (rational == 0) {
    for (int i = 0; i < n; ++i) out[i] = b * p[i] + a * q[i];
    return;
  }
  double w = a * q[n] + b * p[n];
  // c is the share of q in the blended weight, which must not be zero. With a = b = 0.5, p = 0 of
  // weight 1 and q = 10 of weight 3: w = 2, c = 0.75, and the result is 7.5.
  double c = a * q[n] / w;
  for (int i = 0; i < n; ++i) out[i] = (1.0 - c) * p[i] + c * q[i];
  out[n] = w;
}

// In three dimensions this is axis x v; otherwise axis is ignored and v is turned a quarter
// counterclockwise, (1, 0) to (0, 1), or clockwise when negate is set.
void spl_vec_side_normal(const double *axis, int negate, const double *v, double *out,
                         int dimension) {
  if (dimension == 3) {
    spl_vec_cross3(axis, v, out);
    if (negate != 0) spl_vec_negate(out, out, 3);
    return;
  }
  // Copied first, since writing out[0] would destroy v[0] when the two arrays are the same.
  double x = v[0];
  double y = v[1];
  if (negate != 0) {
    out[0] = y;
    out[1] = -x;
  } else {
    out[0] = -y;
    out[1] = x;
  }
}

// For from, 0 means no weight, 1 plain coordinates plus weight, other values coordinates
// multiplied by the weight. For to, 0 drops the weight, negative asks for multiplied coordinates,
// positive for plain ones.
void spl_vec_convert_rational(const double *p, int from, double *out, int to, int n) {
  if (from == 0) {
    spl_vec_copy(p, out, n);
    // With weight 1 the plain and multiplied forms coincide, so the sign of to does not matter
    // here.
    if (to != 0) out[n] = 1.0;
    return;
  }
  double w = p[n];
  if (from == 1) {
    if (to < 0) {
      for (int i = 0; i < n; ++i) out[i] = p[i] * w;
    } else {
      spl_vec_copy(p, out, n);
    }
  } else {
    if (to < 0) {
      spl_vec_copy(p, out, n);
    } else {
      double f = 1.0 / w;
      for (int i = 0; i < n; ++i) out[i] = p[i] * f;
    }
  }
  if (to != 0) out[n] = w;
}

// Reflects p in the plane through q with normal r, which must have unit length for delta to be the
// signed distance. With q the origin and r = (0, 0, 1), (1, 2, 3) gives delta 3 and maps to (1, 2,
// -3).
int spl_vec_plane_map(const double *p, const double *q, const double *r, double *out, int n) {
  // diff has room for three components; larger n is refused before out is touched.
  if (n > 3) return -1;
  double diff[3];
  spl_vec_sub(p, q, diff, n);
  double delta = spl_vec_dot(diff, r, n);
  for (int i = 0; i < n; ++i) out[i] = p[i] - PLANE_MAP_FACTOR * delta * r[i];
  return 0;
}

// Unit normal of the plane through three points, with q as the common corner; swapping p and r
// flips its sign.
void spl_vec_plane_normal3(const double *p, const double *q, const double *r, double *out) {
  double a[3];
  double b[3];
  spl_vec_sub(p, q, a, 3);
  spl_vec_sub(r, q, b, 3);
  spl_vec_cross3(a, b, out);
  // Points that coincide or lie on one line give no direction, so (0, 0, 1) stands in, with no
  // error reported.
  if (spl_vec_negligible(out, g_spl_tol_numeric, 3) != 0) {
    spl_vec3_set(out, 0.0, 0.0, 1.0);
    return;
  }
  spl_vec_normalise(out, 3);
}
