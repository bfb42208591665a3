// The surface base: its defaults, the principal curvatures from derivatives, the evaluation count
// that calls the checkpoint, and the one-step wrap of periodic parameters.

#include "geometry/surfaces/surface_def.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/surfaces/sphere_def.h"
#include "runtime/messages/messages.h"
#include "surface_test_support.h"
#include "tests/geometry/surfaces/bare_surface_def.h"

namespace {

using surface_test::expect_vector_near;

constexpr double PI = std::numbers::pi;

// BareSurfaceDef stands for a kind that leaves the optional virtuals alone, so each value below
// comes from the base. The equality default answers 0 even for an object compared with itself, so
// a kind that wants to be matched must supply its own test.
TEST(SurfaceDef, AKindThatOverridesNothingOptionalGetsTheDefaults) {
  const BareSurfaceDef bare;
  EXPECT_EQ(bare.equals(&bare), 0);
  Box3 box;
  EXPECT_TRUE(bare.box_over(&box, nullptr, nullptr)->x.is_empty());
  EXPECT_TRUE(bare.box_within(&box, nullptr, nullptr)->x.is_empty());
  // With no limit the default box is empty. With a limit the limit itself comes back, which is why
  // the upper z is 3.0 here.
  const Box3 limit(Interval(0, 1), Interval(0, 2), Interval(0, 3));
  EXPECT_EQ(bare.box_within(&box, &limit, nullptr)->z.high, 3.0);
  EXPECT_EQ(bare.period_u(), 0.0);
  EXPECT_EQ(bare.period_v(), 0.0);
  EXPECT_EQ(bare.is_periodic_u() + bare.is_periodic_v() + bare.is_closed_u() + bare.is_closed_v(),
            0);
  EXPECT_EQ(bare.is_degenerate_at_u(0.0) + bare.is_degenerate_at_v(0.0), 0);
  EXPECT_EQ(bare.iso_curve_at_u(0.0), nullptr);
  EXPECT_EQ(bare.iso_curve_at_v(0.0), nullptr);
  EXPECT_EQ(bare.needs_param_curves(), 0);
  Param2 uv;
  const Point3 p(1, 2, 3);
  // The default inversion does not look for the point: it hands the guess back unchanged, here
  // (0.25, -4), and falls back to u = 0 when no guess is given.
  const Param2 guess(0.25, -4);
  bare.param_of_point(&uv, &p, &guess);
  EXPECT_EQ(uv.u, 0.25);
  EXPECT_EQ(uv.v, -4);
  bare.param_of_point(&uv, &p, nullptr);
  EXPECT_EQ(uv.u, 0.0);
  ParamBox region;
  EXPECT_TRUE(bare.param_box(&region, nullptr)->u.is_empty());
  NormalCone cone;
  bare.normal_cone(&cone, nullptr, 5, nullptr);
  expect_vector_near(cone.axis, g_x_axis, 0);
  EXPECT_EQ(cone.tag, 0);
  Point3 at;
  bare.point_at_param(&at, &guess);
  EXPECT_EQ(at.x, 0.0);
}

TEST(SurfaceDef, PrincipalCurvaturesOfAnOutwardSpherePatch) {
  // The sphere's u and v exchanged, so that Su x Sv points outwards.
  const Point3 centre(0, 0, 0);
  const SphereDef sphere(&centre, 3.0);
  const Param2 uv(0.4, 1.1);
  Vector3 d1[2], d2[3];
  sphere.evaluate(&uv, nullptr, d1, d2);
  // Exchanging u and v swaps the first derivatives and reverses the second ones. The mixed
  // derivative stays in the middle because it is the same in either order.
  const Vector3 swapped1[2] = {d1[1], d1[0]};
  const Vector3 swapped2[3] = {d2[2], d2[1], d2[0]};
  UnitVector3 dir1, dir2;
  double k1, k2;
  surface_principal_curvatures(swapped1, swapped2, &dir1, &k1, &dir2, &k2);
  EXPECT_NEAR(k1, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(k2, 1.0 / 3.0, 1e-12);
  // Both curvatures of a sphere are equal, so the second derivatives single out no direction. The
  // routine then has to settle on one, and the test fixes it as the normalised first derivative.
  UnitVector3 along;
  vec3_normalise(along, swapped1[0]);
  expect_vector_near(dir1, along, 1e-12);
}

TEST(SurfaceDef, PrincipalCurvaturesOfACylinderPatch) {
  // P(u, v) = (r cos u, r sin u, v): Su x Sv points outwards, so the curvature around is +1/r and
  // along 0.
  const double r = 2.0, u = 0.3;
  const Vector3 d1[2] = {Vector3(-r * std::sin(u), r * std::cos(u), 0), Vector3(0, 0, 1)};
  const Vector3 d2[3] = {Vector3(-r * std::cos(u), -r * std::sin(u), 0), Vector3(0, 0, 0),
                         Vector3(0, 0, 0)};
  UnitVector3 dir1, dir2;
  double k1, k2;
  surface_principal_curvatures(d1, d2, &dir1, &k1, &dir2, &k2);
  // Which of the two curvatures comes first is left open here, so they are sorted before
  // comparison. For r = 2 the pair is 0 and 0.5.
  const double lo = std::fmin(k1, k2), hi = std::fmax(k1, k2);
  EXPECT_NEAR(lo, 0.0, 1e-12);
  EXPECT_NEAR(hi, 1 / r, 1e-12);
  Vector3 cross;
  UnitVector3 n;
  // The two directions must form a right-handed pair with the outward normal. Had either one the
  // opposite sign, the dot product would be near -1 instead of 1.
  vec3_normalise(n, vec3_cross(cross, dir1, dir2));
  EXPECT_GT(vec3_dot(n, Vector3(std::cos(u), std::sin(u), 0)), 0.99);
}

int g_checkpoint_calls = 0;
// Counts its calls and returns 0, so evaluation carries on after the checkpoint.
int count_checkpoint() {
  ++g_checkpoint_calls;
  return 0;
}

TEST(SurfaceDef, TheCheckpointRunsOnceEveryIntervalPlusOneEvaluations) {
  // The interval, the callback and the evaluation count are globals shared with whatever else runs
  // in this process. The interval and the callback are saved here and put back at the end, or
  // later tests would go on calling this counter.
  const int saved_interval = g_checkpoint_interval;
  const CheckpointCallback saved = set_checkpoint_callback(&count_checkpoint);
  g_checkpoint_interval = 5;
  g_surface_eval_count = 0;
  g_checkpoint_calls = 0;
  const Point3 centre(0, 0, 0);
  const SphereDef sphere(&centre, 1.0);
  const Param2 uv(0.1, 0.2);
  Point3 p;
  // With an interval of 5, six evaluations pass without a call. The seventh makes the call, and
  // the count then reads 1 because that evaluation is already part of the next round.
  for (int i = 0; i < 6; ++i) sphere.evaluate(&uv, &p, nullptr, nullptr);
  EXPECT_EQ(g_checkpoint_calls, 0);
  sphere.evaluate(&uv, &p, nullptr, nullptr);
  EXPECT_EQ(g_checkpoint_calls, 1);
  EXPECT_EQ(g_surface_eval_count, 1);
  g_checkpoint_interval = saved_interval;
  set_checkpoint_callback(saved);
}

TEST(SurfaceDef, PeriodicParametersWrapInOneStep) {
  const Interval range(-PI, PI);
  struct Case {
    double value;
    bool accepted;
  };
  const Case cases[] = {{0.5, true},   {7.0, true},    {-7.0, true},
                        {1e300, true}, {-1e300, true}, {PI, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // For example, 7.0 comes out as 7 - 2 PI, about 0.717, and -7.0 as about -0.717. The huge
    // values would hang a loop that adds or subtracts one period at a time.
    const double w = surface_wrap_param(c.value, range, 2 * PI);
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_GT(w, range.low);
    EXPECT_LT(w, range.high + 1e-12);
    // At 1e300 the subtraction loses w completely, so comparing the two modulo the period would
    // mean nothing. Only the range is checked for such values.
    if (std::fabs(c.value) < 1e3) {
      EXPECT_NEAR(std::remainder(w - c.value, 2 * PI), 0, 1e-12);
    }
  }
  // A range shorter than a period may hold no image of the value: it comes out at or above the
  // range's upper end.
  EXPECT_GE(surface_wrap_param(0.0, Interval(1, 2), 2 * PI), 2.0);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // An infinite or undefined number is refused both as the value and as an end of the range, since
  // no count of periods could be computed from it.
  for (double bad : {inf, -inf, nan}) {
    EXPECT_EQ(raised_code([&] { surface_wrap_param(bad, range, 2 * PI); }),
              MSG_SURFACE_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(raised_code([&] { surface_wrap_param(0.0, Interval(-1, bad), 2 * PI); }),
              MSG_SURFACE_PARAM_OUT_OF_RANGE);
  }
  // A zero period would be a divisor of zero in the wrap, so it is refused as well.
  EXPECT_EQ(raised_code([&] { surface_wrap_param(0.0, range, 0.0); }),
            MSG_SURFACE_PARAM_OUT_OF_RANGE);
}

TEST(SurfaceDef, NormalCurvatureAlongATangent) {
  const Point3 centre(0, 0, 0);
  const SphereDef sphere(&centre, 2.0);
  const Point3 p(2, 0, 0);
  // The direction is tangent at p but has length sqrt(2). The expected 1/2 is the plain 1/r, so
  // the length of the direction must not scale the result.
  const Vector3 dir(0, 1, 1);
  EXPECT_NEAR(sphere.normal_curvature(&p, &dir, nullptr), 0.5, 1e-12);
}

}  // namespace
