/*
 * Builds faces from loose edges and from wires, then checks the resulting topology by walking and
 * counting it. Edge lists go through make_face_from_edge_lists, while whole wires are turned into
 * sheets in place; in both cases the faces made are added to a list that the caller passes in.
 * Covering then works on such a sheet, giving its free edges a second use, so it has to come after
 * the sheet is made. The last test splits a shell of bare faces instead.
 */
#include "operations/building/loops_from_edges.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "curveint/containment/point_containment.h"
#include "model/attributes/pair_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/wire.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using namespace topology_construction;
using LoopsFromEdgesTest = RolledBackStepTest;

// Corners of the unit cube's faces, counter-clockwise seen from outside, and the outward normals.
const int FACE_CORNERS[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
// Row f belongs to row f of FACE_CORNERS, and the two must stay in step: the plane of a face is
// made from its first corner and the normal of the same row.
const Vector3 FACE_NORMALS[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};

// The three low bits of i are the x, y and z coordinates, so i = 6, binary 110, is the corner (0,
// 1, 1).
Point3 corner(int i) { return Point3(i & 1, (i >> 1) & 1, (i >> 2) & 1); }

TEST_F(LoopsFromEdgesTest, TwelveStraightEdgesOnSixPlanesMakeTheUnitCube) {
  Vertex *vertices[8];
  for (int i = 0; i < 8; ++i) vertices[i] = new Vertex(new PointEntity(corner(i)));
  std::map<std::pair<int, int>, Edge *> edges;
  for (const auto &face : FACE_CORNERS)
    for (int k = 0; k < 4; ++k) {
      // The smaller corner goes first in the key, so both faces along an edge find the same entry:
      // 3 to 1 in the first face and 1 to 3 in the last both give {1, 3}. The modulo joins the
      // fourth corner back to the first.
      const int a = std::min(face[k], face[(k + 1) % 4]), b = std::max(face[k], face[(k + 1) % 4]);
      // Looking up a missing key inserts a null pointer, and the reference lets the edge be stored
      // straight into that slot. The 24 visits, four per face, thus make 12 edges.
      Edge *&edge = edges[{a, b}];
      if (edge != nullptr) continue;
      // The edge runs from the lower corner to the higher whatever the direction of the face, so
      // making the face has to work out the sense for itself.
      edge = new Edge(vertices[a], vertices[b], line_between(corner(a), corner(b)), 0);
      for (Vertex *end : {vertices[a], vertices[b]})
        if (!end->has_edge(edge)) end->add_edge(edge);
    }
  ASSERT_EQ(edges.size(), 12u);

  ObjectList faces;
  Face *made[6] = {};
  // Each face after the first shares an edge with one made before, which finds the body.
  for (int f : {0, 2, 1, 3, 4, 5}) {
    // Faces 0 and 1 are opposite sides of the cube and have no edge in common, so face 2, which
    // touches both, is made between them.
    ObjectList list;
    for (int k = 0; k < 4; ++k) {
      const int a = FACE_CORNERS[f][k], b = FACE_CORNERS[f][(k + 1) % 4];
      list.add(edges[{std::min(a, b), std::max(a, b)}]);
    }
    ObjectList *lists[] = {&list};
    const PlaneDef plane = plane_through(corner(FACE_CORNERS[f][0]), FACE_NORMALS[f]);
    made[f] = make_face_from_edge_lists(1, lists, &plane, &faces);
    ASSERT_NE(made[f]->surface, nullptr);
  }
  EXPECT_EQ(faces.count(), 6);
  Body *body = made[0]->shell->region->body;
  for (Face *face : made) EXPECT_EQ(face->shell->region->body, body) << "every face joins the first face's body";

  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.regions, 1);
  EXPECT_EQ(counts.shells, 1);
  EXPECT_EQ(counts.faces, 6);
  EXPECT_EQ(counts.vertices.size(), 8u);
  EXPECT_EQ(counts.edges.size(), 12u);
  // Euler's formula for a closed solid without handles: 8 - 12 + 6 = 2.
  EXPECT_EQ(static_cast<int>(counts.vertices.size()) - static_cast<int>(counts.edges.size()) + counts.faces, 2);
  for (Loop *loop : counts.loop_list) EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
  for (const auto &entry : edges) {
    const Edge *edge = entry.second;
    ASSERT_EQ(partner_count(edge), 2);
    // Two neighbouring faces that are both counter-clockwise from outside run along their common
    // edge in opposite directions.
    EXPECT_NE(edge->half_edge->sense, edge->half_edge->partner->sense);
  }
  const Point3 centre(0.5, 0.5, 0.5);
  // Counts and closed rings do not tell which side of the faces is solid. The centre has to be
  // inside and a point half a unit beyond the face x = 1 outside.
  EXPECT_EQ(point_in_body(&centre, body), CONTAINMENT_INSIDE);
  const Point3 outside(1.5, 0.5, 0.5);
  EXPECT_EQ(point_in_body(&outside, body), CONTAINMENT_OUTSIDE);
}

