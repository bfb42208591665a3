// Imprinting wire pieces on the faces of a body: a closed wire inside a face becomes the two loops
// of its sides and then two faces whose areas add up to the face's; a path between two vertices of
// one loop cuts it in two, one between two loops joins them; a wire edge along a body edge gives
// way to that edge, which takes over its attributes and its direction; a loop with an end-data
// edge moves to a face of its own; and every error case raises its code. After each imprint the
// loops are closed rings and the Euler sum holds.
#include "operations/boolean/imprint/imprint_loops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/entities/end_data_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/torus_surface.h"
#include "model/attributes/attribute.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "curveint/area/area_properties.h"
#include "operations/boolean/imprint/imprint_fan.h"
#include "operations/boolean/imprint/imprint_region_edges.h"
#include "operations/faces/surface_local_shape.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/imprint_fixtures.h"
#include "tests/operations/tidying/merge_redundant_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/support/raised_code.h"

namespace {

using imprint_fixture::line_wire_edge;
using imprint_fixture::loop_count;
using imprint_fixture::Side;
using imprint_fixture::turn_back;
using imprint_fixture::use_between;
using imprint_fixture::wire_edge;
using imprint_fixture::wire_of;
using imprint_fixture::wire_vertex;
using topology_construction::count_body;
using topology_construction::euler_excess;
using topology_construction::ring_is_closed;

constexpr double PI = 3.14159265358979323846;

using merge_redundant_fixture::block;
using merge_redundant_fixture::BLOCK_TOP;

// The tests compare this value with positive areas and the sign is not dropped, so the direction
// of the loops counts as well as the size. The error estimate that signed_area returns is not
// looked at.
double area_of(Face *face) {
  double error = 0.0;
  return signed_area(face, 1e-9, &error);
}

// Loops are closed rings of their own half-edges and the Euler sum holds; before the faces are
// split, each face that holds one outer loop too many leaves it short by two.
void expect_sound(Body *body, int faces_to_split = 0) {
  // For the block with a circle imprinted on its top, V - E + 2F - L - 2 gives 9 - 13 + 12 - 8 - 2
  // = -2, the value for one face still to split. After the split F is 7 and the sum is 9 - 13 + 14
  // - 8 - 2 = 0.
  const topology_construction::BodyCounts counts = count_body(body);
  for (Loop *loop : counts.loop_list) {
    EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
    // A cut or join moves half-edges from one loop to another, so the owner of each member is
    // checked too: a ring can be closed while some of its half-edges still name the loop they came
    // from.
    for (HalfEdge *member : topology_construction::ring_of(loop->first_half_edge)) EXPECT_EQ(member->loop(), loop);
  }
  EXPECT_EQ(euler_excess(body), -2 * faces_to_split);
}

// Gives each test a list in which the imprint code records the faces whose loops it has changed.
// Tests check the loops first, while a face may still hold several outer loops, and then call
// split_listed to carry out the face splits.
class ImprintLoopsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The imprint code reaches the list through a global pointer, so it has to be set before a
    // test imprints anything.
    g_imprint_region_list = &faces_;
  }
  void TearDown() override {
    // The global points at a member of this fixture, which is destroyed after each test; it is
    // reset so that it does not dangle.
    g_imprint_region_list = nullptr;
    faces_.clear();
    ModelTest::TearDown();
  }
  // Splits every listed face along its loops, and empties the list.
  void split_listed() {
    // The faces are copied out and the list emptied before the first split, because the global
    // still points at faces_ while imprint_region_edges runs. Walking the copy keeps the loop
    // independent of whatever happens to the list.
    std::vector<Face *> listed;
    // next() goes on from a stored position, so the walk is first set back to the start.
    faces_.rewind();
    while (ModelObject *face = faces_.next()) listed.push_back(static_cast<Face *>(face));
    faces_.clear();
    for (Face *face : listed) imprint_region_edges(face);
  }
  ObjectList faces_;
};

// Each circle is imprinted and split inside one change step, which is then taken back and the
// saved text compared. The area checks catch wrong geometry, the Euler sum wrong topology and the
// text anything the undo leaves behind.
TEST_F(ImprintLoopsTest, AClosedWireInsideAFaceGivesTwoLoopsAndThenTwoFacesWhoseAreasAddUp) {
  struct Case {
    const char *name;
    double radius;
    bool reversed;  // the wire's first half-edge runs clockwise seen from outside
  };
  // The top face is the square of side 2 about (1, 1), so radius 0.999 leaves a gap of 0.001 to
  // each edge. There the disc has about 3.135 of the area and the rest about 0.865.
  const Case cases[] = {{"a circle run anticlockwise", 0.5, false},
                        {"a circle run clockwise", 0.5, true},
                        {"a circle close to the edges", 0.999, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    merge_redundant_fixture::Model m = block();
    Face *top = m.faces[BLOCK_TOP];
    // The block gets a step of its own that is kept. The later end with (0, 1) then takes back the
    // imprint alone, and the body can be compared with its text from before.
    change_step_end(1, 0);
    const std::string before = saved_text(m.body);

    change_step_begin(0);
    const Point3 centre(1, 1, 2);
    // Turning the normal over while the major axis stays the same reverses the sense of the circle
    // but leaves its start at (1 + radius, 1, 2), where the wire vertex stands.
    const UnitVector3 normal(0, 0, c.reversed ? -1 : 1);
    const Vector3 major(c.radius, 0, 0);
    // The null second argument says that no body vertex lies under this wire vertex, so the circle
    // has no attachment to an existing loop.
    Vertex *at = wire_vertex(Point3(1 + c.radius, 1, 2), nullptr);
    const imprint_fixture::WireEdge circle =
        wire_edge(at, at, new EllipseCurve(&centre, &normal, &major, 1.0), Side{top, 1}, Side{top, 2});
    // A closed edge with one vertex is followed by itself on both sides. Joining each half-edge to
    // itself gives two rings of one half-edge, and these become the two new loops.
    imprint_fixture::join(circle.forward, circle.forward);
    imprint_fixture::join(circle.backward, circle.backward);
    ObjectList items;
    // The wire itself is passed here because none of its vertices lies on a body vertex. Where a
    // wire does touch body vertices, the tests pass the wire vertices at those places instead.
    items.add(wire_of(circle.forward));
    imprint_rebuild_loops(&items, nullptr);

    ASSERT_EQ(loop_count(top), 3);
    EXPECT_EQ(circle.forward->loop()->face, top);
    EXPECT_EQ(circle.backward->loop()->face, top);
    EXPECT_NE(circle.forward->loop(), circle.backward->loop());
    // The face now has more loops than one face can keep, so it must be in the list; otherwise
    // split_listed would leave it whole.
    EXPECT_GE(faces_.index_of(top), 0);
    expect_sound(m.body, 1);

    split_listed();
    const topology_construction::BodyCounts counts = count_body(m.body);
    EXPECT_EQ(counts.faces, 7);
    Face *disc = nullptr;
    Face *rest = nullptr;
    // Which side of the circle bounds the disc depends on the direction of the run, so the two
    // faces are told apart by their loops: the disc has the circle alone, the rest has the square
    // and the circle.
    for (Face *face : counts.face_list) {
      if (face == circle.forward->loop()->face || face == circle.backward->loop()->face) {
        (loop_count(face) == 1 ? disc : rest) = face;
      }
    }
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(loop_count(rest), 2);
    // For radius 0.5 the disc has 0.7854 and the rest 4 - 0.7854 = 3.2146.
    const double disc_area = PI * c.radius * c.radius;
    EXPECT_NEAR(area_of(disc), disc_area, 1e-7);
    EXPECT_NEAR(area_of(rest), 4.0 - disc_area, 1e-7);
    EXPECT_NEAR(area_of(disc) + area_of(rest), 4.0, 1e-7);
    expect_sound(m.body);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(m.body), before);
  }
}

