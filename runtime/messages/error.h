#pragma once
// Errors and warnings. raise_error unwinds to the nearest operation frame with the code; a warning
// is written to the debug stream and remembered (up to 20 distinct codes per outermost operation).

#include "platform/structured_exception.h"

class NamedOption;
class TraceOption;

extern TraceOption trace_errors;
extern NamedOption opt_errors_fatal;

constexpr int WARNING_LIST_CAPACITY = 20;

// Never returns. Normally throws a PlatformException carrying code (after a line on the debug
// stream when trace_errors is at 20 or more). With opt_errors_fatal on it prints the message and
// ends the process; at trace_errors 40 or more it prints and then throws as usual.
[[noreturn]] void raise_error(int code);
// Writes the warning to the debug stream and keeps its code when it is new and there is room.
void raise_warning(int code);
// Points *codes at the kept warning codes and returns their count; 0 and null in fatal mode. The
// array belongs to the kernel and stays valid until the next clear. Exported to the host.
extern "C" int get_warnings(int **codes);
void clear_warnings();
