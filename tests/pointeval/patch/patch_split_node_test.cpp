// Split nodes of n-sided patches: the roots, the quad map, the corner-fitted bicubic pieces and
// the alternating cuts.

#include "pointeval/patch/patch_split_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/spline/spline_surface_def.h"
#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "pointeval/evaluation/param_polygon.h"
#include "pointeval/patch/nsided_patch.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

using nsided_fixture::separation;
using nsided_fixture::skew_line_patch;
using nsided_fixture::skew_polygon;
using nsided_fixture::sub;

// A patch surface with its adaptor: straight sides round a skew polygon, or for n = 4 (whose
// skew polygon has parallel opposite sides) round the square [-1, 1]^2 in z = 0.
struct PatchSurface {
  // Initialisation follows the declaration order of the members, so surface must stay declared
  // first: the adaptor and the patch pointer are both obtained from it. The same order makes the
  // adaptor go away before the surface.
  explicit PatchSurface(int n)
      : surface((n == 4 ? nsided_fixture::planar_square() : skew_line_patch(skew_polygon(n)))
                    .release()),
        adaptor(make_surface_adaptor(&surface, nullptr)),
        patch(dynamic_cast<NSidedPatch *>(surface.implementation())) {}
  SplineSurfaceDef surface;
  std::unique_ptr<SurfaceAdaptor> adaptor;
  // Borrowed from the surface and valid only while it lives. It is null if the implementation is
  // not an n-sided patch.
  NSidedPatch *patch;
};

// Links the points in the given order by inserting each after the previous one. The first
// insertion has no predecessor and supplies the head of the chain, which is what the polygon is
// built from.
std::unique_ptr<ParamPolygon> polygon_of(const std::vector<Param2> &points) {
  ParamPointNode *first = nullptr;
  ParamPointNode *last = nullptr;
  for (const Param2 &p : points) {
    last = param_node_insert_after(last, p);
    if (first == nullptr) first = last;
  }
  return std::make_unique<ParamPolygon>(first);
}

// A tolerance of 0 demands exact equality, which the corner checks use because corners must be
// copied from the polygon without arithmetic.
void expect_param(const Param2 &got, const Param2 &expected, double tol) {
  EXPECT_NEAR(got.u, expected.u, tol);
  EXPECT_NEAR(got.v, expected.v, tol);
}

// Contrasts the two kinds of root. Four sides already form a quadrilateral and get a bicubic piece
// at once; five sides do not, so that root has no piece and falls back on the patch for its start
// parameter.
TEST(PatchSplitNodeTest, RootsOverFourAndFiveSides) {
  PatchSurface square(4);
  std::unique_ptr<SurfaceSplitNode> root4(square.patch->split_root(square.adaptor.get()));
  auto *node4 = dynamic_cast<PatchSplitNode *>(root4.get());
  ASSERT_NE(node4, nullptr);
  EXPECT_NE(node4->piece, nullptr);
  ParamBox box4;
  node4->param_box(&box4);
  EXPECT_NEAR(box4.u.low, -1.0, 1e-12);
  EXPECT_NEAR(box4.v.high, 1.0, 1e-12);

  PatchSurface pentagon(5);
  std::unique_ptr<SurfaceSplitNode> root5(pentagon.patch->split_root(pentagon.adaptor.get()));
  ASSERT_NE(root5, nullptr);
  EXPECT_EQ(root5->piece, nullptr);
  Box3 node_box, surface_box;
  root5->box(&node_box);
  pentagon.surface.box_over(&surface_box, static_cast<const ParamBox *>(nullptr), nullptr);
  // The comparison is exact: a root without a piece must give the very bounds of the whole
  // surface, not a close estimate.
  EXPECT_EQ(node_box.x.low, surface_box.x.low);
  EXPECT_EQ(node_box.x.high, surface_box.x.high);
  EXPECT_EQ(node_box.z.low, surface_box.z.low);
  EXPECT_EQ(node_box.z.high, surface_box.z.high);
  // Without a piece the start is the patch's own guess.
  const Point3 p(0.3, -0.2, 0.5);
  Param2 start, guess;
  root5->start_param(&start, &p);
  pentagon.patch->guess_param(&guess, p);
  EXPECT_EQ(start.u, guess.u);
  EXPECT_EQ(start.v, guess.v);

  // The adaptor builds the same root.
  auto *tree = dynamic_cast<PatchSplitNode *>(square.adaptor->build_split_tree(nullptr));
  ASSERT_NE(tree, nullptr);
  EXPECT_NE(tree->piece, nullptr);
}