TEST_F(ImprintLoopsTest, AClosedWireThatNamesNoFaceIsDissolvedAndTheBodyIsUnchanged) {
  change_step_begin(0);
  merge_redundant_fixture::Model m = block();
  const std::string before = saved_text(m.body);
  const Point3 centre(1, 1, 2);
  const Vector3 major(0.5, 0, 0);
  Vertex *at = wire_vertex(Point3(1.5, 1, 2), nullptr);
  const imprint_fixture::WireEdge circle =
      wire_edge(at, at, new EllipseCurve(&centre, &g_z_axis, &major, 1.0), Side{nullptr, 1}, Side{nullptr, 2});
  imprint_fixture::join(circle.forward, circle.forward);
  imprint_fixture::join(circle.backward, circle.backward);
  ObjectList items;
  items.add(wire_of(circle.forward));
  imprint_rebuild_loops(&items, nullptr);
  // The forward half-edge has been taken off the edge, which is left with the backward one and no
  // partner.
  EXPECT_EQ(circle.edge->half_edge, circle.backward);
  EXPECT_EQ(circle.backward->partner, nullptr);
  EXPECT_EQ(faces_.count(), 0);
  // The text is compared while the step is still open, so the match shows that the imprint itself
  // did not touch the body. After the undo below it would prove nothing.
  EXPECT_EQ(saved_text(m.body), before);
  expect_sound(m.body);
  change_step_end(0, 1);
}

