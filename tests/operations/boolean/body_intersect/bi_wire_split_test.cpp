/*
 * Checks how the hits recorded on model edges and the wire body built from them stay in step. One
 * group marks hits as inside or outside the other body and expects an outside mark to remove the
 * connected wire piece around the hit's vertex. The other group lets an intersection curve end on
 * a coincident stretch of a model edge and expects a new hit and a split of the wire edge covering
 * it. Both work on small hand-built wires beside a cube, where hits, vertices, edges and
 * attributes name each other, so the tests check the links in both directions. Hits that no
 * attribute lists must be given back by the test itself.
 */
#include "operations/boolean/body_intersect/bi_wire_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/bi_point_match.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"

namespace {

using topology_construction::line_between;

using BiWireSplitTest = RolledBackStepTest;

Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

// The edge may be null for a hit that lies on no edge. The relations before and after default to
// 0, for tests that look only at the hit's own relation or its links.
CurveCurveHit *hit_on(ModelObject *edge, const Point3 &p, double t, int before = 0, int after = 0) {
  return CurveCurveHit::new_hit(nullptr, edge, new IntersectionPoint(nullptr, p, t, before, after));
}

// A straight wire edge with its own ring (one half-edge of each sense) and a ring attribute whose
// first side is model_b (a model edge of B, or a face) and second side a face of A.
struct WirePiece {
  Edge *edge;
  // Sense 0, running from start to end; its partner has sense 1 and runs back.
  HalfEdge *forward;
  HalfEdge *backward;
};

// Leaves the half-edges without next, previous or wire, so the caller has to chain them and call
// set_wire. The pair attributes both name face_a but carry relations 1 and 2, which lets a test
// tell afterwards which half-edge a copied attribute came from.
WirePiece wire_piece(Vertex *start, Vertex *end, ModelObject *model_b, Face *face_a) {
  auto *edge = new Edge(start, end, line_between(start->point->position, end->point->position), 0);
  auto *forward = new HalfEdge(edge, 0, nullptr, nullptr);
  auto *backward = new HalfEdge(edge, 1, nullptr, nullptr);
  new PairAttribute(forward, face_a, 1, nullptr, 0);
  new PairAttribute(backward, face_a, 2, nullptr, 0);
  auto *ring = new RingAttribute(edge, nullptr);
  ring->set_side_a(model_b, 0);
  ring->set_side_b(face_a, 0);
  return {edge, forward, backward};
}

TEST(BiParamIntoRange, WholePeriodsInOneStep) {
  const double period = 2.0 * std::numbers::pi;
  struct Case {
    double t, low, high, period, expected;
  };
  // The parameter moves by whole periods only. The range need not start at zero: -0.25 already
  // lies between -1 and period - 1, so it must stay, although adding a period would make it about
  // 6.03. A period of 0 leaves 3.0 as it is, even though that is outside 0 to 1.
  const Case cases[] = {
      {0.5, 0.0, 1.0, period, 0.5},
      {0.5 + 1000.0 * period, 0.0, 1.0, period, 0.5},
      {0.5 - 7.0 * period, 0.0, 1.0, period, 0.5},
      {-0.25, -1.0, period - 1.0, period, -0.25},
      {3.0, 0.0, 1.0, 0.0, 3.0},  // not periodic: left alone
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t);
    // The tolerance grows with t because taking off many periods loses digits: for t near 6283.7
    // it is about 6.3e-6, for t = 0.5 only 1.5e-9.
    EXPECT_NEAR(bi_param_into_range(c.t, c.low, c.high, c.period), c.expected, 1e-9 * (1.0 + std::fabs(c.t)));
  }
}

