// Projected curves: a circle and a cubic projected onto spheres along the normals, fitted at two
// tolerances (exact points on the surface with their driving points on its normal, derivatives
// that match the exact points' travel, the spline and parameter curve within the tolerance);
// split pieces whose driving ranges meet and joined pieces whose ranges add up; a driving curve
// that is itself approximate; and the saved and journal forms.

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/spline/projected_curve_fitter.h"
#include "geometry/spline/projected_curve_impl.h"
#include "geometry/spline/surface_curve_impl.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/journal_file.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/geometry/spline/spline_curve_pair_holder.h"

namespace {

constexpr double k_pi = std::numbers::pi;

// The unit circle about the z axis at height 1: its projection onto the sphere of radius 2 about
// the origin is the circle of radius sqrt 2 at height sqrt 2.
EllipseDef lifted_circle() {
  const Point3 centre(0, 0, 1);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  return EllipseDef(&centre, &normal, &major, 1.0);
}

struct Projection {
  std::unique_ptr<CurveDef> driving;
  SphereDef sphere;
};

Projection circle_onto_sphere() {
  const Point3 origin(0, 0, 0);
  return Projection{std::make_unique<EllipseDef>(lifted_circle()), SphereDef(&origin, 2.0)};
}

// The cubic of the fixtures (z in [0, 1]) just above the sphere of radius 8 under it.
Projection cubic_onto_sphere() {
  const Point3 centre(2, 0, -8);
  return Projection{std::make_unique<SplineCurveDef>(spline_fixture::open_cubic(), 0.0, nullptr,
                                                     nullptr, nullptr, nullptr),
                    SphereDef(&centre, 8.0)};
}

// The projection fitted through count samples of the driving curve over its range; a closed
// driving curve gives a ring.
SplineCurveDef fit_projection(const Projection &p, int count, double tolerance) {
  Interval range;
  p.driving->param_range(&range, nullptr);
  const bool ring = p.driving->is_closed() != 0;
  std::vector<Point3> points(count);
  std::vector<Vector3> directions(count);
  for (int i = 0; i < count; ++i)
    p.driving->evaluate(range.interpolate(i / (count - 1.0)), &points[i], &directions[i], nullptr,
                        0, 0);
  ProjectedCurveFitter fitter(p.driving.get(), &range, &p.sphere, nullptr, 1,
                              ring ? -count : count, points.data(), directions.data(), nullptr,
                              nullptr, tolerance);
  return SplineCurveDef::from_source(&fitter, nullptr);
}

const ProjectedCurveImpl *projected(const CurveDef *def) {
  return static_cast<const ProjectedCurveImpl *>(
      static_cast<const SplineCurveDef *>(def)->implementation());
}

struct ProjectionCase {
  const char *name;
  Projection (*make)();
  double tolerance;
};

const ProjectionCase k_projections[] = {
    {"circle at 1e-3", &circle_onto_sphere, 1e-3},
    {"circle at 1e-6", &circle_onto_sphere, 1e-6},
    {"cubic at 1e-3", &cubic_onto_sphere, 1e-3},
    {"cubic at 1e-6", &cubic_onto_sphere, 1e-6},
};

TEST(ProjectedCurve, ExactPointsLieOnTheSurfaceBelowTheirDrivingPoints) {
  for (const ProjectionCase &c : k_projections) {
    SCOPED_TRACE(c.name);
    const Projection p = c.make();
    const SplineCurveDef def = fit_projection(p, 9, c.tolerance);
    ASSERT_NE(def.implementation(), nullptr);
    ASSERT_STREQ(def.implementation()->class_name(), PROJECTED_CURVE_CLASS_NAME);
    const ProjectedCurveImpl *impl = projected(&def);
    EXPECT_EQ(def.is_periodic(), p.driving->is_closed());
    const Point3 centre = p.sphere.centre;
    const double radius = p.sphere.radius;
    Interval r;
    def.param_range(&r, nullptr);
    const double h = 1e-5 * (r.high - r.low);
    for (int i = 1; i < 500; ++i) {
      const double t = r.interpolate(i / 500.0);
      SCOPED_TRACE(t);
      Point3 g, q, before, after;
      Vector3 d1, offset;
      def.evaluate(t, &g, &d1, nullptr, 0, 0);
      EXPECT_NEAR(vec3_length(point3_diff(offset, g, centre)), radius, g_resolution);
      // The driving point lies in the plane through g normal to the curve, and on the normal.
      UnitVector3 along, normal;
      vec3_normalise(along, d1);
      vec3_normalise(normal, offset);
      const Vector3 plane_normal = along;
      Point3 driving_point;
      p.driving->point_at(&driving_point, impl->driving_param_at_plane(&g, &plane_normal, t), 0, 0);
      Vector3 lift, sideways;
      EXPECT_LE(vec3_length(vec3_cross(sideways, point3_diff(lift, driving_point, g), normal)),
                10 * g_resolution);
      if (p.driving->kind() == CURVE_ELLIPSE) {
        EXPECT_NEAR(g.z, std::sqrt(2.0), g_resolution);
      }
      // d1 is the exact points' rate of travel.
      def.point_at(&before, t - h, 0, 0);
      def.point_at(&after, t + h, 0, 0);
      Vector3 chord;
      vec3_div_in_place(point3_diff(chord, after, before), 2 * h);
      EXPECT_NEAR3(chord, d1, 1e-6 * vec3_length(d1));
      // The spline and the parameter curve follow the exact curve within the tolerance.
      def.point_at(&q, t, 0, 1);
      EXPECT_NEAR3(q, g, def.fit_tolerance());
      Param2 uv;
      ParamCurveData::point_at(uv, t, def.param_spline1());
      Point3 image;
      p.sphere.point_at_param(&image, &uv);
      EXPECT_NEAR3(image, g, def.fit_tolerance());
    }
    // The ends are the spline's, the projections of the driving curve's ends.
    Point3 end, spline_end;
    def.point_at(&end, r.low, 0, 0);
    def.point_at(&spline_end, r.low, 0, 1);
    EXPECT_NEAR3(end, spline_end, 0.0);
  }
}

TEST(ProjectedCurve, SplitPiecesDrivingRangesMeetAndJoinedOnesAddUp) {
  {
    SCOPED_TRACE("open cubic");
    const Projection p = cubic_onto_sphere();
    SplineCurveDef def = fit_projection(p, 9, 1e-6);
    Interval r;
    def.param_range(&r, nullptr);
    const Interval whole = projected(&def)->driving_range;
    const double s = r.interpolate(0.4);
    Point3 x;
    def.point_at(&x, s, 0, 0);
    std::unique_ptr<CurveDef> before(def.split_at(s, nullptr));
    ASSERT_NE(before, nullptr);
    const ProjectedCurveImpl *first = projected(before.get());
    const ProjectedCurveImpl *second = projected(&def);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->driving_range.low, whole.low);
    EXPECT_EQ(first->driving_range.high, second->driving_range.low);
    EXPECT_EQ(second->driving_range.high, whole.high);
    // The meeting parameter drives the split point.
    Point3 driving_point, foot;
    p.driving->point_at(&driving_point, second->driving_range.low, 0, 0);
    p.sphere.project_point(&driving_point, &foot, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR3(foot, x, 10 * g_resolution);
    // Joined again, the driving range is the whole one.
    std::unique_ptr<ProjectedCurveImpl> joined(first->clone());
    std::unique_ptr<ProjectedCurveImpl> rest(second->clone());
    joined->append(rest.get());
    EXPECT_NEAR(joined->driving_range.low, whole.low, 1e-15);
    EXPECT_NEAR(joined->driving_range.high, whole.high, 1e-12);
  }
  {
    SCOPED_TRACE("periodic circle");
    const Projection p = circle_onto_sphere();
    SplineCurveDef def = fit_projection(p, 9, 1e-6);
    Interval r;
    def.param_range(&r, nullptr);
    const Interval whole = projected(&def)->driving_range;
    // Opened at s into one period starting there: the piece before s is joined onto the end.
    const double s = r.interpolate(0.3);
    std::unique_ptr<CurveDef> before(def.split_at(s, nullptr));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(static_cast<const SplineCurveDef *>(before.get())->implementation(), nullptr);
    const ProjectedCurveImpl *opened = projected(&def);
    ASSERT_NE(opened, nullptr);
    EXPECT_NEAR(opened->driving_range.high - opened->driving_range.low, whole.high - whole.low,
                1e-12);
    Point3 x, driving_point, foot;
    def.point_at(&x, r.interpolate(0.3), 0, 0);
    p.driving->point_at(&driving_point, opened->driving_range.low, 0, 0);
    p.sphere.project_point(&driving_point, &foot, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR3(foot, x, 10 * g_resolution);
  }
}

TEST(ProjectedCurve, AnApproximateDrivingCurveIsFollowedExactlyAtTheEnd) {
  // A spline off the cylinder by up to 1e-3, pushed onto it: its exact points differ from its
  // spline's.
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1.0007, 0, 0);
  const EllipseDef stray(&centre, &normal, &major, 1.0);
  auto driving = std::make_unique<SplineCurveDef>(
      curve_def_approximate(&stray, Interval(-1.0, 1.0), 0.0, nullptr), 1e-3, &cylinder, nullptr,
      nullptr, nullptr);
  const Point3 origin(0, 0, 0);
  Projection p{std::move(driving), SphereDef(&origin, 2.0)};
  const SplineCurveDef def = fit_projection(p, 7, 1e-5);
  ASSERT_NE(def.implementation(), nullptr);
  // The plane x = 0.9 crosses the exact driving curve at y = sqrt(1 - 0.81).
  const Point3 x(0.9, 0.0, 0.0);
  const Vector3 d(1.0, 0.0, 0.0);
  const double u = projected(&def)->driving_param_at_plane(&x, &d, 0.0);
  Point3 exact, approximate;
  p.driving->point_at(&exact, u, 0, 0);
  p.driving->point_at(&approximate, u, 0, 1);
  EXPECT_NEAR(exact.x, 0.9, g_resolution);
  EXPECT_GT(std::fabs(approximate.x - 0.9), 10 * g_resolution);
}

TEST(ProjectedCurveFitter, AClosedCurveOnACylinderGetsAParameterCurveWithoutAJump) {
  // Seven samples of a circle lying on the cylinder, the last repeating the first, with their
  // (u, v) as the cylinder inverts them (jumping by a period at its seam).
  const ConeDef cylinder =
      spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
  const Point3 centre(0, 0, 0.5);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  Interval range;
  circle.param_range(&range, nullptr);
  const int count = 7;
  std::vector<Point3> points(count);
  std::vector<Vector3> directions(count);
  std::vector<Param2> uv(count);
  for (int i = 0; i < count; ++i) {
    circle.evaluate(range.interpolate(i / (count - 1.0)), &points[i], &directions[i], nullptr, 0, 0);
    cylinder.param_of_point(&uv[i], &points[i], nullptr);
  }
  for (double tolerance : {1e-3, 1e-6}) {
    SCOPED_TRACE(tolerance);
    ProjectedCurveFitter fitter(&circle, &range, &cylinder, nullptr, 1, -count, points.data(),
                                directions.data(), uv.data(), nullptr, tolerance);
    fitter.fit(nullptr);
    std::unique_ptr<ParamCurveData, void (*)(ParamCurveData *)> curve(
        fitter.fitted_param_curve(0), [](ParamCurveData *c) { ParamCurveData::destroy(&c); });
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(fitter.fitted_param_curve(0), nullptr);  // handed over once
    Interval r;
    ParamCurveData::param_range(r, curve.get());
    Param2 previous;
    ParamCurveData::point_at(previous, r.low, curve.get());
    for (int i = 1; i <= 2000; ++i) {
      Param2 at;
      ParamCurveData::point_at(at, r.interpolate(i / 2000.0), curve.get());
      EXPECT_LT(std::fabs(at.u - previous.u), 0.01);
      previous = at;
      Point3 image;
      cylinder.point_at_param(&image, &at);
      EXPECT_LE(std::fabs(std::hypot(image.x, image.y) - 1.0), g_resolution);
      EXPECT_LE(std::fabs(image.z - 0.5), tolerance);
    }
  }
}

TEST(ProjectedCurve, WithoutSurfaceOrDrivingCurveTheSplineIsTheCurve) {
  // As a damaged record restores: a fit tolerance, but nothing to project.
  const Interval range(0.0, 1.0);
  SplineCurveDef def(new ProjectedCurveImpl(nullptr, &range, spline_fixture::open_cubic(), 1e-3,
                                            nullptr, nullptr, 1, nullptr, nullptr));
  Point3 exact, spline;
  def.point_at(&exact, 0.4, 0, 0);
  def.point_at(&spline, 0.4, 0, 1);
  EXPECT_NEAR3(exact, spline, 0.0);
  std::unique_ptr<CurveDef> before(def.split_at(0.4, nullptr));
  ASSERT_NE(before, nullptr);
  EXPECT_NEAR(projected(before.get())->driving_range.high, 0.4, 1e-12);
  EXPECT_NEAR(projected(&def)->driving_range.low, 0.4, 1e-12);
}

TEST(ProjectedCurve, TheOtherSurfaceGoesIntoTheSlotThatIsNotTheSide) {
  const Point3 origin(0, 0, 0);
  const SphereDef sphere(&origin, 2.0);
  const PlaneDef plane = spline_fixture::plane_z0();
  const Interval range(0.0, 1.0);
  for (int side : {1, 0}) {
    SCOPED_TRACE(side);
    ProjectedCurveImpl impl(nullptr, &range, spline_fixture::open_cubic(), 1e-3,
                            side == 1 ? &sphere : nullptr, side == 0 ? &sphere : nullptr, side,
                            nullptr, nullptr);
    impl.set_other_surface(&plane, nullptr);
    impl.set_other_surface(&plane, nullptr);  // the first one is destroyed, not leaked
    const SurfaceDef *own = side == 1 ? impl.surface1 : impl.surface2;
    const SurfaceDef *other = side == 1 ? impl.surface2 : impl.surface1;
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(own->equals(&sphere), 1);
    EXPECT_EQ(other->equals(&plane), 1);
  }
}

class ProjectedCurveSaveTest : public entity_save_test::EntitySaveTest {};

TEST_P(ProjectedCurveSaveTest, RestoresEqualFrom103AndAsASurfaceCurveBefore) {
  const Projection p = cubic_onto_sphere();
  SplineCurveDef original = fit_projection(p, 7, 1e-5);
  ASSERT_NE(original.implementation(), nullptr);
  original.reverse();
  auto *holder = new SplineCurvePairHolder;
  holder->first = original.clone();
  holder->second = original.clone();
  clear_warnings();
  const std::string bytes = entity_save_test::save_one(holder, GetParam().text);
  int *codes = nullptr;
  const int warning_count = get_warnings(&codes);
  const bool warned = warning_count > 0 && codes[0] == MSG_PROC_CURVE_PLANE_AS_SURFACE;
  const auto *back = static_cast<SplineCurvePairHolder *>(
      entity_save_test::restore_one(bytes, GetParam().text));
  ASSERT_NE(back, nullptr);
  const auto *restored = static_cast<const SplineCurveDef *>(back->first);
  ASSERT_NE(restored->implementation(), nullptr);
  EXPECT_TRUE(restored->is_reversed());
  const int version = 100 + GetParam().minor;
  EXPECT_EQ(warned, version < 103);
  if (version >= 103) {
    EXPECT_EQ(restored->equals(&original), 1);
  } else {
    ASSERT_STREQ(restored->implementation()->class_name(), SURFACE_CURVE_CLASS_NAME);
    const auto *impl = static_cast<const SurfaceCurveImpl *>(restored->implementation());
    EXPECT_EQ(impl->side, 1);
    ASSERT_NE(impl->surface1, nullptr);
    EXPECT_EQ(impl->surface1->equals(&p.sphere), 1);
    EXPECT_EQ(impl->surface2, nullptr);
    EXPECT_EQ(SplineCurveData::equals(impl->spline, original.spline(), 0.0), 1);
  }
  const auto *second = static_cast<const SplineCurveDef *>(back->second);
  if (version >= 104) {
    EXPECT_EQ(second->implementation(), restored->implementation());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, ProjectedCurveSaveTest,
                         ::testing::ValuesIn(entity_save_test::k_encodings),
                         entity_save_test::encoding_test_name);

TEST(ProjectedCurveJournal, ReadsBackEqual) {
  const Projection p = circle_onto_sphere();
  const SplineCurveDef original = fit_projection(p, 9, 1e-4);
  JournalFile file;
  curve_def_journal_write(file.writer(), &original);
  CurveDef *restored = nullptr;
  curve_def_restore_named(file.reader(), &restored);
  std::unique_ptr<CurveDef> owner(restored);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->equals(&original), 1);
}

}  // namespace
