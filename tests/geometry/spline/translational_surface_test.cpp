// The translational spline surface: the paraboloid z = x^2 + y^2 swept from two parabolas against
// its closed forms, the iso-parameter curves, splits, transforms, the saved and journal forms and
// the bad inputs of the constructor.

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "geometry/curves/line_def.h"
#include "geometry/spline/exact_spline_curve_impl.h"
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

// Tests a surface made by moving a profile curve along a path, where the point at (u, v) is
// profile(u) + path(v) - anchor. Closed forms, the two curves themselves or an untouched copy of
// the surface serve as the reference for evaluation, splits and transforms. This helper reaches
// the profile, path, ranges and anchor behind a surface; its cast is unchecked, so the surface
// must hold a translational implementation. Splits and transforms change the surface in place, so
// reference values are taken beforehand or from a fresh fixture. The saved and journal forms go
// through the shared swept_save checks.
const TranslationalSplineSurfaceImpl *translational(const SplineSurfaceDef &surface) {
  return static_cast<const TranslationalSplineSurfaceImpl *>(surface.implementation());
}

TEST(TranslationalSurface, ParaboloidPointsAndCurvatures) {
  const SplineSurfaceDef surface = swept_fixture::paraboloid();
  // The step 0.25 is exact in binary, so the loop reaches 1.0 without drift and takes 9 values in
  // each direction.
  for (double u = -1.0; u <= 1.0; u += 0.25)
    for (double v = -1.0; v <= 1.0; v += 0.25) {
      const Param2 uv(u, v);
      Point3 p, spline_point;
      surface.point_at_param(&p, &uv);
      EXPECT_NEAR(p.x, u, 1e-12);
      EXPECT_NEAR(p.y, v, 1e-12);
      EXPECT_NEAR(p.z, u * u + v * v, 1e-12);
      // The spline is the same surface.
      SplineSurfaceData::point_at(spline_point, uv, surface.spline());
      EXPECT_LT(distance(p, spline_point), 1e-12);
    }
  // Su x Sv points up, into the bowl, which bends towards it: -2 and -2 at the apex; the
  // reversed sense +2 and +2.
  const Param2 apex(0, 0);
  // At the apex the gradient of x^2 + y^2 is zero and the second derivative is 2 both ways, so
  // both curvatures have size 2 and only the sign depends on the normal.
  UnitVector3 dir1, dir2;
  double k1 = 0, k2 = 0;
  surface.curvatures_at_param(&apex, &dir1, &k1, &dir2, &k2);
  EXPECT_NEAR(k1, -2.0, 1e-12);
  EXPECT_NEAR(k2, -2.0, 1e-12);
  SplineSurfaceDef reversed;
  surface.reversed_copy(&reversed);
  reversed.curvatures_at_param(&apex, &dir1, &k1, &dir2, &k2);
  EXPECT_NEAR(k1, 2.0, 1e-12);
  EXPECT_NEAR(k2, 2.0, 1e-12);
  // Elsewhere the Gaussian curvature 4 / w^2 and the mean curvature -2 (1 + 2x^2 + 2y^2) / w^1.5,
  // w = 1 + 4x^2 + 4y^2.
  for (const Param2 &uv : {Param2(0.5, 0.0), Param2(-0.7, 0.4), Param2(0.9, 0.9)}) {
    SCOPED_TRACE(uv.u);
    surface.curvatures_at_param(&uv, &dir1, &k1, &dir2, &k2);
    // At (0.5, 0) w is 2, so the product is 4 / 4 = 1 and the mean is -2 * 1.5 / 2.828 = -1.061;
    // the curvatures themselves are -0.707 and -1.414.
    const double w = 1.0 + 4 * uv.u * uv.u + 4 * uv.v * uv.v;
    // Product and mean do not change when k1 and k2 swap, so the check does not depend on which
    // principal direction is reported first.
    EXPECT_NEAR(k1 * k2, 4.0 / (w * w), 1e-12);
    EXPECT_NEAR(0.5 * (k1 + k2), -2.0 * (1 + 2 * uv.u * uv.u + 2 * uv.v * uv.v) / std::pow(w, 1.5),
                1e-12);
  }
}