// An unset hit takes the mark, the same mark again changes nothing, and an unset mark leaves a
// held state alone. Only two opposite states raise, and then the held state must survive the
// error.
TEST_F(BiWireSplitTest, HitStatesAreSetOnceAndNeverFlip) {
  struct Case {
    int held, marked, expected_state, expected_code;
  };
  const Case cases[] = {
      {HIT_RELATION_UNSET, HIT_RELATION_OTHER_OUTSIDE, HIT_RELATION_OTHER_OUTSIDE, 0},
      {HIT_RELATION_UNSET, HIT_RELATION_OTHER_INSIDE, HIT_RELATION_OTHER_INSIDE, 0},
      {HIT_RELATION_OTHER_OUTSIDE, HIT_RELATION_OTHER_OUTSIDE, HIT_RELATION_OTHER_OUTSIDE, 0},
      {HIT_RELATION_OTHER_INSIDE, HIT_RELATION_UNSET, HIT_RELATION_OTHER_INSIDE, 0},
      {HIT_RELATION_OTHER_INSIDE, HIT_RELATION_OTHER_OUTSIDE, HIT_RELATION_OTHER_INSIDE, MSG_BOOL_HIT_STATE_CONFLICT},
      {HIT_RELATION_OTHER_OUTSIDE, HIT_RELATION_OTHER_INSIDE, HIT_RELATION_OTHER_OUTSIDE, MSG_BOOL_HIT_STATE_CONFLICT},
  };
  for (const Case &c : cases) {
    // Each row runs once through the first hit argument and once through the second. The other hit
    // is null but still comes with an outside mark, so a null hit has to be passed over whatever
    // its mark says.
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE(testing::Message() << "held " << c.held << " marked " << c.marked << " side " << side);
      CurveCurveHit *hit = hit_on(nullptr, Point3(0, 0, 0), 0.0);
      hit->relation = c.held;
      const int code = raised_code([&] {
        if (side == 0)
          bi_mark_hit_states(hit, c.marked, nullptr, HIT_RELATION_OTHER_OUTSIDE);
        else
          bi_mark_hit_states(nullptr, HIT_RELATION_OTHER_OUTSIDE, hit, c.marked);
      });
      EXPECT_EQ(code, c.expected_code);
      EXPECT_EQ(hit->relation, c.expected_state);
      // No attribute lists this hit, so the loop returns it itself, also after a case that raised.
      hit->release();
      CurveCurveHit::free_hit(hit);
    }
  }
}

// Two wire edges v0 - v1 - v2 in one wire of a wire body, the first along a model edge of B whose
// hit names it; every wire vertex with its two hit records.
class InnerPieceTest : public RolledBackStepTest {
 protected:
  // The vertices lie at x = 0, 0.5 and 1. Each is named by two hits through result_vertex and
  // names both back through its vertex attribute, so removing a vertex has to clear two outside
  // pointers.
  void SetUp() override {
    RolledBackStepTest::SetUp();
    cube = cube_build(true);
    model_edge = cube.edges[0];
    for (int i = 0; i < 3; ++i) {
      const Point3 p(0.5 * i, 0.25, 0.0);
      vertices[i] = vertex_at(p);
      hits_a[i] = hit_on(nullptr, p, 0.0);
      hits_b[i] = hit_on(nullptr, p, 0.0);
      hits_a[i]->result_vertex = hits_b[i]->result_vertex = vertices[i];
      // The first entity, parameter and hit belong to B's side and the second three to A's, the
      // same order as the sides of the ring attribute.
      new IntersectionVertexAttribute(vertices[i], nullptr, 0.0, hits_b[i], nullptr, 0.0, hits_a[i]);
    }
    first = wire_piece(vertices[0], vertices[1], model_edge, cube.faces[0]);
    second = wire_piece(vertices[1], vertices[2], cube.faces[1], cube.faces[0]);
    // The forward half-edges run first to second and the backward ones second to first. The chain
    // is left open at both outer vertices, since the wire does not close.
    first.forward->set_next(second.forward);
    second.forward->set_previous(first.forward);
    second.backward->set_next(first.backward);
    first.backward->set_previous(second.backward);
    wire = new Wire(first.forward, nullptr);
    body = new Body(wire);
    for (HalfEdge *half_edge : {first.forward, first.backward, second.forward, second.backward})
      half_edge->set_wire(wire);
    model_hit = hit_on(model_edge, Point3(0, 0, 0), 0.0);
    // A back link from the model edge to the wire edge: it would dangle if the edge were removed
    // without clearing it.
    model_hit->link = first.edge;
    new IntersectionPointAttribute(model_edge, cube.faces[1], model_hit, 0.0, 1.0);
  }
  // The six vertex hits are in no hit list and are freed by hand, before the base class rolls the
  // step back. The model edge's hit is left out because its attribute lists it.
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      for (CurveCurveHit *hit : {hits_a[i], hits_b[i]}) {
        hit->release();
        CurveCurveHit::free_hit(hit);
      }
    }
    RolledBackStepTest::TearDown();
  }

  CubeModel cube;
  Edge *model_edge = nullptr;
  Vertex *vertices[3] = {};
  CurveCurveHit *hits_a[3] = {};
  CurveCurveHit *hits_b[3] = {};
  CurveCurveHit *model_hit = nullptr;
  WirePiece first{}, second{};
  Wire *wire = nullptr;
  Body *body = nullptr;
};

