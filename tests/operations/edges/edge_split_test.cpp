/*
 * Checks that cutting an edge at a vertex keeps the surrounding topology consistent. The old edge
 * keeps the part up to the new vertex and the returned piece takes the rest, while each half-edge
 * on the old edge gains a neighbour on the piece. The tests cover an edge between two faces, a
 * free edge, closed and open wires, the cached boxes and the edge lists of the vertices. The
 * listing variant also reports the half-edges it made.
 */
#include "operations/edges/edge_split.h"

#include <gtest/gtest.h>

#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/line_curve.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/edges/edge_makers.h"
#include "operations/offsets/offset_chain.h"
#include "operations/edges/wire_building.h"
#include "operations/building/wire_reverse.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using EdgeSplitTest = RolledBackStepTest;

// The length of the loop's next ring, checking that every previous link mirrors it and every
// member is owned by the loop; -1 when the ring does not close.
int closed_ring_length(const Loop *loop) {
  // The loop must have a first half-edge. The bound of 100 ends the walk when the links circle
  // without coming back to the start, which also gives -1.
  const HalfEdge *member = loop->first_half_edge;
  for (int length = 1; length < 100; ++length) {
    if (member->next == nullptr || member->next->previous != member || member->loop() != loop) return -1;
    // Neighbours must share the same vertex object; equal positions are not enough.
    if (member->end_vertex() != member->next->start_vertex()) return -1;
    member = member->next;
    if (member == loop->first_half_edge) return length;
  }
  return -1;
}

TEST_F(EdgeSplitTest, AnEdgeOfTwoFacesIsCutInBothLoopsWithTheNewHalfEdgesPartners) {
  CubeModel cube = cube_build();
  Edge *edge = cube.edges[0];
  // Remembered before the cut, because the cut moves the edge's own end to the new vertex.
  Vertex *end = edge->end_vertex;
  ASSERT_NE(edge->half_edge, nullptr);
  ASSERT_NE(edge->half_edge->partner, nullptr);
  Loop *loops[2] = {edge->half_edge->loop(), edge->half_edge->partner->loop()};
  ASSERT_NE(loops[0], loops[1]);
  auto *middle = new Vertex(new PointEntity(Point3(0.5, 0, 0)));
  Edge *piece = edge_split_at_vertex(edge, middle);
  EXPECT_EQ(edge->end_vertex, middle);
  EXPECT_EQ(piece->start_vertex, middle);
  EXPECT_EQ(piece->end_vertex, end);
  EXPECT_EQ(middle->single_edge, piece);
  // A cube face has four half-edges in its loop, and the cut adds one to each of the two loops.
  for (Loop *loop : loops) EXPECT_EQ(closed_ring_length(loop), 5);
  HalfEdge *cut = piece->half_edge;
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(cut->partner, nullptr);
  EXPECT_EQ(cut->partner->partner, cut) << "the two new half-edges are each other's partners";
  EXPECT_EQ(cut->partner->edge, piece);
  EXPECT_NE(cut->loop(), cut->partner->loop());
  // Where the old half-edge runs along the edge the cut follows it, elsewhere it precedes it.
  for (HalfEdge *use : {edge->half_edge, edge->half_edge->partner}) {
    SCOPED_TRACE(use->sense);
    // Take an edge from A to E cut at M: the old edge keeps A to M and the piece is M to E. A
    // half-edge along it goes A, M, E, so the piece comes next; one against it goes E, M, A, so
    // the piece comes before.
    HalfEdge *neighbour = use->sense == 0 ? use->next : use->previous;
    EXPECT_EQ(neighbour->edge, piece);
    EXPECT_EQ(neighbour->sense, use->sense);
    EXPECT_EQ(neighbour->loop(), use->loop());
  }
}

TEST_F(EdgeSplitTest, AFreeEdgeIsCutWithoutHalfEdges) {
  const Point3 a(0, 0, 0), b(2, 0, 0);
  Edge *edge = make_straight_edge(&a, &b);
  Vertex *end = edge->end_vertex;
  auto *middle = new Vertex(new PointEntity(Point3(1, 0, 0)));
  ObjectList made;
  Edge *piece = edge_split_at_vertex_listing(edge, middle, &made);
  // The list receives new half-edges, and a free edge has none to cut; the new edge itself is not
  // listed.
  EXPECT_EQ(made.count(), 0);
  EXPECT_EQ(piece->half_edge, nullptr);
  // Both pieces lie on the same curve object and differ just in their end vertices.
  EXPECT_EQ(piece->curve, edge->curve);
  EXPECT_EQ(middle->single_edge, piece);
  EXPECT_EQ(end->single_edge, piece) << "the end vertex listed the edge, so it lists the piece";
}

