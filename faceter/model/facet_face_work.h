#pragma once
// Working values of the face being faceted, shared by the trim-loop builder and the per-face
// driver; set anew for every face.

#include "faceter/facet_param_box.h"
#include "faceter/model/ptr_ring.h"

// The face's reversed flag, read by the normal callbacks.
extern int g_face_reversed;
// The degenerate-side flags of the face's parameter box (bit 0 low v, 1 high u, 2 high v, 3 low u).
extern int g_face_border_flags;
// The face's parameter box in surface parameters, read by the cone's normal callback.
extern FacetParamBox g_face_param_box;
// Boundary points of model vertices met so far on the face, to share one mesh vertex per model
// vertex; emptied after every face.
extern PtrRing g_facet_vertex_points;

// A chain was cut at, or touched, the seam of u ([0]) and of v ([1]).
extern int g_face_seam_split[2];
// Two points at one loop node belong to different model vertices.
extern int g_face_shared_vertex;
// Points made while the chains are cut: boundary points and edge points, owned by these rings
// until facet_face_work_release.
extern PtrRing g_face_work_points;
extern PtrRing g_face_work_edge_points;

// Deletes the work rings with their points.
void facet_face_work_release();
