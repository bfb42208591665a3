#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "pointeval/curve_surface_search/boundary_curve_surface_relation.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"

using csi_fixture::CurveSurfacePair;

namespace {

// The Bezier curve of the degree through samples of f at t = k / degree: exact when f is a
// polynomial of at most that degree (the Bernstein collocation system solved by elimination).
SplineCurveData *bezier_through(int degree, const std::function<Point3(double)> &f) {
  const int n = degree + 1;
  std::vector<double> m(n * n);
  std::vector<Point3> rhs(n);
  for (int k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) / degree;
    for (int i = 0; i < n; ++i) {
      double b = std::pow(t, i) * std::pow(1.0 - t, degree - i);
      for (int j = 1; j <= i; ++j) b *= static_cast<double>(degree - i + j) / j;
      m[k * n + i] = b;
    }
    rhs[k] = f(t);
  }
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(m[r * n + c]) > std::fabs(m[pivot * n + c])) pivot = r;
    for (int j = 0; j < n; ++j) std::swap(m[c * n + j], m[pivot * n + j]);
    std::swap(rhs[c], rhs[pivot]);
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      const double q = m[r * n + c] / m[c * n + c];
      for (int j = 0; j < n; ++j) m[r * n + j] -= q * m[c * n + j];
      rhs[r] = Point3(rhs[r].x - q * rhs[c].x, rhs[r].y - q * rhs[c].y, rhs[r].z - q * rhs[c].z);
    }
  }
  std::vector<Point3> points(n);
  for (int i = 0; i < n; ++i) {
    const double d = m[i * n + i];
    points[i] = Point3(rhs[i].x / d, rhs[i].y / d, rhs[i].z / d);
  }
  std::vector<double> knots(2 * n);
  for (int i = 0; i < n; ++i) knots[n + i] = 1.0;
  return SplineCurveData::from_arrays(degree, 0, 0, 0, n, points.data(), nullptr, 0.0, 2 * n,
                                      knots.data(), g_direction_tolerance, nullptr);
}

Point3 surface_at(const SplineSurfaceDef &surface, double u, double v) {
  Point3 p;
  return SplineSurfaceData::point_at(p, Param2(u, v), surface.spline());
}

struct Track {
  double u1, v1, u2, v2;
};

