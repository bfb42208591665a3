#include "faceter/facet_domain.h"

#include <cmath>
#include <utility>

#include "faceter/facet_cell_emit.h"
#include "faceter/facet_lattice.h"
#include "faceter/facet_loop_geometry.h"
#include "faceter/facet_memory.h"
#include "faceter/facet_pool.h"

const double k_fct_domain_rel_tol = 1.0e-10;
const double k_fct_domain_half = 0.5;

namespace {

constexpr uint32_t k_part_pool_tag = 0x46435054;  // "FCPT"

bool g_started = false;
FacetPool *g_part_pool = nullptr;
int g_shared = 0;
FctDataMaker g_maker = nullptr;
FctCellDecide g_outer_decide = nullptr;
FctAfterSplit g_outer_after_split = nullptr;
FctPolygonCallback g_polygon = nullptr;
void (*g_sample_release)(void *) = nullptr;
FacetLoop *g_point_test = nullptr;
int g_triangle_mode = 0;

bool domain_equal(double a, double b) {
  return std::fabs(a - b) < (std::fabs(a) + std::fabs(b) + k_fct_rel_offset) * k_fct_domain_rel_tol;
}

FacetCellPart *part_new(uint8_t kind, FacetLoop *pieces) {
  auto *part = static_cast<FacetCellPart *>(fct_pool_alloc(g_part_pool));
  if (part == nullptr) return nullptr;
  *part = FacetCellPart{kind == FACET_CELL_BOUNDARY ? pieces : nullptr, 0, kind, 0};
  return part;
}

FacetParamBox cell_box(FctCell *cell) {
  void *c[4];
  fct_cell_corner_items(cell, c);
  const auto *lo = static_cast<const FacetLoopNode *>(c[0]);
  const auto *hi = static_cast<const FacetLoopNode *>(c[2]);
  return {lo->u, hi->u, lo->v, hi->v};
}

// The spike test of cleaning: every node on one ray with its neighbours may go.
int always_removable(const FacetLoopNode *, const FacetLoop *) { return 0; }

FacetLoop *box_loop(const FacetParamBox &box, uint32_t flags, void *const data[4], FacetLoop *next) {
  if (!fct_point_buffer_begin()) return next;
  fct_point_buffer_add(box.umin, box.vmin, data != nullptr ? data[0] : nullptr);
  fct_point_buffer_add(box.umax, box.vmin, data != nullptr ? data[1] : nullptr);
  fct_point_buffer_add(box.umax, box.vmax, data != nullptr ? data[2] : nullptr);
  fct_point_buffer_add(box.umin, box.vmax, data != nullptr ? data[3] : nullptr);
  return fct_point_buffer_end(flags, next);
}

FacetLoop *last_of_list(FacetLoop *list) {
  for (int i = 0; list != nullptr && i < k_fct_max_loop_nodes; ++i) {
    if (list->next == nullptr) return list;
    list = list->next;
  }
  return list;
}

void refind_last(FacetLoop *list) {
  for (FacetLoop *l : fct_bounded(list)) {
    if (l->first == nullptr) continue;
    if ((l->flags & FACET_LOOP_CLOSED) != 0) l->last = fct_loop_last_node(l->first);
  }
}

// Spike-cleaned copies of the loops; an unchanged loop is used through a borrowed copy.
FacetLoop *clean_copies(FacetLoop *list, bool simplify, bool *changed_any) {
  FacetLoop *copies = nullptr;
  FacetLoop **link = &copies;
  for (FacetLoop *l : fct_bounded(list)) {
    FacetLoop *copy = nullptr;
    if (simplify && (l->flags & FACET_LOOP_SINGLE) == 0) {
      copy = fct_loop_copy_one(l, 3, nullptr);
      if (copy != nullptr) {
        if ((l->flags & FACET_LOOP_CLOSED) != 0) copy->flags |= FACET_LOOP_CLOSED;
        const int changed = fct_loop_simplify(copy, always_removable, nullptr, nullptr, nullptr);
        if ((copy->flags & FACET_LOOP_DISCARD) != 0) {
          l->flags = (l->flags & FACET_LOOP_DEGENERATE_KEEP) | FACET_LOOP_DEGENERATE;
          *changed_any = true;
        } else if (changed) {
          l->flags |= FACET_LOOP_CUT;
          copy->flags |= FACET_LOOP_CUT;
          *changed_any = true;
        } else {
          fct_loop_release(copy, nullptr);
          copy = nullptr;
        }
      }
    }
    if (copy == nullptr) copy = fct_loop_copy_one(l, 1, nullptr);
    if (copy == nullptr) continue;
    *link = copy;
    link = &copy->next;
  }
  return copies;
}

bool single_or_discarded(const FacetLoop *l) { return (l->flags & (FACET_LOOP_SINGLE | FACET_LOOP_DISCARD)) != 0; }

// A single or discarded face loop marked material was settled: its copy went, so walks that
// keep a face list and its copies in step pass it over.
bool settled(const FacetLoop *l) { return single_or_discarded(l) && (l->flags & FACET_LOOP_MATERIAL) != 0; }

// Unlinks *link's loop and releases it with its nodes (borrowed nodes stay).
void drop_loop(FacetLoop **link) {
  FacetLoop *gone = *link;
  *link = gone->next;
  gone->next = nullptr;
  fct_loop_release(gone, nullptr);
}

// Takes the head of *list off and returns it alone.
FacetLoop *take_head(FacetLoop **list) {
  FacetLoop *head = *list;
  if (head != nullptr) {
    *list = head->next;
    head->next = nullptr;
  }
  return head;
}

// The open chains closed along the box into regions for the point tests, cleaned once more:
// closing can meet a spike where a chain leaves the box along a side.
FacetLoop *chain_regions_of(FacetLoop *open_copies, const FacetParamBox &box, bool simplify) {
  if (open_copies == nullptr) return nullptr;
  FacetLoopNode *corners[4] = {fct_loop_node_new(box.umin, box.vmin, nullptr, nullptr),
                               fct_loop_node_new(box.umax, box.vmin, nullptr, nullptr),
                               fct_loop_node_new(box.umax, box.vmax, nullptr, nullptr),
                               fct_loop_node_new(box.umin, box.vmax, nullptr, nullptr)};
  FacetLoop *regions = nullptr;
  if (corners[0] && corners[1] && corners[2] && corners[3])
    regions = fct_domain_close_loops(4, box, corners, open_copies);
  fct_nodes_release_array(4, corners);
  if (simplify) {
    for (FacetLoop *r : fct_bounded(regions))
      if (fct_loop_simplify(r, always_removable, nullptr, nullptr, nullptr)) r->flags |= FACET_LOOP_CUT;
    // A region that came out degenerate bounds nothing; kept, it would put other loops' nodes
    // on its boundary in the nesting tests.
    fct_loops_remove_discarded(&regions, nullptr);
  }
  return regions;
}

// The working copies of the closed loops once they are oriented and settled. A loop that is
// neither single nor discarded clips through its second-cleaned loop, which keeps the spikes
// that point into the face; its first-cleaned copy stays only as its record in the point-test
// loops, which takes over the nodes the copy owned. A single or discarded loop keeps its copy
// unless settling released it.
FacetLoop *closed_working_copies(FacetLoop *closed, FacetLoop *copies, FacetLoop *cleaned, FacetLoop *oriented) {
  FacetLoop *working = nullptr;
  FacetLoop **link = &working;
  auto append = [&](FacetLoop *l) {
    if (l == nullptr) return;
    *link = l;
    link = &l->next;
  };
  for (FacetLoop *face : fct_bounded(closed)) {
    if (settled(face)) continue;
    if (single_or_discarded(face)) {
      append(take_head(&copies));
      continue;
    }
    FacetLoop *copy = take_head(&copies);
    FacetLoop *second = take_head(&cleaned);
    if (second == nullptr) {
      // A refused copy: the first-cleaned loop clips, as before settling.
      append(copy);
    } else {
      append(second);
      if (copy != nullptr) {
        if ((copy->flags & FACET_LOOP_BORROWED) == 0 && oriented != nullptr)
          oriented->flags &= ~FACET_LOOP_BORROWED;
        fct_loop_free(copy);
      }
    }
    if (oriented != nullptr) oriented = oriented->next;
  }
  // Whatever is left over (lists out of step after a refused record) goes with its nodes.
  fct_loop_nodes_release(&copies, 1, nullptr);
  fct_loop_nodes_release(&cleaned, 1, nullptr);
  return working;
}

// Prepares the face's loops for the domain: 1, or 0 when strict building finds no loop that
// fixes the orientation.
int prepare_loops(FacetLoop **loops, FacetParamBox *box, int strict, int *simplify_io, int *out_reversed,
                  FacetLoop **out_working, FacetLoop **out_point_test) {
  if (fct_param_box_empty(*box)) fct_loops_extent(*loops, box);
  const bool simplify = *simplify_io != 0;
  bool changed = false;
  FacetLoop *open = *loops;
  FacetLoop *closed = fct_loops_split_by_flags(&open, FACET_LOOP_CLOSED | FACET_LOOP_SINGLE);
  FacetLoop *closed_copies = clean_copies(closed, simplify, &changed);
  FacetLoop *open_copies = clean_copies(open, simplify, &changed);
  FacetLoop *chain_regions = chain_regions_of(open_copies, *box, simplify);
  // Orientation over every closed loop together; single and degenerate loops take no part (the
  // single points are settled by their place in the oriented loops below).
  FacetLoop *orient_list = fct_loops_borrow(closed_copies);
  FacetLoop *points = fct_loops_split_by_flags(&orient_list, FACET_LOOP_SINGLE | FACET_LOOP_DISCARD);
  fct_loop_nodes_release(&points, 0, nullptr);
  orient_list = fct_loops_concat(orient_list, chain_regions);
  int reversed = 0;
  const int fixed = fct_loops_orient(orient_list, &reversed);
  // Flags found on the borrowed records go back onto the copies.
  {
    FacetLoop *o = orient_list;
    for (FacetLoop *c : fct_bounded(closed_copies)) {
      if (single_or_discarded(c)) continue;
      if (o == nullptr) break;
      c->flags = (c->flags & FACET_LOOP_BORROWED) | (o->flags & ~FACET_LOOP_BORROWED);
      o = o->next;
    }
  }
  if (!fixed) {
    reversed = 1;
    if (strict) {
      fct_loop_nodes_release(&orient_list, 1, nullptr);
      fct_loop_nodes_release(&closed_copies, 1, nullptr);
      fct_loop_nodes_release(&open_copies, 1, nullptr);
      *loops = fct_loops_concat(closed, open);
      return 0;
    }
    for (FacetLoop *c : fct_bounded(closed_copies))
      if ((c->flags & (FACET_LOOP_CUT | FACET_LOOP_DISCARD)) != 0)
        c->flags = (c->flags & FACET_LOOP_ORIENT_KEEP) | FACET_LOOP_CW_PATTERN;
  } else {
    fct_loops_copy_flags(closed, closed_copies);
    if (simplify) {
      // Cut loops are cleaned once more against the oriented loops, keeping the spikes that
      // bound the face; single points and discarded loops are settled. Without any cut loop
      // the cleaned loops are borrowed copies and only the settling changes anything.
      FacetLoop *closed_cleaned = fct_loops_simplify_against(closed, orient_list, chain_regions, nullptr);
      FacetLoop *open_cleaned = fct_loops_simplify_against(open, nullptr, chain_regions, nullptr);
      fct_loops_merge_points(closed, &closed_copies, &closed_cleaned);
      fct_loops_drop_points(closed, &closed_copies, &orient_list, reversed);
      closed_copies = closed_working_copies(closed, closed_copies, closed_cleaned, orient_list);
      // The regions closed from the chains hold copies of their nodes: the first-cleaned chains
      // are done with.
      fct_loop_nodes_release(&open_copies, 1, nullptr);
      open_copies = open_cleaned;
    }
  }
  // Copies stay in step with their face loops (degenerate ones too: the clipping passes them
  // over), except those of settled loops.
  *loops = fct_loops_concat(closed, open);
  *out_working = fct_loops_concat(closed_copies, open_copies);
  *out_point_test = orient_list;
  *out_reversed = reversed;
  *simplify_io = fixed && changed ? 1 : 0;
  return 1;
}

// The face loop is re-linked through the copy's nodes in the copy's order: nodes carrying a
// sample the face loop has are the face loop's own, nodes the copy gained are cloned in, and
// face nodes the cleaning removed are released.
void splice_shared(FacetLoop *face, const FacetLoop *copy) {
  const int face_count = fct_loop_node_count(face) + ((face->flags & FACET_LOOP_OPEN) != 0 ? 1 : 0);
  const int copy_count = fct_loop_node_count(copy) + ((copy->flags & FACET_LOOP_OPEN) != 0 ? 1 : 0);
  if (face_count <= 0 || copy_count <= 0) return;
  auto **own = static_cast<FacetLoopNode **>(fct_mem_alloc(sizeof(FacetLoopNode *) * face_count));
  if (own == nullptr) return;
  const bool closed = (face->flags & FACET_LOOP_CLOSED) != 0;
  FacetLoopNode *n = face->first;
  for (int i = 0; i < face_count; ++i, n = n->next) own[i] = n;
  FacetLoopNode *head = nullptr, *tail = nullptr;
  const FacetLoopNode *w = copy->first;
  bool complete = true;
  for (int k = 0; k < copy_count && w != nullptr; ++k, w = w->next) {
    FacetLoopNode *use = nullptr;
    for (int i = 0; i < face_count && w->data != nullptr; ++i) {
      if (own[i] != nullptr && own[i]->data == w->data) {
        use = own[i];
        own[i] = nullptr;
        break;
      }
    }
    if (use == nullptr) use = fct_loop_node_clone(w, nullptr);
    if (use == nullptr) {
      complete = false;
      break;
    }
    use->next = nullptr;
    if (tail == nullptr)
      head = use;
    else
      tail->next = use;
    tail = use;
  }
  for (int i = 0; i < face_count; ++i)
    if (own[i] != nullptr) fct_loop_node_release(&own[i], nullptr);
  fct_mem_free(own);
  (void)complete;  // a refused clone leaves the face loop shorter, still well linked
  face->first = head;
  face->last = tail;
  if (closed && tail != nullptr) tail->next = head;
}

void restore_loops(FacetRegion *region) {
  const FacetLoop *copy = region->working;
  for (FacetLoop *face = region->loops; face != nullptr && copy != nullptr; face = face->next) {
    if (settled(face)) continue;  // no working copy
    const FacetLoop *own = copy;
    copy = copy->next;
    const bool discarded = (face->flags & FACET_LOOP_DISCARD) != 0;
    if (((face->flags & FACET_LOOP_CUT) != 0 || discarded) && (own->flags & FACET_LOOP_BORROWED) == 0 &&
        (own->flags & FACET_LOOP_DISCARD) == 0)
      splice_shared(face, own);
  }
}

void region_free(FacetRegion *region) {
  if (region == nullptr) return;
  fct_loop_nodes_release(&region->working, 1, nullptr);
  fct_loop_nodes_release(&region->point_test, 1, nullptr);
  fct_mem_free(region);
}

// Inside cells' template pieces go on as their items' data, with flag 0: the receiver may still
// split a quadrilateral and test the cell's border (clipped regions come with flag 1).
void cell_polygon(int count, void **items) {
  void *data[4];
  for (int i = 0; i < count && i < 4; ++i) data[i] = static_cast<FacetLoopNode *>(items[i])->data;
  g_polygon(count, data, 0);
}

void emit_cell(FctCell *cell) {
  if (!fct_cell_is_leaf(cell) || fct_cell_decision(cell) == 0) return;
  auto *part = static_cast<FacetCellPart *>(fct_cell_owner(cell));
  if (part == nullptr || part->kind == FACET_CELL_OUTSIDE) return;
  if (part->kind == FACET_CELL_BOUNDARY) {
    g_fct_emit_cell = cell;
    fct_emit_boundary_cell(cell, part->pieces, g_triangle_mode, g_maker, g_polygon);
    return;
  }
  fct_emit_leaf(cell, nullptr, cell_polygon);
}

}  // namespace

