// Reversing wires and moving a face into a body of its own, and the regrouping of what is left into
// connected shells and regions: links and senses against their state before, the Euler-Poincare
// sum and closed rings after each operation, and a rolled-back step giving back the saved model.
#include "operations/building/wire_reverse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "model/objects/change_step.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/tidying/body_transform.h"
#include "operations/building/connected_split.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using topology_construction::count_body;
using topology_construction::euler_excess;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

// The links are copied as values because the operations change the half-edges in place.
struct Links {
  HalfEdge *next, *previous;
  int sense;
};

// The result keeps the order of the input, so entry i describes half-edge i and two snapshots can
// be compared by index.
std::vector<Links> links_of(const std::vector<HalfEdge *> &half_edges) {
  std::vector<Links> links;
  for (HalfEdge *h : half_edges) links.push_back({h->next, h->previous, h->sense});
  return links;
}

// Checks that the lists going down from the body agree with the links going up. A regrouping that
// moves a shell or face to a new owner's list without resetting its back link shows up here. The
// checks are EXPECTs, so one mismatch does not hide the next.
void expect_sound(const Body *body) {
  EXPECT_EQ(euler_excess(body), 0);
  for (Loop *loop : count_body(body).loop_list) EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
  for (const Region *region = body->first_region; region != nullptr; region = region->next) {
    EXPECT_EQ(region->body, body);
    for (const Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      EXPECT_EQ(shell->region, region);
      for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell())
        EXPECT_EQ(face->shell, shell);
    }
  }
}

int shell_count(const Region *region) {
  int n = 0;
  for (const Shell *s = region->first_shell; s != nullptr; s = s->next) ++n;
  return n;
}

class WireReverseTest : public ModelTest {};

// Reversal swaps next and previous and flips the sense, so doing it twice must be the identity.
// Both calls sit in one step, and the rollback is checked after them as well.
TEST_F(WireReverseTest, ReversingAClosedAndAnOpenWireFlipsEverySenseAndTwiceGivesEverythingBack) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    change_step_begin(0);
    Body *body = topology_construction::polyline_body(topology_construction::SQUARE, closed);
    change_step_end(1, 0);
    const std::string before = saved_text(body);
    Wire *wire = body->first_wire;
    HalfEdge *first = wire->first_half_edge;
    std::vector<HalfEdge *> chain;
    // The walk ends at a null link, on coming back to first, or at a half-edge linked to itself,
    // which covers closed rings and both ways of ending an open chain. The limit of 8 keeps a
    // damaged ring from looping for good.
    for (HalfEdge *h = first; h != nullptr && chain.size() < 8; h = h->next) {
      chain.push_back(h);
      if (h->next == first || h->next == h) break;
    }
    // Four corners give four half-edges when closed and three when open.
    ASSERT_EQ(chain.size(), closed ? 4u : 3u);
    const std::vector<Links> start = links_of(chain);

    change_step_begin(0);
    wire_reverse(wire);
    // The wire keeps its first half-edge even when it is open, although that half-edge then lies
    // at the far end of the reversed chain.
    EXPECT_EQ(wire->first_half_edge, first);
    for (size_t i = 0; i < chain.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(chain[i]->sense, 1 - start[i].sense);
      // In a ring a, b, c, half-edge b had next c and previous a; afterwards it must have next a
      // and previous c.
      EXPECT_EQ(chain[i]->next, start[i].previous);
      EXPECT_EQ(chain[i]->previous, start[i].next);
      // The chain still joins end to start, now the other way round.
      if (chain[i]->next != nullptr && chain[i]->next != chain[i]) {
        EXPECT_EQ(chain[i]->end_vertex(), chain[i]->next->start_vertex());
      }
    }
    wire_reverse(wire);
    const std::vector<Links> back = links_of(chain);
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(back[i].next, start[i].next);
      EXPECT_EQ(back[i].previous, start[i].previous);
      EXPECT_EQ(back[i].sense, start[i].sense);
    }
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

