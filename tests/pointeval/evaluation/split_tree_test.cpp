/*
 * Checks the trees that cut spline surfaces and curves into ever smaller pieces for searching, and
 * the curve segments trimmed against them. A node makes its two children when split() is called,
 * and each node must bound its piece: points by a hull, normals or tangents by a cone. The angle
 * calls return the cone's half-angle and leave its axis in cone_axis, so a caller has to copy the
 * axis before asking for the next angle. The last tests cut segments of curves by a plane and by a
 * node's hull.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "pointeval/evaluation/curve_segment.h"
#include "pointeval/evaluation/curve_split_node.h"
#include "pointeval/evaluation/split_search_services.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

namespace {

double angle_between(const Vector3 &a, const Vector3 &b) { return vec3_angle(a, b); }

TEST(SplitTree, SplitValues) {
  struct Case {
    const char *name;
    std::vector<double> boundaries;
    double expected;
  };
  // The expected value is the interior boundary nearest the middle of the interval, 1.5, with a
  // tie going up. In {0, 1, 1.8, 3} the distances are 0.5 and 0.3, giving 1.8; in {0, 1.2, 2.5, 3}
  // they are 0.3 and 1.0, giving 1.2. The outer ends are no use as cuts, so a single span is cut
  // at its middle.
  const Case cases[] = {
      {"one span: the middle", {0.0, 3.0}, 1.5},
      {"middle span, tie: the upper knot", {0.0, 1.0, 2.0, 3.0}, 2.0},
      {"middle span: the nearer knot above", {0.0, 1.0, 1.8, 3.0}, 1.8},
      {"middle span: the nearer knot below", {0.0, 1.2, 2.5, 3.0}, 1.2},
      {"first span: its upper end", {0.0, 2.0, 3.0}, 2.0},
      {"last span: its lower end", {0.0, 1.0, 3.0}, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_value_in_spans(Interval(0.0, 3.0), c.boundaries.data(),
                                   static_cast<int>(c.boundaries.size()) - 1),
              c.expected);
  }
}

// Every node to the depth, each visited once, parents first.
void visit_surface_tree(SurfaceSplitNode *node, int depth,
                        const std::function<void(SurfaceSplitNode *)> &visit) {
  // The visitor runs before split(), so it sees a node whose children have not been asked for yet.
  // A split() of 0 marks a piece that cannot be cut and ends that branch.
  visit(node);
  if (depth == 0 || node->split() == 0) return;
  visit_surface_tree(node->child1, depth - 1, visit);
  visit_surface_tree(node->child2, depth - 1, visit);
}

TEST(SplitTree, SurfaceNodesHoldTheirNormalsAndPoints) {
  struct Case {
    const char *name;
    SplineSurfaceData *(*make)();
  };
  const Case cases[] = {{"plain bicubic", [] { return pointeval_fixture::wavy_bicubic(false); }},
                        {"rational bicubic", [] { return pointeval_fixture::wavy_bicubic(true); }},
                        {"sphere", [] { return splgeom::sphere_holder(1.5); }}};
  constexpr int GRID = 32;  // 1,024 samples per node
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceSplitNode root(c.make());
    int nodes = 0;
    int deepest_run = 0;
    visit_surface_tree(&root, 6, [&](SurfaceSplitNode *node) {
      ++nodes;
      // depth counts splits made in a row in one direction, positive for u and negative for v, so
      // its absolute value is the length of the run and not the level in the tree.
      deepest_run = std::max(deepest_run, std::abs(node->depth));
      const double first = node->u_extent_angle();
      // Copied at once, because the v_extent_angle call that follows sets cone_axis anew. The
      // second cone may have another axis, but its angle must not be larger than the first.
      const UnitVector3 first_axis = node->cone_axis;
      const double tight = node->v_extent_angle();
      const UnitVector3 tight_axis = node->cone_axis;
      ParamBox box;
      node->param_box(&box);
      Box3 space;
      node->box(&space);
      double worst_first = 0.0, worst_tight = 0.0;
      for (int i = 0; i < GRID; ++i)
        for (int j = 0; j < GRID; ++j) {
          // Dividing by GRID - 1 puts samples on the edges of the piece as well, where hull and
          // cone are most likely to be too small.
          const Param2 uv(box.u.low + box.u.length() * i / (GRID - 1),
                          box.v.low + box.v.length() * j / (GRID - 1));
          Point3 p;
          Vector3 d[2];
          SplineSurfaceData::evaluate(uv, node->piece, &p, d, nullptr);
          ASSERT_EQ(node->contains_point(&p, 1e-9), 1) << uv.u << " " << uv.v;
          Vector3 n;
          vec3_cross(n, d[0], d[1]);
          // At a pole of the sphere one derivative vanishes and the cross product has no direction
          // to compare.
          if (vec3_length(n) < 1e-6) continue;  // a pole
          // What is kept is the largest excess of a normal's angle over the cone's half-angle.
          // Normals inside the cone give negative values and leave it at 0.
          worst_first = std::fmax(worst_first, angle_between(n, first_axis) - first);
          worst_tight = std::fmax(worst_tight, angle_between(n, tight_axis) - tight);
        }
      // The half-spaces are not the whole of space: a point well off the piece is outside.
      Point3 centre;
      box3_centre(&centre, &space);
      // The sum of the three sides is at least the box's diagonal, so going twice that far from
      // the centre ends outside the box in whatever direction the axis points.
      const double reach = 2.0 * (space.x.length() + space.y.length() + space.z.length());
      const Point3 off(centre.x + reach * first_axis.x, centre.y + reach * first_axis.y,
                       centre.z + reach * first_axis.z);
      EXPECT_EQ(node->hull->contains(&off, 1e-9), 0);
      EXPECT_LE(worst_first, 1e-9);
      EXPECT_LE(worst_tight, 1e-9);
      EXPECT_LE(tight, first + 1e-12);
    });
    // Six levels below the root give 1 + 2 + 4 + ... + 64 = 127 nodes, so this also shows that no
    // piece refused to split.
    EXPECT_EQ(nodes, 127);
    EXPECT_LE(deepest_run, 4);
  }
}

TEST(SplitTree, SplitDirectionRules) {
  // Rows that bend by a half turn ask for u splits; after four in a row the next goes in v.
  SurfaceSplitNode bent(pointeval_fixture::wavy_bicubic(false));
  EXPECT_EQ(bent.depth, 0);
  ASSERT_EQ(bent.split(), 1);
  const int first_depth = bent.child1->depth;
  EXPECT_EQ(bent.child2->depth, first_depth);
  EXPECT_TRUE(first_depth == 1 || first_depth == -1);
  for (const int run : {4, -4}) {
    SCOPED_TRACE(run);
    SurfaceSplitNode node(pointeval_fixture::wavy_bicubic(true));
    // Setting the run by hand tests the limit without building four levels. After four u splits
    // (4) the next goes in v and the children start at -1; after four v splits (-4) it goes in u
    // and they start at 1.
    node.depth = run;
    EXPECT_EQ(node.prefers_u_split(), run < 0 ? 1 : 0);
    ASSERT_EQ(node.split(), 1);
    EXPECT_EQ(node.child1->depth, run < 0 ? 1 : -1);
    Interval before, after, whole;
    // child2 holds the lower part of the range and child1 the upper. They must meet at the
    // identical value, or a search could lose a sliver between them. A v split leaves the u range
    // whole, so these checks apply only to a u split.
    node.child2->u_range(&before);
    node.child1->u_range(&after);
    node.u_range(&whole);
    if (run < 0) {
      EXPECT_EQ(before.low, whole.low);
      EXPECT_EQ(before.high, after.low);
      EXPECT_EQ(after.high, whole.high);
    }
  }
  // A sphere closed around its axis is first cut across its full turn.
  SurfaceSplitNode sphere(splgeom::sphere_holder(1.0));
  // The sphere's net turns a full turn in v and none in u, so v is the direction to cut.
  EXPECT_EQ(sphere.prefers_u_split(), 0);
  // A node without a surface is allowed: it reports that it cannot split and its children stay
  // null.
  SurfaceSplitNode empty(nullptr);
  EXPECT_EQ(empty.split(), 0);
  EXPECT_EQ(empty.child1, nullptr);
}

TEST(SplitTree, StartParametersComeFromTheNearestControlPoint) {
  SurfaceSplitNode node(pointeval_fixture::wavy_bicubic(false));
  ParamBox box;
  node.param_box(&box);
  // At a corner of the net the start is that corner of the box.
  Point3 corner;
  // The corner of the piece coincides with a corner control point, so the nearest control point is
  // at distance zero and the answer is known exactly.
  SplineSurfaceData::point_at(corner, Param2(box.u.high, box.v.low), node.piece);
  Param2 start;
  node.start_param(&start, &corner);
  EXPECT_NEAR(start.u, box.u.high, 1e-12);
  EXPECT_NEAR(start.v, box.v.low, 1e-12);
  // Elsewhere a start inside the box, near the foot.
  Point3 inner;
  SplineSurfaceData::point_at(inner, Param2(0.5, 0.5), node.piece);
  node.start_param(&start, &inner);
  EXPECT_GE(start.u, box.u.low);
  EXPECT_LE(start.u, box.u.high);
  // The bounds are loose because the start comes from the nearest control point and is only a
  // first guess, not a projection onto the surface.
  EXPECT_LT(std::fabs(start.u - 0.5), 0.26);
  EXPECT_LT(std::fabs(start.v - 0.5), 0.34);
}

TEST(SplitTree, CurveNodesHoldTheirTangents) {
  const SplineCurveDef cubic(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr,
                             nullptr);
  CurveAdaptor adaptor(&cubic, 0.1, 0.9);
  CurveSplitNode *root = adaptor.split_tree();
  ASSERT_NE(root, nullptr);
  // The tree is built once and kept by the adaptor, so a second request has to return the same
  // root.
  EXPECT_EQ(adaptor.split_tree(), root);
  Interval range;
  SplineCurveData::param_range(range, root->piece);
  EXPECT_NEAR(range.low, 0.1, 1e-12);
  EXPECT_NEAR(range.high, 0.9, 1e-12);
  // A std::function is used because the check calls itself for both children, and a lambda held by
  // auto could not name itself.
  std::function<void(CurveSplitNode *, int)> check = [&](CurveSplitNode *node, int depth) {
    const double first = node->cone_angle();
    // Copied before fine_cone_angle() is called, since that call replaces the axis.
    const Vector3 first_axis = node->cone_axis;
    const double fine = node->fine_cone_angle();
    const Vector3 fine_axis = node->cone_axis;
    EXPECT_LE(fine, first + 1e-12);
    Interval r;
    SplineCurveData::param_range(r, node->piece);
    for (int i = 0; i <= 200; ++i) {
      Vector3 d;
      SplineCurveData::derivative_at(d, r.low + r.length() * i / 200, node->piece);
      EXPECT_LE(angle_between(d, first_axis), first + 1e-9);
      EXPECT_LE(angle_between(d, fine_axis), fine + 1e-9);
    }
    if (depth == 0 || node->split() == 0) return;
    Interval after, before;
    SplineCurveData::param_range(after, node->child_after->piece);
    SplineCurveData::param_range(before, node->child_before->piece);
    // child_before covers the lower part and child_after the upper. Exact equality at the ends and
    // at the cut means the two pieces leave neither a gap nor an overlap.
    EXPECT_EQ(before.low, r.low);
    EXPECT_EQ(before.high, after.low);
    EXPECT_EQ(after.high, r.high);
    check(node->child_after, depth - 1);
    check(node->child_before, depth - 1);
  };
  check(root, 5);
  // A reversed definition's tree runs the definition's way.
  SplineCurveDef backward(cubic);
  backward.reverse();
  CurveAdaptor reversed(&backward, -0.9, -0.1);
  CurveSplitNode *back_root = reversed.split_tree();
  ASSERT_NE(back_root, nullptr);
  Point3 p, q;
  // The piece is evaluated directly at -0.3, without going through the definition. It can only
  // match if the reversal was built into the tree's own spline.
  SplineCurveData::point_at(p, -0.3, back_root->piece);
  backward.point_at(&q, -0.3, 0, 0);
  EXPECT_LT(std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                      (p.z - q.z) * (p.z - q.z)),
            1e-12);
  // Assignment drops the tree.
  reversed = adaptor;
  EXPECT_EQ(reversed.tree, nullptr);
}

TEST(SplitTree, TrimToAPlane) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  // On this circle x = 2 cos t, so the side x <= 1 is where |t| is at least pi/3. The expected
  // cuts below follow from that.
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  CurveAdaptor around(&circle, -std::numbers::pi, std::numbers::pi);
  const Point3 plane_point(1, 0, 0);
  const Vector3 plane_normal(1, 0, 0);  // inside: x <= 1
  {
    // Leaves at -pi/3, comes back at pi/3.
    CurveSegment segment(&around, Interval(-std::numbers::pi, std::numbers::pi));
    // The segment is shortened in place to the first stretch inside. If the curve comes back, the
    // second stretch is returned as a new segment, which the caller must delete; the unique_ptr
    // does so here.
    std::unique_ptr<CurveSegment> rest(segment.trim_to_plane(&plane_point, &plane_normal, 1e-9));
    ASSERT_NE(rest, nullptr);
    EXPECT_NEAR(segment.start.t, -std::numbers::pi, 1e-12);
    EXPECT_NEAR(segment.end.t, -std::numbers::pi / 3, 1e-8);
    EXPECT_NEAR(rest->start.t, std::numbers::pi / 3, 1e-8);
    EXPECT_NEAR(rest->end.t, std::numbers::pi, 1e-12);
  }
  {
    // Wholly outside: emptied; wholly inside: unchanged.
    CurveSegment outside(&around, Interval(-0.5, 0.5));
    EXPECT_EQ(outside.trim_to_plane(&plane_point, &plane_normal, 1e-9), nullptr);
    EXPECT_TRUE(outside.is_empty());
    CurveSegment inside(&around, Interval(2.0, 3.0));
    EXPECT_EQ(inside.trim_to_plane(&plane_point, &plane_normal, 1e-9), nullptr);
    EXPECT_EQ(inside.start.t, 2.0);
    EXPECT_EQ(inside.end.t, 3.0);
  }
  {
    // Starting outside, the segment begins where the curve enters.
    CurveSegment entering(&around, Interval(0.0, 3.0));
    EXPECT_EQ(entering.trim_to_plane(&plane_point, &plane_normal, 1e-9), nullptr);
    EXPECT_NEAR(entering.start.t, std::numbers::pi / 3, 1e-8);
    EXPECT_EQ(entering.end.t, 3.0);
  }
}

TEST(SplitTree, ClipSegmentsToAPiece) {
  SurfaceSplitNode node(pointeval_fixture::wavy_bicubic(false));
  const Point3 origin(0.5, 0.5, -5.0);
  const UnitVector3 up(0, 0, 1);
  // The line starts at z = -5 and rises at unit speed, so t = z + 5 and the piece is met around t
  // = 5.
  const LineDef line(&origin, &up, 1.0);
  CurveAdaptor adaptor(&line, 0.0, 10.0);
  {
    // Both ends inside: unchanged.
    CurveSegment inner(&adaptor, Interval(4.95, 5.05));
    EXPECT_EQ(node.clip_segment(&inner, 1e-9), 1);
    EXPECT_EQ(inner.start.t, 4.95);
    EXPECT_EQ(inner.end.t, 5.05);
  }
  {
    // Through the piece: what survives lies in the hull, and it still holds the crossing.
    CurveSegment through(&adaptor, Interval(0.0, 10.0));
    EXPECT_EQ(node.clip_segment(&through, 1e-9), 1);
    EXPECT_GT(through.start.t, 0.0);
    EXPECT_LT(through.end.t, 10.0);
    // The hull test below reads the stored positions, so they have to be evaluated at the trimmed
    // parameters first.
    through.start.evaluate(0);
    through.end.evaluate(0);
    ASSERT_NE(node.hull, nullptr);
    // The tolerance is wider than the 1e-9 used for clipping, which leaves room for rounding in
    // the trimmed ends.
    EXPECT_EQ(node.hull->contains(&through.start.position, 1e-7), 1);
    EXPECT_EQ(node.hull->contains(&through.end.position, 1e-7), 1);
    Point3 hit;
    SplineSurfaceData::point_at(hit, Param2(0.5, 0.5), node.piece);  // x, y near 0.5
    // Turns the height of the surface point into the line's parameter. The point lies only near
    // the line in x and y, hence the margin of 0.1 in the two checks that follow.
    const double crossing = hit.z + 5.0;
    EXPECT_LE(through.start.t, crossing + 0.1);
    EXPECT_GE(through.end.t, crossing - 0.1);
  }
  {
    // A line beside the piece is clipped away.
    const Point3 aside(5.0, 5.0, -5.0);
    const LineDef far_line(&aside, &up, 1.0);
    CurveAdaptor far_adaptor(&far_line, 0.0, 10.0);
    CurveSegment beside(&far_adaptor, Interval(0.0, 10.0));
    // A result of 0 goes together with an emptied segment, so a caller can rely on either sign
    // that nothing is left.
    EXPECT_EQ(node.clip_segment(&beside, 1e-9), 0);
    EXPECT_TRUE(beside.is_empty());
  }
}

}  // namespace
