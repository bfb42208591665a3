#pragma once
// Clipping trim loops against the boxes of cells: the pieces of a loop inside a box, the closing
// of open pieces along a boundary polygon into closed regions (also used on the whole parameter
// box), twin points across closed seams, and the emission of a boundary cell's regions as
// polygons or triangles. New boundary points get their data from a data maker.

#include <cstdint>

#include "faceter/facet_cell_tree.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_param_box.h"

// The data of a new node at a + t (b - a); interpolate is set for points on a trim loop's
// polyline when the caller's shared flag is on.
using FctDataMaker = void *(*)(FacetLoopNode *a, FacetLoopNode *b, double t, int interpolate);
// A region's polygon: count node data in order; the last word is 1.
using FctPolygonCallback = void (*)(int count, void **data, int flag);

extern const double k_fct_snap_tol;
extern const double k_fct_snap_tol_wide;
// Most corner nodes of a boundary polygon: four corners and four side midpoints.
constexpr int FACET_MAX_BOUNDARY_NODES = 8;

// A closed loop's passage through a boundary polygon: kind 1 when the exit side follows the entry
// side counter-clockwise, 2 when they are opposite, 3 otherwise (0 asks for the kind to be
// derived from the sides).
struct FacetCrossing {
  uint8_t kind;
  uint8_t entry_side, exit_side;
  int32_t first_count, last_count;
  FacetLoopNode *last_node;
  FacetLoop *loop;
  FacetCrossing *next;
};

// Null when the pool is exhausted.
FacetCrossing *fct_crossing_new(int kind, int entry_side, int exit_side, int first_count, int last_count,
                                FacetLoopNode *node, FacetLoop *loop, FacetCrossing *next);
// Frees the record and its loops with their nodes.
void fct_crossing_free(FacetCrossing *crossing);

void fct_clip_module_init();
void fct_clip_module_term();

int fct_point_box_side_bits(double u, double v, const FacetParamBox &box);
int fct_clip_node_class(const FacetLoopNode *previous, const FacetLoopNode *node, const FacetLoopNode *next,
                        const FacetParamBox &box, int *out_may_cross, int *out_touch, int *out_position);
FacetLoopNode *fct_clip_insert_boundary_point(FacetLoopNode *node, FacetLoopNode *next,
                                              const FacetParamBox &box, int entering, const FacetLoop *loop,
                                              int shared, FctDataMaker maker);
// Adds the loop's pieces inside the box to *pieces (borrowed: their nodes stay the loop's, which
// keeps every inserted boundary node). 1 when pieces were added.
int fct_clip_loop_to_box(const FacetParamBox &box, FacetLoop *loop, FctDataMaker maker, FacetLoop **pieces,
                         int report_touches, int shared);
// Closes the loops' open chains along the boundary polygon (count corner nodes counter-clockwise
// from the low corner). The result holds new closed loops with their own nodes.
FacetLoop *fct_domain_close_loops(int corner_count, const FacetParamBox &box,
                                  FacetLoopNode *const *corner_nodes, FacetLoop *loops);
// The data of a twin point across a seam: made from the loop node and the twin's place.
using FctTwinMaker = void *(*)(FacetLoopNode *node, FacetLoopNode *twin);
// Twin single points across closed seams, put at the head of *list (a twin's data is the node's
// own without a maker).
void fct_seam_twins(const FacetParamBox &box, int u_closed, int v_closed, FacetLoop *loops,
                    FctTwinMaker maker, FacetLoop **list);

// Boundary cells.
void fct_cell_boundary_nodes(FctCell *cell, int *out_count, FacetParamBox *out_box,
                             FacetLoopNode *out_nodes[FACET_MAX_BOUNDARY_NODES]);
void fct_nodes_release_array(int count, FacetLoopNode **nodes);
int fct_bridge_single_points(FacetLoop **list);
void fct_squeeze_collapsed_side(FacetLoop *loops, const FacetParamBox &box, int side_flags);
// Emits closed region loops: cut into single loops when needed, then triangles (triangulate set)
// or one polygon per loop. The loops are released with their nodes.
void fct_emit_region_loops(FacetLoop *loops, int triangulate, FctPolygonCallback polygon);
// Nonzero when two node data stand for different mesh vertices.
using FctNodeCompare = int (*)(void *a, void *b);
// The comparison that emission uses to pass over repeated vertices (null: the data words
// themselves); stays until replaced.
void fct_emit_set_vertex_compare(FctNodeCompare compare);
// One triangle to the polygon callback of the emission under way; dropped when two of its
// corners are one vertex.
void fct_emit_triangle_out(void *a, void *b, void *c);
// The loop as triangles of consecutive nodes with the centre, passing over nodes that carry the
// centre's data; to the polygon callback.
void fct_emit_fan(const FacetLoop *loop, const FacetLoopNode *centre, FctPolygonCallback polygon);
// Emits a closed loop's crossing record: as a fan about its last node when the loop cuts off one
// corner (kind 1), both chain counts are positive and the fan is star-shaped from that node
// (result 1); otherwise as region loops of a copy (result 2). The record keeps its loop; 0 when
// nothing was emitted.
int fct_emit_by_crossing(const FacetCrossing *crossing, int triangle_mode, FctPolygonCallback polygon);
// Each loop as one polygon of its node data; the loops stay.
void fct_emit_loops_as_polygons(const FacetLoop *loops, FctPolygonCallback polygon);
void fct_emit_boundary_cell(FctCell *cell, FacetLoop *pieces, int triangle_mode, FctDataMaker maker,
                            FctPolygonCallback polygon);
