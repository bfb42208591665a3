/*
 * Checks what raising an error or a warning does under three pieces of process-wide state: the
 * fatal option, the trace level and the debug stream. The fixture starts each test with fatal mode
 * off, level 0, no debug stream and an empty warning list, and the test then changes what it
 * needs. Errors are observed as an exception carrying the code or, in the death test, as the end
 * of the process. Warnings are observed through get_warnings and through the printed lines.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "tests/runtime/output_capture.h"
#include "platform/structured_exception.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"
#include "tests/support/raised_code.h"

namespace {

constexpr const char *ERROR_PREFIX = "*** kernel error: ";
constexpr const char *WARNING_PREFIX = "*** kernel warning: ";

// Puts the process-wide error state back after each test: no warnings, errors unwind, no trace.
class ErrorsTest : public testing::Test {
 protected:
  // The list is cleared before the test as well, since warnings left by other code in the process
  // would change the counts.
  void SetUp() override { clear_warnings(); }
  void TearDown() override { clear_warnings(); }

  void set_fatal(int value) { opt_errors_fatal.set_int(value); }

  // These members are destroyed after TearDown, so a test may assign to the option, the level and
  // the stream directly and needs no restoring code of its own.
  ScopedValue<int> fatal_kind_{opt_errors_fatal.kind, static_cast<int>(OPTION_BOOLEAN)};
  ScopedValue<int> fatal_value_{opt_errors_fatal.int_value, 0};
  ScopedValue<int> trace_level_{trace_errors.level, 0};
  ScopedValue<FILE *> debug_file_{g_debug_file, nullptr};
};

}  // namespace

TEST_F(ErrorsTest, ErrorsUnwindWithTheirCode) {
  // Zero and a negative code must also unwind, and arrive unchanged.
  const int codes[] = {16005, 16003, 2001, 100007, -7, 0};
  for (int code : codes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(raised_code([code] { raise_error(code); }), code);
  }
}

TEST_F(ErrorsTest, TraceLevelDecidesTheDebugLine) {
  struct Case {
    int level;
    bool line;
  };
  // The line starts at level 20, with 19 just below it; a negative level also turns it on.
  const Case cases[] = {{0, false}, {19, false}, {20, true}, {40, true}, {-1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    CapturedStream debug;
    g_debug_file = debug.file();
    trace_errors.level = c.level;
    std::string before;
    try {
      raise_error(12345);
    } catch (const PlatformException &) {
      // The line is on the stream by the time the frame gets the exception.
      before = debug.text();
    }
    EXPECT_EQ(before.find("12345") != std::string::npos, c.line) << before;
  }
}

TEST_F(ErrorsTest, ErrorWithNullDebugStreamWritesNothingAndUnwinds) {
  trace_errors.level = 40;
  g_debug_file = nullptr;
  CapturedStdout out;
  int code = raised_code([] { raise_error(77); });
  EXPECT_EQ(code, 77);
  EXPECT_EQ(out.text(), "");
}

TEST_F(ErrorsTest, TwentyDistinctWarningsAreKeptInOrder) {
  // This raises 1000 to 1020, one more than the list holds. 1020 finds it full and is dropped, so
  // the last kept code is 1019; the repeat of 1000 neither adds an entry nor moves one.
  for (int i = 0; i < WARNING_LIST_CAPACITY + 1; ++i) raise_warning(1000 + i);
  raise_warning(1000);  // a repeat
  int *codes = nullptr;
  ASSERT_EQ(get_warnings(&codes), WARNING_LIST_CAPACITY);
  ASSERT_NE(codes, nullptr);
  for (int i = 0; i < WARNING_LIST_CAPACITY; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(codes[i], 1000 + i);
  }
  clear_warnings();
  EXPECT_EQ(get_warnings(&codes), 0);
  raise_warning(1020);  // room again after the clear
  ASSERT_EQ(get_warnings(&codes), 1);
  EXPECT_EQ(codes[0], 1020);
  // A null argument asks for the count alone.
  EXPECT_EQ(get_warnings(nullptr), 1);
}

TEST_F(ErrorsTest, EveryWarningReachesTheDebugStream) {
  CapturedStream debug;
  g_debug_file = debug.file();
  raise_warning(501);
  raise_warning(502);
  raise_warning(501);  // a repeat: not kept again, but written again
  for (int i = 0; i < WARNING_LIST_CAPACITY; ++i) raise_warning(600 + i);  // the last not kept
  // All 23 calls write a line, but the list keeps only 501, 502 and 600 to 617.
  EXPECT_EQ(count_occurrences(debug.text(), WARNING_PREFIX), 3 + WARNING_LIST_CAPACITY);
  int *codes = nullptr;
  EXPECT_EQ(get_warnings(&codes), WARNING_LIST_CAPACITY);
}

TEST_F(ErrorsTest, FatalModeHidesTheWarnings) {
  raise_warning(701);
  raise_warning(702);
  set_fatal(1);
  // Starting from a non-null pointer proves that get_warnings itself stores the null.
  int sentinel = 0;
  int *codes = &sentinel;
  {
    CapturedStdout out;
    EXPECT_EQ(get_warnings(&codes), 0);
  }
  EXPECT_EQ(codes, nullptr);
  set_fatal(0);
  EXPECT_EQ(get_warnings(&codes), 2);  // they were kept all along
}

TEST_F(ErrorsTest, FatalModeOnStandardOutputPrintsOnce) {
  set_fatal(1);
  trace_errors.level = 40;  // print, then unwind instead of ending the process
  // Here the debug stream and standard output are the same place, so a message sent to both would
  // appear twice.
  g_debug_file = stdout;
  CapturedStdout out;
  raise_warning(801);
  raise_warning(801);  // a kept code is not printed again
  raise_warning(802);
  int code = raised_code([] { raise_error(16005); });
  std::string text = out.text();
  EXPECT_EQ(code, 16005);
  EXPECT_EQ(count_occurrences(text, WARNING_PREFIX), 2) << text;
  EXPECT_EQ(count_occurrences(text, ERROR_PREFIX), 1) << text;
}

TEST_F(ErrorsTest, FatalModeCopiesMessagesToASeparateDebugStream) {
  set_fatal(1);
  trace_errors.level = 40;
  CapturedStream debug;
  g_debug_file = debug.file();
  CapturedStdout out;
  raise_warning(901);
  raise_warning(901);
  int code = raised_code([] { raise_error(16003); });
  std::string printed = out.text();
  EXPECT_EQ(code, 16003);
  EXPECT_EQ(count_occurrences(printed, WARNING_PREFIX), 1) << printed;
  EXPECT_EQ(count_occurrences(printed, ERROR_PREFIX), 1) << printed;
  std::string traced = debug.text();
  // The second 901 is already kept, so standard output shows it once, while the debug stream gets
  // a line for both calls.
  EXPECT_EQ(count_occurrences(traced, WARNING_PREFIX), 2) << traced;
  EXPECT_EQ(count_occurrences(traced, ERROR_PREFIX), 1) << traced;
}

TEST_F(ErrorsTest, FatalOptionSetToTwoIsOff) {
  set_fatal(2);
  EXPECT_FALSE(opt_errors_fatal.is_on());
  CapturedStdout out;
  raise_warning(1101);
  int code = raised_code([] { raise_error(16005); });
  std::string printed = out.text();
  EXPECT_EQ(code, 16005);
  // With the option off, the warning is only kept and the error unwinds even at trace level 0.
  EXPECT_EQ(printed, "");
  int *codes = nullptr;
  EXPECT_EQ(get_warnings(&codes), 1);
}

using ErrorsDeathTest = ErrorsTest;

TEST_F(ErrorsDeathTest, FatalModeEndsTheProcessAfterPrinting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Level 39 is one below the 40 at which the tests above unwind in fatal mode, so here the error
  // aborts the process.
  EXPECT_EXIT(
      {
        // Standard output goes to the error stream, which the death test matches.
        dup2(fileno(stderr), fileno(stdout));
        opt_errors_fatal.set_int(1);
        trace_errors.level = 39;
        raise_error(16005);
      },
      testing::KilledBySignal(SIGABRT), "kernel error: .*\n.*the process ends");
}