// The top loop runs 4, 5, 7, 6, so both cases are true diagonals, and each leaves two triangles of
// half the square's area of 4.
TEST_F(ImprintLoopsTest, APathBetweenTwoVerticesOfOneLoopCutsItAndTheFaceSplitsInTwo) {
  struct Case {
    const char *name;
    int from, to;  // block vertices on the top face
    double area;   // of each piece
  };
  const Case cases[] = {{"the diagonal from 4 to 7", 4, 7, 2.0}, {"the diagonal from 5 to 6", 5, 6, 2.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    merge_redundant_fixture::Model m = block();
    Face *top = m.faces[BLOCK_TOP];
    // Counted before the wire is made, to show later that the body gains the path's edge and no
    // other.
    const int edges_before = static_cast<int>(count_body(m.body).edges.size());
    Loop *old_loop = top->first_loop;
    Vertex *a = m.vertices[c.from];
    Vertex *b = m.vertices[c.to];
    // The body half-edges of the top loop that leave a and b.
    HalfEdge *leave_a = nullptr;
    HalfEdge *leave_b = nullptr;
    // An attachment is the half-edge of the loop that starts at the vertex where the path arrives.
    // It tells the imprint where in the ring the wire half-edge leaving that vertex has to be
    // spliced in.
    for (HalfEdge *member : topology_construction::ring_of(top->first_loop->first_half_edge)) {
      if (member->start_vertex() == a) leave_a = member;
      if (member->start_vertex() == b) leave_b = member;
    }
    Vertex *wa = wire_vertex(a->point->position, a);
    Vertex *wb = wire_vertex(b->point->position, b);
    // The forward half-edge starts at wa and so is attached at a; the backward one starts at wb
    // and is attached at b.
    const imprint_fixture::WireEdge path = line_wire_edge(wa, wb, Side{top, 1, leave_a}, Side{top, 2, leave_b});
    // The path ends at both vertices, so forward is followed by backward and backward by forward,
    // a ring of two half-edges.
    turn_back(path);
    wire_of(path.forward);
    ObjectList items;
    items.add(wa);
    items.add(wb);
    imprint_rebuild_loops(&items, nullptr);

    // The edge was made between the wire vertices wa and wb. The splice must move its ends to the
    // body vertices and enter it in their edge lists, or the body would hold two vertices at one
    // point.
    EXPECT_EQ(path.edge->start_vertex, a);
    EXPECT_EQ(path.edge->end_vertex, b);
    EXPECT_TRUE(a->has_edge(path.edge));
    EXPECT_TRUE(b->has_edge(path.edge));
    ASSERT_EQ(loop_count(top), 2);
    EXPECT_NE(path.forward->loop(), path.backward->loop());
    // The new loop stands at the head of the face's list.
    EXPECT_NE(top->first_loop, old_loop);
    // The old loop object survives the cut and keeps its place behind the new one, so a pointer to
    // it taken earlier still names a loop of this face.
    EXPECT_EQ(top->first_loop->next, old_loop);
    EXPECT_EQ(static_cast<int>(count_body(m.body).edges.size()), edges_before + 1);
    expect_sound(m.body, 1);

    split_listed();
    Face *one = path.forward->loop()->face;
    Face *other = path.backward->loop()->face;
    EXPECT_NE(one, other);
    EXPECT_EQ(count_body(m.body).faces, 7);
    EXPECT_NEAR(area_of(one), c.area, 1e-9);
    EXPECT_NEAR(area_of(other), c.area, 1e-9);
    expect_sound(m.body);
    change_step_end(0, 1);
  }
}

TEST_F(ImprintLoopsTest, PathsLeavingOneVertexIntoOneCornerAreOrderedAndCutThePieceTheyBound) {
  // The pentagon (0,0) (2,0) (2,1) (2,2) (0,2) of z = 0; two paths from the corner at the origin to
  // (2,1) and to (2,2), both leaving the loop at the origin's outgoing half-edge, listed round the
  // wire vertex either way.
  for (const bool steeper_first : {false, true}) {
    SCOPED_TRACE(steeper_first ? "the steeper path listed first" : "the flatter path listed first");
    change_step_begin(0);
    merge_redundant_fixture::Model m =
        merge_redundant_fixture::build({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3, 4}});
    Face *face = m.faces[0];
    // Finds the half-edge of the pentagon from corner i to the next one; the modulo closes the
    // ring from corner 4 back to 0.
    auto leaving = [&](int i) { return use_between(face, m.vertices[i], m.vertices[(i + 1) % 5]); };
    Vertex *w0 = wire_vertex(m.points[0], m.vertices[0]);
    Vertex *w2 = wire_vertex(m.points[2], m.vertices[2]);
    Vertex *w3 = wire_vertex(m.points[3], m.vertices[3]);
    const imprint_fixture::WireEdge flat =
        line_wire_edge(w0, w2, Side{face, 1, leaving(0)}, Side{face, 2, leaving(2)});
    const imprint_fixture::WireEdge steep =
        line_wire_edge(w0, w3, Side{face, 1, leaving(0)}, Side{face, 2, leaving(3)});
    const imprint_fixture::WireEdge &first = steeper_first ? steep : flat;
    const imprint_fixture::WireEdge &second = steeper_first ? flat : steep;
    // Round the wire vertex: first out, back along it, second out, back along it.
    for (const imprint_fixture::WireEdge *e : {&flat, &steep}) imprint_fixture::join(e->forward, e->backward);
    // With the two joins above, this closes one ring of four half-edges: out and back along one
    // path, then out and back along the other.
    imprint_fixture::join(first.backward, second.forward);
    imprint_fixture::join(second.backward, first.forward);
    // The two cases hand a different half-edge to the wire as its start, so the ordering at the
    // corner must not depend on where the wire begins.
    wire_of(first.forward);
    ObjectList items;
    items.add(w0);
    items.add(w2);
    items.add(w3);
    imprint_rebuild_loops(&items, nullptr);

    // Each path cuts one loop in two, so one loop becomes three, and two face splits are still
    // owed.
    ASSERT_EQ(loop_count(face), 3);
    expect_sound(m.body, 2);
    split_listed();
    const topology_construction::BodyCounts counts = count_body(m.body);
    ASSERT_EQ(counts.faces, 3);
    std::vector<double> areas;
    for (Face *piece : counts.face_list) {
      EXPECT_EQ(loop_count(piece), 1);
      areas.push_back(area_of(piece));
    }
    std::sort(areas.begin(), areas.end());
    // The pieces are the triangles (0,0) (2,0) (2,1) and (0,0) (2,1) (2,2) of area 1 each, and
    // (0,0) (2,2) (0,2) of area 2. Paths spliced in the wrong order at the origin would not give
    // these three rings.
    EXPECT_NEAR(areas[0], 1.0, 1e-9);
    EXPECT_NEAR(areas[1], 1.0, 1e-9);
    EXPECT_NEAR(areas[2], 2.0, 1e-9);
    expect_sound(m.body);
    change_step_end(0, 1);
  }
}

// The wire changes face at corner 4. Its two half-edges leaving there are attached to different
// half-edges, 4 to 5 on the top and 4 to 0 on the front, so each face is cut by itself and no
// ordering between them is needed.
TEST_F(ImprintLoopsTest, AWireThroughABodyVertexCutsEachFaceItCrosses) {
  // From corner 7 across the top face to corner 4, on across the front face to corner 1.
  change_step_begin(0);
  merge_redundant_fixture::Model m = block();
  Face *top = m.faces[BLOCK_TOP];
  Face *front = m.faces[2];
  auto leaving = [&m](Face *face, int from, int to) { return use_between(face, m.vertices[from], m.vertices[to]); };
  Vertex *w7 = wire_vertex(m.points[7], m.vertices[7]);
  Vertex *w4 = wire_vertex(m.points[4], m.vertices[4]);
  Vertex *w1 = wire_vertex(m.points[1], m.vertices[1]);
  const imprint_fixture::WireEdge across_top =
      line_wire_edge(w4, w7, Side{top, 1, leaving(top, 4, 5)}, Side{top, 2, leaving(top, 7, 6)});
  const imprint_fixture::WireEdge across_front =
      line_wire_edge(w4, w1, Side{front, 1, leaving(front, 4, 0)}, Side{front, 2, leaving(front, 1, 5)});
  // The path passes through the wire vertex at corner 4 and turns back at its two ends.
  imprint_fixture::join(across_top.backward, across_front.forward);
  // The ring runs 7 to 4 on the top, 4 to 1 on the front, back to 4 and back to 7. It passes from
  // one face to the other at corner 4 both on the way out and on the way back.
  imprint_fixture::join(across_front.forward, across_front.backward);
  imprint_fixture::join(across_front.backward, across_top.forward);
  imprint_fixture::join(across_top.forward, across_top.backward);
  wire_of(across_top.forward);
  ObjectList items;
  items.add(w7);
  items.add(w4);
  items.add(w1);
  imprint_rebuild_loops(&items, nullptr);

  EXPECT_EQ(loop_count(top), 2);
  EXPECT_EQ(loop_count(front), 2);
  EXPECT_TRUE(m.vertices[4]->has_edge(across_top.edge));
  EXPECT_TRUE(m.vertices[4]->has_edge(across_front.edge));
  // Both faces now hold one loop too many, so the sum is short by four until the splits.
  expect_sound(m.body, 2);
  split_listed();
  const topology_construction::BodyCounts counts = count_body(m.body);
  EXPECT_EQ(counts.faces, 8);
  // The two sides of each path must lie in different faces, and each of these is half of a square
  // of side 2.
  for (const imprint_fixture::WireEdge *e : {&across_top, &across_front}) {
    EXPECT_NE(e->forward->loop()->face, e->backward->loop()->face);
    EXPECT_NEAR(area_of(e->forward->loop()->face), 2.0, 1e-9);
    EXPECT_NEAR(area_of(e->backward->loop()->face), 2.0, 1e-9);
  }
  expect_sound(m.body);
  change_step_end(0, 1);
}

