/*
 * Checks how sweep_build_faces joins the end of one half-edge to the start of another, and how
 * vertex_repair_edge_list completes the edges a vertex knows. The join depends on where the two
 * half-edges lie: within one loop it splits off a new face, across two loops it merges them, and
 * where the two vertices coincide it makes no edge at all. The tests build small topologies from
 * shared fixtures, then follow next, partner, loop and shell pointers to see that rings, faces and
 * ownership agree afterwards.
 */
#include "sweep/sweep_build_faces.h"

#include <gtest/gtest.h>

#include "geometry/entities/plane_surface.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/wire.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"
#include "tests/sweep/sweep_fixtures.h"

namespace {

using namespace sweep_fixture;
using namespace topology_construction;
using SweepBuildFacesTest = RolledBackStepTest;

SurfaceEntity *plane_at(double z) {
  const Point3 root(0, 0, z);
  return new PlaneSurface(&root, &g_z_axis);
}

TEST_F(SweepBuildFacesTest, HalfEdgesOfOneLoopSplitItAndTheNewFaceLeadsTheShell) {
  CubeModel cube = cube_build(true);
  HalfEdge *first = cube.half_edges[0];
  // With the ring A-B-C-D, first runs A to B and previous runs D to A, so the new edge is the
  // diagonal between B and D.
  HalfEdge *second = first->previous;
  SurfaceEntity *surface = plane_at(0.5);
  HalfEdge *made = sweep_build_faces(first, second, line_between(first->end_vertex()->point->position,
                                                                 second->start_vertex()->point->position),
                                     surface, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  Face *new_face = made->loop()->face;
  EXPECT_EQ(cube.shell->first_ungrouped_face, new_face);
  EXPECT_EQ(new_face->surface, surface);
  EXPECT_EQ(made->partner->loop(), cube.loops[0]) << "the partner stays in the first half-edge's loop";
  // The diagonal adds two half-edges to the four of the square, and the six divide into two
  // triangles of three.
  EXPECT_EQ(ring_of(made).size(), 3u);
  EXPECT_EQ(ring_of(cube.loops[0]->first_half_edge).size(), 3u);
  EXPECT_TRUE(ring_is_closed(made));
  // One more edge and one more face cancel in the Euler sum: 8 - 12 + 6 and 8 - 13 + 7 are both 2.
  EXPECT_EQ(euler_excess(cube.body), 0);
  EXPECT_EQ(count_body(cube.body).faces, CubeModel::FACE_COUNT + 1);
}

TEST_F(SweepBuildFacesTest, AFullCircleGetsARingEdgeWhosePartnerIsALoopOfItsOwn) {
  CubeModel cube = cube_build(true);
  // The cube's bottom face gets a circle loop of its own to sweep.
  HalfEdge *circle = ring_loop({circle_edge({0.5, 0.5, 0}, g_z_axis, {0.25, 0, 0})}, {0}, nullptr)->first_half_edge;
  Loop *hole = circle->loop();
  hole->set_face(cube.faces[0]);
  // The hole takes over the rest of the face's loop list before the first loop is pointed at it;
  // the other order would lose that rest.
  hole->set_next(cube.faces[0]->first_loop->next);
  cube.faces[0]->first_loop->set_next(hole);
  CurveEntity *far = circle->edge->curve;
  far->add_use();  // the far edge shares the profile's curve here
  // The circle is passed as both half-edges, so the gap to bridge starts and ends at one vertex
  // and the new edge has to be closed.
  HalfEdge *made = sweep_build_faces(circle, circle, far, plane_at(1.0), nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->edge->start_vertex, made->edge->end_vertex);
  HalfEdge *back = made->partner;
  EXPECT_EQ(back->next, back) << "alone in its ring";
  // The circle itself moves to the new face, and the partner of the far edge takes its place as
  // the hole's boundary.
  EXPECT_EQ(back->loop(), hole);
  EXPECT_EQ(ring_of(made).size(), 2u) << "the new face: the far ring edge and the profile circle";
}

TEST_F(SweepBuildFacesTest, CoincidentVerticesMergeAndNoEdgeIsMade) {
  // The point (1, 0, 0) is given twice, so the ring has five half-edges, one of them of zero
  // length between two separate vertices.
  Loop *loop = polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr);
  auto *face = new Face(loop, nullptr, plane_at(0.0), 0);
  (void)face;
  HalfEdge *first = loop->first_half_edge;  // ends at the first (1, 0, 0)
  HalfEdge *second = first->next->next;     // starts at the second
  Vertex *merged_away = first->end_vertex();
  HalfEdge *made = sweep_build_faces(first, second, nullptr, plane_at(0.0), nullptr, nullptr);
  // With no edge made, the result is the first half-edge, so callers can't take a non-null result
  // as proof of a new edge.
  EXPECT_EQ(made, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(first->end_vertex(), second->start_vertex());
  // The second half-edge's start vertex survives the merge, so a pointer kept to the first one's
  // old end no longer names a corner of the loop.
  EXPECT_NE(first->end_vertex(), merged_away);
  EXPECT_EQ(ring_of(first).size(), 4u) << "the loop shortens by the bridged corner";
}

TEST_F(SweepBuildFacesTest, WireHalfEdgesAreRefusedBeforeAnythingChanges) {
  Body *wire = polyline_body(SQUARE, true);
  HalfEdge *first = wire->first_wire->first_half_edge;
  HalfEdge *second = first->next->next;
  HalfEdge *was_next = first->next;
  // Null curve and surface are enough here, because the half-edges belong to a wire and the call
  // raises before it needs either.
  EXPECT_EQ(raised_code([&] { sweep_build_faces(first, second, nullptr, nullptr, nullptr, nullptr); }),
            MSG_JOIN_HALF_EDGE_NOT_IN_LOOP);
  EXPECT_EQ(first->next, was_next);
}

// A single edge between two separate loops cannot divide a face. Both of its sides lie in the one
// merged loop, which is why no surface is passed.
TEST_F(SweepBuildFacesTest, JoiningLoopsOfTwoBodiesGathersTheirFacesIntoTheFirst) {
  CubeModel a = cube_build(true);
  CubeModel b = cube_build(true);
  HalfEdge *first = a.half_edges[0];
  HalfEdge *second = b.half_edges[0];
  HalfEdge *made = sweep_build_faces(
      first, second, line_between(first->end_vertex()->point->position, second->start_vertex()->point->position),
      nullptr, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->loop(), first->loop());
  EXPECT_EQ(second->loop(), first->loop()) << "one loop now";
  // Four corners from each square plus the two sides of the bridging edge make ten.
  EXPECT_EQ(ring_of(made).size(), 2u * CubeModel::CORNERS_PER_FACE + 2u);
  // The second face lost its only loop and went; the others moved.
  for (int i = 1; i < CubeModel::FACE_COUNT; ++i) EXPECT_EQ(b.faces[i]->shell, a.shell) << i;
  // Six faces and six faces, less the one whose loop was absorbed, leave eleven.
  EXPECT_EQ(count_body(a.body).faces, 2 * CubeModel::FACE_COUNT - 1);
}

TEST_F(SweepBuildFacesTest, AVertexWhoseEdgeReachesItsWholeFanKeepsItsList) {
  CubeModel cube = cube_build(true);
  Vertex *corner = cube.vertices[0];
  const int listed = corner->edge_count();
  // The repair starts in turn from every half-edge that enters or leaves the corner, so neither
  // the starting point nor repetition may add entries to the list.
  for (HalfEdge *half_edge : cube.half_edges) {
    if (half_edge->start_vertex() == corner || half_edge->end_vertex() == corner) vertex_repair_edge_list(corner, half_edge);
  }
  EXPECT_EQ(corner->edge_count(), listed) << "the partners lead round the corner to every edge";
}

TEST_F(SweepBuildFacesTest, AVertexEdgeListGetsTheFanItMissed) {
  // Two triangles meeting only at the origin: the origin lists an edge of the first alone.
  Vertex *shared = vertex_at({0, 0, 0});
  Vertex *a1 = vertex_at({1, 0, 0}), *a2 = vertex_at({0, 1, 0});
  Vertex *b1 = vertex_at({-1, 0, 0}), *b2 = vertex_at({0, -1, 0});
  auto edge = [](Vertex *from, Vertex *to) {
    return new Edge(from, to, line_between(from->point->position, to->point->position), 0);
  };
  Loop *fan_a = ring_loop({edge(shared, a1), edge(a1, a2), edge(a2, shared)}, {0, 0, 0}, nullptr);
  Loop *fan_b = ring_loop({edge(shared, b1), edge(b1, b2), edge(b2, shared)}, {0, 0, 0}, nullptr);
  (void)fan_a;
  // Guards the setup: if the second triangle were already listed, the repair below would have
  // nothing to prove.
  ASSERT_EQ(shared->edge_count(), 1);
  HalfEdge *in_b = fan_b->first_half_edge;
  vertex_repair_edge_list(shared, in_b);
  EXPECT_EQ(shared->has_edge(in_b->edge), 1);
  // The previous half-edge is the one that returns to the shared vertex, so the repair has to
  // account for both edges of the triangle there, not just the one it was given.
  EXPECT_EQ(shared->has_edge(in_b->previous->edge), 1);
}

}  // namespace