// The wire shares a cube edge with two face loops, so its half-edge and theirs are in one partner
// ring. Reversing the wire must flip its own half-edge and leave the loops' senses and links
// alone.
TEST_F(WireReverseTest, AWirePartnerInAFaceLoopKeepsItsSense) {
  change_step_begin(0);
  CubeModel cube = cube_build(true);
  Edge *edge = cube.edges[0];
  auto *lone = new HalfEdge(edge, 0, nullptr, nullptr);
  // A chain of one half-edge is linked to itself both ways.
  lone->set_next(lone);
  lone->set_previous(lone);
  ASSERT_EQ(topology_construction::partner_count(edge), 3) << "made in the edge's partner ring";
  auto *wire = new Wire(lone, nullptr);
  lone->set_wire(wire);
  wire->set_body(cube.body);
  cube.body->set_first_wire(wire);
  change_step_end(1, 0);
  const std::string before = saved_text(cube.body);
  // The cube's own half-edges are collected here without lone, so every entry is expected to stay
  // as it was.
  std::vector<HalfEdge *> loop_members(std::begin(cube.half_edges), std::end(cube.half_edges));
  const std::vector<Links> start = links_of(loop_members);

  change_step_begin(0);
  wire_reverse(wire);
  // lone was made with sense 0, so one reversal gives 1.
  EXPECT_EQ(lone->sense, 1);
  const std::vector<Links> after = links_of(loop_members);
  for (size_t i = 0; i < start.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].sense, start[i].sense);
    EXPECT_EQ(after[i].next, start[i].next);
    EXPECT_EQ(after[i].previous, start[i].previous);
  }
  expect_sound(cube.body);
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(cube.body), before);

  // The operation turns the body over through its own placement and reverses the wire as well.
  OpResult result;
  // The rollback has put lone back to sense 0, so finding 1 again shows that the operation
  // reversed the wire. Unlike the direct call above, this one is made with no step opened by the
  // test.
  EXPECT_EQ(op_reverse_wires(&result, cube.body)->code, 0);
  EXPECT_EQ(lone->sense, 1);
  expect_sound(cube.body);
}

// The cube face extraction, directly and through the operation, with and without a placement.
class FaceToBodyTest : public ModelTest {
 protected:
  // The step is closed and kept before returning, so a test can open its own step and roll back to
  // the finished cube, placement included.
  CubeModel build(bool placed) {
    change_step_begin(0);
    CubeModel cube = cube_build(true);
    if (placed) {
      Transform t;
      cube.body->set_transform(new TransformEntity(&transform_make_translation(t, Vector3(2.0, -1.0, 0.5))));
    }
    change_step_end(1, 0);
    return cube;
  }
};

TEST_F(FaceToBodyTest, ACubeFaceLeavesAFiveFaceOpenBodyAndRollsBack) {
  for (bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "placed" : "unplaced");
    CubeModel cube = build(placed);
    const std::string before = saved_text(cube.body);

    change_step_begin(0);
    Body *made = face_extract_to_body(cube.faces[0]);
    // An ASSERT is used because the lines below read through made.
    ASSERT_NE(made, nullptr);
    const topology_construction::BodyCounts single = count_body(made);
    EXPECT_EQ(single.regions, 1);
    EXPECT_EQ(single.shells, 1);
    EXPECT_EQ(single.faces, 1);
    EXPECT_EQ(single.edges.size(), 4u);
    EXPECT_EQ(single.vertices.size(), 4u);
    if (placed) {
      // The new body needs a transform entity of its own with an equal value. Sharing the cube's
      // entity would tie the placements of the two bodies together.
      ASSERT_NE(made->transform, nullptr);
      EXPECT_NE(made->transform, cube.body->transform);
      EXPECT_EQ(transform_equal(*made->transform->transform(), *cube.body->transform->transform()), 1);
    } else {
      EXPECT_EQ(made->transform, nullptr);
    }
    const topology_construction::BodyCounts rest = count_body(cube.body);
    // The rest has 8 - 12 + 5 = 1 for vertices less edges plus faces, where the whole cube has 8 -
    // 12 + 6 = 2. The single face has 4 - 4 + 1 = 1.
    EXPECT_EQ(rest.regions, 1);
    EXPECT_EQ(rest.shells, 1);
    EXPECT_EQ(rest.faces, 5);
    EXPECT_EQ(rest.edges.size(), 12u) << "every edge of the face is still used by a neighbour";
    EXPECT_EQ(rest.vertices.size(), 8u);
    // The four edges round the gap have lost one of their two face half-edges, which makes the
    // shell open.
    EXPECT_EQ(shell_is_open(cube.body->first_region->first_shell), 1);
    // Those edges still belong to neighbouring faces, so none of them may be left behind as a
    // wire.
    EXPECT_EQ(cube.body->first_wire, nullptr);
    expect_sound(cube.body);
    expect_sound(made);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(cube.body), before);
  }
}

