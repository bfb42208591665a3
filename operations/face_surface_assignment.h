#pragma once
// What the face builders hand on once a face's loops exist: a surface for the face and parameter
// curves that agree with an edge. Until the face restructuring work lands,
// operations/pending_face_surface_assignment.cpp stands in for both.

class Edge;
class Face;
class ObjectList;
class SurfaceDef;

// Gives a new face its surface from surface (or fits one when null) and adds the face, or the
// faces it becomes, to faces; 1 when every face got a surface, 0 when none could be found (the
// face is listed all the same).
int face_assign_surface(Face *face, const SurfaceDef *surface, ObjectList *faces);
// Makes the parameter curves of the edge's half-edges agree with its curve between its vertices.
void edge_align_param_curves(Edge *edge);
