/*
 * Exercises behaviour that repeats across the topology and attribute classes: constructors that
 * link an object into its owner's lists, packed flags, type codes by level, copying in two phases,
 * and printing. Each test starts with a fresh cube and reshapes the part it needs. Use counts
 * after a copy depend on the global g_recount_uses, which the fixture resets after every test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/attributes/data_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/attributes/vertex_edge_list_attribute.h"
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
#include "model/topology/topology_geometry.h"
#include "model/topology/vertex.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

class TopologyPatternTest : public CommittedStepTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the cube may only be built with a step open.
    CommittedStepTest::SetUp();
    cube = cube_build();
  }
  void TearDown() override {
    // Reset here and not in the tests, so that it also happens when an ASSERT ends a test early.
    g_recount_uses = 0;
    CommittedStepTest::TearDown();
  }
  CubeModel cube;
};

TEST_F(TopologyPatternTest, LinkingCopyOfAFaceJoinsTheHeadOfItsList) {
  Face *const *f = cube.faces;
  // The cube's own face chain is cut first, leaving just f[0] and f[1] in the list under test.
  for (int i = 0; i < 6; ++i) f[i]->set_next(nullptr);
  f[0]->set_next(f[1]);
  auto *group = new FaceGroup(f[0], nullptr, nullptr);
  new Shell(nullptr, group, nullptr);
  f[0]->set_sidedness(1);
  // The source is f[1], the second face, yet the copy goes in front of f[0]: the position of the
  // source in the list does not matter.
  auto *linked = new Face(f[1], nullptr, 1);
  EXPECT_EQ(group->first_own_face, linked);
  EXPECT_EQ(linked->next, f[0]) << "the group's former first face follows";
  EXPECT_EQ(linked->face_group, group);
  EXPECT_EQ(linked->shell, f[1]->shell);
  auto *loose = new Face(f[0], nullptr, 0);
  EXPECT_EQ(loose->next, nullptr) << "with link clear it is in no list";
  EXPECT_EQ(loose->face_group, group);
  EXPECT_EQ(loose->sidedness(), 1);
  EXPECT_EQ(group->first_own_face, linked);
  // Sense 7 is binary 111, of which two bits are kept, giving 3. Likewise sidedness 6, binary 110,
  // becomes 2 below.
  auto *made = new Face(nullptr, nullptr, nullptr, 7);
  EXPECT_EQ(made->sense(), 3) << "the low two bits of the sense";
  EXPECT_EQ(made->sidedness(), 0);
  EXPECT_EQ(made->side_state(), 1);
  made->set_sidedness(6);
  EXPECT_EQ(made->sidedness(), 2);
  EXPECT_EQ(made->sense(), 3) << "a flag setter leaves the other fields";
}

TEST_F(TopologyPatternTest, LoopOnASelfLinkedHalfEdge) {
  auto *half_edge = new HalfEdge(nullptr, 0, nullptr, nullptr);
  // A ring of one is the shortest closed loop. The loop's constructor must set the owner and stop
  // after this single half-edge.
  half_edge->set_next(half_edge);
  auto *loop = new Loop(half_edge, nullptr);
  EXPECT_EQ(half_edge->owner, loop);
  EXPECT_EQ(half_edge->loop(), loop);
  EXPECT_EQ(half_edge->wire(), nullptr);
}

TEST_F(TopologyPatternTest, AttributeTypeCodesByLevel) {
  auto *list = static_cast<VertexEdgeListAttribute *>(cube.vertices[0]->first_attribute);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->type_code(0), g_type_vertex_edge_list);
  // Levels count from the base class: 1 is the attribute, 2 the system attribute, 3 the list
  // itself. Level 0 also means the object's own class, -1 the one above it, and a level deeper
  // than the class gives -1.
  EXPECT_EQ(list->type_code(3), g_type_vertex_edge_list);
  EXPECT_EQ(list->type_code(2), g_type_system_attribute);
  EXPECT_EQ(list->type_code(1), g_type_attribute);
  EXPECT_EQ(list->type_code(-1), g_type_system_attribute);
  EXPECT_EQ(list->type_code(4), -1);
}

TEST_F(TopologyPatternTest, CopiedPointsCarryOrRebuildTheirCount) {
  struct Case {
    int recount;
    int expected_uses;
  };
  // The vertex is the point's one user, so carrying the count and rebuilding it both give 1. The
  // shared point further down is what tells the two apart.
  for (const Case c : {Case{0, 1}, Case{1, 1}}) {
    SCOPED_TRACE(c.recount);
    g_recount_uses = c.recount;
    auto *copy = static_cast<Vertex *>(topology_copy_graph(cube.vertices[0]));
    ASSERT_NE(copy->point, nullptr);
    EXPECT_NE(copy->point, cube.points[0]);
    EXPECT_EQ(copy->point->use_count, c.expected_uses);
  }
  // A point shared by two vertices of which one is copied: the count travels whole, or counts the
  // copied users only.
  cube.vertices[1]->set_point(cube.points[0]);
  ObjectList list;
  list.add(cube.vertices[1]);
  list.add(cube.points[0]);
  // The carried count is 2, including the vertex that is not copied; the rebuilt count is 1, for
  // the copied vertex alone.
  for (const Case c : {Case{0, 2}, Case{1, 1}}) {
    SCOPED_TRACE(c.recount);
    g_recount_uses = c.recount;
    // The table must follow the order of the list, vertex at 0 and point at 1, since the copies'
    // references are resolved through it. Both copies have to exist before any pointer is fixed.
    ModelObject *table[2] = {cube.vertices[1]->copy(&list), cube.points[0]->copy(&list)};
    for (ModelObject *object : table) object->fix_pointers(table);
    EXPECT_EQ(static_cast<PointEntity *>(table[1])->use_count, c.expected_uses);
  }
}

TEST_F(TopologyPatternTest, EveryClassPrints) {
  auto *pair = new PairAttribute(cube.half_edges[0], cube.faces[1], 2, nullptr, 3);
  pair->set_partner(pair);
  auto *ring = new RingAttribute(cube.edges[0], nullptr);
  new RingAttribute(cube.edges[1], ring);
  new IntersectionVertexAttribute(cube.vertices[0], cube.edges[0], 0.5, nullptr, nullptr, 0.0, nullptr);
  auto *relation = new ShellRelation;
  data_item_init_from_owner(relation, nullptr, cube.shell, 1, cube.region, 0);
  EXPECT_EQ(relation->other_shell, cube.shell);
  EXPECT_EQ(relation->relation, 1);
  // Attaching the relation to the body brings the attribute into the graph collected below.
  new DataAttribute(cube.body, relation);
  ObjectList list;
  topology_collect_graph(cube.body, &list);
  FILE *stream = std::tmpfile();
  for (int i = 0; i < list.count(); ++i) list.get(i)->debug_print(stream);
  // The second pass gives no stream; it checks only that each class gets through the call.
  for (int i = 0; i < list.count(); ++i) list.get(i)->debug_print(nullptr);
  // The position after the last print is the length of the output, so it must be read before
  // rewinding.
  std::string text(static_cast<std::size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
  std::fclose(stream);
  for (const char *name : {"Body", "Region", "Shell", "Face", "Loop", "HalfEdge", "Edge", "Vertex", "PointEntity",
                           "VertexEdgeListAttribute", "PairAttribute", "RingAttribute", "IntersectionVertexAttribute",
                           "DataAttribute"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
}

}  // namespace
