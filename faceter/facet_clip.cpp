/*
 * Clips loops in the parameter plane against axis-parallel boxes and turns what remains in a cell
 * into triangles or polygons for a callback. Clipping classes a loop's nodes, cuts the loop into
 * pieces that borrow them and links new boundary points into the loop itself, so the loop must
 * outlive its pieces. To emit a cell, the pieces are closed along its boundary into loops with
 * their own nodes, isolated points are bridged, collapsed sides squeezed and the result
 * triangulated or cut. Work arrays and the current callback are static, so concurrent calls would
 * disturb one another. Module init must run before crossings are allocated.
 */
#include "faceter/facet_clip.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "faceter/facet_loop_geometry.h"
#include "faceter/facet_memory.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_region_ears.h"
#include "faceter/facet_triangulate.h"

// Relative tolerances for snapping chain ends onto a boundary side: first tight, then wide.
const double k_fct_snap_tol = 1.0e-9;
const double k_fct_snap_tol_wide = 1.0e-6;

namespace {

constexpr int k_work_step = 16;

constexpr uint32_t k_crossing_pool_tag = 0x46435253;  // "FCRS"

bool g_started = false;
FacetPool *g_fct_crossing_pool = nullptr;
double g_snap_tol = k_fct_snap_tol;
double g_snap_tol_wide = k_fct_snap_tol_wide;

// Work arrays kept between calls: the nodes of the loop being clipped and their classes.
struct NodeClass {
  FacetLoopNode *node;
  // Result 1 means that the loop runs through the box at this node; 0 means that a piece can start
  // or end here but does not pass through. Position is 0 inside, 1 on the boundary and 2 outside.
  // When two successive nodes both have result 0, may_cross of the second tells whether the
  // segment between them needs a clip.
  int result, may_cross, touch, position;
};
NodeClass *g_work = nullptr;
int g_work_size = 0;

// One chain to be closed along the boundary, filed under the place where it starts. The place
// where it ends is worked out again when the walk leaves it. Once used is set, a walk that reaches
// the chain has completed its ring.
struct ChainEnd {
  FacetLoop *chain;
  double key;  // side index plus the fraction along it
  int used;
};
ChainEnd *g_ends = nullptr;
int g_ends_size = 0;

// The polygon and triangle sinks of the emission under way.
FctPolygonCallback g_polygon = nullptr;
// Tells whether two node data are different mesh vertices; null compares the words.
FctNodeCompare g_emit_compare = nullptr;

// Equal words are one vertex without asking the comparison, and this includes two null words. A
// null word and a non-null one are different, and the comparison is not called for them.
bool same_vertex(void *a, void *b) {
  if (a == b) return true;
  return g_emit_compare != nullptr && a != nullptr && b != nullptr && g_emit_compare(a, b) == 0;
}

// Sizes count elements, not bytes, and go up in steps of 16: a need of 17 makes room for 32. If
// the allocation fails, the old array and size stay as they were, so the caller can still use what
// it has gathered. Elements are moved by realloc, so T must be a plain record.
template <typename T>
bool grow(T *&array, int &size, int needed) {
  if (needed <= size) return true;
  int new_size = size;
  while (new_size < needed) new_size += k_work_step;
  auto *grown = static_cast<T *>(fct_mem_realloc(array, sizeof(T) * new_size));
  if (grown == nullptr) return false;
  array = grown;
  size = new_size;
  return true;
}

bool equal_rel(double a, double b) { return !fct_clip_differ(a, b, g_fct_clip_rel_tol); }

// A ring may be known by its flag alone or by its last node linking back to the first; either is
// enough.
bool is_closed(const FacetLoop *loop) {
  const FacetLoopNode *last = fct_loop_last_of(loop);
  return (loop->flags & FACET_LOOP_CLOSED) != 0 || (last != nullptr && last->next == loop->first);
}

int bits_of(const FacetLoopNode *n, const FacetParamBox &box, int *on, int *out) {
  return fct_point_box_sides(n->u, n->v, box, on, out);
}

// Whether the segment from a to b, both touching a shared side, runs along it counter-clockwise.
bool along_ccw(const FacetLoopNode *a, const FacetLoopNode *b, int shared) {
  if ((shared & FACET_SIDE_LOW_U) != 0 && b->v < a->v) return true;
  if ((shared & FACET_SIDE_HIGH_U) != 0 && b->v > a->v) return true;
  if ((shared & FACET_SIDE_LOW_V) != 0 && b->u > a->u) return true;
  if ((shared & FACET_SIDE_HIGH_V) != 0 && b->u < a->u) return true;
  return false;
}

// Arrival at a boundary node from `other` (or departure towards it): the segment comes from the
// box's inside or runs along a side counter-clockwise.
bool reaches(const FacetLoopNode *node, int node_on, const FacetLoopNode *other, const FacetParamBox &box,
             bool arriving) {
  int other_on = 0, other_out = 0;
  bits_of(other, box, &other_on, &other_out);
  const int shared = node_on & other_on;
  // Both nodes lie on one side of the box, so the segment runs along that side and direction alone
  // decides. Run the other way, the box would lie on its right.
  if (shared != 0 && other_out == 0) {
    const bool ccw = arriving ? along_ccw(other, node, shared) : along_ccw(node, other, shared);
    if (!ccw) return false;
    const int rest = node_on & ~shared;
    return (rest & other_out) == 0;
  }
  // The other node is beyond a side that this node lies on, so the segment reaches the node from
  // outside without entering the box.
  if ((other_out & node_on) != 0) return false;
  // From a point outside across another side, the segment must pass through the box. It is
  // clipped in the loop's direction: along a side, the box must lie on its left.
  if (other_out != 0) {
    double t0, t1;
    int touch = 0;
    return (arriving ? fct_clip_segment(other, node, box, &t0, &t1, &touch)
                     : fct_clip_segment(node, other, box, &t0, &t1, &touch)) != 0;
  }
  // Inside, or on another side: the segment runs through the box's inside.
  return true;
}

// The piece refers to the nodes of the loop it was cut from. Its last node must be recorded
// because that node's link usually runs on into the rest of the loop, so a walk over a piece has
// to stop at last and not at a null link.
FacetLoop *piece_new(uint32_t flags, FacetLoopNode *first, FacetLoopNode *last, FacetLoop *next) {
  FacetLoop *piece = fct_loop_new(flags | FACET_LOOP_BORROWED, first, next);
  if (piece != nullptr) piece->last = last;
  return piece;
}

// The parameter t is measured from a to b, while link_after says where the node goes in the chain;
// they differ when a second point is put on the same segment. The new node becomes part of the
// loop, so a later clip against another box meets it there.
FacetLoopNode *new_point_after(FacetLoopNode *a, FacetLoopNode *b, double t, const FacetLoop *loop,
                               int shared, FctDataMaker maker, FacetLoopNode *link_after) {
  double u, v;
  fct_param_lerp(a, b, t, &u, &v);
  const int interpolate = (loop->flags & FACET_LOOP_BOX) == 0 && shared ? 1 : 0;
  void *data = maker != nullptr ? maker(a, b, t, interpolate) : nullptr;
  FacetLoopNode *node = fct_loop_node_new(u, v, data, link_after->next);
  if (node == nullptr) return nullptr;
  link_after->next = node;
  return node;
}

// The place of a point along the boundary polygon: the side index plus the fraction along it,
// or -1 when the point lies on no side. The point is moved exactly onto its side.
double boundary_key(FacetLoopNode *p, int count, FacetLoopNode *const *corners, double tol) {
  for (int k = 0; k < count; ++k) {
    const FacetLoopNode *a = corners[k];
    const FacetLoopNode *b = corners[(k + 1) % count];
    const bool horizontal = a->v == b->v;
    const double fixed = horizontal ? a->v : a->u;
    const double coord = horizontal ? p->v : p->u;
    if (fct_clip_differ(coord, fixed, tol)) continue;
    const double from = horizontal ? a->u : a->v, to = horizontal ? b->u : b->v;
    const double along = horizontal ? p->u : p->v;
    const double lo = std::fmin(from, to), hi = std::fmax(from, to);
    // The end tests allow the tolerance too, so a point just past a corner still belongs to the
    // side; the fraction is then clamped to 0 and 1.
    if ((along < lo && fct_clip_differ(along, lo, tol)) || (along > hi && fct_clip_differ(along, hi, tol)))
      continue;
    if (horizontal)
      p->v = fixed;
    else
      p->u = fixed;
    double f = to != from ? (along - from) / (to - from) : 0.0;
    f = std::fmin(std::fmax(f, 0.0), 1.0);
    double key = k + f;
    // The end of the last side is the first corner: with four corners, key 4.0 becomes 0.0, so
    // keys stay below count.
    if (key >= count) key -= count;
    return key;
  }
  return -1.0;
}

// The wide tolerance is tried only after the tight one has failed on all sides, so that a point
// near a corner is not pulled onto a neighbouring side while an exact match exists. The node
// itself is moved onto its side, which changes the loop that the chain borrows it from.
double snap_key(FacetLoopNode *p, int count, FacetLoopNode *const *corners) {
  const double key = boundary_key(p, count, corners, g_snap_tol);
  return key >= 0.0 ? key : boundary_key(p, count, corners, g_snap_tol_wide);
}

bool same_key(double a, double b) { return std::fabs(a - b) < g_snap_tol; }

// A chain's nodes are compared with the last buffered node only: a spike into the region that
// crosses the boundary leaves and re-enters at one point, and its return to the ring's first
// point must stay in the ring (the ring is closed when it ends).
void buffer_chain(const FacetLoop *chain) {
  const FacetLoopNode *last = fct_loop_last_of(chain);
  const FacetLoopNode *n = chain->first;
  for (int guard = 0; n != nullptr && guard < k_fct_max_loop_nodes; ++guard) {
    fct_point_buffer_add_last(n->u, n->v, n->data);
    if (n == last) break;
    n = n->next;
  }
}

// Whether some chain other than the point pieces starts or ends at the boundary place.
bool chain_end_at(FacetLoop *chains, double key, int count, FacetLoopNode *const *corners) {
  // Places are compared round the boundary: with four corners, key 0 and a key just below 4 differ
  // by almost 4 but are the same point.
  auto same_place = [&](double k) {
    return k >= 0.0 && (same_key(k, key) || same_key(std::fabs(k - key), static_cast<double>(count)));
  };
  for (FacetLoop *c : fct_bounded(chains)) {
    if (c->first == nullptr || (c->flags & FACET_LOOP_SINGLE) != 0) continue;
    if (same_place(snap_key(c->first, count, corners)) ||
        same_place(snap_key(fct_loop_last_of(c), count, corners)))
      return true;
  }
  return false;
}

// Walks the boundary counter-clockwise from the exit of one chain to the start of the next, adding
// the corners passed, until it meets a chain already used. Each ring copies its points through the
// point buffer and joins the loops in closed. The chains need the region on their left, or the
// walk would gather the wrong side.
FacetLoop *close_chains(FacetLoop *chains, FacetLoop *closed, int count, FacetLoopNode *const *corners) {
  int n = 0;
  for (FacetLoop *c : fct_bounded(chains)) {
    if (!grow(g_ends, g_ends_size, n + 1)) break;
    const double key = c->first != nullptr ? snap_key(c->first, count, corners) : -1.0;
    const double end_key = c->first != nullptr ? snap_key(fct_loop_last_of(c), count, corners) : -1.0;
    // A chain that reaches no side cannot be closed along the boundary: it is left out.
    if (key < 0.0 || end_key < 0.0) continue;
    // A point where a chain enters or leaves is on that chain's loop already (a cone's apex
    // where the face's loop starts): taken as a chain of its own, it would be closed round the
    // whole boundary, since no other chain starts beyond it before the walk comes back.
    if ((c->flags & FACET_LOOP_SINGLE) != 0 && chain_end_at(chains, key, count, corners)) continue;
    g_ends[n++] = {c, key, 0};
  }
  // Sort by place along the boundary (insertion sort: a cell holds few chains).
  for (int i = 1; i < n; ++i) {
    // The shift stops at an equal key, so chains that start at the same place keep their list
    // order. The search for the next start relies on ascending keys to take the first match as the
    // nearest.
    const ChainEnd e = g_ends[i];
    int j = i - 1;
    while (j >= 0 && g_ends[j].key > e.key) {
      g_ends[j + 1] = g_ends[j];
      --j;
    }
    g_ends[j + 1] = e;
  }
  // One pass makes one ring from the first chain not yet used. A pass uses up at least one chain,
  // so n passes are enough.
  for (int guard = 0; guard < n; ++guard) {
    int start = -1;
    for (int i = 0; i < n; ++i)
      if (!g_ends[i].used) {
        start = i;
        break;
      }
    if (start < 0) break;
    if (!fct_point_buffer_begin()) break;
    int at = start;
    for (int steps = 0; steps <= n; ++steps) {
      ChainEnd &end = g_ends[at];
      end.used = 1;
      buffer_chain(end.chain);
      const double exit_key = snap_key(fct_loop_last_of(end.chain), count, corners);
      // The next chain end beyond the exit, counter-clockwise, wrapping round.
      int next = -1;
      // A start at the exit's own place is passed over. A chain that starts and ends at one
      // boundary point thus finds no other start, wraps round to itself and takes in the whole
      // boundary.
      for (int i = 0; i < n; ++i) {
        if (g_ends[i].key > exit_key && !same_key(g_ends[i].key, exit_key)) {
          next = i;
          break;
        }
      }
      bool wrapped = next < 0;
      if (wrapped) next = 0;
      // The corners passed between the exit and the next chain's start.
      const double next_key = g_ends[next].key;
      // With four corners and a single chain from key 0.5 to key 1.5, the walk wraps: first_corner
      // is 2, last_corner is 0 + 4 = 4, and corners 2, 3 and 0 are added. Without the added count
      // the range would be empty and the ring would cut straight from the exit to the start.
      const int first_corner = static_cast<int>(std::floor(exit_key)) + 1;
      int last_corner = static_cast<int>(std::floor(next_key));
      // A start that rounding has left just below a corner, such as 1.9999999999, stands at corner
      // 2. Its floor of 1 would leave that corner out.
      if (same_key(next_key, std::round(next_key))) last_corner = static_cast<int>(std::round(next_key));
      if (wrapped || next_key < exit_key) last_corner += count;
      for (int k = first_corner; k <= last_corner && k < first_corner + count + 1; ++k) {
        const FacetLoopNode *c = corners[k % count];
        fct_point_buffer_add(c->u, c->v, c->data);
      }
      // The next chain is in a ring already, normally this one, so the ring is complete. The
      // corners leading up to it were added just before, which is why this test comes after them.
      if (g_ends[next].used) break;
      at = next;
    }
    closed = fct_point_buffer_end(FACET_LOOP_CCW_PATTERN, closed);
  }
  return closed;
}

}  // namespace

