/*
 * Exercises the steps that build wire edges from an intersection: making half-edges for a face or
 * along a model edge, setting their side codes, joining wire ends, sorting hits by parameter and
 * judging how the faces at an edge meet. Half-edges of one edge form a ring through partner, while
 * next and previous run along the wire. What a half-edge stands for is kept in its pair attribute,
 * so most checks read that. Joining wires relies on a ring holding both senses, which is why the
 * making functions add a second half-edge even where no face needs one.
 */
#include "operations/boolean/body_intersect/bi_wire_edges.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using topology_construction::line_between;

using BiWireEdgesTest = RolledBackStepTest;

Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

// The half-edges of a ring through the partner links.
std::vector<HalfEdge *> partner_ring(HalfEdge *first) {
  std::vector<HalfEdge *> ring;
  // Stops at a null partner or on coming back to the first member. The cap of 16 ends the walk on
  // a badly linked ring that never returns to its start.
  for (HalfEdge *member = first; member != nullptr && ring.size() < 16;) {
    ring.push_back(member);
    member = member->partner;
    if (member == first) break;
  }
  return ring;
}

// A straight wire edge with its own two half-edges, not yet linked to anything.
struct WireEdge {
  Edge *edge;
  HalfEdge *forward;
  HalfEdge *backward;
};

WireEdge wire_edge_between(Vertex *start, Vertex *end) {
  auto *edge = new Edge(start, end, line_between(start->point->position, end->point->position), 0);
  // Only the edge is passed, with no partner. The half-edges must still become reachable from each
  // other, since the link tests pass in one and expect the other to be linked too.
  auto *forward = new HalfEdge(edge, 0, nullptr, nullptr);
  auto *backward = new HalfEdge(edge, 1, nullptr, nullptr);
  return {edge, forward, backward};
}

TEST_F(BiWireEdgesTest, SideCodesFollowTheOtherFacesSidedness) {
  struct Case {
    // kind matters only for code 3, where 1 gives 4, 2 gives 3 and 0 gives 0. A code outside 1 to
    // 5 gives 0.
    int code, kind, sidedness, side_state, expected;
  };
  // Codes 1 and 2 swap on a double-sided face seen from its second side; 3 is the coincidence of
  // the kind; 4 and 5 are handed on as 5 and 6.
  const Case cases[] = {
      {1, 0, 0, 0, 1}, {1, 0, 1, 1, 1}, {1, 0, 1, 0, 2}, {1, 0, 1, 2, 2}, {2, 0, 0, 0, 2}, {2, 0, 1, 0, 2},
      {2, 0, 1, 1, 1}, {2, 0, 1, 2, 1}, {3, 1, 0, 0, 4}, {3, 2, 0, 0, 3}, {3, 0, 0, 0, 0}, {4, 0, 0, 0, 5},
      {5, 0, 0, 0, 6}, {0, 0, 0, 0, 0}, {7, 0, 1, 1, 0},
  };
  // A single-sided face keeps codes 1 and 2. On a double-sided one the state decides: state 0
  // gives 2 and state 1 gives 1 whichever of the two comes in, and state 2 swaps them.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " kind " << c.kind << " sidedness " << c.sidedness
                                    << " state " << c.side_state);
    auto *face = new Face(nullptr, nullptr, nullptr, 0);
    face->set_sidedness(c.sidedness);
    face->set_side_state(c.side_state);
    EXPECT_EQ(bi_side_code(c.code, c.kind, face), c.expected);
  }
}

