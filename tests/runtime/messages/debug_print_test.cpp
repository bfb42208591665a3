/*
 * Checks the debug printers by sending their output to a captured stream and comparing the text.
 * Two small helpers make a fresh CapturedStream for each call, so no output carries over from one
 * table case to the next. Tests that need another debug stream or pointer mode set it through a
 * ScopedValue for the length of one scope. Where the right text depends on a tolerance or an
 * address, it is formatted at run time with snprintf instead of being written out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "tests/runtime/output_capture.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"

namespace {

using Printer = void (*)(double, FILE *);

std::string printed(Printer print, double x) {
  CapturedStream stream;
  print(x, stream.file());
  return stream.text();
}

std::string printed_pointer(const void *p) {
  CapturedStream stream;
  debug_print_pointer(p, stream.file());
  return stream.text();
}

}  // namespace

TEST(DebugPrint, DoublesWithFourteenSignificantDigits) {
  struct Case {
    double x;
    const char *expected;
  };
  // Fourteen digits count from the first significant one: 123456.78901234567 has six before the
  // point, so eight remain after it and .78901234567 rounds to .78901235.
  const Case cases[] = {
      {1.0 / 3.0, "0.33333333333333"}, {2.0 / 3.0, "0.66666666666667"},
      {0.1 + 0.2, "0.3"},  // the rounding noise in the 17th digit is not printed
      {-2.5, "-2.5"},      {1e20, "1e+20"},   {0.0, "0"},
      {123456.78901234567, "123456.78901235"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(printed(debug_print_double, c.x), c.expected);
  }
}

TEST(DebugPrint, TolerantPrintersWriteZeroBelowTheirTolerance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Printer print;
    double x;
    const char *expected;
  };
  char resolution[32];
  char direction[32];
  // Formatting the live tolerances keeps the cases valid whatever their values are. A magnitude
  // equal to the tolerance must still be printed; only smaller ones become "0". NaN is also
  // expected as "0", although NaN < tolerance is false, so a printer that tested only for
  // "smaller" would fail here.
  std::snprintf(resolution, sizeof resolution, "%.14g", g_resolution);
  std::snprintf(direction, sizeof direction, "%.14g", -g_direction_tolerance);
  const Case cases[] = {
      {debug_print_double_res, 0.5 * g_resolution, "0"},
      {debug_print_double_res, -0.5 * g_resolution, "0"},
      {debug_print_double_res, g_resolution, resolution},
      {debug_print_double_res, nan, "0"},
      {debug_print_double_res, 2.5, "2.5"},
      {debug_print_double_dir, 0.5 * g_direction_tolerance, "0"},
      {debug_print_double_dir, -g_direction_tolerance, direction},
      {debug_print_double_dir, nan, "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(printed(c.print, c.x), c.expected);
  }
}

TEST(DebugPrint, CodeNamesComeFromTheTableAndNeverReadPastIt) {
  static const char *const names[3] = {"zero", "one", "two"};
  const struct {
    int code;
    const char *expected;
  } cases[] = {{0, "zero"}, {2, "two"}, {-1, "unknown"}, {3, "unknown"}, {1 << 30, "unknown"}};
  // Three names make 0 to 2 the valid codes, so 3 is the first index past the end.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(debug_code_name(names, c.code, "unknown"), c.expected);
  }
}

TEST(DebugPrint, NullStreamPrintsNothing) {
  // A null stream must not fall back to the debug stream or to standard output.
  CapturedStream debug;
  // Both places where a fallback could write are captured, the debug stream here and standard
  // output below.
  ScopedValue<FILE *> debug_file(g_debug_file, debug.file());
  debug_timer_reset();
  CapturedStdout out;
  debug_print_double(1.0, nullptr);
  debug_print_double_res(1.0, nullptr);
  debug_print_double_dir(1.0, nullptr);
  debug_print_pointer(&g_resolution, nullptr);
  debug_print_pointer(nullptr, nullptr);
  debug_newline(nullptr);
  debug_print_elapsed(nullptr);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(debug.text(), "");
}

TEST(DebugPrint, PointersAsOffsetsOrRaw) {
  ASSERT_NE(g_debug_pointer_base, nullptr);
  const char *base = g_debug_pointer_base;
  int local = 0;
  const void *p = &local;
  char raw[64];
  std::snprintf(raw, sizeof raw, "%p", p);
  char offset[64];
  // The subtraction is done on integers because subtracting pointers into different objects is
  // undefined in C++.
  std::snprintf(offset, sizeof offset, "%lld",
                static_cast<long long>(reinterpret_cast<std::intptr_t>(p) -
                                       reinterpret_cast<std::intptr_t>(base)));
  struct Case {
    int raw_option;
    const void *pointer;
    std::string expected;
  };
  // Addresses near the base, made by integer arithmetic (they lie outside its block).
  auto near_base = [base](std::intptr_t delta) {
    return reinterpret_cast<const void *>(reinterpret_cast<std::intptr_t>(base) + delta);
  };
  // Null prints as "(null)" in both modes, which keeps it apart from the base address itself,
  // whose offset is "0".
  const Case cases[] = {
      {0, nullptr, "(null)"}, {1, nullptr, "(null)"},
      {0, near_base(100), "100"}, {0, near_base(-16), "-16"}, {0, base, "0"},
      {0, p, offset},         {1, p, raw},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedValue<int> mode(opt_debug_raw_pointers.int_value, c.raw_option);
    EXPECT_EQ(printed_pointer(c.pointer), c.expected);
    char buffer[FORMAT_POINTER_BUFFER];
    // The buffer form must return the caller's own buffer and agree with the stream form.
    EXPECT_EQ(format_pointer(c.pointer, buffer), buffer);
    EXPECT_EQ(std::string(buffer), c.expected);
  }
}

TEST(DebugPrint, RawPointerOptionCountsOnlyAsABoolean) {
  int local = 0;
  NamedOption &option = opt_debug_raw_pointers;
  ScopedValue<int> kind(option.kind, static_cast<int>(OPTION_INTEGER));
  ScopedValue<int> value(option.int_value, 2);
  // An integer option is off: still offsets, not raw addresses.
  std::string text = printed_pointer(&local);
  // A raw address is recognised by the 0x that %p writes on this platform; a decimal offset cannot
  // contain it.
  EXPECT_EQ(text.find("0x"), std::string::npos) << text;
}

TEST(DebugPrint, Newline) {
  CapturedStream stream;
  debug_newline(stream.file());
  EXPECT_EQ(stream.text(), "\n");
}

TEST(DebugPrint, ElapsedAfterResetWritesNothingThenTheDifference) {
  CapturedStream stream;
  // The debug stream is the captured one too, so a line written by the reset itself would show in
  // the first check.
  ScopedValue<FILE *> debug(g_debug_file, stream.file());
  debug_timer_reset();
  EXPECT_EQ(stream.text(), "");
  debug_print_elapsed(stream.file());
  std::string text = stream.text();
  // Whole calendar seconds: well under a minute passes between the two readings.
  EXPECT_NE(text.find(" s (0 min "), std::string::npos) << text;
}