void fct_domain_module_init() {
  if (g_started) return;
  g_started = true;
  g_part_pool = fct_pool_create(k_part_pool_tag, sizeof(FacetCellPart));
  g_shared = 0;
  fct_clip_module_init();
}

void fct_domain_module_term() {
  if (!g_started) return;
  g_part_pool = nullptr;
  fct_clip_module_term();
  g_started = false;
}

void fct_domain_set_shared(int flag) { g_shared = flag; }

void fct_domain_corner_nodes(const FacetParamBox &box, void *const corner_samples[4], int *out_count,
                             FacetLoopNode *out_nodes[4]) {
  out_nodes[0] = fct_loop_node_new(box.umin, box.vmin, corner_samples[0], nullptr);
  out_nodes[1] = fct_loop_node_new(box.umax, box.vmin, corner_samples[1], nullptr);
  out_nodes[2] = fct_loop_node_new(box.umax, box.vmax, corner_samples[2], nullptr);
  out_nodes[3] = fct_loop_node_new(box.umin, box.vmax, corner_samples[3], nullptr);
  *out_count = 4;
}

FctCell *fct_domain_build(const FacetParamBox &box_in, void *const corner_samples[4], FacetLoop **loops,
                          int strict, FctDataMaker maker) {
  if (loops == nullptr || *loops == nullptr) return nullptr;
  g_maker = maker;
  FacetParamBox box = box_in;
  if (fct_param_box_empty(box)) fct_loops_extent(*loops, &box);
  int count = 0;
  FacetLoopNode *corners[4];
  fct_domain_corner_nodes(box, corner_samples, &count, corners);
  int simplify = 1, reversed = 0;
  FacetLoop *working = nullptr, *point_test = nullptr;
  const bool corners_made = corners[0] && corners[1] && corners[2] && corners[3];
  const int prepared =
      corners_made ? prepare_loops(loops, &box, strict, &simplify, &reversed, &working, &point_test) : 0;
  if (!prepared) {
    fct_nodes_release_array(4, corners);
    fct_loop_nodes_release(&working, 1, nullptr);
    fct_loop_nodes_release(&point_test, 1, nullptr);
    return nullptr;
  }
  if (reversed) point_test = box_loop(box, FACET_LOOP_BOX_PATTERN, nullptr, point_test);
  auto *region = static_cast<FacetRegion *>(fct_mem_alloc(sizeof(FacetRegion)));
  if (region == nullptr) {
    fct_nodes_release_array(4, corners);
    fct_loop_nodes_release(&working, 1, nullptr);
    fct_loop_nodes_release(&point_test, 1, nullptr);
    return nullptr;
  }
  *region = FacetRegion{simplify, *loops, working, point_test};
  g_point_test = point_test;
  FacetLoop *pieces = nullptr;
  const uint8_t kind = fct_domain_classify_box(box, working, &pieces);
  FctCell *root = nullptr;
  FacetCellPart *part = nullptr;
  if (kind != FACET_CELL_OUTSIDE) {
    void *items[4] = {corners[0], corners[1], corners[2], corners[3]};
    root = fct_cell_tree_new(items);
    part = root != nullptr ? part_new(kind, pieces) : nullptr;
  }
  if (part == nullptr) {
    fct_loop_nodes_release(&pieces, 0, nullptr);
    if (root != nullptr) {
      fct_cells_destroy(root, fct_domain_item_release, nullptr);
    } else {
      fct_nodes_release_array(4, corners);
    }
    region_free(region);
    g_point_test = nullptr;
    return nullptr;
  }
  fct_cell_set_user(root, region);
  fct_cell_set_owner(root, part);
  return root;
}