TEST_F(BiWireEdgesTest, FaceHalfEdgesArePartnersWithModesByAttachment) {
  CubeModel cube = cube_build(true);
  Face *face = cube.faces[0];
  HalfEdge *attachment = cube.half_edges[0];
  struct Case {
    // False makes an edge without a curve, which is a point edge.
    bool curve;
    ModelObject *left_attachment;
    ModelObject *right_attachment;
  };
  const Case cases[] = {{true, attachment, nullptr}, {true, nullptr, attachment}, {false, nullptr, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "curve " << c.curve << " left attached " << (c.left_attachment != nullptr));
    Vertex *start = vertex_at(Point3(0.2, 0.2, 0)), *end = vertex_at(Point3(0.8, 0.2, 0));
    auto *edge = new Edge(start, end, c.curve ? line_between(Point3(0.2, 0.2, 0), Point3(0.8, 0.2, 0)) : nullptr, 0);
    // Codes 1 and 2 go to the forward and the backward half-edge in that order. The 0 is the
    // parameter curve index and asks for none, which the last check of the loop confirms.
    HalfEdge *forward = bi_make_face_half_edges(edge, face, 1, 2, nullptr, 0, c.left_attachment, c.right_attachment);
    ASSERT_NE(forward, nullptr);
    HalfEdge *backward = forward->partner;
    ASSERT_NE(backward, nullptr);
    EXPECT_EQ(backward->partner, forward);
    EXPECT_EQ(forward->sense, 0);
    EXPECT_EQ(backward->sense, 1);
    EXPECT_EQ(forward->edge, edge);
    EXPECT_EQ(backward->edge, edge);
    EXPECT_EQ(edge->half_edge, nullptr) << "the caller decides which ring the pair becomes";

    const PairAttribute *left = bi_pair_attribute(forward);
    const PairAttribute *right = bi_pair_attribute(backward);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->entity, face);
    EXPECT_EQ(left->relation, 1);
    EXPECT_EQ(left->other_entity, c.left_attachment);
    // The mode is set for each half-edge by its own attachment, so in the first two cases the two
    // halves of one ring differ.
    EXPECT_EQ(left->mode, c.left_attachment != nullptr ? PAIR_MODE_WITH_OTHER_ENTITY : PAIR_MODE_WITHOUT_OTHER_ENTITY);
    EXPECT_EQ(right->entity, c.curve ? face : nullptr) << "a point edge's second half-edge names no face";
    EXPECT_EQ(right->relation, 2);
    EXPECT_EQ(right->mode, c.right_attachment != nullptr ? PAIR_MODE_WITH_OTHER_ENTITY : PAIR_MODE_WITHOUT_OTHER_ENTITY);
    EXPECT_EQ(forward->param_curve, nullptr);
  }
}

TEST_F(BiWireEdgesTest, FaceHalfEdgesReferToTheEdgeCurvesParameterCurveByIndex) {
  CubeModel cube = cube_build(true);
  auto *edge = new Edge(vertex_at(Point3(0, 0, 0)), vertex_at(Point3(1, 0, 0)),
                        line_between(Point3(0, 0, 0), Point3(1, 0, 0)), 0);
  HalfEdge *forward = bi_make_face_half_edges(edge, cube.faces[0], 1, 2, nullptr, 2, nullptr, nullptr);
  ASSERT_NE(forward->param_curve, nullptr);
  ASSERT_NE(forward->partner->param_curve, nullptr);
  // The index is passed on as 2 for the forward half-edge and negated for the backward one. Both
  // refer to the edge curve's parameter curve instead of holding a curve of their own.
  EXPECT_EQ(forward->param_curve->reference_index(), 2);
  EXPECT_EQ(forward->partner->param_curve->reference_index(), -2) << "the second half-edge runs against it";
  EXPECT_EQ(forward->param_curve->referenced_curve(), edge->curve);
}

