#pragma once
// Moving whole lists of topology between containers of one level, merging two bodies, regions or
// shells, taking an emptied container out of its owner, and questions about the half-edges at a
// vertex. Every change goes through the logged setters, so the operation's step rolls it back.

#include "runtime/values/vector_types.h"

class Body;
class Edge;
class Face;
class HalfEdge;
class ObjectList;
class Region;
class Shell;
class Vertex;

// 1 when every coordinate differs by at most tolerance and the squared distance is below the
// squared tolerance (so a zero tolerance never holds).
int point3_within(const Point3 &a, const Point3 &b, double tolerance);

// The last member of each list, or null for an empty one; the shell's in shell order.
Region *body_last_region(Body *body);
Shell *region_last_shell(Region *region);
Face *shell_last_face(Shell *shell);

// Appends to faces every face of the body, by region, shell and shell order.
void body_collect_faces(Body *body, ObjectList *faces);

// from's faces (flattened out of its groups first) go to the front of into's ungrouped list.
void shell_take_faces(Shell *into, Shell *from);
// from's shells go to the front of into's list.
void region_take_shells(Region *into, Region *from);
// from's regions go to the front of into's list.
void body_take_regions(Body *into, Body *from);
// from's wires go to the front of into's list.
void body_take_wires(Body *into, Body *from);

// Takes the region out of its body's list; a body left with neither regions nor wires is lost.
void region_unlink(Region *region);
// Takes the shell out of its region's list; a region left without shells is unlinked and lost.
void shell_unlink(Shell *shell);

// Nothing for one object; else the attributes are told, from's contents go to into (a body's
// wires too) and from is lost.
void body_merge_into(Body *into, Body *from);
void region_merge_into(Region *into, Region *from);
void shell_merge_into(Shell *into, Shell *from);

// 1 when to is reached from from over partner links and over next and previous links that stay at
// the vertex.
int vertex_fan_connects(Vertex *vertex, HalfEdge *from, HalfEdge *to);
// Removes from the vertex's list the first edge whose first half-edge the fan of h reaches.
void vertex_drop_connected_edge(Vertex *vertex, HalfEdge *h);
// The edge's start and end parameters as curve parameters (negated for an edge against its
// curve), not exchanged.
void edge_param_ends(Edge *edge, double *start, double *end);
