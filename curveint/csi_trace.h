#pragma once
// The curve-surface intersector's trace option and its printers.

#include "runtime/messages/debug_print.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/trace_option.h"

extern TraceOption trace_curve_surface_intersection;

// The trace levels: entry and result at 30, stages of a routine at 35.
constexpr unsigned CSI_TRACE_CALLS = 30;
constexpr unsigned CSI_TRACE_STAGES = 35;

// True when the option is at level or above and there is a debug stream. Inline: every pair
// routine asks it on its way through.
inline bool csi_tracing(unsigned level) {
  return trace_curve_surface_intersection.at(level) && g_debug_file != nullptr;
}
// The label and every record of list (a fixed text for an empty list).
void csi_print_list(const char *label, const IntersectionPoint *list);
// The same, when tracing at level.
inline void csi_trace_list(unsigned level, const char *label, const IntersectionPoint *list) {
  if (csi_tracing(level)) csi_print_list(label, list);
}
