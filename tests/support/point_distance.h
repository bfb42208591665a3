#pragma once
// The distance between two points or two vectors, worked out here rather than by the kernel's own
// vector functions, so that tests of those functions do not check them against themselves.

#include <cmath>

#include "runtime/values/vector_types.h"

inline double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

inline double distance(const Vector3 &a, const Vector3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}
