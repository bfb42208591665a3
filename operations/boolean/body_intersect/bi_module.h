#pragma once
// The body intersection module's switches read by the driver and the face pairs: the trace
// stream at a level of trace_body_intersect, and the named option that restricts the surface
// intersection to faces marked beforehand.
#include <cstdio>

// The levels of trace_body_intersect read by the driver and the face pairs: 20 the faces of each
// pair, 30 decisions and points, 35 boxes and the wire body graph.
constexpr unsigned BI_TRACE_PAIRS = 20;
constexpr unsigned BI_TRACE_POINTS = 30;
constexpr unsigned BI_TRACE_GRAPH = 35;

// The debug stream when trace_body_intersect reaches level, else null.
FILE *bi_trace(unsigned level);

// The option that limits the surface intersection to faces carrying an intersection curve
// attribute without partner. Nothing here registers it: a host that wants it registers it.
constexpr const char *BI_MARKED_FACES_ONLY_OPTION = "opt_bi_marked_faces_only";

// True only when the option is registered, boolean, and on.
bool bi_marked_faces_only();