// Marking only the middle vertex must take the whole piece: 3 vertices, 2 edges and 4 half-edges.
// The live counts also include the cube, so the test compares differences and not totals.
TEST_F(InnerPieceTest, PointFoundOutsideRemovesItsConnectedPiece) {
  const long vertices_before = topology_pool_live_count(Vertex::s_pool);
  const long edges_before = topology_pool_live_count(Edge::s_pool);
  const long half_edges_before = topology_pool_live_count(HalfEdge::s_pool);
  bi_mark_hit_states(hits_a[1], HIT_RELATION_OTHER_OUTSIDE, nullptr, HIT_RELATION_UNSET);
  // Objects made and lost in one step are freed at once.
  EXPECT_EQ(topology_pool_live_count(Vertex::s_pool), vertices_before - 3);
  EXPECT_EQ(topology_pool_live_count(Edge::s_pool), edges_before - 2);
  EXPECT_EQ(topology_pool_live_count(HalfEdge::s_pool), half_edges_before - 4);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hits_a[i]->result_vertex, nullptr);
    // The mark was given for A's hit only. Its state spreads to A's hits at the other two
    // vertices, while B's hits lose their vertex but stay unset.
    EXPECT_EQ(hits_b[i]->result_vertex, nullptr);
    EXPECT_EQ(hits_a[i]->relation, HIT_RELATION_OTHER_OUTSIDE) << "every point of the piece lies outside B";
    EXPECT_EQ(hits_b[i]->relation, HIT_RELATION_UNSET);
  }
  EXPECT_EQ(model_hit->link, nullptr) << "the model edge's hit forgets the lost wire edge";
  // The wire object itself outlives its edges and is left empty.
  EXPECT_EQ(wire->first_half_edge, nullptr);
}

// An inside mark on both hits of the middle vertex must leave the edges, the vertex link and the
// model edge's link untouched.
TEST_F(InnerPieceTest, InsideMarkKeepsThePiece) {
  const long edges_before = topology_pool_live_count(Edge::s_pool);
  bi_mark_hit_states(hits_a[1], HIT_RELATION_OTHER_INSIDE, hits_b[1], HIT_RELATION_OTHER_INSIDE);
  EXPECT_EQ(topology_pool_live_count(Edge::s_pool), edges_before);
  EXPECT_EQ(hits_a[1]->result_vertex, vertices[1]);
  EXPECT_EQ(model_hit->link, first.edge);
}

struct RefusalCase {
  const char *name;
  int code;
};

class InnerPieceRefusal : public InnerPieceTest, public testing::WithParamInterface<RefusalCase> {};

// Every case spoils a record of vertex 2 while the removal starts at vertex 1, so the refusal
// depends on looking at the whole piece and not just at the starting vertex.
TEST_P(InnerPieceRefusal, RaisesItsCode) {
  const int code = GetParam().code;
  if (code == MSG_BOOL_PIECE_TOUCHES_MODEL_EDGE) hits_b[2]->edge = model_edge;
  if (code == MSG_BOOL_HIT_STATE_CONFLICT) hits_a[2]->relation = HIT_RELATION_OTHER_INSIDE;
  // Holding the very state being given is an error here, unlike in bi_mark_hit_states, which
  // accepts the same mark twice.
  if (code == MSG_BOOL_PIECE_VERTEX_MARKED_TWICE) hits_a[2]->relation = HIT_RELATION_OTHER_OUTSIDE;
  EXPECT_EQ(raised_code([&] { bi_remove_inner_piece(vertices[1], HIT_RELATION_OTHER_OUTSIDE, HIT_RELATION_UNSET); }),
            code);
}

