#pragma once
// Working values of the face being faceted, shared by the trim-loop builder and the per-face
// driver; set anew for every face.

#include "faceter/model/ptr_ring.h"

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
