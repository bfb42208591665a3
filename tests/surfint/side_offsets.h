#pragma once
// Independent checks of a record's side codes: a point offset from the curve across it on one
// surface, and pulled back onto that surface, lies in front of or behind the other surface by its
// own foot point and normal.
#include <gtest/gtest.h>

#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/vector_types.h"

namespace ssi_test {

// The signed distance of x from the surface, positive on its normal's side.
inline double signed_distance_by_foot(const SurfaceDef &s, const Point3 &x) {
  Point3 foot;
  UnitVector3 n;
  s.project_point(&x, &foot, &n, nullptr, nullptr, nullptr);
  Vector3 d;
  return vec3_dot(point3_diff(d, x, foot), n);
}

inline Vector3 normal_by_foot(const SurfaceDef &s, const Point3 &x) {
  UnitVector3 n;
  s.normal_at_point(&n, &x, nullptr);
  return n;
}

// At x on the record's curve with tangent t: for each surface, the offsets by eps to its left
// (n x t) and right, projected back onto it, lie on the sides of the other surface that the codes
// say. Holds for touching curves too, where the offsets part from the other surface to second
// order only.
inline void expect_projected_side_codes(const SurfaceIntersection *r, const SurfaceDef &a, const SurfaceDef &b,
                                        const Point3 &x, const Vector3 &t, double eps) {
  const SurfaceDef *surfaces[] = {&a, &b};
  for (int s = 0; s < 2; ++s) {
    const SurfaceDef &own = *surfaces[s], &other = *surfaces[1 - s];
    const Vector3 n = normal_by_foot(own, x);
    Vector3 side;
    vec3_cross(side, n, t);
    vec3_scale_in_place(side, eps / vec3_length(side));
    for (int half = 0; half < 2; ++half) {
      Point3 off, on;
      if (half == 0) {
        point3_add_vec(off, x, side);
      } else {
        point3_sub_vec(off, x, side);
      }
      own.project_point(&off, &on, nullptr, nullptr, nullptr, nullptr);
      const int code = signed_distance_by_foot(other, on) > 0.0 ? REL_IN_FRONT : REL_BEHIND;
      EXPECT_EQ(r->relation[half][s], code) << "surface " << s << " half " << half;
    }
  }
}

}  // namespace ssi_test
