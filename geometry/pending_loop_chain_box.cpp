// Placeholder until the topology's loop boxes land: no loop can exist yet, and a box that holds
// everything is the one answer that no box test can be misled by.
#include "geometry/surface_entity.h"

Box3 *surface_loop_chain_box(Box3 *out, const Loop *) { return &(*out = box3_unbounded()); }