TEST_F(ImprintLoopsTest, AWireTouchingAReflexCornerFromInsideCutsThreePieces) {
  // The L (0,0) (2,0) (2,1) (1,1) (1,2) (0,2) of z = 0; the wire runs from (2,0) to the reflex corner
  // (1,1) and on to (0,2), inside the face all the way. Both wire half-edges leaving the corner
  // leave the loop at the corner's one outgoing half-edge, so they are ordered there; either wire
  // edge is made first, so the ordering starts from either.
  for (const bool second_first : {false, true}) {
    SCOPED_TRACE(second_first ? "the second edge made first" : "the first edge made first");
    change_step_begin(0);
    merge_redundant_fixture::Model m = merge_redundant_fixture::build(
        {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3, 4, 5}});
    Face *face = m.faces[0];
    // Finds the half-edge of the L that starts at corner i; the reflex corner is number 3.
    auto leaving = [&](int i) { return use_between(face, m.vertices[i], m.vertices[(i + 1) % 6]); };
    Vertex *w1 = wire_vertex(m.points[1], m.vertices[1]);
    Vertex *w3 = wire_vertex(m.points[3], m.vertices[3]);
    Vertex *w5 = wire_vertex(m.points[5], m.vertices[5]);
    imprint_fixture::WireEdge in, out;
    // The backward half-edge of this edge starts at the reflex corner, as does the forward
    // half-edge of the next one. Both therefore name leaving(3).
    auto make_in = [&] { in = line_wire_edge(w1, w3, Side{face, 1, leaving(1)}, Side{face, 2, leaving(3)}); };
    auto make_out = [&] { out = line_wire_edge(w3, w5, Side{face, 1, leaving(3)}, Side{face, 2, leaving(5)}); };
    // The rings and items below are the same in both cases; the order in which the edges are
    // created is what changes.
    if (second_first) {
      make_out();
      make_in();
    } else {
      make_in();
      make_out();
    }
    // The wire runs straight on through the corner and turns back at its two ends, giving the
    // ring: in forward, out forward, out backward, in backward.
    imprint_fixture::join(in.forward, out.forward);
    imprint_fixture::join(out.forward, out.backward);
    imprint_fixture::join(out.backward, in.backward);
    imprint_fixture::join(in.backward, in.forward);
    wire_of(in.forward);
    ObjectList items;
    items.add(w1);
    items.add(w3);
    items.add(w5);
    imprint_rebuild_loops(&items, nullptr);

    ASSERT_EQ(loop_count(face), 3);
    expect_sound(m.body, 2);
    split_listed();
    const topology_construction::BodyCounts counts = count_body(m.body);
    ASSERT_EQ(counts.faces, 3);
    std::vector<double> areas;
    for (Face *piece : counts.face_list) areas.push_back(area_of(piece));
    std::sort(areas.begin(), areas.end());
    // The wire lies on the straight line from (2,0) to (0,2). It cuts off the triangles (2,0)
    // (2,1) (1,1) and (1,1) (1,2) (0,2), 0.5 each, and leaves 2 of the L's area of 3.
    EXPECT_NEAR(areas[0], 0.5, 1e-9);
    EXPECT_NEAR(areas[1], 0.5, 1e-9);
    EXPECT_NEAR(areas[2], 2.0, 1e-9);
    expect_sound(m.body);
    change_step_end(0, 1);
  }
}

TEST_F(ImprintLoopsTest, ThreePathsMeetingInsideAFaceAreOrderedThereAndCutThreePieces) {
  // From (1, 1, 2) inside the top face to its corners 4, 5 and 7, listed round the junction in
  // each order.
  const std::vector<std::vector<int>> orders = {{4, 5, 7}, {4, 7, 5}};
  for (const std::vector<int> &order : orders) {
    SCOPED_TRACE(order[1]);
    change_step_begin(0);
    merge_redundant_fixture::Model m = block();
    Face *top = m.faces[BLOCK_TOP];
    // The junction lies on no body vertex, so the three half-edges leaving it have no attachment.
    // Their order there has to come from the wire geometry, while the far ends are attached to the
    // top loop as usual.
    Vertex *junction = wire_vertex(Point3(1, 1, 2), nullptr);
    std::vector<imprint_fixture::WireEdge> paths;
    ObjectList items;
    for (const int corner : order) {
      Vertex *end = wire_vertex(m.points[corner], m.vertices[corner]);
      HalfEdge *leaving = nullptr;
      for (HalfEdge *member : topology_construction::ring_of(top->first_loop->first_half_edge))
        if (member->start_vertex() == m.vertices[corner]) leaving = member;
      paths.push_back(line_wire_edge(junction, end, Side{top, 1}, Side{top, 2, leaving}));
      imprint_fixture::join(paths.back().forward, paths.back().backward);
      // The junction is left out of the items: it has no body vertex, and the wire is reached from
      // its three ends.
      items.add(end);
    }
    for (size_t i = 0; i < paths.size(); ++i)
      imprint_fixture::join(paths[i].backward, paths[(i + 1) % paths.size()].forward);
    wire_of(paths[0].forward);
    imprint_rebuild_loops(&items, nullptr);

    // Three paths that meet in one point and reach the loop at three places divide it in three.
    // The body gains one vertex and three edges, so two face splits are owed.
    ASSERT_EQ(loop_count(top), 3);
    expect_sound(m.body, 2);
    split_listed();
    const topology_construction::BodyCounts counts = count_body(m.body);
    ASSERT_EQ(counts.faces, 8);
    std::vector<double> areas;
    // All pieces of the top share its surface object, which picks them out from the other five
    // faces of the block.
    for (Face *piece : counts.face_list)
      if (piece->surface == top->surface) areas.push_back(area_of(piece));
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), 3u);
    // The triangles from the centre to sides 4-5 and 5-7 have area 1 each; the piece with corner 6
    // keeps the other half of the square.
    EXPECT_NEAR(areas[0], 1.0, 1e-9);
    EXPECT_NEAR(areas[1], 1.0, 1e-9);
    EXPECT_NEAR(areas[2], 2.0, 1e-9);
    expect_sound(m.body);
    change_step_end(0, 1);
  }
}

