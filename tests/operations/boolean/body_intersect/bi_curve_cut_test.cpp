/*
 * Feeds hand-built curves and hit chains to the functions that cut an intersection curve of two
 * faces into wire edges, then checks the edges, half-edges and attributes they leave in the wire
 * body. Data goes in as a SurfaceIntersection plus one chain of CurveSurfaceHit per face, ordered
 * by curve parameter, each hit pointing at a CurveCurveHit record. A hit's side_a code describes
 * the curve just before it, its side_b code the curve just after. Results come back through the
 * new wires and through the records, so the fixture keeps curves and records alive until TearDown.
 */
#include "operations/boolean/body_intersect/bi_curve_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/boolean/body_intersect/bi_point_match.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "operations/boolean/body_intersect/bi_wire_edges.h"
#include "runtime/values/intersection_point.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/support/raised_code.h"

namespace {

// Two unit cubes whose bottom faces (z = 0) stand for the faces of A and of B, and an empty wire
// body under construction.
class CurveCutTest : public RolledBackStepTest {
 protected:
  // The run scope is created before g_bi_run is written to, and result_body is how the code under
  // test finds the body that receives new wires: no call below passes wire_body as an argument.
  void SetUp() override {
    RolledBackStepTest::SetUp();
    run = new BodyIntersectRunScope();
    cube_a = cube_build(true);
    cube_b = cube_build(true);
    face_a = cube_a.faces[0];
    face_b = cube_b.faces[0];
    wire_body = new Body();
    g_bi_run.result_body = wire_body;
  }
  // Curves and records go first, while the run scope and the model step still exist; the base
  // class rolls the step back last. Hits of type CurveSurfaceHit are not collected here, because
  // the cutting calls take over the chains they are given.
  void TearDown() override {
    for (SurfaceIntersection *curve : curves) delete curve;
    for (CurveCurveHit *hit : records) {
      hit->release();
      CurveCurveHit::free_hit(hit);
    }
    delete run;
    RolledBackStepTest::TearDown();
  }
  // Takes ownership and hands the same pointer back, so a test can wrap a new expression in it and
  // must not delete the curve itself.
  SurfaceIntersection *keep(SurfaceIntersection *curve) {
    curves.push_back(curve);
    return curve;
  }
  // A hit record on a model edge at p, edge parameter t.
  CurveCurveHit *record_on(Edge *edge, const Point3 &p, double t) {
    CurveCurveHit *hit = CurveCurveHit::new_hit(nullptr, edge, new IntersectionPoint(nullptr, p, t, 0, 0));
    records.push_back(hit);
    return hit;
  }
  // A hit record of a point on no edge.
  CurveCurveHit *free_record(const Point3 &p) { return record_on(nullptr, p, 0.0); }
  // The model half-edge of face that runs between the two cube corners.
  HalfEdge *half_edge_between(const CubeModel &cube, int face, int from, int to) {
    // The half-edges are stored face by face, so with four corners to a face, face 2 occupies
    // slots 8 to 11. Direction matters: the bottom face runs 0, 2, 3, 1 and back to 0, so (3, 1)
    // finds a half-edge there while (1, 3) yields null.
    for (int k = 0; k < CubeModel::CORNERS_PER_FACE; ++k) {
      HalfEdge *half_edge = cube.half_edges[face * CubeModel::CORNERS_PER_FACE + k];
      if (half_edge->start_vertex() == cube.vertices[from] && half_edge->end_vertex() == cube.vertices[to])
        return half_edge;
    }
    return nullptr;
  }