TEST_F(BiWireEdgesTest, EdgeHalfEdgesFollowTheModelEdgesFaces) {
  CubeModel cube = cube_build(true);
  Edge *model_edge = cube.edges[0];
  // A cube edge lies between two faces, so its ring has two members. The made ring is compared
  // with it member by member, in the same order.
  const std::vector<HalfEdge *> model_ring = partner_ring(model_edge->half_edge);
  ASSERT_EQ(model_ring.size(), 2u);
  // Only the half-edge standing for this face is to receive code 5 or 6.
  Face *face = model_ring[0]->loop()->face;
  for (int flip = 0; flip < 2; ++flip) {
    SCOPED_TRACE(testing::Message() << "flip " << flip);
    auto *wire_edge = new Edge(vertex_at(Point3(0, 0, 0)), vertex_at(Point3(1, 0, 0)),
                               line_between(Point3(0, 0, 0), Point3(1, 0, 0)), 0);
    const std::vector<HalfEdge *> ring = partner_ring(bi_make_edge_half_edges(wire_edge, face, 5, 6, model_edge, flip));
    ASSERT_EQ(ring.size(), model_ring.size()) << "one half-edge per face of the model edge, no filler";
    for (size_t i = 0; i < ring.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ring[i]->edge, wire_edge);
      // With flip the wire edge runs against the model edge, so each sense is turned round: 0
      // becomes 1 and 1 becomes 0.
      EXPECT_EQ(ring[i]->sense, flip != 0 ? 1 - model_ring[i]->sense : model_ring[i]->sense);
      const PairAttribute *pair = bi_pair_attribute(ring[i]);
      ASSERT_NE(pair, nullptr);
      Face *own_face = model_ring[i]->loop()->face;
      EXPECT_EQ(pair->entity, own_face);
      // Each new half-edge remembers the model half-edge it was made from.
      EXPECT_EQ(pair->other_entity, model_ring[i]);
      EXPECT_EQ(pair->mode, 0);
      // The code follows the new half-edge's sense, not the model's. If the model half-edge on
      // this face has sense 0, it gives 5 without flip and 6 with it. The half-edge on the other
      // face keeps 0, for not yet set.
      const int expected = own_face != face ? 0 : (ring[i]->sense == 1 ? 6 : 5);
      EXPECT_EQ(pair->relation, expected);
    }
  }
}

TEST_F(BiWireEdgesTest, EdgeOfOneFaceGetsAFillerOfTheLackingSense) {
  Vertex *a = vertex_at(Point3(0, 0, 0)), *b = vertex_at(Point3(1, 0, 0));
  auto *model_edge = new Edge(a, b, line_between(Point3(0, 0, 0), Point3(1, 0, 0)), 0);
  // The model edge has a single half-edge of sense 0, as at the border of a sheet, so copying its
  // ring would give no half-edge of sense 1.
  auto *model_half_edge = new HalfEdge(model_edge, 0, nullptr, nullptr);
  auto *face = new Face(new Loop(model_half_edge, nullptr), nullptr, nullptr, 0);
  auto *wire_edge = new Edge(vertex_at(Point3(0, 0, 0)), vertex_at(Point3(1, 0, 0)),
                             line_between(Point3(0, 0, 0), Point3(1, 0, 0)), 0);
  const std::vector<HalfEdge *> ring = partner_ring(bi_make_edge_half_edges(wire_edge, face, 1, 2, model_edge, 0));
  // The second member is added to supply sense 1, because bi_link_wire_ends raises on a ring
  // without an opposite half-edge. It names no face and no model half-edge.
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(ring[0]->sense, 0);
  EXPECT_EQ(bi_pair_attribute(ring[0])->entity, face);
  EXPECT_EQ(bi_pair_attribute(ring[0])->relation, 1);
  EXPECT_EQ(ring[1]->sense, 1);
  const PairAttribute *filler = bi_pair_attribute(ring[1]);
  EXPECT_EQ(filler->entity, nullptr);
  EXPECT_EQ(filler->relation, 0);
  EXPECT_EQ(filler->other_entity, nullptr);
  EXPECT_EQ(filler->mode, 0);
}

TEST_F(BiWireEdgesTest, LinkingAWireEndJoinsBothDirections) {
  Vertex *v0 = vertex_at(Point3(0, 0, 0)), *v1 = vertex_at(Point3(1, 0, 0)), *v2 = vertex_at(Point3(2, 0, 0));
  const WireEdge first = wire_edge_between(v0, v1);
  const WireEdge second = wire_edge_between(v1, v2);
  auto *wire = new Wire(first.forward, nullptr);
  // Only the first edge belongs to the wire. The second gets its wire from the linking, as the
  // last two checks show.
  first.forward->set_wire(wire);
  first.backward->set_wire(wire);

  // The two edges meet at v1, where first.forward ends and second.forward starts, so the forward
  // halves follow each other directly.
  bi_link_wire_ends(second.forward, first.forward);
  EXPECT_EQ(first.forward->next, second.forward);
  EXPECT_EQ(second.forward->previous, first.forward);
  EXPECT_EQ(second.backward->next, first.backward) << "the way back turns into the first edge's other half";
  EXPECT_EQ(first.backward->previous, second.backward);
  EXPECT_EQ(second.forward->wire(), wire);
  EXPECT_EQ(second.backward->wire(), wire);
}

