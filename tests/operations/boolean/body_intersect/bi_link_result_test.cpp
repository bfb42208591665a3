/*
 * Checks the last linking of wire edges: closing the rings at dangling ends, gathering a connected
 * piece into one wire, and deleting a piece that lies outside its face. The chains are built by
 * hand, with link_forward setting the next and previous links that the linking code then follows.
 * For whole pieces each half-edge must also be given its wire, and the wire a body, before
 * bi_link_result_edges is called.
 */
#include "operations/boolean/body_intersect/bi_link_result.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_driver_fixtures.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using namespace bi_driver_fixture;
using BiLinkResultTest = RolledBackStepTest;

// An open chain of two edges has a free end at v0 and another at v2. Each call closes the end at
// the edge it is given, by linking that edge's two half-edges to each other there.
TEST_F(BiLinkResultTest, DanglingEndsTurnBackAlongTheOtherHalfEdge) {
  Body *block = block_body({0, 0, 0}, {1, 1, 1});
  Face *face = bottom_face(block);
  Vertex *v0 = wire_vertex({0.2, 0.2, 0}), *v1 = wire_vertex({0.5, 0.2, 0}), *v2 = wire_vertex({0.5, 0.5, 0});
  std::vector<WireEdge> chain = {wire_edge(v0, v1, face, face), wire_edge(v1, v2, face, face)};
  link_forward(chain, false);
  EXPECT_EQ(bi_close_ring_ends(chain[0].own[0]), 1);
  EXPECT_EQ(chain[0].own[0]->previous, chain[0].own[1]) << "the wire turns back at the start";
  EXPECT_EQ(chain[0].own[1]->next, chain[0].own[0]);
  EXPECT_EQ(bi_close_ring_ends(chain[1].own[0]), 1);
  EXPECT_TRUE(topology_construction::ring_is_closed(chain[0].own[0]));
  // Two edges with two half-edges each make one closed ring of four, running out along one side
  // and back along the other.
  EXPECT_EQ(topology_construction::ring_of(chain[0].own[0]).size(), 4u);
  // Both ends linked twice: nothing left to do.
  EXPECT_EQ(bi_close_ring_ends(chain[0].own[1]), 1);

  // An end with a single link cannot be closed.
  Vertex *w0 = wire_vertex({0.2, 0.7, 0}), *w1 = wire_vertex({0.4, 0.7, 0}), *w2 = wire_vertex({0.6, 0.7, 0});
  std::vector<WireEdge> lopsided = {wire_edge(w0, w1, face, face), wire_edge(w1, w2, face, face)};
  // Only the sense-0 half-edges are linked at w1, so the way back is missing there.
  lopsided[0].own[0]->set_next(lopsided[1].own[0]);
  lopsided[1].own[0]->set_previous(lopsided[0].own[0]);
  EXPECT_EQ(bi_close_ring_ends(lopsided[0].own[0]), 0);
  // The refusal changes nothing: even the free start at w0, which could be turned back, stays
  // unlinked.
  EXPECT_EQ(lopsided[0].own[0]->previous, nullptr);
}

TEST_F(BiLinkResultTest, APieceIsGatheredIntoOneWire) {
  Body *block = block_body({0, 0, 0}, {1, 1, 1});
  Face *face = bottom_face(block);
  Vertex *v[3] = {wire_vertex({0.2, 0.2, 0}), wire_vertex({0.6, 0.2, 0}), wire_vertex({0.2, 0.6, 0})};
  std::vector<WireEdge> loop = {wire_edge(v[0], v[1], face, face), wire_edge(v[1], v[2], face, face),
                                wire_edge(v[2], v[0], face, face)};
  link_forward(loop, true);
  // The piece was made as two wires; linking keeps the first and loses the emptied second.
  Wire *second = new Wire(loop[1].own[0], nullptr);
  // The second wire is passed as the successor of the first, so the body's wire list starts with
  // the one that is to be kept.
  Wire *first = new Wire(loop[0].own[0], second);
  for (WireEdge &w : loop)
    for (HalfEdge *h : w.own) h->set_wire(w.edge == loop[1].edge ? second : first);
  Body *wire_body = new Body(first);
  bi_link_result_edges(wire_body, nullptr);
  // The surviving wire must be the same object, not a new one holding the same edges.
  ASSERT_EQ(wire_body->first_wire, first);
  EXPECT_EQ(first->next, nullptr);
  for (WireEdge &w : loop)
    for (HalfEdge *h : w.own) EXPECT_EQ(h->wire(), first);
}

TEST_F(BiLinkResultTest, APieceOffBothBodiesEdgesAndOutsideItsFaceIsDeletedOnce) {
  Body *block = block_body({0, 0, 0}, {1, 1, 1});
  Face *face = bottom_face(block);
  struct Case {
    const char *name;
    double x;  // where the triangle starts
    bool kept;
  } cases[] = {{"inside the face", 0.2, true}, {"outside the face", 5.0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A closed triangle: each vertex is met by two edges, and is lost once.
    Vertex *v[3] = {wire_vertex({c.x, 0.2, 0}), wire_vertex({c.x + 0.4, 0.2, 0}), wire_vertex({c.x, 0.6, 0})};
    std::vector<WireEdge> loop = {wire_edge(v[0], v[1], face, face), wire_edge(v[1], v[2], face, face),
                                  wire_edge(v[2], v[0], face, face)};
    link_forward(loop, true);
    Wire *wire = new Wire(loop[0].own[0], nullptr);
    for (WireEdge &w : loop)
      for (HalfEdge *h : w.own) h->set_wire(wire);
    Body *wire_body = new Body(wire);
    bi_link_result_edges(wire_body, nullptr);
    // The wire body itself remains in both cases; a deleted piece shows as an empty wire list.
    EXPECT_EQ(wire_body->first_wire != nullptr, c.kept);
  }
}

}  // namespace