// A second call without a term between does nothing, so the work arrays are not dropped while they
// hold memory.
void fct_clip_module_init() {
  if (g_started) return;
  g_started = true;
  g_fct_crossing_pool = fct_pool_create(k_crossing_pool_tag, sizeof(FacetCrossing));
  g_work = nullptr;
  g_work_size = 0;
  g_ends = nullptr;
  g_ends_size = 0;
  g_snap_tol = k_fct_snap_tol;
  g_snap_tol_wide = k_fct_snap_tol_wide;
}

void fct_clip_module_term() {
  if (!g_started) return;
  fct_mem_free(g_work);
  fct_mem_free(g_ends);
  g_work = nullptr;
  g_ends = nullptr;
  g_work_size = g_ends_size = 0;
  g_fct_crossing_pool = nullptr;
  g_started = false;
}

// The crossing takes over the loop, which fct_crossing_free releases with it; the node is only
// referred to. Null comes back when the pool has no record, and the loop then still belongs to the
// caller.
FacetCrossing *fct_crossing_new(int kind, int entry_side, int exit_side, int first_count, int last_count,
                                FacetLoopNode *node, FacetLoop *loop, FacetCrossing *next) {
  auto *c = static_cast<FacetCrossing *>(fct_pool_alloc(g_fct_crossing_pool));
  if (c == nullptr) return nullptr;
  if (kind == 0) {
    // Kind 0 asks for the kind to be worked out from the sides: 1 when the exit is the next side
    // counter-clockwise, 2 when it is opposite, 3 otherwise, including an exit through the entry
    // side. Adding 4 mends the negative remainder: entry 3 and exit 0 give -3, then 1, so kind 1.
    const int step = ((exit_side - entry_side) % 4 + 4) % 4;
    kind = step == 2 ? 2 : (step == 1 ? 1 : 3);
  }
  *c = FacetCrossing{static_cast<uint8_t>(kind),
                     static_cast<uint8_t>(entry_side),
                     static_cast<uint8_t>(exit_side),
                     first_count,
                     last_count,
                     node,
                     loop,
                     next};
  return c;
}