  BodyIntersectRunScope *run = nullptr;
  CubeModel cube_a, cube_b;
  Face *face_a = nullptr;
  Face *face_b = nullptr;
  Body *wire_body = nullptr;
  std::vector<SurfaceIntersection *> curves;
  std::vector<CurveCurveHit *> records;
};

TEST_F(CurveCutTest, ClosedCurveInsideBothFacesBecomesOneEdgeFromAVertexToItself) {
  const Point3 centre(0.5, 0.5, 0.0);
  const UnitVector3 normal(Vector3(0, 0, 1));
  const Vector3 major(0.25, 0, 0);
  SurfaceIntersection *curve = keep(new SurfaceIntersection(new EllipseDef(&centre, &normal, &major, 1.0), nullptr,
                                                            nullptr, nullptr));
  // Both hit chains are null, so the curve meets no boundary and its place relative to the faces
  // has to come from the geometry. The circle spans 0.25 to 0.75 in x and y, well inside both unit
  // squares. The null box means no limit on the region.
  bi_cut_curve_by_faces(face_a, nullptr, face_b, nullptr, nullptr, curve, nullptr, nullptr);

  ASSERT_NE(curve->start, nullptr);
  EXPECT_EQ(curve->start, curve->end) << "one point record starts and ends the closed curve";
  EXPECT_NEAR(curve->end_param - curve->start_param, 2.0 * std::numbers::pi, 1e-12);

  Wire *wire = wire_body->first_wire;
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->next, nullptr);
  EXPECT_EQ(wire->body, wire_body);
  HalfEdge *forward = wire->first_half_edge;
  ASSERT_NE(forward, nullptr);
  Edge *edge = forward->edge;
  ASSERT_NE(edge->curve, nullptr);
  EXPECT_EQ(edge->start_vertex, edge->end_vertex);
  Vertex *vertex = edge->start_vertex;
  const Point3 &at = vertex->point->position;
  EXPECT_NEAR(std::hypot(at.x - centre.x, at.y - centre.y), 0.25, 1e-12);
  Interval range;
  edge->param_range(&range);
  EXPECT_NEAR(range.high - range.low, 2.0 * std::numbers::pi, 1e-9) << "the edge runs the whole circle";

  // Its own ring: one half-edge of each sense for face B, each linked to itself.
  HalfEdge *backward = forward->partner;
  ASSERT_NE(backward, nullptr);
  EXPECT_EQ(backward->partner, forward);
  EXPECT_EQ(forward->sense, 0);
  EXPECT_EQ(backward->sense, 1);
  for (HalfEdge *half_edge : {forward, backward}) {
    EXPECT_EQ(half_edge->next, half_edge);
    EXPECT_EQ(half_edge->previous, half_edge);
    EXPECT_EQ(half_edge->wire(), wire);
    const PairAttribute *pair = bi_pair_attribute(half_edge);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->entity, face_b);
    EXPECT_EQ(pair->mode, PAIR_MODE_WITHOUT_OTHER_ENTITY);
  }
  // The default codes: A left of the curve behind B, right in front; B the other way round.
  EXPECT_EQ(bi_pair_attribute(forward)->relation, 2);
  EXPECT_EQ(bi_pair_attribute(backward)->relation, 1);

  // The wire's own half-edges carry face B, while the pair for face A hangs off the ring
  // attribute. The ring's slots are therefore crossed against the test's names: entity_a is face B
  // and entity_b is face A.
  const RingAttribute *ring = bi_ring_attribute(edge);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->entity_a, face_b);
  EXPECT_EQ(ring->entity_b, face_a);
  HalfEdge *a_forward = ring->half_edges;
  ASSERT_NE(a_forward, nullptr);
  ASSERT_NE(a_forward->partner, nullptr);
  EXPECT_EQ(a_forward->edge, edge);
  EXPECT_EQ(a_forward->next, a_forward);
  EXPECT_EQ(bi_pair_attribute(a_forward)->entity, face_a);
  EXPECT_EQ(bi_pair_attribute(a_forward)->relation, 1);
  EXPECT_EQ(bi_pair_attribute(a_forward->partner)->relation, 2);

  const IntersectionVertexAttribute *where = bi_vertex_attribute(vertex);
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(where->side_a.entity, nullptr) << "the point lies inside both faces";
  EXPECT_EQ(where->side_b.entity, nullptr);
  // The point record has one hit for each body, and both must name the new vertex, so that a
  // lookup from either side reaches the same one.
  PointHitPair *pair = point_hit_pair_of(curve->start);
  EXPECT_EQ(pair->hits[0]->result_vertex, vertex);
  EXPECT_EQ(pair->hits[1]->result_vertex, vertex);
}

