#pragma once
// Two tori with tubes of one radius, parallel axes and spine circles touching in one plane: the
// tubes touch along their shared tube circle at the touching point, and meet elsewhere over a
// conic whose foci are on the axes.
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"

// 1 and the records in *out when a and b are such a pair of ring or spindle tori, or ring tori whose
// spines are within a hundredth of the tube's radius of touching (the curves over the conics), else
// 0 and *out untouched. The records: the arcs of the contact circle that lie on both tori (a spindle's axis
// cuts it at its apexes), and the crossing curve, which meets the circle where the axis direction
// does, in arcs between end points shared with the circle's: two arcs from outside, or from inside
// where the centres are farther apart than the tube's radius; else two loops of two arcs each,
// which meet opposite the touching point when that distance is the radius.
int ssi_torus_spine_contact(const TorusDef *a, const TorusDef *b, SurfaceIntersection **out);

class SurfaceMarcher;

// Ring or spindle tori with tubes of one radius whose spines touch at x with axes that are not
// parallel: the tubes touch along the tube circle at x (cut by a spindle's axis at its apexes), and
// the curves crossing it leave where both tori bend alike along the spines' tangent. The circle's
// arcs on both tori go into the marcher's problem's results, the
// marched torus's box (side 1) is turned to begin and end at the circle, which is never walked,
// and start items at the two crossing points carry the curves leaving and arriving there. False,
// with nothing done, when the tori are not such a pair.
bool ssi_torus_spine_contact_starts(const TorusDef *a, const TorusDef *b, SurfaceMarcher *marcher, const Point3 &x);