// Frees one record with its loop. The next link is not followed, so whoever frees a list must read
// it first.
void fct_crossing_free(FacetCrossing *crossing) {
  if (crossing == nullptr) return;
  fct_loop_nodes_release(&crossing->loop, 1, nullptr);
  fct_pool_free(g_fct_crossing_pool, crossing);
}

// Compares coordinates with the lines of the sides, not with their extent: a point at umin but far
// above vmax still gets the low u bit. At most one bit per direction is set, and a corner gets one
// of each.
int fct_point_box_side_bits(double u, double v, const FacetParamBox &box) {
  int bits = 0;
  if (equal_rel(u, box.umin))
    bits |= FACET_SIDE_LOW_U;
  else if (equal_rel(u, box.umax))
    bits |= FACET_SIDE_HIGH_U;
  if (equal_rel(v, box.vmin))
    bits |= FACET_SIDE_LOW_V;
  else if (equal_rel(v, box.vmax))
    bits |= FACET_SIDE_HIGH_V;
  return bits;
}

int fct_clip_node_class(const FacetLoopNode *previous, const FacetLoopNode *node, const FacetLoopNode *next,
                        const FacetParamBox &box, int *out_may_cross, int *out_touch, int *out_position) {
  int on = 0, out = 0;
  // A node with no bits at all is strictly inside and needs no look at its neighbours, since both
  // its segments run in the box near it.
  const int on_boundary = bits_of(node, box, &on, &out);
  *out_touch = 0;
  *out_may_cross = 0;
  if (on == 0 && out == 0) {
    *out_position = 0;
    return 1;
  }
  if (!on_boundary) {
    *out_position = 2;
    if (previous == nullptr) {
      *out_may_cross = 1;
    } else {
      // For a previous node on the boundary the sides it lies on count, else the sides it is
      // beyond. A bit shared with this node means the segment keeps to the outer side of one line:
      // nodes at u = -1 and u = -2 are both beyond a low side at 0. Such a segment is dropped
      // without a clip.
      int p_on = 0, p_out = 0;
      const int p_boundary = bits_of(previous, box, &p_on, &p_out);
      const int p_bits = p_boundary ? p_on : p_out;
      *out_may_cross = (p_bits & out) == 0 ? 1 : 0;
    }
    return 0;
  }
  *out_position = 1;
  if (previous == nullptr && next == nullptr) {
    *out_touch = 1;
    return 1;
  }
  // On the boundary the two segments decide. With arrival and departure the loop runs through and
  // the result is 1. With arrival alone a piece ends here, and may_cross is set because the
  // previous node may itself be outside. With departure alone a piece can start here, which the
  // step to the next node finds.
  const bool arrival = previous != nullptr && reaches(node, on, previous, box, true);
  const bool departure = next != nullptr && reaches(node, on, next, box, false);
  if (previous != nullptr && next != nullptr) {
    if (arrival) {
      *out_may_cross = departure ? 0 : 1;
      return departure ? 1 : 0;
    }
    if (departure) return 0;
    // Neither: the loop only touches the box here.
    const bool left_turn = fct_param_left_turn(previous, node, next) != 0;
    const bool in_left = fct_box_centre_left(box, previous, node) != 0;
    const bool out_left = fct_box_centre_left(box, node, next) != 0;
    *out_touch = (left_turn ? (in_left || out_left) : (in_left && out_left)) ? 1 : 0;
    return 0;
  }
  if (next != nullptr) {
    *out_touch = !departure && fct_box_centre_left(box, node, next) ? 1 : 0;
    return 0;
  }
  if (arrival) {
    *out_may_cross = 1;
    return 0;
  }
  *out_touch = fct_box_centre_left(box, previous, node) ? 1 : 0;
  return 0;
}

