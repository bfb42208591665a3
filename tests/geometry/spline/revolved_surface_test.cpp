// The revolved spline surface: the cylinder and the torus against their closed forms, the
// iso-parameter curves, a point on the axis, reflections, the fit tolerance of an exact spline,
// the saved and journal forms and the bad inputs of the constructor.

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "geometry/curves/line_def.h"
#include "geometry/spline/exact_spline_surface_impl.h"
#include "geometry/spline/spline_curve_impl.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/journal_file.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/geometry/spline/spline_curve_pair_holder.h"
#include "tests/geometry/spline/swept_surface_fixtures.h"
#include "tests/geometry/spline/swept_surface_save_support.h"

namespace {

// The cast is unchecked, so the handle must hold a RevolvedSplineSurfaceImpl. The pointer is
// borrowed from the handle, and the split and reflection tests take it only after the change they
// examine.
const RevolvedSplineSurfaceImpl *revolved(const SplineSurfaceDef &surface) {
  return static_cast<const RevolvedSplineSurfaceImpl *>(surface.implementation());
}

// A line parallel to the z axis at distance 2, over [0, 3].
SplineSurfaceDef cylinder() {
  const Point3 root(2, 0, 0);
  const UnitVector3 z(0, 0, 1);
  const LineDef line(&root, &z, 1.0);
  const Point3 origin(0, 0, 0);
  // With a unit direction and a scale of 1, the line parameter is the height, so u runs from z = 0
  // to z = 3. The range has to be given because a line has no ends of its own.
  const Interval range(0, 3);
  return SplineSurfaceDef(new RevolvedSplineSurfaceImpl(&line, &origin, &z, &range, nullptr));
}

// The circle of radius 1 about (3, 0, 0) in the x-z plane: a torus of radii 3 and 1.
SplineSurfaceDef torus() {
  // The normal +y and start direction +x make the circle run towards -z first: the point at u is
  // (3 + cos u, 0, -sin u). Turning the normal round would reverse that run and flip the signs the
  // torus curvature test expects.
  const EllipseDef circle =
      swept_fixture::circle(Point3(3, 0, 0), UnitVector3(0, 1, 0), Vector3(1, 0, 0));
  return swept_fixture::revolved(circle);
}

TEST(RevolvedSurface, CylinderCurvaturesBySense) {
  const SplineSurfaceDef surface = cylinder();
  SplineSurfaceDef reversed;
  surface.reversed_copy(&reversed);
  const Param2 uv(1.0, 0.8);
  UnitVector3 dir1, dir2, normal;
  double k1 = 0, k2 = 0;
  // Su x Sv of the line turned about the axis points inwards: the wall bends towards it.
  surface.normal_at_param(&normal, &uv);
  // At height u the derivatives are Su = (0, 0, 1) and Sv = (-2 sin v, 2 cos v, 0). Their cross
  // product has the unit direction (-cos v, -sin v, 0), which points at the axis.
  EXPECT_NEAR(normal.x, -std::cos(0.8), 1e-12);
  surface.curvatures_at_param(&uv, &dir1, &k1, &dir2, &k2);
  // The size is one over the radius, 1/2. The sign is negative where the surface bends towards its
  // normal, as it does here.
  EXPECT_NEAR(k1, -0.5, 1e-12);
  EXPECT_NEAR(k2, 0.0, 1e-12);
  // A principal direction is fixed only up to its sign, so either way along the axis is accepted.
  EXPECT_NEAR(std::fabs(dir2.z), 1.0, 1e-12);
  reversed.curvatures_at_param(&uv, &dir1, &k1, &dir2, &k2);
  // Reversal changes the sign of the curvature but not its slot. The circular direction stays in
  // k1 although 0.5 is now the larger value, so the pair is not sorted.
  EXPECT_NEAR(k1, 0.5, 1e-12);
  EXPECT_NEAR(k2, 0.0, 1e-12);
}

TEST(RevolvedSurface, TorusCurvaturesBySense) {
  const SplineSurfaceDef surface = torus();
  SplineSurfaceDef reversed;
  surface.reversed_copy(&reversed);
  // The angles cover both sides of the tube: the cosine is positive at 0, 0.9 and 5, on the outer
  // side, and negative at 2.2 and 3, on the inner side where k1 changes sign.
  for (double u : {0.0, 0.9, 2.2, 3.0, 5.0}) {
    SCOPED_TRACE(u);
    const Param2 uv(u, 1.3);
    UnitVector3 dir1, dir2;
    double k1 = 0, k2 = 0;
    // The profile runs so that Su x Sv points out of the tube.
    surface.curvatures_at_param(&uv, &dir1, &k1, &dir2, &k2);
    // The distance from the axis is 3 + cos u, so k1 is 1/4 at u = 0 and about -0.24 at u = 2.2.
    // The tube itself has radius 1, which gives k2 = 1 everywhere.
    EXPECT_NEAR(k1, std::cos(u) / (3.0 + std::cos(u)), 1e-12);
    EXPECT_NEAR(k2, 1.0, 1e-12);
    reversed.curvatures_at_param(&uv, &dir1, &k1, &dir2, &k2);
    EXPECT_NEAR(k1, -std::cos(u) / (3.0 + std::cos(u)), 1e-12);
    EXPECT_NEAR(k2, -1.0, 1e-12);
  }
}

TEST(RevolvedSurface, AngleZeroIsTheProfileAndAQuarterTurnRotatesIt) {
  const SplineSurfaceDef surface = swept_fixture::revolved(swept_fixture::revolved_profile());
  // The comparison uses the profile the implementation holds, so it checks the surface against its
  // own data rather than against the fixture.
  const CurveDef *profile = revolved(surface)->profile;
  for (double u : {0.0, 0.3, 0.75, 1.0}) {
    Point3 p, q, r;
    profile->point_at(&p, u, 0, 0);
    const Param2 at0(u, 0.0), at90(u, 0.5 * std::numbers::pi);
    surface.point_at_param(&q, &at0);
    surface.point_at_param(&r, &at90);
    // At angle zero the sine and cosine are exact, so the bound is tighter than for the quarter
    // turn, where half of pi is already rounded.
    EXPECT_LT(distance(p, q), 1e-15);
    // A quarter turn about the z axis takes (x, y, z) to (-y, x, z). A turn in the other sense
    // would give (y, -x, z) and fail here.
    EXPECT_LT(distance(Point3(-p.y, p.x, p.z), r), 1e-14);
  }
}

TEST(RevolvedSurface, IsoCurvesPassThroughTheSurface) {
  const SplineSurfaceDef surface = swept_fixture::revolved(swept_fixture::revolved_profile());
  for (double u : {0.1, 0.6}) {
    std::unique_ptr<CurveDef> parallel(surface.iso_curve_at_u(u));
    ASSERT_NE(parallel, nullptr);
    // The parallel is a circle, which is represented as an ellipse.
    EXPECT_EQ(parallel->kind(), CURVE_ELLIPSE);
    for (double v : {0.0, 1.0, 2.5, 4.0}) {
      std::unique_ptr<CurveDef> meridian(surface.iso_curve_at_v(v));
      Point3 a, b, c;
      const Param2 uv(u, v);
      surface.point_at_param(&a, &uv);
      // Each curve is evaluated at the surface's own parameter, v on the parallel and u on the
      // meridian. The curves must therefore match the surface in parameter as well as in shape.
      parallel->point_at(&b, v, 0, 0);
      meridian->point_at(&c, u, 0, 0);
      EXPECT_LT(distance(a, b), 1e-14);
      EXPECT_LT(distance(a, c), 1e-14);
    }
  }
}

TEST(RevolvedSurface, PointOnTheAxis) {
  // A line crossing the axis at u = 0: the disc of radius 1 about (0, 0, 1).
  const Point3 root(0, 0, 1);
  const UnitVector3 x(1, 0, 0);
  const LineDef line(&root, &x, 1.0);
  const Interval range(0, 1);
  const Point3 origin(0, 0, 0);
  const UnitVector3 z(0, 0, 1);
  const SplineSurfaceDef surface(
      new RevolvedSplineSurfaceImpl(&line, &origin, &z, &range, nullptr));
  const Param2 pole(0.0, 0.7);
  Vector3 d1[2];
  Point3 p;
  surface.evaluate(&pole, &p, d1, nullptr);
  // The derivative in v is the axis crossed with the offset from the axis. That offset has no
  // radial part at the pole, so the result is exactly zero and no tolerance is needed.
  EXPECT_EQ(distance(d1[1], Vector3(0, 0, 0)), 0.0);
  UnitVector3 dir1, dir2;
  // Both start at 1 so that the zeros checked below can only have been written by the call.
  double k1 = 1, k2 = 1;
  surface.curvatures_at_param(&pole, &dir1, &k1, &dir2, &k2);
  EXPECT_EQ(k1, 0.0);
  EXPECT_EQ(k2, 0.0);
  // The parallel through a point on the axis would be a circle of radius zero, so there is no
  // curve to return and the caller has to expect null.
  EXPECT_EQ(surface.iso_curve_at_u(0.0), nullptr);
  // Away from it the disc is flat.
  const Param2 off(0.5, 0.7);
  surface.curvatures_at_param(&off, &dir1, &k1, &dir2, &k2);
  EXPECT_NEAR(k1, 0.0, 1e-15);
  EXPECT_NEAR(k2, 0.0, 1e-15);
}

TEST(RevolvedSurface, ReflectionNegatesTheAxis) {
  SplineSurfaceDef surface = swept_fixture::revolved(swept_fixture::revolved_profile());
  // This handle must go on giving the unmoved points after the other one is transformed, as the
  // loop below compares against it.
  const SplineSurfaceDef before = surface;
  Transform mirror;
  transform_make_reflection(mirror, Vector3(1, 0.5, 0.2));
  surface.transform(&mirror);
  const auto *impl = revolved(surface);
  UnitVector3 image;
  unit3_transform(image, UnitVector3(0, 0, 1), &mirror);
  // A mirror reverses the sense of turning, so the image axis is negated to keep v increasing the
  // same way. Mirroring x, for example, leaves z alone but turns the step from x to y into one
  // from -x to y, which is a positive turn about -z.
  EXPECT_LT(distance(impl->axis_direction, Vector3(-image.x, -image.y, -image.z)), 1e-15);
  // The cross product of the mirrored derivatives is the negated image of the old one. Flipping
  // the sense of the handle makes up for that and keeps the normal on the same side of the
  // surface.
  EXPECT_NE(surface.is_reversed(), before.is_reversed());
  for (double u : {0.2, 0.8})
    for (double v : {0.3, 2.0, 5.0}) {
      const Param2 uv(u, v);
      Point3 p, q;
      before.point_at_param(&p, &uv);
      surface.point_at_param(&q, &uv);
      point3_transform_in_place(p, &mirror);
      // The same u and v are used before and after, so the mirror must not shift or negate either
      // parameter.
      EXPECT_LT(distance(p, q), 1e-13);
    }
}

TEST(RevolvedSurface, ExactSplineStillGetsTheResolutionAsFitTolerance) {
  const SplineSurfaceDef surface = cylinder();
  EXPECT_EQ(surface.fit_tolerance(), g_resolution);
  // The foot is found on the exact surface.
  const Point3 p(3, 1, 1.5);
  Point3 foot;
  Param2 uv;
  surface.project_point(&p, &foot, nullptr, nullptr, nullptr, &uv);
  // The radial projection of (3, 1) onto the circle of radius 2 is about (1.897, 0.632). The test
  // checks the radius and the height.
  EXPECT_NEAR(std::hypot(foot.x, foot.y), 2.0, 1e-12);
  EXPECT_NEAR(foot.z, 1.5, 1e-12);
}

TEST(RevolvedSurface, BadInputs) {
  const SplineCurveDef profile = swept_fixture::revolved_profile();
  const Point3 origin(0, 0, 0);
  // The default-constructed direction has no length, so it cannot serve as an axis.
  const UnitVector3 z(0, 0, 1), none;
  const UnitVector3 x(1, 0, 0);
  const LineDef unbounded(&origin, &x, 1.0);
  // Each case spoils one argument and keeps the others usable, so the code raised belongs to that
  // argument. This profile brings its own range, which is why the null range is no fault here.
  EXPECT_EQ(
      raised_code([&] { RevolvedSplineSurfaceImpl s(&profile, &origin, &none, nullptr, nullptr); }),
      MSG_PROC_SURFACE_ZERO_AXIS);
  // With no range given the profile's own is needed, and an unbounded line has none that is
  // finite.
  EXPECT_EQ(
      raised_code([&] { RevolvedSplineSurfaceImpl s(&unbounded, &origin, &z, nullptr, nullptr); }),
      MSG_PROC_SURFACE_EMPTY_RANGE);
  EXPECT_EQ(
      raised_code([&] { RevolvedSplineSurfaceImpl s(nullptr, &origin, &z, nullptr, nullptr); }),
      MSG_PROC_SURFACE_NO_PROFILE);
}

TEST(RevolvedSurface, SplitInAngle) {
  SplineSurfaceDef surface = torus();
  std::unique_ptr<SplineSurfaceDef> before(surface.split_v(1.0));
  ASSERT_NE(before, nullptr);
  // A full turn is periodic: the handle keeps one open turn starting at the split.
  const auto *impl = revolved(surface);
  Interval v_range;
  surface.v_range(&v_range, nullptr);
  // The angles now run from 1 to 1 + 2 pi, about 7.28, instead of being brought back into the
  // first turn.
  EXPECT_NEAR(v_range.low, 1.0, 1e-12);
  EXPECT_NEAR(impl->angle_range.low, 1.0, 1e-12);
  EXPECT_NEAR(impl->angle_range.high - impl->angle_range.low, 2 * std::numbers::pi, 1e-12);
  // The angle 3 lies inside the new range, so it must still name the same point as on a fresh
  // torus.
  const Param2 uv(0.4, 3.0);
  Point3 p, q;
  surface.point_at_param(&p, &uv);
  torus().point_at_param(&q, &uv);
  EXPECT_LT(distance(p, q), 1e-13);
}

TEST(RevolvedSurface, SplitsKeepTheOtherRangeAndEveryPoint) {
  // An open quarter turn, so that both directions split into two pieces.
  const Interval quarter(0.0, 0.5 * std::numbers::pi);
  const SplineCurveDef profile = swept_fixture::revolved_profile();
  for (bool in_v : {false, true}) {
    SCOPED_TRACE(in_v ? "in v" : "in u");
    SplineSurfaceDef surface = swept_fixture::revolved(profile, &quarter);
    // The reference is built separately rather than copied, so it shares nothing with the surface
    // being split.
    const SplineSurfaceDef whole = swept_fixture::revolved(profile, &quarter);
    const double at = in_v ? 0.6 : 0.4;
    std::unique_ptr<SplineSurfaceDef> before(in_v ? surface.split_v(at) : surface.split_u(at));
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before->implementation(), nullptr);
    const auto *a = revolved(*before), *b = revolved(surface);
    const Interval &a_split = in_v ? a->angle_range : a->profile_range;
    const Interval &b_split = in_v ? b->angle_range : b->profile_range;
    const Interval &a_kept = in_v ? a->profile_range : a->angle_range;
    const Interval &b_kept = in_v ? b->profile_range : b->angle_range;
    // The returned piece ends at the split value and the handle goes on from it. Both bounds are
    // compared exactly, so the pieces leave no gap or overlap in parameter.
    EXPECT_EQ(a_split.high, at);
    EXPECT_EQ(b_split.low, at);
    EXPECT_EQ(a_kept.low, b_kept.low);
    EXPECT_EQ(a_kept.high, b_kept.high);
    for (const SplineSurfaceDef *piece : {before.get(), &surface}) {
      Param2 mid;
      Interval ur, vr;
      piece->u_range(&ur, nullptr);
      piece->v_range(&vr, nullptr);
      // The fractions differ in the two directions, so a mix-up of u and v would show. The pieces
      // keep the parameters of the whole, which lets one pair serve for both surfaces.
      mid = Param2(ur.interpolate(0.3), vr.interpolate(0.7));
      Point3 p, q;
      piece->point_at_param(&p, &mid);
      whole.point_at_param(&q, &mid);
      EXPECT_LT(distance(p, q), 1e-13);
    }
  }
}

