#pragma once
// The lofting module's trace option and its one way of writing a trace line.

#include "runtime/settings/trace_option.h"

extern TraceOption trace_spline_definitions;

// The levels the lofting code writes at: one line per step, then the numbers inside a step.
constexpr unsigned LOFT_TRACE_STEPS = 20;
constexpr unsigned LOFT_TRACE_DETAIL = 30;

// A printf-formatted line (the newline added) to the debug file when the option reaches level.
void loft_trace(unsigned level, const char *format, ...) __attribute__((format(printf, 2, 3)));
