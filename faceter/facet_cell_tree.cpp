/*
 * Builds and refines a tree of rectangular cells that share edges with their neighbours.
 * fct_cells_refine queues the leaves and drain_queue asks the decide callback about each; a split
 * divides edges, queues the leaves beside them and lets balance force coarser neighbours to split.
 * Closed borders are then matched and the queue drained again, up to a round limit. Cells, edges
 * and vertices are pool records with use counts, and a divided edge is the root of a tree of
 * halves. Pools, queue and callbacks are module state, so fct_cells_module_init comes first and
 * refinements cannot nest.
 */
#include "faceter/facet_cell_tree.h"

#include <initializer_list>
#include <vector>

#include "faceter/facet_pool.h"

// The default that fct_cell_tree_new copies into a new tree; a later change does not reach trees
// already made.
int g_fct_cell_prefer_interior = 1;
// Set to 1 around the decide and after_split calls for a cell that balance makes split, so that a
// callback can tell this from an ordinary decision.
int g_fct_cell_forced = 0;
int32_t g_fct_live_cell_vertices = 0;
int32_t g_fct_live_cell_edges = 0;
int32_t g_fct_live_cells = 0;
int32_t g_fct_double_releases = 0;

namespace {

constexpr uint32_t k_vertex_pool_tag = 0x46435654;  // "FCVT"
constexpr uint32_t k_edge_pool_tag = 0x46434544;    // "FCED"
constexpr uint32_t k_cell_pool_tag = 0x4643454c;    // "FCEL"
constexpr uint32_t k_tree_pool_tag = 0x46435452;    // "FCTR"
// A use count of 255 marks a freed record. The hold functions stop at 254, so counting up cannot
// reach the mark.
constexpr uint8_t k_released = 255;
// Set on a vertex whose item belongs to its partner on the opposite closed border; release_vertex
// then leaves the item to that partner.
constexpr uint8_t k_item_not_owned = 1;

FacetPool *g_vertex_pool = nullptr;
FacetPool *g_edge_pool = nullptr;
FacetPool *g_cell_pool = nullptr;
FacetPool *g_tree_pool = nullptr;
bool g_started = false;
bool g_refining = false;
// How deep in a neighbour's side a newly divided edge must lie before balance acts on that
// neighbour. At 1, dividing the whole side is accepted but dividing one of its halves is not; 0
// reacts to both, and a negative value records nothing to balance.
int g_balance_threshold = 1;
// Set for the length of fct_cells_destroy. At other times both are null, and a release gives back
// records without touching items or owners.
FctItemRelease g_item_release = nullptr;
FctOwnerRelease g_owner_release = nullptr;

// The callbacks of the refinement under way.
FctCellCallbacks *g_callbacks = nullptr;

// Leaves waiting for their decision, first in first out: a refinement stopped early has decided
// every cell of the coarser levels, so what it leaves is even over the rectangle.
std::vector<FctCell *> g_queue;
size_t g_queue_head = 0;

void enqueue(FctCell *c) {
  // A decision of 0 keeps a leaf out of the queue, and the queued mark stops a cell from waiting
  // twice when several of its sides are divided. Outside a refinement nothing is queued, so
  // midpoints added then leave no work behind.
  if (!g_refining || c == nullptr || c->child_count != 0 || c->decision == 0 || c->queued != 0) return;
  c->queued = 1;
  g_queue.push_back(c);
}

void release_item(void *item) {
  if (g_item_release != nullptr && item != nullptr) g_item_release(item);
}

void hold_vertex(FctCellVertex *v) {
  if (v != nullptr && v->use_count < k_released - 1) v->use_count += 1;
}
void hold_cell(FctCell *c) {
  if (c != nullptr && c->use_count < k_released - 1) c->use_count += 1;
}
void hold_edge(FctCellEdge *e) {
  if (e != nullptr && e->use_count < k_released - 1) e->use_count += 1;
}

// The last use frees the record, and so does a release at count 0, which is how an object that
// nobody came to hold is dropped. The mark is written before the free, so that a further release
// that still finds it is only counted. release_cell and release_edge follow the same steps.
void release_vertex(FctCellVertex *v) {
  if (v == nullptr) return;
  if (v->use_count == k_released) {
    g_fct_double_releases += 1;
    return;
  }
  if (v->use_count > 1) {
    v->use_count -= 1;
    return;
  }
  v->use_count = k_released;
  if (g_item_release != nullptr && (v->flags & k_item_not_owned) == 0 && v->item != nullptr)
    g_item_release(v->item);
  fct_pool_free(g_vertex_pool, v);
  g_fct_live_cell_vertices -= 1;
}

void release_cell(FctCell *c) {
  if (c == nullptr) return;
  if (c->use_count == k_released) {
    g_fct_double_releases += 1;
    return;
  }
  if (c->use_count > 1) {
    c->use_count -= 1;
    return;
  }
  c->use_count = k_released;
  if (g_owner_release != nullptr && c->owner != nullptr) g_owner_release(c->owner);
  release_item(c->centre_item);
  fct_pool_free(g_cell_pool, c);
  g_fct_live_cells -= 1;
}

// An edge has one use of each half, of both end vertices and of the cells on its two sides.
// Freeing it gives all of them back, so dropping the root edge of a side can take its whole tree
// of halves with it.
void release_edge(FctCellEdge *e) {
  if (e == nullptr) return;
  if (e->use_count == k_released) {
    g_fct_double_releases += 1;
    return;
  }
  if (e->use_count > 1) {
    e->use_count -= 1;
    return;
  }
  e->use_count = k_released;
  release_edge(e->first_half);
  release_edge(e->second_half);
  release_item(e->mid_item);
  release_vertex(e->start);
  release_vertex(e->end);
  release_cell(e->left);
  release_cell(e->right);
  fct_pool_free(g_edge_pool, e);
  g_fct_live_cell_edges -= 1;
}

// The new edge has a count of 0, so whoever stores it must call hold_edge. A null cell is accepted
// and means that the edge lies on the border of the tree.
FctCellEdge *edge_new(FctCellVertex *start, FctCellVertex *end, FctCell *left, FctCell *right) {
  FctCellEdge *e = fct_cell_edge_alloc();
  if (e == nullptr) return nullptr;
  e->start = start;
  e->end = end;
  e->left = left;
  e->right = right;
  hold_vertex(start);
  hold_vertex(end);
  hold_cell(left);
  hold_cell(right);
  return e;
}

// Which side of its edges a cell's side i lies on: the left for sides 0 and 1.
bool cell_is_left_of(int side) { return side == 0 || side == 1; }

// Edges run towards larger u or v whichever cell uses them: bottom and top left to right, left and
// right upwards. A cell is therefore on the left of its bottom and right sides and on the right of
// its top and left sides. facing is the slot for the cell itself, across the one for its
// neighbour.
FctCell *&facing(FctCellEdge *e, int side) { return cell_is_left_of(side) ? e->left : e->right; }
FctCell *&across(FctCellEdge *e, int side) { return cell_is_left_of(side) ? e->right : e->left; }

// Every reference to `from` on the cell's side of the edge tree names `to` instead.
void replace_cell(FctCellEdge *e, int side, FctCell *from, FctCell *to, int depth = 0) {
  if (e == nullptr || depth > 2 * k_fct_max_cell_level + 4) return;
  FctCell *&slot = facing(e, side);
  // A slot that names some other cell, such as a descendant, stays as it is, but the walk still
  // goes on to the halves below it.
  if (slot == from) {
    slot = to;
    hold_cell(to);
    release_cell(from);
  }
  replace_cell(e->first_half, side, from, to, depth + 1);
  replace_cell(e->second_half, side, from, to, depth + 1);
}

// Every reference on the cell's side of the edge tree names the cell.
void reclaim_side(FctCellEdge *e, int side, FctCell *cell, int depth = 0) {
  if (e == nullptr || depth > 2 * k_fct_max_cell_level + 4) return;
  FctCell *&slot = facing(e, side);
  if (slot != cell) {
    FctCell *old = slot;
    slot = cell;
    hold_cell(cell);
    release_cell(old);
  }
  reclaim_side(e->first_half, side, cell, depth + 1);
  reclaim_side(e->second_half, side, cell, depth + 1);
}

// Adds the child's use of the edge and puts the child in the parent's place on that side of its
// whole tree of halves; names on the far side stay. The parent keeps its own use, which split_u
// and split_v drop later for the sides they hand on whole.
void give_side(FctCell *child, int side, FctCellEdge *e, FctCell *parent) {
  child->edges[side] = e;
  hold_edge(e);
  replace_cell(e, side, parent, child);
}

FctCell *cell_new(FctCell *parent, int du, int dv) {
  FctCell *c = fct_cell_alloc();
  if (c == nullptr) return nullptr;
  c->tree = parent->tree;
  c->parent = parent;
  c->u_level = static_cast<uint8_t>(parent->u_level + du);
  c->v_level = static_cast<uint8_t>(parent->v_level + dv);
  // Unlike vertices and edges, which start at 0, a child starts with the use of the slot it will
  // fill. Edges that name the cell add theirs on top.
  c->use_count = 1;  // the parent's
  return c;
}

// Sides whose new midpoints wait for balancing, per split.
struct Pending {
  // One decision fills at most four entries: a split in four divides four sides, and a three-way
  // split makes two cuts of two sides each.
  FctCell *cell[8];
  int side[8];
  int count = 0;
};

// The midpoint vertex of the edge, made when the edge is not yet split. Null when a pool or
// the split-point callback gives nothing.
FctCellVertex *edge_midpoint(FctCell *cell, int side, FctCellEdge *e, Pending *pending) {
  // The neighbour may have divided this edge already. Taking its vertex makes both cells meet at
  // one point, and nothing new needs queueing or balancing.
  if (e->first_half != nullptr) return e->first_half->end;
  // An item measured earlier by edge_mid_item is used in place of a second split_point call. It is
  // cleared from the edge once the vertex has it, so that one record owns it.
  void *item = e->mid_item != nullptr ? e->mid_item : g_callbacks->split_point(e->start->item, e->end->item);
  FctCellVertex *mid = fct_cell_vertex_new(item);
  if (mid == nullptr) return nullptr;
  e->mid_item = nullptr;
  // Both halves take over the cells on both sides, so a half goes on naming an undivided neighbour
  // until that neighbour splits too. This is how balance finds a coarser cell across a small edge.
  FctCellEdge *first = edge_new(e->start, mid, e->left, e->right);
  FctCellEdge *second = edge_new(mid, e->end, e->left, e->right);
  if (first == nullptr || second == nullptr) {
    release_edge(first);
    release_edge(second);
    return nullptr;
  }
  hold_edge(first);
  hold_edge(second);
  e->first_half = first;
  e->second_half = second;
  // The leaves on both sides emit the new vertex: their pieces change, so they are decided again.
  enqueue(e->left);
  enqueue(e->right);
  if (g_balance_threshold >= 0 && e->left != nullptr && e->right != nullptr && pending != nullptr &&
      pending->count < 8) {
    pending->cell[pending->count] = cell;
    pending->side[pending->count] = side;
    pending->count += 1;
  }
  return mid;
}

int decide_split(FctCell *cell, FctCell *parent, int forced_side);

// Depth of edge e inside the edge tree rooted at root: 0 for the root itself, -1 when absent.
int edge_depth(const FctCellEdge *root, const FctCellEdge *e, int depth = 0) {
  if (root == nullptr || depth > 2 * k_fct_max_cell_level + 4) return -1;
  if (root == e) return depth;
  const int a = edge_depth(root->first_half, e, depth + 1);
  if (a >= 0) return a;
  return edge_depth(root->second_half, e, depth + 1);
}

// Example with a threshold of 1: a neighbour's side has two halves, and the cell on the first half
// has just divided it. That half is at depth 1 in the neighbour's side, so the neighbour is
// decided with this side forced. Its split records edges of its own and balances them in turn, so
// one split can spread through several coarser cells.
void balance(Pending *pending) {
  for (int i = 0; i < pending->count; ++i) {
    FctCell *cell = pending->cell[i];
    const int side = pending->side[i];
    FctCellEdge *e = fct_cell_border_edge(cell, side);
    if (e == nullptr) continue;
    FctCell *neighbour = across(e, side);
    // A decision of 0 is a refusal to be split. The half that split_three retires has it as well,
    // so it is passed over here.
    if (neighbour == nullptr || neighbour->decision == 0) continue;
    const int opposite = (side + 2) % 4;
    const int depth = edge_depth(fct_cell_border_edge(neighbour, opposite), e);
    if (depth >= g_balance_threshold && neighbour->child_count == 0)
      decide_split(neighbour, neighbour->parent, opposite);
  }
}

bool has_both_sides(FctCell *cell, int side) {
  const FctCellEdge *e = fct_cell_border_edge(cell, side);
  return e != nullptr && e->left != nullptr && e->right != nullptr;
}

// The low four bits flag the sides to divide, bit i for side i. An opposite pair, three sides or
// all four can be cut as they are and pass unchanged; a single side or an adjacent pair needs
// more. With prefer_interior the added sides are, where possible, ones shared with another cell,
// so that no new vertex lands on a border. Without it the side opposite the lowest flagged one is
// added.
int complete_decision(FctCell *cell, int d) {
  int flagged = d & 0x0F;
  if (flagged == 0 || flagged == 0x0F || flagged == 0x05 || flagged == 0x0A ||
      __builtin_popcount(flagged) == 3)
    return d;
  int p = 0;
  while (((flagged >> p) & 1) == 0) ++p;
  auto bit = [](int side) { return 1 << ((side + 4) % 4); };
  const int opposite = (p + 2) % 4;
  if (!cell->tree->prefer_interior) return d | bit(opposite);
  // Sides 3 and 0 are adjacent across the wrap. Starting from 3 makes this pair read p, p + 1 like
  // the other three.
  if (p == 0 && (flagged & 0x08) != 0) p = 3;
  const int opp = (p + 2) % 4;
  if ((flagged & bit(p + 1)) != 0) {
    if (has_both_sides(cell, opp)) return d | bit(opp);
    if (has_both_sides(cell, (p + 3) % 4)) return d | bit(p + 3);
    return d | bit(opp);
  }
  if (has_both_sides(cell, opp)) return d | bit(opp);
  // Example: only the bottom is flagged, the top is on a border, and left and right are shared.
  // Bits 1, 8 and 2 make 11, the low bits of 27: a cut in v, then the bottom half in u, with the
  // top left whole.
  if (has_both_sides(cell, (p + 3) % 4) && has_both_sides(cell, (p + 1) % 4))
    return d | bit(p + 3) | bit(p + 1);
  return d | bit(opp);
}

// Cuts the cell into a left and a right child. Bottom and top are divided and stay in the parent's
// slots while their halves go to the children; left and right pass whole to one child each. On
// false the cell is still a leaf, but midpoints already made stay on its sides.
bool split_u(FctCell *cell, Pending *pending) {
  FctCellEdge *bottom = cell->edges[0], *right = cell->edges[1], *top = cell->edges[2],
              *left = cell->edges[3];
  if (bottom == nullptr || right == nullptr || top == nullptr || left == nullptr) return false;
  FctCellVertex *mb = edge_midpoint(cell, 0, bottom, pending);
  FctCellVertex *mt = edge_midpoint(cell, 2, top, pending);
  if (mb == nullptr || mt == nullptr) return false;
  FctCell *l = cell_new(cell, 1, 0), *r = cell_new(cell, 1, 0);
  FctCellEdge *inner = l != nullptr && r != nullptr ? edge_new(mb, mt, l, r) : nullptr;
  if (inner == nullptr) {
    release_cell(l);
    release_cell(r);
    return false;
  }
  inner->mid_item = cell->centre_item;  // the inner edge runs through the centre
  // The inner edge has the centre item now and will use it as its midpoint if it is divided later;
  // clearing it here leaves the item with one owner.
  cell->centre_item = nullptr;
  give_side(l, 0, bottom->first_half, cell);
  give_side(r, 0, bottom->second_half, cell);
  give_side(l, 2, top->first_half, cell);
  give_side(r, 2, top->second_half, cell);
  l->edges[1] = inner;
  r->edges[3] = inner;
  hold_edge(inner);
  hold_edge(inner);
  // The parent hands its left and right sides on whole.
  give_side(l, 3, left, cell);
  give_side(r, 1, right, cell);
  // The children hold these edges by now, so dropping the parent's uses cannot free them. The null
  // slots tell fct_cell_border_edge to look for these sides in the children.
  release_edge(left);
  release_edge(right);
  cell->edges[3] = cell->edges[1] = nullptr;
  cell->children[0] = l;
  cell->children[1] = r;
  cell->child_count = 2;
  cell->decision = FCT_CELL_SPLIT_U;
  return true;
}

bool split_v(FctCell *cell, Pending *pending) {
  FctCellEdge *bottom = cell->edges[0], *right = cell->edges[1], *top = cell->edges[2],
              *left = cell->edges[3];
  if (bottom == nullptr || right == nullptr || top == nullptr || left == nullptr) return false;
  FctCellVertex *mr = edge_midpoint(cell, 1, right, pending);
  FctCellVertex *ml = edge_midpoint(cell, 3, left, pending);
  if (mr == nullptr || ml == nullptr) return false;
  FctCell *b = cell_new(cell, 0, 1), *t = cell_new(cell, 0, 1);
  // The inner edge runs from left to right, so the top child is on its left and the bottom child
  // on its right. That agrees with its being side 0 of the top child and side 2 of the bottom one.
  FctCellEdge *inner = b != nullptr && t != nullptr ? edge_new(ml, mr, t, b) : nullptr;
  if (inner == nullptr) {
    release_cell(b);
    release_cell(t);
    return false;
  }
  inner->mid_item = cell->centre_item;
  cell->centre_item = nullptr;
  give_side(b, 1, right->first_half, cell);
  give_side(t, 1, right->second_half, cell);
  give_side(b, 3, left->first_half, cell);
  give_side(t, 3, left->second_half, cell);
  b->edges[2] = inner;
  t->edges[0] = inner;
  hold_edge(inner);
  hold_edge(inner);
  give_side(b, 0, bottom, cell);
  give_side(t, 2, top, cell);
  release_edge(bottom);
  release_edge(top);
  cell->edges[0] = cell->edges[2] = nullptr;
  cell->children[0] = b;
  cell->children[1] = t;
  cell->child_count = 2;
  cell->decision = FCT_CELL_SPLIT_V;
  return true;
}

bool split_four(FctCell *cell, Pending *pending) {
  // All four sides are divided and stay in the parent's slots, so fct_cell_border_edge finds them
  // without going down to a child.
  FctCellEdge *e[4] = {cell->edges[0], cell->edges[1], cell->edges[2], cell->edges[3]};
  for (FctCellEdge *x : e)
    if (x == nullptr) return false;
  FctCellVertex *m[4];
  for (int i = 0; i < 4; ++i) {
    m[i] = edge_midpoint(cell, i, e[i], pending);
    if (m[i] == nullptr) return false;
  }
  // The centre is made from the bottom and top midpoints, the same two points that
  // fct_cell_centre_item uses, so it does not matter whether it was measured before the split.
  void *centre_item =
      cell->centre_item != nullptr ? cell->centre_item : g_callbacks->split_point(m[0]->item, m[2]->item);
  FctCellVertex *centre = fct_cell_vertex_new(centre_item);
  if (centre == nullptr) return false;
  cell->centre_item = nullptr;
  FctCell *bl = cell_new(cell, 1, 1), *br = cell_new(cell, 1, 1), *tr = cell_new(cell, 1, 1),
          *tl = cell_new(cell, 1, 1);
  if (bl == nullptr || br == nullptr || tr == nullptr || tl == nullptr) {
    release_cell(bl);
    release_cell(br);
    release_cell(tr);
    release_cell(tl);
    release_vertex(centre);
    return false;
  }
  // The names say where each edge lies from the centre, not which way it runs: down goes from the
  // bottom midpoint up to the centre, with bl on its left and br on its right. Each of the two
  // cells beside an inner edge takes a use of it through set.
  FctCellEdge *down = edge_new(m[0], centre, bl, br);
  FctCellEdge *rightward = edge_new(centre, m[1], tr, br);
  FctCellEdge *up = edge_new(centre, m[2], tl, tr);
  FctCellEdge *leftward = edge_new(m[3], centre, tl, bl);
  give_side(bl, 0, e[0]->first_half, cell);
  give_side(br, 0, e[0]->second_half, cell);
  give_side(br, 1, e[1]->first_half, cell);
  give_side(tr, 1, e[1]->second_half, cell);
  give_side(tl, 2, e[2]->first_half, cell);
  give_side(tr, 2, e[2]->second_half, cell);
  give_side(bl, 3, e[3]->first_half, cell);
  give_side(tl, 3, e[3]->second_half, cell);
  auto set = [](FctCell *c, int side, FctCellEdge *x) {
    c->edges[side] = x;
    hold_edge(x);
  };
  set(bl, 1, down);
  set(br, 3, down);
  set(br, 2, rightward);
  set(tr, 0, rightward);
  set(tl, 1, up);
  set(tr, 3, up);
  set(tl, 0, leftward);
  set(bl, 2, leftward);
  cell->children[0] = bl;
  cell->children[1] = br;
  cell->children[2] = tr;
  cell->children[3] = tl;
  cell->child_count = 4;
  cell->decision = FCT_CELL_SPLIT_FOUR;
  return true;
}

bool split_three(FctCell *cell, int d, Pending *pending) {
  // 27, 30: in v, then the bottom or top child in u; 29, 23: in u, then the left or right
  // child in v.
  const bool first_v = d == 27 || d == 30;
  // The low bits of the code are the sides that end up divided. 27 has bits 0, 1 and 3: the cut in
  // v divides right and left, and cutting the bottom half in u divides the bottom. The second cut
  // also divides the inner edge, so the child left whole gets a midpoint there.
  if (!(first_v ? split_v(cell, pending) : split_u(cell, pending))) return false;
  const int split_index = (d == 27 || d == 29) ? 0 : 1;
  FctCell *half = cell->children[split_index];
  if (!(first_v ? split_u(half, pending) : split_v(half, pending))) {
    // The first cut stands, so the cell remains a complete split in two and the caller goes on
    // with that.
    cell->decision = first_v ? FCT_CELL_SPLIT_V : FCT_CELL_SPLIT_U;
    return true;
  }
  FctCell *g0 = half->children[0], *g1 = half->children[1];
  FctCell *other = cell->children[1 - split_index];
  // The half gives up its children but keeps its edge slots, through which fct_cell_border_edge
  // still finds one side of the cell. Its decision of 0 keeps it from being queued or forced.
  half->children[0] = half->children[1] = nullptr;
  half->child_count = 0;
  half->decision = 0;
  g0->parent = g1->parent = cell;
  // The order of the decision table.
  if (d == 27) {
    // All four orders run counter-clockwise from the bottom left; here bottom left, bottom right,
    // top.
    cell->children[0] = g0, cell->children[1] = g1, cell->children[2] = other;
  } else if (d == 30) {
    cell->children[0] = other, cell->children[1] = g1, cell->children[2] = g0;
  } else if (d == 29) {
    cell->children[0] = g0, cell->children[1] = other, cell->children[2] = g1;
  } else {
    cell->children[0] = other, cell->children[1] = g0, cell->children[2] = g1;
  }
  // The split half's use by its parent passes to the grandchildren's new parent; the half stays
  // in the fourth slot so that it is released with the tree.
  hold_cell(g0);
  hold_cell(g1);
  release_cell(g0);
  release_cell(g1);
  cell->children[3] = half;
  cell->child_count = 3;
  cell->decision = static_cast<uint8_t>(d);
  return true;
}

bool split_by_decision(FctCell *cell, int d, Pending *pending) {
  switch (d) {
    case FCT_CELL_SPLIT_U:
      return split_u(cell, pending);
    case FCT_CELL_SPLIT_V:
      return split_v(cell, pending);
    case 23:
    case 27:
    case 29:
    case 30:
      return split_three(cell, d, pending);
    default:
      // Any other code, all four side bits among them, cuts the cell in four.
      return split_four(cell, pending);
  }
}

// Every cell a split makes is decided, whichever step split its parent.
int split_cell(FctCell *cell, int d, Pending *pending) {
  if (!split_by_decision(cell, d, pending)) return 0;
  // With three children the loop ends before slot 3, where the retired half is kept.
  const int count = cell->child_count > 3 ? 4 : cell->child_count;
  for (int i = 0; i < count; ++i) enqueue(cell->children[i]);
  return 1;
}

// Asks decide about one leaf and carries out the answer. 0 closes the leaf to further decisions;
// FCT_CELL_LEAF alone leaves it whole but open; side bits without FCT_CELL_LEAF only put midpoints
// on those sides; side bits with it split the cell. Returns 1 after the last two, and 0 when the
// leaf stays as it is or the split fails.
int decide_split(FctCell *cell, FctCell *parent, int forced_side) {
  const bool forced = forced_side >= 0;
  g_fct_cell_forced = forced ? 1 : 0;
  int d = g_callbacks->decide(cell, parent) & 0xFF;
  // A forced cell is split even if decide answered with a plain leaf, though an answer of 0 still
  // refuses. Forced side 1 sets bit 2; if complete_decision then adds side 3, bit 8, the sum of 10
  // is a cut in v.
  if (forced && d != 0) d |= (1 << forced_side) | FCT_CELL_LEAF;
  g_fct_cell_forced = 0;
  // At the level limit an ordinary decision can no longer divide anything, but a split forced by a
  // finer neighbour still goes through.
  if (cell->u_level >= k_fct_max_cell_level || cell->v_level >= k_fct_max_cell_level) {
    if (!forced && d != 0) d = FCT_CELL_LEAF;
  }
  Pending pending;
  if ((d & FCT_CELL_LEAF) == 0) {
    if (d == 0) {
      cell->child_count = 0;
      cell->decision = 0;
      return 0;
    }
    cell->decision = static_cast<uint8_t>(d);
    for (int side = 0; side < 4; ++side) {
      if ((d & (1 << side)) == 0) continue;
      FctCellEdge *e = fct_cell_border_edge(cell, side);
      if (e != nullptr) edge_midpoint(cell, side, e, &pending);
    }
    balance(&pending);
    return 1;
  }
  if (d == FCT_CELL_LEAF) {
    cell->decision = FCT_CELL_LEAF;
    return 0;
  }
  d = complete_decision(cell, d);
  if (!split_cell(cell, d, &pending)) return 0;
  // The callback runs before balance, so it hears of this split before those that it sets off in
  // neighbours.
  if (g_callbacks->after_split != nullptr) {
    g_fct_cell_forced = forced ? 1 : 0;
    g_callbacks->after_split(cell, cell->children, cell->decision);
    g_fct_cell_forced = 0;
  }
  balance(&pending);
  return 1;
}

// Decides every waiting leaf; a cell split after it was queued is passed over.
void drain_queue() {
  // Deciding a cell appends to the vector being read, so the loop goes by index and asks for the
  // size afresh. The queued mark is cleared before the decision, which lets a later midpoint on a
  // side queue the same cell again.
  while (g_queue_head < g_queue.size()) {
    FctCell *cell = g_queue[g_queue_head++];
    cell->queued = 0;
    if (cell->child_count == 0 && cell->decision != 0) decide_split(cell, cell->parent, -1);
  }
  g_queue.clear();
  g_queue_head = 0;
}

// The leaves under the cell wait for their decision.
void enqueue_leaves(FctCell *cell, int depth) {
  if (cell == nullptr || depth > 4 * k_fct_max_cell_level) return;
  if (cell->child_count == 0) {
    enqueue(cell);
    return;
  }
  const int count = cell->child_count > 3 ? 4 : cell->child_count;
  for (int i = 0; i < count; ++i) enqueue_leaves(cell->children[i], depth + 1);
}

// Brings two border edge trees to the same vertices: where only one side is split, the other
// gets a midpoint (or its cell is split across it when the split side runs deep enough).
void match_edges(FctCellEdge *a, int side_a, FctCellEdge *b, int side_b, int depth) {
  if (a == nullptr || b == nullptr || depth > 2 * k_fct_max_cell_level) return;
  const bool a_split = a->first_half != nullptr, b_split = b->first_half != nullptr;
  if (a_split != b_split) {
    FctCellEdge *split = a_split ? a : b;
    FctCellEdge *plain = a_split ? b : a;
    const int plain_side = a_split ? side_b : side_a;
    FctCell *cell = facing(plain, plain_side);
    // The plain side's own tree makes its new items.
    FctCellCallbacks *saved = g_callbacks;
    if (cell != nullptr && cell->tree->callbacks != nullptr && cell->tree->callbacks->split_point != nullptr)
      g_callbacks = cell->tree->callbacks;
    // The split side is deep when one of its halves is divided again. A single midpoint would
    // leave the plain side's leaf facing two levels of division, so the leaf itself is cut, in u
    // for a bottom or top side and in v for the others, and that cut divides the plain side.
    const bool deep =
        g_balance_threshold >= 0 && (g_balance_threshold == 0 || split->first_half->first_half != nullptr ||
                                     split->second_half->first_half != nullptr);
    if (deep && cell != nullptr && cell->child_count == 0) {
      Pending pending;
      const int d = (plain_side == 0 || plain_side == 2) ? FCT_CELL_SPLIT_U : FCT_CELL_SPLIT_V;
      if (split_cell(cell, d, &pending) && g_callbacks->after_split != nullptr)
        g_callbacks->after_split(cell, cell->children, cell->decision);
      balance(&pending);
    }
    // Reached still whole when no cut was called for or the cut failed. Once both sides have a
    // midpoint, their halves are compared pair by pair below.
    if (plain->first_half == nullptr) edge_midpoint(cell, plain_side, plain, nullptr);
    g_callbacks = saved;
  }
  if (a->first_half == nullptr || b->first_half == nullptr) return;
  match_edges(a->first_half, side_a, b->first_half, side_b, depth + 1);
  match_edges(a->second_half, side_a, b->second_half, side_b, depth + 1);
}

void match_closed(FctCell *root) {
  const uint8_t mask = root->tree->closure_mask;
  // Each match can split cells whose sides lie on the other border: repeat until both agree,
  // bounded by the depth a border can reach.
  for (int round = 0; round < 2 * k_fct_max_cell_level; ++round) {
    // Dividing an edge makes two new edge records, so an unchanged count after the matching means
    // that nothing was divided and the borders need no further round.
    const int before = g_fct_live_cell_edges;
    if ((mask & 1) != 0) match_edges(fct_cell_border_edge(root, 1), 1, fct_cell_border_edge(root, 3), 3, 0);
    if ((mask & 2) != 0) match_edges(fct_cell_border_edge(root, 0), 0, fct_cell_border_edge(root, 2), 2, 0);
    if (g_fct_live_cell_edges == before) break;
  }
}

// Goes through all four child slots whatever child_count says, because slot 3 may hold the half
// retired by a three-way split. The cell's own use is dropped last: the edges released before it
// hold the cell too, and without that use the record could go while the loop still reads it.
void destroy_cell(FctCell *cell, int depth) {
  if (cell == nullptr || depth > 4 * k_fct_max_cell_level) return;
  for (int i = 0; i < 4; ++i) {
    if (cell->children[i] != nullptr) {
      destroy_cell(cell->children[i], depth + 1);
      cell->children[i] = nullptr;
    }
  }
  cell->child_count = 0;
  for (int i = 0; i < 4; ++i) {
    FctCellEdge *e = cell->edges[i];
    cell->edges[i] = nullptr;
    release_edge(e);
  }
  release_cell(cell);  // the parent's (or the tree's) use
}

// The end item of every leaf half of the edge tree, in order, counting past the capacity.
void collect_leaf_items(const FctCellEdge *e, void **out, int capacity, int *count, int depth) {
  if (e == nullptr || depth > 2 * k_fct_max_cell_level) return;
  if (e->first_half == nullptr) {
    if (*count < capacity) out[*count] = e->end->item;
    *count += 1;
    return;
  }
  collect_leaf_items(e->first_half, out, capacity, count, depth + 1);
  collect_leaf_items(e->second_half, out, capacity, count, depth + 1);
}

template <typename Visit>
void for_each_leaf_half(FctCellEdge *e, Visit visit, int depth = 0) {
  if (e == nullptr || depth > 2 * k_fct_max_cell_level) return;
  if (e->first_half == nullptr) {
    visit(e);
    return;
  }
  for_each_leaf_half(e->first_half, visit, depth + 1);
  for_each_leaf_half(e->second_half, visit, depth + 1);
}

// The vertex at the start of every leaf half, and the end.
template <typename Visit>
void for_each_border_vertex(FctCellEdge *e, Visit visit) {
  for_each_leaf_half(e, [&](FctCellEdge *half) { visit(half->start); });
  if (e != nullptr) visit(e->end);
}

}  // namespace

