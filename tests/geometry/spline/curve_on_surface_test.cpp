// Curves on a surface seen in its parameter plane: exact points and derivatives against the
// closed form of a circle on a cylinder, the parameter of a plane point, the tolerance across the
// seam, splits, and the operations the kind refuses.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/curve_on_surface_impl.h"
#include "model/files/model_file_version.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/geometry/journal_file.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

namespace {

constexpr double PI = std::numbers::pi;
constexpr double HEIGHT = 0.5;

// The cylinder x^2 + y^2 = 1 about z: (u, v) -> (cos v, sin v, u).
const ConeDef k_cylinder =
    spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));

// The circle at z = HEIGHT on it, its parameter the angle v over [-pi, pi].
EllipseDef circle() {
  const Point3 centre(0, 0, HEIGHT);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  return EllipseDef(&centre, &normal, &major, 1.0);
}

// The circle's image (HEIGHT + du, t + dv); periodic when asked.
ParamCurveDef image(double du, double dv, bool periodic) {
  ParamCurveDef def(periodic ? param_curve_fixture::seam_line(HEIGHT)
                             : param_curve_fixture::segment(HEIGHT, -PI, HEIGHT, PI, -PI, PI),
                    0.0, &k_cylinder);
  const ParamVec2 d(du, dv);
  def.shifted(&def, &d);
  return def;
}