// The empty class gives the parameterized tests a suite name of their own.
class RevolvedSurfaceSaveTest : public entity_save_test::EntitySaveTest {};

TEST_P(RevolvedSurfaceSaveTest, RestoresEqualFrom103AndAsItsSplineBefore) {
  const SplineSurfaceDef surface = swept_fixture::revolved(swept_fixture::revolved_profile());
  swept_save::expect_round_trip(surface, GetParam(), MSG_PROC_SURFACE_REVOLVED_EXACT_OLD,
                                REVOLVED_SPLINE_SURFACE_CLASS_NAME);
}

// The test body above runs once for each entry of the list, and without this line it would have no
// cases.
INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, RevolvedSurfaceSaveTest,
                         ::testing::ValuesIn(entity_save_test::k_encodings),
                         entity_save_test::encoding_test_name);

// The profile here is an ellipse, whereas the save test above revolves a spline curve.
TEST(RevolvedSurface, JournalReadsBackEqual) { swept_save::expect_journal_reads_back_equal(torus()); }

}  // namespace

namespace {

TEST(RevolvedSurface, DamagedJournalRecordsAreRefused) {
  // Records whose restore cannot rebuild a spline: no profile, a null axis.
  const SplineCurveDef profile = swept_fixture::revolved_profile();
  struct Damage {
    const char *name;
    bool with_profile;
    UnitVector3 axis;
    int code;
  } cases[] = {{"no profile", false, UnitVector3(0, 0, 1), MSG_PROC_SURFACE_NO_PROFILE},
               {"null axis", true, UnitVector3(), MSG_PROC_SURFACE_ZERO_AXIS}};
  for (const Damage &c : cases) {
    SCOPED_TRACE(c.name);
    // The default constructor and direct assignment of the fields get round the checks that
    // BadInputs exercises, so an invalid record can be written at all.
    auto *impl = new RevolvedSplineSurfaceImpl;
    impl->profile = c.with_profile ? profile.clone() : nullptr;
    impl->axis_direction = c.axis;
    impl->profile_range = Interval(0, 1);
    impl->angle_range = Interval(0, 1);
    const SplineSurfaceDef damaged(impl);
    JournalFile file;
    surface_def_journal_write(file.writer(), &damaged);
    SurfaceDef *read = nullptr;
    // Only the reading is expected to raise; the damaged record has to be written without
    // complaint. The codes are those the constructor gives for the same faults.
    EXPECT_EQ(raised_code([&] { surface_def_restore_text(file.reader(), &read); }), c.code);
    // The pointer starts as null, so this does nothing when the restore raised before setting it.
    delete read;
  }
}

}  // namespace
