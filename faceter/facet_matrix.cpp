/*
 * Builds, multiplies and applies 4x4 transforms held as sixteen doubles. The elementary builders
 * fill a whole matrix, and the camera function chains them into a view and multiplies that by a
 * projection. Inverses are written out in closed form beside the forward matrices, with no general
 * inversion, so a change to a forward matrix needs the matching change in its inverse.
 */
#include "faceter/facet_matrix.h"

#include <cmath>
#include <numbers>

#include "faceter/facet_vector.h"

// An angle of 90 becomes pi / 4, whose tangent is 1.
const double k_mat4_angle_factor = std::numbers::pi / 360.0;
const double k_mat4_parallel_factor = 2.0;
const double k_mat4_parallel_depth = 0.0;
const double k_mat4_depth_flip = -1.0;

namespace {

// Below this a length or a projection term is taken as degenerate.
constexpr double k_degenerate = 1.0e-300;

// NaN and infinity are refused too. A value that passes can be a divisor, since 1 / 1e-300 is
// still finite.
bool finite_nonzero(double x) { return std::isfinite(x) && std::fabs(x) > k_degenerate; }

// For a positive aspect one direction shrinks and the other keeps scale 1: aspect 0.5 gives m[0] =
// 0.5, aspect 2 gives m[5] = 0.5.
void projection_base(double m[16], double aspect) {
  mat4_identity(m);
  if (aspect < 1.0)
    m[0] = aspect;
  else
    m[5] = 1.0 / aspect;
}

}  // namespace

void mat4_copy(double dst[16], const double src[16]) {
  for (int i = 0; i < 16; ++i) dst[i] = src[i];
}

void mat4_zero(double m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
}

void mat4_identity(double m[16]) {
  mat4_zero(m);
  m[0] = m[5] = m[10] = m[15] = 1.0;
}

void mat4_translation(double m[16], double tx, double ty, double tz) {
  mat4_identity(m);
  m[12] = tx;
  m[13] = ty;
  m[14] = tz;
}

void mat4_scale(double m[16], double sx, double sy, double sz) {
  mat4_zero(m);
  m[0] = sx;
  m[5] = sy;
  m[10] = sz;
  m[15] = 1.0;
}

// The signs suit row vectors: a quarter turn about z sends (1, 0, 0) to row 0, which is (cos, sin,
// 0), or about (0, 1, 0).
void mat4_axis_rotation(double m[16], int axis, double angle) {
  mat4_zero(m);
  m[15] = 1.0;
  double c = std::cos(angle), s = std::sin(angle);
  switch (axis) {
    case 0:
      m[0] = 1.0;
      m[5] = m[10] = c;
      m[6] = s;
      m[9] = -s;
      break;
    case 1:
      m[5] = 1.0;
      m[0] = m[10] = c;
      m[8] = s;
      m[2] = -s;
      break;
    case 2:
      m[10] = 1.0;
      m[0] = m[5] = c;
      m[1] = s;
      m[4] = -s;
      break;
    default:
      break;
  }
}

void mat4_rotation(double m[16], const double axis[3], double angle) {
  mat4_zero(m);
  m[15] = 1.0;
  double u[3] = {axis[0], axis[1], axis[2]};
  if (!fct_normalise_at_least(u, k_degenerate)) return;
  const double x = u[0], y = u[1], z = u[2];
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  m[0] = x * x + c * (1.0 - x * x);
  m[1] = t * x * y + s * z;
  m[2] = t * x * z - s * y;
  m[4] = t * x * y - s * z;
  m[5] = y * y + c * (1.0 - y * y);
  m[6] = t * y * z + s * x;
  m[8] = t * x * z + s * y;
  m[9] = t * y * z - s * x;
  m[10] = z * z + c * (1.0 - z * z);
}

void mat4_multiply(double out[16], const double a[16], const double b[16]) {
  // Built aside because out may be one of the factors, as when mat4_view multiplies view in place.
  double product[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      product[i * 4 + j] =
          a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    }
  }
  mat4_copy(out, product);
}

// The fourth column is ignored, so the result holds only where that column is (0, 0, 0, 1). Since
// out is written while p is still read, the two must not overlap.
void mat4_apply_affine_point(double out[3], const double p[3], const double m[16]) {
  for (int j = 0; j < 3; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
}

void fxform_point_homogeneous(double out[4], const double p[3], const double m[16]) {
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
}

void mat4_apply_row(double out[4], const double v[4], const double m[16]) {
  for (int j = 0; j < 4; ++j) {
    out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
  }
}

void mat4_apply_direction(double out[3], const double v[3], const double m[16]) {
  for (int j = 0; j < 3; ++j) out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j];
}

// Called with the inverse of M, this carries a plane n along with points moved by M, because (p .
// M) . (inverse . n) = p . n.
void mat4_apply_column(double out[4], const double v[4], const double m[16]) {
  for (int i = 0; i < 4; ++i) {
    out[i] = m[i * 4] * v[0] + m[i * 4 + 1] * v[1] + m[i * 4 + 2] * v[2] + m[i * 4 + 3] * v[3];
  }
}