// Gives the point where the segment enters the box or, with entering 0, leaves it. An end node
// already within the tolerance of that point is used itself, which avoids a second node at nearly
// the same place. If the clip finds nothing or no node can be made, the outer node of the segment
// stands in, so the result is not null for real nodes.
FacetLoopNode *fct_clip_insert_boundary_point(FacetLoopNode *node, FacetLoopNode *next,
                                              const FacetParamBox &box, int entering, const FacetLoop *loop,
                                              int shared, FctDataMaker maker) {
  double t0 = 0.0, t1 = 1.0;
  int touch = 0;
  if (!fct_clip_segment(node, next, box, &t0, &t1, &touch)) return entering ? node : next;
  const double t = entering ? t0 : t1;
  if (entering && std::fabs(t) < g_fct_clip_length_tol) return node;
  if (!entering && std::fabs(1.0 - t) < g_fct_clip_length_tol) return next;
  FacetLoopNode *made = new_point_after(node, next, t, loop, shared, maker, node);
  return made != nullptr ? made : (entering ? node : next);
}

// Puts the pieces of the loop that lie in the box at the head of the list and returns 1 if there
// are any. New boundary points are made by the maker and linked into the loop, so the loop
// changes. With a null maker it stays as it is, and the pieces run out to the nearest existing
// nodes beyond the box.
int fct_clip_loop_to_box(const FacetParamBox &box, FacetLoop *loop, FctDataMaker maker, FacetLoop **pieces,
                         int report_touches, int shared) {
  if (loop == nullptr || loop->first == nullptr) return 0;
  FacetLoop *const before = *pieces;
  if ((loop->flags & FACET_LOOP_SINGLE) != 0) {
    int may = 0, touch = 0, position = 0;
    fct_clip_node_class(nullptr, loop->first, nullptr, box, &may, &touch, &position);
    // A loop of one point gives a piece only when touches are wanted and the point lies on the
    // box's boundary.
    if (!report_touches || position != 1) return 0;
    const uint32_t flags = FACET_LOOP_SINGLE | (touch ? 0u : FACET_LOOP_CLOSED);
    FacetLoop *piece = piece_new(flags, loop->first, loop->first, *pieces);
    if (piece != nullptr) *pieces = piece;
    return piece != nullptr ? 1 : 0;
  }
  // The nodes with their classes.
  const bool closed = is_closed(loop);
  // Clipping a neighbour cell may have linked boundary nodes in after a ring's recorded last
  // node: a ring is walked round to its first node.
  const FacetLoopNode *last = closed ? fct_loop_last_node(loop->first) : fct_loop_last_of(loop);
  int n = 0;
  for (FacetLoopNode *node = loop->first; node != nullptr && n < k_fct_max_loop_nodes; node = node->next) {
    if (!grow(g_work, g_work_size, n + 1)) return 0;
    g_work[n++].node = node;
    if (node == last || node->next == loop->first) break;
  }
  if (n < 2) return 0;
  for (int i = 0; i < n; ++i) {
    // An open chain has no neighbour beyond its ends, so its first and last nodes are classed with
    // null there; a ring wraps round.
    const FacetLoopNode *prev = i > 0 ? g_work[i - 1].node : (closed ? g_work[n - 1].node : nullptr);
    const FacetLoopNode *next = i + 1 < n ? g_work[i + 1].node : (closed ? g_work[0].node : nullptr);
    NodeClass &c = g_work[i];
    c.result = fct_clip_node_class(prev, c.node, next, box, &c.may_cross, &c.touch, &c.position);
  }
  // A ring is walked from a node with result 0. Started inside the box, the walk would meet the
  // end of a piece before its start and lose the part that runs across the ring's first node.
  int start = 0;
  bool all_inside = true;
  for (int i = 0; i < n; ++i) {
    if (g_work[i].result == 0) {
      all_inside = false;
      if (closed) {
        start = i;
        break;
      }
    }
  }
  // No node of the ring leaves the box, so the ring is passed on whole. Its last node is looked up
  // afresh because the recorded one may be out of date.
  if (closed && all_inside) {
    FacetLoop *piece =
        piece_new(loop->flags & ~FACET_LOOP_OPEN, loop->first, fct_loop_last_node(loop->first), *pieces);
    if (piece != nullptr) *pieces = piece;
    return piece != nullptr ? 1 : 0;
  }
  auto add_piece = [&](uint32_t flags, FacetLoopNode *first, FacetLoopNode *piece_last) {
    FacetLoop *piece = piece_new(flags, first, piece_last, *pieces);
    if (piece != nullptr) *pieces = piece;
  };
  FacetLoopNode *piece_start = nullptr;
  if (!closed && g_work[0].result == 1) piece_start = g_work[0].node;
  // A ring has one more segment than an open chain, the one back to the start: five nodes with
  // start 2 give the pairs 2-3, 3-4, 4-0, 0-1 and 1-2. Points linked in on the way do not upset
  // this, because g_work holds the nodes that were there at the beginning.
  const int steps = closed ? n : n - 1;
  for (int s = 1; s <= steps; ++s) {
    const NodeClass &p = g_work[(start + s - 1) % n];
    const NodeClass &c = g_work[(start + s) % n];
    // The results of a segment's two ends decide: 0 to 1 starts a piece, 1 to 0 ends it, 1 to 1
    // carries it on, and 0 to 0 may still hold a whole piece or a touch. A boundary node serves as
    // the piece's end without a new point.
    if (p.result == 0 && c.result == 1) {
      piece_start = p.position == 1 || maker == nullptr
                        ? p.node
                        : fct_clip_insert_boundary_point(p.node, c.node, box, 1, loop, shared, maker);
    } else if (p.result == 1 && c.result == 0) {
      FacetLoopNode *end = c.position == 1 || maker == nullptr
                               ? c.node
                               : fct_clip_insert_boundary_point(p.node, c.node, box, 0, loop, shared, maker);
      if (piece_start != nullptr) add_piece(FACET_LOOP_OPEN, piece_start, end);
      piece_start = nullptr;
    } else if (p.result == 0 && c.result == 0) {
      if (c.touch && report_touches) {
        add_piece(FACET_LOOP_SINGLE, c.node, c.node);
        continue;
      }
      if (!c.may_cross) continue;
      // Both ends are outside or on the boundary, yet the segment can cut through: from (-1, 0.5)
      // to (2, 0.5) over the unit square the box takes t from 1/3 to 2/3, and one segment gives a
      // whole piece.
      double t0 = 0.0, t1 = 1.0;
      int touch = report_touches ? 1 : 0;
      if (!fct_clip_segment(p.node, c.node, box, &t0, &t1, &touch)) continue;
      if (maker == nullptr) {
        add_piece(FACET_LOOP_OPEN, p.node, c.node);
        continue;
      }
      if (touch) {
        // The segment only touches the box. An end node on the boundary has its own touch flag and
        // is not reported again here; otherwise a point is made if the box's centre lies to the
        // left of the segment.
        if (p.position != 1 && c.position != 1 && fct_box_centre_left(box, p.node, c.node)) {
          FacetLoopNode *at = new_point_after(p.node, c.node, t0, loop, shared, maker, p.node);
          if (at != nullptr) add_piece(FACET_LOOP_SINGLE, at, at);
        }
        continue;
      }
      FacetLoopNode *entry = p.position == 1 && std::fabs(t0) < g_fct_clip_length_tol
                                 ? p.node
                                 : new_point_after(p.node, c.node, t0, loop, shared, maker, p.node);
      if (entry == nullptr) continue;
      // The exit is linked after the entry, not after the segment's first node, so the order stays
      // first node, entry, exit, second node. Its parameter t1 still refers to the full segment.
      FacetLoopNode *exit = c.position == 1 && std::fabs(1.0 - t1) < g_fct_clip_length_tol
                                ? c.node
                                : new_point_after(p.node, c.node, t1, loop, shared, maker, entry);
      if (exit != nullptr) add_piece(FACET_LOOP_OPEN, entry, exit);
    }
  }
  // An open chain that ends inside the box has no closing step from 1 to 0, so its last piece is
  // finished here.
  if (!closed && piece_start != nullptr) add_piece(FACET_LOOP_OPEN, piece_start, g_work[n - 1].node);
  return *pieces != before ? 1 : 0;
}

