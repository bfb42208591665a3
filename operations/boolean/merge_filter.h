#pragma once
// The face filter of the edge and vertex merges: double-sided faces are deleted before the merge,
// and the lists of edges and vertices to merge are kept to what is left. Every change is logged.

class Face;
class ObjectList;
class Vertex;

// Removes from faces every face that merge_remove_double_sided_face deletes.
void merge_filter_faces(ObjectList *faces, ObjectList *edges, ObjectList *vertices);

// 0, changing nothing, for a single-sided face. A double-sided face is deleted with its loops and
// the edges only it used (and vertices left bare); edges it shared are listed for merging, edges
// and bare vertices that go leave the lists, and the vertices it touched keep listing an edge of
// every part of their fans. Then 1.
int merge_remove_double_sided_face(Face *face, ObjectList *edges, ObjectList *vertices);

// Into out (not cleared): the vertex's edges and every edge reached from them round the vertex
// through partner rings and the neighbouring half-edges, without passing through a loop of face.
void vertex_edges_off_face(Vertex *vertex, const Face *face, ObjectList *out);
