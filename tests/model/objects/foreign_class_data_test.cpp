// Records of classes the kernel does not register: kept on the object of the first known class (or
// a plain ModelObject), carried through fix-up, copy and save, and written back as they were read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/files/stream_token.h"
#include "model/files/stream_token_list.h"
#include "model/objects/foreign_class_data.h"
#include "model/objects/object_list.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

// Kept data as a restore from another kernel would leave it: names and typed values, one of them a
// reference to target.
ForeignClassData *kept_data(const char *names, ModelObject *target) {
  // The four tokens cover an integer, a real, a reference and a text, so each form has to survive
  // the round trip.
  auto *data = new ForeignClassData(names);
  data->tokens->append(new StreamToken(5));
  data->tokens->append(new StreamToken(2.5));
  data->tokens->append(new StreamToken(TOKEN_REFERENCE, static_cast<void *>(target)));
  // The length is given by hand and has to match the text: "kept text" has 9 characters.
  data->tokens->append(new StreamToken(stream_text_copy("kept text", 9)));
  return data;
}

// In the first kind a registered class follows the unknown one, so the object restores as a
// FileNode. In the second no name is known, and a plain ModelObject stands in.
enum Kind { LEADING_UNKNOWN, WHOLLY_UNKNOWN };

struct ForeignCase {
  const char *what;
  int text;
  int untagged;
  Kind kind;
  // The warning expected when the restore succeeds, or the error raised when it fails; both
  // outcomes use the same code.
  int code;
  bool fails;
};

class ForeignClassDataTest : public ModelFileTest, public ::testing::WithParamInterface<ForeignCase> {};

ModelObject *make_holder(Kind kind, FileNode *target) {
  ModelObject *holder;
  if (kind == LEADING_UNKNOWN) {
    FileNode *node = file_node_make(8);
    // The target is now reachable twice, through the node's own link and through the kept
    // reference.
    node->set_next(target);
    holder = node;
  } else {
    ms_set_current(nullptr);
    holder = ModelObject::make_new();
  }
  // Several class names are joined by a hyphen in one string.
  foreign_data_set(&holder->foreign_data, kept_data(kind == LEADING_UNKNOWN ? "Ghost" : "Ghost-Phantom", target));
  return holder;
}

TEST_P(ForeignClassDataTest, UnknownClassesSurviveRestoreAndSaveInSelfDescribingFiles) {
  const ForeignCase &c = GetParam();
  opt_save_untagged_binary.set_int(c.untagged);
  FileNode *target = file_node_make(9);
  ModelObject *holder = make_holder(c.kind, target);
  const std::string first = model_file_save_bytes(holder, c.text);
  EXPECT_NE(first.find(c.kind == LEADING_UNKNOWN ? "Ghost" : "Phantom"), std::string::npos);

  // Warnings raised while building and saving the holder would otherwise satisfy the check on the
  // restore.
  clear_warnings();
  // Taken after the originals are made, so a failed restore has to bring the count back to exactly
  // this value, leaving no half-built nodes.
  const int live = FileNode::s_live;
  FILE *file = file_with_bytes(first);
  ModelObject *restored = nullptr;
  // raised_code gives 0 when nothing was raised, which is the success value checked below.
  int code = raised_code([&] { restored = restore_object(file, c.text); });
  std::fclose(file);
  if (c.fails) {
    EXPECT_EQ(code, c.code) << "the binary encoding cannot keep what it cannot read";
    EXPECT_EQ(FileNode::s_live, live);
    return;
  }
  ASSERT_EQ(code, 0);
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(warned(c.code));
  EXPECT_STREQ(restored->type_name(), c.kind == LEADING_UNKNOWN ? "FileNode" : "ModelObject");
  ASSERT_NE(restored->foreign_data, nullptr);
  EXPECT_STREQ(restored->foreign_data->names, c.kind == LEADING_UNKNOWN ? "Ghost" : "Ghost-Phantom");

  // The kept reference is fixed up to the restored target, and followed by saving and copying.
  ObjectList reached;
  // The root goes in first, so it has index 0 and the target index 1. A count of 2 also shows that
  // a target reached by two paths is listed once.
  reached.add(restored);
  restored->collect_references(&reached);
  ASSERT_EQ(reached.count(), 2);
  ModelObject *restored_target = reached.get(1);
  EXPECT_STREQ(restored_target->type_name(), "FileNode");
  EXPECT_EQ(restored_target->foreign_data, nullptr) << "a registered record keeps nothing";

  // Equal bytes mean that names, values and their order all came back unchanged.
  EXPECT_EQ(model_file_save_bytes(restored, c.text), first);

  ModelObject *copy = copy_object_graph(restored);
  ObjectList copied;
  copied.add(copy);
  copy->collect_references(&copied);
  ASSERT_EQ(copied.count(), 2);
  EXPECT_NE(copied.get(1), restored_target) << "the copy's kept reference names the copied target";
  // The copy has kept data of its own; sharing it would leave its reference pointing into the
  // restored graph.
  EXPECT_NE(copy->foreign_data, restored->foreign_data);
  EXPECT_EQ(model_file_save_bytes(copy, c.text), first);
}

// Of the three encodings only untagged binary fails. The text cases set the untagged option too
// and still restore.
const ForeignCase k_foreign_cases[] = {
    {"text_leading", 1, 1, LEADING_UNKNOWN, MSG_MODEL_FILE_PARTLY_KNOWN_CLASS, false},
    {"tagged_leading", 0, 0, LEADING_UNKNOWN, MSG_MODEL_FILE_PARTLY_KNOWN_CLASS, false},
    {"binary_leading", 0, 1, LEADING_UNKNOWN, MSG_MODEL_FILE_PARTLY_KNOWN_CLASS, true},
    {"text_whole", 1, 1, WHOLLY_UNKNOWN, MSG_MODEL_FILE_UNKNOWN_CLASS, false},
    {"tagged_whole", 0, 0, WHOLLY_UNKNOWN, MSG_MODEL_FILE_UNKNOWN_CLASS, false},
    {"binary_whole", 0, 1, WHOLLY_UNKNOWN, MSG_MODEL_FILE_UNKNOWN_CLASS, true},
};

INSTANTIATE_TEST_SUITE_P(EveryEncoding, ForeignClassDataTest, ::testing::ValuesIn(k_foreign_cases),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(ModelFileTest, KeptWordsOfATextFileCannotBeSavedInBinary) {
  FileNode *target = file_node_make(1);
  ModelObject *holder = make_holder(LEADING_UNKNOWN, target);
  // Values of an unknown class come back from text as words with no type attached. Text can repeat
  // them, but binary has no form to write them in, so the save below raises an error.
  FILE *file = file_with_bytes(model_file_save_bytes(holder, 1));
  ModelObject *restored = restore_object(file, 1);
  std::fclose(file);
  ASSERT_NE(restored, nullptr);
  FILE *binary = std::tmpfile();
  EXPECT_EQ(raised_code([&] { save_object(binary, 0, restored); }), MSG_STREAM_NO_FORM);
  std::fclose(binary);
}

TEST_F(ModelFileTest, ForeignDataIsNullSafe) {
  ForeignClassData::write_names(nullptr, 1);
  ForeignClassData::write_data(nullptr, nullptr);
  ForeignClassData::collect_references(nullptr, nullptr);
  ForeignClassData::fix_pointers(nullptr, nullptr);
  ForeignClassData::debug_print(nullptr, stdout);
  // With nothing to copy the result is null, so an object without kept data yields a copy without
  // any.
  EXPECT_EQ(ForeignClassData::copy(nullptr, nullptr), nullptr);
}

}  // namespace
