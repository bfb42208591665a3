#pragma once
// Joining a face's mesh copy to its neighbours: the boundary polyline between two consecutive
// boundary points of a half-edge is rebuilt from the mesh vertices that the faces on the other
// side of the edge placed there, and a single-vertex loop is merged with the vertex every face
// around its model vertex agrees on.

class CurveDef;
class Face;
class FacetPointNodeCache;
class HalfEdge;
class SurfaceDef;
class Vertex;
struct FacetBoundaryPoint;
struct FacetLoop;
struct FacetLoopNode;

// The open polyline (nodes whose data are the partners' samples, not owned) of the partner
// faces' vertices between a and b, running from a to b along the face's boundary walk given by
// the half-edge's orientation; null when h has no partner or no partner face placed vertices
// there. For an end pair the node at h's start vertex takes the greatest vertex around it. The
// partners' point nodes come from the cache when one is given.
FacetLoop *facet_boundary_segment(Face *face, const SurfaceDef *surface, const CurveDef *curve, HalfEdge *h,
                                  FacetBoundaryPoint *a, FacetBoundaryPoint *b, int end_pair, int orientation,
                                  FacetPointNodeCache *cache = nullptr);

// For a half-edge whose edge has no curve: its point's mesh vertex is marked to merge with the
// greatest vertex found among the faced faces around its model vertex.
void facet_single_vertex_merge(HalfEdge *h);

// Among the nodes of the boundary points of the vertex in every faced half-edge of every edge
// around it, the one whose sample's vertex compares greatest (by address); null when there is none.
FacetLoopNode *facet_vertex_best_node(Vertex *vertex);
