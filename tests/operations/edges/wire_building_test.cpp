/*
 * Checks how wires are built, extended, closed and merged, and what the wire queries answer after
 * each change. Single-point wires come from wire_from_point and longer ones from polyline_body,
 * then wire_extend, wire_connect or wire_merge_vertices changes them. The tests read the result
 * from the next and previous links, the shared vertices and the queries for wire ends, branches
 * and single loops. An open end is marked by a half-edge whose next or previous is itself, which
 * any walk along a chain has to allow for.
 */
#include "operations/edges/wire_building.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using WireBuildingTest = RolledBackStepTest;

using topology_construction::line_between;
using topology_construction::polyline_body;
using topology_construction::SQUARE;

// Meant for closed chains only. At an open end next leads back to the same half-edge, so a walk
// that began elsewhere would never return to its start and would stop at the cap of 100.
int wire_edge_count(const Wire *wire) {
  // Every wire edge has one half-edge, and every half-edge of a closed chain is reached by next.
  int count = 0;
  const HalfEdge *member = wire->first_half_edge;
  do {
    ++count;
    member = member->next;
  } while (member != wire->first_half_edge && count < 100);
  return count;
}

// Extends one point wire twice, first to (1, 0, 0) and then from the same vertex to (-1, 0, 0).
// The first call reuses the edge the point wire already has; the second has to add a half-edge in
// front of it.
TEST_F(WireBuildingTest, ExtendingAPointWireGivesItsEdgeTheCurveAndANewEndVertex) {
  Wire *wire = wire_from_point(new PointEntity(Point3(0, 0, 0)));
  HalfEdge *point_half_edge = wire->first_half_edge;
  Vertex *start = point_half_edge->edge->start_vertex;
  EXPECT_TRUE(vertex_is_point_wire(start));
  EXPECT_EQ(point_half_edge->wire(), wire);
  CurveEntity *line = line_between(Point3(0, 0, 0), Point3(1, 0, 0));
  HalfEdge *extended = wire_extend(start, new PointEntity(Point3(1, 0, 0)), line);
  EXPECT_EQ(extended, point_half_edge) << "no new edge";
  EXPECT_EQ(extended->edge->curve, line);
  EXPECT_NE(extended->edge->end_vertex, start);
  EXPECT_EQ(extended->edge->end_vertex->single_edge, extended->edge);
  // Both links point to the half-edge itself because the chain is one edge long and open at both
  // ends.
  EXPECT_EQ(extended->next, extended);
  EXPECT_EQ(extended->previous, extended);
  EXPECT_FALSE(vertex_is_point_wire(start));
  EXPECT_TRUE(vertex_is_wire_end(start));
  EXPECT_TRUE(vertex_is_wire_end(extended->edge->end_vertex));

  // At the chain's start the new half-edge runs against its edge, so the chain keeps its direction.
  HalfEdge *before = wire_extend(start, new PointEntity(Point3(-1, 0, 0)), line_between(Point3(0, 0, 0), Point3(-1, 0, 0)));
  // The new edge runs from (0, 0, 0) to (-1, 0, 0), but the chain must arrive at the old start
  // vertex, so sense 1 makes the half-edge run from the edge's end to its start.
  EXPECT_EQ(before->sense, 1);
  EXPECT_EQ(before->end_vertex(), start);
  EXPECT_EQ(before->next, extended);
  EXPECT_EQ(extended->previous, before);
  EXPECT_EQ(before->previous, before) << "the new open end";
  EXPECT_EQ(before->wire(), wire);
  EXPECT_FALSE(vertex_is_wire_end(start)) << "the chain passes through it now";
  EXPECT_FALSE(wire_is_single_loop(wire));
}

TEST_F(WireBuildingTest, ConnectingAVertexToItselfClosesOnlyAPointWire) {
  Wire *wire = wire_from_point(new PointEntity(Point3(0, 0, 0)));
  Vertex *vertex = wire->first_half_edge->edge->start_vertex;
  CurveEntity *line = line_between(Point3(0, 0, 0), Point3(1, 0, 0));
  HalfEdge *closed = wire_connect(vertex, vertex, line);
  EXPECT_EQ(closed, wire->first_half_edge);
  EXPECT_EQ(closed->edge->curve, line);
  EXPECT_TRUE(wire_is_single_loop(wire)) << "a closed single-edge wire";
  // The same call that closed the point wire is now refused, because the vertex already carries a
  // closed edge.
  EXPECT_EQ(raised_code([&] { wire_connect(vertex, vertex, line); }), MSG_WIRE_JOIN_TO_ITSELF);
}

