// Iso-parameter curves and the point-array fitter: exact evaluation through the surface with the
// chain rule, the saved forms of both sides at every version, and the fit of a parameter-plane
// curve's image checked by dense sampling.

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/iso_param_curve_impl.h"
#include "geometry/spline/point_array_curve_fitter.h"
#include "geometry/spline/spline_surface_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/journal_file.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/geometry/spline/spline_curve_pair_holder.h"
#include "tests/runtime/output_capture.h"

namespace {

// z = (u^3 - u) / 2 + v^2 - v^3 / 3 with x = u, y = v over the unit square: a bicubic patch.
SplineSurfaceDef bicubic() {
  // Matched with the formula above, these are the constant term, then the coefficients of u, u^2
  // and u^3, then those of v, v^2 and v^3.
  const double values[7] = {0.0, -0.5, 0.0, 0.5, 0.0, 1.0, -1.0 / 3.0};
  return SplineSurfaceDef(
      SplineSurfaceData::from_param_lists(Interval(0, 1), Interval(0, 1), values));
}

// The circle of radius 0.3 about (0.5, 0.5) in the parameter plane, its parameter the angle.
ParamCurveData *param_circle() {
  const Point3 centre(0.5, 0.5, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(0.3, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  SplineCurveData *curve =
      curve_def_approximate(&circle, Interval(0, 2 * std::numbers::pi), 0.0, nullptr);
  ParamCurveData *plane = ParamCurveData::from_spline_curve(curve);
  // The conversion leaves the spline with this function, so it is destroyed here and only the
  // parameter curve passes to the caller.
  spl_host_curve_holder_destroy(&curve);
  return plane;
}

// The straight parameter line from (0.1, 0.2) to (0.9, 0.7) over [0, 1].
ParamCurveData *param_diagonal() {
  // Two poles of degree 1 need 2 + 1 + 1 = 4 knots. The curve is then linear in t: t = 0.25 gives
  // (0.3, 0.325).
  const Point3 ends[2] = {{0.1, 0.2, 0}, {0.9, 0.7, 0}};
  const double knots[4] = {0, 0, 1, 1};
  return ParamCurveData::from_arrays(1, 0, 0, 0, 2, ends, nullptr, 0.0, 4, knots,
                                     g_direction_tolerance);
}

// The image of the parameter curve on the surface and its first two derivatives at t.
void image(const SurfaceDef &surface, const ParamCurveData *curve, double t, Point3 *p, Vector3 *d1,
           Vector3 *d2) {
  // The chain rule for S(u(t), v(t)): s1 holds the u and v derivatives, s2 the uu, uv and vv ones.
  // For the diagonal, c1 is (0.8, 0.5) and c2 is zero, so on the bicubic patch at t = 0 the z
  // component of d2 is 0.64 * 0.3 + 0.25 * 1.6 = 0.592.
  Param2 uv;
  ParamVec2 c1, c2;
  ParamCurveData::evaluate(t, curve, &uv, &c1, &c2);
  Vector3 s1[2], s2[3];
  surface.evaluate(&uv, p, s1, s2);
  for (int k = 0; k < 3; ++k) {
    const double su = (&s1[0].x)[k], sv = (&s1[1].x)[k];
    (&d1->x)[k] = c1.du * su + c1.dv * sv;
    (&d2->x)[k] = c1.du * c1.du * (&s2[0].x)[k] + 2 * c1.du * c1.dv * (&s2[1].x)[k] +
                  c1.dv * c1.dv * (&s2[2].x)[k] + c2.du * su + c2.dv * sv;
  }
}

TEST(IsoParamCurve, ExactEvaluationIsTheSurfaceAtTheParameterCurve) {
  const SplineSurfaceDef surface = bicubic();
  for (int side : {1, 0}) {
    SCOPED_TRACE(side);
    ParamCurveData *line = param_diagonal();
    // Any spline with a fit tolerance: the exact evaluation goes through the surface.
    SplineCurveData *spline = spline_fixture::open_cubic();
    // The curve gets its own copy, because the loop still needs line as the reference and destroys
    // it at the end.
    const IsoParamCurveImpl impl(spline, 1e-3, &surface, ParamCurveData::copy(line), side);
    for (double t : {0.0, 0.25, 0.6, 1.0}) {
      Point3 p, q;
      Vector3 d1, d2, e1, e2;
      // The last argument 0 asks for the exact curve. The spline is unrelated to the diagonal's
      // image, so an answer read from it would fail the comparisons.
      impl.evaluate(t, &p, &d1, &d2, 0);
      image(surface, line, t, &q, &e1, &e2);
      EXPECT_LT(distance(p, q), 1e-14);
      EXPECT_LT(distance(d1, e1), 1e-13);
      EXPECT_LT(distance(d2, e2), 1e-12);
    }
    ParamCurveData::destroy(&line);
  }
}

TEST(IsoParamCurve, CurveOfConstantVRunsAlongTheSurface) {
  const SplineSurfaceDef surface = bicubic();
  for (int direction : {ISO_PARAM_CONSTANT_V, ISO_PARAM_CONSTANT_U}) {
    SCOPED_TRACE(direction);
    const double value = 0.35;
    // This constructor derives the spline and the parameter curve from the surface itself, and
    // takes over the surface's fit tolerance.
    const IsoParamCurveImpl impl(&surface, direction, value, 1);
    EXPECT_EQ(impl.fit_tolerance, surface.fit_tolerance());
    ASSERT_NE(impl.surface1, nullptr);
    EXPECT_EQ(impl.surface2, nullptr);
    for (double t : {0.0, 0.3, 0.8, 1.0}) {
      // The curve's parameter t is the surface parameter left free: (t, 0.35) where v is constant,
      // (0.35, t) where u is.
      const Param2 uv = direction == ISO_PARAM_CONSTANT_V ? Param2(t, value) : Param2(value, t);
      Point3 p, q;
      Vector3 d1, s1[2];
      impl.evaluate(t, &p, &d1, nullptr, 0);
      surface.evaluate(&uv, &q, s1, nullptr);
      EXPECT_LT(distance(p, q), 1e-12);
      // Since t runs at the speed of the free parameter, d1 equals that partial derivative in
      // length as well as direction.
      EXPECT_LT(distance(d1, s1[direction == ISO_PARAM_CONSTANT_V ? 0 : 1]), 1e-10);
    }
  }
  // Through the handle's own iso-parameter operation.
  std::unique_ptr<CurveDef> curve(surface.iso_curve_at_v(0.35));
  ASSERT_NE(curve, nullptr);
  Point3 p, q;
  curve->point_at(&p, 0.6, 0, 0);
  const Param2 uv(0.6, 0.35);
  surface.point_at_param(&q, &uv);
  EXPECT_LT(distance(p, q), 1e-12);
}

TEST(IsoParamCurve, DebugPrintEndsWithTheSide) {
  const SplineSurfaceDef surface = bicubic();
  for (int side : {1, 0}) {
    const IsoParamCurveImpl impl(&surface, ISO_PARAM_CONSTANT_V, 0.5, side);
    char *text = nullptr;
    size_t size = 0;
    // The stream allocates the buffer and sets text and size; both are dependable only after
    // fclose, and the buffer must then be released with free.
    FILE *stream = open_memstream(&text, &size);
    impl.debug_print("c ", 1, stream);
    std::fclose(stream);
    const std::string printed(text, size);
    std::free(text);
    // Side 0 is printed as 2, not as 0.
    EXPECT_EQ(printed.substr(printed.size() - 2), side == 1 ? "1\n" : "2\n");
  }
}

class IsoParamCurveSaveTest : public entity_save_test::EntitySaveTest {};

TEST_P(IsoParamCurveSaveTest, BothSidesAtEveryVersion) {
  // A minor number of 3 gives version 103, the form in which the thresholds below are written.
  const int version = 100 + GetParam().minor;
  const SplineSurfaceDef surface = bicubic();
  for (int side : {1, 0}) {
    SCOPED_TRACE(side);
    SplineCurveDef original(new IsoParamCurveImpl(&surface, ISO_PARAM_CONSTANT_U, 0.4, side));
    auto *holder = new SplineCurvePairHolder;
    holder->first = original.clone();
    // Warnings from earlier work would otherwise take the place of codes[0], which must come from
    // this save.
    clear_warnings();
    const std::string bytes = entity_save_test::save_one(holder, GetParam().text);
    int *codes = nullptr;
    const int count = get_warnings(&codes);
    // Below 103 either side is reduced. At 103 and 104 only side 0 gives a warning, and from 105
    // on neither does.
    const int expected = version < 103                ? MSG_PROC_CURVE_ISO_REDUCED_OLD
                         : version < 105 && side == 0 ? MSG_PROC_CURVE_ISO_SIDES_EXCHANGED
                                                      : 0;
    EXPECT_EQ(count > 0 ? codes[0] : 0, expected);
    const auto *back =
        static_cast<SplineCurvePairHolder *>(entity_save_test::restore_one(bytes, GetParam().text));
    ASSERT_NE(back, nullptr);
    const auto *restored = static_cast<const SplineCurveDef *>(back->first);
    ASSERT_NE(restored->implementation(), nullptr);
    // The spline survives unchanged at every version, even where the iso-parameter form is lost.
    EXPECT_EQ(SplineCurveData::equals(restored->spline(), original.spline(), 0.0), 1);
    // Older versions do not bring back this class, so the cast below would be wrong for them.
    if (version < 103) continue;
    ASSERT_STREQ(restored->implementation()->class_name(), ISO_PARAM_CURVE_CLASS_NAME);
    const auto *impl = static_cast<const IsoParamCurveImpl *>(restored->implementation());
    if (version >= 105) {
      EXPECT_EQ(restored->equals(&original), 1);
      EXPECT_EQ(impl->side, side);
    } else {
      // Read back on the first side, the curve's own surface and parameter curve first.
      EXPECT_EQ(impl->side, 1);
      ASSERT_NE(impl->surface1, nullptr);
      EXPECT_EQ(impl->surface1->equals(&surface), 1);
      EXPECT_EQ(impl->surface2, nullptr);
      EXPECT_NE(impl->param_curve1, nullptr);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, IsoParamCurveSaveTest,
                         ::testing::ValuesIn(entity_save_test::k_encodings),
                         entity_save_test::encoding_test_name);

TEST(IsoParamCurve, JournalReadsBackEqual) {
  const SplineSurfaceDef surface = bicubic();
  for (int side : {1, 0}) {
    SplineCurveDef original(new IsoParamCurveImpl(&surface, ISO_PARAM_CONSTANT_V, 0.2, side));
    JournalFile file;
    curve_def_journal_write(file.writer(), &original);
    // Starting from null lets the assertion below catch a restore that sets nothing.
    CurveDef *restored = nullptr;
    curve_def_restore_named(file.reader(), &restored);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->equals(&original), 1);
    delete restored;
  }
}

// The distance from x to the image of the parameter curve, by Newton steps on the foot condition
// from the parameter t.
double distance_to_image(const SurfaceDef &surface, const ParamCurveData *curve, const Point3 &x,
                         double t) {
  // At the foot, the offset from curve to point is at right angles to d1, so g is zero there, and
  // h is minus the derivative of g. For a unit circle and a point at distance 2 from its centre, a
  // start 0.1 radians from the foot gives dt = -tan(0.1), about -0.1003, leaving an error of about
  // 0.0003. The start must be near the wanted foot, because the steps settle on whichever
  // stationary point is close.
  Point3 q;
  for (int step = 0; step < 50; ++step) {
    Vector3 d1, d2, offset;
    image(surface, curve, t, &q, &d1, &d2);
    point3_diff(offset, x, q);
    const double g = vec3_dot(offset, d1), h = vec3_dot(d1, d1) - vec3_dot(offset, d2);
    const double dt = g / h;
    t += dt;
    if (std::fabs(dt) < 1e-15) break;
  }
  // The loop's q belongs to the parameter before the last step, so the foot is evaluated again at
  // the final t.
  Point3 foot;
  Vector3 d1, d2;
  image(surface, curve, t, &foot, &d1, &d2);
  return distance(foot, x);
}

TEST(PointArrayCurveFitter, FitOfAParameterCircleKeepsItsTolerance) {
  const SplineSurfaceDef surface = bicubic();
  for (double tolerance : {1e-3, 1e-5}) {
    SCOPED_TRACE(tolerance);
    const ParamCurveDef circle(param_circle(), 0.0, &surface);
    const Interval range(0, 2 * std::numbers::pi);
    PointArrayCurveFitter fitter(&circle, 9, &range, tolerance, 1);
    const SplineCurveDef fitted = SplineCurveDef::from_source(&fitter, nullptr);
    ASSERT_NE(fitted.implementation(), nullptr);
    const auto *impl = static_cast<const IsoParamCurveImpl *>(fitted.implementation());
    ASSERT_STREQ(impl->class_name(), ISO_PARAM_CURVE_CLASS_NAME);
    // The fit may report a larger tolerance than was requested, so the distances below are held to
    // the reported one.
    EXPECT_GE(impl->fit_tolerance, tolerance);
    ASSERT_NE(impl->param_curve1, nullptr);
    EXPECT_EQ(impl->surface1->equals(&surface), 1);
    // The fitter is given 9 as its sample count; 2001 points also test the curve well between
    // those samples.
    for (int i = 0; i <= 2000; ++i) {
      const double t = range.interpolate(i / 2000.0);
      Point3 x;
      // The last argument 1 reads the fitted spline. The exact curve goes through the surface and
      // would hide the fit's error.
      impl->evaluate(t, &x, nullptr, nullptr, 1);
      EXPECT_LE(distance_to_image(surface, circle.spline(), x, t), impl->fit_tolerance) << t;
    }
  }
}

TEST(PointArrayCurveFitter, ReversedAndShiftedCurveRunsWithTheFit) {
  const SplineSurfaceDef surface = bicubic();
  const ParamCurveDef circle(param_circle(), 0.0, &surface);
  ParamCurveDef moved;
  // The shift moves the circle's centre to (0.6, 0.45). With radius 0.3 it spans u from 0.3 to 0.9
  // and v from 0.15 to 0.75, still inside the unit square.
  const ParamVec2 by(0.1, -0.05);
  circle.shifted(&moved, &by);
  moved.reverse();
  Interval range;
  // The range is read after the reversal, so that it belongs to the curve handed to the fitter.
  moved.param_range(&range);
  PointArrayCurveFitter fitter(&moved, 9, &range, 1e-5, 1);
  const SplineCurveDef fitted = SplineCurveDef::from_source(&fitter, nullptr);
  ASSERT_NE(fitted.implementation(), nullptr);
  const auto *impl = static_cast<const IsoParamCurveImpl *>(fitted.implementation());
  for (int i = 0; i <= 20; ++i) {
    const double t = range.interpolate(i / 20.0);
    Param2 expected_uv, uv;
    moved.evaluate(t, &expected_uv, nullptr, nullptr);
    // The stored parameter curve is evaluated directly, without the handle moved, so the shift and
    // the reversal must already be part of it.
    ParamCurveData::evaluate(t, impl->param_curve1, &uv, nullptr, nullptr);
    EXPECT_NEAR(uv.u, expected_uv.u, 1e-12);
    EXPECT_NEAR(uv.v, expected_uv.v, 1e-12);
    Point3 x;
    impl->evaluate(t, &x, nullptr, nullptr, 1);
    EXPECT_LE(distance_to_image(surface, impl->param_curve1, x, t), impl->fit_tolerance) << t;
  }
}

TEST(PointArrayCurveFitter, ParameterOfAPointIsItsFootOnTheExactCurve) {
  const SplineSurfaceDef surface = bicubic();
  const ParamCurveDef circle(param_circle(), 0.0, &surface);
  const Interval range(0, 2 * std::numbers::pi);
  PointArrayCurveFitter fitter(&circle, 9, &range, 1e-5, 1);
  const SplineCurveDef fitted = SplineCurveDef::from_source(&fitter, nullptr);
  ASSERT_NE(fitted.implementation(), nullptr);
  for (double t : {0.4, 2.0, 5.5}) {
    Point3 on;
    fitted.point_at(&on, t, 0, 0);
    // Lifting the point takes it off the curve. Where the curve is not level the foot then slides
    // a little from t, which is why the parameter is compared only to 1e-2.
    const Point3 p(on.x, on.y, on.z + 1e-3);
    const double found = fitted.param_of_point(&p, nullptr);
    Point3 foot;
    Vector3 d1, offset;
    fitted.evaluate(found, &foot, &d1, nullptr, 0, 0);
    // Dividing by the length of d1 leaves the offset's component along the tangent, a plain
    // distance that does not depend on the curve's speed.
    EXPECT_LT(std::fabs(vec3_dot(point3_diff(offset, p, foot), d1)) / vec3_length(d1), 1e-9);
    EXPECT_NEAR(found, t, 1e-2);
  }
}

TEST(PointArrayCurveFitter, FewerThanTwoSamplesFitNothing) {
  const SplineSurfaceDef surface = bicubic();
  const ParamCurveDef circle(param_circle(), 0.0, &surface);
  const Interval range(0, 1);
  // One sample, none and a negative count all end the same way: a curve without an implementation.
  for (int n : {1, 0, -1}) {
    SCOPED_TRACE(n);
    PointArrayCurveFitter fitter(&circle, n, &range, 1e-4, 1);
    const SplineCurveDef fitted = SplineCurveDef::from_source(&fitter, nullptr);
    EXPECT_EQ(fitted.implementation(), nullptr);
  }
}

}  // namespace