FctCell *fct_domain_build_simple(const FacetParamBox &box, void *const corner_samples[4], FacetLoop *loops,
                                 int strict, FctDataMaker maker) {
  if (loops == nullptr) return nullptr;
  g_maker = maker;
  int count = 0;
  FacetLoopNode *corners[4];
  fct_domain_corner_nodes(box, corner_samples, &count, corners);
  if (!(corners[0] && corners[1] && corners[2] && corners[3])) {
    fct_nodes_release_array(4, corners);
    return nullptr;
  }
  FacetLoop *working = nullptr;
  FacetLoop *pieces = nullptr;
  uint8_t kind = FACET_CELL_BOUNDARY;
  if (fct_loops_all_face(loops)) {
    working = fct_loops_copy(loops, 3, nullptr);
    if (strict) {
      if (fct_param_box_empty(box)) {
        fct_loop_nodes_release(&working, 1, nullptr);
        fct_nodes_release_array(4, corners);
        return nullptr;
      }
      working = box_loop(box, FACET_LOOP_BOX_PATTERN, nullptr, working);
    }
    pieces = fct_loops_borrow(working);
  } else {
    working = fct_domain_close_loops(4, box, corners, loops);
    g_point_test = working;
    kind = fct_domain_classify_box(box, working, &pieces);
    if (kind == FACET_CELL_OUTSIDE || (strict && kind != FACET_CELL_BOUNDARY && kind != FACET_CELL_INSIDE)) {
      fct_loop_nodes_release(&pieces, 0, nullptr);
      fct_loop_nodes_release(&working, 1, nullptr);
      fct_nodes_release_array(4, corners);
      return nullptr;
    }
  }
  auto *region = static_cast<FacetRegion *>(fct_mem_alloc(sizeof(FacetRegion)));
  void *items[4] = {corners[0], corners[1], corners[2], corners[3]};
  FctCell *root = region != nullptr ? fct_cell_tree_new(items) : nullptr;
  FacetCellPart *part = root != nullptr ? part_new(kind, pieces) : nullptr;
  if (part == nullptr) {
    fct_loop_nodes_release(&pieces, 0, nullptr);
    if (root != nullptr)
      fct_cells_destroy(root, fct_domain_item_release, nullptr);
    else
      fct_nodes_release_array(4, corners);
    fct_loop_nodes_release(&working, 1, nullptr);
    fct_mem_free(region);
    return nullptr;
  }
  *region = FacetRegion{0, loops, working, fct_loops_borrow(working)};
  fct_cell_set_user(root, region);
  fct_cell_set_owner(root, part);
  return root;
}