// Builds the loops that bound the region within the boundary polygon. The result has nodes of its
// own and goes to the caller, and the input list stays the caller's, though chain ends may be
// moved onto the boundary. An empty input gives null, not the boundary polygon, so a cell wholly
// inside the region must be handled before.
FacetLoop *fct_domain_close_loops(int corner_count, const FacetParamBox &box,
                                  FacetLoopNode *const *corner_nodes, FacetLoop *loops) {
  (void)box;
  // Closed loops get their own node copies; open chains are closed along the boundary.
  FacetLoop *chains = nullptr;
  FacetLoop **chain_link = &chains;
  FacetLoop *closed = nullptr;
  FacetLoop **closed_link = &closed;
  for (FacetLoop *l : fct_bounded(loops)) {
    if (l->first == nullptr) continue;
    const bool single = (l->flags & FACET_LOOP_SINGLE) != 0;
    if (!single && is_closed(l) && (l->flags & FACET_LOOP_OPEN) == 0) {
      FacetLoop *copy = fct_loop_copy_one(l, 3, nullptr);
      if (copy == nullptr) continue;
      // The copy has its own nodes, and with the borrowed flag left on it a release would pass
      // them over.
      copy->flags &= ~FACET_LOOP_BORROWED;
      *closed_link = copy;
      closed_link = &copy->next;
    } else {
      // A chain gets a record of its own over the same nodes, so it can be linked into a new list
      // without disturbing the next links of the input.
      FacetLoop *record = fct_loop_new(l->flags | FACET_LOOP_BORROWED, l->first, nullptr);
      if (record == nullptr) continue;
      record->last = single ? l->first : fct_loop_last_of(l);
      *chain_link = record;
      chain_link = &record->next;
    }
  }
  FacetLoop *result = closed;
  if (chains != nullptr) {
    result = close_chains(chains, closed, corner_count, corner_nodes);
  } else if (closed != nullptr) {
    // A hole that reaches no boundary gets the boundary polygon round it.
    FacetLoop *outermost = nullptr;
    // A loop at depth 0 lies in no other loop of the list and so shows whether the region is
    // bounded from outside. If it is clockwise, it is a hole with nothing round it.
    for (FacetLoop *l : fct_bounded(closed)) {
      if (fct_loop_depth(l, closed) == 0) {
        outermost = l;
        break;
      }
    }
    if (outermost != nullptr && (outermost->flags & FACET_LOOP_CW) != 0 &&
        (outermost->flags & (FACET_LOOP_CCW | FACET_LOOP_BOX)) == 0 && fct_point_buffer_begin()) {
      for (int k = 0; k < corner_count; ++k)
        fct_point_buffer_add(corner_nodes[k]->u, corner_nodes[k]->v, corner_nodes[k]->data);
      result = fct_point_buffer_end(FACET_LOOP_CCW_PATTERN, closed);
    }
  }
  // Only the records go; their nodes belong to the loops that were clipped.
  fct_loop_nodes_release(&chains, 0, nullptr);
  return result;
}

