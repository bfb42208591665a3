/*
 * Builds spline curves from arrays, parameter curves, interpolation points, arcs and refits, and
 * checks them mainly by evaluating points on the result. The builders hand back raw pointers that
 * the test must release, spline holders with spl_host_curve_holder_destroy and parameter curves
 * with ParamCurveData::destroy. Round trips go through the Arrays struct, which must stay alive
 * while a new holder is being built from it. Invalid input is expected to raise a message code
 * instead of returning a holder.
 */
#include <gtest/gtest.h>

#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_curve_holder_ops.h"
#include "tests/spline/curves/spline_test_fixtures.h"

using namespace splgeom;

namespace {

// What to_arrays hands out; the arrays are freed with it.
struct Arrays : SplHolderArrays {
  int dimension = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
};

// h out through to_arrays into a and back in through from_arrays (open closure flags).
SplineCurveData *through_arrays(const SplineCurveData *h, Arrays &a) {
  // This call fills every field of a that from_arrays reads next, so the two can't be swapped.
  SplineCurveData::to_arrays(h, &a.dimension, &a.degree, &a.rational, &a.count, &a.points,
                             &a.weights, &a.knot_count, &a.knots);
  return SplineCurveData::from_arrays(a.degree, a.rational, 0, 0, a.count, a.points, a.weights,
                                      0.0, a.knot_count, a.knots, g_direction_tolerance, nullptr);
}

TEST(SplineCurveConstruction, ClampedCubicRoundTripsThroughArrays) {
  const Point3 points[5] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}};
  // Five control points of degree 3 need 5 + 3 + 1 = 9 knots. The fourfold end knots clamp the
  // curve to its first and last points, which leaves one interior knot at 1.
  const double knots[9] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
  SplineCurveData *h = SplineCurveData::from_arrays(3, 0, 0, 0, 5, points, nullptr, 0.0, 9, knots,
                                                    g_direction_tolerance, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->closure, CLOSURE_OPEN);
  Arrays a;
  SplineCurveData *back = through_arrays(h, a);
  EXPECT_EQ(a.degree, 3);
  EXPECT_EQ(a.count, 5);
  ASSERT_EQ(a.knot_count, 9);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(a.knots[i], knots[i]);
  // A tolerance of 0.0 means the round trip may not change the curve data at all.
  EXPECT_EQ(SplineCurveData::equals(h, back, 0.0), 1);
  spl_host_curve_holder_destroy(&h);
  spl_host_curve_holder_destroy(&back);
}

TEST(SplineCurveConstruction, HoldersOfEveryKindRoundTripThroughArrays) {
  for (const HolderKind &c : HOLDER_KINDS) {
    SCOPED_TRACE(c.name);
    SplineCurveData *h = c.make();
    Arrays a;
    SplineCurveData *back = through_arrays(h, a);
    ASSERT_NE(back, nullptr);
    // through_arrays passes 0 for both closure flags, so a closed kind can only match if its
    // closure is recovered from the arrays.
    EXPECT_EQ(back->closure, h->closure);
    expect_same_points(h, back);
    // Kinds with a negative rational value are compared by their points alone, not by their stored
    // data.
    if (h->curve->rational >= 0) {
      EXPECT_EQ(SplineCurveData::equals(h, back, 0.0), 1);
    }
    spl_host_curve_holder_destroy(&h);
    spl_host_curve_holder_destroy(&back);
  }
}

TEST(SplineCurveConstruction, ParamCurvesConvertBothWays) {
  ParamCurveData *p = param_cubic_holder();
  SplineCurveData *direct = SplineCurveData::from_param_curve(p);
  // This local hides the helper function of the same name for the rest of the test.
  SplineCurveData *through_arrays = SplineCurveData::from_param_curve_arrays(p);
  ParamCurveData *back = ParamCurveData::from_spline_curve(direct);
  ASSERT_NE(direct, nullptr);
  ASSERT_NE(through_arrays, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ParamCurveData::equals(p, back, 0.0), 1);
  for (double t : {0.0, 0.3, 1.1, 2.0}) {
    Param2 q;
    ParamCurveData::point_at(q, t, p);
    const Point3 a = at(direct, t);
    // A parameter curve becomes a space curve in the plane z = 0, with u as x and v as y, at the
    // same parameter t.
    EXPECT_LT(distance(a, Point3(q.u, q.v, 0.0)), 1e-12);
    EXPECT_LT(distance(a, at(through_arrays, t)), 1e-12);
  }
  ParamCurveData *periodic = periodic_param_holder();
  Arrays a;
  ParamCurveData::to_arrays(periodic, &a.dimension, &a.degree, &a.rational, &a.count, &a.points,
                            &a.weights, &a.knot_count, &a.knots);
  // Unlike through_arrays, this call passes 1 for both closure flags, and the result must be
  // periodic.
  ParamCurveData *rebuilt =
      ParamCurveData::from_arrays(a.degree, a.rational, 1, 1, a.count, a.points, a.weights, 0.0,
                                  a.knot_count, a.knots, g_direction_tolerance);
  EXPECT_EQ(rebuilt->closure, CLOSURE_PERIODIC);
  ParamCurveData::destroy(&rebuilt);
  ParamCurveData::destroy(&periodic);
  ParamCurveData::destroy(&p);
  ParamCurveData::destroy(&back);
  spl_host_curve_holder_destroy(&direct);
  spl_host_curve_holder_destroy(&through_arrays);
}

