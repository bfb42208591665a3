/*
 * Builds, classifies, combines and applies the 4x4 transforms of the faceter, each record carrying
 * its matrix, its inverse, a type, a scale and a mirror flag. Points are row vectors multiplied
 * from the left, so translation sits in elements 12 to 14, and planes are columns that go through
 * the opposite matrix. Classification picks the cheapest inverse the matrix allows, and the apply
 * functions then use the type to skip the perspective divide or to refuse a singular record.
 * Records come from a pool and are counted by holder, except two fixed ones, the shared identity
 * and a static scratch record. The module init must run before records are created, because new
 * ones are copies of the identity.
 */
#include "faceter/facet_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "faceter/facet_matrix.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_vector.h"
#include "runtime/values/transform.h"

FacetPool *g_fxform_pool = nullptr;
FacetTransform g_fxform_identity;
// Read by each composition: 1 puts the target's matrix first in the product, any other value puts
// it second.
int g_fxform_compose_order = 1;
FacetTransform g_facet_static_transform;

const double k_fxform_tolerance = 1.0e-12;
// A finite number, so comparisons and box limits still work on points that project to infinity.
const double k_fxform_infinity = 1.0e30;
// 179 degrees in radians, the widest angle a shear may leave between its two directions. With
// directions at 90 degrees, a negative shear can therefore go down to -89 degrees.
const double k_fxform_shear_limit = std::numbers::pi * 179.0 / 180.0;

namespace {

constexpr uint32_t k_transform_pool_tag = 0x4658464d;  // "FXFM"
constexpr int16_t k_max_holders = INT16_MAX;
bool g_fxform_started = false;

// The added 1.0 makes the test absolute near zero and relative for large values. At a tolerance of
// 1e-12, values near 1 may differ by about 3e-12 and values near 1e6 by about 2e-6.
bool rel_equal(double a, double b, double tol) {
  return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + 1.0) * tol;
}
bool rel_equal(double a, double b) { return rel_equal(a, b, k_fxform_tolerance); }
bool is_zero(double x) { return std::fabs(x) < k_fxform_tolerance; }

// The determinant of the rows of a: the triple product r0 . (r1 x r2).
double det3(const double a[9]) {
  Vector3 across;
  return vec3_dot(fct_vec3(a), vec3_cross(across, fct_vec3(a + 3), fct_vec3(a + 6)));
}

double row4_length(const double row[4]) {
  return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
}

// A determinant is zero when it is small against the product of the row lengths (the volume the
// rows would span if they were orthogonal), so that the test does not depend on the model's
// units.
bool determinant_is_zero(double det, double row_product) {
  // Written as a negated comparison so that a NaN product counts as zero too, as does a row of
  // length zero.
  return !(row_product > 0.0) || std::fabs(det) < k_fxform_tolerance * row_product;
}

// Divides by det without a test, so the caller must have ruled out a zero determinant first.
void cofactor_inverse3(const double a[9], double det, double inv[9]) {
  inv[0] = (a[4] * a[8] - a[5] * a[7]) / det;
  inv[1] = (a[2] * a[7] - a[1] * a[8]) / det;
  inv[2] = (a[1] * a[5] - a[2] * a[4]) / det;
  inv[3] = (a[5] * a[6] - a[3] * a[8]) / det;
  inv[4] = (a[0] * a[8] - a[2] * a[6]) / det;
  inv[5] = (a[2] * a[3] - a[0] * a[5]) / det;
  inv[6] = (a[3] * a[7] - a[4] * a[6]) / det;
  inv[7] = (a[1] * a[6] - a[0] * a[7]) / det;
  inv[8] = (a[0] * a[4] - a[1] * a[3]) / det;
}