// A bridge between two loops divides nothing. It turns the hole's boundary into part of the outer
// ring, so the face loses a loop and no split follows.
TEST_F(ImprintLoopsTest, APathFromTheOuterLoopToAHoleJoinsThemIntoOneLoop) {
  change_step_begin(0);
  Face *face = curved_face_fixture::square_with_hole();
  auto *shell = new Shell(face, nullptr, nullptr);
  auto *region = new Region(shell, nullptr);
  Body *body = new Body();
  // The body and its region point at each other, and both links are set by hand.
  body->set_first_region(region);
  region->set_body(body);
  const double area_before = area_of(face);
  Loop *outer = face->first_loop;
  Loop *hole = outer->next;
  HalfEdge *leave_outer = outer->first_half_edge;  // from (0, 0)
  HalfEdge *leave_hole = hole->first_half_edge;    // from (1, 1)
  Vertex *a = leave_outer->start_vertex();
  Vertex *b = leave_hole->start_vertex();
  Vertex *wa = wire_vertex(a->point->position, a);
  Vertex *wb = wire_vertex(b->point->position, b);
  const imprint_fixture::WireEdge bridge =
      line_wire_edge(wa, wb, Side{face, 1, leave_outer}, Side{face, 2, leave_hole});
  turn_back(bridge);
  wire_of(bridge.forward);
  ObjectList items;
  items.add(wa);
  items.add(wb);
  imprint_rebuild_loops(&items, nullptr);

  ASSERT_EQ(loop_count(face), 1);
  Loop *joined = face->first_loop;
  EXPECT_EQ(bridge.forward->loop(), joined);
  EXPECT_EQ(bridge.backward->loop(), joined);
  EXPECT_EQ(leave_hole->loop(), joined);
  // Four half-edges come from the square, four from the hole and two from the bridge.
  EXPECT_EQ(topology_construction::ring_of(joined->first_half_edge).size(), 10u);
  // The bridge is run once each way, so its two contributions to the area cancel.
  EXPECT_NEAR(area_of(face), area_before, 1e-9);
  expect_sound(body);
  change_step_end(0, 1);
}

TEST_F(ImprintLoopsTest, APathEndingAtALoopOfOnePointEdgeReplacesThatLoop) {
  change_step_begin(0);
  merge_redundant_fixture::Model m = block();
  Face *top = m.faces[BLOCK_TOP];
  // A loop of one vertex in the middle of the top face: an edge without a curve from it to itself.
  auto *apex = new Vertex(new PointEntity(Point3(1, 1, 2)));
  // Without a curve and with the same vertex at both ends, the edge stands for a single point; its
  // one half-edge follows itself.
  auto *point_edge = new Edge(apex, apex, nullptr, 0);
  auto *point_use = new HalfEdge(point_edge, 0, nullptr, nullptr);
  imprint_fixture::join(point_use, point_use);
  // The new loop takes over the successor of the first loop before that loop is linked to it. In
  // the other order the rest of the list would be lost.
  auto *point_loop = new Loop(point_use, top->first_loop->next);
  point_loop->set_face(top);
  top->first_loop->set_next(point_loop);
  Vertex *wa = wire_vertex(m.points[4], m.vertices[4]);
  Vertex *wb = wire_vertex(apex->point->position, apex);
  const imprint_fixture::WireEdge path =
      line_wire_edge(wa, wb, Side{top, 1, use_between(top, m.vertices[4], m.vertices[5])}, Side{top, 2, point_use});
  turn_back(path);
  ObjectList items;
  items.add(wa);
  items.add(wb);
  imprint_rebuild_loops(&items, nullptr);

  // The path takes the place of the point loop, and the one outer loop now runs to the apex and
  // back.
  ASSERT_EQ(loop_count(top), 1);
  EXPECT_EQ(path.edge->end_vertex, apex);
  // The point edge is gone from the vertex, which keeps the path as its one edge.
  EXPECT_EQ(apex->edge_count(), 1);
  EXPECT_EQ(apex->edge(0), path.edge);
  EXPECT_EQ(path.forward->loop(), top->first_loop);
  EXPECT_EQ(path.backward->loop(), top->first_loop);
  EXPECT_EQ(path.forward->next, path.backward);
  expect_sound(m.body);
  change_step_end(0, 1);
}

