#pragma once
// Checks of intersection records that hold whichever pair routine made them, from the surfaces'
// own signed distance and normal.

#include <gtest/gtest.h>

#include <vector>

#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/vector_types.h"

namespace ssi_test {

// The records of a list, in order.
inline std::vector<SurfaceIntersection *> records(SurfaceIntersection *list) {
  std::vector<SurfaceIntersection *> out;
  for (SurfaceIntersection *r = list; r != nullptr; r = r->next) out.push_back(r);
  return out;
}

// Signed distance from a surface (positive in front) and its unit normal, at a point.
using SignedDistance = double (*)(const SurfaceDef &s, const Point3 &x);
using NormalAt = Vector3 (*)(const SurfaceDef &s, const Point3 &x);

// At x on the record's curve, with tangent d1: the tangent runs along nA x nB, and each side code
// of the curve on each surface tells where a point offset by eps to that side across the curve
// lies from the other surface.
inline void expect_tangent_and_side_codes(const SurfaceIntersection *r, const SurfaceDef &a,
                                          const SurfaceDef &b, const Point3 &x, const Vector3 &d1,
                                          double eps, SignedDistance signed_distance, NormalAt normal_at) {
  const SurfaceDef *surfaces[] = {&a, &b};
  Vector3 na = normal_at(a, x), nb = normal_at(b, x), m;
  EXPECT_GT(vec3_dot(d1, vec3_cross(m, na, nb)), 0.0);
  for (int s = 0; s < 2; ++s) {
    const SurfaceDef &other = *surfaces[1 - s];
    Vector3 ns = normal_at(*surfaces[s], x), side;
    vec3_cross(side, ns, d1);
    vec3_scale_in_place(side, eps / vec3_length(side));
    Point3 left, right;
    point3_add_vec(left, x, side);
    point3_sub_vec(right, x, side);
    const auto code = [&](const Point3 &q) { return signed_distance(other, q) > 0 ? REL_IN_FRONT : REL_BEHIND; };
    EXPECT_EQ(r->relation[0][s], code(left));
    EXPECT_EQ(r->relation[1][s], code(right));
  }
}

}  // namespace ssi_test
