#pragma once
// The edges that meet at a vertex, found through the half-edge fans around it: the worker of the
// outside operation op_vertex_edges, installed in its hook at load.

class ObjectList;
class Vertex;

// Adds every edge met around the vertex to edges; earlier entries stay, none is added twice.
void vertex_edges(Vertex *vertex, ObjectList *edges);