TEST(SplineCurveConstruction, BadArraysAreRefused) {
  const Point3 points[3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  // Three points of degree 2 need 3 + 2 + 1 = 6 knots, so this array is valid and fails below only
  // through the count or degree passed with it.
  const double knots[6] = {0, 0, 0, 1, 1, 1};
  // The step from 1 down to 0.5 breaks the rule that knots never decrease.
  const double backwards[6] = {0, 0, 0, 1, 0.5, 1};
  EXPECT_EQ(raised_code([&] {
              SplineCurveData::from_arrays(2, 0, 0, 0, 3, points, nullptr, 0.0, 5, knots,
                                           g_direction_tolerance, nullptr);
            }),
            MSG_SPLINE_CURVE_BAD_KNOTS);
  EXPECT_EQ(raised_code([&] {
              SplineCurveData::from_arrays(2, 0, 0, 0, 3, points, nullptr, 0.0, 6, backwards,
                                           g_direction_tolerance, nullptr);
            }),
            MSG_SPLINE_CURVE_BAD_KNOTS);
  // Degree 3 with three points would need 7 knots, and at least four points, but only 6 knots are
  // given.
  EXPECT_EQ(raised_code([&] {
              SplineCurveData::from_arrays(3, 0, 0, 0, 3, points, nullptr, 0.0, 6, knots,
                                           g_direction_tolerance, nullptr);
            }),
            MSG_SPLINE_CURVE_BAD_KNOTS);
}

TEST(SplineCurveConstruction, InterpolatedCurvesPassThroughTheirPoints) {
  const Point3 points[6] = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 2}, {6, 0, 2}, {7, 2, 3}};
  const Vector3 start(1, 0, 0);
  for (double tolerance : {0.0, 1e-6}) {
    SCOPED_TRACE(tolerance);
    // Starting at -1 shows that the fit value is really written, since both tolerances in the loop
    // are non-negative.
    double fit = -1.0;
    SplineCurveData *h = SplineCurveData::interpolate(6, points, &start, nullptr, tolerance, &fit);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(fit, tolerance);
    EXPECT_EQ(h->closure, CLOSURE_OPEN);
    // The extra 1e-9 leaves room for rounding, without which the zero tolerance would demand an
    // exact hit.
    for (const Point3 &p : points) EXPECT_LT(distance_to_curve(h, p), tolerance + 1e-9);
    spl_host_curve_holder_destroy(&h);
  }
}

