// Bad inputs to the builders of faces, wires and edges: each raises its code, and rolling the
// step back leaves a model that saves to the same file as before the step.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/attributes/pair_attribute.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/wire.h"
#include "operations/building/edge_from_geometry.h"
#include "operations/edges/edge_makers.h"
#include "operations/building/loops_from_edges.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using namespace topology_construction;

// Passing true joins the last corner back to the first. The body holds a wire and no face yet,
// which is the starting state the sheet builders take.
Body *square_wire() { return polyline_body(SQUARE, true); }

// The list of new faces is dropped, because the helpers below reach the face again through the
// body.
Body *square_sheet() {
  Body *body = square_wire();
  ObjectList faces;
  sheet_from_wire_loops(body, nullptr, &faces);
  return body;
}

// Covering the sheet's free edges adds a second face to the same shell. The row that joins two
// loops relies on this when it steps from first_face() to next_in_shell().
Body *two_sided_square_sheet() {
  Body *body = square_sheet();
  ObjectList faces;
  cover_free_boundaries(body, nullptr, &faces);
  return body;
}

// The links are followed without null checks, so the body must already have a face with a loop.
std::vector<HalfEdge *> sheet_ring(Body *body) {
  return ring_of(body->first_region->first_shell->first_face()->first_loop->first_half_edge);
}

// Exact comparison works because the corners are small whole numbers given literally. z is
// ignored, the first match wins, and nullptr means no wire passes through the point.
Vertex *vertex_at(Body *body, const Point3 &p) {
  for (Wire *wire = body->first_wire; wire != nullptr; wire = wire->next)
    for (HalfEdge *member : ring_of(wire->first_half_edge))
      for (Vertex *vertex : {member->start_vertex(), member->end_vertex()})
        if (vertex->point->position.x == p.x && vertex->point->position.y == p.y) return vertex;
  return nullptr;
}

// build runs in a step that is kept and act in one that is rolled back, so build must return a
// body that can be saved and the raise must come from act.
struct BadInput {
  const char *name;
  std::function<Body *()> build;
  std::function<void(Body *)> act;
  int code;
};

