#pragma once
// Bicubic patches over a square centred on the z axis, and the checks of intersection curves
// against the two surfaces they lie on, from the surfaces' own closest points.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"

namespace spline_pair_fixture {

// The bicubic over [0, 1]^2 with control point (i, j) at (-h + 2 h g_i, -h + 2 h g_j, height(i, j))
// (g the Greville abscissae): S(u, v) = (-h + 2 h u, -h + 2 h v, z), normal along +z where flat.
inline SplineSurfaceData *square_patch(double h, int spans, const std::function<double(int, int)> &height) {
  const std::vector<double> g = csi_fixture::greville(3, spans);
  const int n = static_cast<int>(g.size());
  std::vector<Point3> points;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) points.emplace_back(-h + 2 * h * g[i], -h + 2 * h * g[j], height(i, j));
  const std::vector<double> k = csi_fixture::clamped_knots(3, spans);
  return SplineSurfaceData::from_arrays(3, 0, 0, nullptr, n, 3, 0, 0, nullptr, n, points.data(), nullptr, 0.0,
                                        static_cast<int>(k.size()), k.data(), static_cast<int>(k.size()),
                                        k.data(), g_direction_tolerance);
}

// Signed distance from s (positive on its normal's side) and its unit normal at the foot of x.
inline double signed_distance(const SurfaceDef &s, const Point3 &x) {
  Point3 foot;
  UnitVector3 n;
  Param2 uv;
  s.project_point(&x, &foot, &n, nullptr, nullptr, &uv);
  Vector3 d;
  return vec3_dot(point3_diff(d, x, foot), n);
}
inline Vector3 normal_at(const SurfaceDef &s, const Point3 &x) {
  Point3 foot;
  UnitVector3 n;
  Param2 uv;
  s.project_point(&x, &foot, &n, nullptr, nullptr, &uv);
  return n;
}

// Every sample of the record's curve lies within allowed of both surfaces, and the curve runs
// along nA x nB wherever the normals are not parallel.
inline void expect_curve_on_both(const SurfaceIntersection *r, const SurfaceDef &a, const SurfaceDef &b,
                                 double allowed, int samples = 24) {
  ASSERT_NE(r->curve, nullptr);
  Interval range;
  r->curve->param_range(&range, nullptr);
  for (int k = 0; k <= samples; ++k) {
    const double t = range.low + (range.high - range.low) * k / samples;
    Point3 p;
    Vector3 d1;
    r->curve->evaluate(t, &p, &d1, nullptr, 0, 0);
    EXPECT_LT(std::fabs(signed_distance(a, p)), allowed) << "t " << t;
    EXPECT_LT(std::fabs(signed_distance(b, p)), allowed) << "t " << t;
    Vector3 m;
    vec3_cross(m, normal_at(a, p), normal_at(b, p));
    if (vec3_length(m) > 0.05) {
      EXPECT_GT(vec3_dot(d1, m), 0.0) << "t " << t;
    }
  }
}

}  // namespace spline_pair_fixture