// For a direction in which the surface is closed, adds a single-point loop on the opposite side
// for nodes that lie on a seam. The loops are not changed. The new nodes go to the list's owner,
// and without a maker they carry the same data word as the node they stand for.
void fct_seam_twins(const FacetParamBox &box, int u_closed, int v_closed, FacetLoop *loops,
                    FctTwinMaker maker, FacetLoop **list) {
  const int active = (u_closed ? (FACET_SIDE_LOW_U | FACET_SIDE_HIGH_U) : 0) |
                     (v_closed ? (FACET_SIDE_LOW_V | FACET_SIDE_HIGH_V) : 0);
  if (active == 0) return;
  auto twin = [&](FacetLoopNode *node, int bits) {
    auto add = [&](double u, double v) {
      FacetLoopNode target{u, v, nullptr, nullptr};
      void *data = maker != nullptr ? maker(node, &target) : node->data;
      FacetLoopNode *n = fct_loop_node_new(u, v, data, nullptr);
      if (n == nullptr) return;
      FacetLoop *single = fct_loop_new(FACET_LOOP_SINGLE, n, *list);
      if (single == nullptr) {
        fct_loop_node_release(&n, nullptr);
        return;
      }
      single->last = n;
      *list = single;
    };
    // A node on seams of both directions gets three twins: over the box from (0, 0) to (6, 2), the
    // node (0, 0) gives (6, 0), (0, 2) and (6, 2).
    const int u_bits = bits & (FACET_SIDE_LOW_U | FACET_SIDE_HIGH_U);
    const int v_bits = bits & (FACET_SIDE_LOW_V | FACET_SIDE_HIGH_V);
    const double other_u = (u_bits & FACET_SIDE_LOW_U) != 0 ? box.umax : box.umin;
    const double other_v = (v_bits & FACET_SIDE_LOW_V) != 0 ? box.vmax : box.vmin;
    if (u_bits != 0) add(other_u, node->v);
    if (v_bits != 0) add(node->u, other_v);
    if (u_bits != 0 && v_bits != 0) add(other_u, other_v);
  };
  for (FacetLoop *l : fct_bounded(loops)) {
    if (l->first == nullptr) continue;
    if ((l->flags & FACET_LOOP_SINGLE) != 0) {
      const int bits = fct_point_box_side_bits(l->first->u, l->first->v, box) & active;
      if (bits != 0) twin(l->first, bits);
      continue;
    }
    if (!is_closed(l)) continue;
    FacetLoopNode *prev = fct_loop_last_of(l);
    FacetLoopNode *node = l->first;
    for (int guard = 0; node != nullptr && guard < k_fct_max_loop_nodes; ++guard) {
      FacetLoopNode *next = node->next;
      const int bits = fct_point_box_side_bits(node->u, node->v, box) & active;
      // A node of a ring gets a twin only if the loop turns there by a positive angle and does not
      // run along the seam. Running along it means that the node and both its neighbours share an
      // active side.
      if (bits != 0 && fct_param_angle(prev, node, next) > 0.0) {
        const int all = bits & fct_point_box_side_bits(prev->u, prev->v, box) &
                        fct_point_box_side_bits(next->u, next->v, box);
        if (all == 0) twin(node, bits);
      }
      prev = node;
      node = next;
      if (node == l->first) break;
    }
  }
}

// Items of the cell tree are read as loop nodes here, so the tree must have been built with such
// items. A corner followed by the midpoint of its side gives the polygon counter-clockwise, at
// most eight nodes; the midpoints bring in the vertices of smaller neighbours so that no gap opens
// between cells. The caller releases the copies.
void fct_cell_boundary_nodes(FctCell *cell, int *out_count, FacetParamBox *out_box,
                             FacetLoopNode *out_nodes[FACET_MAX_BOUNDARY_NODES]) {
  void *corners[4];
  void *mid[4];
  fct_cell_corner_items(cell, corners);
  fct_cell_edge_midpoints(cell, mid);
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    for (void *item : {corners[i], mid[i]}) {
      if (item == nullptr) continue;
      const auto *n = static_cast<const FacetLoopNode *>(item);
      FacetLoopNode *copy = fct_loop_node_new(n->u, n->v, n->data, nullptr);
      if (copy != nullptr) out_nodes[count++] = copy;
    }
  }
  const auto *lo = static_cast<const FacetLoopNode *>(corners[0]);
  const auto *hi = static_cast<const FacetLoopNode *>(corners[2]);
  *out_box = {lo->u, hi->u, lo->v, hi->v};
  *out_count = count;
}

void fct_nodes_release_array(int count, FacetLoopNode **nodes) {
  for (int i = 0; i < count; ++i) fct_loop_node_release(&nodes[i], nullptr);
}

