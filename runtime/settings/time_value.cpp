/*
 * Takes a TimeValue from the calendar clock and prints one; both counts come from a single
 * reading, so they agree.
 */
#include "runtime/settings/time_value.h"

#include <cinttypes>
#include <ctime>

namespace {

constexpr int64_t TICKS_PER_SECOND = 60;

}  // namespace

TimeValue::TimeValue() {
  seconds = static_cast<int64_t>(std::time(nullptr));
  ticks = TICKS_PER_SECOND * seconds;
}

void TimeValue::print(FILE *stream) const {
  if (stream == nullptr) return;
  // 7500 ticks with 125 seconds print as "125.00 s (2 min 5 s)".
  std::fprintf(stream, "%.2f s (%" PRId64 " min %" PRId64 " s)", in_seconds(), seconds / 60,
               seconds % 60);
}