TEST(CurveOnSurface, ToleranceCountsNoWholePeriods) {
  const EllipseDef curve = circle();
  struct Case {
    const char *name;
    double du, dv;
    double tolerance;
  };
  // The image one period round the seam is the same image; one lifted off the circle's height
  // deviates by the lift at every sample.
  const Case cases[] = {{"on the circle", 0.0, 0.0, 0.0},
                        {"one period round", 0.0, 2.0 * PI, 0.0},
                        {"one period back", 0.0, -2.0 * PI, 0.0},
                        {"lifted", 0.1, 0.0, 0.2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ParamCurveDef param = image(c.du, c.dv, false);
    const CurveOnSurfaceImpl impl(&curve, &param);
    EXPECT_NEAR(impl.fit_tolerance, c.tolerance, 1e-12);
  }
}

// A line has no range of its own: the samples fall on the parameter curve's piece. The saddle's
// side u = 1/2 is the straight line x = 1/2 at the side's height, here with parameter y + 3; its
// image runs straight from (1/2, 0) to (1/2, 2) over [3, 5], off the side's true v by at most the
// densely sampled deviation; the tolerance is twice the largest of three samples.
TEST(CurveOnSurface, ToleranceOfALineIsSampledOverItsParameterCurve) {
  const SplineSurfaceDef saddle(splgeom::saddle_holder());
  const Param2 foot(0.5, 0.0);
  Point3 root;
  saddle.point_at_param(&root, &foot);
  root.y -= 3.0;
  const UnitVector3 along(0, 1, 0);
  const LineDef side(&root, &along, 1.0);
  const ParamCurveDef param(param_curve_fixture::segment(0.5, 0.0, 0.5, 2.0, 3.0, 5.0), 0.0, &saddle);
  double deviation = 0.0;
  for (int i = 0; i <= 200; ++i) {
    const double t = 3.0 + 0.01 * i;
    Point3 p;
    side.point_at(&p, t, 0, 0);
    Param2 uv;
    saddle.param_of_point(&uv, &p, nullptr);
    deviation = std::max(deviation, std::hypot(uv.u - 0.5, uv.v - (t - 3.0)));
  }
  const CurveOnSurfaceImpl impl(&side, &param);
  EXPECT_LE(impl.fit_tolerance, 2.0 * deviation + 1e-9);
}

// The exact point is the surface parameter of the circle's point in the period of the parameter
// curve, the first derivative (0, 1, 0) and the second the parameter curve's (zero for a line).
TEST(CurveOnSurface, ExactPointsAndDerivatives) {
  const EllipseDef curve = circle();
  for (double dv : {0.0, 2.0 * PI}) {
    const ParamCurveDef param = image(0.0, dv, false);
    const SplineCurveDef def(new CurveOnSurfaceImpl(&curve, &param));
    for (double t : {-PI, -3.1, -1.0, 0.0, 2.0, 3.1, PI - 1e-9}) {
      SCOPED_TRACE(::testing::Message() << "dv " << dv << " t " << t);
      Point3 pos, spline_pos;
      Vector3 d1, d2;
      def.evaluate(t, &pos, &d1, &d2, 0, 0);
      EXPECT_LT(distance(pos, Point3(HEIGHT, t + dv, CURVE_ON_SURFACE_PLANE_Z)), 1e-12);
      EXPECT_LT(distance(d1, Vector3(0.0, 1.0, 0.0)), 1e-12);
      EXPECT_LT(distance(d2, Vector3(0.0, 0.0, 0.0)), 1e-12);
      def.point_at(&spline_pos, t, 0, 1);
      EXPECT_LT(distance(pos, spline_pos), 1e-12);
    }
  }
}

TEST(CurveOnSurface, ParamOfAPlanePointIsTheCurvesOfTheSurfacePoint) {
  const EllipseDef curve = circle();
  const ParamCurveDef param = image(0.0, 0.0, false);
  const SplineCurveDef def(new CurveOnSurfaceImpl(&curve, &param));
  for (double u : {HEIGHT, 0.9, -2.0}) {
    for (double v : {-3.0, -0.4, 0.0, 1.2, 3.1}) {
      SCOPED_TRACE(::testing::Message() << u << ", " << v);
      const Point3 x(u, v, CURVE_ON_SURFACE_PLANE_Z);
      const Point3 on_surface(std::cos(v), std::sin(v), u);
      const double expected = curve.param_of_point(&on_surface, nullptr);
      EXPECT_NEAR(def.param_of_point(&x, nullptr), expected, 1e-12);
      EXPECT_NEAR(expected, v, 1e-12);
    }
  }
}

TEST(CurveOnSurface, SplitPiecesKeepTheWholeCurveAndParameterCurve) {
  const EllipseDef curve = circle();
  const ParamCurveDef param = image(0.0, 0.0, false);
  const SplineCurveDef original(new CurveOnSurfaceImpl(&curve, &param));
  SplineCurveDef def(original);
  std::unique_ptr<CurveDef> piece(def.split_at(1.0, nullptr));
  ASSERT_NE(piece, nullptr);
  const SplineCurveDef *before = static_cast<const SplineCurveDef *>(piece.get());
  ASSERT_NE(before->implementation(), nullptr);
  ASSERT_NE(def.implementation(), nullptr);
  for (const SplineCurveDef *part : {before, static_cast<const SplineCurveDef *>(&def)}) {
    const auto *impl = static_cast<const CurveOnSurfaceImpl *>(part->implementation());
    EXPECT_STREQ(impl->class_name(), CURVE_ON_SURFACE_CLASS_NAME);
    ASSERT_NE(impl->curve, nullptr);
    EXPECT_EQ(impl->curve->equals(&curve), 1);
    ASSERT_NE(impl->param_curve_def, nullptr);
    Interval range;
    impl->param_curve_def->param_range(&range);
    EXPECT_EQ(range.low, -PI);
    EXPECT_EQ(range.high, PI);
  }
  Interval range;
  before->param_range(&range, nullptr);
  EXPECT_NEAR(range.high, 1.0, 1e-12);
  def.param_range(&range, nullptr);
  EXPECT_NEAR(range.low, 1.0, 1e-12);
  Point3 a, b;
  EXPECT_LT(distance(*before->point_at(&a, -2.0, 0, 0), *original.point_at(&b, -2.0, 0, 0)), 1e-12);
  EXPECT_LT(distance(*def.point_at(&a, 2.5, 0, 0), *original.point_at(&b, 2.5, 0, 0)), 1e-12);
}

TEST(CurveOnSurface, EqualityAndClone) {
  const EllipseDef curve = circle();
  const ParamCurveDef param = image(0.0, 0.0, false);
  const CurveOnSurfaceImpl impl(&curve, &param);
  std::unique_ptr<CurveOnSurfaceImpl> copy(impl.clone());
  EXPECT_EQ(copy->equals(&impl), 1);
  EXPECT_NE(copy->param_curve_def, impl.param_curve_def);
  const ParamCurveDef moved_param = image(0.0, 2.0 * PI, false);
  const CurveOnSurfaceImpl moved(&curve, &moved_param);
  EXPECT_EQ(moved.equals(&impl), 0);
}

TEST(CurveOnSurface, RefusedOperationsAre18007) {
  const EllipseDef curve = circle();
  const ParamCurveDef open = image(0.0, 0.0, false);
  const ParamCurveDef ring = image(0.0, 0.0, true);
  SplineCurveDef def(new CurveOnSurfaceImpl(&curve, &open));
  SplineCurveDef periodic(new CurveOnSurfaceImpl(&curve, &ring));
  CurveOnSurfaceImpl other(&curve, &open);
  JournalFile file;
  const struct {
    const char *name;
    std::function<void()> call;
  } cases[] = {
      {"save", [&] {
         set_save_version(1, 3);
         def.save();
       }},
      {"journal", [&] { curve_def_journal_write(file.writer(), &def); }},
      {"map range", [&] { def.map_range(0.0, 1.0); }},
      {"append", [&] { def.implementation()->append(&other); }},
      {"shift of an open parameter curve", [&] { def.implementation()->shift_params(1.0); }},
      {"split of a periodic curve", [&] { delete periodic.split_at(1.0, nullptr); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raised_code(c.call), MSG_PROC_CURVE_OPERATION_UNSUPPORTED);
  }
  g_save_version = 0;
  g_save_major = 0;
  g_save_minor = 0;
  // The refused split left the periodic curve whole.
  Interval range;
  periodic.param_range(&range, nullptr);
  EXPECT_NEAR(range.low, -PI, 1e-12);
  EXPECT_NEAR(range.high, PI, 1e-12);
  Point3 p;
  EXPECT_LT(distance(*periodic.point_at(&p, 1.0, 0, 0), Point3(HEIGHT, 1.0, 0.0)), 1e-12);
  // A periodic parameter curve may be shifted by the handle's whole periods.
  periodic.implementation()->shift_params(2.0 * PI);
  periodic.param_range(&range, nullptr);
  EXPECT_NEAR(range.low, PI, 1e-12);
}

TEST(CurveOnSurface, NeedsAParameterCurveOnASurface) {
  const EllipseDef curve = circle();
  const ParamCurveDef empty;
  const ParamCurveDef no_surface(param_curve_fixture::segment(0, 0, 1, 1, 0, 1), 0.0, nullptr);
  EXPECT_EQ(raised_code([&] { CurveOnSurfaceImpl impl(&curve, nullptr); }), MSG_PROC_CURVE_NO_PARAM_CURVE);
  EXPECT_EQ(raised_code([&] { CurveOnSurfaceImpl impl(&curve, &empty); }), MSG_PROC_CURVE_NO_PARAM_CURVE);
  EXPECT_EQ(raised_code([&] { CurveOnSurfaceImpl impl(&curve, &no_surface); }), MSG_PROC_CURVE_NO_SURFACE);
}

}  // namespace