const BadInput BAD_INPUTS[] = {
    {"consecutive loop edges share no vertex", square_sheet,
     [](Body *body) {
       std::vector<HalfEdge *> ring = sheet_ring(body);
       ObjectList list;
       // Of the square's four edges, number 1 joins corners 1 and 2 and number 3 joins corners 3
       // and 0, so leaving out number 2 breaks the chain between them.
       for (int i : {0, 1, 3}) list.add(ring[static_cast<std::size_t>(i)]->edge);
       ObjectList *lists[] = {&list};
       make_face_from_edge_lists(1, lists, nullptr, nullptr);
     },
     MSG_LOOP_EDGES_NOT_CONNECTED},
    {"a half-edge of the marked side is not marked",
     [] {
       Body *body = square_wire();
       // One half-edge of the four gets the mark, so its side counts as chosen but is incomplete.
       new PairAttribute(body->first_wire->first_half_edge, nullptr, 1, nullptr, PAIR_MODE_WITHOUT_OTHER_ENTITY);
       return body;
     },
     [](Body *body) { sheet_from_marked_wires(body, nullptr, nullptr); }, MSG_LOOP_WIRE_SIDE_UNMARKED},
    {"neither side of a wire is marked", square_wire,
     [](Body *body) { sheet_from_marked_wires(body, nullptr, nullptr); }, MSG_LOOP_WIRE_NOT_MARKED},
    {"a free boundary meets a half-edge outside any loop",
     [] {
       Body *body = square_sheet();
       // A second use of one edge that belongs to no loop and has no neighbours.
       HalfEdge *used = sheet_ring(body)[0];
       // 1 - sense swaps 0 and 1, giving the use opposite to the one in the loop.
       new HalfEdge(used->edge, 1 - used->sense, nullptr, nullptr);
       return body;
     },
     [](Body *body) { cover_free_boundaries(body, nullptr, nullptr); }, MSG_LOOP_BOUNDARY_NOT_FREE},
    {"an open wire is not a closed chain", [] { return polyline_body({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false); },
     [](Body *body) { sheet_from_wire_loops(body, nullptr, nullptr); }, MSG_LOOP_WIRE_NOT_SINGLE_LOOP},
    {"a point wire is not a closed chain",
     [] {
       auto *body = new Body();
       Wire *wire = wire_from_point(new PointEntity(Point3(0, 0, 0)));
       body->set_first_wire(wire);
       wire->set_body(body);
       return body;
     },
     [](Body *body) { sheet_from_wire_loops(body, nullptr, nullptr); }, MSG_LOOP_WIRE_NOT_SINGLE_LOOP},
    {"two closed chains through one vertex branch",
     [] {
       Body *body = square_wire();
       const std::vector<Point3> other = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
       // This lookup has to come before the second square is added, since afterwards two vertices
       // lie at (1, 1).
       Vertex *into = vertex_at(body, other[0]);
       polyline_body(other, true, body);
       Vertex *from = nullptr;
       // The search expects the new square at the head of the wire list. Its corner at (1, 1) is
       // the one that is not into; in the old square's ring nothing would match and from would
       // stay null.
       for (HalfEdge *member : ring_of(body->first_wire->first_half_edge))
         if (member->start_vertex()->point->position.x == 1 && member->start_vertex()->point->position.y == 1 &&
             member->start_vertex() != into)
           from = member->start_vertex();
       // The merged vertex carries four edges, two from each square, so a walk along the chain has
       // no single way on.
       wire_merge_vertices(from, into);
       return body;
     },
     [](Body *body) { sheet_from_wire_loops(body, nullptr, nullptr); }, MSG_LOOP_WIRE_BRANCHES},
    {"a vertex of a chain joined to itself", square_wire,
     [](Body *body) {
       Vertex *vertex = body->first_wire->first_half_edge->start_vertex();
       wire_connect(vertex, vertex, nullptr);
     },
     MSG_WIRE_JOIN_TO_ITSELF},
    {"joining half-edges of a wire", square_wire,
     [](Body *body) {
       HalfEdge *first = body->first_wire->first_half_edge;
       // These half-edges belong to a wire, so neither has a loop for the join to work on.
       join_half_edges(first, first->next->next, nullptr, nullptr, nullptr, nullptr, 1);
     },
     MSG_JOIN_HALF_EDGE_NOT_IN_LOOP},
    {"joining two loops at one vertex", two_sided_square_sheet,
     [](Body *body) {
       Shell *shell = body->first_region->first_shell;
       HalfEdge *first = shell->first_face()->first_loop->first_half_edge;
       // The second face runs round the same square the other way. If first goes from A to B, the
       // half-edge found here starts at B and runs along the same edge back to A.
       HalfEdge *second = nullptr;
       for (HalfEdge *member : ring_of(shell->first_face()->next_in_shell()->first_loop->first_half_edge))
         if (member->start_vertex() == first->end_vertex()) second = member;
       join_half_edges(first, second, nullptr, nullptr, nullptr, nullptr, 1);
     },
     MSG_JOIN_SAME_HALF_EDGE},
    {"fewer than two distinct points to interpolate", square_wire,
     [](Body *) {
       // The count passed is 2, so the raise has to come from the points being equal and not from
       // a short array.
       const Point3 points[] = {{0, 0, 0}, {0, 0, 0}};
       make_interpolated_edge(2, points, nullptr, nullptr, 0.0);
     },
     MSG_SPLINE_CURVE_TOO_FEW_POINTS},
    {"losing an object twice", square_wire,
     [](Body *body) {
       // The pointer is kept so that both calls reach the same object. The rollback then also has
       // to undo the first, successful loss.
       Wire *wire = body->first_wire;
       wire->lose();
       wire->lose();
     },
     MSG_OBJECT_ALREADY_LOST},
};

class TopologyConstructionErrorsTest : public ModelTest {};

TEST_F(TopologyConstructionErrorsTest, EachBadInputRaisesItsCodeAndRollsBackToTheSavedModel) {
  for (const BadInput &row : BAD_INPUTS) {
    SCOPED_TRACE(row.name);
    change_step_begin(0);
    Body *body = row.build();
    change_step_end(1, 0);
    // The text is taken after the building step is closed, so it describes the state that the
    // rollback below must return to.
    const std::string before = saved_text(body);
    // Two empty texts would compare equal and let the row pass without testing anything.
    ASSERT_FALSE(before.empty());
    change_step_begin(0);
    EXPECT_EQ(raised_code([&] { row.act(body); }), row.code);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

}  // namespace
