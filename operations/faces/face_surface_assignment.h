#pragma once
// What the face builders hand on once a face's loops exist: a surface for the face, given or
// found from the loops (a plane through planar loops, a spline patch over three or four edges, or
// a split into planar faces), and parameter curves that agree with an edge. Every change is
// logged.

class Edge;
class Face;
class Loop;
class ObjectList;
class PlaneDef;
class SplineSurfaceDef;
class SurfaceDef;

// Gives a new face its surface from surface (or fits one when null) and adds the face, or the
// faces it becomes, to faces; 1 when the face (or the faces made of it) got a surface, 0 when none
// could be found (the face is listed all the same). A face on a plane is split by its loops.
int face_assign_surface(Face *face, const SurfaceDef *surface, ObjectList *faces);
// Makes the edge's curve run exactly between its vertices (a spline curve is cut to the piece
// between them; a closed edge at one vertex spans a whole period) and its half-edges' own
// parameter curves pass through the vertices' surface parameters, cut to the edge's range.
void edge_align_param_curves(Edge *edge);

// The first face across the face's first half-edge whose surface entity holds that very
// definition; null when none does.
Face *face_find_same_surface_neighbour(Face *face, const SurfaceDef *surface);
// The face across the face's first half-edge when it lies on a plane; else null.
Face *face_plane_across_first_edge(Face *face);
// On a spline surface, each half-edge takes the parameter curve of its partner on that surface
// (a shared reference, or a copy run its way), or a new one.
void face_share_spline_param_curves(Face *face, const SurfaceDef *surface);

// 1 with out the plane through the centroid of points sampled on the face's loops whose normal
// follows the first loop's turn, when every loop lies on it; else 0.
int face_loop_plane_fit(Face *face, PlaneDef *out);
// 1 when the loop's vertices and curves lie on the plane within g_resolution.
int loop_on_plane(Loop *loop, const PlaneDef *plane);
// A plane fitted to the loops (sense chosen so the face's area is positive), else a boundary
// patch; 1 when the face got a surface.
int face_fit_plane(Face *face);
// A Coons patch over a face of one loop of three or four half-edges, given to the face, its
// half-edges getting parameter curves on it; 1 on success with out holding the patch.
int face_fit_boundary_patch(Face *face, SplineSurfaceDef *out);
// The face's loops grouped by the planes they lie on into planar faces, each split by its loops
// and listed; 1 when any group was planar.
int face_split_planar_loops(Face *face, ObjectList *faces);
