#pragma once
// Makes a faceted face's mesh border follow the polyline of a shared edge, so that the meshes of
// the two faces at the edge meet without gaps: polyline points that lie on a border edge are
// inserted into the polygon owning it (or the triangle is split into a fan), and vertices that
// stand for one point are marked to merge, the marks being applied to the whole mesh at the end.
//
// Boundary and polyline nodes are FacetLoopNodes whose data is a FacetSample; a node's vertex is
// its sample's vertex. A vertex marked to merge carries FACET_MARK_MERGE with its replacement in
// its mark word until fct_mesh_apply_merges.

#include "faceter/facet_loop.h"
#include "faceter/facet_mesh.h"

class MeshHandle;

// The merge tolerance, set at the start of each boundary segment's merge: two positions coincide
// when every coordinate differs by less than it.
extern double g_fct_merge_tol;
void fct_merge_tol_set();

// Marks a's vertex to be replaced by b's when b's is the greater (vertices are ordered by address)
// and a's is not yet marked or marked with a smaller one; so every group of merged vertices ends
// on its greatest vertex. Returns b's vertex.
FacetVertex *fct_vertex_mark_merge(FacetLoopNode *a, FacetLoopNode *b);
// Every use of a vertex of the handle's mesh marked to merge takes the end of its replacement
// chain: the old vertex's count moves one step towards zero (back to the layout's pool at zero),
// the replacement's is raised. The marks of the replaced vertices that stay alive are cleared.
void fct_mesh_apply_merges(MeshHandle *handle);

// 1 when a polygon has consecutive uses (the last and the first count as consecutive) of a's
// vertex then b's (b's then a's when reversed); *out_use holds the edge's first vertex and
// *out_previous is the polygon before the one found (null for the first).
int fct_mesh_find_edge(FacetMesh *mesh, FacetLoopNode *a, FacetLoopNode *b, FacetPolygon **out_previous,
                       FacetPolygon **out_polygon, FacetVertexUse **out_use, int reversed);
// Removes the mesh edge between a's and b's vertices: a polygon of more than three uses loses the
// edge's second use, a triangle goes with both its use lists. Nothing when the vertices are one
// or no polygon has the edge.
void fct_mesh_collapse_edge(FacetMesh *mesh, FacetLoopNode *a, FacetLoopNode *b, int reversed);

// 0 when p coincides with b; 1 with *at_a set when it coincides with a; else 1 when p projects
// strictly between a and b onto their line and stands off it by at most half their distance (a
// point of the curve that the edge a-b is a chord of); else 0.
int fct_point_between3(const double *p, const double *a, const double *b, int *at_a);

// Inserts the polyline nodes from *walk onwards that lie on the polygon's edge starting at use,
// up to but not including stop; boundary is the node at the polyline's start side of the edge.
// The forward form meets the edge in polyline order, the _rev form against it. Fan mode splits a
// triangle into a fan from its third vertex. 0 when *walk is not on the edge; else 1 with *walk
// advanced past the nodes handled.
int fct_mesh_insert_on_edge(FacetMesh *mesh, FacetPolygon *polygon, FacetVertexUse *use, FacetLoopNode *boundary,
                            FacetLoopNode **walk, FacetLoopNode *stop, int fan_mode);
int fct_mesh_insert_on_edge_rev(FacetMesh *mesh, FacetPolygon *polygon, FacetVertexUse *use,
                                FacetLoopNode *boundary, FacetLoopNode **walk, FacetLoopNode *stop, int fan_mode);

// A new use of the vertex, whose count is raised (sign kept); null when the pool gives nothing.
// The _clear form also clears the vertex's merge mark.
FacetVertexUse *fct_vertex_use_add(FacetVertex *vertex);
FacetVertexUse *fct_vertex_use_add_clear(FacetVertex *vertex);

// The first node after node whose vertex differs from node's, or stop when that comes first
// (null when the chain ends before either).
FacetLoopNode *fct_boundary_next_vertex(FacetLoopNode *node, FacetLoopNode *stop);
// The node after node along a boundary chain that may go on in a second chain: null when that is
// first again; at the end of the chain the continuation's first node (the continuation is then
// cleared), or null.
FacetLoopNode *fct_boundary_step(FacetLoopNode *first, FacetLoopNode **continuation, FacetLoopNode *node);

// Makes the border of the handle's mesh between the boundary nodes start and end follow the
// polyline (nodes from polyline->first). A handle of a curved kind splits triangles into fans
// rather than inserting uses; a reversed handle's polygons run against the boundary. Returns the
// last boundary node handled.
FacetLoopNode *fct_merge_boundary_points(MeshHandle *handle, FacetLoopNode *continuation, FacetLoopNode *start,
                                         FacetLoopNode *end, FacetLoop *polyline);
