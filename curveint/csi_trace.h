#pragma once
// The curve-surface intersector's trace option and its printers.

#include "runtime/intersection_point.h"
#include "runtime/trace_option.h"

extern TraceOption trace_curve_surface_intersection;

// The trace levels: entry and result at 30, stages of a routine at 35.
constexpr unsigned CSI_TRACE_CALLS = 30;
constexpr unsigned CSI_TRACE_STAGES = 35;

// True when the option is at level or above and there is a debug stream.
bool csi_tracing(unsigned level);
// The label and every record of list (a fixed text for an empty list), when tracing at level.
void csi_trace_list(unsigned level, const char *label, const IntersectionPoint *list);