TEST(TranslationalSurface, ParallelTangentsGiveZeroCurvatures) {
  // A parabola swept along itself: Su and Sv are parallel everywhere.
  const SplineCurveDef curve = swept_fixture::parabola_x();
  const SplineSurfaceDef surface(
      new TranslationalSplineSurfaceImpl(&curve, &curve, nullptr, nullptr, nullptr));
  // With equal parameters Su and Sv are the same tangent of the same curve, so their cross product
  // is zero and there is no normal to measure curvature against.
  const Param2 uv(0.3, 0.3);
  UnitVector3 dir1, dir2;
  // Starting at 1 shows that the call writes the zeros itself.
  double k1 = 1, k2 = 1;
  surface.curvatures_at_param(&uv, &dir1, &k1, &dir2, &k2);
  EXPECT_EQ(k1, 0.0);
  EXPECT_EQ(k2, 0.0);
}

TEST(TranslationalSurface, IsoCurvesAreTheMovedCurves) {
  const SplineSurfaceDef surface = swept_fixture::swept_circle();
  const auto *impl = translational(surface);
  // The default anchor leaves the profile where it is at the path's start.
  std::unique_ptr<CurveDef> start(surface.iso_curve_at_v(impl->path_range.low));
  ASSERT_NE(start, nullptr);
  // At the start of the path, path(v) - anchor is zero, so the iso curve has to equal the profile
  // itself and not just pass through the same points.
  EXPECT_EQ(start->equals(impl->profile), 1);
  for (double v : {0.5, 1.0}) {
    std::unique_ptr<CurveDef> along_u(surface.iso_curve_at_v(v));
    std::unique_ptr<CurveDef> along_v(surface.iso_curve_at_u(v + 0.3));
    for (double t : {0.2, 1.1, 1.9}) {
      Point3 a, b, c, d;
      // Halving t keeps the path parameter at 0.95 or less, while t itself goes up to 1.9 on the
      // profile, whose range ends at 2.0. Each iso curve is evaluated at the surface's own
      // parameter, so a reparametrised curve would fail.
      const Param2 uv(t, v), vu(v + 0.3, t * 0.5);
      along_u->point_at(&a, t, 0, 0);
      surface.point_at_param(&b, &uv);
      along_v->point_at(&c, t * 0.5, 0, 0);
      surface.point_at_param(&d, &vu);
      EXPECT_LT(distance(a, b), 1e-12);
      EXPECT_LT(distance(c, d), 1e-12);
    }
  }
}

TEST(TranslationalSurface, ApproximatedSurfaceFollowsItsCurves) {
  const SplineSurfaceDef surface = swept_fixture::swept_circle();
  const auto *impl = translational(surface);
  EXPECT_GT(surface.fit_tolerance(), 0.0);
  const Point3 anchor = impl->anchor;
  for (double u : {0.0, 0.7, 2.0})
    for (double v : {0.0, 0.4, 1.0}) {
      const Param2 uv(u, v);
      Point3 p, a, b, s;
      // d1 holds Su and Sv; d2 holds Suu, Suv and Svv in that order.
      Vector3 d1[2], d2[3], e1, e2, f1, f2;
      surface.evaluate(&uv, &p, d1, d2);
      impl->profile->evaluate(u, &a, &e1, &e2, 0, 0);
      impl->path->evaluate(v, &b, &f1, &f2, 0, 0);
      // The path's point counts only as an offset from the anchor; adding the two curve points
      // without taking the anchor away would shift the surface by the anchor's position.
      EXPECT_LT(
          distance(p, Point3(a.x + b.x - anchor.x, a.y + b.y - anchor.y, a.z + b.z - anchor.z)),
          1e-14);
      EXPECT_LT(distance(d1[0], e1), 1e-14);
      EXPECT_LT(distance(d1[1], f1), 1e-14);
      EXPECT_LT(distance(d2[0], e2), 1e-14);
      // u and v enter through separate terms of the sum, so the mixed derivative is exactly zero
      // and needs no tolerance.
      EXPECT_EQ(distance(d2[1], Vector3(0, 0, 0)), 0.0);
      EXPECT_LT(distance(d2[2], f2), 1e-14);
      // The spline follows the surface within the fit tolerance, though not parameter for
      // parameter: a rational arc does not run by angle.
      SplineSurfaceData::point_at(s, uv, surface.spline());
      Point3 foot;
      // Distance is measured to the nearest surface point, with uv as the starting guess, because
      // the spline's point at uv may lie further along the surface than the fit tolerance.
      surface.project_point(&s, &foot, nullptr, nullptr, &uv, nullptr);
      EXPECT_LE(distance(s, foot), surface.fit_tolerance());
    }
}