int mat4_perspective(double m[16], double inv[16], double angle, double aspect, double near_distance,
                     double far_distance) {
  mat4_identity(m);
  mat4_identity(inv);
  const double e = std::tan(angle * k_mat4_angle_factor);
  const double depth = far_distance - near_distance;
  if (!finite_nonzero(aspect) || !finite_nonzero(e) || !finite_nonzero(depth) ||
      !finite_nonzero(e * near_distance)) {
    return 0;
  }
  projection_base(m, aspect);
  // Depth z counts from the near plane, so w = e * (z + near). With e = 1, near 1 and far 3, m[10]
  // is 1.5: z = 0 gives 0 / 1 = 0 and z = 2 gives 3 / 3 = 1.
  m[11] = e;
  m[15] = e * near_distance;
  m[10] = e * near_distance / depth + e;
  // m[10] equals e * far / depth, so a far distance of zero passes the checks above yet leaves
  // nothing to invert.
  if (!finite_nonzero(m[10])) {
    mat4_identity(m);
    return 0;
  }
  inv[0] = 1.0 / m[0];
  inv[5] = 1.0 / m[5];
  inv[10] = 1.0 / m[10];
  inv[11] = -m[11] / (m[10] * m[15]);
  inv[15] = 1.0 / m[15];
  return 1;
}

int mat4_parallel(double m[16], double inv[16], double size, double aspect, double near_distance,
                  double far_distance) {
  mat4_identity(m);
  mat4_identity(inv);
  const double depth = far_distance - near_distance;
  if (!finite_nonzero(aspect) || !finite_nonzero(size) || !finite_nonzero(depth)) return 0;
  projection_base(m, aspect);
  m[10] = 1.0 / depth;
  // With aspect 1, a size of 10 gives a scale of 0.2, which takes x = 5 to 1.
  m[0] *= k_mat4_parallel_factor / size;
  m[5] *= k_mat4_parallel_factor / size;
  m[14] = k_mat4_parallel_depth;
  inv[0] = 1.0 / m[0];
  inv[5] = 1.0 / m[5];
  inv[10] = 1.0 / m[10];
  // Keeps the inverse right even if k_mat4_parallel_depth is given a value other than zero.
  inv[14] = -m[14] / (m[10] * m[15]);
  inv[15] = 1.0 / m[15];
  return 1;
}

int mat4_view(double view[16], double view_inv[16], double view_proj[16], double view_proj_inv[16],
              int parallel, const double eye[3], const double target[3], const double up[3], double size,
              double aspect, double near_distance, double far_distance) {
  mat4_identity(view);
  mat4_identity(view_inv);
  mat4_identity(view_proj);
  mat4_identity(view_proj_inv);
  double d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  if (!fct_normalise_at_least(d, k_degenerate)) return 0;
  // A right-handed frame: x to the right of the view direction d, y up, the view along -z.
  Vector3 product;
  double x[3], y[3];
  fct_store3(x, vec3_cross(product, fct_vec3(d), fct_vec3(up)));
  if (!fct_normalise_at_least(x, k_degenerate)) return 0;
  // No normalising is needed: x and d are perpendicular unit vectors, so their product has length
  // 1.
  fct_store3(y, vec3_cross(product, fct_vec3(x), fct_vec3(d)));
  double projection[16], projection_inv[16];
  int made = parallel
                 ? mat4_parallel(projection, projection_inv, size, aspect, near_distance, far_distance)
                 : mat4_perspective(projection, projection_inv, size, aspect, near_distance, far_distance);
  if (!made) return 0;

  // The centre of the near plane becomes the origin of the view.
  const double o[3] = {eye[0] + near_distance * d[0], eye[1] + near_distance * d[1],
                       eye[2] + near_distance * d[2]};
  double t[16], ti[16], r[16], rt[16], z[16];
  mat4_translation(t, -o[0], -o[1], -o[2]);
  mat4_translation(ti, o[0], o[1], o[2]);
  mat4_identity(r);
  for (int i = 0; i < 3; ++i) {
    r[i * 4 + 0] = x[i];
    r[i * 4 + 1] = y[i];
    r[i * 4 + 2] = -d[i];
  }
  mat4_identity(rt);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rt[i * 4 + j] = r[j * 4 + i];
  }
  // A point 5 beyond the near plane leaves r with z = -5. This flip makes it 5, the depth that
  // both projections expect.
  mat4_identity(z);
  z[10] = k_mat4_depth_flip;

  mat4_multiply(view, t, r);
  mat4_multiply(view, view, z);
  // The inverse factors run in reverse order: z undoes itself, rt undoes r because its columns are
  // orthonormal, and ti undoes t.
  mat4_multiply(view_inv, z, rt);
  mat4_multiply(view_inv, view_inv, ti);
  mat4_multiply(view_proj, view, projection);
  mat4_multiply(view_proj_inv, projection_inv, view_inv);
  return 1;
}
