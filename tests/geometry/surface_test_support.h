#pragma once
// Helpers of the surface definition tests: the code a call raises, and tolerant comparisons of
// points and vectors.

#include <gtest/gtest.h>

#include "platform/structured_exception.h"
#include "runtime/vector_types.h"

namespace surface_test {

// The code the call raised, or 0 when it returned normally.
template <typename F>
int code_raised_by(F call) {
  try {
    call();
  } catch (const PlatformException &e) {
    return e.code();
  }
  return 0;
}

inline double distance(const Vector3 &a, const Vector3 &b) {
  Vector3 d;
  return vec3_length(vec3_sub(d, a, b));
}

inline double distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

inline void expect_vector_near(const Vector3 &actual, const Vector3 &expected, double tol) {
  EXPECT_LE(distance(actual, expected), tol)
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

inline void expect_point_near(const Point3 &actual, const Point3 &expected, double tol) {
  EXPECT_LE(distance(actual, expected), tol)
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

}  // namespace surface_test
