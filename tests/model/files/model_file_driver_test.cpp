// The save, restore and copy drivers: versions, header forms, roots, references and the
// positioning of the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/tagged_model_stream.h"
#include "model/objects/class_name_chain.h"
#include "model/objects/object_list.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

// Links nodes of seeds 0 to length - 1 through next and returns the first, from which the others
// are reached. The length must be at least 1, because front() of an empty vector is undefined.
FileNode *node_chain(int length) {
  std::vector<FileNode *> nodes;
  for (int i = 0; i < length; ++i) {
    nodes.push_back(file_node_make(i));
    if (i > 0) nodes[static_cast<std::size_t>(i) - 1]->set_next(nodes.back());
  }
  return nodes.front();
}

// The limit ends the walk if a damaged chain runs in a circle. It must stay above the longest
// chain used here, 40000 nodes. A null start gives 0.
int chain_length(FileNode *node) {
  int length = 0;
  for (; node != nullptr && length < 100000; node = node->next) ++length;
  return length;
}

// A version is stored as major * 100 + minor, so 1 and 4 give 104, and 0 and 50 give 50. The rows
// above 105 and the one with a negative minor are refused.
TEST_F(ModelFileTest, SaveVersionIsCheckedAgainstTheKernels) {
  struct Case {
    int major, minor, code, version;
  } cases[] = {{1, 6, MSG_MODEL_FILE_BAD_SAVE_VERSION, 0}, {2, 0, MSG_MODEL_FILE_BAD_SAVE_VERSION, 0},
               {1, -1, MSG_MODEL_FILE_BAD_SAVE_VERSION, 0}, {1, 4, 0, 104}, {1, 5, 0, 105}, {0, 50, 0, 50}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.major * 100 + c.minor);
    // A marker that differs from the versions in the table, so a refused call that stored
    // something would be noticed.
    g_save_version = 77;
    int version = 0;
    EXPECT_EQ(raised_code([&] { version = set_save_version(c.major, c.minor); }), c.code);
    EXPECT_EQ(g_save_version, c.code == 0 ? c.version : 77) << "a refused version stores nothing";
  }
  // This relies on the last row, 0 and 50, which leaves the major at 0. The save below then writes
  // 105 instead of the 50 stored by that row.
  EXPECT_EQ(g_save_major, 0);
  const std::string bytes = model_file_save_bytes(file_node_make(1), 0);
  EXPECT_EQ(bytes.substr(0, 4), le32(105)) << "a major of 0 is unset: the save writes the kernel's version";
}

// The header "105 0 1 0" gives the version, a record count of 0 and one root. The reader cannot
// learn from it that 1500 records follow and has to go on until it meets the end name.
TEST_F(ModelFileTest, WithoutTheCountTheFileEndsWithTheEndNameAndTheTableGrows) {
  opt_save_count_in_header.set_int(0);
  FileNode *first = node_chain(1500);
  const std::string text = model_file_save_bytes(first, 1);
  EXPECT_EQ(text.substr(0, 10), "105 0 1 0 ");
  const std::string end = std::string(MODEL_FILE_END_NAME) + " ";
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  auto *restored = static_cast<FileNode *>(model_file_restore_bytes(text, 1));
  EXPECT_EQ(chain_length(restored), 1500);
}

// The file is saved with a proper count, which is then overwritten with 0 in bytes 4 to 7. A 104
// file has no end name to fall back on, so nothing tells where its records stop. The refusal is a
// plain return value of 0.
TEST_F(ModelFileTest, Version104FileWithoutACountIsRefused) {
  set_save_version(1, 4);
  std::string bytes = model_file_save_bytes(node_chain(2), 0);
  bytes.replace(4, 4, le32(0));
  FILE *file = file_with_bytes(bytes);
  ObjectList roots;
  EXPECT_EQ(restore_object_list(file, 0, &roots), 0);
  EXPECT_EQ(roots.count(), 0);
  std::fclose(file);
}