TEST_F(CurveCutTest, ClosedCurveOutsideTheBoxMakesNothing) {
  const Point3 centre(0.5, 0.5, 0.0);
  const UnitVector3 normal(Vector3(0, 0, 1));
  const Vector3 major(0.25, 0, 0);
  SurfaceIntersection *curve = keep(new SurfaceIntersection(new EllipseDef(&centre, &normal, &major, 1.0), nullptr,
                                                            nullptr, nullptr));
  // The circle stays within 0.25 to 0.75 in x and y and the box starts at 5, so they cannot
  // overlap. The curve must be dropped before it is given a start point, which is why curve->start
  // is checked as well as the wire list.
  const Box3 far_box{Interval(5, 6), Interval(5, 6), Interval(-1, 1)};
  bi_cut_curve_by_faces(face_a, nullptr, face_b, nullptr, &far_box, curve, nullptr, nullptr);
  EXPECT_EQ(wire_body->first_wire, nullptr);
  EXPECT_EQ(curve->start, nullptr);
}

TEST_F(CurveCutTest, StretchAcrossFaceAInsideFaceBBecomesOneEdgeBetweenTheCrossings) {
  // The line y = 0.5 in the bottom face of A crosses its edges x = 0 (corners 0-2) and x = 1
  // (corners 1-3); face B holds the whole line.
  const Point3 root(-1.0, 0.5, 0.0);
  const UnitVector3 along(Vector3(1, 0, 0));
  SurfaceIntersection *curve =
      keep(new SurfaceIntersection(new LineDef(&root, &along, 1.0), nullptr, nullptr, nullptr));
  HalfEdge *enter_edge = half_edge_between(cube_a, 0, 0, 2);
  HalfEdge *leave_edge = half_edge_between(cube_a, 0, 3, 1);
  ASSERT_NE(enter_edge, nullptr);
  ASSERT_NE(leave_edge, nullptr);
  CurveCurveHit *enter = record_on(enter_edge->edge, Point3(0, 0.5, 0), 0.5);
  CurveCurveHit *leave = record_on(leave_edge->edge, Point3(1, 0.5, 0), 0.5);
  // The constructor's code applies to both sides of the hit and one side is then overwritten. Here
  // that gives outside before and inside after; the second hit is the mirror image. The line
  // starts at x = -1 with unit speed, so t = 1 is x = 0 and t = 2 is x = 1.
  auto *first = new CurveSurfaceHit(1.0, enter, enter_edge, BS_INSIDE, 0);
  first->side_a.relation = BS_OUTSIDE;
  auto *second = new CurveSurfaceHit(2.0, leave, leave_edge, BS_INSIDE, 0);
  second->side_b.relation = BS_OUTSIDE;
  first->next = second;

  // Only A gets a chain. Cube B lies in the same place, but its null chain tells the call that the
  // curve crosses no boundary of B, so only A's hits can end the stretch.
  bi_cut_curve_by_faces(face_a, nullptr, face_b, nullptr, nullptr, curve, first, nullptr);

  Wire *wire = wire_body->first_wire;
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->next, nullptr);
  HalfEdge *forward = wire->first_half_edge;
  ASSERT_NE(forward, nullptr);
  Edge *edge = forward->edge;
  ASSERT_NE(edge->start_vertex, edge->end_vertex);
  EXPECT_NEAR(edge->start_vertex->point->position.x, 0.0, 1e-12);
  EXPECT_NEAR(edge->end_vertex->point->position.x, 1.0, 1e-12);
  EXPECT_EQ(enter->result_vertex, edge->start_vertex);
  EXPECT_EQ(leave->result_vertex, edge->end_vertex);
  EXPECT_EQ(forward->next, nullptr) << "an open piece is linked by the driver later";

  // The vertices name the model edges of A the curve crosses there, with their parameters.
  const IntersectionVertexAttribute *at_start = bi_vertex_attribute(edge->start_vertex);
  ASSERT_NE(at_start, nullptr);
  // The slots are crossed here too: side_b describes the place on A, and side_a stays null because
  // the point counts as interior to face B.
  EXPECT_EQ(at_start->side_b.entity, enter_edge->edge);
  EXPECT_DOUBLE_EQ(at_start->side_b.param, 0.5);
  EXPECT_EQ(at_start->side_b.hit, enter);
  EXPECT_EQ(at_start->side_a.entity, nullptr);

  // A's ring crosses face a, attached to the half-edges where it enters and leaves.
  const RingAttribute *ring = bi_ring_attribute(edge);
  ASSERT_NE(ring, nullptr);
  HalfEdge *a_forward = ring->half_edges;
  ASSERT_NE(a_forward, nullptr);
  const PairAttribute *a_left = bi_pair_attribute(a_forward);
  const PairAttribute *a_right = bi_pair_attribute(a_forward->partner);
  EXPECT_EQ(a_left->entity, face_a);
  // The two half-edges of A's pair are attached at opposite ends of the stretch: the forward one
  // to the boundary half-edge at the start, its partner to the one at the end.
  EXPECT_EQ(a_left->other_entity, enter_edge);
  EXPECT_EQ(a_left->mode, PAIR_MODE_WITH_OTHER_ENTITY);
  EXPECT_EQ(a_right->other_entity, leave_edge);
  EXPECT_EQ(bi_pair_attribute(forward)->entity, face_b);
  EXPECT_EQ(bi_pair_attribute(forward)->other_entity, nullptr);
}