void fct_domain_refine(FctCell *root, FctCellDecide decide, FctDataMaker maker, FctAfterSplit after_split) {
  if (root == nullptr) return;
  auto *region = static_cast<FacetRegion *>(fct_cell_user(root));
  g_outer_decide = decide;
  g_outer_after_split = after_split;
  g_maker = maker;
  g_point_test = region != nullptr ? region->point_test : nullptr;
  fct_cells_refine(root, 1, fct_domain_decide, fct_domain_split_point, fct_domain_after_split);
  // Refinement inserted boundary nodes into the loops.
  if (region != nullptr) {
    refind_last(region->loops);
    if (region->simplified) refind_last(region->working);
  }
  g_outer_decide = nullptr;
  g_outer_after_split = nullptr;
}

void fct_emit_domain_polygons(FctCell *root, int triangle_mode, FctDataMaker maker, FctVertexCompare compare,
                              FctPolygonCallback polygon) {
  if (root == nullptr || polygon == nullptr) return;
  auto *region = static_cast<FacetRegion *>(fct_cell_user(root));
  g_triangle_mode = triangle_mode;
  g_maker = maker;
  g_polygon = polygon;
  g_point_test = region != nullptr ? region->point_test : nullptr;
  // Triangles of boundary cells whose corners are one vertex (points merged on a seam or a
  // collapsed border) are dropped by it.
  fct_emit_set_vertex_compare(compare);
  fct_cells_visit(root, emit_cell);
  fct_emit_set_vertex_compare(nullptr);
  g_fct_emit_cell = nullptr;
  g_polygon = nullptr;
  if (region != nullptr && region->simplified) {
    restore_loops(region);
    region->simplified = 0;
  }
}