TEST(TranslationalSurface, SplitInsideTheProfileRange) {
  SplineSurfaceDef surface = swept_fixture::swept_circle();
  // split_u returns the part below the cut and leaves the part above it in surface: 0 to 0.8 and
  // 0.8 to 2.0. The path range is the same in both.
  std::unique_ptr<SplineSurfaceDef> before(surface.split_u(0.8));
  ASSERT_NE(before, nullptr);
  ASSERT_NE(before->implementation(), nullptr);
  const auto *a = translational(*before), *b = translational(surface);
  EXPECT_EQ(a->profile_range.low, 0.0);
  EXPECT_EQ(a->profile_range.high, 0.8);
  EXPECT_EQ(b->profile_range.low, 0.8);
  EXPECT_EQ(b->profile_range.high, 2.0);
  EXPECT_EQ(a->path_range.low, b->path_range.low);
  EXPECT_EQ(a->path_range.high, b->path_range.high);
  const Param2 uv(1.2, 0.5);
  Point3 p, q;
  surface.point_at_param(&p, &uv);
  // surface now holds only the upper part, so the reference is a fresh fixture. Equal points at
  // the same uv show that the split keeps the parametrisation.
  swept_fixture::swept_circle().point_at_param(&q, &uv);
  EXPECT_LT(distance(p, q), 1e-14);
}

TEST(TranslationalSurface, PeriodicSplitReassemblesOnePeriod) {
  // A full circle moved along a parabola: periodic in u.
  const EllipseDef profile =
      swept_fixture::circle(Point3(0, 0, 0), UnitVector3(0, 1, 0), Vector3(1, 0, 0));
  const SplineCurveDef path = swept_fixture::parabola_y();
  SplineSurfaceDef surface(
      new TranslationalSplineSurfaceImpl(&profile, &path, nullptr, nullptr, nullptr));
  ASSERT_EQ(surface.is_periodic_u(), 1);
  // Copied before the split, which moves the range of surface itself.
  const SplineSurfaceDef whole = surface;
  std::unique_ptr<SplineSurfaceDef> piece(surface.split_u(1.0));
  ASSERT_NE(piece, nullptr);
  // One cut does not separate a closed surface. The returned object is therefore empty, with no
  // implementation, and the whole period stays in surface, now starting at the cut.
  EXPECT_EQ(piece->implementation(), nullptr);
  const auto *impl = translational(surface);
  EXPECT_NEAR(impl->profile_range.low, 1.0, 1e-12);
  EXPECT_NEAR(impl->profile_range.high, 1.0 + 2 * std::numbers::pi, 1e-12);
  // 7.0 lies past 2 pi (about 6.283) but before the new end at about 7.283, so it tests the
  // stretch that was carried over the old seam.
  for (double u : {1.5, 4.0, 7.0}) {
    const Param2 uv(u, 0.3);
    Point3 p, q;
    surface.point_at_param(&p, &uv);
    whole.point_at_param(&q, &uv);
    EXPECT_LT(distance(p, q), 1e-12);
  }
}

TEST(TranslationalSurface, PointTestAndDebugPrint) {
  const SplineSurfaceDef surface = swept_fixture::swept_circle();
  const Param2 at(0.9, 0.5);
  Point3 on;
  UnitVector3 n;
  surface.point_at_param(&on, &at);
  surface.normal_at_param(&n, &at);
  Param2 uv;
  EXPECT_EQ(surface.contains_point(&on, 0.0, nullptr, &uv), 1);
  EXPECT_NEAR(uv.u, at.u, 1e-7);
  EXPECT_NEAR(uv.v, at.v, 1e-7);
  // The step follows the unit normal, so the point is about 1e-4 off the surface: outside the
  // tolerance 1e-6 and inside 1e-3.
  const Point3 off(on.x + 1e-4 * n.x, on.y + 1e-4 * n.y, on.z + 1e-4 * n.z);
  EXPECT_EQ(surface.contains_point(&off, 1e-6, nullptr, nullptr), 0);
  EXPECT_EQ(surface.contains_point(&off, 1e-3, nullptr, nullptr), 1);
  for (int brief : {0, 1}) {
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    surface.implementation()->debug_print("s ", brief, stream);
    // The stream has to be closed before text and size are read, since they are only brought up to
    // date by a flush or close. The buffer is from malloc, hence the copy into a string and then
    // free.
    std::fclose(stream);
    const std::string printed(text, size);
    std::free(text);
    EXPECT_NE(printed.find(TRANSLATIONAL_SPLINE_SURFACE_CLASS_NAME), std::string::npos);
    EXPECT_NE(printed.find("path range"), std::string::npos);
  }
}

