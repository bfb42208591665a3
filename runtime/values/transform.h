#pragma once
// Rigid-or-scaled placement: a 3x3 matrix, a uniform scale applied after it and a translation
// added last, with three flags that say cheaply what the matrix does. Points are row vectors:
// p maps to p M s + t. A null Transform pointer is the identity wherever one is accepted.
// Outputs are written into the caller's object and returned and may be an operand.

#include <cstdio>

#include "runtime/messages/error.h"
#include "runtime/values/matrix3.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/vector_types.h"

struct Transform {
  Matrix3 matrix;       // row i is the image of coordinate axis i before scaling
  Vector3 translation;  // added last
  double scale;         // applied after the matrix
  // Three signed 2-bit fields in one flags word; each holds 0 or 1 as the constructors set them.
  int rotation : 2;    // the matrix turns the coordinate axes
  int reflection : 2;  // the matrix reverses orientation
  int shear : 2;       // the matrix need not be orthogonal: no inversion by transposition

  // The identity.
  constexpr Transform()
      : matrix(1.0), translation(0.0, 0.0, 0.0), scale(1.0), rotation(0), reflection(0), shear(0) {}
  // Each flag keeps its low two bits, read back as a signed 2-bit value.
  constexpr Transform(const Matrix3 &matrix_, const Vector3 &translation_, double scale_,
                      int rotation_, int reflection_, int shear_)
      : matrix(matrix_),
        translation(translation_),
        scale(scale_),
        rotation(flag_bits(rotation_)),
        reflection(flag_bits(reflection_)),
        shear(flag_bits(shear_)) {}

  // A copy of t, the identity for null.
  static Transform copy_of(const Transform *t) { return t == nullptr ? Transform() : *t; }

  // This followed by b; unchanged for null b.
  Transform &compose_in_place(const Transform *b);

  // The flags by name, then the matrix, translation and scale, each led by the label. A null
  // stream prints nothing.
  void debug_print(const char *label, FILE *stream) const;

  static constexpr int flag_bits(int value) {
    const int bits = value & 3;
    return bits >= 2 ? bits - 4 : bits;
  }
};

inline Matrix3 &transform_matrix(const Transform *t, Matrix3 &out) {
  out = t == nullptr ? Matrix3(1.0) : t->matrix;
  return out;
}
inline Vector3 &transform_translation(const Transform *t, Vector3 &out) {
  out = t == nullptr ? g_zero_vector : t->translation;
  return out;
}

inline Transform &transform_make_scaling(Transform &out, double s) {
  out = Transform(Matrix3(1.0), g_zero_vector, s, 0, 0, 0);
  return out;
}
// A matrix of diagonal (sx, sy, sz) / g and scale g = |(sx, sy, sz)|; always marked as shearing.
Transform &transform_make_scaling_xyz(Transform &out, double sx, double sy, double sz);
// About the axis through the origin; rotation flag 1 unless the angle is exactly 0.
Transform &transform_make_rotation(Transform &out, double angle, const UnitVector3 &axis);
// In the plane through the origin normal to the vector; rotation flag 0 only when the normal lies
// along a coordinate axis.
Transform &transform_make_reflection(Transform &out, const Vector3 &normal);
inline Transform &transform_make_translation(Transform &out, const Vector3 &v) {
  out = Transform(Matrix3(1.0), v, 1.0, 0, 0, 0);
  return out;
}
// Maps local (1, 0, 0), (0, 1, 0), (0, 0, 1) to origin + a, origin + c, origin + a x c, where c
// is the part of b perpendicular to a, normalised.
Transform &transform_make_frame(Transform &out, const Point3 &origin, const UnitVector3 &a,
                                const UnitVector3 &b);

// 1 when scales, translations and matrices are exactly equal; the flags are not compared.
int transform_equal(const Transform &a, const Transform &b);

// a followed by b: p maps to ((p a.M a.s + a.t) b.M b.s + b.t).
Transform &transform_compose(Transform &out, const Transform *a, const Transform *b);
// Raises MSG_TRANSFORM_SHEAR_NOT_INVERTIBLE when t may shear; the identity for null.
Transform &transform_inverse(const Transform *t, Transform &out);

inline Point3 &point3_transform(Point3 &out, const Point3 &p, const Transform *t) {
  if (t == nullptr) return out = p;
  const double *m = t->matrix.m;
  const double s = t->scale;
  const double x = (p.x * m[0] + p.y * m[3] + p.z * m[6]) * s + t->translation.x;
  const double y = (p.x * m[1] + p.y * m[4] + p.z * m[7]) * s + t->translation.y;
  const double z = (p.x * m[2] + p.y * m[5] + p.z * m[8]) * s + t->translation.z;
  out = Point3(x, y, z);
  return out;
}
inline Point3 &point3_transform_in_place(Point3 &p, const Transform *t) {
  return point3_transform(p, p, t);
}
// Matrix and scale; no translation.
inline Vector3 &vec3_transform(Vector3 &out, const Vector3 &v, const Transform *t) {
  if (t == nullptr) return out = v;
  const double *m = t->matrix.m;
  const double s = t->scale;
  out = Vector3((v.x * m[0] + v.y * m[3] + v.z * m[6]) * s, (v.x * m[1] + v.y * m[4] + v.z * m[7]) * s,
                (v.x * m[2] + v.y * m[5] + v.z * m[8]) * s);
  return out;
}
inline Vector3 &vec3_transform_in_place(Vector3 &v, const Transform *t) {
  return vec3_transform(v, v, t);
}
// The matrix alone, not renormalised; raises MSG_TRANSFORM_SHEAR_UNIT_VECTOR when t may shear.
inline UnitVector3 &unit3_transform(UnitVector3 &out, const UnitVector3 &u, const Transform *t) {
  if (t == nullptr) return out = u;
  if (t->shear != 0) raise_error(MSG_TRANSFORM_SHEAR_UNIT_VECTOR);
  const double *m = t->matrix.m;
  out = UnitVector3::from_unit_components(u.x * m[0] + u.y * m[3] + u.z * m[6],
                                          u.x * m[1] + u.y * m[4] + u.z * m[7],
                                          u.x * m[2] + u.y * m[5] + u.z * m[8]);
  return out;
}
inline UnitVector3 &unit3_transform_in_place(UnitVector3 &u, const Transform *t) {
  return unit3_transform(u, u, t);
}
