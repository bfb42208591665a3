#pragma once
// A double-sided profile face is swept as one of two one-sided faces on the same boundary: a copy
// on fresh topology and its reverse on the copy's edges.

class Face;
class HalfEdge;
class ObjectList;

// A new face with its own loops, half-edges, edges, vertices and points copied from the face, on
// a copy of its surface with its sense (one-sided). With collect set, every source half-edge that
// has a partner goes to old_half_edges and its copy to new_half_edges. *out receives the copy of
// wanted.
Face *sweep_copy_face_fresh(Face *face, ObjectList *new_half_edges, ObjectList *old_half_edges, int collect,
                            HalfEdge **out, const HalfEdge *wanted);
// A new face on the face's surface with the other sense, its loops running the other way on the
// same edges; *out receives the half-edge made from wanted.
Face *sweep_reversed_face(Face *face, HalfEdge **out, const HalfEdge *wanted);
// Replaces the double-sided face of the profile by its two one-sided faces, stitched to the
// neighbours the face shared edges with; the profile becomes the half-edge of the side chosen
// (0: the copy, else its reverse).
void sweep_split_double_sided_face(HalfEdge **profile, int side, ObjectList *new_half_edges,
                                   ObjectList *old_half_edges);
