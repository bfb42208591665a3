// Damaged and hostile files: every truncation and many byte changes of valid files end in an error
// code or a refusal, never a crash or a hang, and leave the model that was in memory unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/files/model_file.h"
#include "model/objects/object_list.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

// One way of writing the same graph. The untagged setting matters only for binary saves, so the
// text rows leave it at 1; with count_in_header at 0 a file has to close with the end name, which
// gives the reader a different way to notice a cut.
struct EncodingCase {
  const char *name;
  int text;
  int untagged;
  int count_in_header;
};

// Three encodings, each once with the count in the header and once with the end name.
const EncodingCase k_encodings[] = {
    {"text", 1, 1, 1},
    {"text_end_name", 1, 1, 0},
    {"binary", 0, 1, 1},
    {"binary_end_name", 0, 1, 0},
    {"tagged", 0, 0, 1},
    {"tagged_end_name", 0, 0, 0},
};

// Builds three records joined in a cycle: a leads to b, b to c, and c back to a through its
// partner. The 1.5 circle is shared by a, c and the first half of b's pair, so the file must also
// carry shared definitions. Returning a alone is enough, because the other two are reached from
// it.
std::vector<ModelObject *> sample_graph() {
  FileNode *a = file_node_make(1);
  FileLeaf *b = file_leaf_make(2);
  FileNode *c = file_node_make(3);
  auto *circle = new DefTestCircle(1.5);
  a->set_next(b);
  b->set_next(c);
  b->owner = a;
  c->set_partner(a);
  a->set_shape(circle);
  b->set_shape(new DefTestPair(circle, new DefTestCircle(2.0)));
  c->set_shape(circle);
  return {a};
}

// The caller passes only the text choice; which binary form is written, and how the file ends,
// comes from the options in force at the time of the call.
std::string save_graph(const std::vector<ModelObject *> &roots, int text) {
  FILE *file = std::tmpfile();
  ObjectList list;
  for (ModelObject *root : roots) list.add(root);
  save_object_list(file, text, &list);
  std::string bytes = file_bytes(file);
  std::fclose(file);
  return bytes;
}

// Separates the two forms of refusal: an error that was raised leaves its number in code, while a
// restore that merely gives up returns 0 with code still 0.
struct Outcome {
  int result = 0;
  int code = 0;
};

// Runs one restore on its own temporary file and its own root list, so no attempt sees anything of
// the one before. If the restore raises, the assignment inside the lambda never happens and result
// keeps its 0.
Outcome try_restore(const std::string &bytes, int text) {
  FILE *file = file_with_bytes(bytes);
  ObjectList roots;
  Outcome outcome;
  outcome.code = raised_code([&] { outcome.result = restore_object_list(file, text, &roots); });
  if (outcome.code != 0) {
    EXPECT_EQ(roots.count(), 0) << "a failed restore hands out no roots";
  }
  std::fclose(file);
  return outcome;
}

class ModelFileDamage : public ModelFileTest, public ::testing::WithParamInterface<EncodingCase> {
 protected:
  // The options have to be set before save_graph, since they decide the form of the bytes. The
  // dump is the reference that later comparisons use.
  void SetUp() override {
    ModelFileTest::SetUp();
    opt_save_untagged_binary.set_int(GetParam().untagged);
    opt_save_count_in_header.set_int(GetParam().count_in_header);
    model = sample_graph();
    bytes = save_graph(model, GetParam().text);
    dump = model_file_dump(model);
  }

  // The model in memory is as it was, and nothing of a failed restore stays.
  void expect_untouched(int nodes, int circles) {
    // The dump follows the links from the roots, so a changed field or link in the old graph shows
    // up here. The live counts cover the other side: objects that a failed restore made and did
    // not delete.
    EXPECT_EQ(model_file_dump(model), dump);
    EXPECT_EQ(FileNode::s_live, nodes);
    EXPECT_EQ(DefTestCircle::s_live, circles);
  }

  std::vector<ModelObject *> model;
  std::string bytes;
  std::string dump;
};

TEST_P(ModelFileDamage, EveryTruncationIsRefusedAndLeavesTheModelUnchanged) {
  const int text = GetParam().text;
  // The expected counts are not const, because a cut that still restores adds a graph of its own.
  int nodes = FileNode::s_live;
  int circles = DefTestCircle::s_live;
  // Starts with the empty file and stops one byte short of the whole one, which is tried after the
  // loop.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    Outcome outcome = try_restore(bytes.substr(0, length), text);
    // Only the blank after a text file's end name may go without loss.
    const bool only_blank_lost = text != 0 && bytes.find_first_not_of(" \n", length) == std::string::npos;
    // If the cut takes just the last blank of a text file, the end name is still whole and both
    // outcomes are accepted. One byte more takes the last letter of the name, and the file must be
    // refused. In binary no byte is excused.
    if (!only_blank_lost) {
      EXPECT_TRUE(outcome.code != 0 || outcome.result == 0) << "a cut file must not pass for whole";
    }
    // The restored graph stays alive, so its nodes and circles join the counts expected from here
    // on.
    if (outcome.code == 0 && outcome.result == 1) {
      nodes = FileNode::s_live;
      circles = DefTestCircle::s_live;
    }
    expect_untouched(nodes, circles);
  }
  // The uncut bytes must restore, otherwise the refusals above would prove nothing about the cuts.
  Outcome whole = try_restore(bytes, text);
  EXPECT_EQ(whole.code, 0);
  EXPECT_EQ(whole.result, 1);
}