// The case name becomes the test's suffix, so gtest needs it unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, InnerPieceRefusal,
    testing::Values(RefusalCase{"TouchesAModelEdgeOfTheOutsideBody", MSG_BOOL_PIECE_TOUCHES_MODEL_EDGE},
                    RefusalCase{"AVertexWasFoundInside", MSG_BOOL_HIT_STATE_CONFLICT},
                    RefusalCase{"ASecondVertexWasAlreadyOutside", MSG_BOOL_PIECE_VERTEX_MARKED_TWICE}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

// A model edge of B from (0,0,0) to (1,0,0) lying on a face of A over its whole length (hits of
// relations 5 at both ends), already covered by one wire edge that its first hit names.
class CurveEndOnStretchTest : public RolledBackStepTest {
 protected:
  void SetUp() override {
    RolledBackStepTest::SetUp();
    cube = cube_build(true);
    // The edge from corner 0 at the origin to corner 1 at (1, 0, 0).
    for (Edge *edge : cube.edges)
      if (edge->start_vertex == cube.vertices[0] && edge->end_vertex == cube.vertices[1]) model_edge = edge;
    // A fatal failure here skips the test body, but TearDown still runs; curves is then empty.
    ASSERT_NE(model_edge, nullptr);
    // The stretch reads as coincident because this hit says CS_ON after it and the next hit says
    // CS_ON before it. The outer sides stay undecided, as the edge ends there.
    start_hit = hit_on(model_edge, Point3(0, 0, 0), 0.0, CS_UNDECIDED, CS_ON);
    end_hit = hit_on(model_edge, Point3(1, 0, 0), 1.0, CS_ON, CS_UNDECIDED);
    start_hit->next = end_hit;
    start_hit->face = cube.body;
    end_hit->face = cube.body;
    hits = new IntersectionPointAttribute(model_edge, cube.faces[1], start_hit, 0.0, 1.0);
    // The wire has vertices of its own at the places of the cube's corners; the two bodies share
    // none.
    wire_start = vertex_at(Point3(0, 0, 0));
    wire_end = vertex_at(Point3(1, 0, 0));
    covering = wire_piece(wire_start, wire_end, model_edge, cube.faces[1]);
    auto *wire = new Wire(covering.forward, nullptr);
    new Body(wire);
    covering.forward->set_wire(wire);
    covering.backward->set_wire(wire);
    // The hit that opens a stretch names the wire edge covering it. This is how the edge to split
    // is found from the model edge.
    start_hit->link = covering.edge;
  }
  void TearDown() override {
    // The records are deleted one by one, although each was built with a pointer to an earlier
    // one.
    for (SurfaceIntersection *curve : curves) delete curve;
    RolledBackStepTest::TearDown();
  }
  // A record whose curve ends at p (and starts well off the edge).
  IntersectionEndPoint *curve_ending_at(const Point3 &p) {
    // The start keeps p's x but lies at y = 2, far from the model edge on the x axis, so only the
    // end can fall on it.
    auto *start = new IntersectionEndPoint(Point3(p.x, 2.0, 0.0));
    auto *end = new IntersectionEndPoint(p);
    auto *curve = new SurfaceIntersection(nullptr, curves.empty() ? nullptr : curves.back(), start, end);
    curves.push_back(curve);
    return end;
  }
  // Stops after 16 hits, so a list linked into a loop fails a size check instead of hanging the
  // test.
  std::vector<CurveCurveHit *> listed() const {
    std::vector<CurveCurveHit *> order;
    for (CurveCurveHit *hit = hits->hits; hit != nullptr && order.size() < 16; hit = hit->next) order.push_back(hit);
    return order;
  }

  CubeModel cube;
  Edge *model_edge = nullptr;
  CurveCurveHit *start_hit = nullptr;
  CurveCurveHit *end_hit = nullptr;
  IntersectionPointAttribute *hits = nullptr;
  Vertex *wire_start = nullptr;
  Vertex *wire_end = nullptr;
  WirePiece covering{};
  std::vector<SurfaceIntersection *> curves;
};

TEST_F(CurveEndOnStretchTest, CurveEndInsideTheStretchSplitsTheCoveringEdge) {
  IntersectionEndPoint *end = curve_ending_at(Point3(0.25, 0, 0));
  CapturedStream debug;
  {
    // Both overrides last only for this block, so the trace of the one call is captured and read
    // after it.
    ScopedValue<FILE *> stream(g_debug_file, debug.file());
    ScopedValue<int> level(trace_body_intersect.level, 30);
    bi_bound_curves(model_edge, hits, nullptr, 1, curves.back(), nullptr);
  }
  EXPECT_NE(debug.text().find("inserted, wire edge split"), std::string::npos) << debug.text();

  const std::vector<CurveCurveHit *> order = listed();
  ASSERT_EQ(order.size(), 3u);
  CurveCurveHit *inserted = order[1];
  EXPECT_EQ(order[0], start_hit);
  EXPECT_EQ(order[2], end_hit);
  // The edge runs from x = 0 to x = 1, so the parameter equals x. The new hit belongs between the
  // old ones, and with the stretch continuing on both sides it is CS_ON before and after.
  EXPECT_NEAR(inserted->point->parameter, 0.25, 1e-12);
  EXPECT_EQ(inserted->point->relation_before, CS_ON);
  EXPECT_EQ(inserted->point->relation_after, CS_ON);
  EXPECT_EQ(inserted->edge, model_edge);
  EXPECT_EQ(inserted->face, cube.body);

  // The covering edge now ends at the new vertex, and its second part runs on to the old end.
  Vertex *split = covering.edge->end_vertex;
  ASSERT_NE(split, wire_end);
  EXPECT_NEAR(split->point->position.x, 0.25, 1e-12);
  EXPECT_EQ(inserted->result_vertex, split);
  PointHitPair *pair = point_hit_pair_of(end);
  EXPECT_EQ(pair->hits[0]->result_vertex, split);
  EXPECT_EQ(pair->hits[1]->result_vertex, split);
  // Each hit still names the wire edge that starts at it: the start hit the shortened one, the
  // inserted hit the new one.
  auto *second = static_cast<Edge *>(inserted->link);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, covering.edge);
  EXPECT_EQ(start_hit->link, covering.edge);
  EXPECT_EQ(second->start_vertex, split);
  EXPECT_EQ(second->end_vertex, wire_end);
  // The old end vertex must swap the covering edge for the new one in its own edge list, or walks
  // from that vertex would reach the wrong edge.
  EXPECT_EQ(wire_end->has_edge(second), 1);
  EXPECT_EQ(wire_end->has_edge(covering.edge), 0);
  EXPECT_EQ(split->has_edge(covering.edge), 1);

  // The second part carries a copy of the ring, linked in after the first part's half-edges.
  HalfEdge *copy_forward = second->half_edge;
  ASSERT_NE(copy_forward, nullptr);
  HalfEdge *copy_backward = copy_forward->partner;
  ASSERT_NE(copy_backward, nullptr);
  EXPECT_EQ(copy_backward->partner, copy_forward);
  EXPECT_EQ(copy_forward->sense, 0);
  EXPECT_EQ(copy_backward->sense, 1);
  // Forward the order is old part then new part; backward it is new part then old part. All four
  // links are checked since each direction is stored as next and previous.
  EXPECT_EQ(covering.forward->next, copy_forward);
  EXPECT_EQ(copy_forward->previous, covering.forward);
  EXPECT_EQ(copy_backward->next, covering.backward);
  EXPECT_EQ(covering.backward->previous, copy_backward);
  EXPECT_EQ(copy_forward->wire(), covering.forward->wire());
  ASSERT_NE(bi_pair_attribute(copy_forward), nullptr);
  EXPECT_EQ(bi_pair_attribute(copy_forward)->entity, cube.faces[1]);
  EXPECT_EQ(bi_pair_attribute(copy_backward)->relation, 2);
  const RingAttribute *ring = bi_ring_attribute(second);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->entity_a, model_edge);
  EXPECT_EQ(ring->entity_b, cube.faces[1]);

  // The new wire vertex records where it lies on B's edge and which hit made it.
  const IntersectionVertexAttribute *at_split = bi_vertex_attribute(split);
  ASSERT_NE(at_split, nullptr);
  EXPECT_EQ(at_split->side_a.entity, model_edge);
  EXPECT_NEAR(at_split->side_a.param, 0.25, 1e-12);
  EXPECT_EQ(at_split->side_a.hit, inserted);
  // The curve's end names no entity on this side, so only the first hit of its pair is recorded.
  EXPECT_EQ(at_split->side_b.entity, nullptr);
  EXPECT_EQ(at_split->side_b.hit, pair->hits[0]);
}