// Makes a pool for each kind of record and resets the counters. A second call returns 0 and
// changes nothing, so calls do not nest: a single fct_cells_module_term ends the module however
// often this was called.
int fct_cells_module_init() {
  if (g_started) return 0;
  g_started = true;
  g_vertex_pool = fct_pool_create(k_vertex_pool_tag, sizeof(FctCellVertex));
  g_edge_pool = fct_pool_create(k_edge_pool_tag, sizeof(FctCellEdge));
  g_cell_pool = fct_pool_create(k_cell_pool_tag, sizeof(FctCell));
  g_tree_pool = fct_pool_create(k_tree_pool_tag, sizeof(FctCellTree));
  g_fct_live_cell_vertices = g_fct_live_cell_edges = g_fct_live_cells = 0;
  g_fct_double_releases = 0;
  g_refining = false;
  return 1;
}

// Trees have to be destroyed before this call, since the release functions return their records
// through the pool pointers cleared here.
int fct_cells_module_term() {
  if (!g_started) return 0;
  g_started = false;
  g_vertex_pool = g_edge_pool = g_cell_pool = g_tree_pool = nullptr;
  return 1;
}

FctCellVertex *fct_cell_vertex_alloc() {
  auto *v = static_cast<FctCellVertex *>(fct_pool_alloc(g_vertex_pool));
  if (v == nullptr) return nullptr;
  v->item = nullptr;
  v->flags = 0;
  // The edges that meet at a vertex are its users, so the count stays 0 until the first edge_new
  // takes hold of it.
  v->use_count = 0;
  g_fct_live_cell_vertices += 1;
  return v;
}

