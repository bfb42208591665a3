#pragma once
// Elapsed-time values for the trace: calendar-clock readings in whole seconds, kept also as
// sixtieths of a second. Both counts are 64-bit: sixty times a present-day clock reading does not
// fit in 32 bits.

#include <cstdint>
#include <cstdio>

struct TimeValue {
  int64_t ticks;    // sixtieths of a second
  int64_t seconds;  // whole seconds

  // The current calendar time.
  TimeValue();
  constexpr TimeValue(int64_t ticks_, int64_t seconds_) : ticks(ticks_), seconds(seconds_) {}

  double in_seconds() const { return static_cast<double>(ticks) / 60.0; }
  double whole_seconds() const { return static_cast<double>(seconds); }

  TimeValue &add_in_place(const TimeValue &b) {
    ticks += b.ticks;
    seconds += b.seconds;
    return *this;
  }
  TimeValue &subtract_in_place(const TimeValue &b) {
    ticks -= b.ticks;
    seconds -= b.seconds;
    return *this;
  }

  // The ticks in seconds, then the minutes and remaining seconds of `seconds`. A null stream
  // prints nothing.
  void print(FILE *stream) const;
};

// Field-wise a - b: a time minus a time is a difference; a time minus a difference is a time.
inline TimeValue time_difference(const TimeValue &a, const TimeValue &b) {
  return TimeValue(a.ticks - b.ticks, a.seconds - b.seconds);
}
inline TimeValue time_sum(const TimeValue &a, const TimeValue &b) {
  return TimeValue(a.ticks + b.ticks, a.seconds + b.seconds);
}
