/*
 * The tests check how a surface adaptor presents the edges of its parameter domain. A spline
 * adaptor numbers only the box sides that are real boundaries, leaving out those removed by
 * closure or collapse, and hands out each side as a linear map with a curve and a direction flag.
 * Points are then classified against these sides as inside, outside or on one or two of them
 * within a tolerance. A patch adaptor must give the same answers when a separate domain object
 * supplies the sides, which is tried with a plain unit square.
 */
#include "pointeval/evaluation/spline_surface_adaptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/pointeval_fixtures.h"

namespace {

// A spline surface definition with the adaptor make_surface_adaptor chooses for it.
struct Adapted {
  // The adaptor is built from the address of the surface, so surface must be declared first. It is
  // then constructed before the adaptor and destroyed after it.
  explicit Adapted(SplineSurfaceData *data)
      : surface(data), adaptor(make_surface_adaptor(&surface, nullptr)) {}
  // The cast is unchecked and holds only while the data yields a spline adaptor. AdaptorsByKind
  // confirms this with a dynamic cast for the bicubic.
  SplineSurfaceAdaptor &spline() { return *static_cast<SplineSurfaceAdaptor *>(adaptor.get()); }
  SplineSurfaceDef surface;
  std::unique_ptr<SurfaceAdaptor> adaptor;
};

TEST(SplineSurfaceAdaptor, AdaptorsByKind) {
  const Point3 root(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef plane(&root, &up);
  std::unique_ptr<SurfaceAdaptor> flat(make_surface_adaptor(&plane, nullptr));
  EXPECT_NE(dynamic_cast<AnalyticSurfaceAdaptor *>(flat.get()), nullptr);
  EXPECT_EQ(flat->boundary_count(), 0);
  SplineSurfaceDef spline(pointeval_fixture::wavy_bicubic(false));
  EXPECT_EQ(surface_is_patch(&spline), 0);
  EXPECT_EQ(surface_is_patch(&plane), 0);
  std::unique_ptr<SurfaceAdaptor> bounded(make_surface_adaptor(&spline, nullptr));
  EXPECT_NE(dynamic_cast<SplineSurfaceAdaptor *>(bounded.get()), nullptr);
  EXPECT_EQ(dynamic_cast<PatchSurfaceAdaptor *>(bounded.get()), nullptr);
  EXPECT_EQ(bounded->boundary_count(), 4);
  // The tree is built on request, so this call must come before split_tree is read.
  ASSERT_NE(bounded->build_split_tree(nullptr), nullptr);
  EXPECT_EQ(bounded->split_tree->piece != nullptr, true);
}

TEST(SplineSurfaceAdaptor, SidesLeftByPeriodsAndCollapses) {
  struct Case {
    const char *name;
    SplineSurfaceData *(*make)();
    std::vector<int> sides;  // box side of each index
  };
  // The order is v low, v high, u low, u high, and the remaining sides close up without gaps. The
  // tube loses both v sides, so u low becomes index 0. The cone loses u low, so u high moves from
  // 3 to 2.
  const Case cases[] = {
      {"open bicubic", [] { return pointeval_fixture::wavy_bicubic(false); },
       {BOX_SIDE_V_LOW, BOX_SIDE_V_HIGH, BOX_SIDE_U_LOW, BOX_SIDE_U_HIGH}},
      {"tube closed around", [] { return pointeval_fixture::spline_cylinder(2.0); },
       {BOX_SIDE_U_LOW, BOX_SIDE_U_HIGH}},
      {"cone with a collapsed side", [] { return pointeval_fixture::spline_cone(false); },
       {BOX_SIDE_V_LOW, BOX_SIDE_V_HIGH, BOX_SIDE_U_HIGH}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Adapted a(c.make());
    ASSERT_EQ(a.adaptor->boundary_count(), static_cast<int>(c.sides.size()));
    for (size_t i = 0; i < c.sides.size(); ++i) {
      EXPECT_EQ(a.spline().side_of_index(static_cast<int>(i)), c.sides[i]);
      EXPECT_EQ(a.spline().index_of_side(c.sides[i]), static_cast<int>(i));
    }
    // The first index past the last side gives -1 and not a side.
    EXPECT_EQ(a.spline().side_of_index(static_cast<int>(c.sides.size())), -1);
  }
}

TEST(SplineSurfaceAdaptor, BoundaryRecords) {
  Adapted a(pointeval_fixture::wavy_bicubic(false));
  const ParamBox box = a.adaptor->box;
  LinearParamMap *side2 = a.adaptor->boundary(2);
  ASSERT_NE(side2, nullptr);
  EXPECT_EQ(a.spline().boundary_index, 2);
  EXPECT_EQ(side2->start.u, box.u.low);
  EXPECT_EQ(side2->start.v, box.v.low);
  EXPECT_EQ(side2->end.v, box.v.high);
  // Both u sides run towards larger v, so the flag tells them apart: it is 1 where the domain lies
  // on the left of the run, as on u high and v low, and 0 on u low, where it lies on the right.
  EXPECT_EQ(side2->forward, 0);
  EXPECT_EQ(side2->curve->range.low, box.v.low);
  // Asking for the same side again returns the same object.
  EXPECT_EQ(a.adaptor->boundary(2), side2);
  LinearParamMap *side3 = a.adaptor->boundary(3);
  EXPECT_EQ(a.spline().boundary_index, 3);
  EXPECT_EQ(side3->start.u, box.u.high);
  EXPECT_EQ(side3->forward, 1);
  LinearParamMap *side0 = a.adaptor->boundary(0);
  EXPECT_EQ(side0->start.v, box.v.low);
  EXPECT_EQ(side0->end.u, box.u.high);
  EXPECT_EQ(side0->forward, 1);
  EXPECT_EQ(a.adaptor->boundary(7), nullptr);
  // The map runs the curve's range onto the side.
  const Param2 mid = side0->eval(0.5 * (side0->curve->range.low + side0->curve->range.high));
  EXPECT_DOUBLE_EQ(mid.u, 0.5 * (box.u.low + box.u.high));
  EXPECT_EQ(mid.v, box.v.low);
  const ParamVec2 along = side0->derivative();
  EXPECT_DOUBLE_EQ(along.du, 1.0);
  EXPECT_EQ(along.dv, 0.0);
  double d0 = 0, d1 = 0, d2 = 0;
  const ParamVec2 first(0.3, 0.7), second(0.0, -2.0);
  // The point lies 0.25 inside the side v = 0, and inside counts as negative, so the distance is
  // -v. Its derivatives are the negated v components of the given vectors, -0.7 and 2. The return
  // value is 2 with both derivatives given and 0 with none.
  EXPECT_EQ(side0->signed_distance(Param2(0.4, 0.25), &first, &second, &d0, &d1, &d2), 2);
  EXPECT_DOUBLE_EQ(d0, -0.25);
  EXPECT_DOUBLE_EQ(d1, -0.7);
  EXPECT_DOUBLE_EQ(d2, 2.0);
  EXPECT_EQ(side0->signed_distance(Param2(0.4, 0.25), nullptr, nullptr, &d0, &d1, &d2), 0);
}

TEST(SplineSurfaceAdaptor, PointsAgainstTheBoundary) {
  Adapted a(pointeval_fixture::wavy_bicubic(false));
  const double tol = 1e-6;
  struct Case {
    Param2 uv;
    int found, first, second, inside, outside;
  };
  // A point within tol of a side is neither inside nor outside, even if it lies slightly beyond
  // the side. Unused side numbers are -1. At the corner (0, 1) both sides are reported, the lower
  // index first.
  const Case cases[] = {
      {Param2(0.5, 0.5), 0, -1, -1, 1, 0},
      {Param2(0.5, 0.0), 1, 0, -1, 0, 0},
      {Param2(0.5, -0.2 * tol), 1, 0, -1, 0, 0},  // just outside, within tol
      {Param2(0.5, -1e-4), 0, -1, -1, 0, 1},      // outside by more
      {Param2(0.0, 1.0), 1, 1, 2, 0, 0},          // a corner: v.high and u.low
      {Param2(1.2, 0.5), 0, -1, -1, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uv.u);
    SCOPED_TRACE(c.uv.v);
    SurfacePoint p(a.adaptor.get(), c.uv);
    // The start value 9 is no valid result, so the check also shows that -1 is written when no
    // side is found.
    int first = 9, second = 9;
    EXPECT_EQ(a.adaptor->boundary_of_point(&first, &second, &p, tol), c.found);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(a.adaptor->is_strictly_inside(&p, tol), c.inside);
    EXPECT_EQ(a.adaptor->is_outside(&p, tol), c.outside);
    if (c.first >= 0) {
      EXPECT_EQ(a.adaptor->on_boundary(c.first, &p, tol), 1);
    }
  }
  ParamVec2 to_v, to_u;
  SurfacePoint near_high(a.adaptor.get(), Param2(0.9, 0.75));
  a.adaptor->boundary_offsets(&to_v, &to_u, &near_high);
  // Each offset leads to the nearer of the two opposite sides, here v = 1 and u = 1, so both are
  // positive.
  EXPECT_DOUBLE_EQ(to_v.dv, 0.25);
  EXPECT_DOUBLE_EQ(to_u.du, 1.0 - 0.9);
  // At the apex of a cone both sides beside the collapsed one meet.
  Adapted cone(pointeval_fixture::spline_cone(false));
  // In parameters v = 0.4 is far from both v sides, but the whole side u = 0 is a single point in
  // space. Both v sides pass through it, so both must be found.
  SurfacePoint apex(cone.adaptor.get(), Param2(0.0, 0.4));
  int first = -1, second = -1;
  EXPECT_EQ(cone.adaptor->boundary_of_point(&first, &second, &apex, tol), 1);
  EXPECT_EQ(first, cone.spline().index_of_side(BOX_SIDE_V_LOW));
  EXPECT_EQ(second, cone.spline().index_of_side(BOX_SIDE_V_HIGH));
  EXPECT_EQ(cone.adaptor->on_boundary(second, &apex, tol), 1);
}

// The unit square as an n-sided patch's domain, its corners (0, 0), (1, 0), (1, 1), (0, 1).
class SquareDomain final : public PatchDomain {
 public:
  int side_count() const override { return 4; }
  CurveDef *side_curve(int i, Interval *range) override {
    // Side i starts where the side before it ends. Adding 3 instead of subtracting 1 keeps the
    // index from going negative: for i = 0 it gives side 3, which ends at (0, 0).
    const Param2 a = side_end_point((i + 3) % 4), b = side_end_point(i);
    const Point3 root(a.u, a.v, 0.0);
    // The sides have length 1, so the difference of the corners is already a unit vector and the
    // range 0 to 1 covers exactly one side.
    const UnitVector3 direction(b.u - a.u, b.v - a.v, 0.0);
    *range = Interval(0.0, 1.0);
    // Each call makes a new curve and the domain keeps no pointer to it, so ownership passes to
    // the caller.
    return new LineDef(&root, &direction, 1.0);
  }
  Param2 side_end_point(int i) const override {
    const Param2 corners[4] = {Param2(1, 0), Param2(1, 1), Param2(0, 1), Param2(0, 0)};
    return corners[i];
  }
  int locate_on_boundary(const Param2 &uv, const Vector3 &, const Vector3 &, double tol,
                         int *first, int *second, ParamVec2 *to_v, ParamVec2 *to_u) override {
    *first = *second = -1;
    // The distances are listed in the order of the side numbers: bottom, right, top, left.
    const double distances[4] = {std::fabs(uv.v), std::fabs(uv.u - 1), std::fabs(uv.v - 1),
                                 std::fabs(uv.u)};
    int found = 0;
    // The first hit goes to first and the next one to second, so (1, 1) gives sides 1 and 2.
    // Opposite sides are 1 apart, so with a tol up to 0.5 no more than two sides can match.
    for (int i = 0; i < 4; ++i)
      if (distances[i] < tol) (found++ == 0 ? *first : *second) = i;
    *to_v = ParamVec2(0.0, uv.v < 0.5 ? -uv.v : 1 - uv.v);
    *to_u = ParamVec2(uv.u < 0.5 ? -uv.u : 1 - uv.u, 0.0);
    return found > 0 ? 1 : 0;
  }
  // The limits belong to the domain, so a point exactly on a side is contained. Telling it from an
  // interior point is left to the boundary search.
  int domain_contains(const Param2 &uv) const override {
    return uv.u >= 0 && uv.u <= 1 && uv.v >= 0 && uv.v <= 1 ? 1 : 0;
  }
  SurfaceSplitNode *split_root(SurfaceAdaptor *) override { return new SurfaceSplitNode(nullptr); }
};

TEST(PatchSurfaceAdaptor, TheSquareDomainBehavesAsTheUnitSquare) {
  SplineSurfaceDef surface(pointeval_fixture::wavy_bicubic(false));
  SquareDomain square;
  PatchSurfaceAdaptor adaptor(&surface, &square, nullptr);
  EXPECT_EQ(adaptor.boundary_count(), 4);
  // Side i runs from the corner where side i - 1 ends to the one where it ends itself.
  const Param2 expected_start[4] = {Param2(0, 0), Param2(1, 0), Param2(1, 1), Param2(0, 1)};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    LinearParamMap *side = adaptor.boundary(i);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->start.u, expected_start[i].u);
    EXPECT_EQ(side->start.v, expected_start[i].v);
    EXPECT_EQ(side->end.u, expected_start[(i + 1) % 4].u);
    EXPECT_EQ(side->end.v, expected_start[(i + 1) % 4].v);
    EXPECT_EQ(side->forward, 1);
    // The side's curve runs along the side's segment of the domain.
    Point3 mid;
    side->curve->curve->point_at(&mid, 0.5, 0, 0);
    // The curve and the map must agree at the same parameter. On side 1, for example, both give
    // (1, 0.5) at 0.5.
    const Param2 on_map = side->eval(0.5);
    EXPECT_NEAR(mid.x, on_map.u, 1e-15);
    EXPECT_NEAR(mid.y, on_map.v, 1e-15);
  }
  EXPECT_EQ(adaptor.boundary(2), adaptor.boundary(2));
  struct Case {
    Param2 uv;
    int inside, outside, on_side;
  };
  // The -1 in the last column means that the point is on no side, and the side check is then
  // skipped.
  const Case cases[] = {{Param2(0.5, 0.5), 1, 0, -1},
                        {Param2(0.5, 0.0), 0, 0, 0},
                        {Param2(1.0, 0.3), 0, 0, 1},
                        {Param2(1.5, 0.5), 0, 1, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uv.u);
    SurfacePoint p(&adaptor, c.uv);
    EXPECT_EQ(adaptor.is_strictly_inside(&p, 1e-9), c.inside);
    EXPECT_EQ(adaptor.is_outside(&p, 1e-9), c.outside);
    if (c.on_side >= 0) {
      EXPECT_EQ(adaptor.on_boundary(c.on_side, &p, 1e-9), 1);
    }
  }
  ASSERT_NE(adaptor.build_split_tree(nullptr), nullptr);
}

}  // namespace
