/*
 * Writes one formatted line to the debug file, doing no formatting when the option stays below the
 * level or no debug file is set.
 */
#include "operations/loft/loft_trace.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/messages/debug_print.h"

TraceOption trace_spline_definitions("spline_definitions");

void loft_trace(unsigned level, const char *format, ...) {
  if (!trace_spline_definitions.at(level) || g_debug_file == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(g_debug_file, format, arguments);
  va_end(arguments);
  std::fputc('\n', g_debug_file);
}
