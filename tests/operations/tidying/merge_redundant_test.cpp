/*
 * Checks the removal of edges and vertices that a model does not need, by running merge_edge,
 * merge_vertex and merge_in_object on small built bodies. Each result is read back in several
 * ways: count_body walks what the body still reaches, the pool live counts tell whether an entity
 * was really freed, and the caller's vertex list shows which ends were reported or dropped. Where
 * a merge must be refused, topology dumps or counts show that the model is unchanged. The
 * keep-second options are global, so a test that sets one puts it back to 0 before its next
 * assertion.
 */
#include "operations/tidying/merge_redundant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/param_curve_entity.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/settings/named_option.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/tidying/merge_redundant_fixtures.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using namespace merge_redundant_fixture;
using namespace topology_construction;
using MergeRedundantTest = RolledBackStepTest;

// A negative index means absent, so an object at index 0 counts as listed.
bool listed(ObjectList &list, ModelObject *object) { return list.index_of(object) >= 0; }

// Every loop closes and every edge of two half-edges has them in opposite senses.
void expect_sound(const Body *body) {
  const BodyCounts counts = count_body(body);
  for (Loop *loop : counts.loop_list) EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
  for (Edge *edge : counts.edges) {
    // An edge with a single use has no partner to compare with, and with three or more uses
    // neighbours in the ring may share a sense, so the rule is tested for exactly two.
    if (partner_count(edge) != 2) continue;
    EXPECT_NE(edge->half_edge->sense, edge->half_edge->partner->sense);
  }
}

TEST_F(MergeRedundantTest, CoplanarFacesMergeIntoOneLoop) {
  Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
  // Both squares use edge 1-4, one half-edge each. Removing it takes the 4 + 4 half-edges down to
  // 6 and joins the two loops into one.
  Edge *shared = m.edge(1, 4);
  ObjectList vertices;
  // Counted after the build, so that the differences below measure the merge alone.
  const long faces = topology_pool_live_count(Face::s_pool), edges = topology_pool_live_count(Edge::s_pool);
  ASSERT_EQ(merge_edge(shared, &vertices, nullptr), 1);
  const BodyCounts counts = count_body(m.body);
  // Fatal on failure, because the single entry of face_list is read next.
  ASSERT_EQ(counts.faces, 1);
  EXPECT_EQ(counts.loops, 1);
  EXPECT_EQ(counts.half_edges, 6);
  EXPECT_EQ(counts.face_list[0], m.faces[0]) << "without a compare function the first face survives";
  EXPECT_EQ(topology_pool_live_count(Face::s_pool), faces - 1);
  EXPECT_EQ(topology_pool_live_count(Edge::s_pool), edges - 1);
  // The ends of the removed edge outlive it and are put on the caller's list, which lets a caller
  // try a vertex merge on them afterwards.
  EXPECT_TRUE(listed(vertices, m.vertices[1]));
  EXPECT_TRUE(listed(vertices, m.vertices[4]));
  expect_sound(m.body);
}

