#pragma once
// The trimmed parameter domain: a cell tree over a face's parameter box whose cells know whether
// they lie inside the face, outside it or on its boundary, boundary cells keeping the pieces of
// the trim loops that cross them. Holds the preparation of the face's loops (spike cleaning,
// closing of open chains along the box, orientation), the classifying refinement callbacks, the
// emission of the domain's polygons and its release.

#include <cstdint>

#include "faceter/facet_cell_tree.h"
#include "faceter/facet_clip.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_param_box.h"

// Kinds of FacetCellPart.
constexpr uint8_t FACET_CELL_INSIDE = 0;
constexpr uint8_t FACET_CELL_BOUNDARY = 1;
constexpr uint8_t FACET_CELL_OUTSIDE = 2;

// The box loop's flags: closed, material, box.
constexpr uint32_t FACET_LOOP_BOX_PATTERN = 0x43;

struct FacetRegion {
  int simplified;
  FacetLoop *loops;       // the face's (owned by the caller)
  FacetLoop *working;     // clipped against the cells
  FacetLoop *point_test;  // closed and oriented: inside from outside
};

struct FacetCellPart {
  FacetLoop *pieces;  // borrowed pieces of the working copies, boundary cells only
  intptr_t value;
  uint8_t kind;
  uint8_t spare;
};

// Compares two node data words: nonzero when they stand for different vertices.
using FctVertexCompare = int (*)(void *a, void *b);

extern const double k_fct_domain_rel_tol;
extern const double k_fct_domain_half;

void fct_domain_module_init();
void fct_domain_module_term();
void fct_domain_set_shared(int flag);

// The domain's root, or null when the face has no loops, preparation fails or the box lies
// wholly outside. corner_samples: the data of the box's corners c0..c3.
FctCell *fct_domain_build(const FacetParamBox &box, void *const corner_samples[4], FacetLoop **loops,
                          int strict, FctDataMaker maker);
FctCell *fct_domain_build_simple(const FacetParamBox &box, void *const corner_samples[4], FacetLoop *loops,
                                 int strict, FctDataMaker maker);
void fct_domain_refine(FctCell *root, FctCellDecide decide, FctDataMaker maker, FctAfterSplit after_split);
// Visits every leaf: inside cells go to the polygon callback as their template pieces (3 or 4
// data, flag 0), boundary cells as their clipped regions (flag 1; ear-clipped into triangles in
// triangle mode), outside cells give nothing. g_fct_emit_cell is the leaf being emitted.
void fct_emit_domain_polygons(FctCell *root, int triangle_mode, FctDataMaker maker, FctVertexCompare compare,
                              FctPolygonCallback polygon);
void fct_domain_destroy(FctCell *root, void (*sample_release)(void *sample));

// Refinement callbacks.
void *fct_domain_split_point(void *a, void *b);
int fct_domain_decide(FctCell *cell, FctCell *parent);
void fct_domain_after_split(FctCell *cell, FctCell **children, int decision);
void fct_domain_item_release(void *item);
void fct_cell_part_release(void *part);

uint8_t fct_domain_classify_box(const FacetParamBox &box, FacetLoop *loops, FacetLoop **out_pieces);
int fct_point_in_domain(double u, double v, const FacetLoop *loops);

// Loop list operations of the domain.
FacetLoop *fct_loops_borrow(FacetLoop *list);
FacetLoop *fct_loops_concat(FacetLoop *a, FacetLoop *b);
void fct_loops_set_flags(FacetLoop *list, uint32_t mask, uint32_t value);
void fct_loops_copy_flags(FacetLoop *list, const FacetLoop *source);
// Releases each loop with its nodes, except where the reference loop at the same place borrows
// them: the reference then owns them (its borrowed bit is cleared).
void fct_loops_release_paired(FacetLoop *list, FacetLoop *reference);
// Settling single points and discarded loops once the loops are oriented. The lists run in step
// with the face loops. merge_points: a single or discarded face loop loses its cleaned loop;
// its copy goes too (and the face loop becomes material) when the cleaned loop was
// counter-clockwise, a box loop or a material single point, else the copy takes the cleaned
// loop's flags. drop_points: the single and discarded loops of closed are released; a single
// point whose copy lies in the domain of the remaining closed loops as often as `reversed` says
// (outside for loops that are not reversed), and not on their boundary, loses its copy and
// becomes material. A single or discarded face loop that is material has no copy: both pass it
// over, as does the splice after emission.
// The second cleaning of cut loops once the loops are oriented: a spike may go only where it adds
// nothing to the face, that is when a closed loop's spike tip lies inside its oriented
// counterpart exactly when that counterpart is not an outer loop (counter-clockwise or box), and
// when an open chain's tip lies outside the regions closed from the chains. Returns cleaned
// copies in step with the list (borrowed copies of loops that are not cut); oriented runs in step
// with the closed loops of the list that are neither single points nor discarded.
int fct_domain_point_removable(const FacetLoopNode *node, const FacetLoop *loop);
FacetLoop *fct_loops_simplify_against(FacetLoop *list, const FacetLoop *oriented, const FacetLoop *chain_regions,
                                      int *out_changed);
void fct_loops_merge_points(FacetLoop *face, FacetLoop **copies, FacetLoop **cleaned);
void fct_loops_drop_points(FacetLoop *open, FacetLoop **copies, FacetLoop **closed, int reversed);
void fct_domain_corner_nodes(const FacetParamBox &box, void *const corner_samples[4], int *out_count,
                             FacetLoopNode *out_nodes[4]);
void fct_param_lerp_t(double t, const FacetLoopNode *a, const FacetLoopNode *b, FacetLoopNode *out);
int fct_param_on_segment(const FacetLoopNode *a, const FacetLoopNode *b, const FacetLoopNode *c);
