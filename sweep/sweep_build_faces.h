#pragma once
// The topological step that closes each swept side face, and the repair of a vertex's edge list
// after half-edges have moved between partner rings.

class CurveEntity;
class HalfEdge;
class ParamCurveEntity;
class SurfaceEntity;
class Vertex;

// Joins the end vertex of first to the start vertex of second by a new edge on curve (trimmed to
// the stretch between the two points unless it closes on one vertex); within one loop the part
// from second round to first becomes a new face on surface, across loops the loops, faces and
// their containers become one. Coincident vertices are merged instead and the curve is lost.
// forward goes to the new half-edge where surface's faces carry parameter curves; backward is
// lost. Returns the half-edge from first to second (first itself when no edge is made). Raises
// 11002 when either half-edge is not in a loop, before anything changes.
HalfEdge *sweep_build_faces(HalfEdge *first, HalfEdge *second, CurveEntity *curve, SurfaceEntity *surface,
                            ParamCurveEntity *forward, ParamCurveEntity *backward);

// Adds to vertex's edge list the edges of half_edge and of its neighbour at the vertex when no
// listed edge reaches them through the fans about the vertex.
void vertex_repair_edge_list(Vertex *vertex, HalfEdge *half_edge);
