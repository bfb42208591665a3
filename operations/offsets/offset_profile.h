#pragma once
// The planar offset of a profile: every wire of a wire body moved sideways by a distance in the
// plane normal to a direction, its convex corners filled and an open wire capped, the pieces
// that cross each other trimmed away. The drafted sweep takes the profile at the far end of a
// segment from it.

#include "runtime/values/vector_types.h"

class Body;

// A corner mode: the gap at a convex corner is filled with a circular arc about the corner.
constexpr int OFFSET_CORNER_ARC = 0;
// A corner mode: the pieces beside a convex corner are extended to meet.
constexpr int OFFSET_CORNER_MITRE = 1;

// A new wire body, carrying a copy of the profile's transform, whose wires run at distance from
// the profile's wires toward travel x direction (direction in world space; taken into the
// profile's frame). Any corner mode but the two above leaves the gaps open. With
// keep_source_references set, every piece of the result carries an ObjectRefAttribute naming the
// profile half-edge, or the profile corner vertex, it came from. Its wires may be empty.
Body *sweep_segment_side_edges(Body *profile, double distance, const Vector3 &direction, int corner_mode,
                               int keep_source_references);