// Whether a changed file is accepted is not judged, since a new character inside a label, for
// example, can still give a valid file. What counts is that each attempt returns and that a raised
// error leaves no nodes behind.
TEST_P(ModelFileDamage, ChangedBytesNeverCrash) {
  const int text = GetParam().text;
  const char replacements[] = {'\0', '\xff', '\x7f', '9', '-', '{', '#', '\x12', '\x0f'};
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (char replacement : replacements) {
      // Such a replacement would only restore the undamaged file again.
      if (bytes[at] == replacement) continue;
      std::string damaged = bytes;
      damaged[at] = replacement;
      // Counted afresh for each attempt, because an earlier change that was accepted may have left
      // its nodes alive.
      const int nodes = FileNode::s_live;
      Outcome outcome = try_restore(damaged, text);
      if (outcome.code != 0) {
        ASSERT_EQ(FileNode::s_live, nodes) << "byte " << at << " set to " << static_cast<int>(replacement);
      }
    }
  }
  EXPECT_EQ(model_file_dump(model), dump);
}

// The row's name becomes the end of the test name, so names in the table must be unique.
INSTANTIATE_TEST_SUITE_P(EveryEncoding, ModelFileDamage, ::testing::ValuesIn(k_encodings),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModelFileTest, CountsAndIndicesBeyondTheFileAreRefused) {
  // In the binary form bytes 0 to 3 hold the version, 4 to 7 the record count and 8 to 11 the
  // number of roots. Joining substr(0, 4), a new integer and substr(8) therefore changes the
  // record count and nothing else.
  const std::string binary = save_graph(sample_graph(), 0);
  const std::string text = save_graph(sample_graph(), 1);
  struct Case {
    const char *what;
    std::string bytes;
    int text;
    int code;
  } cases[] = {
      {"binary count beyond the file", binary.substr(0, 4) + le32(0x7fffffff) + binary.substr(8), 0,
       MSG_MODEL_FILE_BAD_COUNT},
      {"text count beyond the file", "105 99999999 1 0\nFileNode #\n", 1, MSG_MODEL_FILE_BAD_COUNT},
      {"negative root count", binary.substr(0, 8) + le32(-3) + binary.substr(12), 0, MSG_MODEL_FILE_BAD_HEADER},
      {"record index far beyond", "105 0 1 0\n-99999999 FileNode #\nEndOfModelFile ", 1, MSG_MODEL_FILE_BAD_INDEX},
      {"count digits that overflow", "105 99999999999 1 0\n", 1, 0},
      {"record of no class at all in binary", le32(105) + le32(1) + le32(1) + le32(0) + le32(5) + "Ghost" + le32(-1), 0,
       MSG_MODEL_FILE_UNKNOWN_CLASS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int nodes = FileNode::s_live;
    Outcome outcome = try_restore(c.bytes, c.text);
    EXPECT_EQ(outcome.code, c.code);
    // A code of 0 marks the row that is refused by its return value: 99999999999 does not fit a
    // 32-bit int, so the header cannot be read and no error is raised.
    if (c.code == 0) {
      EXPECT_EQ(outcome.result, 0) << "no header";
    }
    EXPECT_EQ(FileNode::s_live, nodes);
  }
}

// A record read again replaces the object of its index; the end name that follows may carry an
// index already read, and must not cost that record its object.
TEST_F(ModelFileTest, EndNameAfterARecordReadAgainKeepsEveryObject) {
  opt_save_count_in_header.set_int(0);
  const std::vector<ModelObject *> model = sample_graph();
  const std::string text = save_graph(model, 1);
  // The header ends at the first newline and each record at "#\n", so first, second and third are
  // where records 0, 1 and 2 start.
  const std::size_t first = text.find('\n') + 1;
  const std::size_t second = text.find("#\n", first) + 2;
  const std::size_t third = text.find("#\n", second) + 2;
  const std::size_t end = text.rfind(MODEL_FILE_END_NAME);
  // The splice below needs record 2 to start before the end name.
  ASSERT_LT(third, end);
  // Record 1 again, so that the end name falls on index 2, which was read already.
  const std::string damaged =
      text.substr(0, end) + "-1 " + text.substr(second, third - second) + text.substr(end);

  FILE *file = file_with_bytes(damaged);
  ObjectList roots;
  int result = 0;
  EXPECT_EQ(raised_code([&] { result = restore_object_list(file, 1, &roots); }), 0);
  std::fclose(file);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(roots.count(), 1);
  // An equal dump shows that the object of index 2 is still there and that links to record 1 lead
  // to an object with the same contents.
  EXPECT_EQ(model_file_dump({roots.get(0)}), model_file_dump(model));
}

}  // namespace