TEST_F(BiWireEdgesTest, LinkingAtTheStartOfAnEdgeComesInThroughItsOtherHalf) {
  Vertex *v0 = vertex_at(Point3(0, 0, 0)), *v1 = vertex_at(Point3(1, 0, 0)), *v2 = vertex_at(Point3(0, 1, 0));
  const WireEdge existing = wire_edge_between(v0, v1);
  const WireEdge added = wire_edge_between(v0, v2);
  // Both edges start at v0, so existing.forward leaves the shared vertex and cannot lead into the
  // new edge. Its opposite half ends there and is linked in its place, and the way back runs into
  // existing.forward.
  bi_link_wire_ends(added.forward, existing.forward);
  EXPECT_EQ(existing.backward->next, added.forward);
  EXPECT_EQ(added.forward->previous, existing.backward);
  EXPECT_EQ(added.backward->next, existing.forward);
  EXPECT_EQ(existing.forward->previous, added.backward);
}

TEST_F(BiWireEdgesTest, RingWithoutOppositeSenseRaises4001) {
  Vertex *v0 = vertex_at(Point3(0, 0, 0)), *v1 = vertex_at(Point3(1, 0, 0)), *v2 = vertex_at(Point3(2, 0, 0));
  const WireEdge first = wire_edge_between(v0, v1);
  auto *lone_edge = new Edge(v1, v2, line_between(Point3(1, 0, 0), Point3(2, 0, 0)), 0);
  // The only half-edge on this edge, so nothing can carry the way back. The edge it is linked to
  // has both senses, so the error comes from this one.
  auto *lone = new HalfEdge(lone_edge, 0, nullptr, nullptr);
  EXPECT_EQ(raised_code([&] { bi_link_wire_ends(lone, first.forward); }), MSG_BOOL_RING_NO_OPPOSITE_HALF_EDGE);
}

TEST_F(BiWireEdgesTest, ClosedRingLinksEachSenseToItself) {
  Vertex *v = vertex_at(Point3(0, 0, 0));
  // The edge starts and ends at the same vertex, so each half-edge is followed by itself.
  auto *edge = new Edge(v, v, nullptr, 0);
  auto *forward = new HalfEdge(edge, 0, nullptr, nullptr);
  auto *backward = new HalfEdge(edge, 1, nullptr, nullptr);
  // Only the forward half is passed, but both must be closed.
  bi_close_ring_self(forward);
  for (HalfEdge *half_edge : {forward, backward}) {
    EXPECT_EQ(half_edge->next, half_edge);
    EXPECT_EQ(half_edge->previous, half_edge);
  }
}

TEST_F(BiWireEdgesTest, HitsGoIntoTheListByParameter) {
  CubeModel cube = cube_build(true);
  Edge *edge = cube.edges[0];
  auto hit_at = [&](double t) {
    // The point lies at x = t, so position and parameter agree.
    return CurveCurveHit::new_hit(nullptr, edge, new IntersectionPoint(nullptr, Point3(t, 0, 0), t, 0, 0));
  };
  CurveCurveHit *h0 = hit_at(0.0), *h1 = hit_at(0.5), *h2 = hit_at(1.0);
  h0->next = h1;
  h1->next = h2;
  auto *attribute = new IntersectionPointAttribute(edge, cube.faces[1], h0, 0.0, 1.0);
  // One hit for each place in the list: before the head, at a listed parameter, between two hits
  // and past the end. The first has to replace the attribute's head pointer.
  CurveCurveHit *before_all = hit_at(-0.25), *tie = hit_at(0.5), *middle = hit_at(0.75), *after_all = hit_at(2.0);
  for (CurveCurveHit *hit : {before_all, tie, middle, after_all}) bi_insert_hit_by_param(hit, attribute);
  std::vector<CurveCurveHit *> order;
  // The cap keeps a list linked into a loop from running on without end.
  for (CurveCurveHit *hit = attribute->hits; hit != nullptr && order.size() < 16; hit = hit->next) order.push_back(hit);
  // A hit at a parameter already listed goes in front of the hit there.
  const std::vector<CurveCurveHit *> expected = {before_all, h0, tie, h1, middle, h2, after_all};
  EXPECT_EQ(order, expected);
}