TEST_F(EdgeSplitTest, BothPiecesAnswerBoxesOfTheirOwnLength) {
  // The edge's box is cached before the cut; afterwards each piece's box reaches only its ends.
  const Point3 a(0, 0, 0), b(2, 0, 0);
  Edge *edge = make_straight_edge(&a, &b);
  Box3 before;
  // This call fills the cache on purpose: a box left over from before the cut would still reach x
  // = 2 for the kept part.
  edge_box(&before, edge, nullptr);
  ASSERT_NE(edge->box, nullptr);
  Edge *piece = edge_split_at_vertex(edge, new Vertex(new PointEntity(Point3(0.5, 0, 0))));
  Box3 kept, cut;
  edge_box(&kept, edge, nullptr);
  edge_box(&cut, piece, nullptr);
  // The cut is at x = 0.5, so the kept part must end there and the piece must run from there to 2;
  // the 1e-6 leaves room for slightly enlarged boxes.
  EXPECT_LT(kept.x.high, 0.5 + 1e-6);
  EXPECT_GT(cut.x.low, 0.5 - 1e-6);
  EXPECT_GT(cut.x.high, 2.0 - 1e-6);
}

TEST_F(EdgeSplitTest, AWireEdgeCutByTheListingVariantKeepsItsWire) {
  PointEntity *points[2] = {new PointEntity(Point3(0, 0, 0)), new PointEntity(Point3(2, 0, 0))};
  const Point3 root(0, 0, 0);
  const UnitVector3 along(1, 0, 0);
  CurveEntity *curve = new LineCurve(&root, &along);
  // Two points and one curve make a wire of a single edge.
  Body *body = make_wire_body(nullptr, 0, 2, points, &curve);
  Wire *wire = body->first_wire;
  HalfEdge *use = wire->first_half_edge;
  auto *middle = new Vertex(new PointEntity(Point3(1, 0, 0)));
  ObjectList made;
  Edge *piece = edge_split_at_vertex_listing(use->edge, middle, &made);
  ASSERT_EQ(made.count(), 1);
  auto *cut = static_cast<HalfEdge *>(made.get(0));
  EXPECT_EQ(cut->edge, piece);
  EXPECT_EQ(cut->wire(), wire);
  // The wire uses the edge once, so the new half-edge has no counterpart to be partnered with.
  EXPECT_EQ(cut->partner, nullptr);
  EXPECT_EQ(use->next, cut);
  EXPECT_EQ(cut->previous, use);
  EXPECT_FALSE(wire_has_branch(wire));
}

// The ends of an open chain stay ends when the edge at either end is cut, whichever way the
// half-edge runs.
TEST_F(EdgeSplitTest, AnOpenWiresEndsStayEndsWhenItsEndEdgesAreCut) {
  for (int reversed = 0; reversed < 2; ++reversed) {
    SCOPED_TRACE(reversed);
    PointEntity *points[3] = {new PointEntity(Point3(0, 0, 0)), new PointEntity(Point3(2, 0, 0)),
                              new PointEntity(Point3(2, 2, 0))};
    const UnitVector3 along_x(1, 0, 0), along_y(0, 1, 0);
    CurveEntity *curves[2] = {new LineCurve(&points[0]->position, &along_x),
                              new LineCurve(&points[1]->position, &along_y)};
    Body *body = make_wire_body(nullptr, 0, 3, points, curves);
    Wire *wire = body->first_wire;
    if (reversed != 0) wire_reverse(wire);
    HalfEdge *first = wire_chain_start(wire);
    HalfEdge *last = first->next;
    // An open end is marked by a link to itself: the last half-edge is its own next and the first
    // its own previous. The cuts must carry these marks over to the new outermost half-edges.
    ASSERT_EQ(last->next, last);
    ASSERT_EQ(first->previous, first);
    // Both pointers were taken before cutting, so the second pass still cuts the original last
    // edge.
    for (HalfEdge *end : {first, last}) {
      Point3 mid;
      edge_mid_point(&mid, end->edge, nullptr);
      ObjectList made;
      edge_split_at_vertex_listing(end->edge, new Vertex(new PointEntity(mid)), &made);
    }
    // first, its cut, last, its cut: four half-edges from one open end to the other.
    HalfEdge *start = first->previous == first ? first : first->previous;
    // If the first half-edge runs against its edge, the cut goes in front of it and becomes the
    // new start, one step back.
    ASSERT_EQ(start->previous, start);
    int count = 1;
    HalfEdge *h = start;
    // The walk stops at the half-edge that is its own next; the bound of 8 keeps a chain that has
    // lost its end from looping forever.
    while (h->next != h && count < 8) {
      EXPECT_EQ(h->next->previous, h);
      EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
      h = h->next;
      ++count;
    }
    EXPECT_EQ(count, 4);
  }
}

TEST_F(EdgeSplitTest, AnEndVertexListingAnotherEdgeKeepsItsList) {
  CubeModel cube = cube_build();
  Edge *edge = cube.edges[0];
  Vertex *end = edge->end_vertex;
  Edge *other = nullptr;
  // Takes some other cube edge that meets the cut edge at its end vertex; when several do, the
  // last one found is used.
  for (Edge *e : cube.edges)
    if (e != edge && (e->start_vertex == end || e->end_vertex == end)) other = e;
  ASSERT_NE(other, nullptr);
  // The vertex now lists an edge that is not being cut. The split replaces the old edge by the
  // piece just where the vertex listed the old edge, so this entry has to survive unchanged.
  end->set_edge(other);
  edge_split_at_vertex(edge, new Vertex(new PointEntity(Point3(0.5, 0, 0))));
  EXPECT_EQ(end->edge_count(), 1);
  EXPECT_EQ(end->single_edge, other);
}

}  // namespace