// Joins each isolated point to the nearest node of another loop by a slit of no area, so that the
// later steps have closed loops to work on. Returns 1 if at least one point was joined.
int fct_bridge_single_points(FacetLoop **list) {
  int bridged = 0;
  // Each round takes one point off the list, so the number of loops at the start is bound enough.
  const int rounds = fct_loops_count(*list);
  for (int round = 0; round < rounds; ++round) {
    FacetLoop *point = nullptr;
    for (FacetLoop *l : fct_bounded(*list))
      if ((l->flags & FACET_LOOP_SINGLE) != 0 && l->first != nullptr) {
        point = l;
        break;
      }
    if (point == nullptr) break;
    FacetLoopNode *p = point->first;
    FacetLoopNode *nearest = nullptr;
    FacetLoop *nearest_loop = nullptr;
    double best = HUGE_VAL;
    for (FacetLoop *l : fct_bounded(*list)) {
      if (l == point || l->first == nullptr) continue;
      FacetLoopNode *node = l->first;
      const FacetLoopNode *last = fct_loop_last_of(l);
      for (int guard = 0; node != nullptr && guard < k_fct_max_loop_nodes; ++guard) {
        const double d = (node->u - p->u) * (node->u - p->u) + (node->v - p->v) * (node->v - p->v);
        if (d < best) {
          best = d;
          nearest = node;
          nearest_loop = l;
        }
        if (node == last) break;
        node = node->next;
      }
    }
    FacetLoop **link = list;
    while (*link != point) link = &(*link)->next;
    *link = point->next;
    // The distance is squared, so it is compared with the squared tolerance. A point on top of an
    // existing node, or with no other loop to join, adds nothing and is dropped with its node.
    if (nearest == nullptr || best < k_fct_snap_tol * k_fct_snap_tol) {
      fct_loop_release(point, nullptr);
      continue;
    }
    // Links of this kind make a ring of two nodes, p to nearest and back, which encloses no area.
    if ((nearest_loop->flags & FACET_LOOP_SINGLE) != 0) {
      // Two isolated points: a two-node loop.
      p->next = nearest;
      nearest->next = p;
      nearest_loop->first = nearest;
      nearest_loop->last = p;
      nearest_loop->flags = FACET_LOOP_CW_PATTERN | FACET_LOOP_CUT;
    } else {
      // A slit: node -> point -> twin of node -> the node's old successor.
      FacetLoopNode *twin = fct_loop_node_clone(nearest, nullptr);
      if (twin == nullptr) {
        fct_loop_release(point, nullptr);
        continue;
      }
      p->next = twin;
      nearest->next = p;
      // If the slit starts at the loop's last node, the twin is now last; a walk that stops at the
      // old one would miss the slit.
      if (nearest_loop->last == nearest) nearest_loop->last = twin;
    }
    // The node now belongs to the other loop, so only the point's record is freed.
    fct_loop_free(point);
    bridged = 1;
  }
  return bridged;
}

// Turns the cell's rectangle into a triangle where one side is a single point in space. With flag
// 1, u shrinks in proportion to the height t: on the unit square (0.8, 0.5) moves to (0.4, 0.5),
// the low v side falls onto the low u corner and the high v side stays. The other flags do the
// same for their sides.
void fct_squeeze_collapsed_side(FacetLoop *loops, const FacetParamBox &box, int side_flags) {
  const double w = box.umax - box.umin, h = box.vmax - box.vmin;
  if (w <= 0.0 || h <= 0.0) return;
  for (FacetLoop *l : fct_bounded(loops)) {
    FacetLoopNode *prev = fct_loop_last_of(l);
    FacetLoopNode *node = l->first;
    const int count = fct_loop_node_count(l);
    for (int i = 0; i < count && node != nullptr; ++i) {
      FacetLoopNode *next = node->next;
      // Both fractions are taken before a coordinate is changed, because the formulas need the
      // node's place in the rectangle.
      const double s = (node->u - box.umin) / w, t = (node->v - box.vmin) / h;
      const int bits = fct_point_box_side_bits(node->u, node->v, box);
      // Flags: 1 low v, 2 high u, 4 high v, 8 low u.
      const bool on_collapsed =
          ((side_flags & 1) != 0 && (bits & FACET_SIDE_LOW_V) != 0 && (bits & FACET_SIDE_LOW_U) == 0) ||
          ((side_flags & 2) != 0 && (bits & FACET_SIDE_HIGH_U) != 0 && (bits & FACET_SIDE_LOW_V) == 0) ||
          ((side_flags & 4) != 0 && (bits & FACET_SIDE_HIGH_V) != 0 && (bits & FACET_SIDE_HIGH_U) == 0) ||
          ((side_flags & 8) != 0 && (bits & FACET_SIDE_LOW_U) != 0 && (bits & FACET_SIDE_HIGH_V) == 0);
      // Nodes on the collapsed side would all land on one point, so one is kept, the corner at
      // which the side begins counter-clockwise. A loop's first node stays in any case, since
      // l->first points to it, and loops of three nodes are not thinned.
      if (on_collapsed && node != l->first && count > 3) {
        prev->next = next;
        if (l->last == node) l->last = prev;
        fct_loop_node_release(&node, nullptr);
        node = next;
        continue;
      }
      if ((side_flags & 1) != 0) node->u = box.umin + s * t * w;
      if ((side_flags & 2) != 0) node->v = box.vmin + (t + s * (1.0 - t)) * h;
      if ((side_flags & 4) != 0) node->u = box.umin + (s + t * (1.0 - s)) * w;
      if ((side_flags & 8) != 0) node->v = box.vmin + s * t * h;
      prev = node;
      node = next;
    }
  }
}

void fct_emit_set_vertex_compare(FctNodeCompare compare) { g_emit_compare = compare; }

// Passes the triangles of the triangulators on to the polygon callback. Their own callback has no
// place for a context, so the target is read from g_polygon, which must be set while they run.
void fct_emit_triangle_out(void *a, void *b, void *c) {
  // Two corners at one vertex make a triangle of no area in the mesh.
  if (same_vertex(a, b) || same_vertex(b, c) || same_vertex(c, a)) return;
  void *data[3] = {a, b, c};
  if (g_polygon != nullptr) g_polygon(3, data, 1);
}

// The centre may be a node of the loop; the two triangles that would have it twice are left out,
// so a loop of five nodes with its centre among them gives three triangles. A missing link after
// the last node is taken as the way back to the first.
void fct_emit_fan(const FacetLoop *loop, const FacetLoopNode *centre, FctPolygonCallback polygon) {
  if (loop == nullptr || centre == nullptr || loop->first == nullptr) return;
  const int count = fct_loop_node_count(loop);
  const FacetLoopNode *n = loop->first;
  for (int i = 0; i < count && n != nullptr; ++i, n = n->next) {
    const FacetLoopNode *m = n->next != nullptr ? n->next : loop->first;
    if (n == centre || m == centre || same_vertex(n->data, centre->data) || same_vertex(m->data, centre->data))
      continue;
    void *data[3] = {centre->data, n->data, m->data};
    polygon(3, data, 1);
  }
}

