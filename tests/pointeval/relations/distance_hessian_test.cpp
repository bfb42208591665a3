#include "pointeval/relations/distance_hessian.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/evaluation/box_adaptor.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using pointeval_fixture::SplineCase;

namespace {

double dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vector3 &v) { return std::sqrt(dot(v, v)); }
Vector3 unit(const Vector3 &v) {
  const double l = length(v);
  return Vector3(v.x / l, v.y / l, v.z / l);
}
Vector3 cross(const Vector3 &a, const Vector3 &b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
Vector3 minus(const Vector3 &a, const Vector3 &b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

// M as a full matrix, row by row.
struct Matrix {
  double m[3][3];
};
Matrix full(const DistanceHessian &h) {
  return Matrix{{{h.xx, h.xy, h.xz}, {h.xy, h.yy, h.yz}, {h.xz, h.yz, h.zz}}};
}
// The largest entry of a - b.
double max_difference(const Matrix &a, const Matrix &b) {
  double out = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out = std::fmax(out, std::fabs(a.m[i][j] - b.m[i][j]));
  return out;
}
// s (I - n n^T).
Matrix tangent_projection(double s, const Vector3 &n) {
  const double c[3] = {n.x, n.y, n.z};
  Matrix out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m[i][j] = s * ((i == j ? 1.0 : 0.0) - c[i] * c[j]);
  return out;
}
DistanceHessian from_diagonal(double a, double b, double c, const Vector3 &n) {
  DistanceHessian h;
  h.xx = a, h.yy = b, h.zz = c;
  h.normal = UnitVector3(n);
  return h;
}
// Equal up to sign.
bool parallel(const Vector3 &a, const Vector3 &b, double tol) {
  return std::fabs(std::fabs(dot(unit(a), unit(b))) - 1.0) < tol;
}

// The foot of x on the surface by Newton's method on the squared distance with its exact
// Hessian, converged to rounding: the truth the finite differences are taken of.
Param2 exact_foot(SurfaceAdaptor *adaptor, const Point3 &x, Param2 uv) {
  for (int i = 0; i < 30; ++i) {
    SurfacePoint s(adaptor, uv);
    s.evaluate(2);
    const Vector3 r(x.x - s.position.x, x.y - s.position.y, x.z - s.position.z);
    const double gu = dot(r, s.Su), gv = dot(r, s.Sv);
    const double E = dot(s.Su, s.Su) - dot(r, s.Suu), F = dot(s.Su, s.Sv) - dot(r, s.Suv),
                 G = dot(s.Sv, s.Sv) - dot(r, s.Svv);
    const double D = E * G - F * F;
    uv = Param2(uv.u + (G * gu - F * gv) / D, uv.v + (E * gv - F * gu) / D);
  }
  return uv;
}

TEST(DistanceHessian, ClosedForms) {
  const Point3 root(1, 2, 3);
  const Vector3 up(0, 0, 1);
  PlaneDef plane(&root, &up);
  AnalyticSurfaceAdaptor on_plane(&plane, nullptr);
  const Point3 centre(0, 0, 0);
  SphereDef sphere(&centre, 2.0);
  AnalyticSurfaceAdaptor on_sphere(&sphere, nullptr);
  SplineCase spline_sphere(splgeom::sphere_holder(2.0));
  struct Case {
    const char *name;
    SurfaceAdaptor *adaptor;
    Param2 foot;           // for the spline cases; the analytic ones are found by position
    Point3 foot_position;  // for the analytic cases
    double offset;         // x = foot + offset * outward normal
    double curvature;      // M = curvature / (1 + offset * curvature) (I - n n^T)
  };
  const Case cases[] = {
      {"plane", &on_plane, Param2(), Point3(4, -1, 3), 0.7, 0.0},
      {"plane, below", &on_plane, Param2(), Point3(4, -1, 3), -1.5, 0.0},
      {"sphere", &on_sphere, Param2(), Point3(0, 1.2, 1.6), 1.0, 0.5},
      {"sphere, inside", &on_sphere, Param2(), Point3(2, 0, 0), -0.5, 0.5},
      {"spline sphere", &spline_sphere.adaptor, Param2(0.9, 2.0), Point3(), 1.0, 0.5},
      {"spline sphere, inside", &spline_sphere.adaptor, Param2(0.4, 1.0), Point3(), -0.5, 0.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool analytic = c.adaptor->surface->is_parametric() == 0;
    SurfacePoint s = analytic ? SurfacePoint(c.adaptor, c.foot_position) : SurfacePoint(c.adaptor, c.foot);
    s.evaluate(0);
    // The outward normal of the sphere, or the plane's own.
    const Vector3 outward =
        c.curvature == 0.0 ? up : unit(Vector3(s.position.x, s.position.y, s.position.z));
    const Point3 x(s.position.x + c.offset * outward.x, s.position.y + c.offset * outward.y,
                   s.position.z + c.offset * outward.z);
    double d = 0.0;
    DistanceHessian h;
    ASSERT_EQ(s.distance_hessian(&d, &h, &x), DISTANCE_HESSIAN_SET);
    // The surface's own normal may point either way; d and M follow it.
    const double side = dot(h.normal, outward);
    EXPECT_NEAR(std::fabs(side), 1.0, 1e-12);
    EXPECT_NEAR(d, side * c.offset, 1e-12);
    const double k = side * c.curvature;
    const double scale = k / (1.0 + side * c.offset * k);
    EXPECT_LT(max_difference(full(h), tangent_projection(scale, outward)), 1e-9);
  }
}

TEST(DistanceHessian, AtACentreOfCurvatureItIsSingular) {
  const Point3 centre(0, 0, 0);
  SphereDef sphere(&centre, 2.0);
  AnalyticSurfaceAdaptor on_sphere(&sphere, nullptr);
  SplineCase cylinder(pointeval_fixture::spline_cylinder(1.0));
  SurfacePoint on_cylinder(&cylinder.adaptor, 0.3, 1.1);
  on_cylinder.evaluate(0);
  struct Case {
    const char *name;
    SurfacePoint foot;
    Point3 x;  // the foot's centre of curvature
    double radius;
  };
  const Case cases[] = {
      {"sphere", SurfacePoint(&on_sphere, Point3(0, 0, 2)), centre, 2.0},
      {"cylinder", on_cylinder, Point3(0, 0, on_cylinder.position.z), 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfacePoint s = c.foot;
    double d = 0.0;
    DistanceHessian h;
    EXPECT_EQ(s.distance_hessian(&d, &h, &c.x), DISTANCE_HESSIAN_SINGULAR);
    EXPECT_NEAR(std::fabs(d), c.radius, 1e-12);
    EXPECT_NEAR(length(h.normal), 1.0, 1e-12);
  }
}

TEST(DistanceHessian, OnABicubicMatchesTheFootNormalsFiniteDifferences) {
  for (const bool rational : {false, true}) {
    SCOPED_TRACE(rational);
    SplineCase s(pointeval_fixture::wavy_bicubic(rational));
    // Away from the knot u = 1/2, where the third derivative jumps and central differences of
    // the normal lose an order.
    const Param2 feet[] = {Param2(0.3, 0.6), Param2(0.7, 0.2), Param2(0.45, 0.55)};
    for (const Param2 &foot : feet) {
      for (const double offset : {0.05, -0.1}) {
        SCOPED_TRACE(offset);
        SurfacePoint at(&s.adaptor, foot);
        Vector3 n;
        at.normal(n);
        at.evaluate(0);
        const Point3 x(at.position.x + offset * n.x, at.position.y + offset * n.y,
                       at.position.z + offset * n.z);
        double d = 0.0;
        DistanceHessian h;
        ASSERT_EQ(at.distance_hessian(&d, &h, &x), DISTANCE_HESSIAN_SET);
        EXPECT_NEAR(d, offset, 1e-12);
        // Column j of M is the derivative of the foot's normal along axis j.
        const double step = 1e-5;
        const Matrix m = full(h);
        double scale = 0.0, worst = 0.0;
        for (int j = 0; j < 3; ++j) {
          Vector3 nn[2];
          for (int k = 0; k < 2; ++k) {
            const double e = k == 0 ? step : -step;
            const Point3 y(x.x + (j == 0 ? e : 0), x.y + (j == 1 ? e : 0), x.z + (j == 2 ? e : 0));
            SurfacePoint f(&s.adaptor, exact_foot(&s.adaptor, y, foot));
            f.normal(nn[k]);
          }
          const Vector3 column = minus(nn[0], nn[1]);
          const double c[3] = {column.x / (2 * step), column.y / (2 * step), column.z / (2 * step)};
          for (int i = 0; i < 3; ++i) {
            scale = std::fmax(scale, std::fabs(c[i]));
            worst = std::fmax(worst, std::fabs(c[i] - m.m[i][j]));
          }
        }
        EXPECT_LT(worst, 1e-6 * scale);
        // d'' along a line through x is its quadratic form.
        const Vector3 v(0.3, -0.5, 0.8);
        EXPECT_NEAR(h.quadratic_form(v), dot(v, Vector3(dot(Vector3(m.m[0][0], m.m[0][1], m.m[0][2]), v),
                                                        dot(Vector3(m.m[1][0], m.m[1][1], m.m[1][2]), v),
                                                        dot(Vector3(m.m[2][0], m.m[2][1], m.m[2][2]), v))),
                    1e-12);
      }
    }
  }
}

TEST(DistanceHessian, MatrixOperations) {
  DistanceHessian h;
  h.xx = 1, h.yy = 2, h.zz = 3, h.xy = 0.5, h.yz = -0.25, h.xz = 0.75;
  h.normal = UnitVector3(0, 0, 1);
  const Vector3 v(1, -2, 0.5);
  Vector3 mv;
  h.apply(mv, v);
  EXPECT_NEAR(mv.x, 1 - 1 + 0.375, 1e-15);
  EXPECT_NEAR(mv.y, 0.5 - 4 - 0.125, 1e-15);
  EXPECT_NEAR(mv.z, 0.75 + 0.5 + 1.5, 1e-15);
  EXPECT_NEAR(h.quadratic_form(v), dot(v, mv), 1e-14);
  Vector3 rx, ry, rz;
  h.cross_row_x(rx, v);
  h.cross_row_y(ry, v);
  h.cross_row_z(rz, v);
  EXPECT_LT(length(minus(rx, cross(Vector3(1, 0.5, 0.75), v))), 1e-15);
  EXPECT_LT(length(minus(ry, cross(Vector3(0.5, 2, -0.25), v))), 1e-15);
  EXPECT_LT(length(minus(rz, cross(Vector3(0.75, -0.25, 3), v))), 1e-15);
  h.negate();
  EXPECT_EQ(h.xx, -1);
  EXPECT_EQ(h.yz, 0.25);
  EXPECT_EQ(h.normal.z, -1);
  EXPECT_NEAR(h.quadratic_form(v), -dot(v, mv), 1e-14);
}

TEST(DistanceHessian, PrincipalDirections) {
  Vector3 first, second;
  // diag(1, 2, 3) across x: the y and z axes.
  from_diagonal(1, 2, 3, Vector3(1, 0, 0)).principal_directions(first, second);
  EXPECT_TRUE(parallel(first, Vector3(0, 1, 0), 1e-15) || parallel(first, Vector3(0, 0, 1), 1e-15));
  EXPECT_TRUE(parallel(second, Vector3(0, 1, 0), 1e-15) || parallel(second, Vector3(0, 0, 1), 1e-15));
  EXPECT_NEAR(dot(first, second), 0.0, 1e-15);
  // Umbilic across x (equal entries in the y-z plane): the fallback pair from the y axis.
  from_diagonal(5, 2, 2, Vector3(1, 0, 0)).principal_directions(first, second);
  EXPECT_LT(length(minus(first, Vector3(0, 0, -1))), 1e-15);
  EXPECT_LT(length(minus(second, Vector3(0, 1, 0))), 1e-15);
  // M = k1 e1 e1^T + k2 e2 e2^T + c n n^T in a tilted frame, each coordinate the pivot in turn:
  // the directions are e1 and e2 whatever the normal component.
  const Vector3 normals[] = {unit(Vector3(0.9, 0.3, -0.2)), unit(Vector3(0.2, 0.95, 0.1)),
                             unit(Vector3(-0.1, 0.3, 0.9)), unit(Vector3(0.5, 0.5, 0.5))};
  for (const Vector3 &n : normals) {
    SCOPED_TRACE(n.x);
    const Vector3 e1 = unit(cross(n, Vector3(0.3, -0.7, 0.2)));
    const Vector3 e2 = cross(n, e1);
    const double k1 = 0.8, k2 = -0.3, c = 4.0;
    DistanceHessian h;
    h.xx = k1 * e1.x * e1.x + k2 * e2.x * e2.x + c * n.x * n.x;
    h.yy = k1 * e1.y * e1.y + k2 * e2.y * e2.y + c * n.y * n.y;
    h.zz = k1 * e1.z * e1.z + k2 * e2.z * e2.z + c * n.z * n.z;
    h.xy = k1 * e1.x * e1.y + k2 * e2.x * e2.y + c * n.x * n.y;
    h.yz = k1 * e1.y * e1.z + k2 * e2.y * e2.z + c * n.y * n.z;
    h.xz = k1 * e1.x * e1.z + k2 * e2.x * e2.z + c * n.x * n.z;
    h.normal = UnitVector3(n);
    h.principal_directions(first, second);
    EXPECT_TRUE(parallel(first, e1, 1e-12) || parallel(first, e2, 1e-12));
    EXPECT_TRUE(parallel(second, e1, 1e-12) || parallel(second, e2, 1e-12));
    EXPECT_NEAR(dot(first, second), 0.0, 1e-12);
    EXPECT_NEAR(dot(first, n), 0.0, 1e-12);
  }
}

TEST(DistanceHessian, HomogeneousQuadratic) {
  struct Case {
    double A, B, C;
    int expected;
  };
  const Case cases[] = {
      {1, 0, -4, 1},     // y = +-2z
      {0, 0.5, 0, 1},    // y z = 0
      {2, 3, 1, 1},      // two real roots, B > 0
      {2, -3, 1, 1},     // and B < 0
      {1, 1, 1, 0},      // a double root
      {1, 0, 1, 0},      // no real root
      {0, 0, 0, 0},      // nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.A + 10 * c.B + 100 * c.C);
    double y1 = 0, z1 = 0, y2 = 0, z2 = 0;
    ASSERT_EQ(solve_homogeneous_quadratic(&y1, &z1, &y2, &z2, c.A, c.B, c.C), c.expected);
    if (c.expected == 0) continue;
    for (const auto &[y, z] : {std::pair{y1, z1}, std::pair{y2, z2}}) {
      const double norm = y * y + z * z;
      ASSERT_GT(norm, 0.0);
      EXPECT_NEAR((c.A * y * y + 2 * c.B * y * z + c.C * z * z) / norm, 0.0, 1e-14);
    }
    EXPECT_GT(std::fabs(y1 * z2 - y2 * z1), 1e-6 * (y1 * y1 + z1 * z1));  // distinct
  }
}

}  // namespace