FctCellVertex *fct_cell_vertex_new(void *item) {
  FctCellVertex *v = fct_cell_vertex_alloc();
  if (v != nullptr) v->item = item;
  return v;
}

FctCellEdge *fct_cell_edge_alloc() {
  auto *e = static_cast<FctCellEdge *>(fct_pool_alloc(g_edge_pool));
  if (e == nullptr) return nullptr;
  *e = FctCellEdge{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  g_fct_live_cell_edges += 1;
  return e;
}

FctCell *fct_cell_alloc() {
  auto *c = static_cast<FctCell *>(fct_pool_alloc(g_cell_pool));
  if (c == nullptr) return nullptr;
  *c = FctCell{};
  // A new cell is a leaf still open to a decision: the value is not 0, so enqueue accepts it.
  c->decision = FCT_CELL_LEAF;
  g_fct_live_cells += 1;
  return c;
}

// The four items are the corners, counter-clockwise from the bottom left. The top edge goes from
// corner 3 to corner 2 and the left one from corner 0 to corner 3, to keep all edges running
// towards larger u or v. The outer side of each edge is null, which marks it as border.
FctCell *fct_cell_tree_new(void *const items[4]) {
  FctCell *root = fct_cell_alloc();
  auto *tree = static_cast<FctCellTree *>(fct_pool_alloc(g_tree_pool));
  if (root == nullptr || tree == nullptr) {
    if (root != nullptr) {
      fct_pool_free(g_cell_pool, root);
      g_fct_live_cells -= 1;
    }
    fct_pool_free(g_tree_pool, tree);
    return nullptr;
  }
  *tree = FctCellTree{root, 0, 0, 0, g_fct_cell_prefer_interior, 0, nullptr, nullptr};
  root->tree = tree;
  root->use_count = 1;
  FctCellVertex *v[4] = {};
  for (int i = 0; i < 4; ++i) v[i] = fct_cell_vertex_new(items[i]);
  root->edges[0] = edge_new(v[0], v[1], root, nullptr);
  root->edges[1] = edge_new(v[1], v[2], root, nullptr);
  root->edges[2] = edge_new(v[3], v[2], nullptr, root);
  root->edges[3] = edge_new(v[0], v[3], nullptr, root);
  bool complete = v[0] && v[1] && v[2] && v[3];
  for (FctCellEdge *e : root->edges) {
    hold_edge(e);
    complete = complete && e != nullptr;
  }
  if (!complete) {
    for (FctCellVertex *x : v)
      if (x != nullptr && x->use_count == 0) x->use_count = 1, release_vertex(x);
    fct_cells_destroy(root, nullptr, nullptr);
    return nullptr;
  }
  return root;
}

// Decides the leaves under the cell, then matches the closed borders of the whole tree. Callbacks
// given here stand in for the tree's own during this run, and a null one keeps what the tree has.
// Returns 0 for a null cell, when decide or split_point is missing, and when called from inside a
// refinement, whose queue and callbacks it would disturb.
int fct_cells_refine(FctCell *cell, int balance_mode, FctCellDecide decide, FctSplitPoint split_point,
                     FctAfterSplit after_split) {
  if (cell == nullptr || g_refining) return 0;
  FctCellTree *tree = cell->tree;
  FctCellCallbacks temporary{nullptr, nullptr, nullptr};
  FctCellCallbacks *record = tree->callbacks != nullptr ? tree->callbacks : &temporary;
  const FctCellCallbacks saved = *record;
  if (decide != nullptr) record->decide = decide;
  if (split_point != nullptr) record->split_point = split_point;
  if (after_split != nullptr) record->after_split = after_split;
  if (record->decide == nullptr || record->split_point == nullptr) {
    *record = saved;
    return 0;
  }
  g_refining = true;
  tree->state = 1;
  // A negative mode turns balancing off, 0 makes a neighbour be decided as soon as its side is
  // divided at all, and a positive mode lets that side have one midpoint first.
  g_balance_threshold = balance_mode < 0 ? -1 : (balance_mode == 0 ? 0 : 1);
  g_callbacks = record;
  enqueue_leaves(cell, 0);
  drain_queue();
  // Matching closed borders splits cells and adds midpoints, whose leaves are decided again.
  for (int round = 0; round < 2 * k_fct_max_cell_level; ++round) {
    match_closed(tree->root);
    if (g_queue.empty()) break;
    drain_queue();
  }
  *record = saved;
  g_callbacks = nullptr;
  g_refining = false;
  // The state is 1 during the run, then 2 for a tree that has been split and 0 for a root that is
  // still a leaf.
  tree->state = tree->root->child_count > 0 ? 2 : 0;
  return 1;
}

// On a root this frees the whole tree; on a lower cell it removes the descendants and makes the
// cell an open leaf again; on a leaf below the root it changes nothing. The callbacks hold for
// this call only. The result counts the live cells of all trees together, not of this one alone.
int fct_cells_destroy(FctCell *cell, FctItemRelease item_release, FctOwnerRelease owner_release) {
  if (cell == nullptr) return g_fct_live_cells;
  g_item_release = item_release;
  g_owner_release = owner_release;
  if (cell->parent == nullptr) {
    FctCellTree *tree = cell->tree;
    if (tree != nullptr && tree->root == cell) {
      // The tree record can go first because neither destroy_cell nor the release functions read
      // it.
      fct_pool_free(g_tree_pool, tree);
    }
    destroy_cell(cell, 0);
  } else if (cell->child_count > 0) {
    // The cell takes its sides back from its children first: each side's edge tree names the
    // cell again wherever it named a descendant, so that the cell is a sound leaf afterwards.
    for (int side = 0; side < 4; ++side) {
      FctCellEdge *e = fct_cell_border_edge(cell, side);
      if (e == nullptr) continue;
      if (cell->edges[side] != e) {
        release_edge(cell->edges[side]);
        // The cell takes its own use of the edge before the children go, since theirs may be the
        // last ones. The edge stays divided, so the new leaf still meets its neighbours at the
        // same vertices.
        cell->edges[side] = e;
        hold_edge(e);
      }
      reclaim_side(e, side, cell);
    }
    for (int i = 0; i < 4; ++i) {
      if (cell->children[i] != nullptr) destroy_cell(cell->children[i], 1);
      cell->children[i] = nullptr;
    }
    cell->child_count = 0;
    cell->decision = FCT_CELL_LEAF;
  }
  g_item_release = nullptr;
  g_owner_release = nullptr;
  return g_fct_live_cells;
}

// Finds the root edge of a side. A null slot means that a split passed the side on whole, so the
// search moves to the child that took it: of two children, child 0 has the bottom or left side and
// child 1 the right or top. A side outside 0 to 3 gives null.
FctCellEdge *fct_cell_border_edge(FctCell *cell, int side) {
  if (side < 0 || side > 3) return nullptr;
  for (int guard = 0; cell != nullptr && guard < 4 * k_fct_max_cell_level; ++guard) {
    if (cell->edges[side] != nullptr) return cell->edges[side];
    if (cell->child_count == 2) {
      cell = (side == 0 || side == 3) ? cell->children[0] : cell->children[1];
    } else if (cell->child_count == 3) {
      // The two sides divided by the first cut are still in the cell's own slots. Of the other
      // two, one belongs to the child left whole and the other to the retired half in slot 3. For
      // 23 the right half was cut again, so side 1 is found in slot 3 and side 3 in child 0.
      switch (cell->decision) {
        case 23:
          cell = side == 1 ? cell->children[3] : cell->children[0];
          break;
        case 27:
          cell = side == 0 ? cell->children[3] : cell->children[2];
          break;
        case 29:
          cell = side == 1 ? cell->children[1] : cell->children[3];
          break;
        case 30:
          cell = side == 0 ? cell->children[0] : cell->children[3];
          break;
        default:
          return nullptr;
      }
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

// A cell is visited before its children, and child_count is read after the visit, so children that
// the visit adds or removes are taken into account.
void fct_cells_visit(FctCell *cell, void (*visit)(FctCell *cell)) {
  if (cell == nullptr) return;
  visit(cell);
  const int count = cell->child_count > 3 ? 4 : cell->child_count;
  for (int i = 0; i < count; ++i) fct_cells_visit(cell->children[i], visit);
}

// Gives each pair of vertices on opposite closed borders one common item. Vertices are paired by
// their place in the two trees of halves, so the borders must be divided alike, which match_closed
// works towards. A null result from share leaves that pair as it was.
void fct_cells_match_borders(FctCell *root, FctItemShare share) {
  if (root == nullptr || share == nullptr) return;
  auto pair_up = [&](FctCellEdge *a, FctCellEdge *b) {
    // Walk both trees in parallel; a structural difference ends the walk.
    struct Walk {
      FctItemShare share;
      bool ok = true;
      void shared(FctCellVertex *x, FctCellVertex *y) {
        void *item = share(x->item, y->item);
        if (item == nullptr) return;
        x->item = item;
        y->item = item;
        // Both vertices name the same item now, so one of them must not release it. This falls to
        // the vertex on the right or top border.
        y->flags |= k_item_not_owned;
      }
      void go(FctCellEdge *x, FctCellEdge *y, int depth) {
        if (!ok || x == nullptr || y == nullptr || depth > 2 * k_fct_max_cell_level) return;
        if ((x->first_half == nullptr) != (y->first_half == nullptr)) {
          ok = false;
          return;
        }
        if (x->first_half == nullptr) {
          // Sharing the start is enough here, because the end of one piece is the start of the
          // next. The last end of the border is shared after the walk.
          shared(x->start, y->start);
          return;
        }
        go(x->first_half, y->first_half, depth + 1);
        go(x->second_half, y->second_half, depth + 1);
      }
    } walk{share};
    if (a == nullptr || b == nullptr) return;
    walk.go(a, b, 0);
    walk.shared(a->end, b->end);
  };
  if ((root->tree->closure_mask & 1) != 0)
    pair_up(fct_cell_border_edge(root, 3), fct_cell_border_edge(root, 1));
  if ((root->tree->closure_mask & 2) != 0)
    pair_up(fct_cell_border_edge(root, 0), fct_cell_border_edge(root, 2));
}

// Merges a whole border into one point. share gets the item at the border's start and that of each
// later vertex in turn, and a result that is not null replaces the later vertex's item. Bit i of
// the mask selects side i.
void fct_cells_collapse_borders(FctCell *root, int mask, FctItemShare share) {
  if (root == nullptr || share == nullptr) return;
  for (int side = 0; side < 4; ++side) {
    if ((mask & (1 << side)) == 0) continue;
    FctCellEdge *e = fct_cell_border_edge(root, side);
    if (e == nullptr) continue;
    void *start_item = e->start->item;
    for_each_leaf_half(e, [&](FctCellEdge *half) {
      void *item = share(start_item, half->end->item);
      if (item != nullptr) half->end->item = item;
    });
  }
}

// A corner between two selected sides is visited once for each, with that side's bit, and the
// second visit gets the item that the first one put there.
void fct_cells_walk_border_vertices(FctCell *root, int mask, FctItemVisit visit) {
  if (root == nullptr || visit == nullptr) return;
  for (int side = 0; side < 4; ++side) {
    if ((mask & (1 << side)) == 0) continue;
    for_each_border_vertex(fct_cell_border_edge(root, side), [&](FctCellVertex *v) {
      void *item = visit(v->item, 1 << side);
      if (item != nullptr) v->item = item;
    });
  }
}

void fct_cells_match_neighbours(FctCell *cell, FctCell *below, FctCell *right, FctCell *above,
                                FctCell *left) {
  auto complete = [](const FctCell *c) {
    return c != nullptr && c->tree->callbacks != nullptr && c->tree->callbacks->decide != nullptr &&
           c->tree->callbacks->split_point != nullptr;
  };
  // The trees stay separate and only their divisions are made alike. Both callbacks are required
  // because a new midpoint calls split_point and balancing may call decide. As no refinement is
  // under way, leaves that merely gain a midpoint are not queued to be decided again.
  if (!complete(cell) || g_refining) return;
  g_callbacks = cell->tree->callbacks;
  g_balance_threshold = 1;
  // The neighbour's facing side against the cell's: its top against the cell's bottom, and so on.
  FctCell *neighbours[4] = {below, right, above, left};
  for (int side = 0; side < 4; ++side) {
    FctCell *n = neighbours[side];
    if (!complete(n)) continue;
    const int facing_side = (side + 2) % 4;
    match_edges(fct_cell_border_edge(cell, side), side, fct_cell_border_edge(n, facing_side), facing_side, 0);
  }
  g_callbacks = nullptr;
}

int fct_cell_set_closure(FctCell *root, int mask) {
  if (root == nullptr || root->parent != nullptr) return 0;
  // Bit 1 closes left to right and bit 2 bottom to top. A direction already joined to another cell
  // cannot also be closed. The new mask replaces the old one instead of adding to it.
  if ((root->tree->joined_mask & mask) != 0) return 0;
  root->tree->closure_mask = static_cast<uint8_t>(mask & 3);
  return 1;
}
int fct_cell_closure(const FctCell *cell) { return cell != nullptr ? cell->tree->closure_mask : 0; }
void fct_cell_set_border_flags(FctCell *root, int flags) {
  if (root != nullptr && root->parent == nullptr)
    root->tree->border_flags = static_cast<uint8_t>(flags & 0x0F);
}
// The root reports all flags of the tree, a lower cell those of the borders that it touches. When
// the result is 0, *out_flags is not written.
int fct_cell_border_flags_on(const FctCell *cell, int *out_flags) {
  if (cell == nullptr || cell->tree->border_flags == 0) return 0;
  if (cell->parent == nullptr) {
    *out_flags = cell->tree->border_flags;
    return 1;
  }
  const int common = fct_cell_border_mask(cell) & cell->tree->border_flags;
  if (common == 0) return 0;
  *out_flags = common;
  return 1;
}
void fct_cell_set_prefer_interior(FctCell *cell, int value) {
  if (cell != nullptr) cell->tree->prefer_interior = value;
}
int fct_cell_prefer_interior(const FctCell *cell) {
  return cell != nullptr ? cell->tree->prefer_interior : 0;
}
int fct_cell_set_callbacks(FctCell *cell, FctCellCallbacks *callbacks) {
  if (cell == nullptr) return 0;
  FctCellCallbacks *present = cell->tree->callbacks;
  if (cell->tree->joined_mask != 0 && present != nullptr &&
      (present->decide == nullptr || present->split_point == nullptr))
    return 0;
  // The pointer itself is kept, so the record must live as long as the tree may use it.
  // fct_cells_refine writes its overrides into this record and puts the old values back at the
  // end.
  cell->tree->callbacks = callbacks;
  return 1;
}
FctCellCallbacks *fct_cell_callbacks(const FctCell *cell) {
  return cell != nullptr ? cell->tree->callbacks : nullptr;
}
void fct_cell_set_user(FctCell *cell, void *user) {
  if (cell != nullptr) cell->tree->user = user;
}
void *fct_cell_user(const FctCell *cell) { return cell != nullptr ? cell->tree->user : nullptr; }
void fct_cell_set_owner(FctCell *cell, void *owner) {
  if (cell != nullptr) cell->owner = owner;
}
void *fct_cell_owner(const FctCell *cell) { return cell != nullptr ? cell->owner : nullptr; }
FctCell *fct_cell_root(const FctCell *cell) { return cell != nullptr ? cell->tree->root : nullptr; }
int fct_cell_child_count(const FctCell *cell) { return cell != nullptr ? cell->child_count : -1; }
int fct_cell_decision(const FctCell *cell) { return cell != nullptr ? cell->decision : -2; }
int fct_cell_u_level(const FctCell *cell) { return cell != nullptr ? cell->u_level : -2; }
int fct_cell_v_level(const FctCell *cell) { return cell != nullptr ? cell->v_level : -2; }
int fct_cell_level(const FctCell *cell) {
  if (cell == nullptr) return -2;
  return cell->u_level > cell->v_level ? cell->u_level : cell->v_level;
}
int fct_cell_is_root(const FctCell *cell) { return cell != nullptr && cell->parent == nullptr ? 1 : 0; }
int fct_cell_is_leaf(const FctCell *cell) { return cell != nullptr && cell->child_count == 0 ? 1 : 0; }

// The order is counter-clockwise from the bottom left. As the top edge runs from left to right,
// its end is corner 2 and its start corner 3.
void fct_cell_corner_items(const FctCell *cell, void *out[4]) {
  auto *c = const_cast<FctCell *>(cell);
  FctCellEdge *bottom = fct_cell_border_edge(c, 0);
  FctCellEdge *top = fct_cell_border_edge(c, 2);
  out[0] = bottom != nullptr ? bottom->start->item : nullptr;
  out[1] = bottom != nullptr ? bottom->end->item : nullptr;
  out[2] = top != nullptr ? top->end->item : nullptr;
  out[3] = top != nullptr ? top->start->item : nullptr;
}

// Reports only the first division of each side: a side whose halves are divided again still gives
// one midpoint. fct_emit_leaf chooses its template by this count, so vertices deeper in a side do
// not reach it.
int fct_cell_edge_midpoints(const FctCell *cell, void *out[4]) {
  if (cell == nullptr) return -1;
  int count = 0;
  for (int side = 0; side < 4; ++side) {
    FctCellEdge *e = fct_cell_border_edge(const_cast<FctCell *>(cell), side);
    out[side] = e != nullptr && e->first_half != nullptr ? e->first_half->end->item : nullptr;
    if (out[side] != nullptr) ++count;
  }
  return count;
}

namespace {

// Lets a callback measure a midpoint before it decides. The item is kept on the edge, where
// edge_midpoint picks it up if the edge is divided later. Outside a refinement nothing new is
// measured, and an edge without an item gives null.
void *edge_mid_item(FctCellEdge *e) {
  if (e == nullptr) return nullptr;
  if (e->first_half != nullptr) return e->first_half->end->item;
  if (e->mid_item == nullptr && g_refining && g_callbacks != nullptr)
    e->mid_item = g_callbacks->split_point(e->start->item, e->end->item);
  return e->mid_item;
}

}  // namespace

void *fct_cell_side_mid_item(FctCell *cell, int side) { return edge_mid_item(fct_cell_border_edge(cell, side)); }

void *fct_cell_centre_item(FctCell *cell) {
  if (cell == nullptr) return nullptr;
  if (cell->centre_item == nullptr && g_refining && g_callbacks != nullptr) {
    // The centre a split in four makes: between the midpoints of the bottom and the top.
    void *bottom = edge_mid_item(fct_cell_border_edge(cell, 0)), *top = edge_mid_item(fct_cell_border_edge(cell, 2));
    if (bottom != nullptr && top != nullptr) cell->centre_item = g_callbacks->split_point(bottom, top);
  }
  return cell->centre_item;
}

// Writes the start, end and midpoint items of each undivided piece of the four sides; pieces
// beyond the capacity are dropped. Each side is listed in the direction of its edge, so the top
// and left sides run against the counter-clockwise order.
int fct_cell_side_chords(FctCell *cell, int capacity, void *(*out)[3]) {
  if (cell == nullptr) return 0;
  int count = 0;
  for (int side = 0; side < 4; ++side)
    for_each_leaf_half(fct_cell_border_edge(cell, side), [&](FctCellEdge *half) {
      if (count >= capacity) return;
      out[count][0] = half->start->item;
      out[count][1] = half->end->item;
      out[count][2] = edge_mid_item(half);
      count += 1;
    });
  return count;
}

// Gives back the items measured on a cell that was not split after all. Divided sides are passed
// over, as their midpoint belongs to a vertex.
void fct_cell_release_measures(FctCell *cell, FctItemRelease release) {
  if (cell == nullptr || release == nullptr) return;
  if (cell->centre_item != nullptr) {
    release(cell->centre_item);
    cell->centre_item = nullptr;
  }
  for (int side = 0; side < 4; ++side) {
    FctCellEdge *e = fct_cell_border_edge(cell, side);
    if (e == nullptr || e->first_half != nullptr || e->mid_item == nullptr) continue;
    const FctCell *other = across(e, side);
    // The neighbour shares this item and may still use it while it waits in the queue, has
    // children or has a decision other than a plain leaf, so the item is kept then. On a border
    // there is no neighbour to consider.
    if (other != nullptr && (other->child_count != 0 || other->decision != FCT_CELL_LEAF || other->queued != 0))
      continue;
    release(e->mid_item);
    e->mid_item = nullptr;
  }
}

// Lists the items along a side from its start to its end; a side divided once gives three. The
// count passed back is cut to the capacity, so a count equal to the capacity may stand for a
// longer list. It is -1 for a null cell and -2 for a side out of range.
void fct_cell_border_items(const FctCell *cell, int side, int *in_out_capacity, void **out_items) {
  if (cell == nullptr) {
    *in_out_capacity = -1;
    return;
  }
  if (side < 0 || side > 3) {
    *in_out_capacity = -2;
    return;
  }
  const int capacity = *in_out_capacity;
  FctCellEdge *e = fct_cell_border_edge(const_cast<FctCell *>(cell), side);
  int count = 0;
  if (e != nullptr) {
    if (count < capacity) out_items[count] = e->start->item;
    ++count;
    collect_leaf_items(e, out_items, capacity, &count, 0);
  }
  *in_out_capacity = count < capacity ? count : capacity;
}

// An edge with a cell on just one side is on the border. After fct_cells_join the shared side has
// a cell on both, so it no longer counts.
int fct_cell_edge_on_border(const FctCell *cell, int side) {
  const FctCellEdge *e = fct_cell_border_edge(const_cast<FctCell *>(cell), side);
  return e != nullptr && (e->left == nullptr || e->right == nullptr) ? 1 : 0;
}

int fct_cell_border_mask(const FctCell *cell) {
  int mask = 0;
  for (int side = 0; side < 4; ++side)
    if (fct_cell_edge_on_border(cell, side)) mask |= 1 << side;
  return mask;
}

int fct_cell_touches_border(const FctCell *cell) { return fct_cell_border_mask(cell) != 0 ? 1 : 0; }

// Direction 1 takes b as lying to the right of a, direction 2 as lying above it. Both must be
// leaves with undivided facing sides, and their trees need decide and split_point. b then uses a's
// edge, so a division made from one cell is seen by the other. The tests come before the first
// change, so a result of 0 leaves both cells as they were.
int fct_cells_join(FctCell *a, FctCell *b, int direction, FctItemShare merge) {
  if (a == nullptr || b == nullptr || (direction != 1 && direction != 2)) return 0;
  if (a->parent == nullptr && b->parent == nullptr && a != b) return 0;
  if (a->child_count != 0 || b->child_count != 0) return 0;
  for (FctCellTree *t : {a->tree, b->tree}) {
    if (t->callbacks == nullptr || t->callbacks->decide == nullptr || t->callbacks->split_point == nullptr)
      return 0;
    if ((t->closure_mask & direction) != 0) return 0;
  }
  const int side_a = direction == 1 ? 1 : 2;
  const int side_b = direction == 1 ? 3 : 0;
  FctCellEdge *ea = a->edges[side_a];
  FctCellEdge *eb = b->edges[side_b];
  if (ea == nullptr || eb == nullptr || ea->first_half != nullptr || eb->first_half != nullptr) return 0;
  // b's side becomes a's edge: b now lies across it.
  across(ea, side_a) = b;
  hold_cell(b);
  if (merge != nullptr) {
    void *s = merge(ea->start->item, eb->start->item);
    void *e = merge(ea->end->item, eb->end->item);
    if (s != nullptr) ea->start->item = s;
    if (e != nullptr) ea->end->item = e;
  }
  b->edges[side_b] = ea;
  hold_edge(ea);
  release_edge(eb);
  // Recording the direction in both trees makes fct_cell_set_closure refuse to close it later.
  a->tree->joined_mask |= static_cast<uint8_t>(direction);
  b->tree->joined_mask |= static_cast<uint8_t>(direction);
  return 1;
}

namespace {

// The leaf portion of an edge tree that has the vertex at its start (end 0) or its end (end 1).
FctCellEdge *portion_at(FctCellEdge *e, const FctCellVertex *vertex, int end, int depth = 0) {
  if (e == nullptr || depth > 2 * k_fct_max_cell_level + 4) return nullptr;
  if (e->first_half == nullptr) return (end == 0 ? e->start : e->end) == vertex ? e : nullptr;
  FctCellEdge *found = portion_at(e->first_half, vertex, end, depth + 1);
  return found != nullptr ? found : portion_at(e->second_half, vertex, end, depth + 1);
}

// Rotating counter-clockwise about the vertex from a ray along a side that has the cell on its
// left, the ray at which the cell is left: the other side at a corner, or the other portion of
// the same side when the vertex lies inside the side.
void exit_ray(FctCell *cell, const FctCellVertex *vertex, int side, int end, int *out_side, int *out_end) {
  const FctCellEdge *e = cell->edges[side];
  const bool corner = e != nullptr && (end == 0 ? e->start : e->end) == vertex;
  // The vertex lies inside this side, where a larger cell meets smaller ones. The way in was the
  // portion on one side of the vertex and the way out is the portion on the other, so the side
  // stays and the end flips.
  if (!corner) {
    *out_side = side;
    *out_end = 1 - end;
    return;
  }
  // Entering rays (0, 0) at c0, (1, 0) at c1, (2, 1) at c2, (3, 1) at c3.
  static const int next_side[4] = {3, 0, 1, 2};
  // Example at the bottom left corner: in along the bottom is (0, 0), and out along the left side
  // is (3, 0), because both edges start at that corner.
  static const int next_end[4] = {0, 1, 1, 0};
  *out_side = next_side[side];
  *out_end = next_end[side];
}

}  // namespace

// Steps counter-clockwise to the next cell round the vertex. The side by which the cell is left is
// narrowed to the undivided portion touching the vertex, and the cell across that portion is next.
// It has the same portion on its opposite side with the vertex at the same end. At a border or on
// bad input the result is 0 and cell, side and end keep their values.
int fct_cell_next_round_vertex(FctCellVertex *vertex, FctCell **cell, int *side, int *end) {
  if (vertex == nullptr || cell == nullptr || *cell == nullptr || side == nullptr || end == nullptr) return 0;
  if (*side < 0 || *side > 3 || (*end != 0 && *end != 1)) return 0;
  FctCell *c = *cell;
  if (c->edges[*side] == nullptr) return 0;
  int s = 0, e = 0;
  exit_ray(c, vertex, *side, *end, &s, &e);
  FctCellEdge *portion = portion_at(c->edges[s], vertex, e);
  if (portion == nullptr) return 0;
  FctCell *next = across(portion, s);
  if (next == nullptr || next == c) return 0;
  *cell = next;
  *side = (s + 2) % 4;
  *end = e;
  return 1;
}

// Visits the given cell and then the ones reached counter-clockwise. Returns 1 as soon as visit
// gives a nonzero result, with cell, side and end left at that place, and 0 after a full turn, at
// a border or on bad input. At a border vertex the cells clockwise of the start are not reached,
// so the starting cell matters there.
int fct_cell_walk_round_vertex(FctCell **cell, int *side, int *end, int (*visit)(FctCell *cell)) {
  if (cell == nullptr || *cell == nullptr || side == nullptr || end == nullptr || visit == nullptr) return 0;
  if (*side < 0 || *side > 3 || (*end != 0 && *end != 1) || (*cell)->edges[*side] == nullptr) return 0;
  FctCellEdge *root = (*cell)->edges[*side];
  FctCellVertex *vertex = *end == 0 ? root->start : root->end;
  FctCell *const first = *cell;
  const int first_side = *side, first_end = *end;
  // At most four cells of one size and the smaller ones of T-junctions meet at a vertex.
  for (int guard = 0; guard < 4 * (k_fct_max_cell_level + 1); ++guard) {
    if (visit(*cell) != 0) return 1;
    if (!fct_cell_next_round_vertex(vertex, cell, side, end)) return 0;
    if (*cell == first && *side == first_side && *end == first_end) return 0;
  }
  return 0;
}
