/*
 * Checks spline third derivatives against facts that can be had without them: central differences
 * of the second derivatives, an identity that holds on the unit circle, and equality at parameters
 * a whole number of periods apart. The differences take their second derivatives from the function
 * under test, so surface points and curve first derivatives are also compared with separate
 * evaluations. Further tests cover the edges: parameters just inside and outside the end
 * tolerance, the walk from knot to knot in both directions, and a curve that has no data.
 */
#include "pointeval/evaluation/spline_third_derivatives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/spline/spline_curve_def.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

namespace {

// Half the distance between the two samples of a central difference. Its truncation error goes
// with STEP squared, about 1e-10, and rounding of values near 1 adds about 1e-16 / 1e-5 = 1e-11,
// so both stay well under the 1e-6 bounds used below. A much smaller step would let rounding take
// over.
constexpr double STEP = 1e-5;

// The two arguments must be sampled at exactly +STEP and -STEP from the same place, since the
// divisor is fixed at 2 * STEP.
Vector3 central_difference(const Vector3 &plus, const Vector3 &minus) {
  return Vector3((plus.x - minus.x) / (2 * STEP), (plus.y - minus.y) / (2 * STEP),
                 (plus.z - minus.z) / (2 * STEP));
}

double length(const Vector3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void expect_close(const Vector3 &value, const Vector3 &truth, double relative) {
  // The bound is relative for long vectors and absolute for short ones. With relative = 1e-6, a
  // truth of length 50 allows an error of 5e-5, while one of length 0.01 allows 1e-6.
  EXPECT_LE(distance(value, truth), relative * std::fmax(1.0, length(truth)))
      << value.x << " " << value.y << " " << value.z << " vs " << truth.x << " " << truth.y << " "
      << truth.z;
}

Vector3 surface_second(SplineSurfaceData *s, double u, double v, int which) {
  Vector3 d2[3];
  // Outputs that are not wanted are passed as null. The index which selects Suu (0), Suv (1) or
  // Svv (2).
  spline_surface_third_derivatives(Param2(u, v), s, nullptr, nullptr, d2, nullptr);
  return d2[which];
}

TEST(SplineThirdDerivatives, SurfaceThirdDerivativesAreTheSlopesOfTheSecond) {
  for (const bool rational : {false, true}) {
    SCOPED_TRACE(rational ? "rational" : "plain");
    SplineSurfaceData *s = pointeval_fixture::wavy_bicubic(rational);
    ASSERT_NE(s, nullptr);
    // A place must lie further than STEP from a knot. A cubic's third derivative may jump there,
    // and a difference taken across the jump would mix the values of the two sides.
    const double places[][2] = {{0.2, 0.3}, {0.7, 0.55}, {0.45, 0.9}, {0.93, 0.08}};
    for (const auto &p : places) {
      SCOPED_TRACE(p[0]);
      const double u = p[0];
      const double v = p[1];
      Point3 position;
      Vector3 d1[2], d2[3], d3[4];
      spline_surface_third_derivatives(Param2(u, v), s, &position, d1, d2, d3);
      // Lower orders agree with the holder's own evaluation.
      Point3 plain;
      SplineSurfaceData::point_at(plain, Param2(u, v), s);
      EXPECT_LT(distance(position, plain), 1e-14);
      // Suuu = d/du Suu, Suuv = d/dv Suu = d/du Suv, Suvv = d/du Svv = d/dv Suv, Svvv = d/dv Svv.
      const Vector3 duu_du = central_difference(surface_second(s, u + STEP, v, 0),
                                                surface_second(s, u - STEP, v, 0));
      const Vector3 duu_dv = central_difference(surface_second(s, u, v + STEP, 0),
                                                surface_second(s, u, v - STEP, 0));
      const Vector3 duv_du = central_difference(surface_second(s, u + STEP, v, 1),
                                                surface_second(s, u - STEP, v, 1));
      const Vector3 dvv_du = central_difference(surface_second(s, u + STEP, v, 2),
                                                surface_second(s, u - STEP, v, 2));
      const Vector3 dvv_dv = central_difference(surface_second(s, u, v + STEP, 2),
                                                surface_second(s, u, v - STEP, 2));
      expect_close(d3[0], duu_du, 1e-6);
      // The mixed derivative is reached by two routes, from Suu along v and from Suv along u, so a
      // mistake in either second derivative or in the order of the outputs shows up.
      expect_close(d3[1], duu_dv, 1e-6);
      expect_close(d3[1], duv_du, 1e-6);
      expect_close(d3[2], dvv_du, 1e-6);
      expect_close(d3[3], dvv_dv, 1e-6);
      // expect_close has an absolute floor, so zeros compared with zeros would pass. Asking for a
      // real length keeps the slope checks from being met by an evaluator that returns nothing but
      // zeros.
      EXPECT_GT(length(d3[0]), 1e-3);
    }
    SplineSurfaceData::destroy(&s);
  }
}

TEST(SplineThirdDerivatives, PeriodicSurfaceParametersWrapByWholePeriods) {
  SplineSurfaceData *s = splgeom::sphere_holder(1.5);
  Interval rv;
  SplineSurfaceData::v_range(rv, s);
  const double period = rv.length();
  const double u = 0.4;
  struct Case {
    double v;
    double expected;
  };
  // Whole periods are added or removed until v lies in the range, whose upper end counts as the
  // lower one. From low - 2.5 periods, adding three gives low + 0.5; high + 3.25 periods is low +
  // 4.25, and taking off four leaves low + 0.25. The last case is already inside and stays put.
  const Case cases[] = {{rv.high, rv.low},
                        {rv.low - 2.5 * period, rv.low + 0.5 * period},
                        {rv.high + 3.25 * period, rv.low + 0.25 * period},
                        {rv.low + 0.3 * period, rv.low + 0.3 * period}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.v);
    const Param2 w = spline_surface_wrap_param(Param2(u, c.v), s);
    EXPECT_NEAR(w.v, c.expected, 1e-12 * period);
    // The u value has to pass through untouched, hence the exact comparison.
    EXPECT_EQ(w.u, u);
    Point3 wrapped, direct;
    Vector3 d3_wrapped[4], d3_direct[4];
    // The unwrapped v goes straight in, so the evaluator must do the wrapping itself and not rely
    // on its caller.
    spline_surface_third_derivatives(Param2(u, c.v), s, &wrapped, nullptr, nullptr, d3_wrapped);
    spline_surface_third_derivatives(Param2(u, c.expected), s, &direct, nullptr, nullptr,
                                     d3_direct);
    EXPECT_LT(distance(wrapped, direct), 1e-9);
    for (int k = 0; k < 4; ++k) expect_close(d3_wrapped[k], d3_direct[k], 1e-8);
  }
  SplineSurfaceData::destroy(&s);
}

TEST(SplineThirdDerivatives, CurveThirdDerivativesAreTheSlopesOfTheSecond) {
  struct Case {
    const char *name;
    // A maker is stored instead of a spline, because each case builds its own curve, even where
    // two cases share a shape.
    SplineCurveData *(*make)();
    double t;
  };
  const Case cases[] = {{"plain cubic", spline_fixture::open_cubic, 0.37},
                        {"plain cubic", spline_fixture::open_cubic, 0.81},
                        {"rational circle", spline_fixture::periodic_circle, 0.6},
                        {"rational circle", spline_fixture::periodic_circle, -2.2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.t);
    const SplineCurveDef forward(c.make(), 0.0, nullptr, nullptr, nullptr, nullptr);
    SplineCurveDef backward(forward);
    backward.reverse();
    // The cast gives both list elements the type pointer to const; without it the braced list
    // would have no single element type to deduce.
    for (const SplineCurveDef *def : {&forward, static_cast<const SplineCurveDef *>(&backward)}) {
      // Reversing a definition negates its parameter, so the place at 0.37 on the forward curve is
      // found at -0.37 on the reversed one.
      const double t = def == &forward ? c.t : -c.t;
      Vector3 d1, d2, d3, plus, minus;
      spline_curve_third_derivatives(def, t, nullptr, &d1, &d2, &d3);
      spline_curve_third_derivatives(def, t + STEP, nullptr, nullptr, &plus, nullptr);
      spline_curve_third_derivatives(def, t - STEP, nullptr, nullptr, &minus, nullptr);
      expect_close(d3, central_difference(plus, minus), 1e-6);
      EXPECT_GT(length(d3), 1e-3);
      Vector3 holder_d1;
      def->derivative_at(&holder_d1, t, 0, 0);
      EXPECT_LT(distance(d1, holder_d1), 1e-12);
    }
  }
  // On the unit circle about the origin C.C = 1 in any parametrisation; differentiated three
  // times, C.C''' = -3 C'.C''.
  const SplineCurveDef circle(spline_fixture::periodic_circle(), 0.0, nullptr, nullptr, nullptr,
                              nullptr);
  // The values run from below zero to one full turn past 0.2, so the identity is also tested
  // outside a single period.
  for (const double t : {-3.0, -1.0, 0.2, 1.4, 2.9, 2 * std::numbers::pi + 0.2}) {
    SCOPED_TRACE(t);
    Point3 c;
    Vector3 d1, d2, d3;
    spline_curve_third_derivatives(&circle, t, &c, &d1, &d2, &d3);
    // Differentiating C.C = 1 step by step gives C.C' = 0, then C.C'' + C'.C' = 0, then C.C''' + 3
    // C'.C'' = 0. Unlike the slope checks this needs no step size, which is why the bound can be
    // as tight as 1e-12.
    const double c_d3 = c.x * d3.x + c.y * d3.y + c.z * d3.z;
    const double d1_d2 = d1.x * d2.x + d1.y * d2.y + d1.z * d2.z;
    EXPECT_NEAR(c_d3, -3.0 * d1_d2, 1e-12 * std::fmax(1.0, std::fabs(c_d3)));
    EXPECT_GT(length(d3), 1e-3);
  }
}

TEST(SplineThirdDerivatives, PastTheEndsTheCurveGoesOnAlongItsTangent) {
  const SplineCurveDef def(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  Interval range;
  def.param_range(&range, nullptr);
  const double tol = g_direction_tolerance;
  struct Case {
    double end;
    double beyond;  // signed, away from the curve
  };
  const Case cases[] = {{range.low, -1.0}, {range.high, 1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.end);
    Point3 end_point;
    Vector3 end_d1, end_d3;
    spline_curve_third_derivatives(&def, c.end, &end_point, &end_d1, nullptr, &end_d3);
    // The next check compares against this vector with a purely relative bound, so it would mean
    // nothing if the third derivative at the end were zero.
    ASSERT_GT(length(end_d3), 1e-3);
    // Half a tolerance past the end: still the spline's end span, third derivative and all.
    Vector3 near_d3;
    spline_curve_third_derivatives(&def, c.end + c.beyond * tol / 2, nullptr, nullptr, nullptr,
                                   &near_d3);
    EXPECT_LT(distance(near_d3, end_d3), 1e-9 * length(end_d3));
    // Two tolerances past: the tangent line's point, nothing of higher order.
    const double t = c.end + 2 * c.beyond * tol;
    Point3 far_point;
    Vector3 far_d1, far_d2, far_d3;
    spline_curve_third_derivatives(&def, t, &far_point, &far_d1, &far_d2, &far_d3);
    // The offset t - c.end carries its sign, so one formula serves both ends: it is -2 tol at the
    // low end and +2 tol at the high end.
    const Point3 line(end_point.x + (t - c.end) * end_d1.x, end_point.y + (t - c.end) * end_d1.y,
                      end_point.z + (t - c.end) * end_d1.z);
    EXPECT_LT(distance(far_point, line), 1e-15);
    EXPECT_LT(distance(far_d1, end_d1), 1e-15);
    // Beyond the tolerance the curve is a straight line, so the higher derivatives must be exactly
    // zero and not merely small.
    EXPECT_EQ(length(far_d2), 0.0);
    EXPECT_EQ(length(far_d3), 0.0);
  }
}

TEST(SplineThirdDerivatives, NextKnotSkipsKnotsWithinTheToleranceOfEitherEnd) {
  const SplineCurveDef forward(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr,
                               nullptr);
  const SplCurve *c = forward.spline()->curve;
  // Three spans are needed so that knots[1] and knots[2] are both interior and differ from the
  // end.
  ASSERT_GE(c->span_count, 3);
  double knots[16];
  // A curve with n spans has n + 1 span knots, so the 16 slots hold at most 15 spans. The check
  // has to come before the array is filled.
  ASSERT_LE(c->span_count, 15);
  spl_curve_get_span_knots(c, knots);
  const double k1 = knots[1];
  const double k2 = knots[2];
  const double end = knots[c->span_count];
  const double tol = g_direction_tolerance;
  struct Case {
    double a;
    double b;
    double expected;
  };
  // A knot is returned only if it lies clear of both a and b by the tolerance; otherwise b itself
  // comes back. With knots 0, 1, 2, 3 and a tolerance of 0.01, starting at 0.995 gives 2, starting
  // at 0.98 gives 1, and going from 0 to 1.005 gives 1.005.
  const Case cases[] = {
      {knots[0], end, k1},            // the first interior knot
      {k1 - tol / 2, end, k2},        // a knot half a tolerance above a is skipped
      {k1 - 2 * tol, end, k1},        // two tolerances above a it is not
      {knots[0], k1 + tol / 2, k1 + tol / 2},  // a knot within the tolerance of b gives b
      {knots[0], k1 - 2 * tol, k1 - 2 * tol},  // a knot past b gives b
      {end - 0.5 * (end - knots[c->span_count - 1]), end, end},  // no knot left
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.a);
    EXPECT_EQ(spline_curve_next_knot(&forward, k.a, k.b), k.expected);
  }
  // Reversed, the knots are walked negated from the end.
  SplineCurveDef backward(forward);
  backward.reverse();
  const double last_inner = knots[c->span_count - 1];
  // With knots 0, 1, 2, 3 the reversed range runs from -3 to 0, and the first knot met is -2.
  // Starting half a tolerance before -2 skips it and gives -1, which is the same tolerance rule
  // applied in the other direction.
  EXPECT_EQ(spline_curve_next_knot(&backward, -end, -knots[0]), -last_inner);
  EXPECT_EQ(spline_curve_next_knot(&backward, -last_inner - tol / 2, -knots[0]),
            -knots[c->span_count - 2]);
}

TEST(SplineThirdDerivatives, ACurveWithoutDataCannotBeEvaluated) {
  const SplineCurveDef empty;
  Vector3 d3;
  // Two kinds of absence raise different codes: here the definition exists but holds no spline,
  // while the second call is given null in place of the curve.
  EXPECT_EQ(raised_code([&] { spline_curve_third_derivatives(&empty, 0.5, nullptr, nullptr,
                                                             nullptr, &d3); }),
            MSG_SPLINE_CURVE_EVALUATION_FAILED);
  EXPECT_EQ(raised_code([&] { spline_curve_derivatives(0.5, nullptr, nullptr, nullptr, nullptr,
                                                       &d3); }),
            102005);
}

}  // namespace
