// The translational and revolved surface formulas against the derivatives of the same surfaces:
// positions and derivatives by closed form, principal curvatures against the general routine on
// the second derivatives.

#include <cmath>
#include <numbers>

#include "geometry/spline/revolved_surface_geometry.h"
#include "geometry/spline/spline_curve_impl.h"
#include "geometry/spline/translational_surface_geometry.h"
#include "geometry/surfaces/surface_def.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

// A space curve given by its position and two derivatives.
struct CurveSample {
  Point3 p;
  Vector3 d1, d2;
};

using CurveFormula = CurveSample (*)(double);

CurveSample parabola_x(double u) { return {{u, 0, u * u}, {1, 0, 2 * u}, {0, 0, 2}}; }
CurveSample parabola_y(double v) { return {{0, v, v * v}, {0, 1, 2 * v}, {0, 0, 2}}; }
CurveSample twisted(double t) {
  return {{t, t * t, t * t * t}, {1, 2 * t, 3 * t * t}, {0, 0 + 2, 6 * t}};
}
CurveSample skew_cubic(double v) {
  return {{0.3 * v, v, 0.5 * v * v * v - v * v}, {0.3, 1, 1.5 * v * v - 2 * v}, {0, 0, 3 * v - 2}};
}
CurveSample helix(double t) {
  return {{std::cos(t), std::sin(t), 0.4 * t},
          {-std::sin(t), std::cos(t), 0.4},
          {-std::cos(t), -std::sin(t), 0}};
}

void tangent_and_curvature(const CurveSample &c, UnitVector3 &t, Vector3 &k) {
  vec3_normalise(t, c.d1);
  spline_curve_curvature_vector(k, c.d1, c.d2);
}

// The normal curvature along the unit tangent d from principal data (Euler's relation).
double euler(const UnitVector3 &d, const UnitVector3 &e1, double k1, const UnitVector3 &e2,
             double k2) {
  const double c1 = vec3_dot(d, e1), c2 = vec3_dot(d, e2);
  return k1 * c1 * c1 + k2 * c2 * c2;
}

// The principal data agree with the general routine's on the same derivatives, and the frame is
// orthonormal and right-handed about Su x Sv.
void expect_same_principal_data(const Vector3 d1[2], const Vector3 d2[3], const UnitVector3 &dir1,
                                double k1, const UnitVector3 &dir2, double k2) {
  UnitVector3 e1, e2;
  double c1 = 0, c2 = 0;
  surface_principal_curvatures(d1, d2, &e1, &c1, &e2, &c2);
  const double scale = 1e-9 * (1.0 + std::fabs(c1) + std::fabs(c2));
  EXPECT_NEAR(euler(dir1, e1, c1, e2, c2), k1, scale);
  EXPECT_NEAR(euler(dir2, e1, c1, e2, c2), k2, scale);
  EXPECT_NEAR(std::min(k1, k2), std::min(c1, c2), scale);
  EXPECT_NEAR(std::max(k1, k2), std::max(c1, c2), scale);
  Vector3 n, frame;
  vec3_cross(n, d1[0], d1[1]);
  EXPECT_NEAR(vec3_dot(dir1, dir2), 0.0, 1e-9);
  EXPECT_GT(vec3_dot(vec3_cross(frame, dir1, dir2), n), 0.0);
}

struct TranslationalCase {
  const char *name;
  CurveFormula profile, path;
  double u, v;
};

TEST(TranslationalSurfaceGeometry, PrincipalDataMatchTheDerivatives) {
  const TranslationalCase cases[] = {
      {"paraboloid at the origin", parabola_x, parabola_y, 0.0, 0.0},
      {"paraboloid off the origin", parabola_x, parabola_y, 0.7, -0.4},
      {"twisted cubic along skew cubic", twisted, skew_cubic, 0.3, 0.8},
      {"helix along skew cubic", helix, skew_cubic, 1.1, -0.6},
      {"helix along twisted cubic", helix, twisted, 2.0, 0.5},
  };
  for (const TranslationalCase &c : cases) {
    SCOPED_TRACE(c.name);
    const CurveSample a = c.profile(c.u), b = c.path(c.v);
    UnitVector3 t1, t2, dir1, dir2;
    Vector3 k1v, k2v;
    tangent_and_curvature(a, t1, k1v);
    tangent_and_curvature(b, t2, k2v);
    double k1 = 0, k2 = 0;
    translational_principal_curvatures(t1, k1v, t2, k2v, &dir1, &k1, &dir2, &k2);
    const Vector3 d1[2] = {a.d1, b.d1};
    const Vector3 d2[3] = {a.d2, Vector3(0, 0, 0), b.d2};
    expect_same_principal_data(d1, d2, dir1, k1, dir2, k2);
  }
}

