/*
 * Checks the way from a boundary loop to the polygons of one cell: clip the loop to the cell's
 * box, close the pieces along the box's sides, and emit the closed region. Further tests take
 * single steps: seam twins, crossings, fans, bridged points and collapsed sides. Polygons go to a
 * callback that adds them up in g_area and g_polygons, so a test sets these to zero before
 * emitting. The clip module has to be started before any of this, which the fixture does.
 */
#include "faceter/facet_clip.h"

#include <cmath>
#include <vector>

#include "faceter_domain_fixture.h"

namespace {

class FacetClipTest : public FaceterDomainTest {
 protected:
  // The module starts after the base fixture and, in TearDown, ends before it, so the base is in
  // place for as long as the module runs.
  void SetUp() override {
    FaceterDomainTest::SetUp();
    fct_clip_module_init();
  }
  void TearDown() override {
    fct_clip_module_term();
    FaceterDomainTest::TearDown();
  }
};

// Makes the item where a loop edge crosses the box, at the fraction t from a to b. An edge from u
// = 0.2 to 0.8 meets u = 0.5 at t = 0.5.
void *make_point(FacetLoopNode *a, FacetLoopNode *b, double t, int) {
  return FaceterDomainTest::item(a->u + t * (b->u - a->u), a->v + t * (b->v - a->v));
}

double g_area = 0.0;
int g_polygons = 0;
// Adds a polygon's area by the cross products of successive corners. A clockwise or flat polygon
// fails at once, so an error cannot cancel out in the total.
void sum_area(int count, void **data, int) {
  double a = 0.0;
  for (int i = 0; i < count; ++i) {
    const auto *p = static_cast<ParamItem *>(data[i]);
    const auto *q = static_cast<ParamItem *>(data[(i + 1) % count]);
    a += p->u * q->v - q->u * p->v;
  }
  EXPECT_GT(a, 0.0);
  g_area += 0.5 * a;
  ++g_polygons;
}

// Gives the box corners counter-clockwise from (umin, vmin), the order in which the tests hand
// them to fct_domain_close_loops. The nodes are not linked to each other, and the caller releases
// them with fct_nodes_release_array.
FacetLoopNode *corner_nodes(const FacetParamBox &b, FacetLoopNode *out[4]) {
  out[0] = fct_loop_node_new(b.umin, b.vmin, FaceterDomainTest::item(b.umin, b.vmin), nullptr);
  out[1] = fct_loop_node_new(b.umax, b.vmin, FaceterDomainTest::item(b.umax, b.vmin), nullptr);
  out[2] = fct_loop_node_new(b.umax, b.vmax, FaceterDomainTest::item(b.umax, b.vmax), nullptr);
  out[3] = fct_loop_node_new(b.umin, b.vmax, FaceterDomainTest::item(b.umin, b.vmax), nullptr);
  return out[0];
}

TEST_F(FacetClipTest, SquareInsideAndAcrossACell) {
  struct Case {
    const char *name;
    FacetParamBox box;
    int pieces;
    // True when the loop lies wholly inside the box and comes back uncut, without the open flag.
    bool whole;
    std::vector<ParamItem> region;  // the closed region, from its first node
  };
  // Box values are in the order umin, umax, vmin, vmax. In the case across a corner the loop
  // enters at (0.8, 0.5), leaves at (0.5, 0.8), and the closing adds the box corner (0.5, 0.5).
  const Case cases[] = {
      {"inside", {0, 1, 0, 1}, 1, true, {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}},
      {"across the low-u side", {0.5, 1, 0, 1}, 1, false, {{0.5, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.5, 0.8}}},
      {"across a corner", {0.5, 1, 0.5, 1}, 1, false, {{0.8, 0.5}, {0.8, 0.8}, {0.5, 0.8}, {0.5, 0.5}}},
      {"beside it", {0.9, 1, 0, 1}, 0, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *loop = ring({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}, FACET_LOOP_CCW_PATTERN);
    FacetLoop *pieces = nullptr;
    EXPECT_EQ(fct_clip_loop_to_box(c.box, loop, make_point, &pieces, 0, 0), c.pieces > 0 ? 1 : 0);
    EXPECT_EQ(fct_loops_count(pieces), c.pieces);
    if (c.pieces > 0) {
      // Pieces are marked as borrowed even when the loop was not cut; the release below passes 0
      // for them and 1 for the loops that were built as rings or by closing.
      EXPECT_NE(pieces->flags & FACET_LOOP_BORROWED, 0u);
      EXPECT_EQ((pieces->flags & FACET_LOOP_OPEN) == 0, c.whole);
      FacetLoopNode *corners[4];
      corner_nodes(c.box, corners);
      FacetLoop *closed = fct_domain_close_loops(4, c.box, corners, pieces);
      ASSERT_EQ(fct_loops_count(closed), 1);
      const std::vector<ParamItem> nodes = nodes_of(closed);
      ASSERT_EQ(nodes.size(), c.region.size());
      for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_NEAR(nodes[i].u, c.region[i].u, 1e-12);
        EXPECT_NEAR(nodes[i].v, c.region[i].v, 1e-12);
      }
      fct_loop_nodes_release(&closed, 1, nullptr);
      fct_nodes_release_array(4, corners);
    }
    fct_loop_nodes_release(&pieces, 0, nullptr);
    fct_loop_nodes_release(&loop, 1, nullptr);
  }
}

TEST_F(FacetClipTest, ChainsCloseAlongTheBoundaryThroughCorners) {
  // A band across the cell: two pieces, each closed through the box corners on its left.
  const FacetParamBox box{0, 1, 0, 1};
  FacetLoop *loop = ring({{-1, 0.25}, {2, 0.25}, {2, 0.75}, {-1, 0.75}}, FACET_LOOP_CCW_PATTERN);
  FacetLoop *pieces = nullptr;
  ASSERT_EQ(fct_clip_loop_to_box(box, loop, make_point, &pieces, 0, 0), 1);
  EXPECT_EQ(fct_loops_count(pieces), 2);
  FacetLoopNode *corners[4];
  corner_nodes(box, corners);
  FacetLoop *closed = fct_domain_close_loops(4, box, corners, pieces);
  // The lower chain leaves the box at (1, 0.25) and the upper one enters at (1, 0.75), so each
  // ends where the closing finds the other. Together they bound one region, 1 wide and 0.5 high,
  // not two.
  ASSERT_EQ(fct_loops_count(closed), 1);
  EXPECT_NEAR(signed_area(nodes_of(closed)), 0.5, 1e-12);
  g_area = 0.0;
  fct_emit_region_loops(closed, 1, sum_area);
  EXPECT_NEAR(g_area, 0.5, 1e-12);
  fct_nodes_release_array(4, corners);
  fct_loop_nodes_release(&pieces, 0, nullptr);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

// A loop running along two sides of a corner cell passes through the cell once: its pieces
// close into the one cell, not into one cell per side.
TEST_F(FacetClipTest, LoopAlongTheSidesOfACornerCellGivesOnePiece) {
  struct Case {
    const char *name;
    FacetParamBox box;
  };
  // The four unit cells of the 2 by 2 square. For the low corner the one piece runs from (0, 1)
  // through (0, 0) to (1, 0), passing the ring's own first node, where a careless cut would make
  // two.
  const Case cases[] = {
      {"low corner", {0, 1, 0, 1}},
      {"high-u corner", {1, 2, 0, 1}},
      {"high corner", {1, 2, 1, 2}},
      {"high-v corner", {0, 1, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *loop = ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, FACET_LOOP_CCW_PATTERN);
    FacetLoop *pieces = nullptr;
    ASSERT_EQ(fct_clip_loop_to_box(c.box, loop, make_point, &pieces, 1, 0), 1);
    EXPECT_EQ(fct_loops_count(pieces), 1);
    FacetLoopNode *corners[4];
    corner_nodes(c.box, corners);
    FacetLoop *closed = fct_domain_close_loops(4, c.box, corners, pieces);
    g_area = 0.0;
    fct_emit_region_loops(closed, 1, sum_area);
    // Closing through the remaining corner must give the cell once, with area 1; a second closed
    // loop would raise the sum.
    EXPECT_NEAR(g_area, 1.0, 1e-12);
    fct_nodes_release_array(4, corners);
    fct_loop_nodes_release(&pieces, 0, nullptr);
    fct_loop_nodes_release(&loop, 1, nullptr);
  }
}

// A cell at a corner of a cone face's domain: the face's chain comes in at the apex corner (1, 1),
// runs along two sides and leaves at (0, 0); the loop's apex point lies on the cell's boundary
// as a point piece of its own. Where it is an end of the chain it is on the chain already, and
// the cell is closed once, into itself; elsewhere the closing passes through it.
TEST_F(FacetClipTest, PointPiecesAtAChainsEndsCloseNoLoopOfTheirOwn) {
  struct Case {
    const char *name;
    ParamItem point;
    bool point_first;  // the point piece comes before the chain in the list
    size_t nodes;      // of the closed loop
  };
  // The chain has four nodes and the closing adds the corner (1, 0), which makes 5. The point (1,
  // 0.5) lies on the way from (0, 0) round to (1, 1) and adds one more.
  const Case cases[] = {
      {"a point where the chain enters", {1, 1}, true, 5},
      {"a point where the chain enters, listed after it", {1, 1}, false, 5},
      {"a point where the chain leaves", {0, 0}, true, 5},
      {"a point where the chain leaves, listed after it", {0, 0}, false, 5},
      {"a point inside the closing side", {1, 0.5}, true, 6},
  };
  const FacetParamBox box{0, 1, 0, 1};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *chain = ring({{1, 1}, {0, 1}, {0, 0.5}, {0, 0}}, FACET_LOOP_OPEN);
    FacetLoop *point = ring({c.point}, FACET_LOOP_SINGLE);
    FacetLoop *pieces = c.point_first ? point : chain;
    // Links the two rings in the order the case asks for, so that the result cannot depend on
    // which piece is met first.
    pieces->next = c.point_first ? chain : point;
    FacetLoopNode *corners[4];
    corner_nodes(box, corners);
    FacetLoop *closed = fct_domain_close_loops(4, box, corners, pieces);
    EXPECT_EQ(fct_loops_count(closed), 1);
    EXPECT_EQ(nodes_of(closed).size(), c.nodes);
    g_area = 0.0;
    fct_emit_region_loops(closed, 1, sum_area);
    EXPECT_NEAR(g_area, 1.0, 1e-12);
    fct_nodes_release_array(4, corners);
    // These pieces are rings made by the test itself, not borrowed from a clipped loop, so the
    // list is released with 1.
    fct_loop_nodes_release(&pieces, 1, nullptr);
  }
}

TEST_F(FacetClipTest, HoleInsideACellGetsTheCellAround) {
  const FacetParamBox box{0, 1, 0, 1};
  FacetLoop *hole = ring({{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}}, FACET_LOOP_CW_PATTERN);
  FacetLoop *pieces = nullptr;
  ASSERT_EQ(fct_clip_loop_to_box(box, hole, make_point, &pieces, 0, 0), 1);
  FacetLoopNode *corners[4];
  corner_nodes(box, corners);
  FacetLoop *closed = fct_domain_close_loops(4, box, corners, pieces);
  // The clockwise hole needs an outer boundary, so the box itself is added as a second loop. The
  // area left is 1 - 0.5 * 0.5 = 0.75.
  EXPECT_EQ(fct_loops_count(closed), 2);
  for (int triangulate : {1, 0}) {
    SCOPED_TRACE(triangulate);
    // Both rounds start from the same closed loops, so the emission works on a copy and the
    // original is released after the loop.
    FacetLoop *copy = fct_loops_copy(closed, 3, nullptr);
    g_area = 0.0;
    fct_emit_region_loops(copy, triangulate, sum_area);
    EXPECT_NEAR(g_area, 0.75, 1e-12);
  }
  fct_loop_nodes_release(&closed, 1, nullptr);
  fct_nodes_release_array(4, corners);
  fct_loop_nodes_release(&pieces, 0, nullptr);
  fct_loop_nodes_release(&hole, 1, nullptr);
}

TEST_F(FacetClipTest, TouchingFromOutsideGivesAPointOnlyWhenAsked) {
  const FacetParamBox box{0, 1, 0, 1};
  // A clockwise triangle (a hole) outside the box whose apex touches the low-u side at (0, 0.5):
  // the box lies on the material side of both its edges there.
  for (int report : {0, 1}) {
    SCOPED_TRACE(report);
    FacetLoop *loop = ring({{-1, 1}, {0, 0.5}, {-1, 0}}, FACET_LOOP_CW_PATTERN);
    FacetLoop *pieces = nullptr;
    fct_clip_loop_to_box(box, loop, make_point, &pieces, report, 0);
    // The count must equal the flag: nothing for 0, one point piece for 1.
    EXPECT_EQ(fct_loops_count(pieces), report);
    if (report && pieces != nullptr) {
      EXPECT_NE(pieces->flags & FACET_LOOP_SINGLE, 0u);
    }
    fct_loop_nodes_release(&pieces, 0, nullptr);
    fct_loop_nodes_release(&loop, 1, nullptr);
  }
}

// Like sum_area but without the demand for a positive area, since boxes with no width or height
// may yield flat polygons.
void sum_area_degenerate(int count, void **data, int) {
  double a = 0.0;
  for (int i = 0; i < count; ++i) {
    const auto *p = static_cast<ParamItem *>(data[i]);
    const auto *q = static_cast<ParamItem *>(data[(i + 1) % count]);
    a += p->u * q->v - q->u * p->v;
  }
  g_area += 0.5 * a;
}

// Boxes whose opposite corners are equal in u, v or both give a defined result.
TEST_F(FacetClipTest, BoxesWithEqualOppositeCornersEnd) {
  const FacetParamBox boxes[] = {
      {0.5, 0.5, 0, 1}, {0, 1, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}, {0.2, 0.2, 0.2, 0.2}};
  for (const FacetParamBox &box : boxes) {
    SCOPED_TRACE(testing::Message() << box.umin << " " << box.vmin << " " << box.umax << " " << box.vmax);
    // A ring of one point and a full square are both tried, as they take different routes through
    // clipping and closing. What matters is that the calls end and that the total area is 0.
    for (bool single : {false, true}) {
      FacetLoop *loop = single
                            ? ring({{0.5, 0.5}}, 0)
                            : ring({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}, FACET_LOOP_CCW_PATTERN);
      FacetLoop *pieces = nullptr;
      fct_clip_loop_to_box(box, loop, make_point, &pieces, 1, 0);
      FacetLoopNode *corners[4];
      corner_nodes(box, corners);
      FacetLoop *closed = fct_domain_close_loops(4, box, corners, pieces);
      g_area = 0.0;
      fct_emit_region_loops(closed, 1, sum_area_degenerate);
      EXPECT_NEAR(g_area, 0.0, 1e-12);
      fct_nodes_release_array(4, corners);
      fct_loop_nodes_release(&pieces, 0, nullptr);
      fct_loop_nodes_release(&loop, 1, nullptr);
    }
  }
}

TEST_F(FacetClipTest, SeamTwinsLieOnTheOppositeSide) {
  const FacetParamBox box{0, 1, 0, 1};
  FacetLoop *loops = ring({{0, 0.5}}, 0, ring({{0, 0}}, 0));
  FacetLoop *twins = nullptr;
  // The flags say that u is closed and v is not, so a point on u = 0 gets its twin on u = 1 and no
  // twin across v is made.
  fct_seam_twins(box, 1, 0, loops, nullptr, &twins);
  std::vector<ParamItem> points;
  for (FacetLoop *t = twins; t != nullptr; t = t->next) {
    EXPECT_NE(t->flags & FACET_LOOP_SINGLE, 0u);
    points.push_back({t->first->u, t->first->v});
  }
  // (0, 0.5) gets (1, 0.5); the corner (0, 0) gets (1, 0) only, v not being closed.
  ASSERT_EQ(points.size(), 2u);
  for (const ParamItem &p : points) EXPECT_EQ(p.u, 1.0);
  fct_loop_nodes_release(&twins, 1, nullptr);
  fct_loop_nodes_release(&loops, 1, nullptr);
}

TEST_F(FacetClipTest, CrossingKindsFollowTheirSides) {
  // Each row holds the entry side, the exit side and the expected kind, which is the number of
  // sides passed counter-clockwise, modulo 4: from 3 to 0 is 1, from 1 to 0 is 3.
  const int sides[][3] = {{0, 2, 2}, {1, 3, 2}, {0, 1, 1}, {3, 0, 1}, {1, 0, 3}, {0, 3, 3}};
  for (const auto &c : sides) {
    FacetLoop *loop = ring({{0, 0}, {1, 0}, {1, 1}}, FACET_LOOP_CCW_PATTERN);
    // The leading 0 leaves the kind open, so it is worked out from the two sides.
    FacetCrossing *crossing = fct_crossing_new(0, c[0], c[1], 0, 0, loop->first, loop, nullptr);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->kind, c[2]);
    // The loop belongs to the crossing and goes with it, so it has no release of its own.
    fct_crossing_free(crossing);
  }
}

TEST_F(FacetClipTest, FanAboutANodeCoversTheLoop) {
  FacetLoop *loop = ring({{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}}, FACET_LOOP_CCW_PATTERN);
  g_area = 0.0;
  g_polygons = 0;
  fct_emit_fan(loop, loop->first, sum_area);
  // A fan about one of n nodes has n - 2 triangles, here 5 - 2 = 3, and their areas add up to the
  // loop's 2.5.
  EXPECT_EQ(g_polygons, 3);
  EXPECT_NEAR(g_area, signed_area(nodes_of(loop)), 1e-12);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

// Returns 0 for items at the same place and 1 otherwise, whatever their pointers.
int differ_by_place(void *a, void *b) {
  const auto *p = static_cast<ParamItem *>(a);
  const auto *q = static_cast<ParamItem *>(b);
  return p->u != q->u || p->v != q->v ? 1 : 0;
}

// A crossing that cuts off a corner and is star-shaped from its last node is emitted as a fan;
// every other goes through the region emission. Both cover the loop, which stays with its record.
TEST_F(FacetClipTest, CrossingsAreEmittedAsFansOrRegions) {
  struct Case {
    const char *name;
    std::vector<ParamItem> points;
    int kind, first_count, last_count;
    int result, polygons;
  };
  // The result is 1 for a fan and 2 for the region emission. A fan needs kind 1, chain counts
  // above zero and a star shape. In the last case the triangle (0, 2), (2, 2), (1, 0.5) would be
  // clockwise, so a fan would not do. Each loop has five nodes and gives three triangles either
  // way.
  const Case cases[] = {
      {"corner cut, star", {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}}, 1, 1, 1, 1, 3},
      {"opposite sides", {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}}, 2, 1, 1, 2, 3},
      {"no chain counts", {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}}, 1, 0, 1, 2, 3},
      {"not star-shaped", {{0, 0}, {2, 0}, {2, 2}, {1, 0.5}, {0, 2}}, 1, 1, 1, 2, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Points are gathered between begin and end, and end turns them into one loop in the order
    // added.
    EXPECT_EQ(fct_point_buffer_begin(), 1);
    for (const ParamItem &p : c.points) fct_point_buffer_add(p.u, p.v, item(p.u, p.v));
    FacetLoop *loop = fct_point_buffer_end(FACET_LOOP_CCW_PATTERN, nullptr);
    // The loop's last node is passed as the centre about which a fan would be drawn.
    FacetCrossing *crossing = fct_crossing_new(c.kind, 0, 1, c.first_count, c.last_count,
                                               fct_loop_last_of(loop), loop, nullptr);
    ASSERT_NE(crossing, nullptr);
    g_area = 0.0;
    g_polygons = 0;
    EXPECT_EQ(fct_emit_by_crossing(crossing, 1, sum_area), c.result);
    EXPECT_EQ(g_polygons, c.polygons);
    EXPECT_NEAR(g_area, signed_area(c.points), 1e-12);
    // The emission must leave the loop whole, because the crossing still holds it and frees it
    // next.
    EXPECT_EQ(nodes_of(loop).size(), c.points.size());
    fct_crossing_free(crossing);
  }
}

