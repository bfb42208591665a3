/*
 * Checks the second intersectors, surface against surface and curve against surface, on shapes
 * whose answer is known in closed form, so that results are compared with formulas and not with
 * stored output. The refusal tests come first: a predicate tells whether a surface is paired with
 * one of the surfaces it was built on, and the intersector raises an error for such a pair. The
 * others take the returned list of records, sample its curves or read its points, and then free
 * it, since the caller owns it. One test goes through ssi_intersect instead of calling the
 * intersector directly, to see that both parameter curves and the end points arrive in the final
 * records. Tolerances are taken from g_resolution and g_fit_tolerance, which are read here but not
 * changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "geometry/curves/line_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/curves/param_curve_impl.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/interval.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "surfint/records/ssi_intersect.h"
#include "surfint/general/ssi_second_intersector.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/surfint/general/supported_surface_fixture.h"
#include "tests/support/raised_code.h"
#include "tests/surfint/spline_pair_fixtures.h"

namespace {

using supported_fixture::SupportedSurfaceImpl;

// Takes references so that a call can write its root and normal in place, where the PlaneDef
// constructor wants addresses.
PlaneDef plane(const Point3 &root, const Vector3 &normal) { return PlaneDef(&root, &normal); }

// The predicate must answer 1 just for a surface whose defining curve lies on two surfaces, when
// the other argument is one of those two. The remaining cases each take away one of these
// conditions and expect 0.
TEST(SsiSecondPairRefused, OnlyTheSupportedClassAgainstItsOwnSurfaces) {
  // The x axis, where the planes z = 0 and y = 0 meet.
  const PlaneDef floor = plane(Point3(0, 0, 0), Vector3(0, 0, 1));
  const PlaneDef wall = plane(Point3(0, 0, 0), Vector3(0, 1, 0));
  const PlaneDef other = plane(Point3(0, 0, 0), Vector3(1, 0, 0));
  // Has the normal of floor but lies 0.5 higher, so a comparison of normals alone would wrongly
  // refuse it.
  const PlaneDef floor_moved = plane(Point3(0, 0, 0.5), Vector3(0, 0, 1));
  const SplineCurveDef axis(csi_fixture::spline_line(Point3(0, 0, 0), Point3(1, 0, 0)), 1e-6, &floor, &wall, nullptr,
                            nullptr);
  // The cases below mean something only if the curve really holds both planes; a missing one would
  // turn an expected refusal into a 0 for another reason.
  ASSERT_NE(axis.surface1(), nullptr);
  ASSERT_NE(axis.surface2(), nullptr);
  const SplineSurfaceDef supported(new SupportedSurfaceImpl(csi_fixture::plane_patch(), axis));
  // The same flat patch without a defining curve: the shape matches floor exactly, so a 1 here
  // would mean that geometry, not the class, was being tested.
  const SplineSurfaceDef exact(csi_fixture::plane_patch());
  // The same line again, but with its second surface null; one surface is not enough for a
  // refusal, even against that very surface.
  const SplineCurveDef one_surface(csi_fixture::spline_line(Point3(0, 0, 0), Point3(1, 0, 0)), 1e-6, &floor,
                                   nullptr, nullptr, nullptr);
  const SplineSurfaceDef supported_on_one(new SupportedSurfaceImpl(csi_fixture::plane_patch(), one_surface));
  struct Case {
    const char *name;
    const SurfaceDef *s;
    const SurfaceDef *other;
    int refused;
  };
  // The fifth row swaps the arguments of the first and expects 0: the predicate is not symmetric,
  // so a caller that needs both orders covered has to ask twice. The last row expects a null
  // surface to be answered with 0 and not dereferenced.
  const Case cases[] = {
      {"the supported surface against its first surface", &supported, &floor, 1},
      {"against its second surface", &supported, &wall, 1},
      {"against a third plane", &supported, &other, 0},
      {"against a plane parallel to its first", &supported, &floor_moved, 0},
      {"the plane first: only the first argument is tested", &floor, &supported, 0},
      {"an exact spline surface of the same shape", &exact, &floor, 0},
      {"a defining curve on one surface only", &supported_on_one, &floor, 0},
      {"null", nullptr, &floor, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ssi_second_pair_refused(c.s, c.other), c.refused);
  }
}

// Unlike the predicate, the intersector must refuse whichever argument the supported surface is.
// With floor first the predicate alone answers 0, yet the error is still expected here.
TEST(SsiSecondIntersector, RefusedPairsInEitherOrder) {
  const PlaneDef floor = plane(Point3(0, 0, 0), Vector3(0, 0, 1));
  const PlaneDef wall = plane(Point3(0, 0, 0), Vector3(0, 1, 0));
  const SplineCurveDef axis(csi_fixture::spline_line(Point3(0, 0, 0), Point3(1, 0, 0)), 1e-6, &floor, &wall, nullptr,
                            nullptr);
  const SplineSurfaceDef supported(new SupportedSurfaceImpl(csi_fixture::plane_patch(), axis));
  for (const SurfaceDef *own : {static_cast<const SurfaceDef *>(&floor), static_cast<const SurfaceDef *>(&wall)}) {
    EXPECT_EQ(raised_code([&] { ssi_second_intersector(&supported, own, nullptr, g_fit_tolerance); }),
              MSG_SECOND_SSI_PAIR_REFUSED);
    EXPECT_EQ(raised_code([&] { ssi_second_intersector(own, &supported, nullptr, g_fit_tolerance); }),
              MSG_SECOND_SSI_PAIR_REFUSED);
  }
}

// The cap z = 1/2 - ((x - 1/2)^2 + (y - 1/2)^2) against the flat patch z = 1/4: the circle of
// radius 1/2 about (1/2, 1/2, 1/4), at every tolerance from none up.
TEST(SsiSecondIntersector, ACapAgainstAFlatPatchIsOneCircle) {
  // The height 1/2 - r^2 equals 1/4 where r^2 = 1/4, which gives the radius of 1/2 used below.
  const SplineSurfaceDef cap(csi_fixture::paraboloid_cap(0.5, 1.0));
  const SplineSurfaceDef flat(csi_fixture::height_patch(1, 1, [](int, int) { return 0.25; }));
  for (const double tolerance : {0.0, 1e-4, 1e-3}) {
    SCOPED_TRACE(tolerance);
    SurfaceIntersection *list = ssi_second_intersector(&cap, &flat, nullptr, tolerance);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    ASSERT_NE(list->curve, nullptr);
    Interval range;
    list->curve->param_range(&range, nullptr);
    // The resolution is the floor of the allowance, because with tolerance 0 a plain multiple of
    // it would demand exact equality from computed points.
    const double allowed = std::fmax(tolerance, g_resolution) * 10.0;
    // Samples 33 points with both ends of the range included, so a curve that strays only near its
    // closing point is caught as well.
    for (int k = 0; k <= 32; ++k) {
      Point3 p;
      list->curve->point_at(&p, range.low + (range.high - range.low) * k / 32.0, 0, 0);
      EXPECT_NEAR(p.z, 0.25, allowed);
      EXPECT_NEAR(std::hypot(p.x - 0.5, p.y - 0.5), 0.5, allowed);
    }
    lib_free_surface_intersections(&list);
  }
}

// The part of an intersection point that is compared: the curve parameter and the states just
// before and after it. Being plain values, they outlive the list they came from.
struct Record {
  double t;
  int before;
  int after;
};

// Uses up the list: the values are copied first, then the points are freed, so the caller must not
// touch the list afterwards. A null list gives an empty vector.
std::vector<Record> records_of(IntersectionPoint *list) {
  std::vector<Record> out;
  for (const IntersectionPoint *r = list; r != nullptr; r = r->next)
    out.push_back({r->parameter, r->relation_before, r->relation_after});
  lib_free_intersection_points(list);
  return out;
}

// The plane patch z = 0 has the normal +z (Su x Sv): below it is inside.
TEST(CsiSecondIntersector, RecordsOfCrossingsTouchesAndPiecesInTheSurface) {
  using csi_fixture::spline_line;
  // The geometry is held as functions, so each case builds its own curve and surface data only
  // when its turn comes.
  struct Case {
    const char *name;
    std::function<SplineCurveData *()> curve;
    std::function<SplineSurfaceData *()> surface;
    std::vector<Record> expected;  // CS_UNDECIDED for a state the case does not fix
  };
  // The parameters follow from the end points. Going down from z = 1 to z = -3, the plane is met
  // after 1 of 4 units, at t = 0.25. In the plane, x = 0.2 + 1.2 t reaches the edge x = 1 at t =
  // 2/3. Over the cap, x = t passes the top at t = 0.5. The last line stands at x = 1.5, beyond
  // the edge, and so has no record.
  const Case cases[] = {
      {"upwards through the plane", [] { return spline_line(Point3(0.3, 0.4, -1), Point3(0.3, 0.4, 1)); },
       [] { return csi_fixture::plane_patch(2, 2); }, {{0.5, CS_INSIDE, CS_OUTSIDE}}},
      {"downwards through the plane", [] { return spline_line(Point3(0.6, 0.2, 1), Point3(0.6, 0.2, -3)); },
       [] { return csi_fixture::plane_patch(2, 2); }, {{0.25, CS_OUTSIDE, CS_INSIDE}}},
      {"lying in the plane, out through u = 1",
       [] { return spline_line(Point3(0.2, 0.5, 0.0), Point3(1.4, 0.5, 0.0)); },
       [] { return csi_fixture::plane_patch(2, 2); },
       {{0.0, CS_UNDECIDED, CS_ON}, {2.0 / 3.0, CS_ON, CS_UNDECIDED}}},
      {"touching the top of a cap from above",
       [] { return spline_line(Point3(0.0, 0.5, 0.5), Point3(1.0, 0.5, 0.5), 2); },
       [] { return csi_fixture::paraboloid_cap(0.5, 1.0); }, {{0.5, CS_TOUCH_OUTSIDE, CS_TOUCH_OUTSIDE}}},
      {"beside the patch", [] { return spline_line(Point3(1.5, 0.5, -1), Point3(1.5, 0.5, 1)); },
       [] { return csi_fixture::plane_patch(2, 2); }, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SplineCurveDef curve(c.curve(), 0.0, nullptr, nullptr, nullptr, nullptr);
    const SplineSurfaceDef surface(c.surface());
    IntersectionPoint *found = csi_second_intersector(&curve, &surface, g_resolution, 0.0, 1);
    // This loop has to come before records_of, which frees the points. It checks that the three
    // descriptions of one point agree: its position, its curve parameter and its surface
    // parameters.
    for (const IntersectionPoint *r = found; r != nullptr; r = r->next) {
      Point3 on_curve, on_surface;
      curve.point_at(&on_curve, r->parameter, 0, 0);
      surface.point_at_param(&on_surface, &r->surface_param);
      EXPECT_LT(std::hypot(on_curve.x - r->position.x, on_curve.y - r->position.y, on_curve.z - r->position.z),
                1e-9);
      EXPECT_LT(std::hypot(on_surface.x - r->position.x, on_surface.y - r->position.y,
                           on_surface.z - r->position.z),
                1e-7);
      // A touch is expected to carry range_flag 1 and a crossing, or an end of a piece in the
      // surface, 0. In both cases the parameter must lie within the record's own range, bounds
      // included.
      const bool touching = r->relation_before == CS_TOUCH_OUTSIDE || r->relation_before == CS_TOUCH_INSIDE;
      EXPECT_EQ(r->range_flag, touching ? 1 : 0);
      EXPECT_LE(r->range_low, r->parameter);
      EXPECT_GE(r->range_high, r->parameter);
    }
    const std::vector<Record> got = records_of(found);
    // Stops at a wrong count, since the loop below indexes both vectors by the same k.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(got[k].t, c.expected[k].t, 1e-8);
      // CS_UNDECIDED in the expected record means "do not compare", not "must be undecided". The
      // line lying in the plane begins at t = 0, for instance, and nothing of it comes before that
      // to fix a state.
      if (c.expected[k].before != CS_UNDECIDED) {
        EXPECT_EQ(got[k].before, c.expected[k].before);
      }
      if (c.expected[k].after != CS_UNDECIDED) {
        EXPECT_EQ(got[k].after, c.expected[k].after);
      }
    }
  }
}

// A curve passing half the resolution above the cap's top touches it at the resolution; a
// smaller tolerance, down to none, is the resolution.
TEST(CsiSecondIntersector, AToleranceBelowTheResolutionIsTheResolution) {
  // Half the resolution keeps the line clear of the cap while still within reach of a touch; a
  // tolerance taken literally at 0 would find nothing.
  const double gap = 0.5 * g_resolution;
  const SplineCurveDef curve(csi_fixture::spline_line(Point3(0.0, 0.5, 0.5 + gap), Point3(1.0, 0.5, 0.5 + gap), 2),
                             0.0, nullptr, nullptr, nullptr, nullptr);
  const SplineSurfaceDef surface(csi_fixture::paraboloid_cap(0.5, 1.0));
  const std::vector<Record> at_resolution = records_of(csi_second_intersector(&curve, &surface, g_resolution, 0.0, 1));
  ASSERT_EQ(at_resolution.size(), 1u);
  // Near the top the distance to the cap grows only with the square of the step along the line, so
  // the place of the touch is less sharply fixed than that of a crossing.
  EXPECT_NEAR(at_resolution[0].t, 0.5, 1e-6);
  for (const double tolerance : {0.0, 1e-12, 0.1 * g_resolution}) {
    SCOPED_TRACE(tolerance);
    const std::vector<Record> got = records_of(csi_second_intersector(&curve, &surface, tolerance, 0.0, 1));
    ASSERT_EQ(got.size(), at_resolution.size());
    // Compared exactly, not nearly: if the smaller tolerance is raised to the resolution, both
    // runs do the same arithmetic.
    EXPECT_EQ(got[0].t, at_resolution[0].t);
    EXPECT_EQ(got[0].before, at_resolution[0].before);
    EXPECT_EQ(got[0].after, at_resolution[0].after);
  }
}

// Both pairs here do meet, at (0.3, 0.4, 0) inside the patch or on the plane, so null is no
// statement that they miss. It is what the routine returns when the curve or the surface is not a
// spline, and a caller must not read it as an empty intersection.
TEST(CsiSecondIntersector, ALineIsNotSearched) {
  const Point3 root(0.3, 0.4, -1.0);
  const UnitVector3 up(0.0, 0.0, 1.0);
  const LineDef line(&root, &up, 1.0);
  const SplineSurfaceDef surface(csi_fixture::plane_patch(2, 2));
  EXPECT_EQ(csi_second_intersector(&line, &surface, g_resolution, 0.0, 1), nullptr);
  const PlaneDef flat = plane(Point3(0, 0, 0), Vector3(0, 0, 1));
  const SplineCurveDef spline(csi_fixture::spline_line(Point3(0.3, 0.4, -1), Point3(0.3, 0.4, 1)), 0.0, nullptr,
                              nullptr, nullptr, nullptr);
  EXPECT_EQ(csi_second_intersector(&spline, &flat, g_resolution, 0.0, 1), nullptr);
}

TEST(SsiSecondStartPoint, NeverGivesOne) {
  const SplineSurfaceDef a(csi_fixture::plane_patch());
  const SplineSurfaceDef b(csi_fixture::paraboloid_cap(0.5, 1.0));
  // The 7s mark the point, so that a write to it shows up besides the returned 0.
  Point3 p(7, 7, 7);
  EXPECT_EQ(ssi_second_start_point(&a, &b, &p, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(p.x, 7.0);
}

// The unit sphere against the plane z = 1/2 as a bicubic over [-h, h]^2, in either order on the
// default road: arcs of the circle of radius sqrt(3)/2, each with both parameter curves lying on
// their own surfaces and, where open, end points where its parameter curves end. h = 1.5 holds
// the whole circle; h = 0.75 cuts it into four arcs at the patch's edges.
TEST(SsiSecondIntersector, SphereAgainstAFlatPatchHandsOnBothParameterCurves) {
  const Point3 origin(0, 0, 0);
  const SphereDef sphere(&origin, 1.0);
  struct Case {
    double h;
    int records;
  };
  // At h = 0.75 the circle, of radius about 0.866, passes beyond each side but stays within the
  // corners, which are about 1.061 from the centre. It meets x = 0.75 at y = sqrt(0.75 - 0.5625),
  // about 0.433, so one arc is left at each corner, such as the one from (0.75, 0.433) to (0.433,
  // 0.75).
  for (const auto &[h, records] : {Case{1.5, 1}, Case{0.75, 4}}) {
    SplineSurfaceDef patch(spline_pair_fixture::square_patch(h, 1, [](int, int) { return 0.5; }));
    for (const bool sphere_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << "h " << h << (sphere_first ? " sphere first" : " patch first"));
      SurfaceDef *a = sphere_first ? sphere.clone() : patch.clone();
      SurfaceDef *b = sphere_first ? patch.clone() : sphere.clone();
      SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
      int count = 0;
      // With a null list the count stays 0, and the comparison after the loop fails the test.
      for (const SurfaceIntersection *r = list; r != nullptr; r = r->next, ++count) {
        ASSERT_NE(r->curve, nullptr);
        // Must come before the static_cast below, which does not check the type itself.
        ASSERT_EQ(r->curve->kind(), CURVE_SPLINE);
        ASSERT_NE(r->param_curve_a, nullptr);
        ASSERT_NE(r->param_curve_b, nullptr);
        // The allowance comes from the tolerance the curve itself reports, so it follows the fit
        // actually made; the resolution again serves as its floor.
        const double allowed =
            10.0 * std::fmax(static_cast<const SplineCurveDef *>(r->curve)->fit_tolerance(), g_resolution);
        Interval range;
        r->curve->param_range(&range, nullptr);
        for (int k = 0; k <= 24; ++k) {
          const double t = range.low + (range.high - range.low) * k / 24.0;
          Point3 p;
          r->curve->point_at(&p, t, 0, 0);
          EXPECT_NEAR(p.z, 0.5, allowed);
          EXPECT_NEAR(std::hypot(p.x, p.y), std::sqrt(0.75), allowed);
          // Being on the circle is not enough: for h = 0.75 this shows that the curve was cut at
          // the patch's edges.
          EXPECT_LE(std::fmax(std::fabs(p.x), std::fabs(p.y)), h + allowed);
          // The parameter curves share the parameter of the space curve, so the same t must lead
          // to the same point by all three ways. Curve a belongs to the first argument and b to
          // the second, whichever of them is the sphere.
          for (const auto &[pc, surface] : {std::pair{r->param_curve_a, a}, std::pair{r->param_curve_b, b}}) {
            Param2 uv;
            Point3 q;
            surface->point_at_param(&q, pc->uv_at(&uv, t));
            EXPECT_LT(std::hypot(q.x - p.x, q.y - p.y, q.z - p.z), allowed) << "t " << t;
          }
        }
        // Only an open curve must have end points; a periodic one passes without them.
        if (r->param_curve_a->period() == PARAM_CURVE_NO_PERIOD) {
          Interval ends;
          r->param_curve_a->param_range(&ends);
          ASSERT_NE(r->start, nullptr);
          ASSERT_NE(r->end, nullptr);
          for (const auto &[end, at] : {std::pair{r->start, ends.low}, std::pair{r->end, ends.high}}) {
            Point3 p;
            r->curve->point_at(&p, at, 0, 0);
            EXPECT_LT(std::hypot(p.x - end->position.x, p.y - end->position.y, p.z - end->position.z), 1e-9);
          }
        }
      }
      EXPECT_EQ(count, records);
      lib_free_surface_intersections(&list);
      // The clones belong to the test and are deleted only after the list is freed, as the loop
      // above still evaluates points on them.
      delete a;
      delete b;
    }
  }
}

// Unbounded surfaces against the flat patch z = 1/2 over [-1.5, 1.5]^2 with no box: the region
// comes from the patch, so each pair has its curve, in either order.
TEST(SsiSecondIntersector, UnboundedSurfacesAgainstAPatchWithoutABox) {
  const SplineSurfaceDef patch(spline_pair_fixture::square_patch(1.5, 1, [](int, int) { return 0.5; }));
  const Point3 o(0, 0, 0);
  const Point3 below(0, 0, -0.5);
  const UnitVector3 z(0, 0, 1);
  const Vector3 x(1, 0, 0);
  const Vector3 half_x(0.5, 0, 0);
  // At z = 1/2 this plane gives the line x = 0.2, which has no end of its own; only the patch
  // limits it, to y from -1.5 to 1.5.
  const PlaneDef upright = plane(Point3(0.2, 0, 0), Vector3(1, 0, 0));
  const ConeDef cylinder(&o, &z, &x, 1.0, 1.0, 0.0, 1.0);
  // Equal sine and cosine give a half-angle of 45 degrees, so the radius changes by as much as the
  // height does.
  const ConeDef cone(&below, &z, &half_x, 1.0, 1.0, std::sqrt(0.5), std::sqrt(0.5));
  const SurfaceDef *surfaces[] = {&upright, &cylinder, &cone};
  for (const SurfaceDef *unbounded : surfaces) {
    for (const bool unbounded_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << unbounded->kind_name() << (unbounded_first ? " first" : " second"));
      const SurfaceDef *a = unbounded_first ? unbounded : &patch;
      const SurfaceDef *b = unbounded_first ? static_cast<const SurfaceDef *>(&patch) : unbounded;
      SurfaceIntersection *list = ssi_second_intersector(a, b, nullptr, g_fit_tolerance);
      ASSERT_NE(list, nullptr);
      for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
        spline_pair_fixture::expect_curve_on_both(r, *a, *b, 10.0 * g_fit_tolerance);
        Interval range;
        r->curve->param_range(&range, nullptr);
        for (int k = 0; k <= 8; ++k) {
          Point3 p;
          r->curve->point_at(&p, range.low + (range.high - range.low) * k / 8.0, 0, 0);
          EXPECT_NEAR(p.z, 0.5, 10.0 * g_fit_tolerance);
          // Shows that the curve ends with the patch: points of the unbounded surface past the
          // edges would still be at the right height and pass the check before this one.
          EXPECT_LE(std::fmax(std::fabs(p.x), std::fabs(p.y)), 1.5 + 10.0 * g_fit_tolerance);
        }
      }
      lib_free_surface_intersections(&list);
    }
  }
}

}  // namespace
