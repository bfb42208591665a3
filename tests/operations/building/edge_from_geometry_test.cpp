/*
 * Exercises joining two half-edges with a new edge and growing a spur after one half-edge, on
 * small sheets, wires and a cube. The same join call has different outcomes: within one loop it
 * splits the face, between two loops it merges them, at vertices closer than the resolution it
 * only merges the vertices, and some pairs it refuses by raising a code. Each test picks
 * half-edges by their start corner, makes the call, then checks links, loop membership and totals.
 * The counts are snapshots of a body, so they are taken again after each change.
 */
#include "operations/building/edge_from_geometry.h"

#include <gtest/gtest.h>

#include "geometry/entities/plane_surface.h"
#include "model/objects/object_list.h"
#include "model/topology/topology_walk.h"
#include "model/topology/wire.h"
#include "operations/building/loops_from_edges.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using namespace topology_construction;
using EdgeFromGeometryTest = RolledBackStepTest;

// A one-face sheet through the corners (one-sided), its loop running in corner order.
Body *sheet_through(const std::vector<Point3> &corners) {
  // The same body is handed on throughout: the wire ring built here is turned into the loop of a
  // face in place, so callers look the loop up by counting the returned body.
  Body *body = polyline_body(corners, true);
  ObjectList faces;
  sheet_from_wire_loops(body, nullptr, &faces);
  return body;
}

// Walks the ring from the loop's first half-edge and compares x and y exactly, ignoring z. Exact
// comparison is what lets a test tell apart two corners half a resolution apart. A null return
// means no member starts there, which also serves to tell an outer loop from a hole.
HalfEdge *half_edge_from(Loop *loop, const Point3 &start) {
  for (HalfEdge *member : ring_of(loop->first_half_edge))
    if (member->start_vertex()->point->position.x == start.x && member->start_vertex()->point->position.y == start.y)
      return member;
  return nullptr;
}

// Gives a fresh surface on each call, so a test can recognise it later by its address.
SurfaceEntity *z_plane() {
  const Point3 origin(0, 0, 0);
  const UnitVector3 up(0, 0, 1);
  return new PlaneSurface(&origin, &up);
}

TEST_F(EdgeFromGeometryTest, JoiningAcrossTheSquaresLoopSplitsItsFace) {
  Body *body = sheet_through(SQUARE);
  Loop *loop = count_body(body).loop_list[0];
  HalfEdge *first = half_edge_from(loop, SQUARE[0]);  // ends at (1, 0)
  HalfEdge *second = half_edge_from(loop, SQUARE[3]);  // starts at (0, 1)
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  SurfaceEntity *plane = z_plane();
  // The new edge runs from the end of first, (1, 0), to the start of second, (0, 1), so the line
  // has to be given in that direction.
  HalfEdge *result = join_half_edges(first, second, line_between(SQUARE[1], SQUARE[3]), plane, nullptr, nullptr, 1);
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 2);
  // The square's four edges and the diagonal.
  EXPECT_EQ(counts.edges.size(), 5u);
  EXPECT_EQ(first->next, result);
  EXPECT_EQ(result->next, second);
  ASSERT_NE(result->partner, nullptr);
  HalfEdge *back = result->partner;
  // The backward half-edge stays in the old loop and the forward one goes to the new face, so the
  // loop pointer taken before the join remains usable.
  EXPECT_EQ(back->loop(), loop);
  EXPECT_EQ(loop->first_half_edge, back);
  // The new face, at the head of the shell's faces, holds the ring through the new half-edge.
  Face *made = counts.face_list[0];
  // The surface passed in is used as it is by the new face, not replaced by a copy.
  EXPECT_EQ(made->surface, plane);
  EXPECT_EQ(result->loop()->face, made);
  // The diagonal cuts the ring of four into two triangles: first, result and second on one side,
  // the backward half-edge and the other two sides on the other.
  EXPECT_EQ(ring_of(result).size(), 3u);
  EXPECT_EQ(ring_of(back).size(), 3u);
  for (Loop *each : counts.loop_list) {
    EXPECT_TRUE(ring_is_closed(each->first_half_edge));
    for (HalfEdge *member : ring_of(each->first_half_edge)) EXPECT_EQ(member->loop(), each);
  }
}