TEST_F(MergeRedundantTest, TheSecondFaceSurvivesWhenAskedFor) {
  struct Case {
    const char *name;
    FaceCompare compare;
    int option;
    int survivor;
  };
  // A compare function outranks the option: the second case has the option on and still keeps face
  // 0, the third has it off and still keeps face 1. A non-zero answer keeps the first face, 0 the
  // second. The option decides only when there is no function.
  const Case cases[] = {
      {"option on", nullptr, 1, 1},
      {"compare keeps the first", [](Face *, Face *) { return 1; }, 1, 0},
      {"compare keeps the second", [](Face *, Face *) { return 0; }, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
    opt_merge_keep_second_face.set_int(c.option);
    const int merged = merge_edge(m.edge(1, 4), nullptr, c.compare);
    // Reset before the assertion, since a failed ASSERT returns from the test at once and would
    // leave the option on for the tests that follow.
    opt_merge_keep_second_face.set_int(0);
    ASSERT_EQ(merged, 1);
    const BodyCounts counts = count_body(m.body);
    ASSERT_EQ(counts.faces, 1);
    EXPECT_EQ(counts.face_list[0], m.faces[c.survivor == 0 ? 0 : 1]);
    EXPECT_EQ(counts.half_edges, 6);
    expect_sound(m.body);
  }
}

TEST_F(MergeRedundantTest, FacesOnOppositePlanesStay) {
  Model m = build(TWO_SQUARES, TWO_SQUARE_FACES, {false, true});
  // The dump is compared as well as the result, because a refused merge must not leave partial
  // changes behind.
  const std::vector<std::string> before = topology_dump(m.body);
  EXPECT_EQ(merge_edge(m.edge(1, 4), nullptr, nullptr), 0);
  EXPECT_EQ(topology_dump(m.body), before);
}

// A square 0-1-2-3 with a spur from corner 2 to a vertex 4 inside it.
TEST_F(MergeRedundantTest, ASpurGoesWithItsTipOrLeavesAPointLoop) {
  // Both half-edges of the spur lie in the same loop, so no faces are joined here. What happens to
  // the tip depends on whether something else still uses it.
  for (const bool tip_has_other_edge : {false, true}) {
    SCOPED_TRACE(tip_has_other_edge ? "tip with another edge" : "bare tip");
    Model m = build(SPUR_SQUARE, SPUR_SQUARE_FACES);
    Vertex *tip = m.vertices[4];
    if (tip_has_other_edge) {
      const Point3 outside(1, 1, 5);
      Vertex *other = new Vertex(new PointEntity(outside));
      // The extra edge has no half-edge and does not touch the face. It only gives the tip a
      // second user, which is enough to keep the vertex alive.
      tip->add_edge(new Edge(tip, other, line_between(m.points[4], outside), 0));
    }
    // Taken after the extra vertex is made, so that the expected counts hold for both passes.
    const long vertices = topology_pool_live_count(Vertex::s_pool);
    ObjectList list;
    // Listed beforehand, so that the merge has an entry to take out when it deletes the tip.
    list.add(tip);
    ASSERT_EQ(merge_edge(m.edge(2, 4), &list, nullptr), 1);
    const BodyCounts counts = count_body(m.body);
    EXPECT_TRUE(ring_is_closed(m.faces[0]->first_loop->first_half_edge));
    if (tip_has_other_edge) {
      EXPECT_EQ(counts.loops, 2) << "the tip stays as a point loop";
      EXPECT_EQ(topology_pool_live_count(Vertex::s_pool), vertices);
      // The new point loop stands in front of the square's loop. It is a ring of one half-edge
      // whose next is itself, on an edge without a curve that starts at the tip.
      Loop *point_loop = m.faces[0]->first_loop;
      ASSERT_NE(point_loop->first_half_edge, nullptr);
      EXPECT_EQ(point_loop->first_half_edge->next, point_loop->first_half_edge);
      EXPECT_EQ(point_loop->first_half_edge->edge->start_vertex, tip);
      EXPECT_EQ(point_loop->first_half_edge->edge->curve, nullptr);
    } else {
      EXPECT_EQ(counts.loops, 1);
      EXPECT_EQ(topology_pool_live_count(Vertex::s_pool), vertices - 1);
      EXPECT_FALSE(listed(list, tip)) << "a lost vertex leaves the list";
    }
    // The square with its spur has 4 + 2 half-edges and loses the two of the spur. A kept tip
    // brings one more for its point loop, which is subtracted so that both passes expect 4.
    EXPECT_EQ(count_body(m.body).half_edges - (tip_has_other_edge ? 1 : 0), 4);
  }
}

// A square ring 0-1-2-3 around a square hole 4-5-6-7 bounded by one loop through the bridge 0-4:
// removing the bridge leaves the face with an outer and an inner loop.
TEST_F(MergeRedundantTest, ABridgeSplitsItsLoopInTwo) {
  Model m = build(BRIDGED_RING, BRIDGED_RING_FACES);
  ObjectList vertices;
  // The single loop runs through 4 outer, 4 inner and 2 bridge half-edges. Without the bridge 8
  // remain, in two rings of 4.
  ASSERT_EQ(merge_edge(m.edge(0, 4), &vertices, nullptr), 1);
  const BodyCounts counts = count_body(m.body);
  ASSERT_EQ(counts.loops, 2);
  EXPECT_EQ(counts.half_edges, 8);
  for (Loop *loop : counts.loop_list) {
    EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
    EXPECT_EQ(ring_of(loop->first_half_edge).size(), 4u);
    // One of the two rings needs a new loop, and each half-edge in it has to point to that loop
    // rather than to the one it came from.
    for (HalfEdge *member : ring_of(loop->first_half_edge)) EXPECT_EQ(member->loop(), loop);
  }
  EXPECT_TRUE(listed(vertices, m.vertices[0]));
  EXPECT_TRUE(listed(vertices, m.vertices[4]));
}

// A closed bridge: the loop of a square runs from corner 0 round a closed edge E, round a second
// closed edge G, and back along E. Removing E leaves the square's ring and G's ring, each in a
// loop of the face.
TEST_F(MergeRedundantTest, AClosedBridgeGivesItsSecondRingALoopOfTheFace) {
  ClosedBridge fixture = closed_bridge();
  Model &m = fixture.model;
  Vertex *corner = m.vertices[0];
  Edge *bridge = fixture.bridge;
  HalfEdge *g = fixture.inner, *after = fixture.after;
  ObjectList vertices;
  ASSERT_EQ(merge_edge(bridge, &vertices, nullptr), 1);
  const BodyCounts counts = count_body(m.body);
  ASSERT_EQ(counts.loops, 2);
  for (Loop *each : counts.loop_list) {
    EXPECT_TRUE(ring_is_closed(each->first_half_edge));
    for (HalfEdge *member : ring_of(each->first_half_edge)) EXPECT_EQ(member->loop(), each);
  }
  // G is closed, so its one half-edge makes a whole ring by itself.
  EXPECT_EQ(g->next, g);
  EXPECT_EQ(g->loop()->face, m.faces[0]);
  EXPECT_EQ(ring_of(after).size(), 4u);
  // The bridge is closed as well and starts and ends at the corner, so there is just this one
  // vertex to report.
  EXPECT_TRUE(listed(vertices, corner));
}

// A triangle on a cone of half-angle 45 degrees with its apex at the origin, and a spur from a
// base corner to the apex: the tip is a singular point, so it stays as a point loop.
TEST_F(MergeRedundantTest, ASpurTipAtAConeApexStays) {
  Model m = spur_to_cone_apex();
  const long vertices = topology_pool_live_count(Vertex::s_pool);
  ASSERT_EQ(merge_edge(m.edge(0, 2), nullptr, nullptr), 1);
  // A bare tip on a plane is deleted with its spur, but here the count must not drop although no
  // other edge uses the apex.
  EXPECT_EQ(topology_pool_live_count(Vertex::s_pool), vertices);
  Loop *point_loop = m.faces[0]->first_loop;
  // A following loop shows that the point loop was put in front of the triangle's own loop, which
  // is still there.
  ASSERT_NE(point_loop->next, nullptr);
  EXPECT_EQ(point_loop->first_half_edge->edge->start_vertex, m.vertices[2]);
  EXPECT_EQ(point_loop->first_half_edge->next, point_loop->first_half_edge);
}

TEST_F(MergeRedundantTest, APointLoopOnAPlaneGoes) {
  Model m = build({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}});
  Vertex *lone = new Vertex(new PointEntity(Point3(1, 1, 0)));
  face_add_point_loop(m.faces[0], lone);
  // The added point loop becomes the first loop of the face, so its edge is found here.
  Edge *point_edge = m.faces[0]->first_loop->first_half_edge->edge;
  EXPECT_EQ(count_body(m.body).loops, 2);
  const long vertices = topology_pool_live_count(Vertex::s_pool);
  ObjectList list;
  list.add(lone);
  // Merging the edge of a point loop removes the loop, the vertex and the vertex's entry in the
  // list together.
  ASSERT_EQ(merge_edge(point_edge, &list, nullptr), 1);
  EXPECT_EQ(count_body(m.body).loops, 1);
  EXPECT_EQ(topology_pool_live_count(Vertex::s_pool), vertices - 1);
  EXPECT_FALSE(listed(list, lone));
}

