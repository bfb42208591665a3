#include "runtime/messages/debug_print.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/settings/named_option.h"
#include "runtime/settings/time_value.h"
#include "runtime/settings/tolerance.h"

FILE *g_debug_file = nullptr;
char *g_debug_pointer_base = nullptr;
NamedOption opt_debug_raw_pointers("debug_raw#_pointers", 0);

namespace {

constexpr const char *DEBUG_NULL_POINTER_TEXT = "(null)";

TimeValue g_debug_last_time(0, 0);
int g_debug_time_kept = 0;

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
    g_debug_last_time = TimeValue();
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
  TimeValue now;
  if (g_debug_time_kept != 0 && stream != nullptr) {
    TimeValue elapsed = now;
    elapsed.subtract_in_place(g_debug_last_time).print(stream);
  }
  g_debug_last_time = now;
  g_debug_time_kept = 1;
}

void debug_timer_reset() {
  g_debug_time_kept = 0;
  debug_print_elapsed(g_debug_file);
}