TEST(SplineCurveConstruction, InterpolationDropsRepeatedPoints) {
  // The second point lies a tenth of the resolution from the first and counts as a repeat. Two
  // distinct points remain, which is enough for a curve.
  const Point3 near_first[3] = {{0, 0, 0}, {0.1 * g_resolution, 0, 0}, {1, 1, 0}};
  SplineCurveData *h = SplineCurveData::interpolate(3, near_first, nullptr, nullptr, 0.0, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_LT(distance(at(h, 0.0), near_first[0]), 1e-12);
  spl_host_curve_holder_destroy(&h);
  // Dropping the repeat leaves a single point, too few to interpolate.
  const Point3 same[2] = {{1, 1, 1}, {1, 1, 1}};
  EXPECT_EQ(
      raised_code([&] { SplineCurveData::interpolate(2, same, nullptr, nullptr, 0.0, nullptr); }),
      MSG_SPLINE_CURVE_TOO_FEW_POINTS);
}

TEST(SplineCurveConstruction, ArcIsEvenedOutAndStaysOnItsCircle) {
  // A 150 degree arc of the unit circle: apex where the end tangents meet.
  const double a = 150.0 * M_PI / 180.0;
  const Point3 s(1, 0, 0);
  const Point3 e(std::cos(a), std::sin(a), 0);
  const double h = std::tan(a / 2.0);
  // The tangent at s is the line x = 1, and by symmetry it meets the tangent at e at height
  // tan(75°), about 3.732.
  const Point3 apex(1, h, 0);
  const double w = std::cos(a / 2.0);
  // rho says how far the arc's middle lies from the chord's midpoint towards the apex. Here w is
  // about 0.2588 and rho about 0.2056. The chord's midpoint is 0.2588 from the centre and the apex
  // 3.8637, so the middle lies at 0.2588 + 0.2056 * 3.6049 = 1, on the unit circle.
  const double rho = w / (1.0 + w);
  double fit = -1.0;
  SplineCurveData *arc = SplineCurveData::make_arc(&s, &apex, &e, rho, 0.0, &fit);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(fit, 0.0);
  Interval r;
  SplineCurveData::param_range(r, arc);
  EXPECT_LT(distance(at(arc, r.low), s), 1e-12);
  EXPECT_LT(distance(at(arc, r.high), e), 1e-12);
  Vector3 d0;
  Vector3 d1;
  SplineCurveData::derivative_at(d0, r.low, arc);
  SplineCurveData::derivative_at(d1, 0.5 * (r.low + r.high), arc);
  for (int i = 0; i <= 20; ++i) {
    const Point3 p = at(arc, r.low + (r.high - r.low) * i / 20);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
  }
  spl_host_curve_holder_destroy(&arc);
}

TEST(SplineCurveConstruction, RefitsMeetTheirTolerance) {
  struct Case {
    const char *name;
    // Lambdas without captures convert to this plain function pointer, which lets a row fix the
    // argument of cubic_holder.
    SplineCurveData *(*make)();
  } cases[] = {{"cubic", [] { return cubic_holder(1); }},
               {"circle", [] { return circle_holder(); }}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineCurveData *h = c.make();
    SplineCurveData *fitted = SplineCurveData::refit(h, 1e-4);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(fitted->closure, h->closure);
    Interval r;
    SplineCurveData::param_range(r, h);
    for (int i = 0; i <= 40; ++i) {
      // The offset of 0.37 keeps the samples off both ends: they run from about 0.9% to 98.5% of
      // the range.
      const Point3 p = at(h, r.low + (r.high - r.low) * (i + 0.37) / 41);
      EXPECT_LT(distance_to_curve(fitted, p), 1e-4);
    }
    // A zero tolerance yields null, so there is no second holder to release.
    EXPECT_EQ(SplineCurveData::refit(h, 0.0), nullptr);
    spl_host_curve_holder_destroy(&fitted);
    spl_host_curve_holder_destroy(&h);
  }
}

TEST(SplineCurveConstruction, KnotMultiplicityAndInsertion) {
  SplineCurveData *h = cubic_holder();
  // An unedited twin of h, kept because the knot insertion and degree raise below must change the
  // representation without moving the curve.
  SplineCurveData *reference = cubic_holder();
  EXPECT_EQ(SplineCurveData::knot_multiplicity_at(h, 0.0, 1e-9), 0);
  EXPECT_EQ(SplineCurveData::knot_multiplicity_at(h, 1.0, 1e-9), 1);
  EXPECT_EQ(SplineCurveData::knot_multiplicity_at(h, 1.5, 1e-9), 0);
  // The 3 is the multiplicity to reach, not the number of knots to add: the knot at 1.0 is already
  // there once, so two more go in.
  SplineCurveData::insert_knot(h, 1.0, 3, 1e-9);  // up to multiplicity 3
  EXPECT_EQ(SplineCurveData::knot_multiplicity_at(h, 1.0, 1e-9), 3);
  // A parameter 1e-12 away from the knot still finds it, being within the 1e-9 tolerance.
  EXPECT_EQ(SplineCurveData::knot_multiplicity_at(h, 1.0 + 1e-12, 1e-9), 3);
  SplineCurveData::raise_degree(&h);
  EXPECT_EQ(h->curve->degree, 4);
  for (int i = 0; i <= 12; ++i) {
    // Steps of 0.25 cover 0 to 3 and land on the edited knot at i = 4.
    const double t = 3.0 * i / 12;
    EXPECT_LT(distance(at(h, t), at(reference, t)), 1e-9);
  }
  spl_host_curve_holder_destroy(&h);
  spl_host_curve_holder_destroy(&reference);
}

}  // namespace
