#include <gtest/gtest.h>

#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/spline/curves/spline_test_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using namespace splgeom;

namespace {

// The distance from p to the surface by dense sampling and local refinement.
double sampled_distance(SplineSurfaceData *h, const Point3 &p) {
  Interval ru;
  Interval rv;
  surface_ranges(h, ru, rv);
  constexpr int N = 200;
  double best = 1e300;
  double bu = ru.low;
  double bv = rv.low;
  for (int i = 0; i <= N; ++i)
    for (int j = 0; j <= N; ++j) {
      const double u = ru.low + ru.length() * i / N;
      const double v = rv.low + rv.length() * j / N;
      const double d = distance(at(h, u, v), p);
      if (d < best) best = d, bu = u, bv = v;
    }
  double su = ru.length() / N;
  double sv = rv.length() / N;
  for (int k = 0; k < 60; ++k, su *= 0.5, sv *= 0.5)
    for (int a = -1; a <= 1; ++a)
      for (int b = -1; b <= 1; ++b) {
        const double u = std::fmin(std::fmax(bu + a * su, ru.low), ru.high);
        const double v = std::fmin(std::fmax(bv + b * sv, rv.low), rv.high);
        const double d = distance(at(h, u, v), p);
        if (d < best) best = d, bu = u, bv = v;
      }
  return best;
}

struct Surface {
  const char *name;
  SplineSurfaceData *(*make)();
};
const Surface SURFACES[] = {{"saddle", [] { return saddle_holder(); }},
                            {"sphere", [] { return sphere_holder(); }}};

TEST(SplineSurfaceInversion, PointsOnTheSurfaceGiveTheirParameters) {
  for (const Surface &s : SURFACES) {
    SCOPED_TRACE(s.name);
    SplineSurfaceData *h = s.make();
    Interval ru;
    Interval rv;
    surface_ranges(h, ru, rv);
    for (double fu : {0.15, 0.5, 0.8})
      for (double fv : {0.05, 0.4, 0.9}) {
        const double u = ru.low + fu * ru.length();
        const double v = rv.low + fv * rv.length();
        const Point3 P = at(h, u, v);
        Param2 uv;
        Point3 foot;
        SplineSurfaceData::invert_point(P, h, &foot, nullptr, nullptr, &uv);
        EXPECT_LT(distance(foot, P), g_resolution);
        EXPECT_LT(distance(at(h, uv.u, uv.v), P), g_resolution);
        // From its own parameters the iteration stops at once.
        const Param2 own(u, v);
        SplineSurfaceData::param_of_point(uv, P, h, &own);
        EXPECT_EQ(uv.u, u);
        EXPECT_EQ(uv.v, v);
        EXPECT_EQ(SplineSurfaceData::point_on_surface(P, 0.0, h, nullptr, nullptr), 1);
      }
    SplineSurfaceData::destroy(&h);
  }
}

TEST(SplineSurfaceInversion, PointsOffTheSurfaceGiveTheTrueClosestPoint) {
  const Point3 probes[] = {{0.3, 0.5, 0.4},  {0.8, 1.6, -0.3}, {1.3, 2.4, 0.2},
                           {-0.2, 1.0, 0.1}, {0.9, 0.9, 1.1},  {2.0, 0.4, -0.6}};
  for (const Surface &s : SURFACES) {
    SCOPED_TRACE(s.name);
    SplineSurfaceData *h = s.make();
    for (const Point3 &P : probes) {
      SCOPED_TRACE(P.x);
      Point3 foot;
      UnitVector3 normal;
      Param2 uv;
      SplineSurfaceData::invert_point(P, h, &foot, &normal, nullptr, &uv);
      EXPECT_LT(distance(P, foot), sampled_distance(h, P) + 1e-7);
      EXPECT_EQ(SplineSurfaceData::point_on_surface(P, 1e-3, h, nullptr, nullptr), 0);
    }
    SplineSurfaceData::destroy(&h);
  }
}

// Far above the saddle the surface curves towards the point; a foot is still found from any start,
// and without one it is the nearest point.
TEST(SplineSurfaceInversion, PointsFarAboveTheSaddleGiveTheTrueClosestPoint) {
  SplineSurfaceData *h = saddle_holder();
  const Point3 probes[] = {{0.390, -0.189, 3.918}, {0.5, -0.1, 4.0}, {0.2, 0.05, 4.2},
                           {0.7, 0.3, 3.5},        {0.6, 2.2, -3.9}, {0.45, 1.0, 4.0}};
  const Param2 starts[] = {{0.5, 1.0}, {0.0, 0.0}, {1.0, 2.0}};
  for (const Point3 &P : probes) {
    SCOPED_TRACE(testing::Message() << P.x << " " << P.y << " " << P.z);
    const double truth = sampled_distance(h, P);
    Point3 foot;
    Param2 uv;
    SplineSurfaceData::invert_point(P, h, &foot, nullptr, nullptr, &uv);
    EXPECT_LT(distance(P, foot), truth + 1e-7);
    EXPECT_LT(distance(at(h, uv.u, uv.v), foot), g_resolution);
    for (const Param2 &start : starts) {
      SCOPED_TRACE(testing::Message() << "start " << start.u << " " << start.v);
      // From a start the foot may be a local one, but an answer there must be.
      EXPECT_EQ(raised_code([&] { SplineSurfaceData::invert_point(P, h, &foot, nullptr, &start, &uv); }), 0);
      EXPECT_LT(distance(at(h, uv.u, uv.v), foot), g_resolution);
    }
  }
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfaceInversion, FailsHonestlyAtAPole) {
  SplineSurfaceData *h = sphere_holder(1.5);
  Interval ru;
  Interval rv;
  surface_ranges(h, ru, rv);
  // Straight above the north pole: the foot is the pole, where the surface has no normal.
  const Point3 above(0.0, 0.0, 2.5);
  const Param2 pole(ru.low, rv.low + 0.3 * rv.length());
  EXPECT_EQ(raised_code([&] {
              Param2 uv;
              SplineSurfaceData::invert_point(above, h, nullptr, nullptr, &pole, &uv);
            }),
            MSG_SPLINE_SURFACE_INVERSION_FAILED);
  // The pole itself truly converges.
  const Point3 on_pole = at(h, pole.u, pole.v);
  Param2 uv;
  Point3 foot;
  SplineSurfaceData::invert_point(on_pole, h, &foot, nullptr, &pole, &uv);
  EXPECT_LT(distance(foot, on_pole), g_resolution);
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfaceInversion, ParamComponentsOfTheTangents) {
  SplineSurfaceData *h = saddle_holder();
  const Param2 uv(0.35, 1.2);
  Vector3 d[2];
  SplineSurfaceData::evaluate(uv, h, nullptr, d, nullptr);
  ParamVec2 c;
  SplineSurfaceData::param_components(c, d[0], uv, h);
  EXPECT_NEAR(c.du, 1.0, 1e-12);
  EXPECT_NEAR(c.dv, 0.0, 1e-12);
  SplineSurfaceData::param_components(c, d[1], uv, h);
  EXPECT_NEAR(c.du, 0.0, 1e-12);
  EXPECT_NEAR(c.dv, 1.0, 1e-12);
  Vector3 n;
  vec3_cross(n, d[0], d[1]);
  ParamDir2 dir;
  SplineSurfaceData::param_direction(dir, n, uv, h);
  EXPECT_EQ(dir.du, 0.0);
  EXPECT_EQ(dir.dv, 0.0);
  SplineSurfaceData::destroy(&h);
}

}  // namespace