// The wire edge is not added to the body. What it carries, its ring attribute, the pair attributes
// of its half-edges and the links of its vertices, must end up on the existing edge, half-edges
// and vertices.
TEST_F(ImprintLoopsTest, AWireEdgeAlongABodyEdgeGivesWayToItAndTheBodyEdgeTakesItsAttributes) {
  struct Case {
    const char *name;
    bool against;  // the wire edge runs against the body edge
  };
  const Case cases[] = {{"running with the body edge", false}, {"running against it", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    merge_redundant_fixture::Model m = block();
    Face *top = m.faces[BLOCK_TOP];
    Face *front = m.faces[2];
    Edge *along = m.edge(4, 5);
    const int edges_before = static_cast<int>(count_body(m.body).edges.size());
    // The edge 4-5 is used from 4 to 5 by the top face and from 5 to 4 by the front face. A wire
    // run from 5 to 4 therefore has its forward half-edge on the front.
    HalfEdge *top_use = use_between(top, m.vertices[4], m.vertices[5]);
    HalfEdge *front_use = use_between(front, m.vertices[5], m.vertices[4]);
    ASSERT_NE(top_use, nullptr);
    ASSERT_NE(front_use, nullptr);
    Vertex *from = m.vertices[c.against ? 5 : 4];
    Vertex *to = m.vertices[c.against ? 4 : 5];
    Vertex *wa = wire_vertex(from->point->position, from);
    Vertex *wb = wire_vertex(to->point->position, to);
    // One wire half-edge per use of the body edge, running the way that use runs.
    const imprint_fixture::WireEdge e =
        line_wire_edge(wa, wb, Side{c.against ? front : top, 1, c.against ? front_use : top_use, 0},
                       Side{c.against ? top : front, 2, c.against ? top_use : front_use, 0});
    // The ring attribute names the body edge that the wire edge lies along, with flag 1 when the
    // two run in opposite directions.
    auto *ring = static_cast<RingAttribute *>(find_attribute_of_class(e.edge, g_type_ring_attribute));
    ring->set_side_a(along, c.against ? 1 : 0);
    turn_back(e);
    wire_of(e.forward);
    ObjectList items;
    items.add(wa);
    items.add(wb);
    // The optional second argument collects the body edges that have replaced wire edges; most
    // tests here pass null.
    ObjectList coincident;
    imprint_rebuild_loops(&items, &coincident);

    EXPECT_EQ(static_cast<int>(count_body(m.body).edges.size()), edges_before);
    // Both sides of the wire edge lie along the same body edge, yet it is reported once.
    EXPECT_EQ(coincident.count(), 1);
    EXPECT_EQ(coincident.get(0), along);
    // The attribute object itself has moved to the body edge, not a copy of it.
    EXPECT_EQ(find_attribute_of_class(along, g_type_ring_attribute), ring);
    EXPECT_EQ(ring->entity_a, along);
    // When the wire ran against the edge the flag was 1. The edge has since been turned round, so
    // the two agree and the flag is 0 in both cases.
    EXPECT_EQ(ring->flag_a, 0);
    // The body edge now runs the way the wire edge ran; its uses still run where they did.
    EXPECT_EQ(along->start_vertex, from);
    EXPECT_EQ(along->end_vertex, to);
    // Turning the edge over swaps its end vertices. Each half-edge must then change its sense
    // relative to the edge, or the rings of both faces would run backwards here.
    EXPECT_EQ(top_use->start_vertex(), m.vertices[4]);
    EXPECT_EQ(front_use->start_vertex(), m.vertices[5]);
    auto *top_pair = static_cast<PairAttribute *>(find_attribute_of_class(top_use, g_type_pair_attribute));
    auto *front_pair = static_cast<PairAttribute *>(find_attribute_of_class(front_use, g_type_pair_attribute));
    ASSERT_NE(top_pair, nullptr);
    ASSERT_NE(front_pair, nullptr);
    // Each pair attribute must arrive on the use that lies in the same face as the wire half-edge
    // it came from; swapped sides would show up here.
    EXPECT_EQ(top_pair->entity, top);
    EXPECT_EQ(front_pair->entity, front);
    EXPECT_EQ(top_pair->other_entity, nullptr);
    // The wire vertices' links went to the body vertices.
    EXPECT_NE(find_attribute_of_class(from, g_type_intersection_vertex_attribute), nullptr);
    EXPECT_NE(find_attribute_of_class(to, g_type_intersection_vertex_attribute), nullptr);
    EXPECT_EQ(loop_count(top), 1);
    expect_sound(m.body);
    change_step_end(0, 1);
  }
}

TEST_F(ImprintLoopsTest, ALoopWithAnEndDataEdgeMovesToAFaceOfItsOwn) {
  change_step_begin(0);
  merge_redundant_fixture::Model m = block();
  Face *top = m.faces[BLOCK_TOP];
  Vertex *p = wire_vertex(Point3(0.5, 0.5, 2), nullptr);
  Vertex *q = wire_vertex(Point3(1.5, 0.5, 2), nullptr);
  Vertex *r = wire_vertex(Point3(1.0, 1.5, 2), nullptr);
  const imprint_fixture::WireEdge pq = line_wire_edge(p, q, Side{top, 1}, Side{top, 2});
  const imprint_fixture::WireEdge qr = line_wire_edge(q, r, Side{top, 1}, Side{top, 2});
  // The vector from r to p is (-0.5, -1, 0). With this tangent at both ends and no curvature, the
  // end data describes a straight closing side of the triangle.
  const UnitVector3 out_tangent(-0.5, -1, 0), in_tangent(-0.5, -1, 0);
  const Vector3 no_curvature(0, 0, 0);
  const imprint_fixture::WireEdge rp =
      wire_edge(r, p,
                new EndDataCurve(&r->point->position, &out_tangent, &no_curvature, &p->point->position, &in_tangent,
                                 &no_curvature),
                Side{top, 1}, Side{top, 2});
  // The forward ring runs p, q, r, anticlockwise seen from outside, so the triangle lies inside
  // it. The backward ring below runs the other way and bounds the hole left in the top face.
  imprint_fixture::join(pq.forward, qr.forward);
  imprint_fixture::join(qr.forward, rp.forward);
  imprint_fixture::join(rp.forward, pq.forward);
  imprint_fixture::join(pq.backward, rp.backward);
  imprint_fixture::join(rp.backward, qr.backward);
  imprint_fixture::join(qr.backward, pq.backward);
  ObjectList items;
  items.add(wire_of(pq.forward));
  imprint_rebuild_loops(&items, nullptr);
  ASSERT_EQ(loop_count(top), 3);
  expect_sound(m.body, 1);

  split_listed();
  EXPECT_EQ(count_body(m.body).faces, 7);
  // The triangle's loop goes to a new face that shares the surface, while the original face object
  // keeps the square and the hole.
  Face *own = pq.forward->loop()->face;
  EXPECT_NE(own, top);
  EXPECT_EQ(loop_count(own), 1);
  EXPECT_EQ(own->surface, top->surface);
  EXPECT_EQ(pq.backward->loop()->face, top);
  EXPECT_EQ(loop_count(top), 2);
  expect_sound(m.body);
  change_step_end(0, 1);
}

TEST_F(ImprintLoopsTest, ClosedWiresRoundTheTubeOfATorusSplitItsFaceIntoBands) {
  change_step_begin(0);
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  // The face starts without a loop because the torus is closed, so the loops found later all come
  // from the wires.
  Face *face = new Face(nullptr, nullptr, new TorusSurface(&centre, &axis, 3.0, 1.0), 0);
  auto *shell = new Shell(face, nullptr, nullptr);
  auto *region = new Region(shell, nullptr);
  auto *body = new Body();
  body->set_first_region(region);
  region->set_body(body);
  const double azimuths[] = {0.3, 2.0};
  ObjectList items;
  for (const double phi : azimuths) {
    // The tube's circle at azimuth phi.
    const Point3 middle(3 * std::cos(phi), 3 * std::sin(phi), 0);
    const UnitVector3 normal(-std::sin(phi), std::cos(phi), 0);
    // Used as the major axis, this unit vector makes the circle's radius 1, that of the tube. The
    // start point is middle plus radial, at distance 4 from the axis.
    const Vector3 radial(std::cos(phi), std::sin(phi), 0);
    Vertex *at = wire_vertex(Point3(middle.x + radial.x, middle.y + radial.y, 0), nullptr);
    const imprint_fixture::WireEdge circle =
        wire_edge(at, at, new EllipseCurve(&middle, &normal, &radial, 1.0), Side{face, 1}, Side{face, 2});
    imprint_fixture::join(circle.forward, circle.forward);
    imprint_fixture::join(circle.backward, circle.backward);
    items.add(wire_of(circle.forward));
  }
  imprint_rebuild_loops(&items, nullptr);
  // Two circles with two sides each give four loops, none of them an outer boundary.
  ASSERT_EQ(loop_count(face), 4);

  split_listed();
  const topology_construction::BodyCounts counts = count_body(body);
  // One circle round the tube does not separate a torus, but two do. Four loops therefore give two
  // faces with two loops each, one from either circle.
  ASSERT_EQ(counts.faces, 2);
  double total = 0.0;
  for (Face *band : counts.face_list) {
    EXPECT_EQ(loop_count(band), 2);
    total += area_of(band);
  }
  // Each band is a tube piece between the two circles (genus one overall).
  EXPECT_NEAR(total, 12.0 * PI * PI, 1e-6);
  // A band of angle d has area 2 * PI * 3 * d, and the smaller one spans 2.0 - 0.3 = 1.7.
  EXPECT_NEAR(std::fmin(area_of(counts.face_list[0]), area_of(counts.face_list[1])), 6.0 * PI * 1.7, 1e-6);
  // With one handle the sum is 2 - 2 + 4 - 4 - 2 = -2 even when nothing is left to split. For that
  // reason expect_sound, which wants 0 here, is not used.
  EXPECT_EQ(euler_excess(body), -2);
  for (Loop *loop : counts.loop_list) EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
  change_step_end(0, 1);
}

// Calls the split of a single loop directly on a hand-made face, where it is known which loops lie
// inside the circle.
TEST_F(ImprintLoopsTest, ALoopKeepsTheLoopsInsideItAndTheOthersMoveToANewFace) {
  // The square [0, 4]^2 of z = 0 with a unit circle about (2.5, 2.5) run both ways (the two sides
  // of one closed edge), a small hole inside the circle and one outside it.
  change_step_begin(0);
  using curved_face_fixture::polygon_loop;
  Edge *circle = curved_face_fixture::circle_edge(Point3(2.5, 2.5, 0), g_z_axis, Vector3(1, 0, 0));
  // Each loop is given its successor when it is made, so the list is built from its tail. The
  // finished order is outer, around, disc, hole_out, hole_in.
  Loop *hole_in = polygon_loop({{2.3, 2.3, 0}, {2.3, 2.7, 0}, {2.7, 2.7, 0}, {2.7, 2.3, 0}}, nullptr);
  Loop *hole_out = polygon_loop({{0.5, 0.5, 0}, {0.5, 1, 0}, {1, 1, 0}, {1, 0.5, 0}}, hole_in);
  Loop *disc = curved_face_fixture::ring_loop({circle}, {0}, hole_out);
  Loop *around = curved_face_fixture::ring_loop({circle}, {1}, disc);
  Loop *outer = polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, around);
  const Point3 root(0, 0, 0);
  Face *face = new Face(outer, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
  auto *shell = new Shell(face, nullptr, nullptr);
  auto *region = new Region(shell, nullptr);
  auto *body = new Body();
  body->set_first_region(region);
  region->set_body(body);

  SurfaceLocalShape shape(SHAPE_UNCLASSIFIED);
  Face *made = imprint_split_inner_loops(disc, &shape, 0);
  ASSERT_NE(made, nullptr);
  // The loop passed in stays on the old face together with the hole inside it. The outer square
  // goes to the new face, although it stood first in the list.
  EXPECT_EQ(disc->face, face);
  EXPECT_EQ(hole_in->face, face);
  EXPECT_EQ(loop_count(face), 2);
  EXPECT_EQ(outer->face, made);
  EXPECT_EQ(around->face, made);
  EXPECT_EQ(hole_out->face, made);
  EXPECT_EQ(loop_count(made), 3);
  // The new face is put in the shell's list directly before the old one.
  EXPECT_EQ(shell->first_face(), made);
  EXPECT_EQ(made->next, face);
  EXPECT_EQ(made->surface, face->surface);
  // The disc loses the inner hole of 0.4 by 0.4, which is 0.16. The rest is 16 less the outer hole
  // of 0.5 by 0.5 and less the disc.
  EXPECT_NEAR(area_of(face), PI - 0.16, 1e-7);
  EXPECT_NEAR(area_of(made), 16.0 - 0.25 - PI, 1e-7);
  expect_sound(body);
  // Seen from a hole, the rest of its face lies inside it: nothing moves.
  EXPECT_EQ(imprint_split_inner_loops(hole_in, &shape, 0), nullptr);
  change_step_end(0, 1);
}

// Each case breaks one precondition, checks the code raised, and then takes back the step to show
// that a failure part way through leaves nothing behind in the body.
TEST_F(ImprintLoopsTest, BadInputsRaiseTheirCodes) {
  struct Case {
    const char *name;
    int code;
    // A plain function pointer takes lambdas without captures, so each case works on the model
    // passed to it.
    void (*run)(merge_redundant_fixture::Model &m);
  };
  const Case cases[] = {
      {"an item that is neither a vertex nor a wire", MSG_IMPRINT_ITEM_NOT_VERTEX_OR_WIRE,
       [](merge_redundant_fixture::Model &m) {
         ObjectList items;
         items.add(m.faces[BLOCK_TOP]);
         imprint_rebuild_loops(&items, nullptr);
       }},
      {"a loop its face does not list", MSG_IMPRINT_LOOP_NOT_IN_FACE,
       [](merge_redundant_fixture::Model &m) {
         Loop *loop = m.faces[BLOCK_TOP]->first_loop;
         // The loop still names the face as its owner while the face's list is empty, so the
         // search for the loop in that list must fail.
         m.faces[BLOCK_TOP]->set_first_loop(nullptr);
         loop_remove_from_face(loop);
       }},
      {"a wire edge along a body object that is not an edge", MSG_IMPRINT_COINCIDENT_NOT_EDGE,
       [](merge_redundant_fixture::Model &m) {
         Face *top = m.faces[BLOCK_TOP];
         Vertex *wa = wire_vertex(m.points[4], m.vertices[4]);
         Vertex *wb = wire_vertex(m.points[5], m.vertices[5]);
         // The sides are set up as for a wire edge along edge 4-5, but set_side_a is not called,
         // so the ring attribute does not name a body edge to give way to.
         const imprint_fixture::WireEdge e =
             line_wire_edge(wa, wb, Side{top, 1, use_between(top, m.vertices[4], m.vertices[5]), 0},
                            Side{m.faces[2], 2, use_between(m.faces[2], m.vertices[5], m.vertices[4]), 0});
         turn_back(e);
         ObjectList items;
         items.add(wa);
         items.add(wb);
         imprint_rebuild_loops(&items, nullptr);
       }},
      {"a wire half-edge leaving a body vertex without attachment", MSG_IMPRINT_EDGE_WITHOUT_HALF_EDGE,
       [](merge_redundant_fixture::Model &m) {
         Face *top = m.faces[BLOCK_TOP];
         Vertex *wa = wire_vertex(m.points[4], m.vertices[4]);
         Vertex *wb = wire_vertex(Point3(1, 1, 2), nullptr);
         // The forward half-edge leaves corner 4, a body vertex, but its side names no half-edge
         // of the loop there, so there is no place to splice it in.
         const imprint_fixture::WireEdge e = line_wire_edge(wa, wb, Side{top, 1}, Side{top, 2});
         turn_back(e);
         ObjectList items;
         items.add(wa);
         imprint_rebuild_loops(&items, nullptr);
       }},
      {"a face being split whose loop has a partner without owner", MSG_IMPRINT_PARTNER_WITHOUT_OWNER,
       [](merge_redundant_fixture::Model &m) {
         HalfEdge *member = m.faces[BLOCK_TOP]->first_loop->first_half_edge;
         // The split has to look across each edge at the neighbouring loop; here the half-edge on
         // the other side belongs to none.
         member->partner->set_loop(nullptr);
         imprint_region_edges(m.faces[BLOCK_TOP]);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    merge_redundant_fixture::Model m = block();
    change_step_end(1, 0);
    const std::string before = saved_text(m.body);
    change_step_begin(0);
    EXPECT_EQ(raised_code([&] { c.run(m); }), c.code);
    // A run that fails may already have listed faces. They are dropped before the undo so that the
    // next case starts with an empty list.
    faces_.clear();
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(m.body), before);
  }
}

TEST_F(ImprintLoopsTest, TheImprintTraceIsRegisteredAtLoadAndReportsTheWork) {
  // Looked up by name before this test does any imprinting, so the option must have registered
  // itself during static initialisation.
  EXPECT_EQ(trace_option_find("trace_imprint"), &trace_imprint);
  change_step_begin(0);
  merge_redundant_fixture::Model m = block();
  Face *top = m.faces[BLOCK_TOP];
  Vertex *wa = wire_vertex(m.points[4], m.vertices[4]);
  Vertex *wb = wire_vertex(m.points[7], m.vertices[7]);
  const imprint_fixture::WireEdge path =
      line_wire_edge(wa, wb, Side{top, 1, use_between(top, m.vertices[4], m.vertices[5])},
                     Side{top, 2, use_between(top, m.vertices[7], m.vertices[6])});
  turn_back(path);
  ObjectList items;
  items.add(wa);
  items.add(wb);
  FILE *saved = g_debug_file;
  // The trace is sent to a temporary file so that its text can be read back; the former file is
  // put back once it has been read.
  g_debug_file = std::tmpfile();
  ASSERT_NE(g_debug_file, nullptr);
  // The trace is on for both calls, since loops are spliced in the first and faces split in the
  // second. It is then set back to 0 so that later tests do not print.
  trace_imprint.level = 35;
  imprint_rebuild_loops(&items, nullptr);
  split_listed();
  trace_imprint.level = 0;
  // The same stream was written to, and C requires a reposition or a flush before reading from it.
  std::rewind(g_debug_file);
  std::string text;
  // The character is kept as an int because EOF lies outside the range of character values that
  // fgetc returns.
  for (int ch = std::fgetc(g_debug_file); ch != EOF; ch = std::fgetc(g_debug_file))
    text.push_back(static_cast<char>(ch));
  std::fclose(g_debug_file);
  g_debug_file = saved;
  EXPECT_NE(text.find("imprint: splice"), std::string::npos);
  EXPECT_NE(text.find("imprint: new loop"), std::string::npos);
  EXPECT_NE(text.find("imprint: face split"), std::string::npos);
  change_step_end(0, 1);
}

}  // namespace