TEST_F(MergeRedundantTest, AVertexBetweenCollinearEdgesFusesThem) {
  for (const int keep_second : {0, 1}) {
    SCOPED_TRACE(keep_second);
    Model m = build(SPLIT_SIDE, SPLIT_SIDE_FACES);
    Edge *first = m.edge(0, 1), *second = m.edge(1, 2);
    // The option speaks of a first and a second edge, and the first is the one the vertex lists
    // first. If this order changed, the expected survivor below would be the wrong one.
    ASSERT_EQ(m.vertices[1]->edge(0), first) << "the vertex lists the edge of the first face";
    opt_merge_keep_second_edge.set_int(keep_second);
    const int merged = merge_vertex(m.vertices[1], nullptr);
    opt_merge_keep_second_edge.set_int(0);
    ASSERT_EQ(merged, 1);
    Edge *kept = keep_second != 0 ? second : first;
    const BodyCounts counts = count_body(m.body);
    // Fusing takes away one edge and one vertex. The kept edge has two uses and the six others one
    // each, which gives the 8 half-edges.
    EXPECT_EQ(counts.edges.size(), 7u);
    EXPECT_EQ(counts.vertices.size(), 6u);
    EXPECT_EQ(counts.half_edges, 8);
    // Compared by address: one of the two edges is extended, not replaced by a new one.
    ASSERT_NE(std::find(counts.edges.begin(), counts.edges.end(), kept), counts.edges.end());
    // Either way the result spans 0 to 2. The first edge gets a new end vertex, the second a new
    // start vertex.
    EXPECT_EQ(kept->start_vertex, m.vertices[0]) << "the survivor runs from the far vertex of the other";
    EXPECT_EQ(kept->end_vertex, m.vertices[2]);
    EXPECT_EQ(partner_count(kept), 2);
    expect_sound(m.body);
  }
}

