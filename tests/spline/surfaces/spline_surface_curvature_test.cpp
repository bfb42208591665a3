// Curvatures of spline surface holders against the closed forms of spheres and cylinders.

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using namespace splgeom;

namespace {

constexpr double TOL = 1e-9;

// The cylinder of radius r about the z axis from z = 0 to z = h, periodic in v. With
// outward set the profile runs down, so that Su x Sv points away from the axis.
SplineSurfaceData *cylinder_holder(double r, double h, bool outward) {
  const double p[3] = {r, 0.0, outward ? h : 0.0};
  const double q[3] = {r, 0.0, outward ? 0.0 : h};
  SplCurve *profile = spl_curve_make_line(p, q, 3);
  const double axis_point[3] = {0, 0, 0};
  const double axis[3] = {0, 0, 1};
  int status = 0;
  SplSurface *s =
      spl_surf_make_revolved(profile, axis_point, axis, 0.0, 2.0 * M_PI, 0, 0.0, &status);
  spl_curve_destroy(&profile);
  return SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_PERIODIC);
}

// uv at fractions of the holder's ranges (v may lie outside: it is periodic).
Param2 at_fraction(SplineSurfaceData *h, double fu, double fv) {
  Interval ru;
  Interval rv;
  surface_ranges(h, ru, rv);
  return Param2(ru.low + fu * ru.length(), rv.low + fv * rv.length());
}

struct Frame {
  Point3 p;
  Vector3 su, sv, n;
};

Frame frame_at(SplineSurfaceData *h, const Param2 &uv) {
  Frame f;
  Vector3 d[2];
  SplineSurfaceData::evaluate(uv, h, &f.p, d, nullptr);
  f.su = d[0];
  f.sv = d[1];
  vec3_cross(f.n, d[0], d[1]);
  return f;
}

Vector3 unit(const Vector3 &v) {
  const double l = vec3_length(v);
  return Vector3(v.x / l, v.y / l, v.z / l);
}

TEST(SplineSurfaceCurvature, SphereBendsByTheInverseRadiusEverywhere) {
  const double r = 1.5;
  SplineSurfaceData *h = sphere_holder(r);  // Su x Sv points outwards
  const double fractions[][2] = {{0.3, 0.1}, {0.5, 0.5}, {0.7, 0.85}, {0.45, 1.3}, {0.6, -0.4}};
  for (const auto &f : fractions) {
    SCOPED_TRACE(f[0]);
    SCOPED_TRACE(f[1]);
    const Param2 uv = at_fraction(h, f[0], f[1]);
    UnitVector3 d1;
    UnitVector3 d2;
    double k1 = 0.0;
    double k2 = 0.0;
    SplineSurfaceData::curvatures(uv, h, &d1, &k1, &d2, &k2);
    EXPECT_NEAR(k1, 1.0 / r, TOL);
    EXPECT_NEAR(k2, 1.0 / r, TOL);
    const Frame fr = frame_at(h, uv);
    const Vector3 n = unit(fr.n);
    EXPECT_NEAR(vec3_dot(Vector3(d1), n), 0.0, TOL);
    EXPECT_NEAR(vec3_dot(Vector3(d2), n), 0.0, TOL);
    EXPECT_NEAR(vec3_length(Vector3(d1)), 1.0, TOL);
    EXPECT_NEAR(vec3_length(Vector3(d2)), 1.0, TOL);
    // Every direction is principal on a sphere.
    for (int k = 0; k < 8; ++k) {
      const double a = k * M_PI / 8;
      const Vector3 d(std::cos(a) * fr.su.x + std::sin(a) * fr.sv.x,
                      std::cos(a) * fr.su.y + std::sin(a) * fr.sv.y,
                      std::cos(a) * fr.su.z + std::sin(a) * fr.sv.z);
      EXPECT_NEAR(SplineSurfaceData::curvature_in_direction(uv, d, h), 1.0 / r, TOL);
    }
  }
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfaceCurvature, CylinderFollowsEulersLawAndTheNormalsSide) {
  const double r = 2.0;
  struct Case {
    const char *name;
    bool outward;
    double sign;  // of the curvature around the axis
  };
  const Case cases[] = {{"outward normal", true, 1.0}, {"inward normal", false, -1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineSurfaceData *h = cylinder_holder(r, 3.0, c.outward);
    for (double fv : {0.1, 0.4, 0.75, 1.6}) {
      SCOPED_TRACE(fv);
      const Param2 uv = at_fraction(h, 0.35, fv);
      UnitVector3 d[2];
      double k[2] = {0.0, 0.0};
      SplineSurfaceData::curvatures(uv, h, &d[0], &k[0], &d[1], &k[1]);
      const Vector3 axis(0, 0, 1);
      for (int i = 0; i < 2; ++i) {
        // Each principal pair: zero along the rulings, 1/r around the axis.
        const double along = std::fabs(vec3_dot(Vector3(d[i]), axis));
        if (std::fabs(k[i]) < 0.5 / r) {
          EXPECT_NEAR(k[i], 0.0, TOL);
          EXPECT_NEAR(along, 1.0, TOL);
        } else {
          EXPECT_NEAR(k[i], c.sign / r, TOL);
          EXPECT_NEAR(along, 0.0, TOL);
        }
      }
      EXPECT_NEAR(k[0] + k[1], c.sign / r, TOL);
      // Across a direction at angle phi to the axis the surface bends along the perpendicular
      // tangent: k = (sign / r) cos^2(phi).
      const Frame fr = frame_at(h, uv);
      const Vector3 around = unit(fr.sv);
      for (int j = 0; j <= 6; ++j) {
        const double phi = j * M_PI / 6;
        const Vector3 dir(std::cos(phi) * axis.x + std::sin(phi) * around.x,
                          std::cos(phi) * axis.y + std::sin(phi) * around.y,
                          std::cos(phi) * axis.z + std::sin(phi) * around.z);
        const double expected = c.sign / r * std::cos(phi) * std::cos(phi);
        EXPECT_NEAR(SplineSurfaceData::curvature_in_direction(uv, dir, h), expected, TOL);
      }
    }
    SplineSurfaceData::destroy(&h);
  }
}

TEST(SplineSurfaceCurvature, PeriodicParametersAreWrapped) {
  SplineSurfaceData *h = sphere_holder(1.0);
  const double T = SplineSurfaceData::v_period(h);
  const Param2 inside = at_fraction(h, 0.4, 0.3);
  const Param2 outside(inside.u, inside.v + 2.0 * T);
  UnitVector3 a1;
  UnitVector3 b1;
  double ka = 0.0;
  double kb = 0.0;
  SplineSurfaceData::curvatures(outside, h, &a1, &ka, nullptr, nullptr);
  SplineSurfaceData::curvatures(inside, h, &b1, &kb, nullptr, nullptr);
  EXPECT_NEAR(ka, kb, TOL);
  EXPECT_NEAR(vec3_dot(Vector3(a1), Vector3(b1)), 1.0, TOL);
  const Vector3 d(0.3, -0.2, 0.9);
  EXPECT_NEAR(SplineSurfaceData::curvature_in_direction(outside, d, h),
              SplineSurfaceData::curvature_in_direction(inside, d, h), TOL);
  SplineSurfaceData::destroy(&h);
}

}  // namespace