TEST(TranslationalSurfaceGeometry, ParaboloidClosedForm) {
  // z = x^2 + y^2 with the normal of Su x Sv along +z, into the bowl: it bends towards the
  // normal, so both curvatures are -2 at the apex.
  UnitVector3 t1, t2, dir1, dir2;
  Vector3 k1v, k2v;
  tangent_and_curvature(parabola_x(0.0), t1, k1v);
  tangent_and_curvature(parabola_y(0.0), t2, k2v);
  double k1 = 0, k2 = 0;
  translational_principal_curvatures(t1, k1v, t2, k2v, &dir1, &k1, &dir2, &k2);
  EXPECT_NEAR(k1, -2.0, 1e-12);
  EXPECT_NEAR(k2, -2.0, 1e-12);
  // Elsewhere: the Gaussian curvature 4 / (1 + 4x^2 + 4y^2)^2 and the mean curvature of the
  // paraboloid, signed as above.
  const double x = 0.6, y = -0.3, w = 1.0 + 4 * x * x + 4 * y * y;
  tangent_and_curvature(parabola_x(x), t1, k1v);
  tangent_and_curvature(parabola_y(y), t2, k2v);
  translational_principal_curvatures(t1, k1v, t2, k2v, &dir1, &k1, &dir2, &k2);
  EXPECT_NEAR(k1 * k2, 4.0 / (w * w), 1e-12);
  EXPECT_NEAR(0.5 * (k1 + k2), -2.0 * (1.0 + 2 * x * x + 2 * y * y) / std::pow(w, 1.5), 1e-12);
}

TEST(TranslationalSurfaceGeometry, ParallelTangentsGiveZeroCurvatures) {
  UnitVector3 t1, dir1, dir2;
  Vector3 k1v;
  tangent_and_curvature(parabola_x(0.0), t1, k1v);
  double k1 = 1, k2 = 1;
  translational_principal_curvatures(t1, k1v, t1, k1v, &dir1, &k1, &dir2, &k2);
  EXPECT_EQ(k1, 0.0);
  EXPECT_EQ(k2, 0.0);
  EXPECT_LT(distance(dir1, t1), 1e-15);
  EXPECT_TRUE(dir2.is_null());
}

// Finite differences of the revolved point, for the derivative formulas.
struct Axis {
  Point3 a;
  UnitVector3 d;
};

Point3 revolved_point(const Axis &axis, CurveFormula profile, double u, double v) {
  const CurveSample c = profile(u);
  Point3 p;
  revolved_evaluate(axis.a, axis.d, v, c.p, c.d1, c.d2, &p, nullptr, nullptr);
  return p;
}

CurveSample meridian_circle(double u) {
  // Centre (3, 0, 0), radius 1, in the x-z plane.
  return {{3 + std::cos(u), 0, std::sin(u)},
          {-std::sin(u), 0, std::cos(u)},
          {-std::cos(u), 0, -std::sin(u)}};
}
CurveSample parallel_line(double u) { return {{2, 0, u}, {0, 0, 1}, {0, 0, 0}}; }

struct RevolvedCase {
  const char *name;
  Axis axis;
  CurveFormula profile;
  double u, v;
};

