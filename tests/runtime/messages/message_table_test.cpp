/*
 * Compares the message list in messages.def with the table built into the library, then checks
 * lookup, printing, reports through callbacks and the reader of the message file. The list is
 * expanded here a second time into local arrays, which serve as the expected values. Recorder
 * functions stand in for the host's callbacks and keep what they receive in global vectors. The
 * headings come from the message file opened last and the callbacks are process-wide, so the
 * fixtures put both back after each test.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/messages/message_codes.h"
#include "runtime/messages/message_file.h"
#include "runtime/messages/messages.h"
#include "tests/runtime/output_capture.h"

namespace {

struct DefMessage {
  int code;
  const char *name;
  const char *text;
};

// The include expands the list through the macro defined just before it. The array therefore keeps
// the order of the list, which the position by position comparison below relies on.
const DefMessage k_def_messages[] = {
#define KERNEL_MESSAGE(code, name, text) {code, #name, text},
#include "runtime/messages/messages.def"
};

// The macro takes the number first, but MessageCategory holds the name first, so the two are
// swapped here.
const MessageCategory k_def_categories[] = {
#define KERNEL_CATEGORY(number, name) {name, number},
#include "runtime/messages/messages.def"
};

std::string print_to_string(const char *prefix, int code) {
  FILE *stream = std::tmpfile();
  // EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
  // that returns a string.
  EXPECT_NE(stream, nullptr);
  msg_print(prefix, code, stream);
  std::string text = test_stream_contents(stream);
  std::fclose(stream);
  return text;
}

std::string library_directory() {
  std::string path = KERNEL_LIBRARY_PATH;
  // The final slash is kept so that a file name can be appended directly: "/a/lib/libkernel.so"
  // gives "/a/lib/". Without any slash, npos + 1 wraps to 0 and the result is empty.
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

TEST(MessageList, HasExactlyTheTableSizeAndUniqueCodesAndNames) {
  // The table test below indexes both local arrays up to these constants, so a difference in size
  // would make it read past an end or miss entries.
  ASSERT_EQ(std::size(k_def_messages), static_cast<std::size_t>(MSG_TABLE_SIZE));
  ASSERT_EQ(std::size(k_def_categories), static_cast<std::size_t>(MSG_CATEGORY_COUNT));
  std::set<int> codes;
  std::set<std::string> names;
  for (const DefMessage &message : k_def_messages) {
    SCOPED_TRACE(message.code);
    EXPECT_TRUE(codes.insert(message.code).second) << "code listed twice";
    EXPECT_TRUE(names.insert(message.name).second) << "name used twice: " << message.name;
    EXPECT_GT(std::strlen(message.name), 0u);
    EXPECT_GT(std::strlen(message.text), 0u);
    // The message file gives each text one line, so a line break inside a text would split it.
    EXPECT_EQ(std::strchr(message.text, '\n'), nullptr) << "a text is one line";
  }
}

TEST(MessageList, EveryCodeHasANamedCategoryAndEveryCategoryIsUsed) {
  std::set<int> categories;
  for (const MessageCategory &category : k_def_categories) {
    SCOPED_TRACE(category.category);
    EXPECT_TRUE(categories.insert(category.category).second) << "category listed twice";
    EXPECT_GT(std::strlen(category.name), 0u);
  }
  std::set<int> used;
  for (const DefMessage &message : k_def_messages) {
    SCOPED_TRACE(message.code);
    // The category is the code divided by 1000: 16005 belongs to 16, 100007 to 100, and codes
    // below 1000 to category 0.
    EXPECT_EQ(categories.count(message.code / 1000), 1u) << "no category for the code";
    used.insert(message.code / 1000);
  }
  // Equality also catches a category that no message uses.
  EXPECT_EQ(used, categories);
}

TEST(MessageTable, FollowsTheListAndHoldsTheFileTextsByPosition) {
  for (int k = 0; k < MSG_TABLE_SIZE; ++k) {
    SCOPED_TRACE(k_def_messages[k].code);
    // Entries are compared at the same index, so a table with the right codes in another order
    // fails.
    EXPECT_EQ(g_message_table[k].code, k_def_messages[k].code);
    EXPECT_STREQ(g_message_table[k].name, k_def_messages[k].name);
    // The test main loaded the table from the generated file beside the library.
    EXPECT_STREQ(msg_entry_text(&g_message_table[k]), k_def_messages[k].text);
  }
  for (int k = 0; k < MSG_CATEGORY_COUNT; ++k) {
    EXPECT_EQ(g_message_categories[k].category, k_def_categories[k].category);
    EXPECT_STREQ(g_message_categories[k].name, k_def_categories[k].name);
  }
}

TEST(MessageTable, LoadingAgainKeepsTheTable) {
  const char *before = msg_text(16005);
  // The null path is accepted because the table is already filled. The pointer comparison shows
  // that the text was not even replaced by an equal copy.
  EXPECT_EQ(msg_load_table(nullptr), 1);
  EXPECT_EQ(msg_text(16005), before);
}

TEST(MessageLookup, KnownCodesAndNullEntries) {
  MessageEntry *pool = msg_find(16005);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(msg_entry_code(pool), 16005);
  EXPECT_STREQ(msg_entry_name(pool), "POOL_NO_MEMORY");
  EXPECT_STREQ(msg_text(16005), "no memory for a new pool block");
  EXPECT_STREQ(msg_category_name(pool), "block pools");
  // Equal thousands share a category.
  EXPECT_STREQ(msg_category_name(msg_find(16003)), msg_category_name(pool));
  EXPECT_STREQ(msg_category_name(msg_find(100007)), "spline library");
  EXPECT_STREQ(msg_category_name(msg_find(42)), "general");

  // A failed lookup gives null, and the accessors below accept null and answer with placeholders,
  // so a result of msg_find can be passed on without a check.
  EXPECT_EQ(msg_find(99999), nullptr);
  EXPECT_EQ(msg_entry_code(nullptr), 0);
  EXPECT_STREQ(msg_entry_name(nullptr), "(no name)");
  EXPECT_STREQ(msg_entry_text(nullptr), "(no text)");
  EXPECT_STREQ(msg_text(99999), "(no text)");
  EXPECT_STREQ(msg_category_name(nullptr), "(no category)");
}

TEST(MessageLookup, CategoryOfRecordsOutsideTheTable) {
  struct Case {
    int code;
    const char *category;
  };
  const Case cases[] = {
      {999999, "(unknown category)"},  // no category 999
      {-16005, "(unknown category)"},  // divides towards zero: category -16
      {-999, "general"},               // divides towards zero: category 0
      {2024, "argument check"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    // The record is made here and is not in the table, so its category can only come from the
    // code: 2024 / 1000 is 2, the argument check category.
    MessageEntry entry{c.code, "NAME", nullptr};
    EXPECT_STREQ(msg_category_name(&entry), c.category);
  }
  // The two placeholders differ, so a reader can tell a null record from an unknown category.
  MessageEntry outside{999999, "NAME", nullptr};
  EXPECT_STRNE(msg_category_name(nullptr), msg_category_name(&outside));
}

TEST(MessagePrint, WritesPrefixCategoryNameAndTextAndTheNumberOfUnknownCodes) {
  EXPECT_EQ(print_to_string("*** ", 16005),
            "*** [block pools] POOL_NO_MEMORY: no memory for a new pool block\n");
  EXPECT_EQ(print_to_string("", 2024), "[argument check] ARG_CHECK_FAILED: an argument check failed\n");
  // The placeholders do not say which code was meant, so the number is added at the end; lines for
  // known codes do not carry it.
  EXPECT_EQ(print_to_string("w: ", 77777), "w: [(no category)] (no name): (no text) 77777\n");
  EXPECT_EQ(print_to_string("", -5), "[(no category)] (no name): (no text) -5\n");
  msg_print("nothing", 16005, nullptr);  // a null stream writes nothing and does not fail
}

namespace {

// The callbacks are plain function pointers without a context argument, so what they record has to
// be kept in globals.
std::vector<std::string> g_output_calls;
std::vector<std::string> g_report_calls;
int g_checkpoints = 0;

// Expands the arguments as a host would, so that the tests compare finished text. Anything beyond
// 511 characters is cut off.
void record_output(const char *format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_output_calls.push_back(text);
}

int record_report(const char *format, int code) {
  char text[512];
  // The format is stored unexpanded beside the code, which lets the tests see exactly which format
  // string the library handed over.
  std::snprintf(text, sizeof text, "%s|%d", format, code);
  g_report_calls.push_back(text);
  return 7;
}

int count_checkpoint() { return ++g_checkpoints; }

class MessageReport : public testing::Test {
 protected:
  void SetUp() override {
    g_output_calls.clear();
    g_report_calls.clear();
    g_checkpoints = 0;
  }
  void TearDown() override {
    // The callbacks would otherwise stay installed and go on recording reports made by later
    // tests.
    msg_set_output_callback(nullptr);
    msg_set_report_callback(nullptr);
    set_checkpoint_callback(nullptr);
  }
};

}  // namespace

TEST_F(MessageReport, KnownCodeGivesHeadingThenTextThenReport) {
  // The setters return the callback now in force, not the one before: setting the recorder returns
  // the recorder, and setting null returns null.
  EXPECT_EQ(msg_set_output_callback(record_output), record_output);
  EXPECT_EQ(msg_set_report_callback(record_report), record_report);
  msg_report(16005);
  ASSERT_EQ(g_output_calls.size(), 2u);
  EXPECT_EQ(g_output_calls[0], "kernel message 16005:");
  EXPECT_EQ(g_output_calls[1], " no memory for a new pool block\n");
  ASSERT_EQ(g_report_calls.size(), 1u);
  // The report callback gets the format of the unknown heading even though 16005 is a known code;
  // only the output callback tells the two cases apart.
  EXPECT_EQ(g_report_calls[0], "unknown kernel message %d|16005");
}

TEST_F(MessageReport, UnknownCodeGivesTheUnknownHeading) {
  msg_set_output_callback(record_output);
  msg_set_report_callback(record_report);
  msg_report(424242);
  // An unknown code has no text, so there is one call with the heading and no second one.
  ASSERT_EQ(g_output_calls.size(), 1u);
  EXPECT_EQ(g_output_calls[0], "unknown kernel message 424242");
  ASSERT_EQ(g_report_calls.size(), 1u);
  EXPECT_EQ(g_report_calls[0], "unknown kernel message %d|424242");
}

TEST_F(MessageReport, OnlyAReportCallbackIsCalledAloneAlsoForAKnownCode) {
  msg_set_report_callback(record_report);
  msg_report(2001);
  EXPECT_TRUE(g_output_calls.empty());
  ASSERT_EQ(g_report_calls.size(), 1u);
  EXPECT_EQ(g_report_calls[0], "unknown kernel message %d|2001");
}

TEST_F(MessageReport, NullCallbacksStopTheCalls) {
  msg_set_output_callback(record_output);
  msg_set_report_callback(record_report);
  EXPECT_EQ(msg_set_output_callback(nullptr), nullptr);
  EXPECT_EQ(msg_set_report_callback(nullptr), nullptr);
  msg_report(16005);
  EXPECT_TRUE(g_output_calls.empty());
  EXPECT_TRUE(g_report_calls.empty());
}

TEST_F(MessageReport, CheckpointCallback) {
  call_checkpoint_callback();  // none set: nothing happens
  EXPECT_EQ(set_checkpoint_callback(count_checkpoint), count_checkpoint);
  call_checkpoint_callback();
  call_checkpoint_callback();
  EXPECT_EQ(g_checkpoints, 2);
  set_checkpoint_callback(nullptr);
  call_checkpoint_callback();
  EXPECT_EQ(g_checkpoints, 2);
}

TEST(MessageHeadingFormat, AcceptsExactlyOneIntConversion) {
  struct Case {
    const char *format;
    bool accepted;
  };
  // A heading is passed to a host callback with a single int, so a conversion that takes another
  // type or a further argument would be undefined behaviour. Flags, width and precision written as
  // digits are fine, but a * takes an extra int, and length modifiers such as l and h are refused.
  // "%%" takes no argument, so "%%d" is a percent sign followed by the letter d and contains no
  // conversion. %c is refused too.
  const Case cases[] = {
      {"kernel message %d:", true},
      {"%i", true},
      {"code %5d", true},
      {"code %-08.3x (%%)", true},
      {"100%% sure: %u", true},
      {"%X%%", true},
      {"no conversion", false},
      {"", false},
      {"%d and %d", false},
      {"%s", false},
      {"%n", false},
      {"%f", false},
      {"%ld", false},
      {"%hd", false},
      {"%*d", false},
      {"%.*d", false},
      {"%c", false},
      {"%d %s", false},
      {"ends in %", false},
      {"%%d", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(msg_format_takes_one_int(c.format), c.accepted);
  }
  EXPECT_FALSE(msg_format_takes_one_int(nullptr));
}

namespace {

// Writes a message file into a temporary folder; the reader is pointed back at the real file
// afterwards so that other tests see the kernel's own headings.
class MessageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable
    // array.
    char pattern[] = "/tmp/kernel_msg_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Opening the real file comes first because the headings follow the file read last. The
    // temporary file is then removed before its folder, since rmdir takes only an empty one; a
    // test that wrote no file leaves path_ empty and the remove simply fails.
    ASSERT_EQ(msg_file_open((library_directory() + MSG_FILE_NAME).c_str(), msg_file_skip_line), 1);
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  const char *write(const std::string &content) {
    path_ = dir_ + "/" + MSG_FILE_NAME;
    // Each call overwrites the same file, so a test may write several contents and leave one file
    // to remove. Binary mode keeps the CRLF endings as given. The returned pointer belongs to
    // path_ and holds until the next call.
    FILE *file = std::fopen(path_.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    return path_.c_str();
  }
  std::string dir_;
  std::string path_;
};

}  // namespace

TEST_F(MessageFileTest, ReadsLfAndCrlfLinesAndSkipsComments) {
  const char *path = write(
      "# comment\n"
      "\n"
      "1 first text\r\n"
      "  # indented comment\n"
      "2 second text  with  spaces\n"
      "3\n"
      "501 unknown %d\r\n"
      "499 last");
  ASSERT_EQ(msg_file_open(path, msg_file_skip_line), 1);
  // Comments, the empty line and the bare number 3 are all well formed, so none counts as skipped.
  // The last line is read although no line break ends it.
  EXPECT_EQ(msg_file_skipped_lines(), 0);
  EXPECT_STREQ(msg_file_text(1), "first text");
  EXPECT_STREQ(msg_file_text(2), "second text  with  spaces");
  EXPECT_STREQ(msg_file_text(3), "");
  EXPECT_STREQ(msg_file_text(4), "");  // not given
  EXPECT_STREQ(msg_file_text(499), "last");
  EXPECT_STREQ(msg_file_text(501), "unknown %d");
  // Numbers just outside 1 to 501 give an empty string, not null.
  EXPECT_STREQ(msg_file_text(0), "");
  EXPECT_STREQ(msg_file_text(502), "");
}

TEST_F(MessageFileTest, MalformedLinesAreSkippedAndReported) {
  const char *path = write(
      "1 kept\n"
      "1 repeated number\n"
      "0 number zero\n"
      "502 beyond the last text\n"
      "00007 too many digits\n"
      "x no number\n"
      "12text no separator\n" +
      std::string("5 ") + std::string(MSG_FILE_MAX_TEXT + 1, 'a') + "\n" +
      std::string("6 ") + std::string(MSG_FILE_MAX_TEXT, 'b') + "\n");
  ASSERT_EQ(msg_file_open(path, msg_file_skip_line), 1);
  // The seven are the repeated 1, the 0, the 502, the five-digit 00007, the line starting with x,
  // 12text, and text 5, which is one character too long. Each costs only its own line: text 6, at
  // exactly the maximum length, is still read after them.
  EXPECT_EQ(msg_file_skipped_lines(), 7);
  EXPECT_STREQ(msg_file_text(1), "kept");
  EXPECT_STREQ(msg_file_text(5), "");
  EXPECT_EQ(std::strlen(msg_file_text(6)), static_cast<std::size_t>(MSG_FILE_MAX_TEXT));
  EXPECT_STREQ(msg_file_text(7), "");
  EXPECT_STREQ(msg_file_text(12), "");
}

TEST_F(MessageFileTest, AMissingFileKeepsTheEarlierTexts) {
  EXPECT_EQ(msg_file_open((dir_ + "/absent.msg").c_str(), msg_file_skip_line), 0);
  EXPECT_EQ(msg_file_open(nullptr, msg_file_skip_line), 0);
  // Text 500 still comes from the library's own message file, so a failed open must not clear the
  // texts before it has a new file to read.
  EXPECT_STREQ(msg_file_text(500), "kernel message %d:");
}

TEST_F(MessageFileTest, UnsafeHeadingsFallBackToTheBuiltInOnes) {
  struct Case {
    const char *file;
    const char *known;
    const char *unknown;
  };
  const Case cases[] = {
      {"500 message %d here\n501 no such message %i\n", "message %d here", "no such message %i"},
      {"500 text %s\n501 two %d %d\n", "kernel message %d:", "unknown kernel message %d"},
      {"500 no conversion\n501 %n\n", "kernel message %d:", "unknown kernel message %d"},
      {"# no headings at all\n", "kernel message %d:", "unknown kernel message %d"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // An unusable heading does not make the open fail; only that heading is replaced, when
    // msg_heading is asked for it.
    ASSERT_EQ(msg_file_open(write(c.file), msg_file_skip_line), 1);
    EXPECT_STREQ(msg_heading(MSG_HEADING_KNOWN), c.known);
    EXPECT_STREQ(msg_heading(MSG_HEADING_UNKNOWN), c.unknown);
  }

  // What reaches the host is the safe heading.
  ASSERT_EQ(msg_file_open(write("500 %s%s%s\n501 %s\n"), msg_file_skip_line), 1);
  // This fixture does not reset the recorders as MessageReport does, so the test clears them and
  // removes the callbacks itself.
  g_output_calls.clear();
  g_report_calls.clear();
  msg_set_output_callback(record_output);
  msg_set_report_callback(record_report);
  msg_report(16005);
  msg_report(1234567);
  msg_set_output_callback(nullptr);
  msg_set_report_callback(nullptr);
  // The known code gives a heading and a text, the unknown one a heading alone, so index 2 is the
  // second report's heading.
  ASSERT_EQ(g_output_calls.size(), 3u);
  EXPECT_EQ(g_output_calls[0], "kernel message 16005:");
  EXPECT_EQ(g_output_calls[2], "unknown kernel message 1234567");
  ASSERT_EQ(g_report_calls.size(), 2u);
  EXPECT_EQ(g_report_calls[0], "unknown kernel message %d|16005");
}

TEST(MessageCodes, NamedCodesAreTheTableCodes) {
  // The numbers are written out so that renumbering a constant together with its table entry still
  // fails here.
  EXPECT_EQ(MSG_POOL_NO_MEMORY, 16005);
  EXPECT_EQ(MSG_POOL_FREED_ELEMENT_CHANGED, 16003);
  EXPECT_EQ(MSG_OPERATION_FAILED, 2001);
  EXPECT_EQ(MSG_SWEEP_PROFILE_NORMAL_REVERSED, 300009);
  EXPECT_STREQ(msg_entry_name(msg_find(MSG_SPL_FAILURE_OTHER)), "SPL_FAILURE_OTHER");
}
