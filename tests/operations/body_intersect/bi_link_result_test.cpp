#include "operations/body_intersect/bi_link_result.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/entities/line_curve.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/body_intersect/bi_driver_fixtures.h"
#include "tests/operations/topology_construction_support.h"

namespace {

using namespace bi_driver_fixture;
using BiLinkResultTest = RolledBackStepTest;

// One straight wire edge with its own ring (one half-edge of each sense, unlinked) on face_b,
// and an A ring of the same shape on face_a reached through its ring attribute.
struct WireEdge {
  Edge *edge;
  HalfEdge *own[2];
  HalfEdge *a_ring[2];
};

WireEdge wire_edge(Vertex *from, Vertex *to, Face *face_a, Face *face_b) {
  WireEdge w{};
  w.edge = new Edge(from, to, topology_construction::line_between(from->point->position, to->point->position), 0);
  for (Vertex *v : {from, to})
    if (v->has_edge(w.edge) == 0) v->add_edge(w.edge);
  for (int sense = 0; sense < 2; ++sense) {
    w.own[sense] = new HalfEdge(w.edge, sense, nullptr, nullptr);
    new PairAttribute(w.own[sense], face_b, 0, nullptr, PAIR_MODE_BY_OTHER_ENTITY);
    w.a_ring[sense] = new HalfEdge(nullptr, sense, nullptr, nullptr);
    w.a_ring[sense]->set_edge(w.edge);
    new PairAttribute(w.a_ring[sense], face_a, 0, nullptr, PAIR_MODE_BY_OTHER_ENTITY);
  }
  w.a_ring[0]->set_partner(w.a_ring[1]);
  w.a_ring[1]->set_partner(w.a_ring[0]);
  RingAttribute *ring = new RingAttribute(w.edge, nullptr);
  ring->set_side_a(face_b, 0);
  ring->set_side_b(face_a, 0);
  ring->set_half_edges(w.a_ring[0]);
  return w;
}

// A wire vertex lying inside both faces: its attribute names no model object.
Vertex *wire_vertex(const Point3 &at) {
  Vertex *v = new Vertex(new PointEntity(at));
  new IntersectionVertexAttribute(v, nullptr, 0.0, nullptr, nullptr, 0.0, nullptr);
  return v;
}

// Links a chain of sense-0 half-edges forward and the sense-1 ones back, as a wire runs.
void link_forward(std::vector<WireEdge> &chain, bool closed) {
  const size_t n = chain.size();
  for (size_t i = 0; i + 1 < n || (closed && i < n); ++i) {
    WireEdge &here = chain[i], &after = chain[(i + 1) % n];
    here.own[0]->set_next(after.own[0]);
    after.own[0]->set_previous(here.own[0]);
    after.own[1]->set_next(here.own[1]);
    here.own[1]->set_previous(after.own[1]);
  }
}

Face *bottom_face(Body *block) {
  for (Face *face : faces_of(block)) {
    Box3 box;
    face_box(&box, face, nullptr);
    if (box.z.high < 0.5) return face;
  }
  return nullptr;
}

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
  EXPECT_EQ(topology_construction::ring_of(chain[0].own[0]).size(), 4u);
  // Both ends linked twice: nothing left to do.
  EXPECT_EQ(bi_close_ring_ends(chain[0].own[1]), 1);

  // An end with a single link cannot be closed.
  Vertex *w0 = wire_vertex({0.2, 0.7, 0}), *w1 = wire_vertex({0.4, 0.7, 0}), *w2 = wire_vertex({0.6, 0.7, 0});
  std::vector<WireEdge> lopsided = {wire_edge(w0, w1, face, face), wire_edge(w1, w2, face, face)};
  lopsided[0].own[0]->set_next(lopsided[1].own[0]);
  lopsided[1].own[0]->set_previous(lopsided[0].own[0]);
  EXPECT_EQ(bi_close_ring_ends(lopsided[0].own[0]), 0);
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
  Wire *first = new Wire(loop[0].own[0], second);
  for (WireEdge &w : loop)
    for (HalfEdge *h : w.own) h->set_wire(w.edge == loop[1].edge ? second : first);
  Body *wire_body = new Body(first);
  bi_link_result_edges(wire_body, nullptr);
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
    EXPECT_EQ(wire_body->first_wire != nullptr, c.kept);
  }
}

}  // namespace
