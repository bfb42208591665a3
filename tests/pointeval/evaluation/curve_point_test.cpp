/*
 * Checks points on a curve and the samples taken along it, on lines, circles and cubic splines
 * whose answers can be worked out by hand. Each test builds a curve definition, wraps it with a
 * parameter range in a CurveAdaptor, and then either places a CurvePoint at one parameter or asks
 * the adaptor for a whole array of them. The adaptor holds the address of the definition, so the
 * definition is declared first and outlives it. A point's derivatives are read only after a call
 * that computes them.
 */
#include "pointeval/evaluation/curve_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"

namespace {

double length(const Vector3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Both vectors must be non-zero: a zero length makes this 0/0, and the NaN fails every comparison
// made with it.
double cosine(const Vector3 &a, const Vector3 &b) {
  return (a.x * b.x + a.y * b.y + a.z * b.z) / (length(a) * length(b));
}

// The planar cubic Bezier (0,0) (1,1) (0,1) (1,0): its derivative vanishes at t = 1/2, where the
// tangent turns back on itself.
SplineCurveData *cusp_cubic() {
  const double points[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  const double boundaries[2] = {0.0, 1.0};
  return SplineCurveData::make(spl_curve_from_arrays(3, 0, 3, 1, 1, 0, points, boundaries),
                               CLOSURE_OPEN);
}

// The samples, owned here.
struct Samples {
  explicit Samples(CurveAdaptor &adaptor) : points(adaptor.sample_by_turning(&count)) {}
  // The array is released with free in the destructor, so a copy would release it twice.
  Samples(const Samples &) = delete;
  Samples &operator=(const Samples &) = delete;
  ~Samples() { std::free(points); }
  // Must stay declared before points. Members are initialised in declaration order, so in the
  // other order this zero would overwrite the count that sample_by_turning has just stored.
  int count = 0;
  CurvePoint *points;
};

TEST(CurvePoint, ThirdDerivativesOnlyFromExactSplines) {
  const Point3 root(1, 2, 3);
  const UnitVector3 direction(0, 0.6, 0.8);
  const LineDef line(&root, &direction, 1.0);
  CurveAdaptor on_line(&line, 0.0, 5.0);
  CurvePoint p(&on_line, 2.0);
  // The return value is the derivative order reached, not the one asked for: a line stops at 2 and
  // leaves the third derivative at zero.
  EXPECT_EQ(p.evaluate(3), 2);
  EXPECT_EQ(p.level, 2);
  EXPECT_EQ(length(p.third), 0.0);
  EXPECT_LT(distance(p.position, Point3(1, 3.2, 4.6)), 1e-15);
  // Asking for less than is already there returns the order asked for, not the 2 reached before.
  EXPECT_EQ(p.evaluate(0), 0);
  EXPECT_EQ(p.evaluate(1), 1);

  const SplineCurveDef spline(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr,
                              nullptr);
  CurveAdaptor on_spline(&spline, 0.0, 1.0);
  CurvePoint q(&on_spline, 0.3);
  EXPECT_EQ(q.evaluate(3), 3);
  EXPECT_GT(length(q.third), 1e-3);
}

TEST(CurvePoint, TheUnitTangentTurnsByTheSpeedOverTheRadius) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  const SplineCurveDef unit_circle(spline_fixture::periodic_circle(), 0.0, nullptr, nullptr,
                                   nullptr, nullptr);
  struct Case {
    const CurveDef *curve;
    double radius;
  };
  for (const Case &c : {Case{&circle, 2.0}, Case{&unit_circle, 1.0}}) {
    CurveAdaptor adaptor(c.curve, -3.0, 3.0);
    for (const double t : {-2.5, -0.4, 0.0, 1.3, 2.9}) {
      SCOPED_TRACE(t);
      CurvePoint p(&adaptor, t);
      Vector3 dt;
      p.tangent_derivative(dt);
      // For a unit tangent T, |dT/dt| is speed times curvature, here |C'| / radius, whatever the
      // parametrisation. The first derivative is read without a separate evaluate, so
      // tangent_derivative has to fill it too.
      EXPECT_NEAR(length(dt), length(p.first) / c.radius, 1e-12);
      // A vector of constant length has a derivative perpendicular to itself.
      EXPECT_NEAR(cosine(dt, p.first), 0.0, 1e-12);
    }
  }
}

TEST(CurvePoint, ParametersComeIntoThePeriod) {
  const SplineCurveDef circle(spline_fixture::periodic_circle(), 0.0, nullptr, nullptr, nullptr,
                              nullptr);
  CurveAdaptor adaptor(&circle, -std::numbers::pi, std::numbers::pi);
  const double period = 2 * std::numbers::pi;
  struct Case {
    double t, expected;
  };
  // The first case starts at -4 pi and comes to 0 after two periods are added; the second starts
  // at 5.5 pi and comes to -0.5 pi after three are taken off.
  const Case cases[] = {{-std::numbers::pi - 1.5 * period, -std::numbers::pi + 0.5 * period},
                        {std::numbers::pi + 2.25 * period, -std::numbers::pi + 0.25 * period},
                        {0.7, 0.7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    const CurvePoint p(&adaptor, c.t);
    EXPECT_NEAR(p.param_in_period(), c.expected, 1e-12);
    // The reduced parameter is only returned; the point keeps the one it was given.
    EXPECT_EQ(p.t, c.t);
  }
  const SplineCurveDef open(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveAdaptor on_open(&open, 0.0, 1.0);
  // Without a period the parameter comes back as it is, even outside the range 0 to 1.
  EXPECT_EQ(CurvePoint(&on_open, 3.5).param_in_period(), 3.5);
}

TEST(CurveAdaptor, SamplesTurnByBoundedAngles) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 along(1, 0, 0);
  const LineDef line(&origin, &along, 1.0);
  CurveAdaptor on_line(&line, -2.0, 3.0);
  {
    Samples s(on_line);
    // A straight line never turns, so its two ends are enough.
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(s.points[0].t, -2.0);
    EXPECT_EQ(s.points[1].t, 3.0);
  }
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const EllipseDef circle(&origin, &normal, &major, 1.0);
  const SplineCurveDef cubic(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr,
                             nullptr);
  const SplineCurveDef cusp(cusp_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    const char *name;
    const CurveDef *curve;
    double low, high;
    bool smooth;
  };
  const Case cases[] = {{"circle", &circle, 0.0, 2 * std::numbers::pi, true},
                        {"cubic", &cubic, 0.0, 1.0, true},
                        {"cusp", &cusp, 0.0, 1.0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurveAdaptor adaptor(c.curve, c.low, c.high);
    Samples s(adaptor);
    ASSERT_GE(s.count, 2);
    EXPECT_EQ(s.points[0].t, c.low);
    EXPECT_EQ(s.points[s.count - 1].t, c.high);
    for (int i = 1; i < s.count; ++i) {
      EXPECT_GT(s.points[i].t, s.points[i - 1].t);
      // Without a kink neighbouring tangents turn by no more than the accepted angle.
      if (c.smooth) {
        // Cosine falls as the angle grows, so this bounds the turn below 0.3 radians. The cusp is
        // left out because its tangent reverses at t = 1/2, however close the samples are.
        EXPECT_GT(cosine(s.points[i].first, s.points[i - 1].first), std::cos(0.3));
      }
    }
    if (c.smooth) {
      EXPECT_GT(s.count, 10);
    }
  }
  // Every inner knot of a spline is a sample.
  CurveAdaptor on_cubic(&cubic, 0.0, 1.0);
  Samples s(on_cubic);
  const SplCurve *curve = cubic.spline()->curve;
  double knots[16];
  // n spans have n + 1 knots, so 15 spans just fill the array; the check has to come before the
  // knots are written.
  ASSERT_LE(curve->span_count, 15);
  spl_curve_get_span_knots(curve, knots);
  for (int k = 1; k < curve->span_count; ++k) {
    SCOPED_TRACE(knots[k]);
    bool found = false;
    // The match is exact on purpose: a sample merely near the knot does not count.
    for (int i = 0; i < s.count; ++i) found = found || s.points[i].t == knots[k];
    EXPECT_TRUE(found);
  }
}

TEST(CurveAdaptor, AssignmentTakesCurveAndRange) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 along(1, 0, 0);
  const LineDef line(&origin, &along, 1.0);
  const CurveAdaptor source(&line, -1.0, 4.0);
  CurveAdaptor target;
  EXPECT_EQ(target.curve, nullptr);
  target = source;
  // The same address, not a copy of the line: source and target share one curve.
  EXPECT_EQ(target.curve, &line);
  EXPECT_EQ(target.range.low, -1.0);
  EXPECT_EQ(target.range.high, 4.0);
}

}  // namespace
