#pragma once
// The state one sweep keeps from the first segment of its profile face's outer loop to the last
// segment of its last loop. One sweep runs at a time.

#include "runtime/values/vector_types.h"

class Body;
class Face;
class Loop;
class ObjectList;
class TraceOption;

// Levels 10 (segments), 20 (cases), 30 (refusals), 40 (points).
extern TraceOption trace_sweep;

extern Face *g_sweep_profile_face;  // becomes the far cap
extern Loop *g_sweep_profile_loop;  // the profile face's outer loop
extern Loop *g_sweep_back_loop;     // the loop of the first profile half-edge's partner, or null
extern Face *g_sweep_back_face;     // the near cap behind the profile, or null
extern Body *g_sweep_body;
extern int g_sweep_normal_flipped;  // the profile plane's normal points against the path
extern UnitVector3 g_sweep_start_normal;  // the profile normal along the path's start tangent
extern int g_sweep_end_normal_flipped;    // the end surface's normal points against the path
// Made on first use: side half-edges along the far cap, along the near cap (or the profile
// half-edges where the profile has no partners), and cap half-edges whose edge had no other.
extern ObjectList *g_sweep_end_joins;
extern ObjectList *g_sweep_start_joins;
extern ObjectList *g_sweep_lone_half_edges;

// Makes the joining lists where they are missing and empties them.
void sweep_joins_begin();
// Frees the joining lists and forgets the recorded faces and loops: at the end of a sweep and on
// every way out of a failed one.
void sweep_state_clear();
