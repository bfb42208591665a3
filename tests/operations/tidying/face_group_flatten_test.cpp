/*
 * Flattens nested face groups and checks that faces end up in one list in depth-first order, with
 * their owner links renewed. The shell form moves them into the shell's own list and loses the
 * groups; the group form gathers the children's faces into the group itself. Order is read in two
 * ways, across groups and along the ungrouped list alone.
 */
#include "operations/tidying/face_group_flatten.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/face_container_fixtures.h"

namespace {

using namespace face_container_fixture;
using FaceGroupFlattenTest = RolledBackStepTest;

// The cap of 32 ends the walk if the links run in a circle, so a bad list fails the comparison
// instead of hanging.
std::vector<Face *> shell_order(const Shell *shell) {
  std::vector<Face *> faces;
  for (Face *face = shell->first_face(); face != nullptr && faces.size() < 32; face = face->next_in_shell())
    faces.push_back(face);
  return faces;
}

// Follows the plain next link from the first ungrouped face, so faces still held by a group do not
// show up.
std::vector<Face *> own_list(const Shell *shell) {
  std::vector<Face *> faces;
  for (Face *face = shell->first_ungrouped_face; face != nullptr && faces.size() < 32; face = face->next)
    faces.push_back(face);
  return faces;
}

TEST_F(FaceGroupFlattenTest, NestedGroupsFlattenDepthFirstAfterTheShellsOwnFaces) {
  const NestedGroups groups = nested_groups();
  Shell *shell = groups.shell;
  const std::vector<Face *> &expected = groups.depth_first;
  ASSERT_EQ(shell_order(shell), expected) << "shell order is depth first to begin with";

  const long groups_before = topology_pool_live_count(FaceGroup::s_pool);
  body_flatten_groups(groups.body);
  EXPECT_EQ(shell->first_group, nullptr);
  EXPECT_EQ(own_list(shell), expected);
  for (Face *face : expected) {
    EXPECT_EQ(face->face_group, nullptr);
    EXPECT_EQ(face->shell, shell);
  }
  EXPECT_EQ(topology_pool_live_count(FaceGroup::s_pool), groups_before - 5) << "every group is lost";
  EXPECT_EQ(shell_flatten_groups(shell), 0) << "nothing left to flatten";
}

TEST_F(FaceGroupFlattenTest, AGroupTakesItsChildrensFaces) {
  Face *own = bare_face();
  Face *child_face = bare_face();
  Face *grandchild_face = bare_face();
  FaceGroup *grandchild = new FaceGroup(grandchild_face, nullptr, nullptr);
  FaceGroup *child = new FaceGroup(child_face, grandchild, nullptr);
  // This group has no face of its own, so its list must start with the child's face, followed by
  // the grandchild's.
  FaceGroup *group = new FaceGroup(nullptr, child, nullptr);
  face_group_flatten(group);
  EXPECT_EQ(group->first_child, nullptr);
  EXPECT_EQ(group->first_own_face, child_face);
  EXPECT_EQ(child_face->next, grandchild_face);
  EXPECT_EQ(grandchild_face->next, nullptr);
  EXPECT_EQ(child_face->face_group, group);
  EXPECT_EQ(grandchild_face->face_group, group);
  FaceGroup *with_own = new FaceGroup(own, nullptr, nullptr);
  face_group_flatten(with_own);
  EXPECT_EQ(with_own->first_own_face, own) << "a group without children keeps its list";
  EXPECT_EQ(own->face_group, with_own);
}

}  // namespace
