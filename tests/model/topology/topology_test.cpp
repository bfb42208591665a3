/*
 * Checks the topology classes on a hand-built cube: how bodies, regions, shells, faces, loops,
 * half-edges, edges and vertices refer to each other, and how those links behave under change,
 * copy and damage. Edits run between change_step_begin and change_step_end; ending with (1, 0)
 * keeps the step and ending with (0, 1) rolls it back. The rollback tests take a topology_dump
 * before the edits and expect an equal one afterwards. Other tests build small group trees, unhook
 * faces, or write bad links straight into fields and expect a raised code instead of an endless
 * walk.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "model/objects/argument_checks.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_check.h"
#include "model/topology/topology_unhook.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "platform/structured_exception.h"
#include "runtime/values/box3.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/support/raised_code.h"

namespace {

using TopologyTest = CubeTest;

// Walks with first_face and next_in_shell rather than the plain next link, so faces held in nested
// groups are gathered too, in shell order. An empty shell gives an empty vector.
std::vector<Face *> shell_faces(const Shell *shell) {
  std::vector<Face *> faces;
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) faces.push_back(face);
  return faces;
}

TEST_F(TopologyTest, CubeWalksVisitEveryElementOnce) {
  EXPECT_EQ(cube.body->first_region, cube.region);
  EXPECT_EQ(cube.region->body, cube.body);
  EXPECT_EQ(cube.region->first_shell, cube.shell);
  EXPECT_EQ(cube.shell->region, cube.region);

  const std::vector<Face *> faces = shell_faces(cube.shell);
  ASSERT_EQ(faces.size(), 6u);
  std::set<Edge *> edges;
  std::set<Vertex *> vertices;
  int half_edge_count = 0;
  for (Face *face : faces) {
    EXPECT_EQ(face->shell, cube.shell);
    ASSERT_NE(face->first_loop, nullptr);
    EXPECT_EQ(face->first_loop->face, face);
    // A null next means the face has one loop, so its four half-edges are all the half-edges of
    // the face.
    EXPECT_EQ(face->first_loop->next, nullptr);
    HalfEdge *first = face->first_loop->first_half_edge;
    HalfEdge *h = first;
    int steps = 0;
    // The limit of ten steps ends the walk even if the ring never returns to its start, so a
    // broken ring fails the two checks after the loop instead of hanging the test.
    do {
      ++steps;
      ++half_edge_count;
      EXPECT_EQ(h->owner, face->first_loop);
      EXPECT_EQ(h->next->previous, h);
      EXPECT_EQ(h->next->start_vertex(), h->end_vertex()) << "consecutive half-edges meet";
      edges.insert(h->edge);
      vertices.insert(h->start_vertex());
      h = h->next;
    } while (h != first && steps < 10);
    EXPECT_EQ(h, first) << "the loop ring closes";
    EXPECT_EQ(steps, 4);
  }
  // Six faces with four half-edges each give 24. Every edge is used by two of them, which leaves
  // 12 distinct edges, and the sets collapse the repeated visits.
  EXPECT_EQ(half_edge_count, 24);
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(vertices.size(), 8u);
  // Euler's formula for a closed surface without holes through it: 8 - 12 + 6 = 2.
  EXPECT_EQ(static_cast<int>(vertices.size()) - static_cast<int>(edges.size()) + static_cast<int>(faces.size()), 2);

  for (Edge *edge : edges) {
    HalfEdge *first = edge->half_edge;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->partner, nullptr);
    EXPECT_EQ(first->partner->partner, first) << "two half-edges point at each other";
    EXPECT_NE(first->sense, first->partner->sense) << "an edge of a closed oriented shell is used both ways";
    EXPECT_EQ(first->edge, edge);
    EXPECT_EQ(first->partner->edge, edge);
  }
  for (Vertex *vertex : vertices) {
    // Three edges meet at each cube corner. This agrees with the edge count, as 8 vertices with 3
    // edges each make 24 edge ends, two for each of the 12 edges.
    EXPECT_EQ(vertex->edge_count(), 3);
    for (int i = 0; i < 3; ++i) {
      Edge *e = vertex->edge(i);
      EXPECT_TRUE(e->start_vertex == vertex || e->end_vertex == vertex);
    }
    EXPECT_EQ(vertex->point->use_count, 1);
  }
  EXPECT_NO_THROW(topology_check_object(cube.body));
  for (Face *face : faces) EXPECT_NO_THROW(topology_check_object(face->first_loop));
  for (Edge *edge : edges) EXPECT_NO_THROW(topology_check_object(edge));
}

TEST_F(TopologyTest, ShellOrderRunsOverTheGroupTree) {
  // Faces 0 and 1 ungrouped; group A holds 2 and has child B (holding 3, 4) and child C (empty,
  // with child D holding 5).
  change_step_begin(0);
  Face *const *f = cube.faces;
  // The constructors below take the head of a face list, so the cube's own links are cut first.
  // Otherwise a group given one face would also pull in the faces that followed it.
  for (int i = 0; i < 6; ++i) f[i]->set_next(nullptr);
  f[0]->set_next(f[1]);
  f[3]->set_next(f[4]);
  // The tree is built from the leaves up, because each constructor takes its first child and next
  // sibling ready made: c is passed to b as sibling, and b to a as child.
  auto *d = new FaceGroup(f[5], nullptr, nullptr);
  auto *c = new FaceGroup(nullptr, d, nullptr);
  auto *b = new FaceGroup(f[3], nullptr, c);
  auto *a = new FaceGroup(f[2], b, nullptr);
  auto *shell = new Shell(f[0], a, nullptr);
  // Only b was handed to a, yet c gets the same parent: the constructor adopts the whole sibling
  // list. In the same way f[4] joins b although only f[3] was passed.
  EXPECT_EQ(c->parent, a);
  EXPECT_EQ(d->parent, c);
  EXPECT_EQ(f[4]->face_group, b);
  EXPECT_EQ(f[5]->shell, shell) << "the shell adopts the faces of nested groups";
  const std::vector<Face *> order = shell_faces(shell);
  // A group's own faces come first, then its children, then its siblings. So 0 and 1 come from the
  // shell, 2 from a, 3 and 4 from b, and 5 from d, reached through the faceless c.
  EXPECT_EQ(order, (std::vector<Face *>{f[0], f[1], f[2], f[3], f[4], f[5]}));

  // No ungrouped faces and an empty first group whose child holds faces.
  auto *inner = new FaceGroup(f[1], nullptr, nullptr);
  auto *outer = new FaceGroup(nullptr, inner, nullptr);
  auto *grouped_only = new Shell(nullptr, outer, nullptr);
  EXPECT_EQ(grouped_only->first_face(), f[1]);
  auto *empty = new Shell(nullptr, new FaceGroup(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(empty->first_face(), nullptr);
  change_step_end(1, 0);
}

TEST_F(TopologyTest, SingleFaceBodyAndWireBodyChecks) {
  // The cube has six faces and a region but no wire, so it fails both kinds of check. The null
  // body and the shell show that the argument itself is tested first, each with its own code.
  EXPECT_EQ(body_is_single_face(cube.body), 0);
  EXPECT_EQ(raised_code([&] { check_single_face_body_arg(cube.body); }), MSG_ARG_NOT_SINGLE_FACE_BODY);
  EXPECT_EQ(raised_code([&] { check_wire_body_arg(cube.body); }), MSG_ARG_NOT_WIRE_BODY);
  EXPECT_EQ(raised_code([] { check_wire_body_arg(nullptr); }), MSG_ARG_NULL_BODY);
  EXPECT_EQ(raised_code([&] { check_single_face_body_arg(cube.shell); }), MSG_ARG_NOT_A_BODY);

  change_step_begin(0);
  auto *shell = new Shell(cube.faces[5], nullptr, nullptr);
  // With no next face and no group, face 5 is the only face the new shell can reach, which is what
  // makes the body a single-face one.
  cube.faces[5]->set_next(nullptr);
  auto *single = new Body(new Region(shell, nullptr));
  auto *wire_body = new Body(new Wire(cube.half_edges[0], nullptr));
  change_step_end(1, 0);
  EXPECT_EQ(body_is_single_face(single), 1);
  // A result of 0 from raised_code stands for a call that raised nothing.
  EXPECT_EQ(raised_code([&] { check_single_face_body_arg(single); }), 0);
  EXPECT_EQ(raised_code([&] { check_wire_body_arg(wire_body); }), 0);
  EXPECT_EQ(wire_body->first_wire->body, wire_body);
}

TEST_F(TopologyTest, RollBackUndoesEverySetter) {
  const std::vector<std::string> before = topology_dump(cube.body);
  change_step_begin(0);
  // The edits need not leave a usable graph, as nothing but the rollback has to cope with it. They
  // touch each kind of object so that a setter that changes a field without recording it shows up
  // in the dump.
  Face *face = cube.faces[2];
  face->set_next(nullptr);
  face->set_first_loop(nullptr);
  face->set_shell(nullptr);
  face->set_face_group(new FaceGroup());
  face->set_sense(1);
  face->set_sidedness(1);
  face->set_side_state(0);
  face->set_box(new Box3());
  cube.body->set_first_region(nullptr);
  cube.body->set_first_wire(new Wire());
  cube.body->set_box(new Box3());
  cube.region->set_next(new Region());
  cube.region->set_first_shell(nullptr);
  cube.region->set_body(nullptr);
  cube.shell->set_next(new Shell());
  cube.shell->set_first_group(new FaceGroup());
  cube.shell->set_first_face(nullptr);
  cube.shell->set_region(nullptr);
  cube.loops[0]->set_next(cube.loops[1]);
  cube.loops[0]->set_first_half_edge(nullptr);
  cube.loops[0]->set_face(nullptr);
  HalfEdge *h = cube.half_edges[5];
  h->set_next(nullptr);
  h->set_previous(nullptr);
  h->set_next_or_previous(h, 1);
  h->set_previous_or_next(h, 1);
  h->set_partner(nullptr);
  h->set_edge(nullptr);
  h->set_sense(1);
  h->set_wire(nullptr);
  cube.half_edges[6]->reverse();
  Edge *e = cube.edges[3];
  e->set_start_vertex(nullptr);
  e->set_end_vertex(cube.vertices[0]);
  e->set_sense(1);
  e->set_half_edge(nullptr);
  e->set_box(new Box3());
  cube.vertices[7]->remove_edge(cube.vertices[7]->edge(0));
  cube.vertices[6]->set_edge(cube.edges[0]);
  cube.vertices[5]->set_point(new PointEntity(9, 9, 9));
  const Point3 moved(5, 5, 5);
  cube.points[4]->set_position(&moved);
  cube.points[3]->transform(nullptr);
  change_step_end(0, 1);
  EXPECT_EQ(topology_dump(cube.body), before);
  // A copied graph dumps the same as its source, so the dump cannot tell which point object came
  // back. The pointer and its use count are therefore compared separately.
  EXPECT_EQ(cube.vertices[5]->point, cube.points[5]);
  EXPECT_EQ(cube.points[5]->use_count, 1);
}

TEST_F(TopologyTest, RollBackUndoesTheSettersOfGroupsAndWires) {
  // This first step is kept, so the groups and the wire already belong to the state that the
  // second step must return to. Objects made within the rolled-back step could not show that their
  // old field values are restored.
  change_step_begin(0);
  Face *const *f = cube.faces;
  f[5]->set_next(nullptr);
  f[4]->set_next(nullptr);
  auto *child = new FaceGroup(f[5], nullptr, nullptr);
  auto *group = new FaceGroup(f[4], child, nullptr);
  cube.shell->set_first_group(group);
  auto *wire = new Wire(cube.half_edges[0], nullptr);
  cube.body->set_first_wire(wire);
  wire->set_body(cube.body);
  change_step_end(1, 0);
  const std::vector<std::string> before = topology_dump(cube.body);

  change_step_begin(0);
  child->set_parent(nullptr);
  child->set_next(group);
  child->set_first_child(group);
  child->set_first_face(nullptr);
  child->set_box(new Box3());
  group->set_first_child(nullptr);
  // The wire becomes its own successor, which is an endless list for anyone walking it until the
  // rollback puts the old link back.
  wire->set_next(wire);
  wire->set_first_half_edge(nullptr);
  wire->set_body(nullptr);
  wire->set_box(new Box3());
  cube.body->set_transform(nullptr);
  unhook_loop(cube.loops[5]);
  unhook_face(f[5]);
  change_step_end(0, 1);
  EXPECT_EQ(topology_dump(cube.body), before);
  EXPECT_EQ(shell_faces(cube.shell).size(), 6u);
  EXPECT_EQ(child->box, nullptr);
}

TEST_F(TopologyTest, UnhookingEveryLoopAndFaceRemovesShellAndRegionAndRollsBack) {
  const std::vector<std::string> before = topology_dump(cube.body);
  change_step_begin(0);
  // The boxes are set only so that unhooking has something to clear: taking out a loop must drop
  // the cached boxes of the shell and the body above it.
  cube.body->set_box(new Box3());
  cube.shell->set_box(new Box3());
  unhook_loop(cube.loops[0]);
  EXPECT_EQ(cube.faces[0]->first_loop, nullptr) << "the face stays without loops";
  EXPECT_EQ(cube.shell->first_face(), cube.faces[0]);
  EXPECT_EQ(cube.shell->box, nullptr);
  EXPECT_EQ(cube.body->box, nullptr);
  unhook_face(cube.faces[0]);
  EXPECT_EQ(cube.shell->first_face(), cube.faces[1]);
  // Each loop is unhooked before its face, as for face 0 above. The shell and region stay in place
  // until face 5 goes.
  for (int f = 1; f < 6; ++f) {
    unhook_loop(cube.loops[f]);
    unhook_face(cube.faces[f]);
  }
  EXPECT_EQ(cube.body->first_region, nullptr) << "the last face takes the shell and the region";
  change_step_end(0, 1);
  EXPECT_EQ(topology_dump(cube.body), before);
  EXPECT_EQ(shell_faces(cube.shell).size(), 6u);
}

TEST_F(TopologyTest, UnhookingAGroupFaceKeepsAParentWithAnotherChild) {
  change_step_begin(0);
  Face *const *f = cube.faces;
  for (int i = 0; i < 6; ++i) f[i]->set_next(nullptr);
  auto *lonely = new FaceGroup(f[0], nullptr, nullptr);
  // The third argument is the next sibling, so the parent's children are sibling, then lonely.
  // Unhooking f[0] empties lonely, which must leave the list, while the parent has no faces of its
  // own and survives through its other child.
  auto *sibling = new FaceGroup(f[1], nullptr, lonely);
  auto *parent = new FaceGroup(nullptr, sibling, nullptr);
  auto *shell = new Shell(nullptr, parent, nullptr);
  unhook_loop(cube.loops[0]);
  unhook_face(f[0]);
  EXPECT_EQ(sibling->next, nullptr) << "the empty group is gone";
  EXPECT_EQ(parent->first_child, sibling);
  EXPECT_EQ(shell->first_group, parent);
  EXPECT_EQ(shell->first_face(), f[1]);
  change_step_end(1, 0);
}

TEST_F(TopologyTest, CopyGivesAnIsomorphicGraph) {
  change_step_begin(0);
  ModelObject *copy = topology_copy_graph(cube.body);
  change_step_end(1, 0);
  EXPECT_NE(copy, cube.body);
  EXPECT_EQ(topology_dump(copy), topology_dump(cube.body));
  auto *copied = static_cast<Body *>(copy);
  EXPECT_EQ(shell_faces(copied->first_region->first_shell).size(), 6u);
  // Equal dumps would also come from a new body sharing the old region, so the region must be a
  // different object.
  EXPECT_NE(copied->first_region, cube.region);
}

TEST_F(TopologyTest, CopyThroughAListLackingAnObjectHoldsNull) {
  ObjectList list;
  list.add(cube.faces[0]);
  list.add(cube.faces[0]->first_loop);
  change_step_begin(0);
  auto *copy = static_cast<Face *>(cube.faces[0]->copy(&list));
  // The list gives the face index 0 and its loop index 1, and fix_pointers looks those indices up
  // in this table. Slot 1 holds the original loop, so the copy ends up with that one. The next
  // face and the shell are not in the list and become null.
  ModelObject *table[] = {copy, cube.loops[0]};
  copy->fix_pointers(table);
  change_step_end(1, 0);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(copy->shell, nullptr);
  EXPECT_EQ(copy->first_loop, cube.loops[0]);
}

TEST_F(TopologyTest, CorruptGraphsAreRefusedWithoutHanging) {
  change_step_begin(0);
  // A loop whose ring turns back before reaching its first half-edge.
  HalfEdge *const *h = &cube.half_edges[0];
  // Fields are written directly, past the setters. The walk now runs 0, 1, 2, 3, 1, 2, 3 and so on
  // without meeting half-edge 0 again, so a test for the start alone would not end it.
  h[3]->next = h[1];
  EXPECT_EQ(raised_code([&] { topology_check_object(cube.loops[0]); }), MSG_TOPOLOGY_RING_BROKEN);
  EXPECT_EQ(raised_code([&] { new Loop(h[0], nullptr); }), MSG_TOPOLOGY_RING_BROKEN);
  // Each fault is repaired before the next one is made, so that a raised code can only come from
  // the fault under test.
  h[3]->next = h[0];
  // A partner ring that does not come back.
  Edge *edge = cube.edges[0];
  HalfEdge *second = edge->half_edge->partner;
  second->partner = nullptr;
  EXPECT_EQ(raised_code([&] { topology_check_object(edge); }), MSG_TOPOLOGY_RING_BROKEN);
  second->partner = edge->half_edge;
  // A cyclic face-group parent chain and a cyclic sibling list.
  auto *a = new FaceGroup();
  auto *b = new FaceGroup();
  a->parent = b;
  b->parent = a;
  EXPECT_EQ(raised_code([&] { topology_check_object(a); }), MSG_TOPOLOGY_LIST_TOO_LONG);
  a->parent = b->parent = nullptr;
  a->next = b;
  b->next = a;
  auto *shell = new Shell();
  // Both groups are faceless, so the search for a first face goes from a to b and back to a, and
  // only a limit on the list length can stop it.
  shell->first_group = a;
  EXPECT_EQ(raised_code([&] { shell->first_face(); }), MSG_TOPOLOGY_LIST_TOO_LONG);
  EXPECT_EQ(raised_code([&] { topology_check_object(shell); }), MSG_TOPOLOGY_LIST_TOO_LONG);
  a->next = b->next = nullptr;
  // A loop whose stored reference names a vertex.
  auto *restored = new Loop();
  // Before fix_pointers runs, a reference field holds a table index in place of an address. Index
  // 0 is within the table, but the entry is a vertex, so it must be refused by its type rather
  // than stored as a half-edge.
  restored->first_half_edge = model_index_as_ref<HalfEdge>(0);
  ModelObject *table[] = {cube.vertices[0]};
  EXPECT_EQ(raised_code([&] { restored->fix_pointers(table); }), MSG_MODEL_FILE_BAD_INDEX);
  change_step_end(1, 0);
}

TEST_F(TopologyTest, TypeCodesByLevel) {
  const Face *face = cube.faces[0];
  // Levels 0 and 1 both answer with the face's own code, level -1 with the code of the common
  // base, and a level past the class depth with -1.
  EXPECT_EQ(face->type_code(0), g_type_code_face);
  EXPECT_EQ(face->type_code(1), g_type_code_face);
  EXPECT_EQ(face->type_code(2), -1);
  EXPECT_EQ(face->type_code(-1), MODEL_OBJECT_TYPE_CODE);
  const std::set<int> codes = {g_type_code_body, g_type_code_region, g_type_code_shell,    g_type_code_face_group,
                               g_type_code_face, g_type_code_loop,   g_type_code_half_edge, g_type_code_wire,
                               g_type_code_edge, g_type_code_vertex, g_type_code_point_entity};
  // A set drops duplicates, so a size of 11 proves that no two of the classes share a code.
  EXPECT_EQ(codes.size(), 11u);
  EXPECT_EQ(codes.count(TYPE_CODE_UNREGISTERED), 0u);
}

TEST_F(TopologyTest, BackupOfACachedBoxHoldsNone) {
  change_step_begin(0);
  cube.faces[0]->set_box(new Box3());
  change_step_end(1, 0);
  // The box was set in a kept step, so it is part of the face's state when this step takes the
  // backup. The backup still leaves it out, while links such as first_loop are carried over.
  change_step_begin(0);
  auto *backup = static_cast<Face *>(cube.faces[0]->backup());
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(backup->box, nullptr);
  EXPECT_EQ(backup->first_loop, cube.loops[0]);
  EXPECT_NE(cube.faces[0]->box, nullptr);
  change_step_end(0, 1);
  EXPECT_EQ(cube.faces[0]->box, nullptr) << "a rolled-back object comes back from its backup, without cache";
}

}  // namespace
