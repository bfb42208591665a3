#pragma once
// Spline edge curves with parameter curves, for the spline and parameter-curve entity tests,
// built in code.

#include <gtest/gtest.h>

#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/values/interval.h"
#include "tests/geometry/curves/param_curve_fixtures.h"

namespace spline_entity_fixture {

inline PlaneDef plane(const Point3 &root, const Vector3 &normal) { return PlaneDef(&root, &normal); }

// The straight spline from a to b over [0, 1], exact, on surface with the parameter segment from
// uv0 to uv1 as its first parameter curve. The files and the entities do not ask whether the
// curve lies on the surface.
inline SplineCurveDef edge_curve_on(const SurfaceDef &surface, const Point3 &a, const Point3 &b,
                                    const Param2 &uv0, const Param2 &uv1) {
  LineDef line;
  line.set_from_velocity(a, Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
  SplineCurveData *spline = curve_def_approximate(&line, Interval(0.0, 1.0), 0.0, nullptr);
  return SplineCurveDef(spline, 0.0, &surface, nullptr,
                        param_curve_fixture::segment(uv0.u, uv0.v, uv1.u, uv1.v, 0.0, 1.0),
                        nullptr);
}

// The straight spline from a to b over [0, 1], exact, on the plane z = 0 with the parameter
// segment (a.x, a.y) to (b.x, b.y) as its first parameter curve; with second set also on the
// plane x = a.x with the segment (a.y, a.z) to (b.y, b.z) as its second.
inline SplineCurveDef edge_curve(const Point3 &a, const Point3 &b, bool second = false) {
  LineDef line;
  line.set_from_velocity(a, Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
  SplineCurveData *spline = curve_def_approximate(&line, Interval(0.0, 1.0), 0.0, nullptr);
  const PlaneDef ground = plane(Point3(0, 0, 0), Vector3(0, 0, 1));
  const PlaneDef wall = plane(a, Vector3(1, 0, 0));
  return SplineCurveDef(spline, 0.0, &ground, second ? &wall : nullptr,
                        param_curve_fixture::segment(a.x, a.y, b.x, b.y, 0.0, 1.0),
                        second ? param_curve_fixture::segment(a.y, a.z, b.y, b.z, 0.0, 1.0)
                               : nullptr);
}

// The two parameter curves agree at the parameters across their common range, and their ranges
// are equal.
inline void expect_same_param_curve(const ParamCurveDef &a, const ParamCurveDef &b) {
  ASSERT_NE(a.implementation(), nullptr);
  ASSERT_NE(b.implementation(), nullptr);
  Interval ra, rb;
  a.param_range(&ra);
  b.param_range(&rb);
  EXPECT_DOUBLE_EQ(ra.low, rb.low);
  EXPECT_DOUBLE_EQ(ra.high, rb.high);
  for (double f : {0.0, 0.3, 1.0}) {
    const double s = ra.low + f * (ra.high - ra.low);
    Param2 pa, pb;
    a.uv_at(&pa, s);
    b.uv_at(&pb, s);
    EXPECT_NEAR(pa.u, pb.u, 1e-12) << "at " << s;
    EXPECT_NEAR(pa.v, pb.v, 1e-12) << "at " << s;
  }
}

}  // namespace spline_entity_fixture
