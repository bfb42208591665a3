/*
 * Checks holders of spline curves in space and in the parameter plane: evaluation, wrapping by
 * periods, splitting, cutting out ranges, joining, comparing and reparameterising. Tests build
 * holders from fixtures, apply a static operation, and compare the result with an untouched holder
 * or a known shape at the same parameters. A split takes the holder's address: the part after the
 * cut stays in that handle, the part before it is returned, and at an end one of the two is null.
 * Holders are destroyed by hand, and those given to append are not destroyed again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "tests/spline/curves/spline_test_fixtures.h"

using namespace splgeom;

namespace {

constexpr double TIGHT = 1e-9;

TEST(SplineCurveData, PeriodicHolderWrapsByWholePeriods) {
  SplineCurveData *h = circle_holder(2.0);
  Interval r;
  SplineCurveData::param_range(r, h);
  const double T = SplineCurveData::period(h);
  ASSERT_GT(T, 0.0);
  // A zero tolerance asks for exact equality between the period and the length of the range.
  EXPECT_NEAR(T, r.high - r.low, 0.0);
  for (double f : {0.0, 0.13, 0.5, 0.91}) {
    SCOPED_TRACE(f);
    const Point3 base = at(h, r.low + f * T);
    EXPECT_NEAR(std::hypot(base.x, base.y), 2.0, 1e-9);
    // Shifts of several periods, both ways, show that wrapping is more than one subtraction: for f
    // = 0.13 and k = -3 the parameter lies 2.87 periods before the start.
    for (int k : {-3, -1, 1, 2}) EXPECT_LT(distance(at(h, r.low + (f + k) * T), base), TIGHT);
  }
  spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveData, OpenHolderRefusesParametersOutsideItsRange) {
  SplineCurveData *h = cubic_holder();
  // The cubic runs over [0, 3], so 3.5 is refused, and a null holder raises the same code. The end
  // 3.0 belongs to the range; raised_code gives 0 when nothing is raised.
  EXPECT_EQ(raised_code([&] { at(h, 3.5); }), MSG_SPLINE_CURVE_EVALUATION_FAILED);
  EXPECT_EQ(raised_code([&] { at(nullptr, 0.0); }), MSG_SPLINE_CURVE_EVALUATION_FAILED);
  EXPECT_EQ(raised_code([&] { at(h, 3.0); }), 0);
  spl_host_curve_holder_destroy(&h);
}

// A parameter that lands past an end by rounding (low + length k / n at k = n) is that end; one
// a little farther out is still refused.
TEST(SplineCurveData, OpenHolderTakesAnEndMissedByRoundingAsTheEnd) {
  SplineCurveData *h = cubic_holder();
  Interval r;
  SplineCurveData::param_range(r, h);
  for (double end : {r.low, r.high}) {
    SCOPED_TRACE(end);
    const double outward = end == r.low ? -1.0 : 1.0;
    // Two steps to the next representable double: at the end 3.0 that is about 8.9e-16 outside the
    // range, an error that ordinary arithmetic can leave.
    const double rounded = std::nextafter(std::nextafter(end, end + outward), end + outward);
    EXPECT_EQ(raised_code([&] { EXPECT_LT(distance(at(h, rounded), at(h, end)), 1e-15); }), 0);
    EXPECT_EQ(raised_code([&] { at(h, end + outward * 1e-9); }), MSG_SPLINE_CURVE_EVALUATION_FAILED);
  }
  spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveData, CurvatureOfACircleIsTowardTheCentreOverTheRadius) {
  SplineCurveData *h = circle_holder(2.0);
  Interval r;
  SplineCurveData::param_range(r, h);
  const double t = r.low + 0.3 * (r.high - r.low);
  Vector3 k;
  SplineCurveData::curvature_at(k, t, h);
  const Point3 p = at(h, t);
  EXPECT_NEAR(vec3_length(k), 0.5, 1e-7);
  // The length alone would not tell inward from outward. The product with the position, 0.5 times
  // 2 with a minus sign, shows that the vector points at the centre.
  EXPECT_NEAR(k.x * p.x + k.y * p.y, -0.5 * 2.0, 1e-6);
  spl_host_curve_holder_destroy(&h);
}

// Split pieces meet at the cut and reproduce the whole curve on either side.
TEST(SplineCurveData, SplitPiecesMeetAndReproduce) {
  // The cut at 1.3 falls inside a span and the one at 2.0 on a knot of the three-span cubic, so
  // both kinds of cut are covered.
  struct Case {
    int rational;
    double t;
  } cases[] = {{0, 1.3}, {0, 2.0}, {1, 0.4}, {-1, 2.7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rational);
    SCOPED_TRACE(c.t);
    SplineCurveData *whole = cubic_holder(c.rational);
    // Split changes the holder it is given, so it works on a copy and the whole curve stays
    // available for comparison.
    SplineCurveData *after = SplineCurveData::copy(whole);
    SplineCurveData *before = SplineCurveData::split(&after, c.t, nullptr, nullptr);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(before->closure, CLOSURE_OPEN);
    Interval rb;
    Interval ra;
    SplineCurveData::param_range(rb, before);
    SplineCurveData::param_range(ra, after);
    EXPECT_NEAR(rb.high, c.t, TIGHT);
    EXPECT_NEAR(ra.low, c.t, TIGHT);
    EXPECT_LT(distance(at(before, rb.high), at(after, ra.low)), TIGHT);
    for (int i = 0; i <= 20; ++i) {
      const double t = 3.0 * i / 20;
      // Pieces keep the parameters of the whole curve, and being open they refuse parameters
      // beyond their ends, so the right piece must be chosen. For the cut at 1.3, t = 1.2 goes to
      // the first and t = 1.35 to the second.
      const SplineCurveData *piece = t <= c.t ? before : after;
      EXPECT_LT(distance(at(piece, t), at(whole, t)), TIGHT) << t;
    }
    spl_host_curve_holder_destroy(&before);
    spl_host_curve_holder_destroy(&after);
    spl_host_curve_holder_destroy(&whole);
  }
}

TEST(SplineCurveData, SplitAtTheEndsKeepsOrMovesTheWholeCurve) {
  SplineCurveData *h = cubic_holder();
  // Nothing lies before the start, so null is returned and the handle keeps all three spans.
  EXPECT_EQ(SplineCurveData::split(&h, 0.0, nullptr, nullptr), nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->curve->span_count, 3);
  // Nothing lies after the end, so the whole curve moves to the result and the handle becomes
  // null. That leaves one holder to destroy.
  SplineCurveData *before = SplineCurveData::split(&h, 3.0, nullptr, nullptr);
  EXPECT_EQ(h, nullptr);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->curve->span_count, 3);
  spl_host_curve_holder_destroy(&before);
}

TEST(SplineCurveData, SplitOfAPeriodicHolderAtItsStartLeavesItClosed) {
  SplineCurveData *h = circle_holder();
  Interval r;
  SplineCurveData::param_range(r, h);
  EXPECT_EQ(SplineCurveData::split(&h, r.low, nullptr, nullptr), nullptr);
  ASSERT_NE(h, nullptr);
  // A cut at the start yields one piece whose ends still meet, hence closed; a cut elsewhere gives
  // two open pieces, as the next test shows.
  EXPECT_EQ(h->closure, CLOSURE_CLOSED);
  spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveData, SplitOfAPeriodicHolderBeyondItsRangeShiftsFirst) {
  SplineCurveData *h = circle_holder();
  SplineCurveData *reference = circle_holder();
  Interval r;
  SplineCurveData::param_range(r, h);
  const double T = r.high - r.low;
  // Half a period past the end of the range. The holder is first moved up by one period, to [low +
  // T, low + 2T], and then cut in its middle; the reference keeps its range and reaches t by
  // wrapping.
  const double t = r.low + 1.5 * T;
  SplineCurveData *before = SplineCurveData::split(&h, t, nullptr, nullptr);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(before->closure, CLOSURE_OPEN);
  EXPECT_EQ(h->closure, CLOSURE_OPEN);
  Interval rb;
  SplineCurveData::param_range(rb, before);
  EXPECT_NEAR(rb.low, r.low + T, TIGHT);
  EXPECT_NEAR(rb.high, t, 1e-9);
  EXPECT_LT(distance(at(before, rb.high), at(reference, t)), 1e-9);
  spl_host_curve_holder_destroy(&before);
  spl_host_curve_holder_destroy(&h);
  spl_host_curve_holder_destroy(&reference);
}

TEST(SplineCurveData, SplitWithPointAndTangentMakesTheMeetingExact) {
  SplineCurveData *after = cubic_holder();
  const Point3 p(1.5, 1.5, 0.5);
  // A unit vector (0.36 + 0.64 = 1), so its product with a unit tangent is 1 exactly when the
  // directions agree.
  const Vector3 v(0.0, 0.6, 0.8);
  SplineCurveData *before = SplineCurveData::split(&after, 1.5, &p, &v);
  ASSERT_NE(before, nullptr);
  EXPECT_LT(distance(at(before, 1.5), p), TIGHT);
  EXPECT_LT(distance(at(after, 1.5), p), TIGHT);
  UnitVector3 ub;
  UnitVector3 ua;
  SplineCurveData::unit_tangent_at(ub, 1.5, before);
  SplineCurveData::unit_tangent_at(ua, 1.5, after);
  EXPECT_NEAR(vec3_dot(ub, v), 1.0, 1e-9);
  EXPECT_NEAR(vec3_dot(ua, v), 1.0, 1e-9);
  spl_host_curve_holder_destroy(&before);
  spl_host_curve_holder_destroy(&after);
}

TEST(SplineCurveData, SplitWhereTheCurveStandsStillAtItsEnd) {
  // Three equal leading control points: zero speed at the start.
  const double packed[15] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0, 0};
  const double boundaries[3] = {0.0, 1.0, 2.0};
  SplineCurveData *h =
      SplineCurveData::make(spl_curve_from_arrays(3, 0, 3, 2, 1, 0, packed, boundaries), 0);
  // The stretch that starts at rest goes to the first piece, and h now begins at 1.0. A second cut
  // there is a cut at the start: it returns null and leaves h in place.
  SplineCurveData *before = SplineCurveData::split(&h, 1.0, nullptr, nullptr);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SplineCurveData::split(&h, 1.0, nullptr, nullptr), nullptr);
  spl_host_curve_holder_destroy(&before);
  spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveData, SubcurveAcrossThePeriodicStartIsOneCurve) {
  SplineCurveData *h = circle_holder();
  Interval r;
  SplineCurveData::param_range(r, h);
  const double T = r.high - r.low;
  // Half a period centred on the end of the range, so the result must join the last quarter to the
  // first one and still run over the parameters asked for.
  const Interval range(r.high - 0.25 * T, r.high + 0.25 * T);
  SplineCurveData *sub = SplineCurveData::subcurve(h, &range, 0.0, nullptr);
  ASSERT_NE(sub, nullptr);
  Interval rs;
  SplineCurveData::param_range(rs, sub);
  EXPECT_NEAR(rs.low, range.low, 1e-9);
  EXPECT_NEAR(rs.high, range.high, 1e-9);
  for (int i = 0; i <= 10; ++i) {
    const double t = range.low + (range.high - range.low) * i / 10;
    EXPECT_LT(distance(at(sub, t), at(h, t)), 1e-9) << t;
  }
  // One unit longer than a period: the result is the whole curve, equal to the source at tolerance
  // 0, and not a curve that overlaps itself.
  const Interval longer(r.low, r.high + 1.0);
  SplineCurveData *all = SplineCurveData::subcurve(h, &longer, 0.0, nullptr);
  EXPECT_EQ(SplineCurveData::equals(all, h, 0.0), 1);
  SplineCurveData *open = cubic_holder();
  // This interval has no part in common with [0, 3], which gives null and not an error.
  const Interval missing(5.0, 6.0);
  EXPECT_EQ(SplineCurveData::subcurve(open, &missing, 0.0, nullptr), nullptr);
  spl_host_curve_holder_destroy(&sub);
  spl_host_curve_holder_destroy(&all);
  spl_host_curve_holder_destroy(&open);
  spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveData, AppendRejoinsSplitPieces) {
  SplineCurveData *whole = cubic_holder();
  SplineCurveData *after = SplineCurveData::copy(whole);
  SplineCurveData *before = SplineCurveData::split(&after, 1.7, nullptr, nullptr);
  // With no first curve, append hands back the second holder itself, so before is still the one to
  // use below.
  EXPECT_EQ(SplineCurveData::append(nullptr, before), before);
  // Append takes over both pieces: from here on the joined holder alone is destroyed for them.
  SplineCurveData *joined = SplineCurveData::append(before, after);
  EXPECT_EQ(joined->closure, CLOSURE_OPEN);
  for (int i = 0; i <= 12; ++i) {
    const double t = 3.0 * i / 12;
    EXPECT_LT(distance(at(joined, t), at(whole, t)), TIGHT);
  }
  spl_host_curve_holder_destroy(&joined);
  spl_host_curve_holder_destroy(&whole);
}

TEST(SplineCurveData, EqualityNeedsTheSameClosure) {
  SplineCurveData *a = cubic_holder();
  SplineCurveData *b = SplineCurveData::copy(a);
  EXPECT_EQ(SplineCurveData::equals(a, b, 0.0), 1);
  b->closure = CLOSURE_CLOSED;
  EXPECT_EQ(SplineCurveData::equals(a, b, 0.0), 0);
  // The closure is put back first, so that the moved point is the one difference left. Its shift
  // of 1e-3 fails at tolerance 0 and passes at 1e-2.
  b->closure = CLOSURE_OPEN;
  b->curve->first_node->next->point[1] += 1e-3;
  EXPECT_EQ(SplineCurveData::equals(a, b, 0.0), 0);
  EXPECT_EQ(SplineCurveData::equals(a, b, 1e-2), 1);
  spl_host_curve_holder_destroy(&a);
  spl_host_curve_holder_destroy(&b);
}

TEST(SplineCurveData, MapRangeAndReverse) {
  SplineCurveData *h = cubic_holder();
  SplineCurveData *reference = cubic_holder();
  // An empty target range leaves the curve as it was.
  SplineCurveData::map_range(5.0, 5.0, h);
  EXPECT_EQ(SplineCurveData::equals(h, reference, 0.0), 1);
  // Maps [0, 3] onto [10, 16] by 10 + 2t, so 1.5 becomes 13. Reversing then negates parameters,
  // giving [-16, -10] with the same point at -13.
  SplineCurveData::map_range(10.0, 16.0, h);
  Interval r;
  SplineCurveData::param_range(r, h);
  EXPECT_DOUBLE_EQ(r.low, 10.0);
  EXPECT_DOUBLE_EQ(r.high, 16.0);
  EXPECT_LT(distance(at(h, 13.0), at(reference, 1.5)), TIGHT);
  SplineCurveData::reverse(h);
  SplineCurveData::param_range(r, h);
  EXPECT_DOUBLE_EQ(r.low, -16.0);
  EXPECT_LT(distance(at(h, -13.0), at(reference, 1.5)), TIGHT);
  spl_host_curve_holder_destroy(&h);
  spl_host_curve_holder_destroy(&reference);
}

Param2 at2(const ParamCurveData *h, double t) {
  Param2 p;
  return ParamCurveData::point_at(p, t, h);
}

TEST(ParamCurveData, PeriodicHolderCarriesThePeriodTranslation) {
  ParamCurveData *h = periodic_param_holder();
  const double T = ParamCurveData::period(h);
  ASSERT_DOUBLE_EQ(T, 2.0);
  const Param2 base = at2(h, 0.5 * T);
  // Each period adds 1 to u and nothing to v. The parameter 2.5 T is two periods past the base,
  // hence u + 2; -0.5 T is one period before it, hence u - 1.
  const Param2 far = at2(h, 2.5 * T);
  EXPECT_NEAR(far.u, base.u + 2.0, TIGHT);
  EXPECT_NEAR(far.v, base.v, TIGHT);
  const Param2 back = at2(h, -0.5 * T);
  EXPECT_NEAR(back.u, base.u - 1.0, TIGHT);
  EXPECT_EQ(raised_code([] {
              Param2 p;
              ParamCurveData::point_at(p, 0.0, nullptr);
            }),
            MSG_PCURVE_EVALUATION_FAILED);
  ParamCurveData::destroy(&h);
}

TEST(ParamCurveData, SplitSnapsToTheEnds) {
  ParamCurveData *h = param_cubic_holder();
  // A cut within half the numeric tolerance of an end counts as a cut at that end, so no sliver is
  // made: null at the start, the whole curve returned at the end.
  EXPECT_EQ(ParamCurveData::split(&h, 0.5 * g_numeric_tolerance, nullptr, 0), nullptr);
  ASSERT_NE(h, nullptr);
  ParamCurveData *before = ParamCurveData::split(&h, 2.0 - 0.5 * g_numeric_tolerance, nullptr, 0);
  EXPECT_EQ(h, nullptr);
  ASSERT_NE(before, nullptr);
  ParamCurveData::destroy(&before);
}

TEST(ParamCurveData, PeriodicSplitBeyondTheRangeMovesKnotsAndPoints) {
  ParamCurveData *h = periodic_param_holder();
  ParamCurveData *reference = periodic_param_holder();
  const double t = 1.5 * 2.0 + 0.0;  // one and a half periods from the start
  ParamCurveData *before = ParamCurveData::split(&h, t, nullptr, 0);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(before->closure, CLOSURE_OPEN);
  EXPECT_EQ(h->closure, CLOSURE_OPEN);
  // The range moves from [0, 2] to [2, 4] before the cut at 3. The points must move by 1 in u with
  // it, or the piece would fall one period's translation short of the reference.
  const Param2 expected = at2(reference, t);
  const Param2 got = at2(before, t);
  EXPECT_NEAR(got.u, expected.u, TIGHT);
  EXPECT_NEAR(got.v, expected.v, TIGHT);
  ParamCurveData::destroy(&before);
  ParamCurveData::destroy(&h);
  ParamCurveData::destroy(&reference);
}

TEST(ParamCurveData, SubcurveAcrossThePeriodicStartJoinsTranslated) {
  ParamCurveData *h = periodic_param_holder();
  // The part beyond 2.0 comes from [0, 0.5] of the holder and has to be moved by 2 in parameter
  // and by 1 in u before it can be joined.
  const Interval range(1.5, 2.5);
  ParamCurveData *sub = ParamCurveData::subcurve(h, &range, 0.0, nullptr);
  ASSERT_NE(sub, nullptr);
  for (double t : {1.5, 1.8, 2.0, 2.2, 2.5}) {
    SCOPED_TRACE(t);
    const Param2 a = at2(sub, t);
    const Param2 b = at2(h, t);
    EXPECT_NEAR(a.u, b.u, 1e-9);
    EXPECT_NEAR(a.v, b.v, 1e-9);
  }
  ParamCurveData::destroy(&sub);
  ParamCurveData::destroy(&h);
}

TEST(ParamCurveData, AppendTranslatesTheSecondOntoTheFirstsEnd) {
  ParamCurveData *first = param_cubic_holder();
  ParamCurveData *second = param_cubic_holder();
  Param2 end;
  // Both points are read before the join, because append consumes the two holders. The second's
  // parameter 1.0 becomes 3.0 in the result, after the first's [0, 2].
  ParamCurveData::point_at(end, 2.0, first);
  Param2 second_mid;
  ParamCurveData::point_at(second_mid, 1.0, second);
  ParamCurveData *joined = ParamCurveData::append(first, second);
  Interval r;
  ParamCurveData::param_range(r, joined);
  EXPECT_DOUBLE_EQ(r.high, 4.0);
  const Param2 mid = at2(joined, 3.0);
  // The second started at (0, 0); it now starts at the first's end.
  EXPECT_NEAR(mid.u, second_mid.u + end.u, TIGHT);
  EXPECT_NEAR(mid.v, second_mid.v + end.v, TIGHT);
  ParamCurveData::destroy(&joined);
}

}  // namespace