TEST_F(CurveCutTest, CodeBetweenHitsComesFromTheOtherSidesMarks) {
  const Point3 root(0.0, 0.5, 0.0);
  const UnitVector3 along(Vector3(1, 0, 0));
  SurfaceIntersection *line = keep(new SurfaceIntersection(new LineDef(&root, &along, 1.0), nullptr, nullptr, nullptr));
  // Built from a point alone, with no curve, so there is no stretch between two hits that a mark
  // could classify.
  SurfaceIntersection *no_curve = keep(new SurfaceIntersection(&root, nullptr));
  struct Case {
    const char *name;
    SurfaceIntersection *curve;
    double other_t;
    int state;
    int expected;
  };
  // The hits before and after sit at t = 0.25 and 0.75, and a mark decides the code only if it
  // lies strictly between them. 0.5 qualifies; 0.8 lies past the second hit; 0.25 plus half of
  // g_resolution is within tolerance of the first and counts as being at it. Whatever fails to
  // qualify leaves the code undecided.
  const Case cases[] = {
      {"inside mark between the hits", line, 0.5, HIT_RELATION_OTHER_INSIDE, BS_INSIDE},
      {"outside mark between the hits", line, 0.5, HIT_RELATION_OTHER_OUTSIDE, BS_OUTSIDE},
      {"no mark", line, 0.5, HIT_RELATION_UNSET, BS_UNDECIDED},
      {"mark at the hit before", line, 0.25 + 0.5 * g_resolution, HIT_RELATION_OTHER_INSIDE, BS_UNDECIDED},
      {"mark beyond the hit after", line, 0.8, HIT_RELATION_OTHER_INSIDE, BS_UNDECIDED},
      {"no curve", no_curve, 0.5, HIT_RELATION_OTHER_INSIDE, BS_UNDECIDED},
  };
  for (const Case &c : cases) {
    // The rows expect the same answer for both sides, so the rule must not depend on which face
    // the mark is read for.
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE(testing::Message() << c.name << ", side " << side);
      CurveCurveHit *record = free_record(Point3(c.other_t, 0.5, 0));
      record->relation = c.state;
      CurveSurfaceHit before(0.25, free_record(Point3(0.25, 0.5, 0)), nullptr, BS_UNDECIDED, 1);
      CurveSurfaceHit after(0.75, free_record(Point3(0.75, 0.5, 0)), nullptr, BS_UNDECIDED, 1);
      auto *other = new CurveSurfaceHit(c.other_t, record, nullptr, BS_UNDECIDED, 1);
      EXPECT_EQ(bi_code_between_hits(side, &before, &after, other, face_a, face_b, c.curve), c.expected);
      delete other;
    }
  }
}

TEST_F(CurveCutTest, PieceReachingNoEdgeOnEitherSideIsOutside) {
  const Point3 root(0.0, 0.5, 0.0);
  const UnitVector3 along(Vector3(1, 0, 0));
  SurfaceIntersection *curve = keep(new SurfaceIntersection(new LineDef(&root, &along, 1.0), nullptr, nullptr, nullptr));
  auto *hit_a = new CurveSurfaceHit(0.3, free_record(Point3(0.3, 0.5, 0)), nullptr, BS_UNDECIDED, 1);
  auto *hit_b = new CurveSurfaceHit(0.6, free_record(Point3(0.6, 0.5, 0)), nullptr, BS_UNDECIDED, 1);
  BoundarySide side_a, side_b;
  side_a.face = face_a;
  side_b.face = face_b;
  // Neither hit has a half-edge, their records lie on no edge and their codes are undecided, so
  // nothing ties the piece to a boundary. The call must settle both sides as outside instead of
  // leaving them undecided. It does not consume the hits, hence the deletes below.
  bi_fill_hit_codes(&side_a, hit_a, &side_b, hit_b, curve);
  EXPECT_EQ(side_a.code, BS_OUTSIDE);
  EXPECT_EQ(side_b.code, BS_OUTSIDE);
  delete hit_a;
  delete hit_b;
}

