#pragma once
// The 3x3 matrix of doubles under every Transform. Points and vectors are row vectors multiplied
// from the left (p M); rotations and reflections are built from an axis or a normal. A second
// group of operations treats a matrix as a symmetric tensor.

#include <cstdio>

#include "runtime/values/vector_types.h"

struct Matrix3 {
  double m[9];  // row-major: element (r, c) is m[3 r + c]

  Matrix3() = default;  // elements unset
  // d on the diagonal, 0 elsewhere (1 gives the identity).
  explicit constexpr Matrix3(double d) : m{d, 0.0, 0.0, 0.0, d, 0.0, 0.0, 0.0, d} {}
  constexpr Matrix3(double d0, double d1, double d2)
      : m{d0, 0.0, 0.0, 0.0, d1, 0.0, 0.0, 0.0, d2} {}
  constexpr Matrix3(const Vector3 &a, const Vector3 &b, const Vector3 &c)
      : m{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z} {}

  double &at(int r, int c) { return m[3 * r + c]; }
  double at(int r, int c) const { return m[3 * r + c]; }
};

inline Matrix3 matrix3_zero() { return Matrix3(0.0); }

// [[xx, xy, xz], [xy, yy, yz], [xz, yz, zz]].
inline Matrix3 matrix3_symmetric(double xx, double yy, double zz, double yz, double xz, double xy) {
  Matrix3 r;
  r.m[0] = xx, r.m[1] = xy, r.m[2] = xz;
  r.m[3] = xy, r.m[4] = yy, r.m[5] = yz;
  r.m[6] = xz, r.m[7] = yz, r.m[8] = zz;
  return r;
}

// Element (r, c) = a[r] b[c].
inline Matrix3 matrix3_outer(const Vector3 &a, const Vector3 &b) {
  return Matrix3(Vector3(a.x * b.x, a.x * b.y, a.x * b.z), Vector3(a.y * b.x, a.y * b.y, a.y * b.z),
                 Vector3(a.z * b.x, a.z * b.y, a.z * b.z));
}

// Rotation by angle (radians) about the axis (normalised here): with row vectors, counter-
// clockwise seen from the axis tip, so (1, 0, 0) p M about z is (cos a, sin a, 0).
Matrix3 matrix3_rotation(double angle, const Vector3 &axis);
// Reflection in the plane through the origin normal to the vector (normalised here).
Matrix3 matrix3_reflection(const Vector3 &normal);

inline Matrix3 matrix3_transpose(const Matrix3 &a) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[3 * i + j] = a.m[3 * j + i];
  return r;
}

inline Matrix3 matrix3_product(const Matrix3 &a, const Matrix3 &b) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[3 * i + j] = a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
  return r;
}

// M := M P.
inline Matrix3 &matrix3_multiply_in_place(Matrix3 &a, const Matrix3 &p) {
  a = matrix3_product(a, p);
  return a;
}

// Column product M v: component r is row r dot v.
inline Vector3 matrix3_times_vector(const Matrix3 &a, const Vector3 &v) {
  return Vector3(a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z, a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
                 a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z);
}
inline Point3 matrix3_times_vector(const Matrix3 &a, const Point3 &p) {
  const Vector3 r = matrix3_times_vector(a, Vector3(p.x, p.y, p.z));
  return Point3(r.x, r.y, r.z);
}

// Row product v M: component c is the sum over k of v[k] M[k][c].
inline Vector3 vector_times_matrix3(const Vector3 &v, const Matrix3 &a) {
  return Vector3(v.x * a.m[0] + v.y * a.m[3] + v.z * a.m[6], v.x * a.m[1] + v.y * a.m[4] + v.z * a.m[7],
                 v.x * a.m[2] + v.y * a.m[5] + v.z * a.m[8]);
}
inline Point3 vector_times_matrix3(const Point3 &p, const Matrix3 &a) {
  const Vector3 r = vector_times_matrix3(Vector3(p.x, p.y, p.z), a);
  return Point3(r.x, r.y, r.z);
}
inline Vector3 &vector_times_matrix3_in_place(Vector3 &v, const Matrix3 &a) {
  v = vector_times_matrix3(v, a);
  return v;
}
inline Point3 &vector_times_matrix3_in_place(Point3 &p, const Matrix3 &a) {
  p = vector_times_matrix3(p, a);
  return p;
}

inline Matrix3 matrix3_negate(const Matrix3 &a) {
  Matrix3 r;
  for (int i = 0; i < 9; ++i) r.m[i] = -a.m[i];
  return r;
}
inline Matrix3 matrix3_add(const Matrix3 &a, const Matrix3 &b) {
  Matrix3 r;
  for (int i = 0; i < 9; ++i) r.m[i] = a.m[i] + b.m[i];
  return r;
}
inline Matrix3 matrix3_subtract(const Matrix3 &a, const Matrix3 &b) {
  Matrix3 r;
  for (int i = 0; i < 9; ++i) r.m[i] = a.m[i] - b.m[i];
  return r;
}
inline Matrix3 &matrix3_add_in_place(Matrix3 &a, const Matrix3 &b) {
  for (int i = 0; i < 9; ++i) a.m[i] += b.m[i];
  return a;
}
inline Matrix3 &matrix3_scale_in_place(Matrix3 &a, double s) {
  for (int i = 0; i < 9; ++i) a.m[i] *= s;
  return a;
}
inline Matrix3 matrix3_scale(const Matrix3 &a, double s) {
  Matrix3 r = a;
  return matrix3_scale_in_place(r, s);
}
inline Matrix3 matrix3_scale(double s, const Matrix3 &a) { return matrix3_scale(a, s); }

// P^T M P: a symmetric tensor M carried into the frame of P.
inline Matrix3 matrix3_congruence(const Matrix3 &a, const Matrix3 &p) {
  return matrix3_product(matrix3_transpose(p), matrix3_product(a, p));
}

inline Matrix3 &matrix3_assign(Matrix3 &target, const Matrix3 &source) {
  target = source;
  return target;
}
inline Matrix3 &matrix3_set(Matrix3 &a, int row, int column, double value) {
  a.m[3 * row + column] = value;
  return a;
}

// Three rows of three values; the label is written before the second and third rows (the
// caller writes the first row's lead). A null stream prints nothing.
void matrix3_print(const Matrix3 &a, const char *label, FILE *stream);
// The label before the first row, as many blanks as it has characters before the others.
void matrix3_debug_print(const Matrix3 &a, const char *label, FILE *stream);