TEST(RevolvedSurfaceGeometry, DerivativesAndPrincipalDataMatch) {
  const Axis z_axis{{0, 0, 0}, UnitVector3(0, 0, 1)};
  const Axis tilted{{0.5, -1, 2}, UnitVector3(0.3, -0.2, 1)};
  const RevolvedCase cases[] = {
      {"torus outer", z_axis, meridian_circle, 0.0, 0.4},
      {"torus inner", z_axis, meridian_circle, 3.0, 2.5},
      {"torus top", z_axis, meridian_circle, 1.4, -1.0},
      {"cylinder", z_axis, parallel_line, 0.3, 1.2},
      {"twisted cubic about a tilted axis", tilted, twisted, 0.7, 0.9},
      {"helix about a tilted axis", tilted, helix, 1.3, 4.0},
  };
  const double h = 1e-5;
  for (const RevolvedCase &c : cases) {
    SCOPED_TRACE(c.name);
    const CurveSample s = c.profile(c.u);
    Point3 p;
    Vector3 d1[2], d2[3];
    revolved_evaluate(c.axis.a, c.axis.d, c.v, s.p, s.d1, s.d2, &p, d1, d2);
    // Central differences of the position and of the first derivatives.
    Vector3 fu, fv;
    point3_diff(fu, revolved_point(c.axis, c.profile, c.u + h, c.v),
                revolved_point(c.axis, c.profile, c.u - h, c.v));
    point3_diff(fv, revolved_point(c.axis, c.profile, c.u, c.v + h),
                revolved_point(c.axis, c.profile, c.u, c.v - h));
    EXPECT_LT(distance(vec3_scale(fu, 0.5 / h, fu), d1[0]), 1e-8);
    EXPECT_LT(distance(vec3_scale(fv, 0.5 / h, fv), d1[1]), 1e-8);
    Vector3 up[2], down[2], diff;
    const CurveSample sp = c.profile(c.u + h), sm = c.profile(c.u - h);
    revolved_evaluate(c.axis.a, c.axis.d, c.v, sp.p, sp.d1, sp.d2, nullptr, up, nullptr);
    revolved_evaluate(c.axis.a, c.axis.d, c.v, sm.p, sm.d1, sm.d2, nullptr, down, nullptr);
    EXPECT_LT(distance(vec3_scale(diff, 0.5 / h, vec3_sub(diff, up[0], down[0])), d2[0]), 1e-6);
    EXPECT_LT(distance(vec3_scale(diff, 0.5 / h, vec3_sub(diff, up[1], down[1])), d2[1]), 1e-6);
    revolved_evaluate(c.axis.a, c.axis.d, c.v + h, s.p, s.d1, s.d2, nullptr, up, nullptr);
    revolved_evaluate(c.axis.a, c.axis.d, c.v - h, s.p, s.d1, s.d2, nullptr, down, nullptr);
    EXPECT_LT(distance(vec3_scale(diff, 0.5 / h, vec3_sub(diff, up[1], down[1])), d2[2]), 1e-6);

    UnitVector3 dir1, dir2;
    double k1 = 0, k2 = 0;
    Vector3 kv;
    spline_curve_curvature_vector(kv, s.d1, s.d2);
    revolved_principal_curvatures(c.axis.a, c.axis.d, c.v, s.p, s.d1, kv, &dir1, &k1, &dir2, &k2);
    expect_same_principal_data(d1, d2, dir1, k1, dir2, k2);
    // dir1 runs along the parallel: along Sv.
    UnitVector3 parallel;
    vec3_normalise(parallel, d1[1]);
    EXPECT_NEAR(std::fabs(vec3_dot(dir1, parallel)), 1.0, 1e-12);
  }
}

TEST(RevolvedSurfaceGeometry, TorusAndCylinderClosedForms) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 z(0, 0, 1);
  // Su x Sv of the torus points inwards, towards the tube's centre line, so the tube bends
  // towards it: -1/r along the meridian, -cos u / (R + r cos u) along the parallel.
  for (double u : {0.0, 0.8, 2.0, 3.1, -1.2}) {
    SCOPED_TRACE(u);
    const CurveSample s = meridian_circle(u);
    Vector3 kv;
    spline_curve_curvature_vector(kv, s.d1, s.d2);
    UnitVector3 dir1, dir2;
    double k1 = 0, k2 = 0;
    revolved_principal_curvatures(origin, z, 0.7, s.p, s.d1, kv, &dir1, &k1, &dir2, &k2);
    EXPECT_NEAR(k2, -1.0, 1e-12);
    EXPECT_NEAR(k1, -std::cos(u) / (3.0 + std::cos(u)), 1e-12);
  }
  const CurveSample s = parallel_line(0.5);
  UnitVector3 dir1, dir2;
  double k1 = 1, k2 = 1;
  revolved_principal_curvatures(origin, z, 1.0, s.p, s.d1, Vector3(0, 0, 0), &dir1, &k1, &dir2,
                                &k2);
  EXPECT_NEAR(k1, -0.5, 1e-15);
  EXPECT_EQ(k2, 0.0);
}

TEST(RevolvedSurfaceGeometry, PointOnTheAxisGivesZeroCurvatures) {
  // A profile through the axis (a disc's centre) and one running along the parallel.
  const Point3 origin(0, 0, 0);
  const UnitVector3 z(0, 0, 1);
  const struct {
    const char *name;
    Point3 p;
    Vector3 d1;
  } cases[] = {{"on the axis", {0, 0, 1}, {1, 0, 0}},
               {"tangent along the parallel", {2, 0, 0}, {0, 1, 0}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    UnitVector3 dir1, dir2;
    double k1 = 1, k2 = 1;
    revolved_principal_curvatures(origin, z, 0.3, c.p, c.d1, Vector3(0, 0, 1), &dir1, &k1, &dir2,
                                  &k2);
    EXPECT_EQ(k1, 0.0);
    EXPECT_EQ(k2, 0.0);
    EXPECT_TRUE(std::isfinite(dir1.x) && std::isfinite(dir1.y) && std::isfinite(dir1.z));
    EXPECT_TRUE(dir2.is_null());
  }
}

}  // namespace
