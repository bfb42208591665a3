#pragma once
// Typed walks over the topology below an object, visiting every shared edge and vertex once: an
// edge through its first half-edge, a vertex through its first listed edge.
//
// The filter is a topology type code T (g_type_code_body ... g_type_code_vertex, all positive). A
// level of type T is selected when the filter equals T or is negative; the walk goes below a level
// of type T unless the filter equals -T. So T calls the callback on the objects of type T anywhere
// below the start, -T on every level from the start down to T, and 0 on nothing. A callback result
// of 0 ends the list it was called from (the rest of that list and the object's children are
// skipped); the enclosing levels go on.

class Body;
class Edge;
class Face;
class HalfEdge;
class Loop;
class ModelObject;
class Region;
class Shell;
class TraceOption;

using TopologyVisitFn = int (*)(ModelObject *object, void *data);

extern TraceOption trace_topology_visit;

// The object itself when the filter is its type or minus it (the result is ignored), then the
// level below it by its kind, unless the filter is minus its type; data is null.
void visit_object(ModelObject *object, TopologyVisitFn visit, int filter);
// The body when selected (0 ends the walk), then its regions; data is the body's transform (null
// for the identity).
void visit_body(Body *body, TopologyVisitFn visit, int filter);
void visit_body_regions(Body *body, TopologyVisitFn visit, void *data, int filter);
void visit_region_shells(Region *region, TopologyVisitFn visit, void *data, int filter);
// In shell order.
void visit_shell_faces(Shell *shell, TopologyVisitFn visit, void *data, int filter);
void visit_face_loops(Face *face, TopologyVisitFn visit, void *data, int filter);
// The ring from the loop's first half-edge until it closes or ends.
void visit_loop_half_edges(Loop *loop, TopologyVisitFn visit, void *data, int filter);
// The edge only when the half-edge is its first (or it has none).
void visit_half_edge_edge(HalfEdge *half_edge, TopologyVisitFn visit, void *data, int filter);
// Each end vertex only when the edge is its first listed edge (or it lists none); a closed edge's
// vertex once. A 0 result at the start vertex skips the end vertex.
void visit_edge_vertices(Edge *edge, TopologyVisitFn visit, void *data, int filter);