TEST_F(CurveCutTest, StretchAlongAModelEdgeGetsOneHalfEdgePerFaceAndIsMadeOnce) {
  // The curve runs along A's edge from corner 0 to corner 1 (the x axis); the bottom face (z = 0)
  // uses that edge against the curve, the front face (y = 0) along it. Face B holds the stretch.
  const Point3 root(0.0, 0.0, 0.0);
  const UnitVector3 along(Vector3(1, 0, 0));
  HalfEdge *bottom = half_edge_between(cube_a, 0, 1, 0);
  HalfEdge *front = half_edge_between(cube_a, 2, 0, 1);
  ASSERT_NE(bottom, nullptr);
  ASSERT_NE(front, nullptr);
  Edge *model_edge = bottom->edge;
  ASSERT_EQ(front->edge, model_edge);
  // Both passes share these two records while each pass gets a fresh curve. What the first pass
  // stores in them, such as the link to the wire edge, is therefore still there when the second
  // pass meets the same stretch.
  CurveCurveHit *at_start = record_on(model_edge, Point3(0, 0, 0), 0.0);
  CurveCurveHit *at_end = record_on(model_edge, Point3(1, 0, 0), 1.0);

  struct Pass {
    Face *face;
    HalfEdge *along_edge;
    int which;  // 2: the curve runs against the face's half-edge
  };
  const Pass passes[] = {{cube_a.faces[0], bottom, 2}, {cube_a.faces[2], front, 0}};
  Edge *made = nullptr;
  for (const Pass &pass : passes) {
    SCOPED_TRACE(pass.which == 2 ? "bottom face" : "front face");
    SurfaceIntersection *curve =
        keep(new SurfaceIntersection(new LineDef(&root, &along, 1.0), nullptr, nullptr, nullptr));
    // The line starts at the origin, so t equals x and the stretch is [0, 1]. With the codes set
    // below, the curve is outside before t = 0, on the boundary between the hits, and outside
    // again after t = 1.
    auto *first = new CurveSurfaceHit(0.0, at_start, pass.along_edge, BS_ON, pass.which);
    first->side_a.relation = BS_OUTSIDE;
    auto *second = new CurveSurfaceHit(1.0, at_end, pass.along_edge, BS_ON, pass.which);
    second->side_b.relation = BS_OUTSIDE;
    first->next = second;
    bi_cut_curve_by_faces(pass.face, nullptr, face_b, nullptr, nullptr, curve, first, nullptr);

    ASSERT_NE(wire_body->first_wire, nullptr);
    EXPECT_EQ(wire_body->first_wire->next, nullptr) << "the stretch met again makes no second edge";
    Edge *edge = wire_body->first_wire->first_half_edge->edge;
    // Remembers the edge of the first pass, so the second pass is compared by identity and not
    // just by the number of wires.
    if (made == nullptr) made = edge;
    EXPECT_EQ(edge, made);
    EXPECT_EQ(at_start->link, edge) << "the model edge's hit names the wire edge that starts there";
    EXPECT_EQ(at_start->link_flag, 0) << "the wire edge runs along the model edge";
  }

  const RingAttribute *ring = bi_ring_attribute(made);
  ASSERT_NE(ring, nullptr);
  // The stretch lies on an edge of A and not inside one of its faces, so the ring names the model
  // edge here where the earlier tests found face A.
  EXPECT_EQ(ring->entity_b, model_edge);
  EXPECT_EQ(ring->flag_b, 0);
  EXPECT_EQ(ring->entity_a, face_b);
  // One half-edge per face of the model edge, each attached to that face's half-edge; the codes
  // of each face were set by the pass that crossed it (left 1 along the sense, right 2 against).
  int seen = 0;
  HalfEdge *half_edge = ring->half_edges;
  // Follows partner links round the ring until it is back at the start. The bound of 4 stops the
  // walk if the links never return there, and seen then shows whether both faces were met exactly
  // once.
  for (int i = 0; i < 4 && half_edge != nullptr; ++i) {
    const PairAttribute *pair = bi_pair_attribute(half_edge);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->mode, 0);
    if (pair->entity == cube_a.faces[0]) {
      EXPECT_EQ(pair->other_entity, bottom);
      EXPECT_EQ(half_edge->sense, 1);
      EXPECT_EQ(pair->relation, 2);
      ++seen;
    } else if (pair->entity == cube_a.faces[2]) {
      EXPECT_EQ(pair->other_entity, front);
      EXPECT_EQ(half_edge->sense, 0);
      EXPECT_EQ(pair->relation, 1);
      ++seen;
    }
    half_edge = half_edge->partner;
    if (half_edge == ring->half_edges) break;
  }
  EXPECT_EQ(seen, 2);
}

