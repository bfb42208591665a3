#pragma once
// The cell tree: adaptive subdivision of a rectangle of the parameter plane into cells whose
// split sides keep their halves as edge trees, so that neighbouring cells of different sizes
// share the vertices of their common sides. Items at the vertices are opaque words made by a
// split-point callback. Refinement runs a decision callback per leaf and keeps neighbours
// within one level (balance mode 1); closed borders are matched. Cells are decided breadth
// first, so that a refinement a decision callback stops early is even over the rectangle; every
// new cell is decided, and a leaf is decided again when one of its sides gets a new midpoint.
//
// Numbering: corners c0 (u low, v low), c1, c2, c3 counter-clockwise; sides 0 bottom (c0 to
// c1), 1 right (c1 to c2), 2 top (c3 to c2), 3 left (c0 to c3); side i has bit 1 << i and 0x10
// means the cell itself is split.

#include <cstdint>

struct FctCell;
struct FctCellTree;

using FctCellDecide = int (*)(FctCell *cell, FctCell *parent);
using FctSplitPoint = void *(*)(void *a, void *b);
using FctAfterSplit = void (*)(FctCell *cell, FctCell **children, int decision);
using FctItemRelease = void (*)(void *item);
using FctOwnerRelease = void (*)(void *owner);
// Border processing: a non-zero result is the item that replaces.
using FctItemShare = void *(*)(void *a, void *b);
using FctItemVisit = void *(*)(void *item, int border_bit);

struct FctCellCallbacks {
  FctCellDecide decide;
  FctSplitPoint split_point;
  FctAfterSplit after_split;  // or null
};

struct FctCellVertex {
  void *item;
  uint8_t flags;      // bit 0: the item is not owned by this reference
  uint8_t use_count;  // 255: released
};

struct FctCellEdge {
  FctCell *left;   // above a u-edge, left of a v-edge; null on the border
  FctCell *right;  // below a u-edge, right of a v-edge
  FctCellVertex *start;
  FctCellVertex *end;
  FctCellEdge *first_half;
  FctCellEdge *second_half;
  // The midpoint's item made for a measure before the edge is split; the split takes it. Owned.
  void *mid_item;
  uint8_t use_count;
};

struct FctCell {
  void *owner;
  FctCellTree *tree;
  FctCell *parent;  // null at the root
  FctCellEdge *edges[4];
  FctCell *children[4];
  // The centre's item made for a measure of both diagonals; a split through the centre takes it.
  void *centre_item;
  uint8_t u_level, v_level;
  uint8_t decision;
  uint8_t child_count;
  uint8_t use_count;
  uint8_t queued;  // waiting for its decision in the refinement under way
};

struct FctCellTree {
  FctCell *root;
  uint8_t closure_mask;  // bit 0 closed in u, bit 1 closed in v
  uint8_t joined_mask;
  uint8_t border_flags;
  int prefer_interior;
  int state;  // 1 refining, 2 refined with a split root, else 0
  FctCellCallbacks *callbacks;
  void *user;
};

// Decision bytes.
constexpr int FCT_CELL_LEAF = 0x10;
constexpr int FCT_CELL_SPLIT_U = 0x15;
constexpr int FCT_CELL_SPLIT_V = 0x1A;
constexpr int FCT_CELL_SPLIT_FOUR = 0x1F;
// Refinement makes no cell deeper than this in either direction: a decision callback that
// always splits still ends.
constexpr int k_fct_max_cell_level = 30;

extern int g_fct_cell_prefer_interior;
extern int g_fct_cell_forced;  // set while a split forced by balancing runs
extern int32_t g_fct_live_cell_vertices;
extern int32_t g_fct_live_cell_edges;
extern int32_t g_fct_live_cells;
extern int32_t g_fct_double_releases;  // releases of an element already released

int fct_cells_module_init();
int fct_cells_module_term();

// Records (allocation is counted in the live counts); null when a pool is exhausted.
FctCellVertex *fct_cell_vertex_alloc();
FctCellVertex *fct_cell_vertex_new(void *item);
FctCellEdge *fct_cell_edge_alloc();
FctCell *fct_cell_alloc();

FctCell *fct_cell_tree_new(void *const items[4]);
int fct_cells_refine(FctCell *cell, int balance_mode, FctCellDecide decide, FctSplitPoint split_point,
                     FctAfterSplit after_split);
