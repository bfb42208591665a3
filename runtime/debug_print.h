#pragma once
// Debug stream and printers whose output compares between runs: doubles with 14 significant
// digits, pointers as offsets from a base allocated at load. A null stream prints nothing.

#include <cstdio>

class NamedOption;

extern FILE *g_debug_file;
extern NamedOption opt_debug_raw_pointers;

void debug_print_double(double x, FILE *stream);
void debug_print_double_res(double x, FILE *stream);  // zero below g_resolution
void debug_print_double_dir(double x, FILE *stream);  // zero below g_direction_tolerance
void debug_print_pointer(const void *p, FILE *stream);
constexpr int FORMAT_POINTER_BUFFER = 32;
// Writes the text debug_print_pointer would write; buffer holds FORMAT_POINTER_BUFFER bytes.
char *format_pointer(const void *p, char *buffer);
void debug_newline(FILE *stream);
void debug_print_elapsed(FILE *stream);
void debug_timer_reset();
