#pragma once
// Starts of the curves through a pole of a marched torus (a point of its axis where the tube
// closes, with no normal) lying on a surface that is smooth there: one start item per line of the
// torus's tangent cone at the pole in the other surface's tangent plane.
#include "runtime/vector_types.h"

class ConeDef;
class SurfaceDef;
class SurfaceMarcher;
class TorusDef;

// The lines of the cone through its apex in the plane through the apex with the given normal, each
// as the unit direction from the apex into the cone's nappe: their number (3 for more than two).
int cone_lines_in_plane(const ConeDef *cone, const Point3 &apex, const UnitVector3 &normal, UnitVector3 out[2]);

// Along each of the two lines of the torus's tangent cone at the pole that lie in other's tangent
// plane, a start item on the torus's edge at tube angle pole_u (which collapses to the pole), at
// the line's turn angle, with one branch leaving or arriving as nA x nB runs just beside the pole;
// the torus is side `side` of the marcher's problem and other the other side. The items are copies
// of one point, so the curves ending there share its end point. False, with nothing started, when
// the lines are not two.
bool torus_pole_starts(SurfaceMarcher *marcher, const TorusDef *torus, int side, const SurfaceDef *other,
                       const Point3 &pole, double pole_u);
