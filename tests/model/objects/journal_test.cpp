/*
 * Puts values, loose characters and nested journal text into temporary files and reads them back,
 * checking both the value and the reader's state after each kind of read. Writers and readers are
 * tied to a file by open, which gives 1 or 0, and calls on one that has no file fail or do
 * nothing. The later tests build command records, whose construction registers them under a name
 * and whose destruction takes them out again, and look them up by that name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/op_result.h"
#include "runtime/messages/message_codes.h"
#include "tests/support/test_temp_path.h"

namespace {


// Replaces whatever the path held. The ASSERT leaves only this helper when the file cannot be
// opened, so the calling test still goes on to its own checks.
void write_text(const std::string &path, const char *text) {
  FILE *file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(text, file);
  std::fclose(file);
}

TEST(JournalText, ValuesReadBackAsWritten) {
  const std::string path = test_temp_path("journal_values.txt");
  // The comparison below is exact, so the text must carry enough digits for 0.1 and 1/3, which
  // have no finite binary form. The last two are the smallest normal and the largest finite
  // double.
  const std::vector<double> doubles = {0.0, -1.5, 0.1, 1.0 / 3.0, 1e-300, -2.2250738585072014e-308, 1.7976931348623157e308};
  const std::vector<int> ints = {0, -1, 2147483647, -2147483647 - 1};
  // Above 32 bits, so an id cut to an int would collide with another.
  const void *high_address = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(0x7f12345678ab0ULL));
  {
    // The block ends the writer's life before the reader opens the same path.
    TextWriter writer;
    ASSERT_EQ(writer.open(path.c_str()), 1);
    // Each write call returns its writer, which lets the calls nest. The space keeps neighbours
    // apart: without it the ints 0 and -1 would run together as 0-1.
    for (double d : doubles) text_write_string(text_write_double(&writer, d), " ");
    for (int i : ints) text_write_string(text_write_int(&writer, i), " ");
    text_write_string(text_write_pointer(&writer, high_address), " ");
    text_write_string(text_write_pointer(&writer, nullptr), " ");
  }
  TextReader reader;
  ASSERT_EQ(reader.open(path.c_str()), 1);
  for (double expected : doubles) {
    double d = 0;
    ASSERT_TRUE(text_read_double(&reader, &d)->ok());
    EXPECT_EQ(d, expected);
  }
  for (int expected : ints) {
    int i = 0;
    ASSERT_TRUE(text_read_int(&reader, &i)->ok());
    EXPECT_EQ(i, expected);
  }
  // An id is the written address as a number, and a null pointer comes back as 0.
  JournalObjectId id = 0;
  ASSERT_TRUE(text_read_id(&reader, &id)->ok());
  EXPECT_EQ(id, reinterpret_cast<std::uintptr_t>(high_address));
  ASSERT_TRUE(text_read_id(&reader, &id)->ok());
  EXPECT_EQ(id, 0u);
  // All the values have been consumed by now, so one more read must report failure.
  int past_end = 0;
  EXPECT_FALSE(text_read_int(&reader, &past_end)->ok());
}

TEST(JournalText, ReaderStatusAfterCharactersAndWords) {
  const std::string path = test_temp_path("journal_chars.txt");
  write_text(path, "x averyveryverylongword z");
  TextReader reader;
  ASSERT_EQ(reader.open(path.c_str()), 1);
  char c = 0;
  EXPECT_TRUE(text_read_char(&reader, &c)->ok());
  // A status of -2 still counts as ok, while the -1 at the end of the text does not. Callers must
  // ask ok() and not compare the status with 0.
  EXPECT_EQ(reader.status, -2);
  EXPECT_EQ(c, 'x');
  // Eight bytes hold seven characters and the terminator, so averyveryverylongword comes back as
  // averyve.
  char word[8];
  EXPECT_TRUE(text_read_word(&reader, word, sizeof word)->ok());
  EXPECT_STREQ(word, "averyve") << "a long word is cut to the buffer";
  EXPECT_TRUE(text_read_word(&reader, word, sizeof word)->ok());
  EXPECT_STREQ(word, "z") << "the rest of the long word was skipped";
  EXPECT_FALSE(text_read_char(&reader, &c)->ok());
  EXPECT_EQ(reader.status, -1);

  TextReader closed;
  int value = 0;
  // A reader that was never opened fails the read in the ordinary way.
  EXPECT_FALSE(text_read_int(&closed, &value)->ok());
  EXPECT_EQ(closed.open(test_temp_path("no_such_dir/none.txt").c_str()), 0);
}

TEST(JournalText, ClosedWriterWritesNothing) {
  TextWriter writer;
  // Even without a file the writer itself is returned, so nested write calls keep working.
  EXPECT_EQ(text_write_int(&writer, 3), &writer);
  EXPECT_EQ(writer.open(nullptr), 0);
  EXPECT_EQ(writer.open(test_temp_path("no_such_dir/none.txt").c_str()), 0);
}

// The code is the number that follows the closed groups. In the third case the depth goes 1, 2, 1,
// 2, 1, 0, so the 1 and 0 met on the way are passed over and 5003 is taken.
TEST(JournalResult, SkipsNestedPartsBeforeTheCode) {
  struct Case {
    const char *text;
    int code;
    bool ok;
  };
  // A code of 0 does not prove success: a malformed or empty text also gives 0, and only the
  // reader's ok() tells them apart. An unclosed group gives OP_WORKER_FAILED instead. 4294967297
  // is 2^32 + 1, which would become 1 if cut to 32 bits.
  const Case cases[] = {
      {"0", 0, true},
      {"( ) 2001", 2001, true},
      {"( inner 1 ( ) 0 ( x ) ) 5003", 5003, true},
      {"( ) ( ) 0", 0, true},
      {"( never closed 0", OP_WORKER_FAILED, false},
      {"( ) notanumber", 0, false},
      {"( ) 4294967297", 0, false},  // beyond an int: not a code
      {"( ) 00000000000000000000000000000000000000000000000000000000000000000000000000000002001", 0, false},
      {"", 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = test_temp_path("journal_result.txt");
    write_text(path, c.text);
    TextReader reader;
    ASSERT_EQ(reader.open(path.c_str()), 1);
    // No case expects -1, so a call that left the code untouched would be noticed.
    int code = -1;
    journal_read_result(&reader, &code);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(reader.ok() != 0, c.ok);
  }
}

OpResult *replay_nothing(OpResult *result, void *) { return result; }

TEST(JournalCommandRegistry, RegistersUpToTwentyArguments) {
  // One more kind than a record accepts, so the oversized record below fails on its count and not
  // for want of kinds.
  std::vector<JournalArgType *> kinds(21, journal_arg_type(JOURNAL_ARG_INT));
  // The two counts add up to the number of kinds: 12 + 8 = 20 is accepted, while 12 + 9 = 21 below
  // is not.
  JournalCommand twenty("twenty_arguments", replay_nothing, 12, 8,
                        {kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], kinds[5], kinds[6],
                         kinds[7], kinds[8], kinds[9], kinds[10], kinds[11], kinds[12], kinds[13],
                         kinds[14], kinds[15], kinds[16], kinds[17], kinds[18], kinds[19]});
  EXPECT_TRUE(twenty.is_registered());
  EXPECT_EQ(journal_find_command("twenty_arguments"), &twenty);
  EXPECT_EQ(journal_find_command("Twenty_Arguments"), nullptr) << "names compare with case";

  // A refused record is reported on stderr, so the capture has to begin before the constructor
  // runs.
  testing::internal::CaptureStderr();
  JournalCommand too_many("too_many_arguments", replay_nothing, 12, 9,
                          {kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], kinds[5], kinds[6],
                           kinds[7], kinds[8], kinds[9], kinds[10], kinds[11], kinds[12], kinds[13],
                           kinds[14], kinds[15], kinds[16], kinds[17], kinds[18], kinds[19], kinds[20]});
  // The counts ask for 2 + 1 = 3 kinds but one is given, which also leaves the record
  // unregistered.
  JournalCommand too_few_kinds("too_few_kinds", replay_nothing, 2, 1, {kinds[0]});
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(too_many.is_registered());
  EXPECT_FALSE(too_few_kinds.is_registered());
  EXPECT_NE(message.find("too_many_arguments"), std::string::npos);
  EXPECT_EQ(journal_find_command("too_many_arguments"), nullptr);
  EXPECT_EQ(journal_find_command("too_few_kinds"), nullptr);

  // A name already in use is accepted again, and lookup then gives the newer record although the
  // older one is still alive.
  JournalCommand newest("twenty_arguments", replay_nothing, 0, 0, {});
  EXPECT_EQ(journal_find_command("twenty_arguments"), &newest) << "the newest record comes first";
}

TEST(JournalCommandRegistry, DestroyedRecordIsUnlinked) {
  {
    // Lookup hands out the address of the record itself, so a record left linked after this block
    // would be a pointer to a dead local.
    JournalCommand brief("brief_command", replay_nothing, 0, 0, {});
    EXPECT_EQ(journal_find_command("brief_command"), &brief);
  }
  EXPECT_EQ(journal_find_command("brief_command"), nullptr);
}

}  // namespace