TEST_F(LoopsFromEdgesTest, ASquareWireBecomesASheetAndCoveringGivesItsOtherSide) {
  Body *body = polyline_body(SQUARE, true);
  Wire *wire = body->first_wire;
  EXPECT_TRUE(wire_is_single_loop(wire));
  EXPECT_FALSE(wire_has_branch(wire));

  const PlaneDef plane = plane_through(Point3(0, 0, 0), Vector3(0, 0, 1));
  ObjectList faces;
  sheet_from_wire_loops(body, &plane, &faces);
  EXPECT_EQ(body->first_wire, nullptr);
  BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.regions, 1);
  EXPECT_EQ(counts.shells, 1);
  EXPECT_EQ(counts.faces, 1);
  EXPECT_EQ(counts.loops, 1);
  EXPECT_EQ(counts.half_edges, 4);
  ASSERT_EQ(faces.count(), 1);
  HalfEdge *first = counts.loop_list[0]->first_half_edge;
  EXPECT_TRUE(ring_is_closed(first));
  for (HalfEdge *member : ring_of(first)) {
    EXPECT_EQ(member->loop(), counts.loop_list[0]);
    EXPECT_EQ(member->end_vertex(), member->next->start_vertex()) << "the loop runs one way";
  }

  // The sheet's four edges have one use each and count as free. Covering adds a second face along
  // them, after which the edges have two uses and another call finds nothing to cover.
  cover_free_boundaries(body, nullptr, &faces);
  counts = count_body(body);
  EXPECT_EQ(counts.faces, 2);
  EXPECT_EQ(faces.count(), 2);
  for (Edge *edge : counts.edges) EXPECT_EQ(partner_count(edge), 2);
  for (Loop *loop : counts.loop_list) EXPECT_TRUE(ring_is_closed(loop->first_half_edge));

  // A region without free edges gains nothing.
  cover_free_boundaries(body, nullptr, &faces);
  EXPECT_EQ(count_body(body).faces, 2);
  EXPECT_EQ(faces.count(), 2);
}

// The list ends up as front, listed_before, back. The values set on the front, 1 and 0, differ
// from the 0 and 1 that a new face has, so it shows at once which faces received them.
TEST_F(LoopsFromEdgesTest, CoveringCopiesSidesOnlyOntoTheFacesItMakes) {
  Body *body = polyline_body(SQUARE, true);
  ObjectList faces;
  sheet_from_wire_loops(body, nullptr, &faces);
  auto *front = static_cast<Face *>(faces.get(0));
  front->set_sidedness(1);
  front->set_side_state(0);
  // A face listed before the call keeps its own sides.
  auto *listed_before = new Face(nullptr, nullptr, nullptr, 0);
  faces.add(listed_before);
  cover_free_boundaries(body, nullptr, &faces);
  ASSERT_EQ(faces.count(), 3);
  auto *back = static_cast<Face *>(faces.get(2));
  EXPECT_EQ(back->sidedness(), 1);
  EXPECT_EQ(back->side_state(), 0);
  EXPECT_EQ(listed_before->sidedness(), 0);
  EXPECT_EQ(listed_before->side_state(), 1);
}

// All four half-edges are marked. They have to be moved into the loop as the same objects, still
// be the ones their edges refer to, and have lost their marks.
TEST_F(LoopsFromEdgesTest, AWireWithAMarkedSideBecomesASheetAndLosesItsMarks) {
  Body *body = polyline_body(SQUARE, true);
  Wire *wire = body->first_wire;
  std::vector<HalfEdge *> ring = ring_of(wire->first_half_edge);
  ASSERT_EQ(ring.size(), 4u);
  for (HalfEdge *member : ring) {
    new PairAttribute(member, nullptr, 1, nullptr, PAIR_MODE_WITHOUT_OTHER_ENTITY);
    EXPECT_TRUE(half_edge_is_marked(member));
  }
  ObjectList faces;
  sheet_from_marked_wires(body, nullptr, &faces);
  EXPECT_EQ(body->first_wire, nullptr);
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.regions, 1);
  EXPECT_EQ(counts.faces, 1);
  ASSERT_EQ(counts.loops, 1);
  EXPECT_EQ(counts.half_edges, 4);
  EXPECT_EQ(faces.count(), 1);
  for (HalfEdge *member : ring) {
    EXPECT_EQ(member->loop(), counts.loop_list[0]);
    EXPECT_FALSE(half_edge_is_marked(member));
    EXPECT_EQ(member->edge->half_edge, member);
  }
  EXPECT_TRUE(ring_is_closed(counts.loop_list[0]->first_half_edge));
}