void fct_domain_destroy(FctCell *root, void (*sample_release)(void *sample)) {
  if (root == nullptr) return;
  auto *region = static_cast<FacetRegion *>(fct_cell_user(root));
  g_sample_release = sample_release;
  fct_cells_destroy(root, fct_domain_item_release, fct_cell_part_release);
  region_free(region);
  g_sample_release = nullptr;
  g_point_test = nullptr;
}

void *fct_domain_split_point(void *a, void *b) {
  auto *na = static_cast<FacetLoopNode *>(a);
  auto *nb = static_cast<FacetLoopNode *>(b);
  // A cell side runs along u or along v: it is split on the face's lattice where one is planned,
  // as a plain face's cells are, else in the middle.
  double t = k_fct_domain_half;
  if (na->v == nb->v && na->u != nb->u)
    t = (fct_lattice_split(0, na->u, nb->u) - na->u) / (nb->u - na->u);
  else if (na->u == nb->u && na->v != nb->v)
    t = (fct_lattice_split(1, na->v, nb->v) - na->v) / (nb->v - na->v);
  FacetLoopNode mid{};
  fct_param_lerp_t(t, na, nb, &mid);
  void *data = g_maker != nullptr ? g_maker(na, nb, t, 0) : nullptr;
  return fct_loop_node_new(mid.u, mid.v, data, nullptr);
}

