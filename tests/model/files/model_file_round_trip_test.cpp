// Save, restore, save again: the same bytes in every encoding and save version, a restored graph
// equal to the original by its canonical dump, the encoding chosen by the save rule and recognised
// on restore. With MODEL_FILE_SEED_DIR set, the files written are kept there as a fuzzing corpus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/tagged_model_stream.h"
#include "model/objects/object_list.h"
#include "runtime/settings/named_option.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

// The form found in the written bytes, which need not be the one the options asked for.
enum Encoding { ENCODING_TEXT, ENCODING_BINARY, ENCODING_TAGGED };

// One set of save settings together with the encoding they must lead to. The name also serves as
// the test name and as the name of the seed file.
struct RoundTripCase {
  const char *name;
  int text;
  int minor;  // of major 1
  int untagged_binary;
  int indices;
  int count_in_header;
  Encoding expected;
};

// The row binary_104_tagged_asked asks for tagged output at version 104 and must get plain binary,
// since the tagged form starts with 105. The rows that end with the end name are limited to 105
// for the same kind of reason.
const RoundTripCase k_cases[] = {
    {"text_105", 1, 5, 1, 0, 1, ENCODING_TEXT},
    {"text_105_indices", 1, 5, 1, 1, 1, ENCODING_TEXT},
    {"text_105_end_name", 1, 5, 1, 0, 0, ENCODING_TEXT},
    {"text_104", 1, 4, 1, 0, 1, ENCODING_TEXT},
    {"text_103", 1, 3, 1, 0, 1, ENCODING_TEXT},
    {"text_102", 1, 2, 1, 0, 1, ENCODING_TEXT},
    {"binary_105", 0, 5, 1, 0, 1, ENCODING_BINARY},
    {"binary_105_end_name", 0, 5, 1, 0, 0, ENCODING_BINARY},
    {"binary_104", 0, 4, 1, 0, 1, ENCODING_BINARY},
    {"binary_104_tagged_asked", 0, 4, 0, 0, 1, ENCODING_BINARY},
    {"binary_103", 0, 3, 1, 0, 1, ENCODING_BINARY},
    {"binary_102", 0, 2, 1, 0, 1, ENCODING_BINARY},
    {"tagged_105", 0, 5, 0, 0, 1, ENCODING_TAGGED},
    {"tagged_105_end_name", 0, 5, 0, 0, 0, ENCODING_TAGGED},
};

// The signature is checked first. A text file then starts with its version in digits, such as "105
// ", while binary stores 105 as the bytes 69 00 00 00 in hexadecimal, which cannot match '1' and
// '0'. The third digit is left open so that 102 to 105 all count as text.
Encoding encoding_of(const std::string &bytes) {
  if (bytes.size() >= TAGGED_SIGNATURE_LENGTH &&
      std::memcmp(bytes.data(), TAGGED_SIGNATURE, TAGGED_SIGNATURE_LENGTH) == 0) {
    return ENCODING_TAGGED;
  }
  return bytes.size() >= 4 && bytes[0] == '1' && bytes[1] == '0' && bytes[3] == ' ' ? ENCODING_TEXT : ENCODING_BINARY;
}

// Two roots: a cycle of nodes sharing definitions, with a leaf, an attribute-like link and a
// nested definition (pairs only from version 103, where definitions carry their class names).
std::vector<ModelObject *> make_graph(bool pairs) {
  FileNode *a = file_node_make(1);
  FileLeaf *b = file_leaf_make(2);
  FileNode *c = file_node_make(3);
  FileNode *d = file_node_make(4);
  // No link leads to this node, so it gets into the file only by being a root itself. Seed 6 also
  // gives it a label that starts with a blank, which the text form must keep.
  FileNode *lone = file_node_make(6);
  auto *circle = new DefTestCircle(2.5);
  auto *other = new DefTestCircle(0.125);
  a->set_next(b);
  a->set_partner(c);
  b->next = c;
  b->owner = a;
  c->partner = a;
  c->first_attribute = d;
  a->set_shape(circle);
  c->set_shape(other);
  // The pair holds the two circles that a and c hold as well, so sharing is tested across nodes
  // and inside a definition. Without pairs, b shares a's circle instead.
  if (pairs) {
    b->set_shape(new DefTestPair(circle, other));
  } else {
    b->set_shape(circle);
  }
  // Seed 6 sets the flag to 6 % 2, which is 0; here it is switched on by hand.
  lone->flag = 1;
  return {a, lone};
}