TEST(PatchSplitNodeTest, QuadMapSendsTheUnitSquareOntoTheCorners) {
  PatchSurface square(4);
  const struct {
    const char *name;
    std::vector<Param2> polygon;
    Param2 A, B, C, D;
    bool rectangle;
  } cases[] = {
      {"trapezoid", {{-0.5, -0.5}, {0.5, -0.5}, {0.3, 0.4}, {-0.5, 0.6}},
       {-0.5, -0.5}, {-0.5, 0.6}, {0.5, -0.5}, {0.3, 0.4}, false},
      {"trapezoid listed from another vertex", {{0.3, 0.4}, {-0.5, 0.6}, {-0.5, -0.5}, {0.5, -0.5}},
       {-0.5, -0.5}, {-0.5, 0.6}, {0.5, -0.5}, {0.3, 0.4}, false},
      {"clockwise quadrilateral", {{0.8, -0.2}, {0.8, 0.7}, {0.1, 0.5}, {-0.4, -0.2}},
       {0.8, -0.2}, {0.8, 0.7}, {-0.4, -0.2}, {0.1, 0.5}, false},
      {"rectangle", {{-0.2, -0.6}, {0.9, -0.6}, {0.9, 0.3}, {-0.2, 0.3}},
       {-0.2, -0.6}, {-0.2, 0.3}, {0.9, -0.6}, {0.9, 0.3}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The first two polygons are the same trapezoid listed from different vertices and must give
    // the same A, B, C and D. The corners therefore depend on the shape, not on where the list
    // starts.
    PatchSplitNode node(square.adaptor.get(), polygon_of(c.polygon).release());
    expect_param(node.A, c.A, 0.0);
    expect_param(node.B, c.B, 0.0);
    expect_param(node.C, c.C, 0.0);
    expect_param(node.D, c.D, 0.0);
    const Param2 unit_corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // The order is A, C, B, D because s runs from A to C and t from A to B. For the trapezoid, (1,
    // 0) goes to (0.5, -0.5) and (0, 1) to (-0.5, 0.6). In the third case s runs towards smaller
    // u.
    const Param2 images[4] = {c.A, c.C, c.B, c.D};
    for (int k = 0; k < 4; ++k) {
      Param2 uv, st;
      node.domain_param(&uv, unit_corners[k]);
      expect_param(uv, images[k], 1e-14);
      node.piece_param(&st, images[k]);
      expect_param(st, unit_corners[k], 1e-14);
    }
    for (const Param2 &st : {Param2(0.3, 0.7), Param2(0.9, 0.1), Param2(0.5, 0.5)}) {
      Param2 uv, back;
      node.domain_param(&uv, st);
      node.piece_param(&back, uv);
      expect_param(back, st, 1e-12);
      // On a rectangle the map is plain scaling along each axis: (0.3, 0.7) goes to u = -0.2 + 0.3
      // * 1.1 = 0.13 and v = -0.6 + 0.7 * 0.9 = 0.03.
      if (c.rectangle)
        expect_param(uv, Param2(c.A.u + st.u * (c.C.u - c.A.u), c.A.v + st.v * (c.B.v - c.A.v)),
                     1e-14);
    }
  }
}

TEST(PatchSplitNodeTest, PiecesMatchThePatchAtTheirCorners) {
  // The patch over the quad map, differentiated by central differences, against the piece; the
  // piece's first library parameter runs along t.
  for (int n : {4, 5, 6}) {
    SCOPED_TRACE(n);
    PatchSurface surface(n);
    std::unique_ptr<SurfaceSplitNode> root(surface.patch->split_root(surface.adaptor.get()));
    // The quadrilateral nodes of the first three levels.
    std::vector<PatchSplitNode *> quads;
    // These are borrowed pointers into the tree, which root keeps alive for the whole iteration.
    std::vector<SurfaceSplitNode *> level = {root.get()};
    for (int depth = 0; depth < 3; ++depth) {
      std::vector<SurfaceSplitNode *> next;
      for (SurfaceSplitNode *node : level) {
        if (node->piece != nullptr) quads.push_back(static_cast<PatchSplitNode *>(node));
        // The children may be read only after a split that returns non-zero. A node without a
        // piece, such as the root over five sides, is not collected but is still split to reach
        // the quadrilaterals below it.
        if (node->split() != 0) next.insert(next.end(), {node->child1, node->child2});
      }
      level = next;
    }
    // Guards against an empty or nearly empty list, with which the loop below would pass without
    // checking much.
    ASSERT_GE(quads.size(), 2u);
    for (PatchSplitNode *node : quads) {
      const auto patch_at = [&](double s, double t) {
        Param2 uv;
        node->domain_param(&uv, Param2(s, t));
        Point3 p;
        surface.patch->evaluate(&uv, &p, nullptr, nullptr);
        return p;
      };
      // With this step the truncation error is of order 1e-10 and the rounding error near 1e-11
      // for values around 1, both well under the 1e-6 allowed.
      const double h = 1e-5;
      for (const Param2 &st : {Param2(0, 0), Param2(1, 0), Param2(0, 1), Param2(1, 1)}) {
        SCOPED_TRACE(testing::Message() << "corner " << st.u << ", " << st.v);
        Point3 position;
        Vector3 d1[2];
        // The arguments are swapped because the piece's first parameter is t. For the same reason
        // d1[0] is compared with the derivative along t and d1[1] with the one along s.
        SplineSurfaceData::evaluate(Param2(st.v, st.u), node->piece, &position, d1, nullptr);
        EXPECT_LT(separation(position, patch_at(st.u, st.v)), 1e-12);
        // One-sided second-order differences pointing into the unit square.
        const auto derivative = [&](bool along_s) {
          // At coordinate 0 the steps go up and at 1 they go down, so no sample leaves the unit
          // square.
          const double sign = (along_s ? st.u : st.v) == 0.0 ? 1.0 : -1.0;
          const auto at = [&](double step) {
            return along_s ? patch_at(st.u + sign * step, st.v) : patch_at(st.u, st.v + sign * step);
          };
          const Point3 f0 = at(0), f1 = at(h), f2 = at(2 * h);
          // The sign makes the backward form come out right. For f = x^2 at x = 1 the weighted sum
          // is -4h, and multiplying by -1 / (2h) gives the derivative 2.
          const double k = sign / (2 * h);
          return Vector3(k * (-3 * f0.x + 4 * f1.x - f2.x), k * (-3 * f0.y + 4 * f1.y - f2.y),
                         k * (-3 * f0.z + 4 * f1.z - f2.z));
        };
        EXPECT_LT(nsided_fixture::norm(sub(d1[1], derivative(true))), 1e-6);
        EXPECT_LT(nsided_fixture::norm(sub(d1[0], derivative(false))), 1e-6);
      }
      // The piece's foot gives a start near the parameter of a patch point inside the quad.
      Param2 uv;
      // An off-centre point with different s and t, so exchanging the two would move the result.
      // Only closeness is asked for, as the piece matches the patch at its corners and merely
      // approximates it inside.
      node->domain_param(&uv, Param2(0.4, 0.6));
      Point3 p;
      surface.patch->evaluate(&uv, &p, nullptr, nullptr);
      Param2 start;
      node->start_param(&start, &p);
      EXPECT_LT(std::hypot(start.u - uv.u, start.v - uv.v), 0.05);
    }
  }
}

TEST(PatchSplitNodeTest, ChildrenAlternateTheirCuts) {
  PatchSurface pentagon(5);
  std::unique_ptr<SurfaceSplitNode> root(pentagon.patch->split_root(pentagon.adaptor.get()));
  // Depth is not a level count here: it is 0 at the root and then alternates between -1 and 1,
  // recording which way the node is to be cut next.
  ASSERT_EQ(root->depth, 0);
  ASSERT_EQ(root->split(), 1);
  // A repeated call reports success again, so callers may split without first checking for
  // children.
  EXPECT_EQ(root->split(), 1);  // already split
  // The first cut runs across v at the pentagon's split position v = 0.
  for (SurfaceSplitNode *child : {root->child1, root->child2}) {
    EXPECT_EQ(child->depth, -1);
    EXPECT_NE(child->piece, nullptr);  // each half of the pentagon is a quadrilateral
  }
  ParamBox upper, lower;
  root->child1->param_box(&upper);
  root->child2->param_box(&lower);
  // The first child takes the part above the cut and the second the part below, so their boxes
  // meet at v = 0.
  EXPECT_NEAR(upper.v.low, 0.0, 1e-12);
  EXPECT_NEAR(lower.v.high, 0.0, 1e-12);
  // The next cuts run across u, and their children go back to cutting across v.
  SurfaceSplitNode *half = root->child1;
  ASSERT_EQ(half->split(), 1);
  ParamBox left, right;
  half->child1->param_box(&left);
  half->child2->param_box(&right);
  // Only the shared edge is compared, because the position of this cut is not fixed by the test;
  // the first child lies on the low u side.
  EXPECT_NEAR(left.u.high, right.u.low, 1e-12);
  EXPECT_EQ(half->child1->depth, 1);
  EXPECT_EQ(half->child2->depth, 1);
  ASSERT_EQ(half->child1->split(), 1);
  EXPECT_EQ(half->child1->child1->depth, -1);

  // A triangle has no room for a cut: no children.
  PatchSurface triangle(3);
  std::unique_ptr<SurfaceSplitNode> root3(triangle.patch->split_root(triangle.adaptor.get()));
  // A refused split returns 0 and leaves both child pointers null, so a tree walk has to treat
  // such a node as a leaf even though it has never been divided.
  EXPECT_EQ(root3->split(), 0);
  EXPECT_EQ(root3->child1, nullptr);
  EXPECT_EQ(root3->child2, nullptr);
}

}  // namespace