TEST_F(FaceToBodyTest, TheOperationGivesTheBodyAndTwoThousandOneWhenNoneResults) {
  CubeModel cube = build(true);
  OpResult result;
  Body *made = nullptr;
  EXPECT_EQ(op_face_to_body(&result, cube.faces[2], &made)->code, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(count_body(made).faces, 1);
  EXPECT_EQ(count_body(cube.body).faces, 5);

  change_step_begin(0);
  // This face is in no shell and so in no body, which gives the operation nothing to take it out
  // of.
  auto *loose = new Face();
  change_step_end(1, 0);
  // made is set to a real body first, so the null check below proves that a failing call clears
  // the output and does not merely leave it untouched.
  made = cube.body;
  EXPECT_EQ(op_face_to_body(&result, loose, &made)->code, OP_WORKER_FAILED);
  EXPECT_EQ(made, nullptr);
}

// Taking out the four faces round the cube's bottom leaves bottom and top touching nowhere: two
// open shells, each its own region; the removed edges and vertices are gone with the wires.
TEST_F(FaceToBodyTest, AnExtractionThatDisconnectsTheRestLeavesTwoRegions) {
  CubeModel cube = build(false);
  Face *bottom = nullptr;
  Face *top = nullptr;
  std::vector<Face *> sides;
  for (int f = 0; f < CubeModel::FACE_COUNT; ++f) {
    int z_sum = 0;
    // Bit 2 of a corner's number is its height: corners 0 to 3 add 0 and corners 4 to 7 add 1. The
    // bottom face sums to 0, the top to 4, and a side, with two upper corners, to 2.
    for (int k = 0; k < CubeModel::CORNERS_PER_FACE; ++k) z_sum += (CUBE_FACE_CORNERS[f][k] >> 2) & 1;
    if (z_sum == 0)
      bottom = cube.faces[f];
    else if (z_sum == 4)
      top = cube.faces[f];
    else
      sides.push_back(cube.faces[f]);
  }
  ASSERT_NE(bottom, nullptr);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(sides.size(), 4u);
  change_step_begin(0);
  // Three sides go in a step that is kept. The fourth still joins bottom to top, so the rest
  // remains one shell and the next extraction alone causes the split.
  for (int i = 0; i < 3; ++i) ASSERT_NE(face_extract_to_body(sides[i]), nullptr);
  change_step_end(1, 0);
  const std::string before = saved_text(cube.body);
  EXPECT_EQ(count_body(cube.body).shells, 1);

  change_step_begin(0);
  ASSERT_NE(face_extract_to_body(sides[3]), nullptr);
  const topology_construction::BodyCounts rest = count_body(cube.body);
  EXPECT_EQ(rest.regions, 2);
  EXPECT_EQ(rest.shells, 2);
  EXPECT_EQ(rest.faces, 2);
  // The bottom and top keep four edges each, and the four upright edges between them are gone: 12
  // - 4 = 8. The eight corners stay, four to each face.
  EXPECT_EQ(rest.edges.size(), 8u);
  EXPECT_EQ(rest.vertices.size(), 8u);
  EXPECT_NE(bottom->shell, top->shell);
  EXPECT_NE(bottom->shell->region, top->shell->region);
  EXPECT_EQ(cube.body->first_wire, nullptr);
  // A cube corner starts with three edges. The upright one must also be removed from the vertex's
  // own edge list, which leaves two.
  for (Vertex *v : rest.vertices) EXPECT_EQ(v->edge_count(), 2) << "a corner keeps its face's two edges";
  expect_sound(cube.body);
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(cube.body), before);
}

