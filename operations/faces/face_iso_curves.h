#pragma once
// Iso-parameter lines of a face as free edges: the curves of the face's surface along which one
// surface parameter is constant, cut to the stretches inside the face.
#include "runtime/values/box3.h"

class Face;
class ObjectList;
class SurfaceDef;
class TraceOption;
struct SurfaceIntersection;
struct Transform;

// Level 30: each worker's arguments and each iso-curve record made.
extern TraceOption trace_face_iso;

// The curve of surface at u (running along v) over box, as a new record in front of *out: with
// end points at the ends of the v range over the box, or none when those ends meet (the curve
// closes over the box). Nothing when the surface has no iso curve there. *cutting is always left
// null: each record is cut by its own wall surface.
void surface_iso_curve_u(const SurfaceDef *surface, double u, const Box3 &box, SurfaceIntersection **out,
                         SurfaceDef **cutting);
// The same at a fixed v, the curve running along u.
void surface_iso_curve_v(const SurfaceDef *surface, double v, const Box3 &box, SurfaceIntersection **out,
                         SurfaceDef **cutting);

// The face's lines along u at v = value (under t, null: identity), as new edges added to out.
void face_iso_curves_u(double value, Face *face, Transform *t, ObjectList *out);
// The face's lines along v at u = value.
void face_iso_curves_v(double value, Face *face, Transform *t, ObjectList *out);
// count_a lines along u at evenly spaced v and count_b lines along v at evenly spaced u: a
// direction that is not periodic is divided into count + 1 equal parts, no line on its ends; a
// periodic one into count parts, the last line on the seam at the range's high end.
void face_iso_curve_grid(int count_a, int count_b, Face *face, Transform *t, ObjectList *out);