TEST_F(CurveCutTest, PointEdgeOfAnEarlierContactGivesWayToTheFirstRealEdge) {
  // An earlier contact left a point edge at (0, 0.5, 0), in a wire of its own.
  auto *contact = new Vertex(new PointEntity(Point3(0, 0.5, 0)));
  // A point edge has no curve and the same vertex at both ends. Its wire is put together by hand,
  // so the links from body to wire, wire to body and half-edges to wire all have to be set here.
  auto *point_edge = new Edge(contact, contact, nullptr, 0);
  auto *point_forward = new HalfEdge(point_edge, 0, nullptr, nullptr);
  auto *point_backward = new HalfEdge(point_edge, 1, nullptr, nullptr);
  auto *old_wire = new Wire(point_forward, nullptr);
  wire_body->set_first_wire(old_wire);
  old_wire->set_body(wire_body);
  point_forward->set_wire(old_wire);
  point_backward->set_wire(old_wire);
  new RingAttribute(point_edge, nullptr);

  const Point3 root(-1.0, 0.5, 0.0);
  const UnitVector3 along(Vector3(1, 0, 0));
  SurfaceIntersection *curve =
      keep(new SurfaceIntersection(new LineDef(&root, &along, 1.0), nullptr, nullptr, nullptr));
  HalfEdge *enter_edge = half_edge_between(cube_a, 0, 0, 2);
  HalfEdge *leave_edge = half_edge_between(cube_a, 0, 3, 1);
  CurveCurveHit *enter = record_on(enter_edge->edge, Point3(0, 0.5, 0), 0.5);
  // Presets the vertex that belongs to this hit. The cut has to start its new edge at contact and
  // not create a second vertex at (0, 0.5, 0).
  enter->result_vertex = contact;
  CurveCurveHit *leave = record_on(leave_edge->edge, Point3(1, 0.5, 0), 0.5);
  auto *first = new CurveSurfaceHit(1.0, enter, enter_edge, BS_INSIDE, 0);
  first->side_a.relation = BS_OUTSIDE;
  auto *second = new CurveSurfaceHit(2.0, leave, leave_edge, BS_INSIDE, 0);
  second->side_b.relation = BS_OUTSIDE;
  first->next = second;

  // Both counts are taken after all the setup, so any difference afterwards comes from the call
  // alone.
  const long edges_before = topology_pool_live_count(Edge::s_pool);
  const long half_edges_before = topology_pool_live_count(HalfEdge::s_pool);
  bi_cut_curve_by_faces(face_a, nullptr, face_b, nullptr, nullptr, curve, first, nullptr);

  // One wire edge made, the point edge and its own two half-edges lost; the new edge brings two
  // half-edges for each body.
  EXPECT_EQ(topology_pool_live_count(Edge::s_pool), edges_before);
  EXPECT_EQ(topology_pool_live_count(HalfEdge::s_pool), half_edges_before - 2 + 4);
  // The vertex must have dropped the point edge from its list and taken up the new one, leaving
  // exactly one entry.
  ASSERT_EQ(contact->edge_count(), 1);
  Edge *real = contact->edge(0);
  EXPECT_NE(real, point_edge);
  EXPECT_EQ(real->start_vertex, contact);
  EXPECT_NE(real->curve, nullptr);
  EXPECT_EQ(old_wire->first_half_edge, nullptr) << "the emptied wire is left for the driver to unlink";
  // The new wire stands ahead of the emptied one in the body's list, so first_wire leads to the
  // new edge.
  EXPECT_EQ(wire_body->first_wire->first_half_edge->edge, real);
}

