#pragma once
// Restructuring a face by its loops: a face whose loops bound separate pieces of its surface is
// split into one face per piece, by mutual containment of the loops on any surface and, on a ring
// torus, by pairing the loops that go round the tube (or round the axis) into bands. Every change
// is logged; each new face is announced to the face's attributes (notify_split).

#include <vector>

class Body;
class Face;
class Loop;
class ModelObject;
class ObjectList;
class SurfaceDef;
class TorusDef;
class TraceOption;
struct Vector3;

// Level 30: each loop move, each containment answer and each candidate face.
extern TraceOption trace_face_split;

// The face's loops in list order.
std::vector<Loop *> face_loops(const Face *face);

// Moves the loop from its face (if any) to the head of face's loops; nothing when it is there.
void loop_move_to_face(Face *face, Loop *loop);

// True when the start of inner's first half-edge lies inside outer alone (loops are oriented: a
// point in the material outside a hole lies inside the hole's loop).
bool loop_inside_loop(Loop *outer, Loop *inner);

// Splits the face into one face per group of loops that contain each other and that no third
// loop separates; the face keeps the last group. The face and every new face are added to faces.
// Null when the face had two or more loops, else the face (no loops) or its only loop.
ModelObject *face_split_by_loops(Face *face, ObjectList *faces);

// 1 for a ring torus and for a spline surface closed in both directions, else 0.
int surface_is_doubly_closed(const SurfaceDef *surface);

// The split of a face on a closed surface, by the surface's kind: the band split on a torus, a
// report on a spline surface; other kinds are left alone.
void face_split_closed_surface(Face *face);

// On a ring torus, a face with an even number (at least four) of loops that go round the tube, or
// failing that round the axis, becomes one face per band between consecutive loops; its other
// loops go to the band that holds them. Anything else is left unchanged. torus: the face's
// surface oriented by its sense.
void face_split_torus_loops(Face *face, const TorusDef *torus);

// Reports, at level 30, whether the spline surface is closed both ways and the face has more than
// three loops; changes nothing.
void face_split_spline_trace(Face *face, const SurfaceDef *spline);

// The planar face of the body whose outward normal is closest to direction (world space) and,
// among faces equally close, the one whose plane lies furthest along it; null when no planar face
// faces the direction at all.
Face *body_find_facing_plane(Body *body, const Vector3 *direction);
