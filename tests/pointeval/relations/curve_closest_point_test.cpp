/*
 * Checks curve_closest_point, which reports the nearest point of a bounded curve as a flag, a
 * distance and a parameter. Lines and circles are compared with answers worked out by hand, random
 * cubic splines with a brute-force sampler and, when KERNEL_TEST_OCCT_PROJECT is defined, with
 * OpenCASCADE's projection. The search and the sampler run on the same CurveAdaptor, so they share
 * one range and one parametrisation. The last test calls the curve definition's own foot-point
 * function directly.
 */
#include "pointeval/relations/curve_closest_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"
#include "tests/support/point_distance.h"
#include "tests/support/sanitized_build.h"

#ifdef KERNEL_TEST_OCCT_PROJECT
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace {

// inside is 1 when the nearest point is a foot strictly between the ends of the range and 0 when
// it is an end; distance and t describe that point in both cases.
struct Answer {
  int inside;
  double distance;
  double t;
};

Answer closest(CurveAdaptor &curve, const Point3 &p, double tolerance = g_resolution) {
  Answer a{};
  a.inside = curve_closest_point(&curve, &p, &a.distance, &a.t, tolerance);
  return a;
}

Point3 at(CurveAdaptor &curve, double t) {
  CurvePoint p(&curve, t);
  p.evaluate(0);
  return p.position;
}

// The nearest of n + 1 even samples, refined by golden-section search between its neighbours
// (the distance is unimodal there once the samples are dense).
Answer dense_nearest(CurveAdaptor &curve, const Point3 &p, int n) {
  const Interval &r = curve.range;
  const double h = r.length() / n;
  int best = 0;
  double best_d = distance(at(curve, r.low), p);
  for (int i = 1; i <= n; ++i) {
    const double d = distance(at(curve, r.low + i * h), p);
    // The strict comparison keeps the lowest parameter when samples tie.
    if (d < best_d) best_d = d, best = i;
  }
  // Clamped so that a best sample at an end gives a one-sided bracket: best = 0 searches from
  // r.low to r.low + h.
  double lo = std::fmax(r.low, r.low + (best - 1) * h), hi = std::fmin(r.high, r.low + (best + 1) * h);
  const double g = (std::sqrt(5.0) - 1.0) / 2.0;
  // Each pass keeps about 0.618 of the bracket, so 100 passes shrink it by a factor near 1e-21,
  // finer than a double can resolve.
  for (int k = 0; k < 100; ++k) {
    const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (distance(at(curve, a), p) < distance(at(curve, b), p)) {
      hi = b;
    } else {
      lo = a;
    }
  }
  const double t = 0.5 * (lo + hi);
  return Answer{t > r.low && t < r.high ? 1 : 0, distance(at(curve, t), p), t};
}

// A random cubic of the given number of spans: control points in the unit cube, span
// boundaries uneven.
struct RandomCubic {
  RandomCubic(std::mt19937 &random, int spans) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // A cubic with simple inner knots has spans + 3 control points, stored flat as x, y, z: two
    // spans give five points, so 15 numbers.
    for (int i = 0; i < spans + 3; ++i)
      for (int k = 0; k < 3; ++k) points.push_back(unit(random));
    boundaries.push_back(0.0);
    // Each span is 0.5 to 1.5 long, so the spans + 1 boundaries strictly increase.
    for (int i = 0; i < spans; ++i) boundaries.push_back(boundaries.back() + 0.5 + unit(random));
    curve = new SplineCurveDef(
        SplineCurveData::make(spl_curve_from_arrays(3, 0, 3, spans, 1, 0, points.data(),
                                                    boundaries.data()),
                              CLOSURE_OPEN),
        0.0, nullptr, nullptr, nullptr, nullptr);
  }
  // The destructor deletes curve, so a copied object would delete it a second time.
  RandomCubic(const RandomCubic &) = delete;
  RandomCubic &operator=(const RandomCubic &) = delete;
  ~RandomCubic() { delete curve; }

  std::vector<double> points;
  std::vector<double> boundaries;
  SplineCurveDef *curve;
};