int fct_domain_decide(FctCell *cell, FctCell *parent) {
  void *c[4];
  fct_cell_corner_items(cell, c);
  const auto *lo = static_cast<const FacetLoopNode *>(c[0]);
  const auto *hi = static_cast<const FacetLoopNode *>(c[2]);
  // A cell of no extent in one direction is never split.
  if (domain_equal(lo->u, hi->u) || domain_equal(lo->v, hi->v)) return FCT_CELL_LEAF;
  const auto *part = static_cast<const FacetCellPart *>(fct_cell_owner(cell));
  if (part != nullptr && part->kind == FACET_CELL_OUTSIDE) return 0;
  return g_outer_decide != nullptr ? g_outer_decide(cell, parent) : FCT_CELL_LEAF;
}

void fct_domain_after_split(FctCell *cell, FctCell **children, int decision) {
  const auto *parent_part = static_cast<const FacetCellPart *>(fct_cell_owner(cell));
  const int count = fct_cell_child_count(cell);
  for (int i = 0; i < count && i < 4; ++i) {
    FctCell *child = children[i];
    if (child == nullptr || fct_cell_owner(child) != nullptr) continue;
    uint8_t kind = parent_part != nullptr ? parent_part->kind : FACET_CELL_INSIDE;
    FacetLoop *pieces = nullptr;
    if (kind == FACET_CELL_BOUNDARY)
      kind = fct_domain_classify_box(cell_box(child), parent_part->pieces, &pieces);
    FacetCellPart *part = part_new(kind, pieces);
    if (part == nullptr) fct_loop_nodes_release(&pieces, 0, nullptr);
    fct_cell_set_owner(child, part);
  }
  if (g_outer_after_split != nullptr) g_outer_after_split(cell, children, decision);
}

void fct_domain_item_release(void *item) {
  auto *node = static_cast<FacetLoopNode *>(item);
  fct_loop_node_release(&node, g_sample_release);
}

void fct_cell_part_release(void *part_word) {
  auto *part = static_cast<FacetCellPart *>(part_word);
  if (part == nullptr) return;
  fct_loop_nodes_release(&part->pieces, 0, nullptr);
  fct_pool_free(g_part_pool, part);
}

