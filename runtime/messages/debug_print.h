#pragma once
// Debug stream and printers whose output compares between runs: doubles with 14 significant
// digits, pointers as offsets from a base allocated at load. A null stream prints nothing.

#include <cstddef>
#include <cstdio>

class NamedOption;

// The debug stream; null (no trace) at load. The host sets it directly.
extern FILE *g_debug_file;
// Pointers print as their distance from this one-byte block unless opt_debug_raw_pointers is on.
extern char *g_debug_pointer_base;
extern NamedOption opt_debug_raw_pointers;

void debug_print_double(double x, FILE *stream);
void debug_print_double_res(double x, FILE *stream);  // zero below g_resolution (and for NaN)
void debug_print_double_dir(double x, FILE *stream);  // zero below g_direction_tolerance
// "(null)" for null; otherwise the address (raw) or the signed decimal offset from the base.
void debug_print_pointer(const void *p, FILE *stream);
constexpr int FORMAT_POINTER_BUFFER = 32;
// Writes the text debug_print_pointer would write; buffer holds FORMAT_POINTER_BUFFER bytes.
char *format_pointer(const void *p, char *buffer);
void debug_newline(FILE *stream);
// Writes the time since the previous call (nothing on the first call after debug_timer_reset),
// then takes the current time as the new reference.
void debug_print_elapsed(FILE *stream);
// Takes a new reference time and writes nothing.
void debug_timer_reset();

// The printed name of a code from its table of names; unknown for a code outside the table.
template <std::size_t N>
constexpr const char *debug_code_name(const char *const (&names)[N], int code, const char *unknown) {
  return code >= 0 && static_cast<std::size_t>(code) < N ? names[code] : unknown;
}