// A second cube, shrunk to [1/4, 3/4]^3 in its own frame (turned inside out for a cavity), whose
// shell joins the first cube's region: before the first cube's shell when asked.
class NestedShellsTest : public ModelTest {
 protected:
  void build(bool cavity, bool inner_first) {
    change_step_begin(0);
    outer = cube_build(true);
    inner = cube_build(true);
    Transform scale;
    Transform shift;
    // Scaling has to come first: [0, 1] becomes [0, 1/2], and the shift makes it [1/4, 3/4]. The
    // other order would give [1/8, 5/8].
    body_apply_transform(inner.body, &transform_make_scaling(scale, 0.5));
    body_apply_transform(inner.body, &transform_make_translation(shift, Vector3(0.25, 0.25, 0.25)));
    // The placement has to come off the inner body before its shell moves, because the inner
    // body's transform does not apply under the outer body's region.
    body_set_transform_entity(inner.body, nullptr, cavity ? 1 : 0);
    // The inner region gives up the shell first, so that the shell is not listed by two regions.
    inner.region->set_first_shell(nullptr);
    if (inner_first) {
      // The inner shell is linked to the outer one before it becomes the head of the list, so the
      // outer shell stays reachable from the region.
      inner.shell->set_next(outer.shell);
      outer.region->set_first_shell(inner.shell);
    } else {
      outer.shell->set_next(inner.shell);
    }
    // The back link must follow the list, since expect_sound compares shell->region with the
    // region that lists the shell.
    inner.shell->set_region(outer.region);
    change_step_end(1, 0);
  }
  // The tests compare shells by pointer after the regrouping, so both models are kept here beyond
  // build.
  CubeModel outer, inner;
};

// The cavity bounds the same solid as the shell around it, so one region must remain. Its outer
// shell comes first whichever way the two were listed, so the order cannot simply be carried over
// from the input.
TEST_F(NestedShellsTest, ACavityStaysInItsRegionAfterTheOuterShell) {
  for (bool inner_first : {true, false}) {
    SCOPED_TRACE(inner_first ? "cavity listed first" : "cavity listed second");
    build(true, inner_first);
    const std::string before = saved_text(outer.body);
    change_step_begin(0);
    split_regions_into_connected(outer.body);
    Region *region = outer.body->first_region;
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->next, nullptr);
    EXPECT_EQ(region->first_shell, outer.shell);
    EXPECT_EQ(outer.shell->next, inner.shell);
    EXPECT_EQ(inner.shell->region, region);
    expect_sound(outer.body);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(outer.body), before);
  }
}

// Here the inner cube is not turned inside out, so both shells are outer ones and each needs its
// own region. The inner region must come first for both listing orders.
TEST_F(NestedShellsTest, OfTwoNestedOuterShellsTheInnerRegionComesFirst) {
  for (bool inner_first : {true, false}) {
    SCOPED_TRACE(inner_first ? "inner listed first" : "inner listed second");
    build(false, inner_first);
    change_step_begin(0);
    split_regions_into_connected(outer.body);
    Region *first = outer.body->first_region;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    EXPECT_EQ(first->first_shell, inner.shell);
    EXPECT_EQ(first->next->first_shell, outer.shell);
    EXPECT_EQ(shell_count(first), 1);
    EXPECT_EQ(shell_count(first->next), 1);
    expect_sound(outer.body);
    change_step_end(0, 1);
  }
}

TEST_F(NestedShellsTest, TwoCavitiesWithoutAnOuterShellRaise4024) {
  change_step_begin(0);
  outer = cube_build(true);
  body_set_transform_entity(outer.body, nullptr, 1);
  inner = cube_build(true);
  Transform shift;
  // The shift of 3 puts the second cube clear of the first, so neither shell encloses the other
  // and both are inside out.
  body_apply_transform(inner.body, &transform_make_translation(shift, Vector3(3.0, 0.0, 0.0)));
  body_set_transform_entity(inner.body, nullptr, 1);
  // The shell is moved by the same steps as in build: out of its old region, onto the first cube's
  // list, then its back link.
  inner.region->set_first_shell(nullptr);
  outer.shell->set_next(inner.shell);
  inner.shell->set_region(outer.region);
  change_step_end(1, 0);
  change_step_begin(0);
  EXPECT_EQ(raised_code([&] { split_regions_into_connected(outer.body); }), MSG_REGION_NO_OUTER_SHELL);
  change_step_end(0, 1);
}

}  // namespace

