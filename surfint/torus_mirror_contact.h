#pragma once
// Two ring tori of one size whose axes are parallel and whose spine circles touch from outside in
// one plane: each is the other's mirror image in the plane P through the touching point across the
// line of centres, and the tubes touch along their shared tube circle there.
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"

// 1 and the records in *out when a and b are such a pair, else 0 and *out untouched. The records:
// the contact circle as two arcs, and the section of the tubes by P, which crosses the circle where
// the axis direction meets it, as two arcs between the same end points.
int ssi_torus_mirror_contact(const TorusDef *a, const TorusDef *b, SurfaceIntersection **out);
