#pragma once
// Vector arithmetic by value, for formulas that read better as expressions than as a chain of
// output arguments.

#include "runtime/values/vector_types.h"

namespace vector_values {

inline Vector3 scaled(double s, const Vector3 &v) {
  Vector3 out;
  return vec3_scale(out, s, v);
}

inline Vector3 sum(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_add(out, a, b);
}

inline Vector3 difference(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_sub(out, a, b);
}

inline Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_cross(out, a, b);
}

// p - q.
inline Vector3 displacement(const Point3 &p, const Point3 &q) {
  Vector3 out;
  return point3_diff(out, p, q);
}

// The part of x perpendicular to the unit vector y.
inline Vector3 across(const Vector3 &x, const Vector3 &y) { return difference(x, scaled(vec3_dot(x, y), y)); }

}  // namespace vector_values
