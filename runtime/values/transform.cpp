/*
 * Builds, compares, composes, inverts and prints placements that map a row vector p to p M s + t.
 * Each maker sets the three flags along with the matrix, and later steps rely on them: composition
 * merges them, and inversion refuses a shear because it transposes the matrix. Composition keeps
 * rotation and shear once set, while two reflections cancel.
 */
#include "runtime/values/transform.h"

#include <cmath>

#include "runtime/messages/debug_print.h"

Transform &transform_make_scaling_xyz(Transform &out, double sx, double sy, double sz) {
  const double g = std::sqrt(sx * sx + sy * sy + sz * sz);
  // Factors (1, 2, 2) give g = 3 and the diagonal (1/3, 2/3, 2/3). Even equal factors leave a
  // diagonal of 1/sqrt(3), which is not orthogonal, so the shear flag is 1 there too.
  out = Transform(Matrix3(sx / g, sy / g, sz / g), g_zero_vector, g, 0, 0, 1);
  return out;
}

Transform &transform_make_rotation(Transform &out, double angle, const UnitVector3 &axis) {
  out = Transform(matrix3_rotation(angle, axis), g_zero_vector, 1.0, angle != 0.0 ? 1 : 0, 0, 0);
  return out;
}

Transform &transform_make_reflection(Transform &out, const Vector3 &normal) {
  // Two zero components mean a diagonal matrix: (0, 0, 5) only flips z and turns no axis.
  const int zero_components = (normal.x == 0.0) + (normal.y == 0.0) + (normal.z == 0.0);
  out = Transform(matrix3_reflection(normal), g_zero_vector, 1.0, zero_components >= 2 ? 0 : 1, 1,
                  0);
  return out;
}

Transform &transform_make_frame(Transform &out, const Point3 &origin, const UnitVector3 &a,
                                const UnitVector3 &b) {
  const double along = vec3_dot(b, a);
  UnitVector3 c;
  // Taking off the part along a makes c perpendicular to it: a = (1, 0, 0) and b = (0.6, 0.8, 0)
  // leave (0, 0.8, 0), so c = (0, 1, 0). Then d = a x c completes a right-handed frame, hence
  // reflection 0.
  vec3_normalise(c, Vector3(b.x - along * a.x, b.y - along * a.y, b.z - along * a.z));
  Vector3 d;
  vec3_cross(d, a, c);
  out = Transform(Matrix3(a, c, d), Vector3(origin.x, origin.y, origin.z), 1.0, 1, 0, 0);
  return out;
}

int transform_equal(const Transform &a, const Transform &b) {
  if (a.scale != b.scale) return 0;
  if (a.translation.x != b.translation.x || a.translation.y != b.translation.y ||
      a.translation.z != b.translation.z)
    return 0;
  for (int i = 0; i < 9; ++i)
    if (a.matrix.m[i] != b.matrix.m[i]) return 0;
  return 1;
}

Transform &transform_compose(Transform &out, const Transform *a, const Transform *b) {
  if (a == nullptr || b == nullptr) {
    // When both are null, b is passed on and copy_of gives the identity.
    out = Transform::copy_of(a == nullptr ? b : a);
    return out;
  }
  // The translation of a passes through the matrix and scale of b before b's own is added: (1, 0,
  // 0) under scale 2 and translation (0, 0, 3) becomes (2, 0, 3).
  Vector3 translation = vector_times_matrix3(a->translation, b->matrix);
  vec3_scale_in_place(translation, b->scale);
  vec3_add_in_place(translation, b->translation);
  // Built in a local: out may be a or b.
  const Transform result(matrix3_product(a->matrix, b->matrix), translation, a->scale * b->scale,
                         (a->rotation != 0 || b->rotation != 0) ? 1 : 0,
                         ((a->reflection != 0) != (b->reflection != 0)) ? 1 : 0,
                         (a->shear != 0 || b->shear != 0) ? 1 : 0);
  out = result;
  return out;
}

Transform &Transform::compose_in_place(const Transform *b) {
  if (b == nullptr) return *this;
  return transform_compose(*this, this, b);
}

Transform &transform_inverse(const Transform *t, Transform &out) {
  if (t == nullptr) {
    out = Transform();
    return out;
  }
  if (t->shear != 0) raise_error(MSG_TRANSFORM_SHEAR_NOT_INVERTIBLE);
  // Orthogonal matrix: its inverse is its transpose.
  const Transform back_rotation(matrix3_transpose(t->matrix), g_zero_vector, 1.0 / t->scale,
                                t->rotation, t->reflection, t->shear);
  // Undoing runs backwards, translation first: with the identity matrix, scale 2 and translation
  // (4, 0, 0), x = 10 returns to (10 - 4) / 2 = 3. Both factors are locals, so out may be t.
  Vector3 minus_translation;
  vec3_neg(minus_translation, t->translation);
  Transform undo_translation;
  transform_make_translation(undo_translation, minus_translation);
  return transform_compose(out, &undo_translation, &back_rotation);
}

void Transform::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, "transform: %s, %s, %s\n", rotation != 0 ? "rotating" : "not rotating",
               reflection != 0 ? "reflecting" : "not reflecting",
               shear != 0 ? "shearing" : "not shearing");
  std::fprintf(stream, "%smatrix:\n", label);
  matrix3_debug_print(matrix, label, stream);
  // matrix3_debug_print has already ended its last row with a newline, so this starts a fresh
  // line.
  std::fprintf(stream, "%stranslation: ", label);
  vec3_debug_print(translation, stream);
  std::fputs("  scale: ", stream);
  debug_print_double(scale, stream);
  std::fputs("\n", stream);
}
