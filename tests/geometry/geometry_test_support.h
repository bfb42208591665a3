#pragma once
// What every geometry test file needs: the code a call raises and the distance between two points
// or vectors.

#include <gtest/gtest.h>

#include "runtime/vector_types.h"
#include "tests/model/raised_code.h"

// The code the call raised, or 0 when it returned normally: the geometry tests' name for
// raised_code.
template <class F>
int code_raised_by(F call) {
  return raised_code(call);
}

inline double distance(const Vector3 &a, const Vector3 &b) {
  Vector3 d;
  return vec3_length(vec3_sub(d, a, b));
}

inline double distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}