uint8_t fct_domain_classify_box(const FacetParamBox &box, FacetLoop *loops, FacetLoop **out_pieces) {
  FacetLoop *pieces = nullptr;
  for (FacetLoop *l : fct_bounded(loops)) {
    if ((l->flags & FACET_LOOP_DISCARD) != 0) continue;
    fct_clip_loop_to_box(box, l, g_maker, &pieces, 1, g_shared);
  }
  if (pieces != nullptr) {
    *out_pieces = pieces;
    return FACET_CELL_BOUNDARY;
  }
  *out_pieces = nullptr;
  const double cu = (box.umin + box.umax) * k_fct_domain_half, cv = (box.vmin + box.vmax) * k_fct_domain_half;
  return fct_point_in_domain(cu, cv, g_point_test) ? FACET_CELL_INSIDE : FACET_CELL_OUTSIDE;
}

int fct_point_in_domain(double u, double v, const FacetLoop *loops) {
  int inside = 0;
  for (const FacetLoop *l : fct_bounded(loops)) {
    if ((l->flags & (FACET_LOOP_SINGLE | FACET_LOOP_DISCARD)) != 0 || (l->flags & FACET_LOOP_CLOSED) == 0)
      continue;
    if (fct_point_in_loop(u, v, l)) ++inside;
  }
  return inside % 2;
}

FacetLoop *fct_loops_borrow(FacetLoop *list) { return fct_loops_copy(list, 1, nullptr); }

FacetLoop *fct_loops_concat(FacetLoop *a, FacetLoop *b) {
  if (a == nullptr) return b;
  last_of_list(a)->next = b;
  return a;
}

void fct_loops_set_flags(FacetLoop *list, uint32_t mask, uint32_t value) {
  for (FacetLoop *l : fct_bounded(list))
    if ((l->flags & mask) != 0) l->flags = (l->flags & FACET_LOOP_ORIENT_KEEP) | value;
}

void fct_loops_copy_flags(FacetLoop *list, const FacetLoop *source) {
  for (FacetLoop *l = list; l != nullptr && source != nullptr; l = l->next, source = source->next) {
    if ((l->flags & FACET_LOOP_DISCARD) != 0) continue;
    l->flags = ((l->flags & FACET_LOOP_ORIENT_KEEP) | (source->flags & ~FACET_LOOP_ORIENT_KEEP)) &
               ~FACET_LOOP_BORROWED;
  }
}

void fct_loops_release_paired(FacetLoop *list, FacetLoop *reference) {
  for (int guard = 0; list != nullptr && guard < k_fct_max_loop_nodes; ++guard) {
    FacetLoop *next = list->next;
    if (reference != nullptr && (reference->flags & FACET_LOOP_BORROWED) != 0) {
      reference->flags &= ~FACET_LOOP_BORROWED;
      fct_loop_free(list);
    } else {
      fct_loop_release(list, nullptr);
    }
    if (reference != nullptr) reference = reference->next;
    list = next;
  }
}

void fct_param_lerp_t(double t, const FacetLoopNode *a, const FacetLoopNode *b, FacetLoopNode *out) {
  fct_param_lerp(a, b, t, &out->u, &out->v);
}

int fct_param_on_segment(const FacetLoopNode *a, const FacetLoopNode *b, const FacetLoopNode *c) {
  const double du = c->u - b->u, dv = c->v - b->v;
  double t = 0.0;
  if (std::fabs(du) >= std::fabs(dv)) {
    if (du == 0.0) return 0;
    t = (a->u - b->u) / du;
    if (!domain_equal(b->v + t * dv, a->v)) return 0;
  } else {
    t = (a->v - b->v) / dv;
    if (!domain_equal(b->u + t * du, a->u)) return 0;
  }
  return (t >= 0.0 || domain_equal(t, 0.0)) && t < 1.0 && !domain_equal(t, 1.0) ? 1 : 0;
}

namespace {

constexpr uint32_t k_copy_keep_bits = 0x807;  // closed, material, cut and borrowed stay a copy's own

bool on_loops(const FacetLoopNode *point, const FacetLoop *loops) {
  for (const FacetLoop *l : fct_bounded(loops))
    if ((l->flags & FACET_LOOP_CLOSED) != 0 && !single_or_discarded(l) &&
        fct_point_in_loop3(point->u, point->v, l) == 1)
      return true;
  return false;
}

}  // namespace

