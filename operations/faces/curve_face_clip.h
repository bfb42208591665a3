#pragma once
// Curves on a face's surface cut to the face: where each curve crosses the face's boundary, and
// the stretches inside the face made into free edges. Each curve is held by an intersection
// record; its crossings, ordered along it with the curve's state on both sides, are held by the
// holder at the same place in a parallel list. Both lists belong to the caller, who frees them with
// clip_free_records and clip_free_holders.

class Face;
class ObjectList;
class SurfaceDef;
class TraceOption;
struct CurveSurfaceHitHolder;
struct SurfaceIntersection;
struct Transform;

// Level 20: entry into clipping and edge making; 30: each hit list and each piece with its
// parameters; 35: every record and hit while the lists are freed.
extern TraceOption trace_clip_curve;

// The face's loops (under t, null: identity) against the records' curves: face_surface is the
// face's surface made for t and the face's sense; cutter, when given, is one surface holding every
// curve, else each curve is cut by its own wall surface. *holders receives one holder per record
// in record order; the record list keeps its order and membership. Answers the rest of the record
// list, which is always empty.
SurfaceIntersection *clip_curve_to_face(Face *face, const Transform *t, const SurfaceDef *face_surface,
                                        const SurfaceDef *cutter, SurfaceIntersection *records,
                                        CurveSurfaceHitHolder **holders);
// Every stretch of every record's curve that lies inside the face becomes a new free edge (new
// vertices, sense 0) added to out; ends closer than g_resolution share one vertex.
void make_edges_from_pieces(Face *face, const Transform *t, SurfaceIntersection *records,
                            CurveSurfaceHitHolder *holders, ObjectList *out);
// Destroys and frees every record of the list.
void clip_free_records(SurfaceIntersection *records);
// Every hit back to its pool and every holder freed.
void clip_free_holders(CurveSurfaceHitHolder *holders);
