/*
 * Checks how definitions shared between objects are saved, numbered and restored, including nested
 * ones and ones whose class is not registered. The file tests link nodes into a chain, save its
 * first node, then look at the text or restore the chain and compare shape pointers, since sharing
 * shows only in pointer identity. Numbers run in the order of first appearance, and writer and
 * reader must count alike or a back-reference names the wrong definition. The remaining tests call
 * the definition reader, the class lookup and the number table directly. Save version and options
 * are global, so the fixture puts the save settings back around each of its tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/files/generic_def.h"
#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/shared_def.h"
#include "model/files/shared_def_io.h"
#include "model/files/shared_def_table.h"
#include "model/files/tagged_model_stream.h"
#include "model/files/text_model_stream.h"
#include "model/objects/object_list.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

// A definition class that no DefClassNode registers: files holding it come from another kernel.
class DefTestGhost final : public SharedDef {
 public:
  const char *class_name() const override { return "DefTestGhost"; }
  // Writes three kinds of value, so a reader that does not know the class has to keep more than
  // one sort of content.
  void save() const override {
    ms_write_int(11);
    ms_write_double(0.5);
    ms_write_string("ghost data");
  }
  void debug_print(const char *, int, FILE *) const override {}
};

std::size_t occurrences(const std::string &text, const std::string &what) {
  std::size_t count = 0;
  // The search goes on one character after each hit, so overlapping hits count as well: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Node i takes seed i and shapes[i] and hangs behind node i - 1, so saving nodes[0] reaches them
// all. Passing one pointer several times makes a shared definition; passing equal but separate
// objects does not.
std::vector<FileNode *> chain_with_shapes(const std::vector<SharedDef *> &shapes) {
  std::vector<FileNode *> nodes;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    nodes.push_back(file_node_make(static_cast<int>(i)));
    nodes.back()->set_shape(shapes[i]);
    if (i > 0) nodes[i - 1]->set_next(nodes[i]);
  }
  return nodes;
}

std::string save_text(ModelObject *root) {
  FILE *file = std::tmpfile();
  save_object(file, 1, root);
  std::string bytes = file_bytes(file);
  std::fclose(file);
  return bytes;
}

std::vector<FileNode *> restore_chain(const std::string &bytes, int text) {
  FILE *file = file_with_bytes(bytes);
  auto *node = static_cast<FileNode *>(restore_object(file, text));
  std::fclose(file);
  std::vector<FileNode *> nodes;
  // The guard ends the walk after 100 nodes, so a chain wrongly restored as a loop fails the size
  // check instead of hanging the test.
  for (int guard = 0; node != nullptr && guard < 100; ++guard, node = node->next) nodes.push_back(node);
  return nodes;
}

class SharedDefTest : public ModelFileTest {};

// Three nodes hold one circle. The first writes it in full as number 0 and the other two write
// only the number, hence one class name and two references in the text.
TEST_F(SharedDefTest, FromVersion104ADefinitionIsWrittenOnceAndReferredToByNumber) {
  auto *circle = new DefTestCircle(3.0);
  std::vector<FileNode *> nodes = chain_with_shapes({circle, circle, circle});
  set_save_version(1, 4);
  const std::string text = save_text(nodes[0]);
  EXPECT_EQ(occurrences(text, "DefTestCircle"), 1u);
  EXPECT_EQ(occurrences(text, "{ Def 0 } "), 2u);
  std::vector<FileNode *> restored = restore_chain(text, 1);
  ASSERT_EQ(restored.size(), 3u);
  EXPECT_EQ(restored[0]->shape, restored[1]->shape);
  EXPECT_EQ(restored[1]->shape, restored[2]->shape);
  EXPECT_NE(restored[0]->shape, circle);
}

TEST_F(SharedDefTest, AtVersion103EveryUseIsWrittenInFull) {
  auto *circle = new DefTestCircle(3.0);
  std::vector<FileNode *> nodes = chain_with_shapes({circle, circle, circle});
  set_save_version(1, 3);
  const std::string text = save_text(nodes[0]);
  EXPECT_EQ(occurrences(text, "DefTestCircle 3 "), 3u);
  EXPECT_EQ(occurrences(text, "{"), 0u);
  // The text holds three full circles and no numbers, so any sharing after the restore comes from
  // merging equal definitions. With the option off they stay apart; with it on, one pointer serves
  // the whole chain.
  opt_share_equal_definitions.set_int(0);
  std::vector<FileNode *> apart = restore_chain(text, 1);
  ASSERT_EQ(apart.size(), 3u);
  EXPECT_NE(apart[0]->shape, apart[1]->shape);
  opt_share_equal_definitions.set_int(1);
  std::vector<FileNode *> shared = restore_chain(text, 1);
  ASSERT_EQ(shared.size(), 3u);
  EXPECT_EQ(shared[0]->shape, shared[2]->shape);
}

TEST_F(SharedDefTest, EqualDefinitionsBecomeOneOnlyWhileTheOptionIsOn) {
  std::vector<FileNode *> nodes = chain_with_shapes({new DefTestCircle(1.0), new DefTestCircle(1.0), new DefTestCircle(2.0)});
  // Saved once, before the option changes, so both rounds read the same text and differ only in
  // how it is restored. The two equal circles are separate objects and are written separately.
  const std::string text = save_text(nodes[0]);
  EXPECT_EQ(occurrences(text, "DefTestCircle"), 3u);
  const int on[] = {1, 0};
  for (int option : on) {
    SCOPED_TRACE(option);
    opt_share_equal_definitions.set_int(option);
    std::vector<FileNode *> restored = restore_chain(text, 1);
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored[0]->shape == restored[1]->shape, option == 1);
    EXPECT_NE(restored[1]->shape, restored[2]->shape);
  }
}

// The pair takes number 0 before its parts are written, so the circle inside it is number 1 and
// the pair's second member is already a back-reference. Node 1 then writes Def 1 and node 2 writes
// Def 0, which makes two uses of 1 and one of 0. A reader that numbered the pair after its parts
// would swap the two.
TEST_F(SharedDefTest, NestedDefinitionsNumberAfterTheirHolderOnBothSides) {
  auto *circle = new DefTestCircle(4.0);
  auto *pair = new DefTestPair(circle, circle);
  std::vector<FileNode *> nodes = chain_with_shapes({pair, circle, pair});
  const std::string text = save_text(nodes[0]);
  EXPECT_NE(text.find("{ DefTestPair { DefTestCircle 4 } { Def 1 } }"), std::string::npos) << text;
  EXPECT_EQ(occurrences(text, "{ Def 1 } "), 2u);
  EXPECT_EQ(occurrences(text, "{ Def 0 } "), 1u);
  std::vector<FileNode *> restored = restore_chain(text, 1);
  ASSERT_EQ(restored.size(), 3u);
  auto *restored_pair = dynamic_cast<DefTestPair *>(restored[0]->shape);
  ASSERT_NE(restored_pair, nullptr);
  EXPECT_EQ(restored_pair->first, restored_pair->second);
  EXPECT_EQ(restored[1]->shape, restored_pair->first);
  EXPECT_EQ(restored[2]->shape, restored_pair);
}

TEST_F(SharedDefTest, UnregisteredDefinitionClassIsKeptAndWrittenBackUnchanged) {
  struct Case {
    const char *what;
    int text;
    int untagged;
  } cases[] = {{"text", 1, 1}, {"tagged", 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    opt_save_untagged_binary.set_int(c.untagged);
    auto *ghost = new DefTestGhost();
    std::vector<FileNode *> nodes = chain_with_shapes({ghost, ghost, new DefTestCircle(1.0)});
    FILE *file = std::tmpfile();
    save_object(file, c.text, nodes[0]);
    const std::string first = file_bytes(file);
    std::fclose(file);
    std::vector<FileNode *> restored = restore_chain(first, c.text);
    ASSERT_EQ(restored.size(), 3u);
    ASSERT_NE(restored[0]->shape, nullptr);
    EXPECT_EQ(restored[0]->shape->is_generic(), 1);
    EXPECT_STREQ(restored[0]->shape->class_name(), "DefTestGhost");
    EXPECT_EQ(restored[1]->shape, restored[0]->shape) << "its back-reference still names it";
    FILE *again = std::tmpfile();
    save_object(again, c.text, restored[0]);
    // Equal bytes show that the class name, the int, the double, the string and the numbering all
    // came through, though no registered class could interpret them.
    EXPECT_EQ(file_bytes(again), first);
    std::fclose(again);
  }
}

// At 1.3 the text has no braces, so nothing marks where the content of an unknown class ends and
// it cannot be kept as a group. The binary case is refused with a code of its own.
TEST_F(SharedDefTest, UnregisteredDefinitionClassOutsideAGroupOrInBinaryIsAnError) {
  auto *ghost = new DefTestGhost();
  std::vector<FileNode *> nodes = chain_with_shapes({ghost});
  struct Case {
    const char *what;
    int text;
    int minor;
    int code;
  } cases[] = {{"binary", 0, 5, MSG_DEF_CLASS_UNKNOWN_BINARY}, {"text at 103", 1, 3, MSG_DEF_CLASS_UNKNOWN_OUTSIDE_GROUP}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_save_version(1, c.minor);
    FILE *file = std::tmpfile();
    save_object(file, c.text, nodes[0]);
    std::rewind(file);
    // Counted after the save and just before the restore, so the comparison sees only nodes made
    // by the restore that raises.
    const int live = FileNode::s_live;
    EXPECT_EQ(raised_code([&] { restore_object(file, c.text); }), c.code);
    EXPECT_EQ(FileNode::s_live, live) << "nothing of the failed restore stays";
    std::fclose(file);
  }
}

// One definition field as text, the suffix and name passed to the reader, and the word that must
// come next. That last word checks how much was consumed, also when no definition is found.
struct DefFieldCase {
  const char *what;
  const char *text;
  const char *suffix;
  const char *name;
  bool found;
  const char *rest;
};

// A class name is put together from two parts: "DefTest" and the suffix "Circle" give
// DefTestCircle. In the old form the caller passes the first part and the stream holds only the
// content, 2.5; in the braced form the first part is read from the group. A group that yields no
// definition must still be consumed to its closing brace, or the fields after it would be read out
// of step.
TEST_F(SharedDefTest, DefinitionFieldsReadByTheirNames) {
  const DefFieldCase cases[] = {
      {"no prefix is no definition and consumes the group end", "{ Junk } rest ", nullptr, nullptr, false, "rest"},
      {"null name", "{ NoDef } rest ", nullptr, nullptr, false, "rest"},
      {"back-reference beyond the table", "{ Def 40 } rest ", nullptr, nullptr, false, "rest"},
      {"old file: fixed name with the holder's suffix", "2.5 rest ", "Circle", "DefTest", true, "rest"},
      {"name with the suffix appended", "{ DefTest 2.5 } rest ", "Circle", nullptr, true, "rest"},
  };
  for (const DefFieldCase &c : cases) {
    SCOPED_TRACE(c.what);
    FILE *file = file_with_bytes(c.text);
    {
      TextModelStream stream(file);
      ms_set_current(&stream);
      DefTableScope table;
      SharedDef *def = def_restore_shared(c.suffix, c.name, 0);
      EXPECT_EQ(def != nullptr, c.found);
      if (def != nullptr) {
        EXPECT_EQ(dynamic_cast<DefTestCircle *>(def)->radius, 2.5);
      }
      char rest[8];
      ms_read_name(rest, sizeof rest);
      EXPECT_STREQ(rest, c.rest);
    }
    std::fclose(file);
  }
}

TEST_F(SharedDefTest, DeeplyNestedGroupsAreRefusedWithoutExhaustingTheStack) {
  std::string text;
  // Opens 100000 groups and closes none. A reader that went one call deeper for each without a
  // limit would run out of stack before it could raise anything.
  for (int i = 0; i < 100000; ++i) text += "{ DefGhost ";
  FILE *file = file_with_bytes(text);
  {
    TextModelStream stream(file);
    ms_set_current(&stream);
    DefTableScope table;
    EXPECT_EQ(raised_code([] { def_restore_shared(nullptr, nullptr, 0); }), MSG_DEF_GROUP_OPEN);
  }
  std::fclose(file);
}

TEST_F(SharedDefTest, MakingByNameNeedsARegisteredClass) {
  EXPECT_EQ(raised_code([] { def_make_by_name(nullptr, nullptr); }), MSG_DEF_CLASS_NAME_UNKNOWN);
  EXPECT_EQ(raised_code([] { def_make_by_name("DefNobody", nullptr); }), MSG_DEF_CLASS_NAME_UNKNOWN);
  // Shows that a registered class can be found, so the refusals above are due to the names given.
  EXPECT_NE(def_class_find("DefTestCircle"), nullptr);
}

// Runs without the fixture, so it empties the global table itself at both ends.
TEST(SharedDefTable, NumbersReservationsAndReferences) {
  def_table_reset();
  auto *a = new DefTestCircle(1);
  auto *b = new DefTestCircle(2);
  // The test's own reference, which lets a outlive the reset; b gets none and must go with the
  // table.
  a->reference_count = 1;
  // Adding null reserves a number to be filled later, as a holder needs whose parts are numbered
  // while it is still being read. Here 0 is reserved, a becomes 1, and setting index 0 fills the
  // reserved place with b.
  EXPECT_EQ(def_table_add(nullptr), 0);
  EXPECT_EQ(def_table_add(a), 1);
  EXPECT_EQ(a->reference_count, 2);
  EXPECT_EQ(def_table_set(0, b), 1);
  // With two entries, 0 to 2 are accepted and 5 would leave a gap, so it is refused.
  EXPECT_EQ(def_table_set(5, b), 0);
  EXPECT_EQ(def_table_set(2, b), 1) << "the index after the last appends";
  // b now stands at 0 and 2, and the search gives the lower number.
  EXPECT_EQ(def_table_find(b), 0);
  EXPECT_EQ(def_table_get(7), nullptr);
  EXPECT_EQ(def_table_get(-1), nullptr);
  for (int i = 0; i < 200; ++i) def_table_add(nullptr);
  // Three entries and 200 reservations make 203; the refused index 5 added nothing.
  EXPECT_EQ(def_table_count(), 203);
  const int live = DefTestCircle::s_live;
  def_table_reset();
  EXPECT_EQ(DefTestCircle::s_live, live - 1) << "b had only the table's references";
  EXPECT_EQ(a->reference_count, 1);
  shared_def_release(a);
}

}  // namespace
