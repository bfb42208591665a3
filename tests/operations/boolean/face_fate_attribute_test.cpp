/*
 * Checks the mark that records a face's fate on the face itself: what survives a save and restore
 * or a graph copy, how it answers type queries, and what its debug print says. The save and copy
 * tests mark one face of a cube, send the whole body through, find the face at the same position
 * in the result and hand it to one shared check. The last test turns to the checked object backup,
 * which depends on where the current change step began.
 */
#include "operations/boolean/face_fate_attribute.h"

#include <gtest/gtest.h>

#include <string>

#include "model/files/model_file.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/objects/object_backup_checked.h"
#include "runtime/messages/message_codes.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"

namespace {

using entity_save_test::EntitySaveTest;

// The face at shell-order position index of the body's first shell.
Face *nth_face(Body *body, int index) {
  Face *face = body->first_region->first_shell->first_face();
  // Index 0 is the first face itself. A chain that ends early yields null, which
  // expect_restored_mark reports as a failure.
  for (int i = 0; i < index && face != nullptr; ++i) face = face->next_in_shell();
  return face;
}

void expect_restored_mark(Face *face) {
  ASSERT_NE(face, nullptr);
  const FaceFateAttribute *mark = face_fate_attribute_of(face);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->owner, face);
  EXPECT_EQ(mark->code, FATE_KEEP) << "a mark that comes back never deletes or changes its face";
  EXPECT_EQ(mark->flag, 1);
}

class FaceFateAttributeSave : public EntitySaveTest {};

TEST_P(FaceFateAttributeSave, ComesBackAsKeepWithFlagOne) {
  CubeModel cube = cube_build(true);
  // Both values differ from the expected FATE_KEEP and 1, so a mark that merely carried its fields
  // through the save would fail.
  new FaceFateAttribute(cube.faces[2], FATE_DELETE, 0);
  const std::string bytes = entity_save_test::save_one(cube.body, GetParam().text);
  auto *restored = static_cast<Body *>(entity_save_test::restore_one(bytes, GetParam().text));
  ASSERT_NE(restored, nullptr);
  expect_restored_mark(nth_face(restored, 2));
  // The neighbouring face was never marked, so a mark here would mean it came back on the wrong
  // face.
  EXPECT_EQ(face_fate_attribute_of(nth_face(restored, 1)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Encodings, FaceFateAttributeSave, ::testing::ValuesIn(entity_save_test::k_encodings),
                         entity_save_test::encoding_test_name);

using FaceFateAttributeTest = RolledBackStepTest;

TEST_F(FaceFateAttributeTest, CopyComesBackAsKeepWithFlagOne) {
  CubeModel cube = cube_build();
  new FaceFateAttribute(cube.faces[4], FATE_REVERSE_SINGLE, 0);
  auto *copy = static_cast<Body *>(copy_object_graph(cube.body));
  ASSERT_NE(copy, nullptr);
  expect_restored_mark(nth_face(copy, 4));
}

TEST_F(FaceFateAttributeTest, TypeCodesAnswerByLevel) {
  CubeModel cube = cube_build();
  const FaceFateAttribute *mark = new FaceFateAttribute(cube.faces[0], FATE_TOGGLE, 1);
  // Positive levels count down from the root: 1 is the attribute, 2 the system attribute, 3 the
  // mark's own type, which 0 also gives. Negative levels climb from the own type, so -1 matches
  // level 2 and -2 matches level 1. Level 4 is past the end and gives -1.
  EXPECT_EQ(mark->type_code(0), g_type_face_fate_attribute);
  EXPECT_EQ(mark->type_code(3), g_type_face_fate_attribute);
  EXPECT_EQ(mark->type_code(2), g_type_system_attribute);
  EXPECT_EQ(mark->type_code(1), g_type_attribute);
  EXPECT_EQ(mark->type_code(4), -1);
  EXPECT_EQ(mark->type_code(-1), g_type_system_attribute);
  EXPECT_EQ(mark->type_code(-2), g_type_attribute);
  EXPECT_EQ(find_attribute(cube.faces[0], g_type_system_attribute, g_type_face_fate_attribute, -1, -1), mark);
}

TEST_F(FaceFateAttributeTest, DebugPrintNamesTheFateAndTheFlag) {
  CubeModel cube = cube_build();
  for (int code : {int{FATE_NONE}, int{FATE_DELETE}, int{FATE_DOUBLE_SIDE1}, 9}) {
    SCOPED_TRACE(code);
    // The flag is the code's parity, so 9 gives flag 1 and must print as the second body.
    const FaceFateAttribute *mark = new FaceFateAttribute(cube.faces[1], code, code % 2);
    CapturedStream stream;
    mark->debug_print(stream.file());
    const std::string text = stream.text();
    EXPECT_NE(text.find(std::string("fate ") + face_fate_name(code)), std::string::npos) << text;
    EXPECT_NE(text.find(code % 2 != 0 ? "flag second body" : "flag first body"), std::string::npos) << text;
  }
  EXPECT_STREQ(face_fate_name(FATE_TOGGLE), "toggle");
  // Codes just below and just above the valid range share one name.
  EXPECT_STREQ(face_fate_name(-1), face_fate_name(FACE_FATE_COUNT));
}

TEST_F(FaceFateAttributeTest, CheckedBackupRefusesNull) {
  EXPECT_EQ(raised_code([] { object_backup_checked(nullptr); }), MSG_OBJECT_NULL_IN_SETTER);
  EXPECT_EQ(MSG_OBJECT_NULL_IN_SETTER, 8010);
  CubeModel cube = cube_build();
  // The cube was built in the step already open. Ending that step and beginning another makes the
  // backup below the first change of its step.
  change_step_end(1, 0);
  change_step_begin(0);
  EXPECT_NE(object_backup_checked(cube.faces[0]), nullptr) << "the first change of the step backs the face up";
}

}  // namespace
