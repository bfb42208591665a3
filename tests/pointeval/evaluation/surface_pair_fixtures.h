#pragma once
// Surface pairs of the point-pair and pair-problem tests: spline and analytic surfaces with
// their adaptors, built in code and owned together.

#include <cmath>
#include <memory>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

namespace surface_pair_fixture {

// The bicubic plane z = height over [-half, half]^2, parameters [0, 1]^2 mapped affinely:
// x = -half + 2 half u, y = -half + 2 half v.
inline SplineSurfaceData *spline_plane(double height, double half = 2.0) {
  Point3 points[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      points[i * 4 + j] = Point3(-half + 2.0 * half * i / 3.0, -half + 2.0 * half * j / 3.0, height);
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  return SplineSurfaceData::from_arrays(3, 0, 0, nullptr, 4, 3, 0, 0, nullptr, 4, points, nullptr, 0.0, 8,
                                        knots, 8, knots, g_direction_tolerance);
}

// A surface with its adaptor (the kind the surface needs).
struct Surface {
  explicit Surface(SurfaceDef *def_) : def(def_), adaptor(make_surface_adaptor(def_, nullptr)) {}
  std::unique_ptr<SurfaceDef> def;
  std::unique_ptr<SurfaceAdaptor> adaptor;
  SurfaceAdaptor *get() const { return adaptor.get(); }
};

inline Surface spline(SplineSurfaceData *data) { return Surface(new SplineSurfaceDef(data)); }

// The normal is made unit, as the plane expects.
inline Surface plane(const Point3 &root, const Vector3 &normal) {
  const Vector3 unit = UnitVector3(normal);
  return Surface(new PlaneDef(&root, &unit));
}

inline Surface sphere(const Point3 &centre, double radius) { return Surface(new SphereDef(&centre, radius)); }

// The circular cylinder of the radius about the line through origin along axis.
inline Surface cylinder(const Point3 &origin, const UnitVector3 &axis, double radius) {
  Vector3 major(axis.y, -axis.x, 0.0);
  if (std::fabs(axis.z) > 0.9) major = Vector3(radius, 0.0, 0.0);
  const double l = std::sqrt(major.x * major.x + major.y * major.y + major.z * major.z);
  major = Vector3(major.x * radius / l, major.y * radius / l, major.z * radius / l);
  return Surface(new ConeDef(&origin, &axis, &major, 1.0, ELLIPSE_DEF_DEFAULT_RESERVED_SCALE, 0.0, 1.0));
}

inline Surface spline_sphere(double radius) { return spline(splgeom::sphere_holder(radius)); }

}  // namespace surface_pair_fixture