void fct_loops_merge_points(FacetLoop *face, FacetLoop **copies, FacetLoop **cleaned) {
  if (copies == nullptr || cleaned == nullptr) return;
  FacetLoop **c = copies, **k = cleaned;
  for (int walked = 0; face != nullptr && *c != nullptr && *k != nullptr && walked < k_fct_max_loop_nodes;
       face = face->next, ++walked) {
    if (!single_or_discarded(face)) {
      c = &(*c)->next;
      k = &(*k)->next;
      continue;
    }
    const uint32_t kf = (*k)->flags;
    drop_loop(k);
    const bool material =
        (kf & (FACET_LOOP_CCW | FACET_LOOP_BOX)) != 0 ||
        ((kf & FACET_LOOP_SINGLE) != 0 && (kf & FACET_LOOP_MATERIAL) != 0);
    if (material) {
      drop_loop(c);
      face->flags |= FACET_LOOP_MATERIAL;
    } else {
      (*c)->flags = ((*c)->flags & k_copy_keep_bits) | (kf & ~k_copy_keep_bits);
      c = &(*c)->next;
    }
  }
}

void fct_loops_drop_points(FacetLoop *open, FacetLoop **copies, FacetLoop **closed, int reversed) {
  if (copies == nullptr || closed == nullptr) return;
  for (FacetLoop **l = closed; *l != nullptr;) {
    if (single_or_discarded(*l))
      drop_loop(l);
    else
      l = &(*l)->next;
  }
  FacetLoop **c = copies;
  for (int walked = 0; open != nullptr && *c != nullptr && walked < k_fct_max_loop_nodes;
       open = open->next, ++walked) {
    if (settled(open)) continue;  // its copy went before
    const FacetLoopNode *point = (*c)->first;
    // A point on the boundary of the closed loops bounds the face there (a seam twin on the
    // seam run of the loop across the seam, a pole on a loop's side): it stays.
    if ((open->flags & FACET_LOOP_SINGLE) != 0 && point != nullptr && !on_loops(point, *closed) &&
        fct_point_in_domain(point->u, point->v, *closed) == reversed) {
      // A point outside the face (inside it when the loops run reversed) bounds nothing.
      drop_loop(c);
      open->flags |= FACET_LOOP_MATERIAL;
    } else {
      c = &(*c)->next;
    }
  }
}

namespace {

// The loop and the chain regions the second cleaning tests against.
const FacetLoop *g_against_loop = nullptr;
const FacetLoop *g_against_regions = nullptr;

}  // namespace

int fct_domain_point_removable(const FacetLoopNode *node, const FacetLoop *loop) {
  if ((loop->flags & FACET_LOOP_CLOSED) != 0) {
    if (g_against_loop == nullptr) return 1;
    const int inside = fct_point_in_loop(node->u, node->v, g_against_loop);
    const int outer = (g_against_loop->flags & (FACET_LOOP_CCW | FACET_LOOP_BOX)) != 0 ? 1 : 0;
    return inside != outer ? 0 : 1;
  }
  if (g_against_regions == nullptr) return 1;
  return fct_point_in_domain(node->u, node->v, g_against_regions) ? 1 : 0;
}

FacetLoop *fct_loops_simplify_against(FacetLoop *list, const FacetLoop *oriented, const FacetLoop *chain_regions,
                                      int *out_changed) {
  FacetLoop *cleaned = nullptr;
  FacetLoop **link = &cleaned;
  int changed = 0;
  g_against_regions = chain_regions;
  for (int walked = 0; list != nullptr && walked < k_fct_max_loop_nodes; list = list->next, ++walked) {
    const bool closed = (list->flags & FACET_LOOP_CLOSED) != 0;
    FacetLoop *copy = nullptr;
    // A discarded loop has no oriented counterpart to be cleaned against: it is settled as it is.
    if ((list->flags & FACET_LOOP_CUT) != 0 && !single_or_discarded(list)) {
      copy = fct_loop_copy_one(list, 3, nullptr);
      if (copy != nullptr) {
        if (closed) copy->flags |= FACET_LOOP_CLOSED;
        g_against_loop = closed ? oriented : nullptr;  // none left: every spike stays
        if (fct_loop_simplify(copy, fct_domain_point_removable, nullptr, nullptr, nullptr)) changed = 1;
      }
    }
    if (copy == nullptr) copy = fct_loop_copy_one(list, 1, nullptr);
    // The oriented list holds the closed loops that take part in orientation only.
    if (oriented != nullptr && closed && !single_or_discarded(list)) oriented = oriented->next;
    if (copy == nullptr) continue;
    *link = copy;
    link = &copy->next;
  }
  g_against_loop = nullptr;
  g_against_regions = nullptr;
  if (out_changed != nullptr) *out_changed = changed;
  return cleaned;
}