TEST_F(MergeRedundantTest, VerticesThatJoinUnlikeEdgesStay) {
  {
    SCOPED_TRACE("a line and an arc");
    // A quarter disc: line 0-1, the arc from 1 to 2 about the origin, line 2-0.
    Model m = build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    const Point3 centre(0, 0, 0);
    const UnitVector3 up(0, 0, 1);
    const Vector3 major(1, 0, 0);
    // A major axis of length 1 with ratio 1.0 gives the unit circle, which passes through vertices
    // 1 and 2, so the edge still fits its ends and only the kind of curve differs.
    m.edge(1, 2)->set_curve(new EllipseCurve(&centre, &up, &major, 1.0));
    EXPECT_EQ(merge_vertex(m.vertices[1], nullptr), 0);
  }
  {
    SCOPED_TRACE("edges used by different numbers of faces");
    Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
    // Edge 0-1 bounds one square while edge 1-4 at the same vertex is used by both.
    ASSERT_EQ(m.vertices[1]->edge(0), m.edge(0, 1));
    EXPECT_EQ(merge_vertex(m.vertices[1], nullptr), 0);
  }
  {
    SCOPED_TRACE("a parameter curve");
    Model m = build(SPLIT_SIDE, SPLIT_SIDE_FACES);
    // The same vertex fuses in the test above. A parameter curve on a single half-edge is enough
    // to keep the two edges apart.
    m.edge(1, 2)->half_edge->set_param_curve(new ParamCurveEntity());
    const std::vector<std::string> before = topology_dump(m.body);
    EXPECT_EQ(merge_vertex(m.vertices[1], nullptr), 0);
    EXPECT_EQ(topology_dump(m.body), before);
  }
}

// A 2 x 1 x 1 box whose four long sides are each two unit squares.
TEST_F(MergeRedundantTest, MergingInABoxLeavesSixFaces) {
  Model m = long_box();
  expect_sound(m.body);
  // Closes the build as a step of its own, so that the later rollback undoes the merge and not the
  // box.
  change_step_end(1, 0);
  const std::vector<std::string> before = topology_dump(m.body);
  change_step_begin(0);

  // The box starts with 10 faces, 20 edges and 12 vertices. Merging the halves of the four long
  // sides removes 4 edges and 4 faces, and the 4 vertices left in the middle of the long edges
  // then fuse, which leaves 6, 12 and 8.
  merge_in_object(m.body, nullptr, nullptr);
  const BodyCounts counts = count_body(m.body);
  EXPECT_EQ(counts.faces, 6);
  EXPECT_EQ(counts.edges.size(), 12u);
  EXPECT_EQ(counts.vertices.size(), 8u);
  EXPECT_EQ(counts.loops, 6);
  // V - E + F - (L - F) = 2 (S - G) for one shell without handles.
  EXPECT_EQ(static_cast<int>(counts.vertices.size()) - static_cast<int>(counts.edges.size()) + counts.faces -
                (counts.loops - counts.faces),
            2);
  expect_sound(m.body);

  change_step_end(0, 1);
  EXPECT_EQ(topology_dump(m.body), before) << "rolling back gives the model as it was";
  // Opens a step again, because the test was entered with one open.
  change_step_begin(0);
}

TEST_F(MergeRedundantTest, MergingInOneObject) {
  {
    SCOPED_TRACE("a vertex runs the vertex merge only");
    Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
    // Vertex 4 is an end of the mergeable edge 1-4, yet both faces stay: a vertex argument does
    // not lead on to its edges.
    merge_in_object(m.vertices[4], nullptr, nullptr);
    EXPECT_EQ(count_body(m.body).faces, 2);
  }
  {
    SCOPED_TRACE("an edge");
    Model m = build(TWO_SQUARES, TWO_SQUARE_FACES);
    // Of the 7 edges the shared one goes first, then vertices 1 and 4 each fuse two collinear
    // edges: 7 - 1 - 2 = 4.
    merge_in_object(m.edge(1, 4), nullptr, nullptr);
    const BodyCounts counts = count_body(m.body);
    EXPECT_EQ(counts.faces, 1);
    EXPECT_EQ(counts.edges.size(), 4u) << "the vertices at the removed edge's ends fuse their edges";
    EXPECT_EQ(counts.vertices.size(), 4u);
  }
  {
    SCOPED_TRACE("a wire body");
    // The middle vertex lies between collinear edges, the case that fuses in a face, but in a wire
    // body it has to stay.
    Body *wire_body = polyline_body({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);
    const std::vector<std::string> before = topology_dump(wire_body);
    merge_in_object(wire_body, nullptr, nullptr);
    EXPECT_EQ(topology_dump(wire_body), before);
  }
}

}  // namespace