TEST_F(CurveCutTest, MergeRefusesHitsThatBreakTheSidesCode) {
  const Point3 root(-1.0, 0.5, 0.0);
  const UnitVector3 along(Vector3(1, 0, 0));
  SurfaceIntersection *curve =
      keep(new SurfaceIntersection(new LineDef(&root, &along, 1.0), nullptr, nullptr, nullptr));
  HalfEdge *enter_edge = half_edge_between(cube_a, 0, 0, 2);
  struct Case {
    const char *name;
    int side_code;
    int before, after;
    bool with_half_edge;
  };
  // A hit's code before it must agree with the code the side already has. In the first row the
  // side is outside but the hit claims inside. In the second row the codes agree (outside,
  // outside), but after the hit the curve runs on an edge and no half-edge says which one. Both
  // raise the same code.
  const Case cases[] = {
      {"inside after outside without a crossing", BS_OUTSIDE, BS_INSIDE, BS_INSIDE, true},
      {"along an edge without a half-edge to follow", BS_OUTSIDE, BS_OUTSIDE, BS_ON, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurveCurveHit *record = record_on(enter_edge->edge, Point3(0, 0.5, 0), 0.5);
    auto *hit = new CurveSurfaceHit(1.0, record, c.with_half_edge ? enter_edge : nullptr, c.before, 0);
    hit->side_b.relation = c.after;
    // Ends the stretch at t = 2, so the bad hit at t = 1 is followed by a real piece of curve. B
    // has no hits and stays inside, which leaves A as the only source of the error.
    auto *after = new CurveSurfaceHit(2.0, record_on(enter_edge->edge, Point3(1, 0.5, 0), 0.5), nullptr, BS_ON, 0);
    hit->next = after;
    BoundarySide side_a, side_b;
    side_a.face = face_a;
    side_a.code = c.side_code;
    side_b.face = face_b;
    side_b.code = BS_INSIDE;
    EXPECT_EQ(raised_code([&] { bi_merge_hit_lists(face_a, nullptr, &side_a, face_b, nullptr, &side_b, curve, hit, nullptr); }),
              MSG_BOOL_HIT_CODE_DISCONTINUOUS);
    EXPECT_EQ(wire_body->first_wire, nullptr);
  }
}

TEST_F(CurveCutTest, ManyStretchesAndAZeroLengthPairMakeAnEdgePerInsideStretch) {
  // The line y = 0.5 crosses face A's boundary at t = 1 ... 6; face B's boundary touches it twice
  // at t = 5. The walk returns passed hits to their pool and copies A's last hit for the
  // zero-length stretch (outside on both sides), so the copy takes the place of a hit freed earlier
  // in the walk.
  const Point3 root(0.0, 0.5, 0.0);
  const UnitVector3 along(Vector3(1, 0, 0));
  SurfaceIntersection *curve =
      keep(new SurfaceIntersection(new LineDef(&root, &along, 1.0), nullptr, nullptr, nullptr));
  Edge *edge_a = cube_a.edges[0];
  Edge *edge_b = cube_b.edges[0];
  CurveSurfaceHit *hits_a = nullptr, **tail = &hits_a;
  for (int i = 1; i <= 6; ++i) {
    // Odd parameters enter A and even ones leave it, so the codes chain without a break: outside
    // up to 1, inside to 2, outside to 3, and so on until A is left at 6. Appending through tail
    // keeps the chain in ascending order, as the walk needs.
    const bool entering = i % 2 == 1;
    auto *hit = new CurveSurfaceHit(i, record_on(edge_a, Point3(i, 0.5, 0), 0.1 * i), nullptr,
                                    entering ? BS_OUTSIDE : BS_INSIDE, 0);
    hit->side_b.relation = entering ? BS_INSIDE : BS_OUTSIDE;
    *tail = hit;
    tail = &hit->next;
  }
  // Both touches have the same parameter and are inside before and after, so B never changes its
  // code and the stretch between them has length zero. They coincide with A's entry at t = 5.
  auto *touch = new CurveSurfaceHit(5, record_on(edge_b, Point3(5, 0.5, 0), 0.5), nullptr, BS_INSIDE, 0);
  touch->next = new CurveSurfaceHit(5, record_on(edge_b, Point3(5, 0.5, 0), 0.5), nullptr, BS_INSIDE, 0);
  BoundarySide side_a, side_b;
  side_a.face = face_a;
  side_a.code = BS_OUTSIDE;
  side_b.face = face_b;
  side_b.code = BS_INSIDE;
  // The codes set above describe the curve before the first hit. The call takes over both chains,
  // so hits_a and touch must not be read afterwards.
  bi_merge_hit_lists(face_a, nullptr, &side_a, face_b, nullptr, &side_b, curve, hits_a, touch);

  // Inside A: [1, 2], [3, 4] and [5, 6], each its own wire.
  std::vector<double> starts;
  // The line starts at x = 0 with unit speed, so each start position equals its curve parameter.
  // The cap of 16 ends the walk if the wire list is cyclic.
  for (Wire *wire = wire_body->first_wire; wire != nullptr && starts.size() < 16; wire = wire->next)
    starts.push_back(wire->first_half_edge->edge->start_vertex->point->position.x);
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<double>{1, 3, 5}));
}

