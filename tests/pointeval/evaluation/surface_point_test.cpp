/*
 * Checks the quantities a SurfacePoint derives from its adaptor: normals, curvatures, parameter
 * directions and their derivatives. A point starts from parameters or from a position, and
 * evaluates or locates the rest when a call needs it; level tells how many orders of derivatives
 * it holds, with -1 for none. Results are compared with closed-form values or with central
 * differences taken over freshly made points. The last tests cover the state itself: reduction to
 * the period, parameters found from a position, and ownership of the third derivatives on copying.
 */
#include "pointeval/evaluation/surface_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/settings/tolerance.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/pointeval/evaluation/box_adaptor.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using pointeval_fixture::SplineCase;

namespace {

// Central differences over this step have a truncation error of order 1e-12 and a rounding error
// of about 1e-10 for values near 1, which leaves room under the 1e-6 tolerances used below.
constexpr double STEP = 1e-6;

double length(const Vector3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// The argument must not be the zero vector, since the division would then give NaN components.
Vector3 unit(const Vector3 &v) {
  const double l = length(v);
  return Vector3(v.x / l, v.y / l, v.z / l);
}
Vector3 cross(const Vector3 &a, const Vector3 &b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The two arguments must be sampled exactly STEP to either side of the point, as the divisor 2 *
// STEP assumes.
Vector3 slope(const Vector3 &plus, const Vector3 &minus) {
  return Vector3((plus.x - minus.x) / (2 * STEP), (plus.y - minus.y) / (2 * STEP),
                 (plus.z - minus.z) / (2 * STEP));
}

// Makes a new point for each call, so no derivatives cached at another parameter can enter the
// result.
Vector3 normal_at(SurfaceAdaptor *adaptor, double u, double v) {
  SurfacePoint p(adaptor, u, v);
  Vector3 n;
  return p.normal(n);
}

TEST(SurfacePoint, AtTheApexOfASplineConeTheNormalComesFromTheSecondOrder) {
  struct Case {
    bool apex_high;
    double u;
    int status;
    double inward;  // the side the regular points nearby lie on
  };
  // At u = 0 the surface continues toward larger u and at u = 1 toward smaller u, hence the
  // opposite signs of inward.
  const Case cases[] = {{false, 0.0, SURFACE_POINT_U_LOW_SIDE, 1.0},
                        {true, 1.0, SURFACE_POINT_U_HIGH_SIDE, -1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    SplineCase s(pointeval_fixture::spline_cone(c.apex_high));
    for (const double v : {0.2, 0.5, 0.85}) {
      SCOPED_TRACE(v);
      SurfacePoint apex(&s.adaptor, c.u, v);
      EXPECT_EQ(apex.classify(), c.status);
      Vector3 n;
      apex.normal(n);
      const Vector3 second_order = unit(cross(apex.Su, apex.Suv));
      // Sv vanishes at the apex, and at a small step h in u it is about h * Suv, so Su x Sv points
      // along h * (Su x Suv). At the high side the surface lies at negative h, which reverses the
      // direction.
      const double sign = c.status == SURFACE_POINT_U_HIGH_SIDE ? -1.0 : 1.0;
      EXPECT_LT(distance(n, Vector3(sign * second_order.x, sign * second_order.y,
                                    sign * second_order.z)),
                1e-12);
      // The apex normal is the limit of the regular normals along the ruling.
      const Vector3 nearby = normal_at(&s.adaptor, c.u + c.inward * 1e-7, v);
      EXPECT_LT(distance(n, nearby), 1e-5);
      Vector3 n2, dn_du, dn_dv;
      EXPECT_EQ(apex.normal_derivatives(n2, dn_du, dn_dv), 1);
      // The normal here already rests on second derivatives, so differentiating it takes the
      // third.
      EXPECT_EQ(apex.level, 3);
      EXPECT_LT(distance(n, n2), 1e-15);
      // A vector of constant length has derivatives perpendicular to itself, so both products must
      // vanish.
      EXPECT_LT(std::fabs(dot(n, dn_du)), 1e-12);
      EXPECT_LT(std::fabs(dot(n, dn_dv)), 1e-12);
    }
  }
}

TEST(SurfacePoint, ParallelDerivativesGiveNoNormal) {
  SplineCase s(pointeval_fixture::parallel_quadric());
  SurfacePoint p(&s.adaptor, 0.0, 0.0);
  EXPECT_EQ(p.classify(), SURFACE_POINT_NO_NORMAL);
  // The vector starts non-zero, so a length of 0 shows that normal() clears it when there is no
  // normal.
  Vector3 n(1, 1, 1);
  p.normal(n);
  EXPECT_EQ(length(n), 0.0);
  // Unlike normal(), a failed normal_derivatives() leaves its output alone: the 7 must survive.
  Vector3 a(7, 7, 7), b, c;
  EXPECT_EQ(p.normal_derivatives(a, b, c), 0);
  EXPECT_EQ(a.x, 7.0);
  Vector3 t, dt_du, dt_dv, bn, db_du, db_dv;
  EXPECT_EQ(p.tangent_frame(t, dt_du, dt_dv, bn, db_du, db_dv), 0);
  // E G - F^2 vanishes: no parameter direction; a little way off it exists again.
  Param2 d;
  p.param_direction(d, Vector3(1, 0, 0));
  EXPECT_EQ(d.u, g_unset_double);
  EXPECT_EQ(d.v, g_unset_double);
  // A little way off it exists again: Su = (1, 0.6, 0), Sv = (1, 0, 1.2) at (0.3, 0.6), and a
  // tangent vector gives back its own components.
  SurfacePoint off(&s.adaptor, 0.3, 0.6);
  // The vector is 1 * Su + 2 * Sv = (1 + 2, 0.6, 2 * 1.2) = (3, 0.6, 2.4), so the components
  // expected are 1 and 2.
  off.param_direction(d, Vector3(3.0, 0.6, 2.4));
  EXPECT_NEAR(d.u, 1.0, 1e-12);
  EXPECT_NEAR(d.v, 2.0, 1e-12);
}

TEST(SurfacePoint, RationalCylinderCurvatures) {
  SplineCase s(pointeval_fixture::spline_cylinder(2.0));
  for (const Param2 uv : {Param2(0.3, 0.7), Param2(0.8, 3.9), Param2(0.5, 5.5)}) {
    SCOPED_TRACE(uv.v);
    SurfacePoint p(&s.adaptor, uv);
    ASSERT_EQ(p.classify(), SURFACE_POINT_REGULAR);
    Vector3 n, dir1, dir2;
    EXPECT_EQ(p.principal_directions(n, dir1, dir2), 1);
    const Vector3 outward = unit(Vector3(p.position.x, p.position.y, 0.0));
    // The normal may point either way from the axis; this factor of +1 or -1 takes its choice out
    // of the curvature check.
    const double facing = dot(n, outward);
    EXPECT_NEAR(std::fabs(facing), 1.0, 1e-12);
    // One principal direction runs around the axis, the other along it; bending toward the
    // axis, away from an outward normal, counts negative against that normal.
    const double k1 = p.normal_curvature(dir1);
    const double k2 = p.normal_curvature(dir2);
    // The axis runs along z, so the direction with a small z component goes around. Picking it
    // this way avoids relying on the order of dir1 and dir2.
    const double around = std::fabs(dir1.z) < 0.5 ? k1 : k2;
    const double along = std::fabs(dir1.z) < 0.5 ? k2 : k1;
    // The radius is 2, so the curvature around the axis is 1/2 in size.
    EXPECT_NEAR(around * facing, -0.5, 1e-12);
    EXPECT_NEAR(along, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(dot(dir1, dir2)), 0.0, 1e-12);
  }
}

TEST(SurfacePoint, SplineAndAnalyticSpheresAgreeOnNormalCurvature) {
  const double r = 1.5;
  SplineCase s(splgeom::sphere_holder(r));
  const Point3 centre(0, 0, 0);
  SphereDef analytic(&centre, r);
  AnalyticSurfaceAdaptor analytic_adaptor(&analytic, nullptr);
  SurfacePoint on_spline(&s.adaptor, 0.9, 2.0);
  // Construction from parameters evaluates nothing, so this call has to come before position is
  // read below.
  on_spline.evaluate(0);
  SurfacePoint on_sphere(&analytic_adaptor, on_spline.position);
  // The cross product with the z axis is tangent to the circle of latitude, and so tangent to both
  // spheres at this point.
  const Vector3 d = unit(cross(Vector3(0, 0, 1), Vector3(on_spline.position.x,
                                                       on_spline.position.y, 0)));
  Vector3 n_spline, n_sphere;
  on_spline.normal(n_spline);
  on_sphere.normal(n_sphere);
  const Vector3 outward = unit(Vector3(on_spline.position.x, on_spline.position.y,
                                       on_spline.position.z));
  // Multiplying by the normal's side makes the two surfaces comparable even if their normals are
  // opposed; both must give -1 / 1.5, about -0.667.
  EXPECT_NEAR(on_spline.normal_curvature(d) * dot(n_spline, outward), -1.0 / r, 1e-9);
  EXPECT_NEAR(on_sphere.normal_curvature(d) * dot(n_sphere, outward), -1.0 / r, 1e-9);
  // Every direction is principal: no distinct pair, dir1 along Su.
  Vector3 n, dir1, dir2;
  // A return of 0 means the directions are not distinct, but dir1 is still filled in and usable.
  EXPECT_EQ(on_spline.principal_directions(n, dir1, dir2), 0);
  EXPECT_LT(distance(dir1, unit(on_spline.Su)), 1e-12);
}

TEST(SurfacePoint, DerivativesMatchFiniteDifferences) {
  for (const bool rational : {false, true}) {
    SCOPED_TRACE(rational);
    // The rational and the plain variant both run, since weights add quotient terms to the
    // derivatives.
    SplineCase s(pointeval_fixture::wavy_bicubic(rational));
    const Vector3 w(0.3, -0.7, 1.1);
    for (const Param2 uv : {Param2(0.2, 0.3), Param2(0.7, 0.6)}) {
      SCOPED_TRACE(uv.u);
      SurfacePoint p(&s.adaptor, uv);
      Vector3 n, dn_du, dn_dv;
      ASSERT_EQ(p.normal_derivatives(n, dn_du, dn_dv), 1);
      const Vector3 fd_u = slope(normal_at(&s.adaptor, uv.u + STEP, uv.v),
                                 normal_at(&s.adaptor, uv.u - STEP, uv.v));
      const Vector3 fd_v = slope(normal_at(&s.adaptor, uv.u, uv.v + STEP),
                                 normal_at(&s.adaptor, uv.u, uv.v - STEP));
      // The tolerance is relative for slopes longer than 1 and absolute below that, so small
      // slopes do not demand more than the differences can deliver.
      EXPECT_LT(distance(dn_du, fd_u), 1e-6 * std::fmax(1.0, length(fd_u)));
      EXPECT_LT(distance(dn_dv, fd_v), 1e-6 * std::fmax(1.0, length(fd_v)));
      Vector3 t, dt_du, dt_dv, b, db_du, db_dv;
      ASSERT_EQ(p.tangent_frame(t, dt_du, dt_dv, b, db_du, db_dv), 1);
      EXPECT_LT(distance(b, cross(n, t)), 1e-12);
      // Only the binormal is wanted; the other five outputs are required by the call and dropped.
      auto binormal_at = [&](double u, double v) {
        SurfacePoint q(&s.adaptor, u, v);
        Vector3 a1, a2, a3, bq, a4, a5;
        q.tangent_frame(a1, a2, a3, bq, a4, a5);
        return bq;
      };
      EXPECT_LT(distance(db_du, slope(binormal_at(uv.u + STEP, uv.v),
                                      binormal_at(uv.u - STEP, uv.v))),
                1e-6);
      EXPECT_LT(distance(db_dv, slope(binormal_at(uv.u, uv.v + STEP),
                                      binormal_at(uv.u, uv.v - STEP))),
                1e-6);
      Param2 duv, duv_du, duv_dv;
      ASSERT_EQ(p.param_direction_derivatives(w, duv, duv_du, duv_dv), 1);
      Param2 direct;
      // The value that comes with the derivatives must match the plain call, or the differences
      // below would be testing another function.
      p.param_direction(direct, w);
      EXPECT_NEAR(duv.u, direct.u, 1e-12);
      EXPECT_NEAR(duv.v, direct.v, 1e-12);
      auto direction_at = [&](double u, double v) {
        SurfacePoint q(&s.adaptor, u, v);
        Param2 out;
        return q.param_direction(out, w);
      };
      const Param2 up = direction_at(uv.u + STEP, uv.v), um = direction_at(uv.u - STEP, uv.v);
      const Param2 vp = direction_at(uv.u, uv.v + STEP), vm = direction_at(uv.u, uv.v - STEP);
      EXPECT_NEAR(duv_du.u, (up.u - um.u) / (2 * STEP), 1e-6 * std::fmax(1.0, std::fabs(duv_du.u)));
      EXPECT_NEAR(duv_du.v, (up.v - um.v) / (2 * STEP), 1e-6 * std::fmax(1.0, std::fabs(duv_du.v)));
      EXPECT_NEAR(duv_dv.u, (vp.u - vm.u) / (2 * STEP), 1e-6 * std::fmax(1.0, std::fabs(duv_dv.u)));
      EXPECT_NEAR(duv_dv.v, (vp.v - vm.v) / (2 * STEP), 1e-6 * std::fmax(1.0, std::fabs(duv_dv.v)));
    }
  }
}

TEST(SurfacePoint, ParametersComeIntoThePrincipalPeriod) {
  SplineCase s(splgeom::sphere_holder(1.5));
  const Interval range = s.adaptor.box.v;
  const double period = s.surface.period_v();
  // The cases below treat range.high as range.low plus one period, so the test stops here if the
  // box does not span exactly that.
  ASSERT_NEAR(period, range.length(), 1e-12);
  struct Case {
    double v, expected;
  };
  // The first case needs three periods added: -2.5 + 3 = 0.5. The second starts 2.25 periods above
  // low and drops two, leaving 0.25. The last lies half a resolution beyond the high end and must
  // stay there, not jump to the low end.
  const Case cases[] = {{range.low - 2.5 * period, range.low + 0.5 * period},
                        {range.high + 1.25 * period, range.low + 0.25 * period},
                        {range.low + 0.4 * period, range.low + 0.4 * period},
                        {range.high + 0.5 * g_resolution, range.high + 0.5 * g_resolution}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.v);
    SurfacePoint p(&s.adaptor, 0.7, c.v);
    Param2 in;
    p.param_in_range(in);
    EXPECT_NEAR(in.v, c.expected, 1e-12 * period);
    EXPECT_EQ(in.u, 0.7);
    // The reduced value goes to the output alone; the point keeps the parameter it was given.
    EXPECT_EQ(p.uv.v, c.v);
  }
}

TEST(SurfacePoint, PointsKnownByPositionFindTheirParameters) {
  const Point3 root(1, 2, 3);
  const Vector3 up(0, 0, 1);
  PlaneDef plane(&root, &up);
  AnalyticSurfaceAdaptor adaptor(&plane, nullptr);
  // The z of 3 matches the root, so the point lies in the plane and can be recovered exactly from
  // its parameters.
  const Point3 at(4, -1, 3);
  SurfacePoint p(&adaptor, at);
  EXPECT_EQ(p.is_unset(), 0);
  EXPECT_EQ(p.level, 0);
  // A position alone leaves the parameters unset until a call needs them; param_in_range() below
  // triggers the search and stores the result in uv.
  EXPECT_EQ(p.uv.u, g_unset_double);
  Param2 in;
  p.param_in_range(in);
  EXPECT_NE(p.uv.u, g_unset_double);
  Point3 back;
  plane.point_at_param(&back, &p.uv);
  EXPECT_LT(distance(back, at), 1e-12);
  EXPECT_EQ(p.classify(), SURFACE_POINT_REGULAR);
  Vector3 n;
  p.normal(n);
  EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-15);
  // A point of no place is not located, and the point keeps what it had.
  const Param2 before = p.uv;
  EXPECT_EQ(p.locate(Point3(NAN, 0, 0)), 0);
  EXPECT_EQ(p.locate(Point3(INFINITY, 0, 0)), 0);
  EXPECT_EQ(p.uv.u, before.u);
  // The plane is z = 3: this point lies on it and is found, while the next one, a unit above, is
  // refused.
  EXPECT_EQ(p.locate(Point3(0, 0, 3)), 1);
  EXPECT_EQ(p.locate(Point3(0, 0, 4)), 0);
  // A new position drops the parameters again.
  p.set_position(Point3(5, 5, 3));
  EXPECT_EQ(p.uv.u, g_unset_double);
  // The classification from the earlier position goes as well, since it no longer describes this
  // point.
  EXPECT_EQ(p.status, SURFACE_POINT_UNCLASSIFIED);
}

TEST(SurfacePoint, CopiesOwnTheirThirdDerivatives) {
  SplineCase s(pointeval_fixture::wavy_bicubic(true));
  SurfacePoint a(&s.adaptor, 0.4, 0.4);
  a.evaluate(3);
  ASSERT_NE(a.third, nullptr);
  SurfacePoint b(a);
  ASSERT_NE(b.third, nullptr);
  // The array is held by pointer, so a copy needs its own: different addresses here, equal
  // contents on the next line.
  EXPECT_NE(b.third, a.third);
  EXPECT_EQ(distance(b.third[0], a.third[0]), 0.0);
  SurfacePoint c(&s.adaptor, 0.1, 0.1);
  c = a;
  EXPECT_NE(c.third, a.third);
  SurfacePoint plain(&s.adaptor, 0.2, 0.2);
  // Assigning from a point without third derivatives must drop the array that c took from a, and
  // level falls back to -1.
  c = plain;
  EXPECT_EQ(c.third, nullptr);
  EXPECT_EQ(c.level, -1);
  // Setting parameters only records them; nothing is evaluated yet.
  c.set_param(0.5, 0.5);
  EXPECT_EQ(c.level, -1);
}

}  // namespace
