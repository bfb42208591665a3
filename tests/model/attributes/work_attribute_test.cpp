/*
 * Checks what work attributes keep when they are constructed, backed up, rolled back and copied.
 * The tests drive change steps by hand: change_step_end(1, 0) commits the open step and
 * change_step_end(0, 1) rolls it back. What a backup holds is read through the object's change
 * record. A test that ends a step leaves a new one open when it returns.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "geometry/entities/sweep_frame_attribute.h"
#include "geometry/surfaces/plane_def.h"
#include "model/attributes/object_ref_attribute.h"
#include "model/attributes/sweep_link_attribute.h"
#include "model/attributes/sweep_values_attribute.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

using WorkAttributeTest = CommittedStepTest;

TEST_F(WorkAttributeTest, ObjectRefHoldsOneReferenceInOneRole) {
  Vertex *owner = new Vertex(), *a = new Vertex(), *b = new Vertex();
  auto *both = new ObjectRefAttribute(owner, a, b);
  EXPECT_EQ(both->first, a);
  EXPECT_EQ(both->second, nullptr) << "with both given only the first is kept";
  both->set_second(b);
  EXPECT_EQ(both->first, nullptr);
  EXPECT_EQ(both->second, b);
  auto *second_only = new ObjectRefAttribute(owner, nullptr, a);
  EXPECT_EQ(second_only->second, a);
  // Two attributes of this type hang on owner by now, and the lookup must give the one constructed
  // last.
  EXPECT_EQ(find_attribute(owner, g_type_work_attribute, g_type_object_ref_attribute, 0, 0), second_only);
}

TEST_F(WorkAttributeTest, ValuesWithoutAnArrayBackUpAndPrintCountZero) {
  Vertex *owner = new Vertex();
  change_step_end(1, 0);
  change_step_begin(0);
  auto *values = new SweepValuesAttribute(owner);
  EXPECT_NE(debug_printed(values).find("values: 0"), std::string::npos);
  // Committing the creation first makes the next backup one of an object that existed before its
  // step.
  change_step_end(1, 0);
  change_step_begin(0);
  values->backup();
  const auto *backup = static_cast<const SweepValuesAttribute *>(values->change_record->backup);
  EXPECT_EQ(backup->values, nullptr);
  // With values, the backup owns a copy of its own.
  values->count = 2;
  // The count was 2 with no array behind it. Rolling back must restore the 0 before a real array
  // is attached.
  change_step_end(0, 1);
  EXPECT_EQ(values->count, 0);
  change_step_begin(0);
  values->backup();
  values->values = new double[2]{1.5, 2.5};
  values->count = 2;
  // The commit makes the array part of the kept state, so the next backup has two values to copy.
  change_step_end(1, 0);
  change_step_begin(0);
  values->backup();
  const auto *copy = static_cast<const SweepValuesAttribute *>(values->change_record->backup);
  ASSERT_NE(copy->values, nullptr);
  // Were the arrays one and the same, writing 9.0 below would also change the 2.5 that the
  // roll-back needs.
  EXPECT_NE(copy->values, values->values);
  EXPECT_EQ(copy->values[1], 2.5);
  values->values[1] = 9.0;
  change_step_end(0, 1);
  EXPECT_EQ(values->values[1], 2.5) << "roll-back restores the values";
  change_step_begin(0);
}

TEST_F(WorkAttributeTest, FrameBackupHoldsNoneOfTheOwnedObjects) {
  Vertex *owner = new Vertex();
  const Vector3 tangent(1, 0, 0);
  const Point3 root(0, 0, 0);
  const Vector3 normal(0, 0, 1);
  auto *frame =
      new SweepFrameAttribute(owner, &tangent, nullptr, nullptr, nullptr, nullptr, new PlaneDef(&root, &normal));
  EXPECT_EQ(frame->first_vector.x, 0.0);
  change_step_end(1, 0);
  change_step_begin(0);
  frame->backup();
  const auto *backup = static_cast<const SweepFrameAttribute *>(frame->change_record->backup);
  // Plain values such as the tangent are copied, but the owned surface is left out, so that
  // disposing of the backup cannot take it from the live frame.
  EXPECT_EQ(backup->surface_def, nullptr);
  EXPECT_EQ(backup->tangent.x, 1.0);
  EXPECT_NE(debug_printed(frame).find("tangent"), std::string::npos);
  change_step_end(1, 0);
  EXPECT_NE(frame->surface_def, nullptr) << "the backup went without taking the surface";
  change_step_begin(0);
}

TEST_F(WorkAttributeTest, CopiedLinksAreTheSameReferences) {
  CubeModel cube = cube_build(false);
  auto *links = new SweepLinkAttribute(cube.vertices[0], cube.vertices[1], cube.edges[0], nullptr, cube.faces[0]);
  ModelObject *copied_root = topology_copy_graph(cube.vertices[0]);
  const ModelObject *copied = copied_root->first_attribute;
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->type_code(3), g_type_sweep_link_attribute);
  const auto *copy = static_cast<const SweepLinkAttribute *>(copied);
  // Pointers are compared, so the copy must refer to the original cube's objects and not to copies
  // of them.
  for (int i = 0; i < SWEEP_LINK_COUNT; ++i) EXPECT_EQ(copy->links[i], links->links[i]);
}

}  // namespace