// With a vertex comparison, a node at the centre's vertex under another data word gives no
// triangle of no area.
TEST_F(FacetClipTest, FanPassesOverRepeatsOfTheCentreByTheComparison) {
  FacetLoop *loop = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, FACET_LOOP_CCW_PATTERN);
  // Inserted between the last node and the first: its next is the first node, and the old last
  // node and loop->last are both moved to it, so the ring stays closed.
  FacetLoopNode *repeat = fct_loop_node_new(0, 0, item(0, 0), loop->first);
  fct_loop_last_of(loop)->next = repeat;
  loop->last = repeat;
  fct_emit_set_vertex_compare(differ_by_place);
  g_area = 0.0;
  g_polygons = 0;
  fct_emit_fan(loop, loop->first, sum_area);
  // The comparison is global, so it is taken out again before other emissions can meet it.
  fct_emit_set_vertex_compare(nullptr);
  // Five nodes would give three triangles; the one through the repeat has no area and would fail
  // in sum_area, so two remain.
  EXPECT_EQ(g_polygons, 2);
  EXPECT_NEAR(g_area, 1.0, 1e-12);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

TEST_F(FacetClipTest, IsolatedPointIsBridgedByASlit) {
  FacetLoop *point = ring({{0.5, 0.5}}, 0);
  FacetLoop *list = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, FACET_LOOP_CCW_PATTERN, point);
  // Takes the list by address and folds the point into the square's loop, leaving one loop in the
  // list.
  EXPECT_EQ(fct_bridge_single_points(&list), 1);
  ASSERT_EQ(fct_loops_count(list), 1);
  // The slit goes from a corner to the point and back, so that corner appears twice: 4 + 1 + 1 = 6
  // nodes, which make 6 - 2 = 4 triangles.
  EXPECT_EQ(nodes_of(list).size(), 6u);
  g_area = 0.0;
  g_polygons = 0;
  fct_emit_region_loops(list, 1, sum_area);
  EXPECT_NEAR(g_area, 1.0, 1e-12);
  EXPECT_EQ(g_polygons, 4);  // the point is a vertex of the triangulation
}

TEST_F(FacetClipTest, CollapsedLowVSideSqueezesTheCellToATriangle) {
  const FacetParamBox box{0, 1, 0, 1};
  FacetLoop *loop = ring({{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}, FACET_LOOP_CCW_PATTERN);
  // The three nodes on v = 0 stand for one place and shrink to the node (0, 0). With (1, 1) and
  // (0, 1) that leaves a triangle of area 0.5, half the cell.
  fct_squeeze_collapsed_side(loop, box, 1);
  const std::vector<ParamItem> nodes = nodes_of(loop);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].u, 0.0);
  EXPECT_EQ(nodes[0].v, 0.0);
  EXPECT_NEAR(signed_area(nodes), 0.5, 1e-12);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

}  // namespace
