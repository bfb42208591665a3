#pragma once
// Starts of the curves through a pole of a marched torus (a point of its axis where the tube
// closes, with no normal) lying on a surface that is smooth there: one start item per branch
// leaving the pole.
#include "runtime/values/vector_types.h"
#include "surfint/torus_pairs/singular_point_branches.h"

class ConeDef;
class SurfaceDef;
class SurfaceMarcher;
class TorusDef;

// The lines of the cone through its apex in the plane through the apex with the given normal, each
// as the unit direction from the apex into the cone's nappe: their number (3 for more than two).
int cone_lines_in_plane(const ConeDef *cone, const Point3 &apex, const UnitVector3 &normal, UnitVector3 out[2]);

// The starts of the curves through the pole, each on the torus's edge at tube angle pole_u (which
// collapses to the pole) at the turn angle of its branch, with one branch leaving or arriving as
// nA x nB runs just beside the pole: along each line of the torus's tangent cone at the pole in
// other's tangent plane, or both along the one line where that plane touches the cone and the
// bending lets two branches out. The torus is side `side` of the marcher's problem and other the
// other side. The items are copies of one point, so the curves ending there share its end point.
// Answers the branches started (count 0, nothing started, where the surfaces touch at the pole
// alone). Raises 2001 where the torus has no tangent cone there or the branches are not decided.
SingularPointBranches torus_pole_starts(SurfaceMarcher *marcher, const TorusDef *torus, int side,
                                        const SurfaceDef *other, const Point3 &pole, double pole_u);

// The starts of the curves through a pole shared by the marched torus and another torus, both
// without a normal there: one per line common to their tangent cones, as above; where the cones
// touch along a line, the two branches tangent to it or none, as sections of the marched torus
// beside the pole show (singular_point_probe.h). Answers the branches started: count 0 where the
// tori meet at the pole alone. Raises 2001 where the cones share an axis or the sections do not
// decide.
SingularPointBranches torus_shared_pole_starts(SurfaceMarcher *marcher, const TorusDef *torus, int side,
                                               const TorusDef *other, const Point3 &pole, double pole_u);

// A unit direction along a local surface at p (a tangent plane, or a tangent cone with its apex
// at p): across the plane's normal, or along the cone's generator through its base's major axis.
UnitVector3 local_surface_direction(const SurfaceDef *local, const Point3 &p);