TEST(ParameterTrack, CurvesOnSurfacesGiveTheirParameterDerivatives) {
  struct Case {
    const char *name;
    std::function<SplineSurfaceData *()> surface;
    // The curve's foot parameters and their derivatives at t.
    std::function<Param2(double)> foot;
    std::function<Track(double)> track;
    int degree;  // of the polynomial curve t -> S(foot(t))
  };
  const auto net = [](int i, int j) { return 0.3 * std::sin(1.0 + 2.0 * i) * std::cos(0.5 + j); };
  const Case cases[] = {
      {"the iso line u = 0.35 parameterised by v",
       [&] { return csi_fixture::height_patch(1, 1, net); },
       [](double t) { return Param2(0.35, t); },
       [](double) { return Track{0.0, 1.0, 0.0, 0.0}; }, 3},
      {"u linear and v quadratic in t",
       [&] { return csi_fixture::height_patch(1, 1, net); },
       [](double t) { return Param2(0.1 + 0.6 * t, 0.2 + 0.3 * t + 0.3 * t * t); },
       [](double t) { return Track{0.6, 0.3 + 0.6 * t, 0.0, 0.6}; }, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineSurfaceDef surface(c.surface());
    std::unique_ptr<SurfaceAdaptor> adaptor(make_surface_adaptor(&surface, nullptr));
    SplineCurveDef curve(bezier_through(c.degree,
                                        [&](double t) {
                                          const Param2 uv = c.foot(t);
                                          return surface_at(surface, uv.u, uv.v);
                                        }),
                         0.0, nullptr, nullptr, nullptr, nullptr);
    CurveAdaptor curve_adaptor(&curve, 0.0, 1.0);
    for (const double t : {0.1, 0.37, 0.5, 0.82}) {
      SCOPED_TRACE(t);
      CurvePoint cp(&curve_adaptor, t);
      SurfacePoint sp(adaptor.get(), c.foot(t));
      ParamVec2 first;
      ParamVec2 second;
      ASSERT_EQ(surface_parameter_track(&cp, &sp, &first, &second), 2);
      const Track e = c.track(t);
      EXPECT_NEAR(first.du, e.u1, 1e-8);
      EXPECT_NEAR(first.dv, e.v1, 1e-8);
      EXPECT_NEAR(second.du, e.u2, 1e-7);
      EXPECT_NEAR(second.dv, e.v2, 1e-7);
    }
  }
}

// The same against the finite differences of the foot parameters of a curve on a rational
// bicubic, the feet found by projection.
TEST(ParameterTrack, AgreesWithFiniteDifferencesOfTheFeet) {
  SplineSurfaceDef surface(pointeval_fixture::wavy_bicubic(true));
  std::unique_ptr<SurfaceAdaptor> adaptor(make_surface_adaptor(&surface, nullptr));
  // A curve near the surface: the track of its foot points is what the relation follows.
  const auto foot = [](double t) { return Param2(0.2 + 0.5 * t, 0.3 + 0.2 * t + 0.3 * t * t); };
  std::vector<Point3> samples;
  for (int k = 0; k <= 40; ++k) {
    const Param2 uv = foot(k / 40.0);
    samples.push_back(surface_at(surface, uv.u, uv.v));
  }
  double error = 0.0;
  SplineCurveData *data =
      SplineCurveData::interpolate(static_cast<int>(samples.size()), samples.data(), nullptr,
                                   nullptr, 0.0, &error);
  SplineCurveData::map_range(0.0, 1.0, data);
  SplineCurveDef curve(data, 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveAdaptor curve_adaptor(&curve, 0.0, 1.0);
  const auto foot_of = [&](double t) {
    CurvePoint cp(&curve_adaptor, t);
    cp.evaluate(0);
    SurfacePoint sp(adaptor.get(), foot(t));
    EXPECT_EQ(sp.foot_point_newton(cp.position), 1);
    return sp.uv;
  };
  constexpr double h = 1e-4;
  for (const double t : {0.25, 0.5, 0.7}) {
    SCOPED_TRACE(t);
    CurvePoint cp(&curve_adaptor, t);
    cp.evaluate(0);
    SurfacePoint sp(adaptor.get(), foot_of(t));
    ParamVec2 first;
    ParamVec2 second;
    ASSERT_EQ(surface_parameter_track(&cp, &sp, &first, &second), 2);
    const Param2 a = foot_of(t - h);
    const Param2 m = foot_of(t);
    const Param2 b = foot_of(t + h);
    EXPECT_NEAR(first.du, (b.u - a.u) / (2 * h), 1e-5);
    EXPECT_NEAR(first.dv, (b.v - a.v) / (2 * h), 1e-5);
    // The curve lies within about 1e-6 of the surface, whose curvature turns that into a
    // small disagreement in the second derivatives.
    EXPECT_NEAR(second.du, (b.u - 2 * m.u + a.u) / (h * h), 2e-2);
    EXPECT_NEAR(second.dv, (b.v - 2 * m.v + a.v) / (h * h), 2e-2);
  }
}

// At the apex of a spline cone (u = 0 collapses) a curve t -> S(t, v0 + c t) leaves along the
// meridian v0: the limits give u' = 1, v' = c and u'' = v'' = 0.
TEST(ParameterTrack, LimitsAtTheApexOfASplineCone) {
  SplineSurfaceDef surface(pointeval_fixture::spline_cone(false));
  std::unique_ptr<SurfaceAdaptor> adaptor(make_surface_adaptor(&surface, nullptr));
  for (const double c : {0.0, 0.4, -0.7}) {
    SCOPED_TRACE(c);
    constexpr double v0 = 0.4;
    SplineCurveDef curve(bezier_through(4,
                                        [&](double t) { return surface_at(surface, t, v0 + c * t); }),
                         0.0, nullptr, nullptr, nullptr, nullptr);
    CurveAdaptor curve_adaptor(&curve, 0.0, 1.0);
    CurvePoint cp(&curve_adaptor, 0.0);
    SurfacePoint apex(adaptor.get(), Param2(0.0, 0.9));
    ASSERT_EQ(apex.classify(), SURFACE_POINT_U_LOW_SIDE);
    ParamVec2 first;
    ParamVec2 second;
    ASSERT_EQ(surface_parameter_track(&cp, &apex, &first, &second), 2);
    EXPECT_NEAR(apex.uv.v, v0, 1e-8);  // turned to the curve's meridian
    EXPECT_NEAR(first.du, 1.0, 1e-8);
    EXPECT_NEAR(first.dv, c, 1e-7);
    EXPECT_NEAR(second.du, 0.0, 1e-7);
    EXPECT_NEAR(second.dv, 0.0, 1e-6);
  }
}

// The boundary relation of the side v = 0 along a line crossing it: its value is the signed
// distance of the foot from the side's line, its slope the track across the side.
TEST(BoundaryCurveSurfaceRelation, SignedDistanceFromASide) {
  CurveSurfacePair pair(csi_fixture::spline_line(Point3(0.3, -0.2, 0.0), Point3(0.5, 0.6, 0.0)),
                        csi_fixture::plane_patch(2, 2));
  auto *spline = static_cast<SplineSurfaceAdaptor *>(pair.surface_adaptor.get());
  const int index = spline->index_of_side(BOX_SIDE_V_LOW);
  ASSERT_GE(index, 0);
  LinearParamMap *side = spline->boundary(index);
  ASSERT_NE(side, nullptr);
  BoundaryCurveSurfaceRelation relation(side, &pair.curve_adaptor);
  // Which side of the line is positive follows the side's direction sense; it is the same sense
  // for every sample.
  double sense = 0.0;
  for (const double t : {0.8, 0.3, 0.5, 1.0}) {
    SCOPED_TRACE(t);
    CurvePoint cp(&pair.curve_adaptor, t);
    SurfacePoint sp(pair.surface_adaptor.get(), Param2(0.3 + 0.2 * t, -0.2 + 0.8 * t));
    const PointRecord *r = relation.evaluate_pair(&cp, &sp);
    ASSERT_NE(r, nullptr);
    // v = -0.2 + 0.8 t off the line v = 0.
    if (sense == 0.0) sense = r->value > 0.0 ? 1.0 : -1.0;
    EXPECT_NEAR(r->value, sense * (-0.2 + 0.8 * t), 1e-12);
    EXPECT_NEAR(r->first, sense * 0.8, 1e-12);
    EXPECT_NEAR(r->second, 0.0, 1e-12);
  }
}

}  // namespace