TEST_F(LoopsFromEdgesTest, AlternatingWireHalfEdgesAreTurnedToRunOneWay) {
  Body *body = polyline_body(SQUARE, true);
  // Turn every second half-edge of the wire against the chain.
  std::vector<HalfEdge *> ring = ring_of(body->first_wire->first_half_edge);
  ASSERT_EQ(ring.size(), 4u);
  for (std::size_t i = 1; i < ring.size(); i += 2) {
    HalfEdge *member = ring[i];
    // Saved first because set_next overwrites it. Swapping the links and changing the sense from 0
    // to 1, or 1 to 0, turns members 1 and 3 against their neighbours.
    HalfEdge *next = member->next;
    member->set_next(member->previous);
    member->set_previous(next);
    member->set_sense(1 - member->sense);
  }
  ObjectList faces;
  sheet_from_wire_loops(body, nullptr, &faces);
  const BodyCounts counts = count_body(body);
  ASSERT_EQ(counts.loops, 1);
  HalfEdge *first = counts.loop_list[0]->first_half_edge;
  EXPECT_TRUE(ring_is_closed(first));
  for (HalfEdge *member : ring_of(first)) EXPECT_EQ(member->end_vertex(), member->next->start_vertex());
}

// The edges handed over already have half-edges in a wire. These must be reused for the loop,
// giving four half-edges and one use per edge, and the face must go into the wire's body instead
// of a new one.
TEST_F(LoopsFromEdgesTest, AReusedWireEdgeKeepsItsHalfEdgeAndTheWireGoes) {
  Body *body = polyline_body(SQUARE, true);
  Wire *wire = body->first_wire;
  std::vector<HalfEdge *> ring = ring_of(wire->first_half_edge);
  ObjectList list;
  for (HalfEdge *member : ring) list.add(member->edge);
  ObjectList *lists[] = {&list};
  ObjectList faces;
  Face *face = make_face_from_edge_lists(1, lists, nullptr, &faces);
  EXPECT_EQ(body->first_wire, nullptr);
  EXPECT_EQ(face->shell->region->body, body);
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.half_edges, 4);
  for (HalfEdge *member : ring) {
    EXPECT_EQ(member->loop(), face->first_loop) << "no new half-edge";
    EXPECT_EQ(partner_count(member->edge), 1);
  }
  EXPECT_TRUE(ring_is_closed(face->first_loop->first_half_edge));
  // Every vertex still lists an edge that meets it.
  for (Vertex *vertex : counts.vertices) {
    ASSERT_GE(vertex->edge_count(), 1);
    // A vertex may list fewer edges than meet it, but an edge that is listed must have it at one
    // end.
    for (int i = 0; i < vertex->edge_count(); ++i)
      EXPECT_TRUE(vertex->edge(i)->start_vertex == vertex || vertex->edge(i)->end_vertex == vertex);
  }
}

// One closed edge, or two edges between the same two vertices, join the same vertices whichever
// way they are run, so the vertices cannot tell the direction. The senses show that the cover runs
// the other way.
TEST_F(LoopsFromEdgesTest, OneClosedEdgeOrTwoEdgesRunAgainstTheirHalfEdges) {
  for (int count : {1, 2}) {
    SCOPED_TRACE(count);
    Body *body = count == 1 ? polyline_body({{0, 0, 0}}, true) : polyline_body({{0, 0, 0}, {1, 0, 0}}, true);
    ObjectList faces;
    sheet_from_wire_loops(body, nullptr, &faces);
    BodyCounts counts = count_body(body);
    ASSERT_EQ(counts.half_edges, count);
    std::vector<int> senses;
    for (Edge *edge : counts.edges) senses.push_back(edge->half_edge->sense);
    cover_free_boundaries(body, nullptr, &faces);
    counts = count_body(body);
    EXPECT_EQ(counts.faces, 2);
    for (std::size_t i = 0; i < counts.edges.size(); ++i) {
      ASSERT_EQ(partner_count(counts.edges[i]), 2);
      // The senses are matched by index, which relies on count_body listing the edges in the same
      // order before and after covering. The original half-edge must still be the edge's first,
      // with the new one as its partner.
      EXPECT_EQ(counts.edges[i]->half_edge->partner->sense, 1 - senses[i]);
    }
  }
}

TEST_F(LoopsFromEdgesTest, SplittingAShellOfThreeFacesGivesTwoNewRegions) {
  auto *shell = new Shell(nullptr, nullptr, nullptr);
  Face *faces[3];
  for (Face *&face : faces) {
    // The old head is passed as the next face, so the list grows at the front and ends up as
    // faces[2], faces[1], faces[0]. The faces have no loops and therefore no common edges to hold
    // them together.
    face = new Face(nullptr, shell->first_ungrouped_face, nullptr, 0);
    shell->set_first_face(face);
    face->set_shell(shell);
  }
  auto *body = new Body(new Region(shell, nullptr));
  shell_split_faces_into_regions(shell);
  const BodyCounts counts = count_body(body);
  // The first region and shell are kept and two of each are added, which leaves one face per
  // shell.
  EXPECT_EQ(counts.regions, 3);
  EXPECT_EQ(counts.shells, 3);
  EXPECT_EQ(shell->first_ungrouped_face, faces[0]) << "the shell keeps the last face of its list";
  EXPECT_EQ(faces[0]->next, nullptr);
  for (Face *face : faces) EXPECT_EQ(face->shell->first_ungrouped_face, face);
}

}  // namespace