TEST_F(CurveCutTest, ClosedCurveCrossingFaceAKeepsTheArcInsideIt) {
  // A circle of radius 1/4 about (1, 1/2) crosses A's edge x = 1 at t = pi/2, where it enters the
  // bottom face, and at t = 3 pi/2, where it leaves; face B holds the whole circle.
  const Point3 centre(1.0, 0.5, 0.0);
  const UnitVector3 normal(Vector3(0, 0, 1));
  const Vector3 major(0.25, 0, 0);
  SurfaceIntersection *curve = keep(new SurfaceIntersection(new EllipseDef(&centre, &normal, &major, 1.0), nullptr,
                                                            nullptr, nullptr));
  HalfEdge *boundary = half_edge_between(cube_a, 0, 3, 1);
  ASSERT_NE(boundary, nullptr);
  const double pi = std::numbers::pi;
  // At parameter t the circle is at (1 + 0.25 cos t, 0.5 + 0.25 sin t), so pi/2 gives (1, 0.75)
  // and 3 pi/2 gives (1, 0.25). Between them x is below 1, inside the face. Both hits lie on the
  // same model edge, at edge parameters 0.25 and 0.75.
  auto *enter = new CurveSurfaceHit(pi / 2, record_on(boundary->edge, Point3(1, 0.75, 0), 0.25), boundary,
                                    BS_INSIDE, 0);
  enter->side_a.relation = BS_OUTSIDE;
  auto *leave = new CurveSurfaceHit(3 * pi / 2, record_on(boundary->edge, Point3(1, 0.25, 0), 0.75), boundary,
                                    BS_INSIDE, 0);
  leave->side_b.relation = BS_OUTSIDE;
  enter->next = leave;
  // The other arc, from 3 pi/2 through the end of the period to pi/2, is outside A by the codes at
  // both of its ends and must not become an edge.
  bi_cut_curve_by_faces(face_a, nullptr, face_b, nullptr, nullptr, curve, enter, nullptr);

  Wire *wire = wire_body->first_wire;
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->next, nullptr) << "the arc outside A makes nothing";
  Edge *edge = wire->first_half_edge->edge;
  EXPECT_NEAR(edge->start_vertex->point->position.y, 0.75, 1e-12);
  EXPECT_NEAR(edge->end_vertex->point->position.y, 0.25, 1e-12);
  ASSERT_NE(edge->curve, nullptr);
  Interval range;
  edge->param_range(&range);
  EXPECT_NEAR(range.high - range.low, pi, 1e-9);
  Point3 middle;
  // Both arcs have the same end points and the same length pi, so only an inner point tells them
  // apart: the middle of the wanted arc is at t = pi with x = 0.75, that of the other at x = 1.25.
  edge->curve->definition()->point_at(&middle, 0.5 * (range.low + range.high), 0, 0);
  EXPECT_NEAR(middle.x, 0.75, 1e-9) << "the edge is the half of the circle inside face A";
}

}  // namespace