// Seeds 1 and 2 give counts of -4 and -1, so comparing the count is enough to tell which root came
// back.
TEST_F(ModelFileTest, SeveralRootsGiveTheFirstAndAWarning) {
  FileNode *a = file_node_make(1);
  FileNode *b = file_node_make(2);
  ObjectList roots;
  roots.add(a);
  roots.add(b);
  FILE *file = std::tmpfile();
  save_object_list(file, 1, &roots);
  std::rewind(file);
  // Drops earlier warnings, so that the one found below must come from this restore.
  clear_warnings();
  ModelObject *first = restore_object(file, 1);
  std::fclose(file);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<FileNode *>(first)->count, a->count);
  EXPECT_TRUE(warned(MSG_MODEL_FILE_SEVERAL_ROOTS));
}

// Five nodes give records 0 to 4. The text searched for is the start of record 0, where $1 is its
// next link; $7 points past the last record. Both strings have 16 characters, so the rest of the
// file is unchanged.
TEST_F(ModelFileTest, ReferenceBeyondTheLastRecordRestoresAsNull) {
  FileNode *first = node_chain(5);
  std::string text = model_file_save_bytes(first, 1);
  const std::size_t at = text.find("FileNode $-1 $1 ");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 16, "FileNode $-1 $7 ");
  auto *restored = static_cast<FileNode *>(model_file_restore_bytes(text, 1));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->next, nullptr);
}

// The second "FileNode" in the text is the class name of record 1, found by searching from one
// character past the first match. Renaming it makes that record an object of an unknown class,
// while the next link of record 0 still asks for a FileNode.
TEST_F(ModelFileTest, ReferenceToARecordOfAnotherClassIsARestoreError) {
  FileNode *first = node_chain(2);
  std::string text = model_file_save_bytes(first, 1);
  const std::size_t second = text.find("FileNode", text.find("FileNode") + 1);
  ASSERT_NE(second, std::string::npos);
  text.replace(second, 8, "Stranger");
  // Taken after the source chain is built, so the comparison at the end covers just the nodes made
  // by the failed restore.
  const int live = FileNode::s_live;
  EXPECT_EQ(raised_code([&] { model_file_restore_bytes(text, 1); }), MSG_MODEL_FILE_BAD_INDEX);
  EXPECT_EQ(FileNode::s_live, live);
}

// The attribute b points back to a, so the copy has to turn both links into links between the new
// objects. The dumps can be compared directly because they name objects by number and not by
// address.
TEST_F(ModelFileTest, CopyOfAGraphWhoseAttributePointsBack) {
  FileNode *a = file_node_make(1);
  FileNode *b = file_node_make(2);
  a->set_first_attribute(b);
  b->set_partner(a);
  const std::string before = model_file_dump({a});
  auto *copy = static_cast<FileNode *>(copy_object_graph(a));
  ASSERT_NE(copy, a);
  auto *copied_b = static_cast<FileNode *>(copy->first_attribute);
  ASSERT_NE(copied_b, nullptr);
  EXPECT_NE(copied_b, b);
  // The back link must lead to the new root; a link copied as it stood would still lead to a.
  EXPECT_EQ(copied_b->partner, copy);
  EXPECT_EQ(model_file_dump({a}), before) << "the source graph is untouched";
  EXPECT_EQ(model_file_dump({copy}), before);
  EXPECT_EQ(g_restore_version, MODEL_FILE_VERSION);
  EXPECT_EQ(copy_object_graph(nullptr), nullptr);
}

