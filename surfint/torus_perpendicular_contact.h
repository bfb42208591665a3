#pragma once
// Perpendicular tori whose tubes touch along the carrier's tube circle at the second torus's centre
// where the touching reverses along that circle: two curves cross the circle there, which the
// closed forms of circles do not give.
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"

// t1 carries t2's centre on its spine circle and t2's axis runs along that spine there; exchanged
// when t1 is the caller's B. 1 and the records in *out when t2's major radius is |r1| + |r2| or
// |r1| - |r2| within g_resolution, else 0 and *out untouched. The records: the tube circle as
// arcs between the points where the touching reverses (and t1's apexes, which bound it on a
// spindle), each with codes from which tube lies inside the other there, and every other curve of
// the pair, ending at those points where it crosses the circle. A curve that would run into t2's
// apex raises MSG_OPERATION_FAILED.
int ssi_torus_perpendicular_contact(const TorusDef *t1, const TorusDef *t2, bool exchanged, SurfaceIntersection **out);
