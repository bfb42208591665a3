/*
 * Checks a cubic Hermite segment against curves whose points can be computed exactly. Two
 * subclasses pass end points, unit tangents and curvature vectors to set_ends in their
 * constructors, which leaves both tangent magnitudes at the chord length, and they answer
 * curve_point with the true curve near a parameter of the cubic. A test then calls
 * match_curvatures to choose magnitudes from the end curvatures, and measure_deviation or
 * refine_magnitudes to compare cubic and curve. Results are read from public members: M0 and M1
 * are the end derivatives, E the deviation vectors, n the bulge direction. Tests that skip
 * match_curvatures work from the chord-length magnitudes or set their own.
 */
#include "pointeval/local_models/hermite_segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "pointeval/evaluation/unset_value.h"

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

double length(const Vector3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
double dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 minus(const Vector3 &a, const Vector3 &b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3 times(double s, const Vector3 &v) { return Vector3(s * v.x, s * v.y, s * v.z); }
// The part of x across unit. The second argument must have length 1, because its projection is not
// divided by the squared length.
Vector3 perp(const Vector3 &x, const Vector3 &unit) { return minus(x, times(dot(x, unit), unit)); }
bool finite(const Vector3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A segment over the circle of radius r about the origin in the xy plane, from angle t0 to t1
// (counterclockwise); its curve point is the exact foot of the perpendicular from the cubic.
class CircleSegment : public HermiteSegment {
 public:
  // r is set in the initialiser list because at() and curvature() already read it while the
  // arguments of set_ends are computed.
  CircleSegment(double r_, double t0, double t1, double tolerance_) : r(r_) {
    set_ends(at(t0), tangent(t0), curvature(t0), at(t1), tangent(t1), curvature(t1), tolerance_);
  }
  Point3 at(double t) const { return Point3(r * std::cos(t), r * std::sin(t), 0); }
  static Vector3 tangent(double t) { return Vector3(-std::sin(t), std::cos(t), 0); }
  // Points from the circle to its centre with length 1/r, so r must not be zero. For r = 2 at t =
  // 0 this is (-0.5, 0, 0).
  Vector3 curvature(double t) const { return Vector3(-std::cos(t) / r, -std::sin(t) / r, 0); }

  void curve_point(Point3 &point, Vector3 &t, Vector3 *k, double s) override {
    // Counts evaluations of the curve, which lets the deviation tests see how many places a
    // measurement looked at. dense_deviation() works from the radius alone and leaves the count as
    // it is.
    ++samples;
    const Point3 h = point_at(s);
    // The nearest circle point lies on the ray from the origin through h, so the polar angle of h
    // is enough. The parameter s itself is not an angle and cannot be used as one.
    const double angle = std::atan2(h.y, h.x);
    point = at(angle);
    t = tangent(angle);
    if (k != nullptr) *k = curvature(angle);
  }
  // The largest distance between the cubic and the circle over dense samples.
  double dense_deviation() const {
    double worst = 0.0;
    for (int i = 0; i <= 2000; ++i) {
      const Point3 h = point_at(i / 2000.0);
      worst = std::max(worst, std::fabs(std::hypot(h.x, h.y) - r));
    }
    return worst;
  }
  double r;
  int samples = 0;
};

// A segment whose curve is the cubic itself moved by offset(s, a, b) along a fixed direction.
class OffsetSegment : public HermiteSegment {
 public:
  OffsetSegment(const Point3 &p0, const Vector3 &t0, const Vector3 &k0, const Point3 &p1, const Vector3 &t1,
                const Vector3 &k1, double tolerance_, Vector3 along_,
                std::function<double(double s, double a, double b)> offset_)
      : along(along_), offset(std::move(offset_)) {
    set_ends(p0, t0, k0, p1, t1, k1, tolerance_);
  }
  // Builds the point, unit tangent and curvature vector of cubic plus offset, with the offset's
  // derivatives taken by central differences. The offset is therefore also called at s - 1e-6 and
  // s + 1e-6, which lie just outside 0 to 1 at the ends, and it must be defined there.
  void curve_point(Point3 &point, Vector3 &t, Vector3 *k, double s) override {
    // The magnitudes are read afresh on each call, so an offset that depends on a and b follows
    // changes made by refine_magnitudes.
    const double a = length(M0), b = length(M1), e = 1e-6;
    const double f = offset(s, a, b);
    const double f1 = (offset(s + e, a, b) - offset(s - e, a, b)) / (2 * e);
    // Dividing by e * e multiplies rounding errors of the offset by 1e12, so the offset has to be
    // smooth and small for f2 to be of use.
    const double f2 = (offset(s + e, a, b) - 2 * f + offset(s - e, a, b)) / (e * e);
    const Point3 h = point_at(s);
    point = Point3(h.x + f * along.x, h.y + f * along.y, h.z + f * along.z);
    const Vector3 q1 = Vector3(derivative_at(s).x + f1 * along.x, derivative_at(s).y + f1 * along.y,
                               derivative_at(s).z + f1 * along.z);
    const Vector3 q2 = Vector3(second_derivative_at(s).x + f2 * along.x, second_derivative_at(s).y + f2 * along.y,
                               second_derivative_at(s).z + f2 * along.z);
    // t comes first because perp needs a unit vector. The curvature is then the part of q2 across
    // t divided by the squared speed, which makes it independent of how the curve is parametrised;
    // q1 must not vanish.
    t = times(1.0 / length(q1), q1);
    if (k != nullptr) *k = times(1.0 / dot(q1, q1), perp(q2, t));
  }
  Vector3 along;
  std::function<double(double, double, double)> offset;
};

const Vector3 X(1, 0, 0), Y(0, 1, 0), ZERO(0, 0, 0);

TEST(HermiteSegmentTest, QuarterCircleMatchesWithEqualMagnitudes) {
  // The radii span more than six powers of ten, and the tolerances scale with r, so an absolute
  // threshold inside the segment would show up at the small end.
  for (const double r : {1e-5, 0.5, 1.0, 40.0}) {
    SCOPED_TRACE(r);
    CircleSegment seg(r, 0, 90 * DEG, 1e-3 * r);
    EXPECT_EQ(seg.parallel, 0);
    // The arc bulges away from the centre, at every scale.
    EXPECT_NEAR(seg.n.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(seg.n.y, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(length(seg.M0), length(seg.C), 1e-12 * r);  // prepared: chord-length magnitudes
    seg.match_curvatures();
    // With equal magnitudes m the second derivative at the start, 6(P1 - P0) - 4 M0 - 2 M1, has
    // the component -6r + 2m across the tangent. Setting it to the curvature -1/r times m * m
    // gives m * m + 2rm - 6r * r = 0, whose positive root is (sqrt(7) - 1)r, about 1.646 for r =
    // 1.
    const double expected = (std::sqrt(7.0) - 1.0) * r;
    EXPECT_NEAR(length(seg.M0), expected, 1e-12 * r);
    EXPECT_NEAR(length(seg.M1), expected, 1e-12 * r);
    // Matching only chooses magnitudes. The deviation stays at the unset value until a measurement
    // is made.
    EXPECT_EQ(seg.measured_deviation, g_unset_double);
    const Point3 mid = seg.point_at(0.5);
    // For r = 1 the middle is (0.5 + m / 8, 0.5 + m / 8) with m = 1.6458, at distance 0.99804 from
    // the origin, so the cubic is off by about 0.00196.
    const double off = std::fabs(std::hypot(mid.x, mid.y) - r);
    EXPECT_LT(off, 0.01 * r);
    EXPECT_LT(off, 0.003 * r);  // about 0.2 per cent
    // The ends are reproduced with their tangents.
    const Point3 end = seg.point_at(1.0);
    EXPECT_NEAR(end.x, 0.0, 1e-12 * r);
    EXPECT_NEAR(end.y, r, 1e-12 * r);
  }
}

TEST(HermiteSegmentTest, EvaluationAgreesWithDifferences) {
  CircleSegment seg(2.0, 10 * DEG, 70 * DEG, 1e-3);
  seg.match_curvatures();
  const double e = 1e-5;
  for (const double s : {0.0, 0.3, 0.5, 0.9, 1.0}) {
    SCOPED_TRACE(s);
    // At s = 0 and s = 1 one of the two points lies outside the segment, so the evaluators have to
    // extend the cubic there instead of clamping the parameter.
    const Point3 a = seg.point_at(s - e), b = seg.point_at(s + e);
    const Vector3 numeric((b.x - a.x) / (2 * e), (b.y - a.y) / (2 * e), (b.z - a.z) / (2 * e));
    EXPECT_LT(length(minus(numeric, seg.derivative_at(s))), 1e-8);
    const Vector3 da = seg.derivative_at(s - e), db = seg.derivative_at(s + e);
    const Vector3 numeric2((db.x - da.x) / (2 * e), (db.y - da.y) / (2 * e), (db.z - da.z) / (2 * e));
    EXPECT_LT(length(minus(numeric2, seg.second_derivative_at(s))), 1e-8);
  }
  EXPECT_LT(length(minus(seg.derivative_at(0), seg.M0)), 1e-15);
  EXPECT_LT(length(minus(seg.derivative_at(1), seg.M1)), 1e-15);
}

TEST(HermiteSegmentTest, StraightDataGivesChordMagnitudes) {
  // The chord is (3, 0, 0), along both tangents. With both magnitudes equal to 3 the cubic runs
  // along it at constant speed, which is why x is exactly 1 + 3s below.
  OffsetSegment seg(Point3(1, 2, 3), X, ZERO, Point3(4, 2, 3), X, ZERO, 1e-3, Y,
                    [](double, double, double) { return 0.0; });
  seg.match_curvatures();
  EXPECT_EQ(seg.parallel, 1);
  EXPECT_DOUBLE_EQ(length(seg.M0), 3.0);
  EXPECT_DOUBLE_EQ(length(seg.M1), 3.0);
  for (const double s : {0.1, 0.5, 0.8}) {
    const Point3 p = seg.point_at(s);
    EXPECT_NEAR(p.x, 1 + 3 * s, 1e-14);
    EXPECT_NEAR(p.y, 2, 1e-14);
    EXPECT_NEAR(p.z, 3, 1e-14);
  }
}

TEST(HermiteSegmentTest, ParallelTangentsWithStartCurvature) {
  const Vector3 k0(0, 0.3, 0);
  OffsetSegment seg(Point3(0, 0, 0), X, k0, Point3(2, 0.5, 0), X, ZERO, 1e-3, Y,
                    [](double, double, double) { return 0.0; });
  EXPECT_EQ(seg.parallel, 1);
  seg.match_curvatures();
  const Vector3 c(2, 0.5, 0);
  // With parallel tangents neither M0 nor M1 adds to the second derivative across them, so at the
  // start 6c across the tangent must equal a * a * k0. Here c.k0 = 0.15 and k0.k0 = 0.09, giving a
  // = sqrt(10), below the cap of three chords. The straight end puts no condition on b, which
  // stays at the chord length.
  EXPECT_NEAR(length(seg.M0), std::sqrt(6 * dot(c, k0) / dot(k0, k0)), 1e-12);
  EXPECT_NEAR(length(seg.M1), length(c), 1e-12);
}

TEST(HermiteSegmentTest, OneStraightEndUsesTheCappedClosedForms) {
  const struct {
    const char *name;
    bool start_straight;
    double turn;  // angle between the tangents
    Vector3 chord, k;
  } cases[] = {
      {"straight start", true, 40 * DEG, {1, 0.3, 0}, {0.2, 0.5, 0}},
      {"straight start, capped", true, 3 * DEG, {1, 0.6, 0}, {0, 0.1, 0}},
      {"straight end", false, 40 * DEG, {1, 0.3, 0}, {0, -0.4, 0}},
      {"straight end, capped", false, 3 * DEG, {1, -0.6, 0}, {0, -0.1, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 t0 = X, t1(std::cos(c.turn), std::sin(c.turn), 0);
    // Curvature across its own tangent.
    const Vector3 k = perp(c.k, c.start_straight ? t1 : t0);
    const Point3 p1(c.chord.x, c.chord.y, c.chord.z);
    OffsetSegment seg(Point3(0, 0, 0), t0, c.start_straight ? ZERO : k, p1, t1, c.start_straight ? k : ZERO,
                      1e-3, Y, [](double, double, double) { return 0.0; });
    seg.match_curvatures();
    const double chord = length(c.chord), cap = 3 * chord;
    double a, b;
    if (c.start_straight) {
      // Zero curvature at the start requires 3c - b t1 to vanish across t0, which fixes b alone.
      // For the first case b = 0.9 / sin(40 degrees), about 1.40, and the cap is 3.13; in the
      // capped case 1.8 / sin(3 degrees) is about 34.4 against a cap of 3.50.
      b = 3 * length(perp(c.chord, t0)) / length(perp(t1, t0));
      const Vector3 q = perp(c.chord, t1);
      // The end condition, taken across t1, is 2a t0 - 6c = b * b * k, so a follows once b is
      // known. For a straight end the roles swap and the curvature term changes sign, because the
      // second derivative at the start is 6c - 4 M0 - 2 M1.
      a = length(Vector3(3 * q.x + 0.5 * b * b * k.x, 3 * q.y + 0.5 * b * b * k.y, 3 * q.z + 0.5 * b * b * k.z)) /
          length(perp(t0, t1));
    } else {
      a = 3 * length(perp(c.chord, t1)) / length(perp(t0, t1));
      const Vector3 q = perp(c.chord, t0);
      b = length(Vector3(3 * q.x - 0.5 * a * a * k.x, 3 * q.y - 0.5 * a * a * k.y, 3 * q.z - 0.5 * a * a * k.z)) /
          length(perp(t1, t0));
    }
    EXPECT_NEAR(length(seg.M0), std::min(a, cap), 1e-12);
    EXPECT_NEAR(length(seg.M1), std::min(b, cap), 1e-12);
    if (std::string(c.name).find("capped") != std::string::npos) {
      // Makes sure that these cases really go past the cap; otherwise the std::min above would
      // pass without testing it.
      EXPECT_GT(std::max(a, b), cap);
    }
  }
}

TEST(HermiteSegmentTest, GeneralCaseMatchesBothCurvatures) {
  // Arcs of the ellipse (2 cos t, sin t): unequal end curvatures, so the Newton solve runs; the
  // matched cubic has the ellipse's curvature vectors at both ends.
  auto point = [](double t) { return Point3(2 * std::cos(t), std::sin(t), 0); };
  auto tangent = [](double t) {
    const Vector3 d(-2 * std::sin(t), std::cos(t), 0);
    return times(1.0 / length(d), d);
  };
  auto curvature = [](double t) {
    const Vector3 d1(-2 * std::sin(t), std::cos(t), 0), d2(-2 * std::cos(t), -std::sin(t), 0);
    const Vector3 unit = times(1.0 / length(d1), d1);
    return times(1.0 / dot(d1, d1), perp(d2, unit));
  };
  const struct {
    double t0, t1;
  } arcs[] = {{0.2, 1.0}, {0.0, 0.6}, {0.5, 1.4}, {-0.3, 0.3}};
  for (const auto &arc : arcs) {
    SCOPED_TRACE(testing::Message() << arc.t0 << " to " << arc.t1);
    const Vector3 k0 = curvature(arc.t0), k1 = curvature(arc.t1);
    OffsetSegment seg(point(arc.t0), tangent(arc.t0), k0, point(arc.t1), tangent(arc.t1), k1, 1e-3, Y,
                      [](double, double, double) { return 0.0; });
    seg.match_curvatures();
    for (int end = 0; end < 2; ++end) {
      SCOPED_TRACE(end);
      // end serves both as the parameter, 0 or 1, and as the choice between k0 and k1. The
      // curvature is recomputed from the derivatives, so the check does not rely on the magnitudes
      // the solver reports.
      const Vector3 d1 = seg.derivative_at(end), d2 = seg.second_derivative_at(end);
      const Vector3 t = times(1.0 / length(d1), d1);
      const Vector3 kappa = times(1.0 / dot(d1, d1), perp(d2, t));
      // To the accuracy at which the solve stops (squared residuals below the resolution).
      EXPECT_LT(length(minus(kappa, end == 0 ? k0 : k1)), 1e-3 * length(end == 0 ? k0 : k1));
    }
  }
}

TEST(HermiteSegmentTest, AnyPerpendicular) {
  const struct {
    Vector3 in, out;
  } cases[] = {
      {{1, 2, 3}, {0, -3, 2}}, {{0, 0, 1}, {1, 0, 0}}, {{3, 1, 2}, {2, 0, -3}},
      {{1, 0, 0}, {0, 1, 0}},  {{2, 3, 1}, {-3, 2, 0}}, {{0, 0, 0}, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
    const Vector3 p = vec3_any_perpendicular(c.in);
    EXPECT_EQ(p.x, c.out.x);
    EXPECT_EQ(p.y, c.out.y);
    EXPECT_EQ(p.z, c.out.z);
    EXPECT_EQ(dot(p, c.in), 0.0);
  }
}

TEST(HermiteSegmentTest, DegenerateDataGiveNoNan) {
  const struct {
    const char *name;
    Point3 p1;
    Vector3 t0, k0, t1, k1;
  } cases[] = {
      {"zero chord", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {-1, 0, 0}},
      {"zero chord, straight", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
      {"parallel tangents", {1, 0.2, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}},
      {"opposite tangents", {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
      {"opposite, straight", {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {0, 0, 0}},
      {"tangents against the chord", {1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {0, 0, 0}},
      {"curvatures along the binormal", {1, 1, 0}, {1, 0, 0}, {0, 0, 2}, {0, 1, 0}, {0, 0, -2}},
      {"no equal-magnitude root", {1, 0, 0}, {0.6, 0.8, 0}, {0.8, -0.6, 0}, {0.6, -0.8, 0}, {-0.8, -0.6, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OffsetSegment seg(Point3(0, 0, 0), c.t0, c.k0, c.p1, c.t1, c.k1, 1e-3, Y,
                      [](double, double, double) { return 0.0; });
    seg.match_curvatures();
    const double chord = length(Vector3(c.p1.x, c.p1.y, c.p1.z));
    EXPECT_TRUE(finite(seg.M0) && finite(seg.M1));
    // The 1e-15 is room for rounding. With a zero chord the same bound forces both magnitudes down
    // to practically zero.
    EXPECT_LE(length(seg.M0), 3 * chord + 1e-15);
    EXPECT_LE(length(seg.M1), 3 * chord + 1e-15);
    if (chord > 0) {
      // Never a vanishing magnitude: the control points stay apart.
      EXPECT_GT(length(seg.M0), 0.0);
      EXPECT_GT(length(seg.M1), 0.0);
    } else {
      // Without a chord there is no bulge direction, and n must be the zero vector rather than the
      // NaN that dividing by a zero length would give.
      EXPECT_EQ(length(Vector3(seg.n)), 0.0);
    }
    Vector3 nv = seg.n;
    EXPECT_TRUE(finite(nv));
    for (const double s : {0.0, 0.5, 1.0}) {
      const Point3 p = seg.point_at(s);
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
  }
}

// --- deviation ---------------------------------------------------------------------------------

TEST(HermiteDeviationTest, ExactCircleIsWithinToleranceAtOnce) {
  CircleSegment seg(1.0, 0, 90 * DEG, 0.01);
  seg.match_curvatures();
  const double a = length(seg.M0);
  const double ratio = seg.refine_magnitudes();
  EXPECT_LT(ratio, 1.0);
  EXPECT_LT(seg.measured_deviation, seg.tolerance);
  EXPECT_EQ(length(seg.M0), a);  // nothing refined
  EXPECT_LE(seg.samples, 3);     // the middle, and the end intervals only when they need it
  // Measuring again gives the same answer.
  const double first = seg.measured_deviation;
  seg.measure_deviation();
  EXPECT_EQ(seg.measured_deviation, first);
}

TEST(HermiteDeviationTest, MeasuredDeviationAgreesWithDenseSampling) {
  const double r = 1000.0;
  for (const double degrees : {10.0, 20.0, 30.0, 45.0, 60.0, 90.0}) {
    // A loose tolerance bounds from the middle sample alone; one just above the middle deviation
    // makes the end intervals subdivide.
    for (const double loose : {true, false}) {
      SCOPED_TRACE(testing::Message() << degrees << (loose ? " loose" : " tight"));
      // The probe supplies the true deviation first, because the tight tolerance of the second
      // segment is 1.05 times that value.
      CircleSegment probe(r, 0, degrees * DEG, 0.1 * r);
      probe.match_curvatures();
      const double dense = probe.dense_deviation();
      CircleSegment seg(r, 0, degrees * DEG, loose ? 0.1 * r : 1.05 * dense);
      seg.match_curvatures();
      seg.measure_deviation();
      ASSERT_GT(dense, 0.0);
      // A bound from the Taylor control points: never below the true deviation, not far above it.
      EXPECT_GE(seg.measured_deviation, dense);
      EXPECT_LE(seg.measured_deviation, 2.5 * dense);
      if (!loose) {
        EXPECT_GT(seg.samples, 1);
      }
    }
  }
}

// The deviation of the matched cubic falls with the sixth power of the arc angle, and 2 to the
// sixth is 64. The wide window from 40 to 90 leaves room for higher-order terms and for the
// measurement being an upper bound.
TEST(HermiteDeviationTest, HalvingTheArcDividesTheDeviationBySixtyFour) {
  const double r = 1000.0;
  for (const double degrees : {40.0, 60.0, 90.0}) {
    SCOPED_TRACE(degrees);
    CircleSegment whole(r, 0, degrees * DEG, 0.1 * r), half(r, 0, degrees / 2 * DEG, 0.1 * r);
    whole.match_curvatures();
    half.match_curvatures();
    whole.measure_deviation();
    half.measure_deviation();
    const double ratio = whole.measured_deviation / half.measured_deviation;
    EXPECT_GT(ratio, 40.0);
    EXPECT_LT(ratio, 90.0);
  }
}

TEST(HermiteDeviationTest, MiddleBeyondToleranceEndsTheMeasurement) {
  CircleSegment seg(1.0, 0, 90 * DEG, 1e-5);  // the quarter circle strays about 2e-3
  seg.match_curvatures();
  seg.measure_deviation();
  EXPECT_EQ(seg.samples, 1);
  EXPECT_GT(seg.measured_deviation, seg.tolerance);
  // The flank entries stay zero when the middle alone already fails, so the result is just the
  // length of E[1].
  EXPECT_EQ(length(seg.E[0]), 0.0);
  EXPECT_EQ(length(seg.E[2]), 0.0);
  EXPECT_EQ(seg.measured_deviation, length(seg.E[1]));
}

TEST(HermiteDeviationTest, SShapedDeviationFillsAFlank) {
  // A straight segment whose curve swings to one side in the first half and to the other in the
  // second: the bulge direction is y.
  const double eps = 1e-3;
  OffsetSegment seg(Point3(0, 0, 0), X, ZERO, Point3(1, 0, 0), X, ZERO, 5e-3, Y,
                    [eps](double s, double, double) { return -eps * std::sin(2 * std::numbers::pi * s); });
  ASSERT_EQ(seg.n.y, 1.0);
  seg.measure_deviation();
  const double e0 = dot(seg.E[0], Vector3(seg.n)), e1 = dot(seg.E[1], Vector3(seg.n)),
               e2 = dot(seg.E[2], Vector3(seg.n));
  // The offset is practically zero at s = 0.5, so a measurement that trusted the middle sample
  // would report almost nothing. The value in E[1] and the opposite sign in a flank have to come
  // from the swings of size eps at s = 0.25 and s = 0.75.
  EXPECT_NE(e1, 0.0);
  EXPECT_TRUE(e0 * e1 < 0.0 || e2 * e1 < 0.0);
  EXPECT_GT(seg.measured_deviation, 0.5 * eps);
}

TEST(HermiteDeviationTest, WorseSecondPassRestoresTheFirstMagnitudes) {
  // The curve strays further the more the magnitudes move from where they started.
  CircleSegment shape(1.0, 0, 60 * DEG, 1e-3);
  shape.match_curvatures();
  const double a0 = length(shape.M0), b0 = length(shape.M1);
  OffsetSegment seg(shape.P0, shape.T0, shape.K0, shape.P1, shape.T1, shape.K1, 1e-3, Vector3(0, 0, 1),
                    [a0, b0](double s, double a, double b) {
                      // At the starting magnitudes the bump peaks at 4e-3, four times the
                      // tolerance, which is the ratio expected below. Moving one magnitude by only
                      // 1e-3 doubles it, so any noticeable correction makes the second measurement
                      // worse.
                      return 4e-3 * (1 + 1e3 * (std::fabs(a - a0) + std::fabs(b - b0))) * std::sin(std::numbers::pi * s);
                    });
  // The constructor leaves chord-length magnitudes, so a0 and b0 must be set before refining. The
  // later comparisons are exact: the old values have to be put back, not computed again.
  seg.set_magnitudes(a0, b0);
  const double ratio = seg.refine_magnitudes();
  EXPECT_NEAR(ratio, 4.0, 1e-9);
  EXPECT_EQ(length(seg.M0), a0);
  EXPECT_EQ(length(seg.M1), b0);
}

TEST(HermiteDeviationTest, RefinementBringsADisplacedCurveWithinTolerance) {
  // The curve is the matched cubic of a circle arc; the segment starts from chord magnitudes.
  CircleSegment seg(1.0, 0, 60 * DEG, 1e-4);
  // The chord is 1 here, so the middle of the starting cubic lies at 0.8660 + 1 / 8 = 0.9910 from
  // the centre. That is about 9e-3 off, some ninety times the tolerance, and refinement has to
  // remove it.
  const double ratio = seg.refine_magnitudes();
  EXPECT_LE(ratio, 1.0);
  EXPECT_LE(seg.measured_deviation, seg.tolerance);
  EXPECT_LE(seg.dense_deviation(), 2 * seg.tolerance);
}

}  // namespace
