#pragma once
// Removing topology the geometry does not need: edges between faces on one surface, spurs and
// bridges inside a face, lone point loops, and vertices in the middle of two edges on one line or
// ellipse. An edge or vertex that does not qualify is left unchanged and the answer is 0.

class Edge;
class Face;
class Loop;
class ModelObject;
class NamedOption;
class ObjectList;
class Region;
class Shell;
class Body;
class TraceOption;
class Vertex;

// Nonzero: keep the first.
using FaceCompare = int (*)(Face *first, Face *second);
using EdgeCompare = int (*)(Edge *first, Edge *second);

extern TraceOption trace_merge_redundant;
// Without a compare function, the second face (edge) survives a merge when on; off at load.
extern NamedOption opt_merge_keep_second_face;
extern NamedOption opt_merge_keep_second_edge;

// The edges and vertices of the object's loops (a body's, region's, shell's or face's; an edge
// and its two vertices; a vertex alone), edges merged first. Any other object: nothing.
void merge_in_object(ModelObject *object, FaceCompare face_compare, EdgeCompare edge_compare);
// merge_edge for each listed edge, taking removed ones out; vertices may be null.
void merge_edges(ObjectList *edges, ObjectList *vertices, FaceCompare face_compare);
// 1 when the edge was removed. Vertices that may have become redundant are added to vertices,
// vertices it loses taken out of it (null: no list).
int merge_edge(Edge *edge, ObjectList *vertices, FaceCompare face_compare);
// merge_vertex for each listed vertex, taking removed ones out.
void merge_vertices(ObjectList *vertices, EdgeCompare edge_compare);
// 1 when the vertex was removed (with the two edges at it fused into one).
int merge_vertex(Vertex *vertex, EdgeCompare edge_compare);
// merge_vertices of the vertex alone.
void merge_in_vertex(Vertex *vertex, EdgeCompare edge_compare);
// A loop of one half-edge on a new curveless edge from the vertex to itself, at the head of the
// face's loops: it keeps an isolated vertex on the face.
void face_add_point_loop(Face *face, Vertex *vertex);

// Each adds to the lists given (a null list skipped), ignoring duplicates: a loop's edges, each
// followed by its start and end vertex; a face's loops; a shell's faces in shell order, each
// before its topology; a region's shells; a body's regions (its wires are not visited).
void collect_loop_topology(Loop *loop, ObjectList *edges, ObjectList *vertices);
void collect_face_topology(Face *face, ObjectList *edges, ObjectList *vertices);
void collect_shell_topology(Shell *shell, ObjectList *faces, ObjectList *edges, ObjectList *vertices);
void collect_region_topology(Region *region, ObjectList *faces, ObjectList *edges, ObjectList *vertices);
void collect_body_topology(Body *body, ObjectList *faces, ObjectList *edges, ObjectList *vertices);
