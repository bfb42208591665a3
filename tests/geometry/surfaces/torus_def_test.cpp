// The torus's own facts: closed-form points, normals and curvatures, ring, horn and spindle tori,
// iso-circles, boxes, and the refusal of a shear or an axis without direction.

#include "geometry/surfaces/torus_def.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "geometry/curves/curve_def.h"
#include "surface_test_support.h"

namespace {

using surface_test::at;
using surface_test::expect_point_near;
using surface_test::expect_vector_near;

constexpr double PI = std::numbers::pi;
// For results with a closed form and sizes near 1. Checks that go through derivatives or through a
// vanishing radius use wider bounds.
constexpr double TIGHT = 1e-12;
// Named objects, because the constructors take the centre and the axis by address.
const Point3 k_origin(0, 0, 0);
const Vector3 k_z(0, 0, 1);

// u turns around the tube and v about the axis. The distance from the axis is 3 + cos u, so u = 0
// gives 4, and u = pi / 2 gives 3 at height 1. A negative minor radius keeps the same points but
// turns the normal inwards and changes the handedness.
TEST(TorusDef, ClosedFormPointsNormalsAndSense) {
  struct Case {
    double minor;
    double normal_x;
    int left_handed;
  };
  const Case cases[] = {{1.0, 1.0, 1}, {-1.0, -1.0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.minor);
    const TorusDef torus(&k_origin, &k_z, 3.0, c.minor);
    expect_point_near(at(torus, 0, 0), Point3(4, 0, 0), TIGHT);
    expect_point_near(at(torus, PI / 2, 0), Point3(3, 0, 1), TIGHT);
    expect_point_near(at(torus, 0, PI / 2), Point3(0, 4, 0), TIGHT);
    UnitVector3 n;
    const Point3 p(4, 0, 0);
    torus.normal_at_point(&n, &p, nullptr);
    expect_vector_near(n, Vector3(c.normal_x, 0, 0), TIGHT);
    EXPECT_EQ(torus.is_left_handed(), c.left_handed);
    EXPECT_EQ(torus.is_periodic_u(), 1);
    EXPECT_NEAR(torus.period_u(), 2 * PI, TIGHT);
  }
}

TEST(TorusDef, TheTwoCurvatures) {
  const TorusDef torus(&k_origin, &k_z, 3.0, 1.0);
  double k1, k2;
  const Point3 outer(4, 0, 0);
  torus.curvatures_at_point(&outer, nullptr, &k1, nullptr, &k2, nullptr);
  EXPECT_NEAR(k1, 1.0, TIGHT);
  // At the outer equator u = 0, so cos u / (3 + cos u) is 1 / 4.
  EXPECT_NEAR(k2, 0.25, TIGHT);
  // Around the tube 1/r; about the axis cos u / (R0 + r cos u), from the base's derivatives too.
  for (double u : {-2.5, -0.4, 1.0, 2.0}) {
    const Param2 uv(u, 0.7);
    torus.curvatures_at_param(&uv, nullptr, &k1, nullptr, &k2);
    EXPECT_NEAR(k1, 1.0, TIGHT);
    EXPECT_NEAR(k2, std::cos(u) / (3 + std::cos(u)), TIGHT);
    double d1, d2;
    // The qualified name bypasses the torus's own override and runs the general method of the
    // base. The two results are sorted before comparing, so the order in which the base reports
    // them does not matter.
    torus.SurfaceDef::curvatures_at_param(&uv, nullptr, &d1, nullptr, &d2);
    const double lo = std::fmin(d1, d2), hi = std::fmax(d1, d2);
    EXPECT_NEAR(lo, std::fmin(k1, k2), 1e-9);
    EXPECT_NEAR(hi, std::fmax(k1, k2), 1e-9);
  }
  // Across the tube direction: the circle about the axis; across that circle: 1 / r.
  const UnitVector3 around_tube(0, 0, 1), about_axis(0, 1, 0);
  EXPECT_NEAR(torus.curvature_across_at_point(&outer, &around_tube, nullptr), 0.25, TIGHT);
  EXPECT_NEAR(torus.curvature_across_at_point(&outer, &about_axis, nullptr), 1.0, TIGHT);
}

TEST(TorusDef, AnglesComeOutInTheirPrincipalRange) {
  const TorusDef torus(&k_origin, &k_z, 3.0, 1.0);
  Param2 uv;
  const Point3 p(0, -4, 0);
  torus.param_of_point(&uv, &p, nullptr);
  // The point lies at three quarters of a turn, and the angle comes back as -pi / 2 rather than 3
  // pi / 2.
  EXPECT_NEAR(uv.v, -PI / 2, TIGHT);
  EXPECT_NEAR(uv.u, 0, TIGHT);
}

TEST(TorusDef, SpindleAndHornTori) {
  // The tube is wider than the major radius, so the surface meets its axis. With R = 1 and r = 2
  // the apex height is sqrt(4 - 1), and u ends where 1 + 2 cos u = 0, at 2 pi / 3. Ending there, u
  // is neither closed nor periodic.
  const TorusDef spindle(&k_origin, &k_z, 1.0, 2.0);
  EXPECT_NEAR(spindle.apex_height(), std::sqrt(3.0), TIGHT);
  Interval range;
  spindle.u_range(&range, nullptr);
  EXPECT_NEAR(range.high, 2 * PI / 3, TIGHT);
  EXPECT_NEAR(range.low, -2 * PI / 3, TIGHT);
  EXPECT_EQ(spindle.is_degenerate_at_u(range.high), 1);
  EXPECT_EQ(spindle.is_degenerate_at_u(0.5), 0);
  EXPECT_EQ(spindle.is_periodic_u(), 0);
  EXPECT_EQ(spindle.is_closed_u(), 0);
  EXPECT_EQ(spindle.period_u(), 0.0);
  // At the apex the circle about the axis has shrunk to a point, so there is no curve to return.
  EXPECT_EQ(spindle.iso_curve_at_u(range.high), nullptr);
  expect_point_near(at(spindle, range.high, 0.3), Point3(0, 0, std::sqrt(3.0)), 1e-7);

  // The minor radius is larger by only half the resolution d, and the height is then about
  // sqrt(d): small, yet above zero.
  const TorusDef horn(&k_origin, &k_z, 1.0, 1.0 + g_resolution / 2);
  EXPECT_GT(horn.apex_height(), 0.0);
  EXPECT_LT(horn.apex_height(), 1e-3);

  // A major radius more negative than the tube is wide leaves no surface: finite answers.
  const TorusDef empty(&k_origin, &k_z, -5.0, 1.0);
  EXPECT_TRUE(std::isfinite(empty.apex_height()));
  empty.u_range(&range, nullptr);
  EXPECT_TRUE(std::isfinite(range.low) && std::isfinite(range.high));
}

TEST(TorusDef, IsoCirclesRunWithTheParameters) {
  const Point3 centre(1, 2, 3);
  const Vector3 axis = UnitVector3(1, -1, 2);
  const TorusDef torus(&centre, &axis, 4.0, 1.5);
  // Holding v leaves the tube circle, which runs with u; holding u leaves the circle about the
  // axis, which runs with v. The tilted axis and shifted centre make a wrong start point or
  // direction show.
  std::unique_ptr<CurveDef> tube(torus.iso_curve_at_v(0.9));
  std::unique_ptr<CurveDef> parallel(torus.iso_curve_at_u(-1.2));
  for (double t : {-2.0, 0.3, 1.4}) {
    Point3 p;
    expect_point_near(*tube->point_at(&p, t, 0, 0), at(torus, t, 0.9), 1e-12);
    expect_point_near(*parallel->point_at(&p, t, 0, 0), at(torus, -1.2, t), 1e-12);
  }
}

TEST(TorusDef, BoxesOfTheWholeTorus) {
  const TorusDef torus(&k_origin, &k_z, 3.0, 1.0);
  Box3 box;
  // A null region asks for the whole surface: 3 + 1 = 4 from the axis, and the tube's radius 1
  // above and below.
  torus.box_over(&box, nullptr, nullptr);
  EXPECT_NEAR(box.x.low, -4, TIGHT);
  EXPECT_NEAR(box.y.high, 4, TIGHT);
  EXPECT_NEAR(box.z.low, -1, TIGHT);
  EXPECT_NEAR(box.z.high, 1, TIGHT);
  // A spindle torus's region ending exactly at an extreme point's parameter holds that point.
  const TorusDef spindle(&k_origin, &k_z, 1.0, 2.0);
  // The largest x, 1 + 2 = 3, lies at u = 0 and v = 0, a corner of this region. Rounding at either
  // limit must not drop it from the box.
  const ParamBox region(Interval(0, 0.5), Interval(-PI, 0));
  spindle.box_over(&box, &region, nullptr);
  EXPECT_NEAR(box.x.high, 3, 1e-12);
}

TEST(TorusDef, AScaleDoublesBothRadiiAndAShearChangesNothing) {
  TorusDef torus(&k_origin, &k_z, 3.0, -1.0);
  Transform scale;
  transform_make_scaling(scale, 2);
  torus.transform(&scale);
  EXPECT_EQ(torus.major_radius, 6.0);
  EXPECT_EQ(torus.minor_radius, -2.0);
  // Copied after the scaling, so the last check compares with the state just before the refused
  // transform. The refusal must come before any field is changed.
  const TorusDef before(torus);
  Transform shear;
  transform_make_scaling_xyz(shear, 1, 2, 1);
  EXPECT_EQ(raised_code([&] { torus.transform(&shear); }), MSG_SURFACE_TORUS_SHEAR);
  EXPECT_EQ(torus.equals(&before), 1);
}

TEST(TorusDef, AnAxisWithoutDirectionIsRefused) {
  const Vector3 zero(0, 0, 0);
  // Constructing with a zero axis raises nothing; the refusal comes when a point is evaluated.
  TorusDef torus(&k_origin, &zero, 3.0, 1.0);
  Point3 p;
  const Param2 uv(0.2, 0.3);
  EXPECT_EQ(raised_code([&] { torus.point_at_param(&p, &uv); }), MSG_SURFACE_TORUS_ZERO_AXIS);
  const Point3 q(1, 2, 3);
  // Projection needs no reference direction: it is answered, finitely.
  torus.project_point(&q, &p, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Comparisons with NaN are false, so a check that only asks whether the length is too small
  // would let this axis through.
  torus.axis = UnitVector3::from_unit_components(nan, 0, 0);
  EXPECT_EQ(raised_code([&] { torus.point_at_param(&p, &uv); }), MSG_SURFACE_TORUS_ZERO_AXIS);
}

TEST(TorusDef, OnTheAxis) {
  const TorusDef spindle(&k_origin, &k_z, 1.0, 2.0);
  const Point3 apex(0, 0, std::sqrt(3.0));
  UnitVector3 n;
  spindle.normal_at_point(&n, &apex, nullptr);
  // Every circle about the axis meets in the apex, so the plain query gives a null normal, while
  // the safe one answers with the axis direction, pointing away from the centre.
  EXPECT_TRUE(n.is_null());
  spindle.safe_normal_at_point(&n, &apex, nullptr);
  expect_vector_near(n, Vector3(0, 0, 1), TIGHT);
  double k2 = -1;
  spindle.curvatures_at_point(&apex, nullptr, nullptr, nullptr, &k2, nullptr);
  // The formula cos u / (R + r cos u) has a zero denominator at the apex, and the answer must
  // still be finite.
  EXPECT_TRUE(std::isfinite(k2));
}

}  // namespace
