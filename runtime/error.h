#pragma once
// Errors and warnings. raise_error unwinds to the nearest operation frame with the code; a warning
// is written to the debug stream and remembered (up to 20 distinct codes per outermost operation).

#include "platform/structured_exception.h"

class NamedOption;
class TraceOption;

extern TraceOption trace_errors;
extern NamedOption opt_errors_fatal;

// Never returns: throws a PlatformException carrying code, or (opt_errors_fatal) prints and ends
// the process.
[[noreturn]] void raise_error(int code);
void raise_warning(int code);
// Points *codes at the kept warning codes and returns their count; 0 and null in fatal mode.
int get_warnings(int **codes);
void clear_warnings();
