#include "runtime/debug_print.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/named_option.h"
#include "runtime/tolerance.h"

FILE *g_debug_file = nullptr;
char *g_debug_pointer_base = nullptr;
NamedOption opt_debug_raw_pointers("debug_raw#_pointers", 0);

namespace {

constexpr const char *DEBUG_NULL_POINTER_TEXT = "(null)";

// The trace's clock reading: the calendar time in whole seconds and in sixtieths, the fields of
// TimeValue, so that the elapsed-time printer can take TimeValue itself without changing what it
// writes.
struct DebugClockReading {
  long long ticks;
  long long seconds;
};

DebugClockReading debug_clock_now() {
  long long seconds = static_cast<long long>(std::time(nullptr));
  return {seconds * 60, seconds};
}

DebugClockReading g_debug_last_time = {0, 0};
int g_debug_time_kept = 0;

// The seconds as a double, then the whole seconds as minutes and remaining seconds.
void debug_write_time_difference(const DebugClockReading &difference, FILE *stream) {
  std::fprintf(stream, "%.2f s (%lld min %lld s)", static_cast<double>(difference.ticks) / 60.0,
               difference.seconds / 60, difference.seconds % 60);
}

// The base exists before any pointer is printed, even from a static constructor that runs before
// this file's own.
const char *debug_pointer_base() {
  if (g_debug_pointer_base == nullptr) g_debug_pointer_base = static_cast<char *>(std::malloc(1));
  return g_debug_pointer_base;
}

// Made at load: the pointer base and the elapsed-time reference. At unload the base is freed.
struct DebugOutputSetup {
  DebugOutputSetup() {
    debug_pointer_base();
    g_debug_last_time = debug_clock_now();
    g_debug_time_kept = 1;
  }
  ~DebugOutputSetup() {
    std::free(g_debug_pointer_base);
    g_debug_pointer_base = nullptr;
  }
};

DebugOutputSetup g_debug_output_setup;

void print_tolerant(double x, double tolerance, FILE *stream) {
  // Written so that a NaN, which fails every comparison, prints as zero too.
  debug_print_double(std::fabs(x) >= tolerance ? x : 0.0, stream);
}

}  // namespace

void debug_print_double(double x, FILE *stream) {
  if (stream != nullptr) std::fprintf(stream, "%.14g", x);
}

void debug_print_double_res(double x, FILE *stream) { print_tolerant(x, g_resolution, stream); }

void debug_print_double_dir(double x, FILE *stream) {
  print_tolerant(x, g_direction_tolerance, stream);
}

char *format_pointer(const void *p, char *buffer) {
  if (buffer == nullptr) return buffer;
  if (p == nullptr) {
    std::snprintf(buffer, FORMAT_POINTER_BUFFER, "%s", DEBUG_NULL_POINTER_TEXT);
  } else if (opt_debug_raw_pointers.is_on()) {
    std::snprintf(buffer, FORMAT_POINTER_BUFFER, "%p", p);
  } else {
    // Integer arithmetic: the two pointers belong to different allocations.
    long long offset = static_cast<long long>(reinterpret_cast<std::intptr_t>(p) -
                                              reinterpret_cast<std::intptr_t>(debug_pointer_base()));
    std::snprintf(buffer, FORMAT_POINTER_BUFFER, "%lld", offset);
  }
  return buffer;
}

void debug_print_pointer(const void *p, FILE *stream) {
  if (stream == nullptr) return;
  char buffer[FORMAT_POINTER_BUFFER];
  std::fputs(format_pointer(p, buffer), stream);
}

void debug_newline(FILE *stream) {
  if (stream != nullptr) std::fputc('\n', stream);
}

void debug_print_elapsed(FILE *stream) {
  DebugClockReading now = debug_clock_now();
  if (g_debug_time_kept != 0 && stream != nullptr) {
    DebugClockReading difference = {now.ticks - g_debug_last_time.ticks,
                                    now.seconds - g_debug_last_time.seconds};
    debug_write_time_difference(difference, stream);
  }
  g_debug_last_time = now;
  g_debug_time_kept = 1;
}

void debug_timer_reset() {
  g_debug_time_kept = 0;
  debug_print_elapsed(g_debug_file);
}