// Saves into a pipe, which cannot be positioned, and gives what came through.
std::string save_into_pipe(ModelObject *root, int text, int *code) {
  // Nothing reads the pipe until the save is over, so the whole file must fit the pipe's own
  // buffer or the writer would block. Keep the graphs saved this way small.
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  FILE *writer = fdopen(ends[1], "w");
  *code = raised_code([&] { save_object(writer, text, root); });
  // Flushes what is still buffered and closes the write end. With that end open, the read loop
  // would wait forever instead of getting the 0 that stops it.
  std::fclose(writer);
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = read(ends[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  close(ends[0]);
  return bytes;
}

// The count in the header is filled in by going back to it, which a pipe does not allow. From
// version 105 the end name takes its place.
TEST_F(ModelFileTest, SaveIntoAPipeEndsWithTheEndNameOrFails) {
  FileNode *first = node_chain(3);
  int code = -1;
  const std::string bytes = save_into_pipe(first, 1, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(bytes.substr(0, 10), "105 0 1 0 ") << "the count stays 0";
  auto *restored = static_cast<FileNode *>(model_file_restore_bytes(bytes, 1));
  EXPECT_EQ(chain_length(restored), 3) << "readable through its end name";

  set_save_version(1, 4);
  save_into_pipe(first, 1, &code);
  EXPECT_EQ(code, MSG_STREAM_WRITE_FAILED) << "a version 104 file needs its count";
}

// The tagged header claims version 104, which makes the tagged attempt give up. The binary attempt
// must then go back to byte 0, where it takes the first four signature bytes for a version above
// 105. Had it gone on from where the header ends, the valid binary file there would have restored
// without an error.
TEST_F(ModelFileTest, BinaryAttemptStartsAtTheBeginningAfterAGivenUpTaggedHeader) {
  std::string tagged_header(reinterpret_cast<const char *>(TAGGED_SIGNATURE), TAGGED_SIGNATURE_LENGTH);
  tagged_header += le32(104) + le32(0) + le32(1) + le32(0);
  const std::string binary = model_file_save_bytes(node_chain(2), 0);
  FILE *file = file_with_bytes(tagged_header + binary);
  ObjectList roots;
  EXPECT_EQ(raised_code([&] { restore_object_list(file, 0, &roots); }), MSG_MODEL_FILE_NEWER_VERSION)
      << "the signature read as a binary version, not the file after the tagged header";
  EXPECT_EQ(roots.count(), 0);
  std::fclose(file);
}

// A stored 104 comes apart again as major 1 and minor 4. The second half changes the version in
// the first four bytes to 106, one more than the kernel's 105.
TEST_F(ModelFileTest, OlderFilesWarnAndNewerOnesAreRefused) {
  set_save_version(1, 4);
  std::string bytes = model_file_save_bytes(node_chain(2), 0);
  clear_warnings();
  EXPECT_NE(model_file_restore_bytes(bytes, 0), nullptr);
  EXPECT_TRUE(warned(MSG_MODEL_FILE_OLDER_VERSION));
  EXPECT_EQ(g_restore_major, 1);
  EXPECT_EQ(g_restore_minor, 4);
  bytes.replace(0, 4, le32(106));
  EXPECT_EQ(raised_code([&] { model_file_restore_bytes(bytes, 0); }), MSG_MODEL_FILE_NEWER_VERSION);
}

// 32767 is the largest signed 16-bit number, so 40000 shows that neither the count nor the links
// are cut to that size. The count follows the signature and the four bytes of the version.
TEST_F(ModelFileTest, TaggedSaveOfMoreThan32767ObjectsRestores) {
  opt_save_untagged_binary.set_int(0);
  FileNode *first = node_chain(40000);
  const std::string bytes = model_file_save_bytes(first, 0);
  EXPECT_EQ(bytes.substr(TAGGED_SIGNATURE_LENGTH + 4, 4), le32(40000));
  auto *restored = static_cast<FileNode *>(model_file_restore_bytes(bytes, 0));
  EXPECT_EQ(chain_length(restored), 40000);
}

// A chain names the most derived class first and its base last. Resolving starts at the last name
// and moves left for as long as the next name is known, removing what it used:
// "Ghost-FileLeaf-FileNode" gives the leaf's code and leaves "Ghost". If the last name cannot be a
// base, as in "FileNode-FileLeaf", the result is -1 and the text stays whole.
TEST_F(ModelFileTest, NameChainsResolveFromTheBase) {
  struct Case {
    const char *chain;
    int type_code;
    const char *left;
  } cases[] = {{"FileLeaf-FileNode", g_type_code_file_leaf, ""},
               {"FileNode", g_type_code_file_node, ""},
               {"Ghost-FileLeaf-FileNode", g_type_code_file_leaf, "Ghost"},
               {"X-Y-FileNode", g_type_code_file_node, "X-Y"},
               {"FileNode-FileLeaf", -1, "FileNode-FileLeaf"},
               {"Ghost", -1, "Ghost"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chain);
    char names[64];
    // The function shortens its argument in place, so it needs a writable copy. The longest chain
    // has 23 characters and fits easily.
    std::strcpy(names, c.chain);
    EXPECT_EQ(class_type_code_by_name(names), c.type_code);
    EXPECT_STREQ(names, c.left);
  }
  EXPECT_EQ(class_resolve_name_chain(nullptr), nullptr);
}

}  // namespace
