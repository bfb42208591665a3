#pragma once
// Helpers of the surface definition tests: the code a call raises, and tolerant comparisons of
// points and vectors.

#include <gtest/gtest.h>

#include <initializer_list>

#include "geometry/surfaces/surface_def.h"
#include "tests/geometry/geometry_test_support.h"

namespace surface_test {

using ::distance;

// The point of s at (u, v).
inline Point3 at(const SurfaceDef &s, double u, double v) {
  Point3 p;
  const Param2 uv(u, v);
  return *s.point_at_param(&p, &uv);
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

// Every point of a grid of parameters of original lies on restored (within 1e-9): the same point
// set, perhaps parametrised otherwise, as a record of a version without the later fields restores.
inline void expect_same_point_set(const SurfaceDef &original, const SurfaceDef &restored) {
  for (double u : {-0.3, 0.2, 0.7}) {
    for (double v : {-2.0, 0.5, 2.5}) {
      Point3 p;
      const Param2 uv(u, v);
      original.point_at_param(&p, &uv);
      EXPECT_EQ(restored.contains_point(&p, 1e-9, nullptr, nullptr), 1)
          << "at (" << u << ", " << v << ")";
    }
  }
}

}  // namespace surface_test
