#pragma once
// Perpendicular tori whose tubes touch along the carrier's tube circle at the second torus's centre
// where the touching reverses along that circle: two curves cross the circle there, which the
// closed forms of circles do not give.
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"

// t1 carries t2's centre on its spine circle and t2's axis runs along that spine there; exchanged
// when t1 is the caller's B. Called for the pairs the closed forms leave: 1 and the records in *out
// when t2's major radius is |r1| + |r2| or |r1| - |r2| within g_resolution, else 0 and *out
// untouched. The records: the tube circle as arcs between the two points where the touching
// reverses (and t1's apexes, which bound it on a spindle), each with codes from which tube lies
// inside the other there, and the curve that crosses the circle at those points, as two curves
// between them (or, when it winds round t2's tube, two closed curves through one point each, each
// split half way). MSG_OPERATION_FAILED should the curves not cross the circle so.
int ssi_torus_perpendicular_contact(const TorusDef *t1, const TorusDef *t2, bool exchanged, SurfaceIntersection **out);
