#pragma once
// Helpers of the curve tests: raised codes, vector comparisons and a small set of curves.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/curve_def.h"
#include "platform/structured_exception.h"

// The code the call raised, or 0 when it returned normally.
template <class F>
int code_raised_by(F call) {
  try {
    call();
  } catch (const PlatformException &e) {
    return e.code();
  }
  return 0;
}

inline double distance(const Vector3 &a, const Vector3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
inline double distance(const Point3 &a, const Point3 &b) {
  return distance(Vector3(a.x, a.y, a.z), Vector3(b.x, b.y, b.z));
}

#define EXPECT_NEAR3(a, b, tol) EXPECT_LE(distance((a), (b)), (tol)) << "between " #a " and " #b
