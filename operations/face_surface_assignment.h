#pragma once
// What the face builders hand on once a face's loops exist: a surface for the face, parameter
// curves that agree with an edge, and a surface entity for a definition. Until the face
// restructuring and entity factory work lands, operations/pending_face_surface_assignment.cpp
// stands in for all three.

class Edge;
class Face;
class ObjectList;
class SurfaceDef;
class SurfaceEntity;

// Gives a new face its surface from surface (or fits one when null) and adds the face, or the
// faces it becomes, to faces; 1 when every face got a surface, 0 when none could be found (the
// face is listed all the same).
int face_assign_surface(Face *face, const SurfaceDef *surface, ObjectList *faces);
// Makes the parameter curves of the edge's half-edges agree with its curve between its vertices.
void edge_align_param_curves(Edge *edge);
// A new surface entity of the definition's kind embedding a copy of it (use count 0); null for a
// kind that has no entity.
SurfaceEntity *surface_def_make_entity(const SurfaceDef *definition);