// The adjugate of a 4x4 matrix (transposed cofactors).
void adjugate4(const double m[16], double adj[16]) {
  adj[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  adj[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  adj[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  adj[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  adj[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  adj[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  adj[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  adj[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  adj[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  adj[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  adj[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  adj[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  adj[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  adj[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  adj[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  adj[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}

// A 4x4 inverse from a 3x3 inverse: zero fourth row and column, last element w.
void block_inverse(double inverse[16], const double inv3[9], double w) {
  mat4_zero(inverse);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) inverse[i * 4 + j] = inv3[i * 3 + j];
  }
  inverse[15] = w;
}

void upper3(const double m[16], double a[9]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a[i * 3 + j] = m[i * 4 + j];
  }
}

void set_singular(FacetTransform *t) {
  t->type = FXFORM_SINGULAR;
  t->reversed = 0;
  t->scale = 1.0;
  // Kept for inspection only: every inverse operation refuses a singular record.
  adjugate4(t->matrix, t->inverse);
}

// A projective image with weight w: divided through, or signed infinities when w is zero.
int project(double out[3], const double h[4]) {
  // The return value tells the two outcomes apart: 0 means the point went to infinity, 1 that the
  // divide was done. A negative weight is divided like a positive one.
  if (is_zero(h[3])) {
    for (int i = 0; i < 3; ++i) out[i] = h[i] > 0.0 ? k_fxform_infinity : -k_fxform_infinity;
    return 0;
  }
  for (int i = 0; i < 3; ++i) out[i] = h[i] / h[3];
  return 1;
}

// These two live in static storage, not in the pool, so a release must not hand them to it.
bool is_fixed_record(const FacetTransform *t) {
  return t == &g_fxform_identity || t == &g_facet_static_transform;
}

FacetTransform *pooled_copy(const FacetTransform *source) {
  auto *t = static_cast<FacetTransform *>(fct_pool_alloc(g_fxform_pool));
  if (t == nullptr) return nullptr;
  std::memcpy(t, source, sizeof(FacetTransform));
  // The copy brought the source's holder count along; the new record starts with the caller as its
  // one holder.
  t->count = 1;
  return t;
}

}  // namespace

void fxform_module_init() {
  // Repeated calls do nothing, so existing records keep their pool and the fixed records are not
  // reset under their users.
  if (g_fxform_started) return;
  g_fxform_started = true;
  g_fxform_pool = fct_pool_create(k_transform_pool_tag, sizeof(FacetTransform));
  fxform_set_identity(&g_fxform_identity);
  g_fxform_identity.count = 0;
  fxform_set_identity(&g_facet_static_transform);
  g_facet_static_transform.count = 0;
  g_fxform_compose_order = 1;
}

void fxform_module_term() {
  g_fxform_pool = nullptr;
  // Clearing the flag lets a later init create a pool and set up the fixed records again.
  g_fxform_started = false;
}

FacetTransform *fxform_create() { return pooled_copy(&g_fxform_identity); }

FacetTransform *fxform_copy(const FacetTransform *t) { return t == nullptr ? nullptr : pooled_copy(t); }

// Returns 0 when no hold was taken: for null, for a record marked as freed by a negative count, or
// at the limit, where one more would overflow the count. A caller that gets 0 must not release.
int fxform_retain(FacetTransform *t) {
  if (t == nullptr || t->count < 0 || t->count == k_max_holders) return 0;
  t->count += 1;
  return 1;
}

void fxform_release(FacetTransform *t) {
  if (t == nullptr || t->count < 0) return;
  if (is_fixed_record(t)) {
    // A fixed record only counts down to 0 and stays usable.
    if (t->count > 0) t->count -= 1;
    return;
  }
  if (t->count > 1) {
    t->count -= 1;
    return;
  }
  // The negative count marks the record as given back, which retain and release both test. A
  // record with two holders goes from 2 to 1 on the first release and reaches this line on the
  // second.
  t->count = -1;
  fct_pool_free(g_fxform_pool, t);
}

FacetTransform *fxform_identity() { return &g_fxform_identity; }
// Compares the address, not the contents: a record from fxform_create has the identity type but
// gives 0 here.
int fxform_is_identity(const FacetTransform *t) { return t == &g_fxform_identity ? 1 : 0; }

// Leaves the holder count alone, so it can reset a record that is already held.
void fxform_set_identity(FacetTransform *t) {
  t->type = FXFORM_IDENTITY;
  t->scale = 1.0;
  t->reversed = 0;
  mat4_identity(t->matrix);
  mat4_identity(t->inverse);
}

// The matrix may be the record's own, which reclassifies it after a direct edit. The result is 1
// even for a singular matrix; callers learn of that from the type.
int fxform_set_matrix(const double m[16], FacetTransform *t) {
  if (m != t->matrix) mat4_copy(t->matrix, m);
  fxform_classify(t);
  return 1;
}

double fxform_determinant(const double m[16]) {
  double adj[16];
  adjugate4(m, adj);
  // The first row of m against the first column of its adjugate.
  return m[0] * adj[0] + m[1] * adj[4] + m[2] * adj[8] + m[3] * adj[12];
}

int fxform_invert_general(const double m[16], double inverse[16], double determinant) {
  // Catches only an exact zero, infinity or NaN; nearness to zero is judged beforehand by
  // determinant_is_zero. On refusal the output is untouched.
  if (determinant == 0.0 || !std::isfinite(determinant)) return 0;
  double adj[16];
  adjugate4(m, adj);
  for (int i = 0; i < 16; ++i) inverse[i] = adj[i] / determinant;
  return 1;
}

// Classifies the 3x3 part and writes its inverse, except for a singular one, where the inverse
// stays unwritten. Twice the identity has determinant 8 and squared row lengths of 4, which gives
// a similarity of scale 2 with 0.5 on the inverse's diagonal.
int fxform_classify_linear(const double a[9], double inverse[9], double *determinant, double *scale) {
  const double det = det3(a);
  *determinant = det;
  *scale = 1.0;
  const double r0 = vec3_length(fct_vec3(a)), r1 = vec3_length(fct_vec3(a + 3)),
               r2 = vec3_length(fct_vec3(a + 6));
  if (determinant_is_zero(det, r0 * r1 * r2)) return FXFORM_SINGULAR;

  // The products of the rows with each other: squared lengths on the diagonal, and off it the
  // values that vanish when rows are orthogonal.
  double g[9];
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      g[i * 3 + k] = a[i * 3] * a[k * 3] + a[i * 3 + 1] * a[k * 3 + 1] + a[i * 3 + 2] * a[k * 3 + 2];
    }
  }
  // Rows are orthogonal when the cosines between them vanish.
  const bool orthogonal = std::fabs(g[1]) < k_fxform_tolerance * r0 * r1 &&
                          std::fabs(g[2]) < k_fxform_tolerance * r0 * r2 &&
                          std::fabs(g[5]) < k_fxform_tolerance * r1 * r2;
  // Orthogonal rows of one length L satisfy A times its transpose = L squared times the identity,
  // so the inverse is the transpose divided by g[0] and needs no cofactors.
  if (orthogonal && rel_equal(g[0], g[4]) && rel_equal(g[0], g[8])) {
    double s = std::sqrt(g[0]);
    // A negative determinant means the rows form a mirrored frame. The negative s then leads to
    // the affine type below with the scale left at 1, so a similarity never mirrors.
    if (det <= 0.0) s = -s;
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) inverse[i * 3 + k] = a[k * 3 + i] / g[0];
    }
    if (!rel_equal(s, 1.0)) {
      if (s <= 0.0) return FXFORM_AFFINE;
      *scale = s;
      return FXFORM_SIMILARITY;
    }
    *scale = s;
    const bool diagonal =
        is_zero(a[1]) && is_zero(a[2]) && is_zero(a[3]) && is_zero(a[5]) && is_zero(a[6]) && is_zero(a[7]);
    // The third diagonal element needs no test: with unit rows and a positive determinant it must
    // be 1 when the first two are. A half turn about z is diagonal as well, but its first element
    // is -1, so it remains a similarity.
    return diagonal && rel_equal(a[0], 1.0) && rel_equal(a[4], 1.0) ? FXFORM_IDENTITY : FXFORM_SIMILARITY;
  }
  // Orthogonal rows of different lengths: each row becomes a column of the inverse, divided by its
  // own squared length. Diagonal 2, 3, 4 gives 1/2, 1/3, 1/4.
  if (orthogonal) {
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) inverse[i * 3 + k] = a[k * 3 + i] / g[k * 3 + k];
    }
    return FXFORM_AFFINE;
  }
  cofactor_inverse3(a, det, inverse);
  return FXFORM_AFFINE;
}

void fxform_classify(FacetTransform *t) {
  const double *m = t->matrix;
  t->reversed = 0;
  // A nonzero element in the fourth column makes the weight depend on the point, so the 3x3
  // shortcuts do not hold and the whole matrix is inverted.
  if (!is_zero(m[3]) || !is_zero(m[7]) || !is_zero(m[11])) {
    t->scale = 1.0;
    const double det = fxform_determinant(m);
    const double rows =
        row4_length(m) * row4_length(m + 4) * row4_length(m + 8) * row4_length(m + 12);
    if (determinant_is_zero(det, rows) || !fxform_invert_general(m, t->inverse, det)) {
      set_singular(t);
      return;
    }
    t->type = FXFORM_PROJECTIVE;
    t->reversed = det < 0.0 ? 1 : 0;
    return;
  }

  double a[9], inv3[9], det_a = 0.0, s = 1.0;
  upper3(m, a);
  const int c = fxform_classify_linear(a, inv3, &det_a, &s);
  if (c == FXFORM_SINGULAR) {
    set_singular(t);
    return;
  }
  const bool translated = !is_zero(m[12]) || !is_zero(m[13]) || !is_zero(m[14]);
  const double w = m[15];
  // The weight is the same for every point but not 1, so the type is projective to make the apply
  // functions divide by it. An identity linear part with weight 0.5 doubles each point, hence the
  // scale 1 / w.
  if (!rel_equal(w, 1.0)) {
    if (is_zero(w)) {
      set_singular(t);
      return;
    }
    t->type = FXFORM_PROJECTIVE;
    // With the fourth column zero above w, this product is the determinant of the whole matrix, so
    // its sign decides the mirroring.
    if (w * det_a >= 0.0) {
      t->reversed = 0;
      t->scale = c == FXFORM_IDENTITY ? 1.0 / w : 1.0;
    } else {
      t->scale = 1.0;
      t->reversed = 1;
    }
    if (translated) {
      if (!fxform_invert_general(m, t->inverse, w * det_a)) set_singular(t);
    } else {
      block_inverse(t->inverse, inv3, 1.0 / w);
    }
    return;
  }

  if (c == FXFORM_IDENTITY) {
    t->scale = 1.0;
    if (translated) {
      t->type = FXFORM_TRANSLATION;
      mat4_translation(t->inverse, -m[12], -m[13], -m[14]);
    } else {
      t->type = FXFORM_IDENTITY;
      mat4_identity(t->inverse);
    }
    return;
  }
  t->type = static_cast<uint8_t>(c);
  t->reversed = det_a < 0.0 ? 1 : 0;
  // The scale of a similarity is its scale whether or not it also translates.
  t->scale = s;
  if (translated) {
    // The last element is 1 here, so the 3x3 determinant is also that of the 4x4 matrix. Without
    // translation the 3x3 inverse already found is enough.
    if (!fxform_invert_general(m, t->inverse, det_a)) set_singular(t);
  } else {
    block_inverse(t->inverse, inv3, 1.0);
  }
}

void fxform_make_translation(const double v[3], FacetTransform *t) {
  t->type = FXFORM_TRANSLATION;
  t->scale = 1.0;
  t->reversed = 0;
  mat4_translation(t->matrix, v[0], v[1], v[2]);
  mat4_translation(t->inverse, -v[0], -v[1], -v[2]);
}

// Returns 0 only when all three factors are zero, leaving an identity. A single zero factor, as in
// (2, 0, 1), returns 1 with a singular record, so callers must look at the type.
int fxform_make_scale(double sx, double sy, double sz, FacetTransform *t) {
  t->scale = 1.0;
  t->reversed = 0;
  if (rel_equal(sx, sy) && rel_equal(sx, sz)) {
    if (is_zero(sx)) {
      fxform_set_identity(t);
      return 0;
    }
    if (sx < 0.0) {
      t->type = FXFORM_AFFINE;
      t->reversed = 1;
    } else {
      t->type = FXFORM_SIMILARITY;
      t->scale = sx;
    }
  } else if (!is_zero(sx) && !is_zero(sy) && !is_zero(sz)) {
    t->type = FXFORM_AFFINE;
    // One or three negative factors mirror; two amount to a half turn and do not.
    t->reversed = sx * sy * sz < 0.0 ? 1 : 0;
  } else {
    t->type = FXFORM_SINGULAR;
    mat4_scale(t->matrix, sx, sy, sz);
    mat4_identity(t->inverse);
    return 1;
  }
  mat4_scale(t->matrix, sx, sy, sz);
  mat4_scale(t->inverse, 1.0 / sx, 1.0 / sy, 1.0 / sz);
  return 1;
}

// The axis may have any length, as it is normalised here. A zero axis gives the identity and 0.
// The inverse is the same rotation with the angle negated, so no matrix is inverted.
int fxform_make_rotation(double angle, const double axis[3], FacetTransform *t) {
  const double length = vec3_length(fct_vec3(axis));
  if (is_zero(length)) {
    fxform_set_identity(t);
    return 0;
  }
  const double unit[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
  t->type = FXFORM_SIMILARITY;
  t->scale = 1.0;
  t->reversed = 0;
  mat4_rotation(t->matrix, unit, angle);
  mat4_rotation(t->inverse, unit, -angle);
  return 1;
}

// Turns direction a by the angle towards b by adding a multiple of b to it, while b itself stays
// fixed. With a along x, b along y and 45 degrees, k is 1 and (1, 0, 0) goes to (1, 1, 0).
int fxform_make_shear(double angle, const double a[3], const double b[3], FacetTransform *t) {
  const Vector3 along_a = fct_vec3(a), along_b = fct_vec3(b);
  const double la = vec3_length(along_a), lb = vec3_length(along_b);
  if (is_zero(la) || is_zero(lb)) {
    fxform_set_identity(t);
    return 0;
  }
  Vector3 ua, ub, n;
  vec3_div(ua, along_a, la);
  vec3_div(ub, along_b, lb);
  vec3_cross(n, ua, ub);
  // Rounding can push the dot product of unit vectors slightly past 1, where acos would give NaN.
  const double cos_theta = std::clamp(vec3_dot(ua, ub), -1.0, 1.0);
  const double theta = std::acos(cos_theta);
  // Parallel directions span no plane to shear in; an angle that closes the sheared direction
  // onto b (or opens it to the half turn) would need an infinite shear.
  const bool out_of_range =
      (angle > 0.0 && angle >= theta) || (angle < 0.0 && angle < theta - k_fxform_shear_limit);
  // The angle left between the sheared a and b; its sine divides k below, so it must not vanish.
  const double sin_rest = std::sin(theta - angle);
  if (is_zero(vec3_length(n)) || out_of_range || is_zero(sin_rest)) {
    fxform_set_identity(t);
    return 0;
  }
  // The unit direction in the plane of a and b normal to b, on a's side: ub x (ua x ub).
  Vector3 normal_to_b;
  vec3_cross(normal_to_b, ub, n);
  vec3_div_in_place(normal_to_b, vec3_length(normal_to_b));
  const double k = std::sin(angle) / (sin_rest * vec3_dot(normal_to_b, ua));
  double v[3], b_unit[3];
  fct_store3(v, normal_to_b);
  fct_store3(b_unit, ub);
  mat4_identity(t->matrix);
  mat4_identity(t->inverse);
  // Adds k times the outer product of v and b. Because v is normal to b, the product of the two
  // matrices leaves no second-order term, so flipping the sign of k gives the exact inverse.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      t->matrix[i * 4 + j] += k * v[i] * b_unit[j];
      t->inverse[i * 4 + j] -= k * v[i] * b_unit[j];
    }
  }
  t->type = FXFORM_AFFINE;
  t->scale = 1.0;
  t->reversed = 0;
  return 1;
}

// The axes become the rows, so the unit vectors map onto them. A frame of scale 2 is refused: the
// record becomes the identity and the result is 0.
int fxform_make_axes(const double x[3], const double y[3], const double z[3], FacetTransform *t) {
  mat4_identity(t->matrix);
  for (int j = 0; j < 3; ++j) {
    t->matrix[j] = x[j];
    t->matrix[4 + j] = y[j];
    t->matrix[8 + j] = z[j];
  }
  double a[9], inv3[9], det = 0.0, s = 1.0;
  upper3(t->matrix, a);
  const int c = fxform_classify_linear(a, inv3, &det, &s);
  t->scale = 1.0;
  if (c == FXFORM_IDENTITY) {
    t->type = FXFORM_IDENTITY;
    t->reversed = 0;
    mat4_identity(t->inverse);
    return 1;
  }
  // The linear classification reports a mirrored frame as affine, so it is recognised here by its
  // determinant of -1.
  if ((c == FXFORM_SIMILARITY && rel_equal(s, 1.0)) || (c == FXFORM_AFFINE && rel_equal(det, -1.0))) {
    t->type = static_cast<uint8_t>(c);
    t->reversed = c == FXFORM_AFFINE ? 1 : 0;
    block_inverse(t->inverse, inv3, 1.0);
    return 1;
  }
  fxform_set_identity(t);
  return 0;
}

void fxform_compose(FacetTransform *t, const double m[16], const double inv[16], int type, double scale,
                    int reversed) {
  // The shared identity is skipped without a report, since writing to it would change it for all
  // its users.
  if (t == nullptr || t == &g_fxform_identity) return;
  // The product is as general as its more general factor, which relies on the type values rising
  // with generality.
  t->type = static_cast<uint8_t>(std::max<int>(t->type, type));
  t->scale *= scale;
  // Two mirrorings cancel, so the flag is set only when exactly one factor mirrors.
  t->reversed = static_cast<uint8_t>((t->reversed != 0) != (reversed != 0) ? 1 : 0);
  if (g_fxform_compose_order == 1) {
    mat4_multiply(t->matrix, t->matrix, m);
    // The inverse of a product is the product of the inverses in reverse order, so the factors
    // swap places against the line above. In all four calls the output is also an input, which
    // mat4_multiply must allow.
    mat4_multiply(t->inverse, inv, t->inverse);
  } else {
    mat4_multiply(t->matrix, m, t->matrix);
    mat4_multiply(t->inverse, t->inverse, inv);
  }
}

int fxform_compose_into(FacetTransform **tp, const FacetTransform *other) {
  // Nothing to combine counts as success, and a null target then stays null, which the apply
  // functions read as the identity.
  if (tp == nullptr || other == nullptr || other->type == FXFORM_IDENTITY) return 1;
  if (*tp == nullptr) {
    *tp = fxform_copy(other);
    return *tp != nullptr ? 1 : 0;
  }
  if (*tp == &g_fxform_identity) {
    FacetTransform *own = fxform_copy(&g_fxform_identity);
    // Without a record of its own the target stays the identity: composing into the shared
    // record would change every holder's identity.
    if (own == nullptr) return 0;
    *tp = own;
  }
  // Changes the record in place, so every other holder of it sees the combined transform.
  fxform_compose(*tp, other->matrix, other->inverse, other->type, other->scale, other->reversed);
  return 1;
}

void fxform_set_compose_order(int order) { g_fxform_compose_order = order; }
int fxform_get_compose_order() { return g_fxform_compose_order; }

// The result is a new record the caller must release, or null for a null or singular input. Type
// and mirror flag carry over unchanged, since inverting keeps both; a scale of 2 becomes 0.5.
FacetTransform *fxform_inverse(const FacetTransform *t) {
  if (t == nullptr || t->type == FXFORM_SINGULAR) return nullptr;
  FacetTransform *inverse = pooled_copy(t);
  if (inverse == nullptr) return nullptr;
  inverse->scale = 1.0 / t->scale;
  mat4_copy(inverse->matrix, t->inverse);
  mat4_copy(inverse->inverse, t->matrix);
  return inverse;
}

// Null equals only null, not an identity record. The inverses are not compared.
int fxform_equal(const FacetTransform *a, const FacetTransform *b, double tol) {
  if (a == b) return 1;
  if (a == nullptr || b == nullptr || a->type != b->type || a->reversed != b->reversed) return 0;
  if (!rel_equal(a->scale, b->scale, tol)) return 0;
  for (int i = 0; i < 16; ++i) {
    if (!rel_equal(a->matrix[i], b->matrix[i], tol)) return 0;
  }
  return 1;
}

int fxform_apply_point(double out[3], const double p[3], const FacetTransform *t) {
  if (t == nullptr) {
    std::memcpy(out, p, 3 * sizeof(double));
    return 1;
  }
  // Up to affine the weight stays 1, so the divide and its infinity case are skipped.
  if (t->type <= FXFORM_AFFINE) {
    mat4_apply_affine_point(out, p, t->matrix);
    return 1;
  }
  double h[4];
  fxform_point_homogeneous(h, p, t->matrix);
  return project(out, h);
}

int fxform_apply_inverse_point(double out[3], const double p[3], const FacetTransform *t) {
  if (t == nullptr) {
    std::memcpy(out, p, 3 * sizeof(double));
    return 1;
  }
  // Here 0 leaves the output unwritten, while a 0 from the projection below comes with infinities
  // written.
  if (t->type == FXFORM_SINGULAR) return 0;
  if (t->type <= FXFORM_AFFINE) {
    mat4_apply_affine_point(out, p, t->inverse);
    return 1;
  }
  double h[4];
  fxform_point_homogeneous(h, p, t->inverse);
  return project(out, h);
}

// Does not divide by the weight; that is left to the caller.
void fxform_apply_homogeneous(double out[4], const double in[4], const FacetTransform *t) {
  if (t == nullptr) {
    std::memcpy(out, in, 4 * sizeof(double));
    return;
  }
  mat4_apply_row(out, in, t->matrix);
}

// With a weight of 1 the input moves with the translation, with 0 it is treated as a direction and
// does not. The output must not be the input, whose elements are read again for each column.
void fxform_linear_keep_w(double out[4], const double in[4], const double m[16]) {
  for (int j = 0; j < 3; ++j) out[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + in[3] * m[12 + j];
  out[3] = in[3];
}

int fxform_apply_inverse_homogeneous(double out[4], const double in[4], const FacetTransform *t) {
  if (t == nullptr) {
    std::memcpy(out, in, 4 * sizeof(double));
    return 1;
  }
  if (t->type == FXFORM_SINGULAR) return 0;
  if (t->type <= FXFORM_AFFINE)
    fxform_linear_keep_w(out, in, t->inverse);
  else
    mat4_apply_row(out, in, t->inverse);
  return 1;
}

// A point p on the plane satisfies p . plane = 0, which stays true when p is multiplied by the
// matrix and the plane by its inverse. For a move of 5 along z, the plane z = 0 gets -5 as its
// last element, which is z = 5. The normal is not made unit length again, and the output must not
// be the input plane.
void fxform_plane_affine(double out[4], const double plane[4], const double inverse[16]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = inverse[i * 4] * plane[0] + inverse[i * 4 + 1] * plane[1] + inverse[i * 4 + 2] * plane[2];
  }
  out[3] = inverse[12] * plane[0] + inverse[13] * plane[1] + inverse[14] * plane[2] + plane[3];
}

int fxform_apply_plane(double out[4], const double p[3], const double n[3], const FacetTransform *t) {
  // The fourth element is chosen so that p lies on the plane.
  const double plane[4] = {n[0], n[1], n[2], -vec3_dot(fct_vec3(n), fct_vec3(p))};
  if (t == nullptr) {
    std::memcpy(out, plane, sizeof plane);
    return 1;
  }
  if (t->type == FXFORM_SINGULAR) return 0;
  if (t->type == FXFORM_PROJECTIVE)
    mat4_apply_column(out, plane, t->inverse);
  else
    fxform_plane_affine(out, plane, t->inverse);
  return 1;
}

int fxform_apply_inverse_plane(double out[4], const double p[3], const double n[3], const FacetTransform *t) {
  const double plane[4] = {n[0], n[1], n[2], -vec3_dot(fct_vec3(n), fct_vec3(p))};
  if (t == nullptr) {
    std::memcpy(out, plane, sizeof plane);
    return 1;
  }
  if (t->type == FXFORM_SINGULAR) return 0;
  // Going backwards, the opposite matrix is the forward one, so the stored inverse is not needed.
  mat4_apply_column(out, plane, t->matrix);
  return 1;
}

// Replaces the box, stored as three minima then three maxima, by the axis-aligned box of its eight
// moved corners. All eight are needed because a rotation can make any of them extreme; the result
// can be larger than the moved contents.
void fxform_apply_box(double box[6], const FacetTransform *t) {
  if (t == nullptr || t->type == FXFORM_IDENTITY) return;
  double low[3] = {0.0, 0.0, 0.0}, high[3] = {0.0, 0.0, 0.0};
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit of the corner number picks the maximum on one axis: corner 5 takes the maximum of x
    // and z and the minimum of y.
    const double p[3] = {box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2]};
    double q[3];
    fxform_apply_point(q, p, t);
    for (int i = 0; i < 3; ++i) {
      // The first corner sets the limits, so the initial zeros never enter the box.
      if (corner == 0 || q[i] < low[i]) low[i] = q[i];
      if (corner == 0 || q[i] > high[i]) high[i] = q[i];
    }
  }
  for (int i = 0; i < 3; ++i) {
    box[i] = low[i];
    box[3 + i] = high[i];
  }
}

// Returns the one static record, which the next call overwrites; a caller that needs it longer
// must take an fxform_copy.
FacetTransform *facet_transform_from_parts(const double matrix3[9], double scale,
                                           const double translation[3]) {
  double m[16];
  for (int i = 0; i < 3; ++i) {
    // The scale multiplies only the 3x3 part; the translation is used as given.
    for (int j = 0; j < 3; ++j) m[i * 4 + j] = matrix3[i * 3 + j] * scale;
    m[i * 4 + 3] = 0.0;
  }
  m[12] = translation[0];
  m[13] = translation[1];
  m[14] = translation[2];
  m[15] = 1.0;
  fxform_set_matrix(m, &g_facet_static_transform);
  return &g_facet_static_transform;
}

FacetTransform *facet_transform_from(const Transform *t) {
  // Null passes through and acts as the identity in the apply functions.
  if (t == nullptr) return nullptr;
  const double translation[3] = {t->translation.x, t->translation.y, t->translation.z};
  return facet_transform_from_parts(t->matrix.m, t->scale, translation);
}