namespace {

// The faces of two unit cubes three apart, alternating in one shell of the first cube's region.
TEST_F(NestedShellsTest, OneShellOfTwoSeparateCubesSplitsIntoTwoShellsThenTwoRegions) {
  change_step_begin(0);
  outer = cube_build(true);
  inner = cube_build(true);
  Transform shift;
  body_apply_transform(inner.body, &transform_make_translation(shift, Vector3(3.0, 0.0, 0.0)));
  body_set_transform_entity(inner.body, nullptr, 0);
  std::vector<Face *> mixed;
  for (int f = 0; f < CubeModel::FACE_COUNT; ++f) {
    // The list runs outer 0, inner 0, outer 1, inner 1 and so on. Neighbours in the list belong to
    // different cubes, so a split that followed list order and not shared edges would fail.
    mixed.push_back(outer.faces[f]);
    mixed.push_back(inner.faces[f]);
  }
  for (size_t i = 0; i < mixed.size(); ++i) {
    // The last of the faces gets a null link, which ends the list and cuts any link left over from
    // its old shell.
    mixed[i]->set_next(i + 1 < mixed.size() ? mixed[i + 1] : nullptr);
    mixed[i]->set_shell(outer.shell);
  }
  outer.shell->set_first_face(mixed[0]);
  // The second cube's shell is emptied, because its faces are now listed under outer.shell.
  inner.shell->set_first_face(nullptr);
  change_step_end(1, 0);
  const std::string before = saved_text(outer.body);

  change_step_begin(0);
  // Splitting shells leaves the regions alone: there is still one region, now with two shells. The
  // region split below then has separate shells to sort.
  split_shells_into_connected(outer.body);
  Region *region = outer.body->first_region;
  ASSERT_EQ(region->next, nullptr);
  ASSERT_EQ(shell_count(region), 2);
  Shell *first = region->first_shell;
  Shell *second = first->next;
  // The group that holds the list's first face, outer.faces[0], keeps the existing shell object,
  // and the other cube's faces move to the second shell.
  EXPECT_EQ(first, outer.shell);
  for (int f = 0; f < CubeModel::FACE_COUNT; ++f) {
    EXPECT_EQ(outer.faces[f]->shell, first);
    EXPECT_EQ(inner.faces[f]->shell, second);
  }
  expect_sound(outer.body);

  // This runs in the same step as the shell split, so the single rollback at the end must undo
  // both.
  split_regions_into_connected(outer.body);
  ASSERT_NE(outer.body->first_region, nullptr);
  ASSERT_NE(outer.body->first_region->next, nullptr);
  EXPECT_EQ(outer.body->first_region->next->next, nullptr);
  for (Region *r = outer.body->first_region; r != nullptr; r = r->next) EXPECT_EQ(shell_count(r), 1);
  EXPECT_NE(first->region, second->region);
  expect_sound(outer.body);
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(outer.body), before);
}

}  // namespace