TEST(CurveClosestPoint, LinesAndCircles) {
  const Point3 origin(0, 0, 0);
  // A unit direction makes t the signed distance from the origin along the line, so the expected
  // parameters can be read off the points.
  const UnitVector3 along(0.6, 0.8, 0);
  const LineDef line(&origin, &along, 1.0);
  const UnitVector3 up(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const EllipseDef circle(&origin, &up, &major, 1.0);
  struct Case {
    const char *name;
    const CurveDef *curve;
    double low, high;
    Point3 p;
    Answer expected;
  };
  const double s = std::sin(1.2), c = std::cos(1.2);
  // The first point is 2 along the line, 3 across it and 1 above it, so t = 2 and the distance is
  // sqrt(3 * 3 + 1 * 1) = sqrt(10). For the inner circle point the gap is 2 - 0.5 = 1.5 in the
  // plane and 2 in height, which gives 2.5.
  const Case cases[] = {
      // Beside the middle of a segment: the foot of the perpendicular.
      {"line, beside", &line, -1.0, 4.0, Point3(0.6 * 2 - 0.8 * 3, 0.8 * 2 + 0.6 * 3, 1.0),
       {1, std::sqrt(10.0), 2.0}},
      // On the segment.
      {"line, on", &line, -1.0, 4.0, Point3(0.6, 0.8, 0.0), {1, 0.0, 1.0}},
      // Beyond an end, and level with it: that end.
      {"line, beyond", &line, -1.0, 4.0, Point3(0.6 * 6, 0.8 * 6, 2.0), {0, std::sqrt(8.0), 4.0}},
      {"line, level with the low end", &line, -1.0, 4.0, Point3(-0.6 - 0.8, -0.8 + 0.6, 0.0),
       {0, 1.0, -1.0}},
      // Off a circle of radius 2, inside and outside, above the plane.
      {"circle, outside", &circle, 0.3, 5.0, Point3(3 * c, 3 * s, 1.0), {1, std::sqrt(2.0), 1.2}},
      {"circle, inside", &circle, 0.3, 5.0, Point3(0.5 * c, 0.5 * s, -2.0), {1, 2.5, 1.2}},
      {"circle, on", &circle, 0.3, 5.0, Point3(2 * c, 2 * s, 0.0), {1, 0.0, 1.2}},
      // Nearest a point of the circle outside the range: the nearer end.
      {"circle, off the range", &circle, 0.3, 5.0, Point3(2.0, -0.1, 0.0),
       {0, distance(Point3(2.0 * std::cos(0.3), 2.0 * std::sin(0.3), 0), Point3(2.0, -0.1, 0)),
        0.3}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    CurveAdaptor adaptor(k.curve, k.low, k.high);
    for (const double tolerance : {g_resolution, 1e-4}) {
      SCOPED_TRACE(tolerance);
      const Answer a = closest(adaptor, k.p, tolerance);
      EXPECT_EQ(a.inside, k.expected.inside);
      // Near a foot off the curve the distance varies with the square of the parameter error, so
      // it is held to a tighter bound than t.
      EXPECT_NEAR(a.distance, k.expected.distance, tolerance == g_resolution ? 1e-10 : 1e-6);
      EXPECT_NEAR(a.t, k.expected.t, tolerance == g_resolution ? 1e-8 : 1e-3);
    }
  }
}

TEST(CurveClosestPoint, RandomCubicsAgreeWithDenseSampling) {
  std::mt19937 random(36);
  std::uniform_real_distribution<double> around(-0.5, 1.5);
  const int curves = sanitized_sample_count(40);
  for (int k = 0; k < curves; ++k) {
    // Cycles through one to six spans, so single-span curves without inner knots are covered too.
    RandomCubic cubic(random, 1 + k % 6);
    CurveAdaptor adaptor(cubic.curve, cubic.boundaries.front(), cubic.boundaries.back());
    for (int j = 0; j < 5; ++j) {
      SCOPED_TRACE(::testing::Message() << "curve " << k << ", point " << j);
      const Point3 p(around(random), around(random), around(random));
      const Answer a = closest(adaptor, p);
      const Answer truth = dense_nearest(adaptor, p, 2000);
      // The search may only be nearer (the sampling can miss a narrow well), and by no more
      // than the sampling's own error.
      EXPECT_LT(a.distance, truth.distance + 1e-12);
      EXPECT_NEAR(a.distance, truth.distance, 1e-9);
      // The returned distance has to belong to the returned parameter, not merely to a point close
      // by.
      EXPECT_NEAR(distance(at(adaptor, a.t), p), a.distance, 1e-15);
      if (a.inside == 0) {
        // Compared exactly: an end answer must carry the range bound itself, not a parameter that
        // converged towards it.
        EXPECT_TRUE(a.t == adaptor.range.low || a.t == adaptor.range.high);
      }
#ifdef KERNEL_TEST_OCCT_PROJECT
      // OpenCASCADE's projection gives only the feet of perpendiculars: when ours is one, its
      // nearest agrees.
      if (a.inside == 1) {
        // n counts boundaries, one more than the spans, so the spans + 3 poles are n + 2.
        // OpenCASCADE arrays are indexed from 1 here, hence the i + 1.
        const int n = static_cast<int>(cubic.boundaries.size());
        TColgp_Array1OfPnt poles(1, n + 2);
        for (int i = 0; i < n + 2; ++i)
          poles.SetValue(i + 1, gp_Pnt(cubic.points[3 * i], cubic.points[3 * i + 1],
                                       cubic.points[3 * i + 2]));
        TColStd_Array1OfReal knots(1, n);
        TColStd_Array1OfInteger multiplicities(1, n);
        for (int i = 0; i < n; ++i) {
          knots.SetValue(i + 1, cubic.boundaries[i]);
          // End knots of multiplicity 4 clamp the cubic to its end poles. With two spans the
          // multiplicities 4, 1, 4 add up to 9, which is 5 poles + degree 3 + 1 as the constructor
          // requires.
          multiplicities.SetValue(i + 1, i == 0 || i == n - 1 ? 4 : 1);
        }
        Handle(Geom_BSplineCurve) peer = new Geom_BSplineCurve(poles, knots, multiplicities, 3);
        GeomAPI_ProjectPointOnCurve projection(gp_Pnt(p.x, p.y, p.z), peer);
        // Must stop the test on failure, because the Lower... queries below need at least one
        // projection.
        ASSERT_GT(projection.NbPoints(), 0);
        EXPECT_NEAR(projection.LowerDistance(), a.distance, 1e-9);
        EXPECT_NEAR(projection.LowerDistanceParameter(), a.t, 1e-6);
      }
#endif
    }
  }
}

TEST(CurveClosestPoint, TheDefinitionsOwnFootPoint) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 up(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const EllipseDef circle(&origin, &up, &major, 1.0);
  struct Case {
    Interval range;
    Point3 p;
    int inside;
  };
  const double c = std::cos(1.2), s = std::sin(1.2);
  // The same point is used with three ranges, so its foot stays at t = 1.2, at distance sqrt(1 +
  // 1), and only the range decides the returned flag.
  const Case cases[] = {
      {Interval(0.3, 5.0), Point3(3 * c, 3 * s, 1.0), 1},
      {Interval(1.2, 5.0), Point3(3 * c, 3 * s, 1.0), 0},  // the foot at an end
      {Interval(0.3, 1.0), Point3(3 * c, 3 * s, 1.0), 0},  // beyond it
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.range.low);
    const BoundedCurve piece{&circle, k.range};
    double d = 0.0, t = 0.0;
    EXPECT_EQ(curve_def_closest_point_inside(&piece, &k.p, &d, &t), k.inside);
    // Distance and parameter are expected even when the result is 0: the function reports the foot
    // on the whole circle without clamping it to the range.
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(t, 1.2, 1e-12);
  }
}

}  // namespace