int fct_cells_destroy(FctCell *cell, FctItemRelease item_release, FctOwnerRelease owner_release);
FctCellEdge *fct_cell_border_edge(FctCell *cell, int side);
void fct_cells_visit(FctCell *cell, void (*visit)(FctCell *cell));

void fct_cells_match_borders(FctCell *root, FctItemShare share);
void fct_cells_collapse_borders(FctCell *root, int mask, FctItemShare share);
void fct_cells_walk_border_vertices(FctCell *root, int mask, FctItemVisit visit);

// Accessors.
int fct_cell_set_closure(FctCell *root, int mask);
int fct_cell_closure(const FctCell *cell);
void fct_cell_set_border_flags(FctCell *root, int flags);
int fct_cell_border_flags_on(const FctCell *cell, int *out_flags);
void fct_cell_set_prefer_interior(FctCell *cell, int value);
int fct_cell_prefer_interior(const FctCell *cell);
int fct_cell_set_callbacks(FctCell *cell, FctCellCallbacks *callbacks);
FctCellCallbacks *fct_cell_callbacks(const FctCell *cell);
void fct_cell_set_user(FctCell *cell, void *user);
void *fct_cell_user(const FctCell *cell);
void fct_cell_set_owner(FctCell *cell, void *owner);
void *fct_cell_owner(const FctCell *cell);
FctCell *fct_cell_root(const FctCell *cell);
int fct_cell_child_count(const FctCell *cell);
int fct_cell_decision(const FctCell *cell);
int fct_cell_u_level(const FctCell *cell);
int fct_cell_v_level(const FctCell *cell);
int fct_cell_level(const FctCell *cell);
int fct_cell_is_root(const FctCell *cell);
int fct_cell_is_leaf(const FctCell *cell);

void fct_cell_corner_items(const FctCell *cell, void *out[4]);
// During refinement: the item at the midpoint of the cell's side or its centre. The item is made
// once by the refinement's split point and is the one a later split uses. Null outside
// refinement or when the split point gives nothing.
void *fct_cell_side_mid_item(FctCell *cell, int side);
void *fct_cell_centre_item(FctCell *cell);
int fct_cell_edge_midpoints(const FctCell *cell, void *out[4]);
// During refinement: the leaf halves of the cell's four sides, in order, as their end items and
// their midpoint's item (made and kept as a side's midpoint is); at most capacity, the count
// returned.
int fct_cell_side_chords(FctCell *cell, int capacity, void *(*out)[3]);
// During refinement, for a cell decided a leaf: its centre's item, and the midpoint items of its
// unsplit sides that no undecided cell shares, go to release; a later decision that asks for
// one has it made again.
void fct_cell_release_measures(FctCell *cell, FctItemRelease release);
void fct_cell_border_items(const FctCell *cell, int side, int *in_out_capacity, void **out_items);
int fct_cell_edge_on_border(const FctCell *cell, int side);
int fct_cell_border_mask(const FctCell *cell);
int fct_cell_touches_border(const FctCell *cell);
// Brings the facing borders of neighbouring trees (each with a complete callbacks record) to the
// same vertices, as closed borders are matched.
void fct_cells_match_neighbours(FctCell *cell, FctCell *below, FctCell *right, FctCell *above, FctCell *left);
int fct_cells_join(FctCell *a, FctCell *b, int direction, FctItemShare merge);
// Walking about a vertex counter-clockwise over leaf cells. A position is a leaf cell with a side
// that meets the vertex at the start (end 0) or the end (end 1) of the side's portion there, taken
// so that the cell lies to the left of the ray from the vertex along that side: (0, 0) at c0,
// (1, 0) at c1, (2, 1) at c2, (3, 1) at c3, or either portion's ray of a side the vertex lies in.
// Next gives the position in the following cell (1), or 0 at the border of the tree.
int fct_cell_next_round_vertex(FctCellVertex *vertex, FctCell **cell, int *side, int *end);
// From a position at a corner of the cell, visits each cell met until visit returns nonzero
// (result 1), the walk comes back to its first position or finds no next cell (0).
int fct_cell_walk_round_vertex(FctCell **cell, int *side, int *end, int (*visit)(FctCell *cell));
