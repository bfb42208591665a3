#pragma once
// Start points where the intersection turns sharply beside a singular point (a cone's apex, a
// torus's pole) lying just off the other surface. There the curves make hairpins about as wide as
// the gap, and a marcher that cuts its box at the middle of its points' spread only narrows such a
// tip by a share at each cut, running out of cuts. Starts where the marched surface's parameter
// lines touch each tip let the boxes be cut right there.
#include <vector>

#include "runtime/values/vector_types.h"

class SurfaceDef;

// How near a singular point the other surface must pass for its hairpins to be started, as a share
// of the torus's tube radius.
constexpr double NEAR_SINGULAR_REACH = 0.1;

// The lines of singular's constant v all pass through p. A tip is the meeting with other nearest
// to p along those lines (on either side of p), at a local minimum of that distance over v and
// within reach of p. For each tip, the points near it where a line of marched's constant u or of
// constant v touches the intersection (the tip itself where neither is found): points on both
// surfaces. None where p lies on other (within resolution) or farther than reach from it.
std::vector<Point3> near_singular_point_starts(const SurfaceDef *singular, const Point3 &p, const SurfaceDef *other,
                                               const SurfaceDef *marched, double reach);
