#pragma once
// Discarding the facets a face holds (its mesh handle and the point rings of its loops' half-edges
// and edges), and reading a face's mesh handle. Every change is
// logged, so a rolled-back step brings the attributes back (without cached results).

class Edge;
class Face;
class HalfEdge;
class MeshHandle;

// The facets of every face that holds a half-edge of the edge (following its partner ring):
// the half-edge's points are dropped and the face discarded. Nothing for an edge without
// half-edges.
void facet_discard_edge(Edge *edge);
// The face's mesh handle is released and the facet attributes of its loops lost, then its
// FacetFaceAttribute itself is lost. Nothing for a face without one.
void facet_discard_face(Face *face);
// facet_discard_half_edge on every half-edge of every loop of the face.
void facet_discard_loops(Face *face, int lose);
// Drops the half-edge's points (and with lose its attribute), then the edge's points unless
// another half-edge of the edge still holds points.
void facet_discard_half_edge(HalfEdge *half_edge, int lose);
// *out := the face's mesh handle, or null.
void facet_face_mesh(const Face *face, MeshHandle **out);
// 1 when the face's mesh handle has the shared-boundary or the degenerate-box flag.
int fct_face_mesh_flagged(const Face *face);
// 1 when the face has a mesh handle that holds a mesh.
int fct_face_has_mesh(const Face *face);