TEST(TranslationalSurface, EqualityToleratesAnchorsWithinResolution) {
  const SplineCurveDef profile = swept_fixture::parabola_x(), path = swept_fixture::parabola_y();
  // b lies half a resolution from a and must compare equal; c lies three away and must not.
  const Point3 a(0, 0, 0), b(0.5 * g_resolution, 0, 0), c(3 * g_resolution, 0, 0);
  const SplineSurfaceDef sa(
      new TranslationalSplineSurfaceImpl(&profile, &path, nullptr, nullptr, &a));
  const SplineSurfaceDef sb(
      new TranslationalSplineSurfaceImpl(&profile, &path, nullptr, nullptr, &b));
  const SplineSurfaceDef sc(
      new TranslationalSplineSurfaceImpl(&profile, &path, nullptr, nullptr, &c));
  EXPECT_EQ(sa.equals(&sb), 1);
  EXPECT_EQ(sa.equals(&sc), 0);
}

TEST(TranslationalSurface, TransformMovesCurvesAndAnchor) {
  SplineSurfaceDef surface = swept_fixture::swept_circle();
  Transform t;
  transform_make_rotation(t, 0.7, UnitVector3(1, 1, 0));
  // With a translation T, the sum profile + path - anchor moves by T + T - T = T. If the anchor
  // stayed behind, the surface would be carried too far, which a rotation about the origin alone
  // might show less plainly.
  t.translation = Vector3(1, -2, 0.5);
  const Param2 uv(1.3, 0.6);
  Point3 before, after;
  // Taken before the transform, which works in place; the moved surface must give the moved point
  // at the same uv.
  surface.point_at_param(&before, &uv);
  surface.transform(&t);
  surface.point_at_param(&after, &uv);
  point3_transform_in_place(before, &t);
  EXPECT_LT(distance(before, after), 1e-12);
}

TEST(TranslationalSurface, BadInputs) {
  const SplineCurveDef parabola = swept_fixture::parabola_x();
  const Point3 root(0, 0, 0);
  const UnitVector3 x(1, 0, 0);
  // The line has no bounds and the constructor gets no ranges, so no finite range can be found for
  // it, whether it is the profile or the path.
  const LineDef unbounded(&root, &x, 1.0);
  EXPECT_EQ(raised_code([&] {
              TranslationalSplineSurfaceImpl s(&unbounded, &parabola, nullptr, nullptr, nullptr);
            }),
            MSG_PROC_SURFACE_EMPTY_RANGE);
  EXPECT_EQ(raised_code([&] {
              TranslationalSplineSurfaceImpl s(&parabola, &unbounded, nullptr, nullptr, nullptr);
            }),
            MSG_PROC_SURFACE_EMPTY_RANGE);
  EXPECT_EQ(raised_code([&] {
              TranslationalSplineSurfaceImpl s(nullptr, &parabola, nullptr, nullptr, nullptr);
            }),
            MSG_PROC_SURFACE_NO_PROFILE);
  EXPECT_EQ(raised_code([&] {
              TranslationalSplineSurfaceImpl s(&parabola, nullptr, nullptr, nullptr, nullptr);
            }),
            MSG_PROC_SURFACE_NO_PATH);
}

class TranslationalSurfaceSaveTest : public entity_save_test::EntitySaveTest {};

TEST_P(TranslationalSurfaceSaveTest, RestoresEqualFrom103AndAsItsSplineBefore) {
  const SplineSurfaceDef surface = swept_fixture::swept_circle();
  const SplineSurfaceDef *restored = nullptr;
  swept_save::expect_round_trip(surface, GetParam(), MSG_PROC_SURFACE_SWEPT_EXACT_OLD,
                                TRANSLATIONAL_SPLINE_SURFACE_CLASS_NAME, &restored);
  // A failed assertion in the helper returns only from the helper, so the test goes on and must
  // check for null. Minor 3 is version 103; an older file restores as a plain spline, whose
  // tolerance is not compared.
  if (restored != nullptr && GetParam().minor >= 3) {
    EXPECT_EQ(restored->fit_tolerance(), surface.fit_tolerance());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, TranslationalSurfaceSaveTest,
                         ::testing::ValuesIn(entity_save_test::k_encodings),
                         entity_save_test::encoding_test_name);

TEST(TranslationalSurface, JournalReadsBackEqual) {
  swept_save::expect_journal_reads_back_equal(swept_fixture::swept_circle());
}

}  // namespace