TEST_F(WireBuildingTest, ClosedAndOpenWireBodiesAnswerTheWireTests) {
  struct Case {
    const char *what;
    std::vector<Point3> corners;
    bool closed;
    int edges;
    bool single_loop;
  };
  const Case cases[] = {
      {"closed square", SQUARE, true, 4, true},
      {"closed triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true, 3, true},
      {"two points closed on two curves", {{0, 0, 0}, {1, 0, 0}}, true, 2, true},
      {"open chain of three edges", SQUARE, false, 3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Body *body = polyline_body(c.corners, c.closed);
    Wire *wire = body->first_wire;
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(wire->body, body);
    EXPECT_EQ(wire->next, nullptr);
    EXPECT_EQ(wire_is_single_loop(wire), c.single_loop);
    EXPECT_FALSE(wire_has_branch(wire));
    // Open chains are left out because the walk in wire_edge_count cannot come back round from an
    // open end.
    if (c.closed) {
      EXPECT_EQ(wire_edge_count(wire), c.edges);
    }
  }
}

// The body is made directly here, since polyline_body would ask for a line from the point to
// itself, which has no direction.
TEST_F(WireBuildingTest, OnePointClosedIsOneClosedEdgeOnTheFirstCurve) {
  PointEntity *point = new PointEntity(Point3(0, 0, 0));
  CurveEntity *curve = line_between(Point3(0, 0, 0), Point3(1, 0, 0));
  Body *body = make_wire_body(nullptr, 1, 1, &point, &curve);
  const HalfEdge *half_edge = body->first_wire->first_half_edge;
  EXPECT_EQ(half_edge->edge->curve, curve);
  EXPECT_EQ(half_edge->edge->start_vertex, half_edge->edge->end_vertex);
  EXPECT_TRUE(wire_is_single_loop(body->first_wire));
}

TEST_F(WireBuildingTest, ASpurOnASquareCornerIsABranch) {
  Body *body = polyline_body(SQUARE, true);
  Wire *wire = body->first_wire;
  Vertex *corner = wire->first_half_edge->edge->end_vertex;
  // The corner now joins three edges, two of the square and the spur, so the wire no longer passes
  // through it as a plain chain.
  wire_extend(corner, new PointEntity(Point3(2, 0, 0)), line_between(Point3(1, 0, 0), Point3(2, 0, 0)));
  EXPECT_TRUE(wire_has_branch(wire));
}

TEST_F(WireBuildingTest, MergingTheEndsOfAnOpenChainClosesIt) {
  std::vector<Point3> corners = SQUARE;
  // Repeating the first corner gives five vertices and four edges. The two ends lie at the same
  // position but are separate vertices, so the chain still counts as open until they are merged.
  corners.push_back(SQUARE[0]);
  Body *body = polyline_body(corners, false);
  Wire *wire = body->first_wire;
  ASSERT_FALSE(wire_is_single_loop(wire));
  // The ends are the two vertices of the chain that are wire ends.
  std::vector<Vertex *> ends;
  const HalfEdge *member = wire->first_half_edge;
  // A fixed number of steps covers the four edges, as the walk simply stays on the last half-edge
  // once it gets there. The search in ends keeps a repeated vertex from being listed twice.
  for (int i = 0; i < 8; ++i, member = member->next) {
    for (Vertex *v : {member->edge->start_vertex, member->edge->end_vertex})
      if (vertex_is_wire_end(v) && std::find(ends.begin(), ends.end(), v) == ends.end()) ends.push_back(v);
  }
  ASSERT_EQ(ends.size(), 2u);
  const long vertices_before = topology_pool_live_count(Vertex::s_pool);
  EXPECT_EQ(wire_merge_vertices(ends[1], ends[0]), 1);
  // Exactly one of the two vertices must be gone, which leaves four for the four edges of the
  // closed chain.
  EXPECT_EQ(topology_pool_live_count(Vertex::s_pool), vertices_before - 1);
  EXPECT_TRUE(wire_is_single_loop(wire));
  EXPECT_FALSE(wire_has_branch(wire));
  EXPECT_EQ(wire_edge_count(wire), 4);
}

TEST_F(WireBuildingTest, MergingAPointWireLosesItsWireAndTakesItOutOfTheBody) {
  Body *body = polyline_body({{0, 0, 0}, {1, 0, 0}}, false);
  Wire *chain = body->first_wire;
  Wire *point_wire = wire_from_point(new PointEntity(Point3(1, 0, 0)));
  // The chain is linked behind the point wire before the body's first wire is replaced, so the
  // body's list holds both.
  point_wire->set_next(chain);
  body->set_first_wire(point_wire);
  point_wire->set_body(body);
  Vertex *point_vertex = point_wire->first_half_edge->edge->start_vertex;
  Vertex *chain_end = chain->first_half_edge->edge->end_vertex;
  for (bool point_moved : {true, false}) {
    SCOPED_TRACE(point_moved ? "point wire moved" : "point wire kept");
    // The first merge used up the point wire, so the second pass needs a new one in the same place
    // at the head of the list.
    if (!point_moved) {
      point_wire = wire_from_point(new PointEntity(Point3(1, 0, 0)));
      point_wire->set_next(chain);
      body->set_first_wire(point_wire);
      point_wire->set_body(body);
      point_vertex = point_wire->first_half_edge->edge->start_vertex;
    }
    // Both argument orders are tried. In either case the chain's end vertex must survive and the
    // point wire must go, so the argument order does not decide which vertex is kept.
    EXPECT_EQ(point_moved ? wire_merge_vertices(point_vertex, chain_end) : wire_merge_vertices(chain_end, point_vertex), 1);
    EXPECT_EQ(body->first_wire, chain);
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_EQ(chain->first_half_edge->edge->end_vertex, chain_end);
  }
}

}  // namespace
