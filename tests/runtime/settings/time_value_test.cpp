/*
 * Tests time values that hold the same time twice, in seconds and in ticks of a sixtieth of a
 * second, and the arithmetic between them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/runtime/output_capture.h"
#include "runtime/settings/time_value.h"

namespace {

// A default-constructed value reads the clock.
TEST(TimeValue, ClockReadingsDoNotOverflow) {
  const TimeValue now;
  EXPECT_GT(now.seconds, 1'600'000'000);
  EXPECT_EQ(now.ticks, 60 * now.seconds);
  EXPECT_GT(now.ticks, INT32_MAX);  // sixty times the clock needs more than 32 bits
  EXPECT_EQ(now.in_seconds(), static_cast<double>(now.seconds));
}

TEST(TimeValue, DifferencesAndSums) {
  const int64_t start = 1'800'000'000;
  const TimeValue a(60 * start, start);
  const TimeValue b(60 * (start + 60), start + 60);
  const TimeValue elapsed = time_difference(b, a);
  EXPECT_EQ(elapsed.ticks, 3600);
  EXPECT_EQ(elapsed.seconds, 60);
  EXPECT_EQ(elapsed.in_seconds(), 60.0);
  EXPECT_EQ(elapsed.whole_seconds(), 60.0);
  CapturedStream out;
  elapsed.print(out.file());
  EXPECT_EQ(out.text(), "60.00 s (1 min 0 s)");

  const TimeValue back = time_sum(a, elapsed);
  EXPECT_EQ(back.ticks, b.ticks);
  EXPECT_EQ(back.seconds, b.seconds);
  TimeValue c = a;
  // Each call changes c and returns it for the next: 60 + 60 - 60 leaves c one minute after a,
  // which is b.
  c.add_in_place(elapsed).add_in_place(elapsed).subtract_in_place(elapsed);
  EXPECT_EQ(c.seconds, b.seconds);
}

}  // namespace
