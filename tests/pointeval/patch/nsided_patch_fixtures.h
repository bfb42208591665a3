#pragma once
// N-sided patches of the patch tests, built in code: straight and arc sides round planar, skew
// and spherical polygons, and an approximating spline over the whole domain.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/patch_side_kinds.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"

namespace nsided_fixture {

inline Vector3 sub(const Point3 &a, const Point3 &b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3 sub(const Vector3 &a, const Vector3 &b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline double dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double norm(const Vector3 &v) { return std::sqrt(dot(v, v)); }
inline Vector3 cross(const Vector3 &a, const Vector3 &b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline Vector3 unit(const Vector3 &v) {
  const double l = norm(v);
  return Vector3(v.x / l, v.y / l, v.z / l);
}
inline double separation(const Point3 &a, const Point3 &b) { return norm(sub(a, b)); }

// Side k of a straight side from a to b: the line and its range.
inline void set_line_side(NSidedPatch &patch, int k, const Point3 &a, const Point3 &b,
                          const Vector3 &normal) {
  const UnitVector3 direction(sub(b, a));
  const LineDef line(&a, &direction, 1.0);
  ASSERT_NE(patch.set_side_kind1(k, &line, &normal, 0.0, separation(a, b), 1.0), nullptr);
}

// A square [-1, 1]^2 in z = 0 with normal +z, straight kind-1 sides anticlockwise.
inline std::unique_ptr<NSidedPatch> planar_square() {
  auto patch = std::make_unique<NSidedPatch>(4);
  const Point3 corners[4] = {{1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}};
  for (int k = 0; k < 4; ++k)
    set_line_side(*patch, k, corners[k], corners[(k + 1) % 4], Vector3(0, 0, 1));
  return patch;
}

// The vertices of a skew polygon: a regular n-gon of radius 2 whose heights alternate.
inline std::vector<Point3> skew_polygon(int n) {
  std::vector<Point3> points;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * std::numbers::pi * k / n;
    points.emplace_back(2.0 * std::cos(a), 2.0 * std::sin(a), 0.3 * std::sin(3.0 * a + 0.4));
  }
  return points;
}

// Straight kind-1 sides round the polygon, each ribbon normal perpendicular to both neighbours'
// tangents at the shared corners, so that the patch meets every side.
inline std::unique_ptr<NSidedPatch> skew_line_patch(const std::vector<Point3> &p) {
  const int n = static_cast<int>(p.size());
  auto patch = std::make_unique<NSidedPatch>(n);
  for (int k = 0; k < n; ++k) {
    const Vector3 before = sub(p[k], p[(k + n - 1) % n]);
    const Vector3 after = sub(p[(k + 2) % n], p[(k + 1) % n]);
    set_line_side(*patch, k, p[k], p[(k + 1) % n], unit(cross(before, after)));
  }
  return patch;
}

// The unit-sphere point at polar angle theta (from +z) and longitude phi.
inline Point3 on_sphere(double theta, double phi) {
  return Point3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
}

// The great circle through a and b, parameterised from a (t = 0) towards b (t = angle).
inline EllipseDef great_circle(const Point3 &a, const Point3 &b, double *angle) {
  const Vector3 va(a.x, a.y, a.z), vb(b.x, b.y, b.z);
  const UnitVector3 normal(cross(va, vb));
  const Point3 centre(0, 0, 0);
  *angle = std::acos(dot(va, vb));
  return EllipseDef(&centre, &normal, &va, 1.0, 1.0);
}

// A spherical n-gon about the north pole with great-circle kind-2 sides; side apex_side (or
// none for -1) takes an apex above the pole. reversed_side (or -1) is given with its range
// reversed, on the arc run the other way.
inline std::unique_ptr<NSidedPatch> spherical_patch(int n, int apex_side = -1,
                                                    int reversed_side = -1) {
  auto patch = std::make_unique<NSidedPatch>(n);
  std::vector<Point3> p;
  for (int k = 0; k < n; ++k)
    p.push_back(on_sphere(0.6 + 0.1 * std::cos(2.0 * k), 2.0 * std::numbers::pi * k / n + 0.1 * k));
  const Point3 apex(0, 0, 1.5);
  for (int k = 0; k < n; ++k) {
    double angle = 0.0;
    if (k == reversed_side) {
      // The arc from b back to a, run from its end.
      const EllipseDef arc = great_circle(p[(k + 1) % n], p[k], &angle);
      EXPECT_NE(patch->set_side_kind2(k, &arc, angle, 0.0, 0, 0, nullptr, 1.0), nullptr);
    } else {
      const EllipseDef arc = great_circle(p[k], p[(k + 1) % n], &angle);
      EXPECT_NE(patch->set_side_kind2(k, &arc, 0.0, angle, 0, k == apex_side ? 1 : 0, &apex, 1.0),
                nullptr);
    }
  }
  return patch;
}

// A smooth bicubic over [-3, 3]^2, the approximating spline of band tests.
inline SplineSurfaceData *domain_spline() {
  Point3 points[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double x = -3.0 + 2.0 * i, y = -3.0 + 2.0 * j;
      points[i * 4 + j] = Point3(x, y, 0.05 * x * y + 0.02 * x * x);
    }
  const double knots[] = {-3, -3, -3, -3, 3, 3, 3, 3};
  return SplineSurfaceData::from_arrays(3, 0, 0, nullptr, 4, 3, 0, 0, nullptr, 4, points, nullptr,
                                        0.0, 8, knots, 8, knots, g_direction_tolerance);
}

// The domain point at fraction f along side k (corner k to corner k + 1).
inline Param2 on_domain_side(const NSidedPatch &patch, int k, double f) {
  const Param2 a = patch.side_end_point((k + patch.n_sides - 1) % patch.n_sides);
  const Param2 b = patch.side_end_point(k);
  return Param2(a.u + f * (b.u - a.u), a.v + f * (b.v - a.v));
}

// Corner k of the regular n-gon whose inscribed circle is the unit circle, from its closed form.
inline Param2 gon_corner(int n, int k) {
  const double alpha = std::numbers::pi / n;
  return Param2(std::cos((2 * k - 1) * alpha) / std::cos(alpha),
                std::sin((2 * k - 1) * alpha) / std::cos(alpha));
}

// The smallest signed distance 1 - n_i . p of p from the n-gon's sides: negative outside.
inline double gon_depth(int n, const Param2 &p) {
  double depth = 1e300;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    depth = std::fmin(depth, 1.0 - (std::cos(a) * p.u + std::sin(a) * p.v));
  }
  return depth;
}

}  // namespace nsided_fixture
