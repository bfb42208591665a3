#pragma once
// Two ring tori with tubes of one radius, parallel axes and spine circles touching in one plane:
// the tubes touch along their shared tube circle at the touching point, and meet elsewhere over a
// conic whose foci are on the axes.
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"

// 1 and the records in *out when a and b are such a pair (from inside, only when the spines' centres
// are at least a tube's diameter apart), else 0 and *out untouched. The records: the contact circle
// as two arcs, and the curve over the conic, which crosses the circle where the axis direction
// meets it, as two arcs between the same end points.
int ssi_torus_spine_contact(const TorusDef *a, const TorusDef *b, SurfaceIntersection **out);