namespace {

// A wire hanging from a corner of the cube goes with the extraction; the faces it touches stay.
TEST_F(FaceToBodyTest, AWireAtACornerIsDeletedAndTheFacesAtTheCornerStay) {
  CubeModel cube = build(false);
  change_step_begin(0);
  Vertex *corner = cube.vertices[7];
  const Point3 tip(2, 2, 2);
  auto *far_end = new Vertex(new PointEntity(tip));
  auto *hanging = new Edge(corner, far_end, topology_construction::line_between(corner->point->position, tip), 0);
  // The edge is entered at both of its vertices by hand. The has_edge check below reads the
  // corner's list, so it would prove nothing if the edge had not been added.
  corner->add_edge(hanging);
  far_end->add_edge(hanging);
  auto *use = new HalfEdge(hanging, 0, nullptr, nullptr);
  use->set_next(use);
  use->set_previous(use);
  auto *wire = new Wire(use, nullptr);
  use->set_wire(wire);
  wire->set_body(cube.body);
  cube.body->set_first_wire(wire);
  change_step_end(1, 0);
  const std::string before = saved_text(cube.body);

  change_step_begin(0);
  Face *away = nullptr;
  // Takes the first face without corner 7. Three cube faces meet at that corner and three do not,
  // so one is always found, and any change at the corner then comes from deleting the wire.
  for (int f = 0; f < CubeModel::FACE_COUNT && away == nullptr; ++f) {
    bool touches = false;
    for (int k = 0; k < CubeModel::CORNERS_PER_FACE; ++k) touches = touches || CUBE_FACE_CORNERS[f][k] == 7;
    if (!touches) away = cube.faces[f];
  }
  ASSERT_NE(away, nullptr);
  ASSERT_NE(face_extract_to_body(away), nullptr);
  EXPECT_EQ(cube.body->first_wire, nullptr);
  const topology_construction::BodyCounts rest = count_body(cube.body);
  EXPECT_EQ(rest.faces, 5);
  // The cube's own eight corners are left; a surviving far_end would make nine.
  EXPECT_EQ(rest.vertices.size(), 8u);
  // The deleted edge must be off the corner's list, yet the list may not end up empty, since cube
  // edges still meet there.
  EXPECT_EQ(corner->has_edge(hanging), 0);
  EXPECT_GE(corner->edge_count(), 1);
  expect_sound(cube.body);
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(cube.body), before);
}

}  // namespace

namespace {

// A wire half-edge in the partner ring of a cube edge leaves the ring with the extraction; the
// edge keeps its two face half-edges.
TEST_F(FaceToBodyTest, AWireOnAFaceEdgeLeavesItsPartnerRing) {
  CubeModel cube = build(false);
  change_step_begin(0);
  Edge *edge = cube.edges[0];
  // The search turns the edge's end vertices into corner numbers, to be compared with
  // CUBE_FACE_CORNERS. A vertex that is not found gives 8, which the assertions below reject.
  const int low = static_cast<int>(std::find(cube.vertices, cube.vertices + 8, edge->start_vertex) - cube.vertices);
  const int high = static_cast<int>(std::find(cube.vertices, cube.vertices + 8, edge->end_vertex) - cube.vertices);
  ASSERT_LT(low, 8);
  ASSERT_LT(high, 8);
  auto *use = new HalfEdge(edge, 1, nullptr, nullptr);
  use->set_next(use);
  use->set_previous(use);
  auto *wire = new Wire(use, nullptr);
  use->set_wire(wire);
  wire->set_body(cube.body);
  cube.body->set_first_wire(wire);
  change_step_end(1, 0);
  // The ring holds the two face half-edges and the wire's one.
  ASSERT_EQ(topology_construction::partner_count(edge), 3);
  const std::string before = saved_text(cube.body);

  change_step_begin(0);
  Face *away = nullptr;
  for (int f = 0; f < CubeModel::FACE_COUNT && away == nullptr; ++f) {
    // The face must miss both ends of the edge. Two faces share the edge and one more lies at each
    // end, which leaves two of the six to choose from.
    bool touches = false;
    for (int k = 0; k < CubeModel::CORNERS_PER_FACE; ++k)
      touches = touches || CUBE_FACE_CORNERS[f][k] == low || CUBE_FACE_CORNERS[f][k] == high;
    if (!touches) away = cube.faces[f];
  }
  ASSERT_NE(away, nullptr);
  ASSERT_NE(face_extract_to_body(away), nullptr);
  EXPECT_EQ(cube.body->first_wire, nullptr);
  ASSERT_EQ(topology_construction::partner_count(edge), 2);
  // If the edge named the wire's half-edge as its entry to the ring, that pointer has to move to
  // one that stays.
  EXPECT_NE(edge->half_edge, use);
  // With two members left, going round twice must come back to the start; a ring not closed up
  // after the removal would fail here.
  EXPECT_EQ(edge->half_edge->partner->partner, edge->half_edge);
  // Both remaining half-edges must lie in loops, which shows that the wire's use was taken out and
  // not one of the faces'.
  EXPECT_NE(edge->half_edge->loop(), nullptr);
  EXPECT_NE(edge->half_edge->partner->loop(), nullptr);
  EXPECT_EQ(count_body(cube.body).faces, 5);
  expect_sound(cube.body);
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(cube.body), before);
}

}  // namespace
