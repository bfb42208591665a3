/*
 * Exercises the adaptors that present a surface over a parameter box, from periodicity and
 * collapsed sides to the split tree. An adaptor takes a surface and an optional box; a null box
 * adds no limit of its own. The list of collapsed sides and the split tree are built by separate
 * calls and then kept in the adaptor, while the inside, outside and boundary queries take a
 * SurfacePoint made on that same adaptor. One table-driven test leaves adaptors aside and checks
 * the functions that tell surface and curve kinds apart.
 */
#include "pointeval/evaluation/surface_adaptor.h"

#include <gtest/gtest.h>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "pointeval/evaluation/geometry_kind_tests.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "pointeval/evaluation/unset_value.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/pointeval/evaluation/box_adaptor.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using pointeval_fixture::BoxAdaptor;

namespace {

TEST(SurfaceAdaptor, APlaneHasNoBoundaryAndEveryPointIsInside) {
  const Point3 root(0, 0, 0);
  const Vector3 normal(0, 0, 1);
  const PlaneDef plane(&root, &normal);
  AnalyticSurfaceAdaptor adaptor(&plane, nullptr);
  EXPECT_EQ(adaptor.boundary_count(), 0);
  EXPECT_EQ(adaptor.boundary(0), nullptr);
  EXPECT_EQ(adaptor.periodic_flags, 0);
  for (const Point3 &p : {Point3(0, 0, 0), Point3(1e6, -3e5, 0), Point3(-2, 7, 0)}) {
    SurfacePoint point(&adaptor, p);
    EXPECT_EQ(adaptor.is_strictly_inside(&point, g_resolution), 1);
    EXPECT_EQ(adaptor.is_outside(&point, g_resolution), 0);
    EXPECT_EQ(adaptor.on_boundary(0, &point, g_resolution), 0);
    // Both indices start at 5, so reading -1 afterwards shows that the call writes them even when
    // it finds no boundary.
    int first = 5, second = 5;
    EXPECT_EQ(adaptor.boundary_of_point(&first, &second, &point, g_resolution), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    // The offsets start at 0, so the unset marker read below must have been written by the call:
    // with no side to measure to, there is no distance to report.
    ParamVec2 to_v(0, 0), to_u(0, 0);
    adaptor.boundary_offsets(&to_v, &to_u, &point);
    EXPECT_EQ(to_v.du, g_unset_double);
    EXPECT_EQ(to_u.dv, g_unset_double);
  }
  adaptor.collect_degenerate_sides();
  // Finding nothing leaves the list null, so this flag, not the pointer, tells that collection has
  // run.
  EXPECT_EQ(adaptor.sides_collected, 1);
  EXPECT_EQ(adaptor.degenerate_sides, nullptr);
}

TEST(SurfaceAdaptor, PolesOfARevolvedSplineAreCollapsedSides) {
  const double r = 1.5;
  SplineSurfaceDef sphere(splgeom::sphere_holder(r));
  BoxAdaptor whole(&sphere, nullptr);
  EXPECT_EQ(whole.periodic_flags, ADAPTOR_PERIODIC_V);
  whole.collect_degenerate_sides();
  whole.collect_degenerate_sides();  // once only
  ASSERT_NE(whole.degenerate_sides, nullptr);
  // Two calls still give two entries, so the second one did not append the same poles again.
  ASSERT_EQ(whole.degenerate_sides->count, 2);
  const DegenerateSide *low = whole.degenerate_sides->first;
  const DegenerateSide *high = low->next;
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(high->next, nullptr);
  EXPECT_EQ(low->kind, DEGENERATE_U_LOW);
  EXPECT_EQ(high->kind, DEGENERATE_U_HIGH);
  // The whole v range of a collapsed side maps to one point, so no single v is special; the entry
  // records the middle of the box's v range.
  EXPECT_EQ(low->param.u, whole.box.u.low);
  EXPECT_DOUBLE_EQ(low->param.v, 0.5 * (whole.box.v.low + whole.box.v.high));
  EXPECT_LT(distance(low->point, Point3(0, 0, r)), 1e-12);
  EXPECT_LT(distance(high->point, Point3(0, 0, -r)), 1e-12);
  // The point at a pole classifies with the side's kind.
  SurfacePoint pole(&whole, whole.box.u.low, 1.0);
  EXPECT_EQ(pole.classify(), SURFACE_POINT_U_LOW_SIDE);

  // Over half a turn the surface no longer closes on itself; a whole turn given as a box does.
  struct Case {
    double v_length;
    int flags;
  };
  // Closure is judged on the length of the box, within a tight tolerance: a box only ten
  // resolutions short of the period already counts as open.
  const Case cases[] = {{0.5 * sphere.period_v(), 0},
                        {sphere.period_v(), ADAPTOR_PERIODIC_V},
                        {sphere.period_v() - 10 * g_resolution, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.v_length);
    // The u range and the start in v stay those of the whole surface, so the length in v alone
    // decides the flag.
    const ParamBox box(whole.box.u, Interval(whole.box.v.low, whole.box.v.low + c.v_length));
    BoxAdaptor part(&sphere, &box);
    EXPECT_EQ(part.periodic_flags, c.flags);
  }
  // Assignment takes surface and box and leaves the sides to be collected again.
  const ParamBox half(whole.box.u, Interval(0.0, 1.0));
  BoxAdaptor other(&sphere, &half);
  // The source has its two sides collected at this moment, so the zero flag and null list below
  // show that the target neither copies nor shares them.
  other = whole;
  EXPECT_EQ(other.sides_collected, 0);
  EXPECT_EQ(other.degenerate_sides, nullptr);
  EXPECT_EQ(other.periodic_flags, ADAPTOR_PERIODIC_V);
  EXPECT_EQ(other.box.v.high, whole.box.v.high);
}

TEST(SurfaceAdaptor, KindTests) {
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const UnitVector3 uz(0, 0, 1);
  const Vector3 x(1, 0, 0);
  const PlaneDef plane(&origin, &z);
  const SphereDef sphere(&origin, 2.0);
  const ConeDef cylinder = spline_fixture::cylinder(origin, uz, x);
  SplineSurfaceDef spline(pointeval_fixture::wavy_bicubic(false));
  struct SurfaceCase {
    const SurfaceDef *surface;
    int plane, cone, sphere, spline, exact, parametric;
  };
  // Each row sets the one kind test that must answer 1. No row is a torus, so that test is
  // expected to give 0 throughout.
  const SurfaceCase surfaces[] = {{&plane, 1, 0, 0, 0, 0, 0},
                                  {&sphere, 0, 0, 1, 0, 0, 0},
                                  {&cylinder, 0, 1, 0, 0, 0, 0},
                                  {&spline, 0, 0, 0, 1, 1, 1}};
  for (const SurfaceCase &c : surfaces) {
    SCOPED_TRACE(c.surface->kind_name());
    EXPECT_EQ(surface_is_plane(c.surface), c.plane);
    EXPECT_EQ(surface_is_cone(c.surface), c.cone);
    EXPECT_EQ(surface_is_sphere(c.surface), c.sphere);
    EXPECT_EQ(surface_is_torus(c.surface), 0);
    EXPECT_EQ(surface_is_spline(c.surface), c.spline);
    EXPECT_EQ(surface_is_exact_spline(c.surface), c.exact);
    EXPECT_EQ(c.surface->is_parametric(), c.parametric);
    // Analytic surfaces have no implementation object behind them, so a null result is the correct
    // answer for three of the four rows.
    EXPECT_EQ(surface_implementation(c.surface) != nullptr, c.spline == 1);
  }
  const LineDef line(&origin, &uz, 1.0);
  const EllipseDef circle(&origin, &uz, &x, 1.0);
  const SplineCurveDef exact(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr,
                             nullptr);
  // Built from the same cubic as the curve above, but with 1e-4 in place of 0.0 and with a
  // surface: it stays a spline and stops being exact.
  const SplineCurveDef fitted(spline_fixture::open_cubic(), 1e-4, &plane, nullptr, nullptr,
                              nullptr);
  // A default-constructed spline curve still reports its kind, yet must not pass as exact.
  const SplineCurveDef empty;
  struct CurveCase {
    const CurveDef *curve;
    int line, ellipse, spline, exact;
  };
  const CurveCase curves[] = {{&line, 1, 0, 0, 0},
                              {&circle, 0, 1, 0, 0},
                              {&exact, 0, 0, 1, 1},
                              {&fitted, 0, 0, 1, 0},
                              {&empty, 0, 0, 1, 0}};
  for (const CurveCase &c : curves) {
    SCOPED_TRACE(c.curve->kind());
    EXPECT_EQ(curve_is_line(c.curve), c.line);
    EXPECT_EQ(curve_is_ellipse(c.curve), c.ellipse);
    EXPECT_EQ(curve_is_spline(c.curve), c.spline);
    EXPECT_EQ(curve_is_exact_spline(c.curve), c.exact);
  }
}

}  // namespace

namespace {

TEST(SurfaceAdaptor, AnalyticTreesStandInWithABicubic) {
  const Point3 centre(1, -2, 0.5);
  const SphereDef sphere(&centre, 2.0);
  AnalyticSurfaceAdaptor round(&sphere, nullptr);
  SurfaceSplitNode *root = round.build_split_tree(nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(round.split_tree, root);
  // The margin must be positive, since the tree's surface only approximates the sphere, and small
  // beside the radius of 2.
  EXPECT_GT(root->margin, 0.0);
  EXPECT_LT(root->margin, 1e-2);
  // Every point of the sphere lies in the tree's root, and the start parameter of a point leads
  // near it on the sphere.
  const ParamBox box = round.box;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      // Eleven steps per direction run from one end of the box to the other, so the limits of both
      // ranges are tested too.
      const Param2 uv(box.u.low + box.u.length() * i / 10, box.v.low + box.v.length() * j / 10);
      Point3 p;
      sphere.point_at_param(&p, &uv);
      EXPECT_EQ(root->contains_point(&p, g_resolution), 1);
      Param2 start;
      root->start_param(&start, &p);
      Point3 q;
      sphere.point_at_param(&q, &start);
      // This is a coarse bound, as a start value need only be near: a chord equal to the radius 2
      // spans 60 degrees on the sphere.
      EXPECT_LT(distance(p, q), 2.0);
    }
  // A cone runs on without end: a tree only over a region that bounds it.
  const Point3 origin(0, 0, 0);
  const UnitVector3 z(0, 0, 1);
  const Vector3 x(1, 0, 0);
  const ConeDef cylinder = spline_fixture::cylinder(origin, z, x);
  AnalyticSurfaceAdaptor tube(&cylinder, nullptr);
  EXPECT_EQ(tube.build_split_tree(nullptr), nullptr);
  const Box3 region(Point3(-2, -2, -1), Point3(2, 2, 3));
  // The same adaptor has just returned null, so a failed build must not prevent a later one with a
  // region.
  ASSERT_NE(tube.build_split_tree(&region), nullptr);
  // The point is at distance 1 from the axis, and its z of 2 lies within the region's range from
  // -1 to 3.
  Point3 on_tube(1, 0, 2);
  EXPECT_EQ(tube.split_tree->contains_point(&on_tube, g_resolution), 1);
}

}  // namespace