namespace {

// Every fan triangle about the centre turns counter-clockwise: the loop is star-shaped from it.
bool fan_is_exact(const FacetLoop *loop, const FacetLoopNode *centre) {
  const int count = fct_loop_node_count(loop);
  if (count < 3) return false;
  const FacetLoopNode *n = loop->first;
  for (int i = 0; i < count && n != nullptr; ++i, n = n->next) {
    const FacetLoopNode *m = n->next != nullptr ? n->next : loop->first;
    if (n == centre || m == centre) continue;
    const double cross = (n->u - centre->u) * (m->v - centre->v) - (n->v - centre->v) * (m->u - centre->u);
    // The cross product is twice the triangle's area, hence the squared length. Written as a
    // negated comparison, the test also refuses a result that is not a number.
    if (!(cross > g_fct_clip_length_tol * g_fct_clip_length_tol)) return false;
  }
  return true;
}

}  // namespace

// Returns 0 when nothing was emitted, 1 for a fan and 2 for the general way. The fan gives
// triangles whatever triangle_mode says.
int fct_emit_by_crossing(const FacetCrossing *crossing, int triangle_mode, FctPolygonCallback polygon) {
  if (crossing == nullptr || crossing->loop == nullptr || polygon == nullptr) return 0;
  const FacetLoop *loop = crossing->loop;
  const FacetLoopNode *centre = crossing->last_node != nullptr ? crossing->last_node : fct_loop_last_of(loop);
  // A loop that leaves through the side after its entry side cuts off one corner of the polygon;
  // with nodes recorded on both chains and every fan triangle counter-clockwise, the fan about the
  // last node covers it exactly and is cheaper than cutting regions.
  if (crossing->kind == 1 && crossing->first_count > 0 && crossing->last_count > 0 && centre != nullptr &&
      fan_is_exact(loop, centre)) {
    FctPolygonCallback saved = g_polygon;
    g_polygon = polygon;
    fct_emit_fan(loop, centre, polygon);
    g_polygon = saved;
    return 1;
  }
  // The general way releases the loops it is given, while the crossing keeps its own, so a copy is
  // handed over.
  FacetLoop *copy = fct_loop_copy_one(crossing->loop, 3, nullptr);
  if (copy == nullptr) return 0;
  fct_emit_region_loops(copy, triangle_mode, polygon);
  return 2;
}

void fct_emit_loops_as_polygons(const FacetLoop *loops, FctPolygonCallback polygon) {
  for (const FacetLoop *l : fct_bounded(loops)) {
    const int count = fct_loop_node_count(l);
    if (count < 3 || (l->flags & (FACET_LOOP_SINGLE | FACET_LOOP_DISCARD)) != 0) continue;
    // The array lives only as long as the callback runs; a receiver that keeps the polygon must
    // copy the words. If there is no memory, this loop is skipped and the others still go out.
    void **data = static_cast<void **>(fct_mem_alloc(sizeof(void *) * count));
    if (data == nullptr) continue;
    const FacetLoopNode *n = l->first;
    for (int i = 0; i < count && n != nullptr; ++i, n = n->next) data[i] = n->data;
    polygon(count, data, 1);
    fct_mem_free(data);
  }
}

// Takes over the loops and releases them with their nodes on both ways out, so the caller must not
// use them afterwards. The former callback is put back so that an emission started within another
// one leaves the outer target in place.
void fct_emit_region_loops(FacetLoop *loops, int triangulate, FctPolygonCallback polygon) {
  FctPolygonCallback saved = g_polygon;
  g_polygon = polygon;
  // Holes are bridged into their outer loops for triangles; polygons need the region cut into
  // loops of their own.
  if (triangulate && loops != nullptr && loops->next != nullptr) {
    fct_triangulate_region(loops, fct_emit_triangle_out);
    g_polygon = saved;
    fct_loop_nodes_release(&loops, 1, nullptr);
    return;
  }
  // Several loops get this far only when polygons are wanted. A polygon callback receives one
  // outline at a time and cannot be told of a hole.
  if (loops != nullptr && loops->next != nullptr) loops = fct_split_regions(loops, 1, 0, nullptr);
  if (triangulate) {
    for (FacetLoop *l : fct_bounded(loops)) {
      if ((l->flags & (FACET_LOOP_SINGLE | FACET_LOOP_DISCARD)) != 0 || l->first == nullptr) continue;
      fct_triangulate_loop(l, fct_emit_triangle_out);
    }
  } else {
    fct_emit_loops_as_polygons(loops, polygon);
  }
  g_polygon = saved;
  fct_loop_nodes_release(&loops, 1, nullptr);
}

// Emits the part of a cell that the pieces bound. The pieces stay with the caller, and the loops
// made from them are released by the emission.
void fct_emit_boundary_cell(FctCell *cell, FacetLoop *pieces, int triangle_mode, FctDataMaker maker,
                            FctPolygonCallback polygon) {
  // Region cuts end at existing vertices, so the emission makes no new points with the maker.
  (void)maker;
  FacetLoopNode *nodes[FACET_MAX_BOUNDARY_NODES];
  int count = 0;
  FacetParamBox box;
  fct_cell_boundary_nodes(cell, &count, &box, nodes);
  FacetLoop *loops = fct_domain_close_loops(count, box, nodes, pieces);
  // The closed loops were built from copies of the corners' coordinates and data words, so the
  // boundary nodes can go now.
  fct_nodes_release_array(count, nodes);
  fct_bridge_single_points(&loops);
  int flags = 0;
  // Squeezing has to wait until the loops are closed, because places along the boundary are found
  // on the straight sides of the rectangle, and a squeezed cell no longer has them all.
  if (fct_cell_border_flags_on(cell, &flags) && flags != 0) fct_squeeze_collapsed_side(loops, box, flags);
  fct_emit_region_loops(loops, triangle_mode, polygon);
}