// Keeps the roots in the order given, which also decides the order in which they come back and are
// dumped.
std::string save_roots(const std::vector<ModelObject *> &roots, int text) {
  FILE *file = std::tmpfile();
  ObjectList list;
  for (ModelObject *root : roots) list.add(root);
  EXPECT_EQ(save_object_list(file, text, &list), 1);
  std::string bytes = file_bytes(file);
  std::fclose(file);
  return bytes;
}

// The return value goes out through result, so the caller can tell a refused file from one without
// roots. Errors are not caught here; use this only for bytes that should restore.
std::vector<ModelObject *> restore_bytes(const std::string &bytes, int text, int *result) {
  FILE *file = file_with_bytes(bytes);
  ObjectList list;
  *result = restore_object_list(file, text, &list);
  std::fclose(file);
  std::vector<ModelObject *> roots;
  // Moves the list's cursor to the start before next() walks it up to the null at its end.
  list.rewind();
  while (ModelObject *root = list.next()) roots.push_back(root);
  return roots;
}

// Does nothing unless the directory is set. Each row writes to a file of its own name, in binary
// mode so that the bytes stay as saved.
void keep_seed(const char *name, const std::string &bytes) {
  const char *dir = std::getenv("MODEL_FILE_SEED_DIR");
  if (dir == nullptr) return;
  std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ModelFileRoundTrip : public ModelFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The settings must be in place before the first save and stay the same for the second, otherwise
// the bytes could differ for that reason alone.
TEST_P(ModelFileRoundTrip, SaveRestoreSaveGivesTheSameBytesAndAnEqualGraph) {
  const RoundTripCase &c = GetParam();
  set_save_version(1, c.minor);
  opt_save_untagged_binary.set_int(c.untagged_binary);
  opt_save_indices.set_int(c.indices);
  opt_save_count_in_header.set_int(c.count_in_header);

  // Pairs are left out for minor 2, where a definition is written without its class name and could
  // not be told from a circle.
  std::vector<ModelObject *> original = make_graph(c.minor >= 3);
  const std::string original_dump = model_file_dump(original);
  const std::string first = save_roots(original, c.text);
  keep_seed(c.name, first);
  EXPECT_EQ(encoding_of(first), c.expected);

  int result = 0;
  std::vector<ModelObject *> restored = restore_bytes(first, c.text, &result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(g_restore_version, 100 + c.minor);
  ASSERT_EQ(restored.size(), 2u);
  // The dump compares the graphs by content and links, so it would catch a value that was lost on
  // restore even if both saves happened to agree.
  EXPECT_EQ(model_file_dump(restored), original_dump);

  const std::string second = save_roots(restored, c.text);
  // Equal bytes also mean that records keep their order and that shared definitions are still
  // shared after the restore.
  EXPECT_EQ(second, first);
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, ModelFileRoundTrip, ::testing::ValuesIn(k_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Sets no option and no version, so it depends on the state that the fixture leaves.
TEST_F(ModelFileTest, DefaultSaveIsBinaryWithTheCountRewrittenAndNoEndName) {
  std::vector<ModelObject *> roots = make_graph(true);
  const std::string bytes = save_roots(roots, 0);
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(encoding_of(bytes), ENCODING_BINARY);
  EXPECT_EQ(g_save_version, MODEL_FILE_VERSION) << "an unset version becomes the kernel's own";
  // Puts a little-endian integer together. The bytes pass through unsigned char because a plain
  // char above 0x7f could turn negative and spoil the higher bits, and the top byte is shifted as
  // unsigned to avoid overflowing an int.
  auto int_at = [&](std::size_t offset) {
    return static_cast<int>(static_cast<unsigned char>(bytes[offset]) |
                            (static_cast<unsigned char>(bytes[offset + 1]) << 8) |
                            (static_cast<unsigned char>(bytes[offset + 2]) << 16) |
                            (static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 3])) << 24));
  };
  EXPECT_EQ(int_at(0), 105);
  EXPECT_EQ(int_at(4), 5) << "five records: the two roots and three objects they reach";
  EXPECT_EQ(int_at(8), 2);
  EXPECT_EQ(int_at(12), 0);
  EXPECT_EQ(bytes.find(MODEL_FILE_END_NAME), std::string::npos);
}

// Both graphs are alive at the same time, so different addresses prove that the second restore did
// not hand out the objects of the first.
TEST_F(ModelFileTest, RestoringTheSameBytesTwiceMakesTwoSeparateGraphs) {
  const std::string bytes = save_roots(make_graph(true), 0);
  int result = 0;
  std::vector<ModelObject *> one = restore_bytes(bytes, 0, &result);
  std::vector<ModelObject *> two = restore_bytes(bytes, 0, &result);
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NE(one[0], two[0]);
  EXPECT_EQ(model_file_dump(one), model_file_dump(two));
}

}  // namespace