TEST_F(BiWireEdgesTest, RingTangencyTellsOrdinaryBackToBackAndLoneFaces) {
  CubeModel cube = cube_build(true);
  EXPECT_EQ(bi_ring_tangency(cube.edges[0]), 0) << "two faces at a right angle";

  // The x axis from the origin to (1, 0, 0) on the plane z = 0, used by one face or by two.
  auto edge_on_plane = [&](int faces, int second_sense) {
    auto *edge = new Edge(vertex_at(Point3(0, 0, 0)), vertex_at(Point3(1, 0, 0)),
                          line_between(Point3(0, 0, 0), Point3(1, 0, 0)), 0);
    const Point3 root(0, 0, 0);
    const UnitVector3 up(Vector3(0, 0, 1));
    for (int i = 0; i < faces; ++i) {
      // The half-edges get senses 0 and 1, so with two faces they run in opposite directions along
      // the edge.
      auto *half_edge = new HalfEdge(edge, i, nullptr, nullptr);
      // Both faces share the normal +z, and face sense 1 turns it to -z. Counting a face as lying
      // left of its half-edge, the first lies towards +y. The second runs along -x: with normal -z
      // it also lies towards +y, back to back with the first, and with +z it lies towards -y,
      // beside it.
      new Face(new Loop(half_edge, nullptr), nullptr, new PlaneSurface(&root, &up), i == 0 ? 0 : second_sense);
    }
    return edge;
  };
  EXPECT_EQ(bi_ring_tangency(edge_on_plane(2, 1)), 1) << "faces back to back on one plane";
  EXPECT_EQ(bi_ring_tangency(edge_on_plane(2, 0)), 0) << "faces side by side on one plane";
  Edge *lone = edge_on_plane(1, 0);
  EXPECT_EQ(bi_ring_tangency(lone), 2) << "a lone single-sided face";
  // The same edge is used again, so the changed sidedness alone turns the answer from 2 into 1.
  lone->half_edge->loop()->face->set_sidedness(1);
  EXPECT_EQ(bi_ring_tangency(lone), 1) << "a lone double-sided face";
}

TEST_F(BiWireEdgesTest, RingCodesFillUnsetCodesByFlipAndClearDisagreeingOnesWithoutCurve) {
  CubeModel cube = cube_build(true);
  Face *face = cube.faces[0];
  struct Case {
    bool curve;
    // held is put on both half-edges before the call; the last two are the codes expected after
    // it.
    int held, flip, forward_code, backward_code;
  };
  // Left 1 and right 2 wanted; the held codes are on both half-edges.
  const Case cases[] = {
      {true, 0, 0, 1, 2},
      {true, 0, 1, 2, 1},
      {false, 0, 0, 0, 0},  // without curve the second half-edge names no face
      {false, 3, 0, 0, 3},
      {false, 1, 0, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "curve " << c.curve << " held " << c.held << " flip " << c.flip);
    auto *edge = new Edge(vertex_at(Point3(0.2, 0.2, 0)), vertex_at(Point3(0.8, 0.2, 0)),
                          c.curve ? line_between(Point3(0.2, 0.2, 0), Point3(0.8, 0.2, 0)) : nullptr, 0);
    HalfEdge *forward = bi_make_face_half_edges(edge, face, c.held, c.held, nullptr, 0, nullptr, nullptr);
    // With a curve, unset codes become 1 and 2, or 2 and 1 with flip. Without a curve nothing is
    // filled in: a held 3 differs from the wanted 1 and is cleared on the forward half, while a
    // held 1 agrees and stays. The backward half names no face there, so it keeps what it held.
    bi_set_ring_codes(forward, nullptr, face, 1, 2, c.flip, nullptr, nullptr);
    EXPECT_EQ(bi_pair_attribute(forward)->relation, c.forward_code);
    EXPECT_EQ(bi_pair_attribute(forward->partner)->relation, c.backward_code);
  }
}

}  // namespace