// The first two ends coincide with existing hits. The third, at (0.5, 0.5, 0), would project to
// parameter 0.5 inside the stretch but lies 0.5 away from the line. The fixture is not reset
// between cases, so each one also relies on the earlier ones having added nothing.
TEST_F(CurveEndOnStretchTest, CurveEndsAtAHitOrOffTheStretchAddNothing) {
  struct Case {
    const char *name;
    Point3 at;
  };
  const Case cases[] = {
      {"within the tolerance of the start hit", Point3(0.5 * g_resolution, 0, 0)},
      {"at the end of the edge", Point3(1, 0, 0)},
      {"off the edge's curve", Point3(0.5, 0.5, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    curve_ending_at(c.at);
    bi_bound_curves(model_edge, hits, nullptr, 1, curves.back(), nullptr);
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_EQ(covering.edge->end_vertex, wire_end);
  }
}

// The count goes from 2 to 3 for the shared end and stays at 3 for an end half a tolerance away.
// At three tolerances it becomes 4, and that last end falls on the part made by the first split.
TEST_F(CurveEndOnStretchTest, CurveEndsAtOnePointGiveOneHit) {
  // Two curves share one end record, a third ends within the tolerance of it.
  IntersectionEndPoint *end = curve_ending_at(Point3(0.5, 0, 0));
  curves.push_back(new SurfaceIntersection(nullptr, curves.back(), new IntersectionEndPoint(Point3(0.5, -2.0, 0)), end));
  bi_bound_curves(model_edge, hits, nullptr, 1, curves.back(), nullptr);
  EXPECT_EQ(listed().size(), 3u);
  curve_ending_at(Point3(0.5 + 0.5 * g_resolution, 0, 0));
  bi_bound_curves(model_edge, hits, nullptr, 1, curves.back(), nullptr);
  EXPECT_EQ(listed().size(), 3u);
  // Beyond the tolerance the end is a point of its own.
  curve_ending_at(Point3(0.5 + 3.0 * g_resolution, 0, 0));
  bi_bound_curves(model_edge, hits, nullptr, 1, curves.back(), nullptr);
  EXPECT_EQ(listed().size(), 4u);
}

TEST_F(CurveEndOnStretchTest, EdgeWithoutCoincidentStretchIsLeftAlone) {
  for (CurveCurveHit *hit : {start_hit, end_hit}) {
    // With CS_OUTSIDE after the start hit and CS_INSIDE before the end hit, nothing between them
    // reads as coincident. The curve end at 0.5, which splits the edge in the test above, must now
    // be ignored.
    hit->point->relation_before = CS_INSIDE;
    hit->point->relation_after = CS_OUTSIDE;
  }
  curve_ending_at(Point3(0.5, 0, 0));
  bi_bound_curves(model_edge, hits, nullptr, 1, curves.back(), nullptr);
  EXPECT_EQ(listed().size(), 2u);
}

TEST_F(CurveEndOnStretchTest, HitListEndingBeforeTheCurveEndRaises4018) {
  // The list now holds a single hit at parameter 0 that says CS_ON on both sides. The stretch it
  // opens has no closing hit beyond 0.5, so the curve end cannot be placed between two hits.
  start_hit->next = nullptr;
  start_hit->point->relation_before = CS_ON;
  curve_ending_at(Point3(0.5, 0, 0));
  EXPECT_EQ(raised_code([&] { bi_bound_curves(model_edge, hits, nullptr, 1, curves.back(), nullptr); }),
            MSG_BOOL_HIT_STATE_CONFLICT);
  // The detached end hit goes back to the pool here: the attribute no longer lists it.
  end_hit->release();
  CurveCurveHit::free_hit(end_hit);
}

}  // namespace
