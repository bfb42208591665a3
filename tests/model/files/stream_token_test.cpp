/*
 * Checks single stream tokens and the lists that hold them, above all who owns what a token points
 * to. A group token stands for one counted reference to a definition, so the tests follow
 * reference_count and the number of live circles while lists are copied and cleared. Positions and
 * words are duplicated instead, and object references turn into indices when a list is copied.
 * Reading and saving a list go through the current stream.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/files/model_stream_facade.h"
#include "model/files/shared_def.h"
#include "model/files/stream_token.h"
#include "model/files/stream_token_list.h"
#include "model/files/tagged_model_stream.h"
#include "model/objects/object_list.h"
#include "runtime/values/vector_types.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

// Retains first because clearing a list gives back one reference for each group token; two tokens
// of one circle therefore need a count of 2.
StreamToken *group_token(SharedDef *def) {
  shared_def_retain(def);  // the list's reference
  return new StreamToken(TOKEN_GROUP_BEGIN, static_cast<void *>(def));
}

TEST(StreamTokenList, ClearingTwoGroupTokensOfOneDefinitionDestroysItOnce) {
  const int before = DefTestCircle::s_live;
  auto *circle = new DefTestCircle(1.0);
  {
    StreamTokenList list;
    list.append(group_token(circle));
    list.append(new StreamToken(7));
    list.append(group_token(circle));
    EXPECT_EQ(circle->reference_count, 2);
    list.clear();
    EXPECT_EQ(list.is_empty(), 1);
  }
  EXPECT_EQ(DefTestCircle::s_live, before);
}

TEST(StreamTokenList, CopySharesGroupDefinitionsAndTurnsReferencesIntoIndices) {
  auto *circle = new DefTestCircle(2.0);
  circle->reference_count = 1;  // the test's own
  // These addresses point to no object: the copy may compare them but must not follow them. The
  // referenced one is added second, so its index is 1.
  auto *referenced = reinterpret_cast<ModelObject *>(static_cast<std::intptr_t>(0x1000));
  ObjectList index;
  index.add(reinterpret_cast<ModelObject *>(static_cast<std::intptr_t>(0x2000)));
  index.add(referenced);
  {
    StreamTokenList source;
    source.append(group_token(circle));
    source.append(new StreamToken(TOKEN_REFERENCE, static_cast<void *>(referenced)));
    StreamTokenList copy;
    copy.copy_from(source, &index);
    // One reference is the test's, one the source's and one the copy's. Clearing the source leaves
    // 2, and the copy's end leaves 1.
    EXPECT_EQ(circle->reference_count, 3);
    StreamTokenCursor cursor(copy);
    EXPECT_EQ(cursor.next()->definition(), circle);
    EXPECT_EQ(cursor.next()->reference_index(), 1);
    EXPECT_EQ(cursor.next(), nullptr);
    source.clear();
    EXPECT_EQ(circle->reference_count, 2);
  }
  EXPECT_EQ(circle->reference_count, 1);
  shared_def_release(circle);
}

TEST(StreamToken, CopyOfAPositionIsIndependent) {
  StreamToken position(Point3(1, 2, 3));
  StreamToken copy;
  copy.copy(position);
  EXPECT_NE(copy.position(), position.position());
  // Changes the original in place, which would show in the copy if both used the same point.
  const_cast<Point3 *>(position.position())->x = 9;
  EXPECT_EQ(copy.position()->x, 1);
  StreamToken word(TOKEN_WORD, static_cast<void *>(stream_text_copy("a b", 3)));
  StreamToken word_copy;
  word_copy.copy(word);
  EXPECT_NE(word_copy.text(), word.text());
  EXPECT_STREQ(word_copy.text(), "a b");
}

TEST(StreamToken, PrintsByKindAndNothingOutsideTheKinds) {
  FILE *file = std::tmpfile();
  StreamToken nothing;
  nothing.debug_print("label", file);
  EXPECT_EQ(file_bytes(file), "");
  StreamToken value(-3);
  value.debug_print("value", file);
  // file_bytes leaves the position at the end, so this print follows the empty output of the first
  // token.
  EXPECT_EQ(file_bytes(file), "value -3\n");
  std::fclose(file);
}

TEST(StreamTokenList, ListReadInAGroupStopsAfterTheGroupEndWhichSavingSkips) {
  ScopedFile file(std::tmpfile());
  TaggedFileStream stream(file);
  stream.write_int(4);
  stream.write_group_end();
  stream.write_int(5);
  stream.seek(0, SEEK_FROM_START);
  ms_set_current(&stream);
  StreamTokenList list;
  list.read();
  ASSERT_NE(list.last, nullptr);
  // The group end is kept as the list's last token, though it is left out when the list is saved.
  EXPECT_EQ(list.last->token->kind, TOKEN_GROUP_END);
  EXPECT_EQ(stream.read_int(), 5) << "reading stopped at the group's end";
  FILE *out = std::tmpfile();
  {
    TaggedFileStream writer(out);
    ms_set_current(&writer);
    ObjectList saved;
    list.save(&saved);
  }
  EXPECT_EQ(file_bytes(out), std::string("\x04\x04\0\0\0", 5)) << "the group end is the definition writer's";
  std::fclose(out);
  ms_set_current(nullptr);
}

}  // namespace