TEST_F(EdgeFromGeometryTest, JoiningAtOneVertexOfOneLoopMakesAClosedEdge) {
  Body *body = sheet_through(SQUARE);
  Loop *loop = count_body(body).loop_list[0];
  HalfEdge *first = half_edge_from(loop, SQUARE[0]);
  HalfEdge *second = first->next;
  // Since second directly follows first, the end of one and the start of the other are the same
  // vertex, and a null curve is passed because there is no distance to span.
  HalfEdge *result = join_half_edges(first, second, nullptr, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(result->start_vertex(), result->end_vertex());
  HalfEdge *back = result->partner;
  EXPECT_EQ(back->next, back);
  EXPECT_EQ(back->previous, back);
  EXPECT_EQ(loop->first_half_edge, back) << "the old loop keeps only the backward half-edge";
  // All four sides of the square plus the forward half-edge move to the new loop.
  EXPECT_EQ(ring_of(result).size(), 5u);
  EXPECT_EQ(count_body(body).faces, 2);
}

TEST_F(EdgeFromGeometryTest, VerticesCloserThanTheResolutionMergeWithoutAnEdge) {
  // Half the resolution keeps corners 1 and 2 distinct as coordinates but coincident for the join.
  const double gap = 0.5 * g_resolution;
  const std::vector<Point3> corners = {{0, 0, 0}, {1, 0, 0}, {1, gap, 0}, {1, 1, 0}, {0, 1, 0}};
  for (bool two_sided : {false, true}) {
    SCOPED_TRACE(two_sided);
    Body *body = sheet_through(corners);
    ObjectList faces;
    if (two_sided) cover_free_boundaries(body, nullptr, &faces);
    const BodyCounts before = count_body(body);
    // The sheet's own face comes last in the shell, after the covering face.
    Loop *loop = before.loop_list.back();
    HalfEdge *first = half_edge_from(loop, corners[0]);
    HalfEdge *second = half_edge_from(loop, corners[2]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Taken before the join, because the vertex at the start of second is the one that survives
    // and first is moved to end there.
    Vertex *kept = second->start_vertex();
    // The pool counts live edges wherever they are, so an edge made but not linked into the body
    // would show up too.
    const long edges_before = topology_pool_live_count(Edge::s_pool);
    HalfEdge *result = join_half_edges(first, second, nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(result, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->previous, first);
    EXPECT_EQ(first->end_vertex(), kept);
    EXPECT_EQ(topology_pool_live_count(Edge::s_pool), edges_before) << "no edge made";
    const BodyCounts after = count_body(body);
    EXPECT_EQ(after.vertices.size() + 1, before.vertices.size());
    // Other edges than that of first ended at the dropped vertex, such as the short one between
    // corners 1 and 2, so every remaining edge is checked for ends that still exist.
    for (Edge *edge : after.edges) {
      EXPECT_TRUE(std::find(after.vertices.begin(), after.vertices.end(), edge->start_vertex) != after.vertices.end());
      EXPECT_NE(edge->start_vertex->point, nullptr);
      EXPECT_NE(edge->end_vertex->point, nullptr);
    }
    for (Loop *each : after.loop_list) EXPECT_TRUE(ring_is_closed(each->first_half_edge));
  }
}

TEST_F(EdgeFromGeometryTest, JoiningTheOuterLoopToAHoleMakesOneLoop) {
  Body *body = polyline_body(SQUARE, true);
  // The hole runs the opposite way round from the square, as an inner boundary does.
  const std::vector<Point3> hole = {{0.25, 0.25, 0}, {0.25, 0.75, 0}, {0.75, 0.75, 0}, {0.75, 0.25, 0}};
  polyline_body(hole, true, body);
  ObjectList faces;
  sheet_from_wire_loops(body, nullptr, &faces);
  BodyCounts counts = count_body(body);
  ASSERT_EQ(counts.faces, 1);
  ASSERT_EQ(counts.loops, 2);
  Loop *outer = nullptr, *inner = nullptr;
  // The conditional picks which pointer is assigned: only the outer loop has a half-edge starting
  // at the square's first corner.
  for (Loop *loop : counts.loop_list) (half_edge_from(loop, SQUARE[0]) != nullptr ? outer : inner) = loop;
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  HalfEdge *first = half_edge_from(outer, SQUARE[0]);
  HalfEdge *second = half_edge_from(inner, hole[0]);
  HalfEdge *result = join_half_edges(first, second, line_between(SQUARE[1], hole[0]), nullptr, nullptr, nullptr, 1);
  counts = count_body(body);
  EXPECT_EQ(counts.faces, 1);
  EXPECT_EQ(counts.loops, 1);
  // Four outer edges, four hole edges and the bridge; the bridge is used in both directions by the
  // one loop, giving 4 + 4 + 2 = 10 half-edges.
  EXPECT_EQ(counts.edges.size(), 9u);
  EXPECT_EQ(counts.half_edges, 10);
  Loop *joined = counts.loop_list[0];
  EXPECT_EQ(joined, first->loop());
  EXPECT_TRUE(ring_is_closed(joined->first_half_edge));
  for (HalfEdge *member : ring_of(joined->first_half_edge)) EXPECT_EQ(member->loop(), joined);
  EXPECT_EQ(result->partner->loop(), joined);
}

TEST_F(EdgeFromGeometryTest, JoiningLoopsOfTwoFacesLeavesNoFaceWithoutLoops) {
  CubeModel cube = cube_build();
  HalfEdge *first = cube.loops[0]->first_half_edge;
  Face *second_face = cube.faces[1];
  // Faces 0 and 1 are the cube's bottom and top, so no vertex is shared.
  HalfEdge *second = cube.loops[1]->first_half_edge;
  HalfEdge *result = join_half_edges(first, second, nullptr, nullptr, nullptr, nullptr, 1);
  const BodyCounts counts = count_body(cube.body);
  EXPECT_EQ(counts.faces, 5);
  EXPECT_EQ(counts.edges.size(), 13u);
  // The face that gave up its only loop is gone after the join, so its pointer is only compared
  // here, never followed.
  EXPECT_TRUE(std::find(counts.face_list.begin(), counts.face_list.end(), second_face) == counts.face_list.end());
  for (Face *face : counts.face_list) EXPECT_NE(face->first_loop, nullptr);
  Loop *joined = cube.loops[0];
  // Two rings of four and both half-edges of the new edge, which also takes the cube's 12 edges to
  // 13.
  EXPECT_EQ(ring_of(joined->first_half_edge).size(), 10u);
  EXPECT_TRUE(ring_is_closed(joined->first_half_edge));
  for (HalfEdge *member : ring_of(joined->first_half_edge)) EXPECT_EQ(member->loop(), joined);
  EXPECT_EQ(result->partner->loop(), joined);
}

TEST_F(EdgeFromGeometryTest, ASpurInsideALoopIsUsedBothWaysByTheLoop) {
  Body *body = sheet_through(SQUARE);
  Loop *loop = count_body(body).loop_list[0];
  HalfEdge *after = half_edge_from(loop, SQUARE[0]);
  HalfEdge *old_next = after->next;
  const Point3 tip(0.5, 0.5, 0);
  // The spur leaves from the end of after, (1, 0), and its far end is a new vertex made on the
  // given point.
  HalfEdge *forward = make_edge_from_geometry(after, new PointEntity(tip), line_between(SQUARE[1], tip), nullptr,
                                              nullptr, nullptr, 1);
  HalfEdge *backward = forward->next;
  EXPECT_EQ(after->next, forward);
  // The ring goes out to the tip and straight back before carrying on with the old next half-edge,
  // so the four sides become six members.
  EXPECT_EQ(backward->next, old_next);
  EXPECT_EQ(old_next->previous, backward);
  EXPECT_EQ(forward->edge, backward->edge);
  EXPECT_EQ(forward->sense, 0);
  EXPECT_EQ(backward->sense, 1);
  EXPECT_EQ(forward->loop(), loop);
  EXPECT_EQ(backward->loop(), loop);
  EXPECT_EQ(forward->start_vertex(), after->end_vertex());
  EXPECT_EQ(forward->end_vertex()->point->position.x, tip.x);
  EXPECT_EQ(ring_of(loop->first_half_edge).size(), 6u);
  EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
}

TEST_F(EdgeFromGeometryTest, ASpurAfterAPointWireReusesItsEdge) {
  Wire *wire = wire_from_point(new PointEntity(Point3(0, 0, 0)));
  HalfEdge *point = wire->first_half_edge;
  Edge *edge = point->edge;
  // Read after the point wire is built, so its one edge is already included in the count.
  const long edges_before = topology_pool_live_count(Edge::s_pool);
  CurveEntity *line = line_between(Point3(0, 0, 0), Point3(1, 0, 0));
  HalfEdge *forward = make_edge_from_geometry(point, new PointEntity(Point3(1, 0, 0)), line, nullptr, nullptr,
                                              nullptr, 1);
  // The wire's existing half-edge becomes the forward one and its edge receives the line and a
  // second vertex; only the backward half-edge is added, closing a ring of two.
  EXPECT_EQ(forward, point);
  EXPECT_EQ(topology_pool_live_count(Edge::s_pool), edges_before);
  EXPECT_EQ(edge->curve, line);
  EXPECT_NE(edge->start_vertex, edge->end_vertex);
  EXPECT_EQ(edge->end_vertex->single_edge, edge);
  HalfEdge *backward = point->next;
  EXPECT_NE(backward, point);
  EXPECT_EQ(backward->next, point);
  EXPECT_EQ(point->previous, backward);
  EXPECT_EQ(backward->wire(), wire);
  EXPECT_EQ(backward->sense, 1);
}

TEST_F(EdgeFromGeometryTest, HalfEdgesOutsideALoopOrTwoLoopsAtOneVertexAreRefused) {
  Body *body = polyline_body(SQUARE, true);
  // These neighbours belong to a wire rather than a loop, and that alone is enough for the
  // refusal.
  HalfEdge *wire_half_edge = body->first_wire->first_half_edge;
  EXPECT_EQ(raised_code([&] { join_half_edges(wire_half_edge, wire_half_edge->next, nullptr, nullptr, nullptr, nullptr, 1); }),
            MSG_JOIN_HALF_EDGE_NOT_IN_LOOP);

  Body *sheet = sheet_through(SQUARE);
  ObjectList faces;
  cover_free_boundaries(sheet, nullptr, &faces);
  const BodyCounts counts = count_body(sheet);
  ASSERT_EQ(counts.loops, 2);
  HalfEdge *first = counts.loop_list[0]->first_half_edge;
  // The other face's half-edge that starts where first ends.
  HalfEdge *second = nullptr;
  // Each vertex of the square is the start of just one half-edge in this ring, so there is at most
  // one match.
  for (HalfEdge *member : ring_of(counts.loop_list[1]->first_half_edge))
    if (member->start_vertex() == first->end_vertex()) second = member;
  ASSERT_NE(second, nullptr);
  // Sampled just before the refused call, so that a half-edge created before the check and left
  // behind would change the count.
  const long half_edges_before = topology_pool_live_count(HalfEdge::s_pool);
  EXPECT_EQ(raised_code([&] { join_half_edges(first, second, nullptr, nullptr, nullptr, nullptr, 1); }),
            MSG_JOIN_SAME_HALF_EDGE);
  EXPECT_EQ(topology_pool_live_count(HalfEdge::s_pool), half_edges_before) << "refused before anything changed";
}

}  // namespace
