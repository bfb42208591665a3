/*
 * Builds, walks, copies, splits and joins loops of (u, v) points, held as pooled nodes linked into
 * open chains or closed rings. A loop usually starts in the point buffer: begin opens it, the add
 * and put functions collect nodes, and fct_point_buffer_end links them into a FacetLoop at the
 * front of a given list. The buffer, its reversed switch and the reserved record are global, so
 * one loop can be collected at a time. fct_loop_module_init has to create the pools first. Walks
 * stop after k_fct_max_loop_nodes steps, so a damaged link cannot keep them running for ever.
 */
#include "faceter/facet_loop.h"

#include <cmath>
#include <utility>

#include "faceter/facet_memory.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_triangulate.h"

const double k_fct_loop_rel_tol = 1.0e-11;
// Large enough that values near zero still compare with an absolute floor of the tolerance.
const double k_fct_rel_offset = 1.0;
const double k_fct_turn_min = 1.0e-14;

FacetLoopNode **g_fct_point_buffer = nullptr;
int32_t g_fct_point_buffer_count = 0;
int32_t g_fct_point_buffer_size = 0;
int g_fct_point_buffer_open = 0;
int g_fct_point_buffer_reversed = 0;
// A loop record obtained when collecting begins, so that fct_point_buffer_end needs no allocation
// for it. It is used up or given back there.
FacetLoop *g_fct_reserved_loop = nullptr;

namespace {

constexpr uint32_t k_node_pool_tag = 0x464c4e44;  // "FLND"
constexpr uint32_t k_loop_pool_tag = 0x464c4f50;  // "FLOP"
constexpr int32_t k_buffer_step = 256;

FacetPool *g_fct_loop_node_pool = nullptr;
FacetPool *g_fct_loop_pool = nullptr;
bool g_fct_loop_started = false;
double g_fct_loop_rel_tol = k_fct_loop_rel_tol;

bool buffer_grow(int32_t at_least) {
  int32_t size = g_fct_point_buffer_size;
  while (size < at_least) size += k_buffer_step;
  // Enough room already: nothing is reallocated. Otherwise the size rises in steps of 256, so a
  // request for 257 entries gives 512.
  if (size == g_fct_point_buffer_size && g_fct_point_buffer != nullptr) return true;
  auto *grown =
      static_cast<FacetLoopNode **>(fct_mem_realloc(g_fct_point_buffer, sizeof(FacetLoopNode *) * size));
  if (grown == nullptr) return false;
  // New slots have to be null, because fct_point_buffer_put releases whatever non-null node it
  // finds in a slot and fct_point_buffer_end recognises a gap by its null.
  for (int32_t i = g_fct_point_buffer_size; i < size; ++i) grown[i] = nullptr;
  g_fct_point_buffer = grown;
  g_fct_point_buffer_size = size;
  return true;
}

// Releases the nodes of the buffer's first n entries and the reserved record.
void buffer_give_up(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (g_fct_point_buffer[i] != nullptr) fct_loop_node_release(&g_fct_point_buffer[i], nullptr);
  }
  if (g_fct_reserved_loop != nullptr) {
    fct_loop_free(g_fct_reserved_loop);
    g_fct_reserved_loop = nullptr;
  }
}

FacetLoopNode *buffer_append(double u, double v, void *data) {
  // Room is made before the node is allocated, so a refused growth leaves no node without an
  // owner.
  if (g_fct_point_buffer_count >= g_fct_point_buffer_size && !buffer_grow(g_fct_point_buffer_count + 1))
    return nullptr;
  FacetLoopNode *node = fct_loop_node_new(u, v, data, nullptr);
  if (node == nullptr) return nullptr;
  g_fct_point_buffer[g_fct_point_buffer_count++] = node;
  return node;
}

bool node_equals(const FacetLoopNode *node, double u, double v) {
  return node != nullptr && fct_param_equal_points(node->u, node->v, u, v);
}

}  // namespace

void fct_loop_module_init() {
  if (g_fct_loop_started) return;
  g_fct_loop_started = true;
  g_fct_loop_node_pool = fct_pool_create(k_node_pool_tag, sizeof(FacetLoopNode));
  g_fct_loop_pool = fct_pool_create(k_loop_pool_tag, sizeof(FacetLoop));
  g_fct_point_buffer = nullptr;
  g_fct_point_buffer_size = 0;
  g_fct_point_buffer_count = 0;
  g_fct_point_buffer_open = 0;
  g_fct_reserved_loop = nullptr;
  fct_ear_module_init();
  fct_region_module_init();
  g_fct_loop_rel_tol = k_fct_loop_rel_tol;
}

void fct_loop_module_term() {
  if (!g_fct_loop_started) return;
  // The pools are only forgotten here, not released, so nodes and loops still held elsewhere must
  // not be used or freed through this module afterwards.
  g_fct_loop_node_pool = nullptr;
  g_fct_loop_pool = nullptr;
  fct_mem_free(g_fct_point_buffer);
  g_fct_point_buffer = nullptr;
  g_fct_point_buffer_size = 0;
  g_fct_point_buffer_count = 0;
  g_fct_point_buffer_open = 0;
  g_fct_reserved_loop = nullptr;
  fct_ear_module_term();
  fct_region_module_term();
  g_fct_loop_started = false;
}

FacetLoopNode *fct_loop_node_new(double u, double v, void *data, FacetLoopNode *next) {
  auto *node = static_cast<FacetLoopNode *>(fct_pool_alloc(g_fct_loop_node_pool));
  if (node == nullptr) return nullptr;
  node->u = u;
  node->v = v;
  node->data = data;
  node->next = next;
  return node;
}

FacetLoop *fct_loop_new(uint32_t flags, FacetLoopNode *first, FacetLoop *next) {
  auto *loop = static_cast<FacetLoop *>(fct_pool_alloc(g_fct_loop_pool));
  if (loop == nullptr) return nullptr;
  loop->flags = flags;
  loop->first = first;
  // Null means that the last node is not recorded; fct_loop_last_of then finds it by walking.
  loop->last = nullptr;
  loop->next = next;
  return loop;
}

void fct_loop_free(FacetLoop *loop) { fct_pool_free(g_fct_loop_pool, loop); }

// The data goes through the release callback only when both are non-null, and the caller's pointer
// is set to null so that it cannot be released twice through the same variable.
void fct_loop_node_release(FacetLoopNode **node, FctDataRelease release) {
  if (node == nullptr || *node == nullptr) return;
  if (release != nullptr && (*node)->data != nullptr) release((*node)->data);
  fct_pool_free(g_fct_loop_node_pool, *node);
  *node = nullptr;
}

// Frees from first up to, but not including, stop. The test looks at the next node, so first is
// freed even when it equals stop: passing last->next of a ring, which is first, frees the whole
// ring. A null stop frees a chain to its end.
void fct_loop_nodes_free(FacetLoopNode *first, FacetLoopNode *stop, FctDataRelease release) {
  FacetLoopNode *node = first;
  for (int32_t i = 0; node != nullptr && i < k_fct_max_loop_nodes; ++i) {
    FacetLoopNode *next = node->next;
    fct_loop_node_release(&node, release);
    if (next == stop || next == first) break;
    node = next;
  }
}

FacetLoopNode *fct_loop_last_node(FacetLoopNode *first) {
  FacetLoopNode *node = first;
  for (int32_t i = 0; node != nullptr && i < k_fct_max_loop_nodes; ++i) {
    if (node->next == nullptr || node->next == first) return node;
    node = node->next;
  }
  return node;
}

FacetLoopNode *fct_loop_last_of(const FacetLoop *loop) {
  if (loop == nullptr) return nullptr;
  // Nodes linked in after a ring's recorded last node (clipping does so) make it stale.
  if (loop->last != nullptr && ((loop->flags & FACET_LOOP_CLOSED) == 0 || loop->last->next == loop->first))
    return loop->last;
  return fct_loop_last_node(loop->first);
}

int fct_loop_node_count(const FacetLoop *loop) {
  if (loop == nullptr || loop->first == nullptr) return 0;
  const FacetLoopNode *last = fct_loop_last_of(loop);
  int count = 0;
  const FacetLoopNode *node = loop->first;
  for (; node != nullptr && count < k_fct_max_loop_nodes; node = node->next) {
    ++count;
    if (node == last || node->next == loop->first) break;
  }
  // An open chain counts its segments and not its nodes: four nodes give 3 and a single node gives
  // 0, while a ring of four gives 4.
  if ((loop->flags & FACET_LOOP_OPEN) != 0 && count > 0) --count;
  return count;
}

FacetLoopNode *fct_loop_node_clone(const FacetLoopNode *node, FctDataCopy copy) {
  if (node == nullptr) return nullptr;
  void *data = copy != nullptr ? copy(node->data) : node->data;
  // The clone still links to the original's successor; a caller building a separate chain has to
  // reset that link, as copy_nodes does.
  return fct_loop_node_new(node->u, node->v, data, node->next);
}

int fct_loops_count(const FacetLoop *list) {
  int count = 0;
  for (; list != nullptr && count < k_fct_max_loop_nodes; list = list->next) ++count;
  return count;
}

namespace {
// One bit of the mask is enough for each loop, so fct_loops_all_outer accepts a mixture of CCW and
// BOX loops. An empty list gives 1.
int all_have(const FacetLoop *list, uint32_t mask) {
  for (int i = 0; list != nullptr && i < k_fct_max_loop_nodes; list = list->next, ++i) {
    if ((list->flags & mask) == 0) return 0;
  }
  return 1;
}
}  // namespace

int fct_loops_all_face(const FacetLoop *list) { return all_have(list, FACET_LOOP_FACE); }
int fct_loops_all_outer(const FacetLoop *list) { return all_have(list, FACET_LOOP_CCW | FACET_LOOP_BOX); }
int fct_loops_all_clockwise(const FacetLoop *list) { return all_have(list, FACET_LOOP_CW); }

void fct_loop_release(FacetLoop *loop, FctDataRelease release) {
  if (loop == nullptr) return;
  // A borrowed loop shares its nodes with another record, so only its own record is freed;
  // releasing the nodes too would pull them from under the other loop.
  if ((loop->flags & FACET_LOOP_BORROWED) == 0 && loop->first != nullptr) {
    FacetLoopNode *last = fct_loop_last_of(loop);
    fct_loop_nodes_free(loop->first, last != nullptr ? last->next : nullptr, release);
  }
  fct_loop_free(loop);
}

// With release_nodes 0 only the loop records go and the nodes live on, which suits a caller that
// has taken them over. The list pointer ends up null either way.
void fct_loop_nodes_release(FacetLoop **list, int release_nodes, FctDataRelease release) {
  if (list == nullptr) return;
  FacetLoop *loop = *list;
  for (int i = 0; loop != nullptr && i < k_fct_max_loop_nodes; ++i) {
    FacetLoop *next = loop->next;
    if (release_nodes)
      fct_loop_release(loop, release);
    else
      fct_loop_free(loop);
    loop = next;
  }
  *list = nullptr;
}

int fct_loops_remove_discarded(FacetLoop **list, FctDataRelease release) {
  int removed = 0;
  // link points at the pointer that leads to the current loop, so the head needs no special case.
  // After a removal it stays put, because it then already leads to the following loop.
  FacetLoop **link = list;
  for (int i = 0; *link != nullptr && i < k_fct_max_loop_nodes; ++i) {
    FacetLoop *loop = *link;
    if ((loop->flags & FACET_LOOP_DISCARD) != 0) {
      *link = loop->next;
      fct_loop_release(loop, release);
      removed = 1;
    } else {
      link = &loop->next;
    }
  }
  // Tells whether anything was removed, not how many loops were.
  return removed;
}

namespace {

// A copy of the nodes from first to last; a ring is closed again. Null when a pool refuses
// (the nodes copied so far are released).
FacetLoopNode *copy_nodes(const FacetLoop *loop, FctDataCopy copy, FacetLoopNode **out_last) {
  *out_last = nullptr;
  const FacetLoopNode *last = fct_loop_last_of(loop);
  FacetLoopNode *head = nullptr;
  FacetLoopNode *tail = nullptr;
  const FacetLoopNode *node = loop->first;
  for (int32_t i = 0; node != nullptr && i < k_fct_max_loop_nodes; ++i) {
    FacetLoopNode *clone = fct_loop_node_clone(node, copy);
    if (clone == nullptr) {
      fct_loop_nodes_free(head, nullptr, nullptr);
      return nullptr;
    }
    // The link copied from the source is cut at once, so that the copy never runs into the
    // original nodes and the release after a refused clone stops at the last copied one.
    clone->next = nullptr;
    if (tail == nullptr)
      head = clone;
    else
      tail->next = clone;
    tail = clone;
    if (node == last || node->next == loop->first) break;
    node = node->next;
  }
  if (tail != nullptr && last != nullptr && last->next == loop->first) tail->next = head;
  *out_last = tail;
  return head;
}

}  // namespace

// Bit 1 of mode makes new loop records and bit 2 makes new nodes. Mode 1 gives new records that
// borrow the old nodes, mode 2 gives the same records nodes of their own, and mode 3 gives a copy
// independent in both. Without a copy callback the new nodes share the data pointers of the old.
FacetLoop *fct_loops_copy(FacetLoop *list, int mode, FctDataCopy copy) {
  if (list == nullptr || mode == 0) return nullptr;
  const bool new_records = (mode & 1) != 0;
  const bool copy_data = (mode & 2) != 0;
  FacetLoop *head = nullptr;
  FacetLoop **link = &head;
  for (int i = 0; list != nullptr && i < k_fct_max_loop_nodes; list = list->next, ++i) {
    FacetLoop *target = list;
    if (new_records) {
      target = fct_loop_new(list->flags, list->first, nullptr);
      // A refused record ends the copy early: the result holds the loops before it, or is null
      // when it was the first.
      if (target == nullptr) break;
      target->last = list->last;
    }
    if (copy_data) {
      FacetLoopNode *last = nullptr;
      // If a node is refused, first and last come back null and the loop stays in the result
      // without nodes.
      FacetLoopNode *first = copy_nodes(list, copy, &last);
      target->first = first;
      target->last = last;
      // The loop now has nodes of its own, so fct_loop_release must free them; in the other branch
      // the flag is set to prevent just that.
      target->flags &= ~FACET_LOOP_BORROWED;
    } else {
      target->flags |= FACET_LOOP_BORROWED;
    }
    *link = target;
    link = &target->next;
  }
  *link = nullptr;
  return head;
}

FacetLoop *fct_loop_copy_one(FacetLoop *loop, int mode, FctDataCopy copy) {
  if (loop == nullptr) return nullptr;
  FacetLoop *next = loop->next;
  // Cutting the link for the moment makes fct_loops_copy see a list of one loop; it is restored
  // below whether or not the copy succeeded.
  loop->next = nullptr;
  FacetLoop *result = fct_loops_copy(loop, mode, copy);
  loop->next = next;
  // Changed in place, the loop is its own copy and keeps its place in its list.
  return result;
}

void fct_loops_extent(const FacetLoop *list, FacetParamBox *out) {
  // The box for a null list has its low bounds, 1, above its high bounds, 1e-14, so it is inverted
  // and contains no point. Loops without nodes likewise leave the infinite starting box inverted.
  if (list == nullptr) {
    *out = {k_fct_rel_offset, k_fct_turn_min, k_fct_rel_offset, k_fct_turn_min};
    return;
  }
  FacetParamBox box{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
  for (int i = 0; list != nullptr && i < k_fct_max_loop_nodes; list = list->next, ++i) {
    const FacetLoopNode *last = fct_loop_last_of(list);
    const FacetLoopNode *node = list->first;
    for (int32_t k = 0; node != nullptr && k < k_fct_max_loop_nodes; ++k) {
      // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not
      // spread into the box.
      box.umin = std::fmin(box.umin, node->u);
      box.umax = std::fmax(box.umax, node->u);
      box.vmin = std::fmin(box.vmin, node->v);
      box.vmax = std::fmax(box.vmax, node->v);
      if (node == last || node->next == list->first) break;
      node = node->next;
    }
  }
  *out = box;
}

// Moves the loops having at least one bit of mask to a list of their own; both lists keep their
// order, and holder may end up empty.
FacetLoop *fct_loops_split_by_flags(FacetLoop **holder, uint32_t mask) {
  FacetLoop *taken = nullptr;
  FacetLoop **taken_link = &taken;
  FacetLoop **link = holder;
  for (int i = 0; *link != nullptr && i < k_fct_max_loop_nodes; ++i) {
    FacetLoop *loop = *link;
    if ((loop->flags & mask) != 0) {
      *link = loop->next;
      *taken_link = loop;
      // The taken loop still links to its old successor until the next taken loop, or the null
      // written after the walk, replaces that link.
      taken_link = &loop->next;
    } else {
      link = &loop->next;
    }
  }
  *taken_link = nullptr;
  return taken;
}

FacetLoop *fct_loops_find_chain_start(double u, double v, FacetLoop *list, const FacetLoop *self,
                                      int *out_seen) {
  if (out_seen != nullptr) *out_seen = 1;
  for (int i = 0; list != nullptr && i < k_fct_max_loop_nodes; list = list->next, ++i) {
    // The match is tested before self is noted, so a chain that closes on itself returns with
    // out_seen still 1. It becomes 0 only when self was passed before the match, or when no match
    // was found behind it.
    if ((list->flags & FACET_LOOP_OPEN) != 0 && node_equals(list->first, u, v)) return list;
    if (list == self && out_seen != nullptr) *out_seen = 0;
  }
  return nullptr;
}

// Joins open chains where the end of one equals the start of another, and closes a chain whose two
// ends meet. At each joint one of the two equal nodes is dropped, after merge has had the chance
// to carry its data over to the kept one. Emptied loops are marked SPENT and freed only after the
// main walk, which still passes through their records.
void fct_loops_join_chains(FacetLoop **list, FctNodeMerge merge) {
  bool joined = false;
  for (FacetLoop *loop : fct_bounded(*list)) {
    if ((loop->flags & FACET_LOOP_OPEN) == 0) continue;
    // Each join spends one other loop, so the search is bounded by the list's length.
    for (int guard = fct_loops_count(*list); guard >= 0; --guard) {
      FacetLoopNode *end = fct_loop_last_of(loop);
      if (end == nullptr || loop->first == nullptr) break;
      int seen = 1;
      FacetLoop *other = fct_loops_find_chain_start(end->u, end->v, *list, loop, &seen);
      if (other == nullptr) break;
      if (other == loop) {
        FacetLoopNode *old_first = loop->first;
        if (old_first == end) break;  // a chain of one node has nothing to close
        FacetLoopNode *second = old_first->next;
        if (merge != nullptr) merge(old_first, end);
        fct_loop_node_release(&old_first, nullptr);
        end->next = second;
        // The chain's first node repeats its end, so the ring starts at the second: A B C A
        // becomes the ring B C A, keeping the last A.
        loop->first = second;
        loop->last = end;
        // All flags are replaced, and without OPEN the ring is no longer found as a chain to join.
        loop->flags = FACET_LOOP_CLOSED | FACET_LOOP_FACE;
        joined = true;
        break;
      }
      FacetLoopNode *other_first = other->first;
      FacetLoopNode *other_last = fct_loop_last_of(other);
      FacetLoopNode *second = other_first->next;
      // The other chain is linked on without its first node, which equals end: A B C and C D E
      // become A B C D E.
      end->next = second;
      if (merge != nullptr) merge(other_first, end);
      fct_loop_node_release(&other_first, nullptr);
      // A chain of one node has nothing left once that node is dropped, so the end of this loop
      // stays its last node.
      if (other_last != other->first && second != nullptr)
        loop->last = other_last;
      else
        loop->last = end;
      other->first = nullptr;
      other->last = nullptr;
      // Losing the OPEN bit takes the emptied record out of later searches and makes the outer
      // walk pass over it.
      other->flags = FACET_LOOP_SPENT;
      joined = true;
      // seen == 0: the other loop lay after this one, whose new end may join on.
      if (seen != 0) break;
    }
  }
  if (!joined) return;
  FacetLoop **link = list;
  for (int i = 0; *link != nullptr && i < k_fct_max_loop_nodes; ++i) {
    FacetLoop *loop = *link;
    if ((loop->flags & FACET_LOOP_SPENT) != 0) {
      *link = loop->next;
      // Only the record is freed, since its remaining nodes now belong to the loop that took them
      // in.
      fct_loop_free(loop);
    } else {
      link = &loop->next;
    }
  }
}

int fct_point_buffer_begin() {
  // An open buffer is refused, because starting again would lose the nodes already collected.
  if (g_fct_point_buffer_open) return 0;
  if (g_fct_point_buffer == nullptr && !buffer_grow(k_buffer_step)) return 0;
  // The old entries are cleared without releasing their nodes, which fct_point_buffer_end has
  // already handed to a loop or released.
  for (int32_t i = 0; i < g_fct_point_buffer_count && i < g_fct_point_buffer_size; ++i)
    g_fct_point_buffer[i] = nullptr;
  g_fct_point_buffer_count = 0;
  g_fct_point_buffer_open = 1;
  g_fct_point_buffer_reversed = 0;
  return 1;
}

void fct_point_buffer_begin_reserved() {
  fct_point_buffer_begin();
  // SPENT is only a placeholder; fct_point_buffer_end overwrites the flags. A record still in
  // reserve is used again.
  if (g_fct_reserved_loop == nullptr) g_fct_reserved_loop = fct_loop_new(FACET_LOOP_SPENT, nullptr, nullptr);
}

FacetLoopNode *fct_point_buffer_add(double u, double v, void *data) {
  if (!g_fct_point_buffer_open) return nullptr;
  // A point equal to the last or the first one gives back that node unchanged, and the data passed
  // in is not stored. Points in between are not compared, so a loop may touch itself there.
  FacetLoopNode *found = fct_point_buffer_find(u, v);
  if (found != nullptr) return found;
  return buffer_append(u, v, data);
}

// Compares with the last point only, so a closing point can be entered: A B C A gives four nodes
// here but three through fct_point_buffer_add.
FacetLoopNode *fct_point_buffer_add_last(double u, double v, void *data) {
  if (!g_fct_point_buffer_open) return nullptr;
  if (g_fct_point_buffer_count > 0 && node_equals(g_fct_point_buffer[g_fct_point_buffer_count - 1], u, v))
    return g_fct_point_buffer[g_fct_point_buffer_count - 1];
  return buffer_append(u, v, data);
}

FacetLoopNode *fct_point_buffer_add_node(const FacetLoopNode *node, void *data) {
  if (node == nullptr) return nullptr;
  const int32_t before = g_fct_point_buffer_count;
  FacetLoopNode *result = fct_point_buffer_add(node->u, node->v, data);
  // An unchanged count means that an existing node was returned; it takes over the new coordinates
  // and data, where fct_point_buffer_add alone would keep the old ones.
  if (result != nullptr && g_fct_point_buffer_count == before) {
    result->u = node->u;
    result->v = node->v;
    result->data = data;
  }
  return result;
}

// Enters the caller's own node instead of a new one. A result of 1 hands it to the buffer, whose
// end will overwrite its link or release it; a result of 0 leaves it with the caller.
int fct_point_buffer_add_raw(FacetLoopNode *node) {
  if (!g_fct_point_buffer_open || node == nullptr) return 0;
  if (g_fct_point_buffer_count > 0 &&
      node_equals(g_fct_point_buffer[g_fct_point_buffer_count - 1], node->u, node->v))
    return 0;
  if (g_fct_point_buffer_count >= g_fct_point_buffer_size && !buffer_grow(g_fct_point_buffer_count + 1))
    return 0;
  g_fct_point_buffer[g_fct_point_buffer_count++] = node;
  return 1;
}

void fct_point_buffer_put(double u, double v, void *data, int index) {
  if (index < 0 || !buffer_grow(index + 1)) return;
  // The node is made before the old entry is released, so a refusal leaves the slot as it was.
  FacetLoopNode *node = fct_loop_node_new(u, v, data, nullptr);
  if (node == nullptr) return;
  if (g_fct_point_buffer[index] != nullptr) fct_loop_node_release(&g_fct_point_buffer[index], nullptr);
  g_fct_point_buffer[index] = node;
  // The count rises by one per call whatever the index, so the slots from 0 up have to be filled
  // once each, in any order: 2, 0, 1 gives a count of 3 with no gap.
  g_fct_point_buffer_count += 1;
}

FacetLoopNode *fct_point_buffer_find(double u, double v) {
  if (g_fct_point_buffer_count <= 0) return nullptr;
  FacetLoopNode *last = g_fct_point_buffer[g_fct_point_buffer_count - 1];
  if (node_equals(last, u, v)) return last;
  FacetLoopNode *first = g_fct_point_buffer[0];
  if (node_equals(first, u, v)) return first;
  return nullptr;
}

// Takes effect in fct_point_buffer_end and applies to the whole loop, points added earlier
// included. Since begin resets it, it has to be called after begin.
int fct_point_buffer_toggle_reverse() {
  g_fct_point_buffer_reversed = g_fct_point_buffer_reversed ? 0 : 1;
  return g_fct_point_buffer_reversed;
}

// Closes the buffer and links its nodes into a loop placed before next_loop. When no loop comes
// about, because the buffer is not open or is empty, a slot is null or no record can be had,
// next_loop itself is returned, so a caller can tell failure by comparing the two.
FacetLoop *fct_point_buffer_end(uint32_t flags, FacetLoop *next_loop) {
  if (!g_fct_point_buffer_open) return next_loop;
  g_fct_point_buffer_open = 0;
  int32_t n = g_fct_point_buffer_count;
  if (n > g_fct_point_buffer_size) n = g_fct_point_buffer_size;
  FacetLoopNode **e = g_fct_point_buffer;
  FacetLoop *result = next_loop;
  FacetLoopNode *first = nullptr;
  FacetLoopNode *last = nullptr;
  bool linked = true;
  if (n == 0) {
    buffer_give_up(0);
    linked = false;
  } else {
    if (n == 1) flags |= FACET_LOOP_SINGLE;
    // Unless the flags are exactly FACET_LOOP_OPEN, an end point that repeats the start is
    // dropped: A B C A becomes A B C. The pointers are compared as well, so that one node entered
    // at both ends is not released while still in use as the first.
    if (n >= 2 && flags != FACET_LOOP_OPEN && e[n - 1] != nullptr && e[0] != nullptr && e[n - 1] != e[0] &&
        node_equals(e[0], e[n - 1]->u, e[n - 1]->v)) {
      fct_loop_node_release(&e[n - 1], nullptr);
      n -= 1;
    }
    for (int32_t i = 0; i < n; ++i) {
      // A gap would break the chain of links, so the collected nodes are released and no loop is
      // made.
      if (e[i] == nullptr) {
        buffer_give_up(n);
        linked = false;
        break;
      }
    }
  }
  if (linked) {
    if (n == 1) {
      first = last = e[0];
      e[0]->next = nullptr;
    } else if (g_fct_point_buffer_reversed) {
      // Links e[n-1] down to e[1]; the first entry is handled by the flags. A ring keeps its
      // starting point, so A B C D becomes A D C B, while a chain is turned round completely to D
      // C B A.
      for (int32_t k = n - 1; k >= 2; --k) e[k]->next = e[k - 1];
      if ((flags & FACET_LOOP_CLOSED) != 0) {
        e[0]->next = e[n - 1];
        first = e[0];
        last = e[1];
      } else {
        e[1]->next = e[0];
        e[0]->next = nullptr;
        first = e[n - 1];
        last = e[0];
      }
    } else {
      for (int32_t k = 0; k + 1 < n; ++k) e[k]->next = e[k + 1];
      e[n - 1]->next = nullptr;
      first = e[0];
      last = e[n - 1];
    }
    FacetLoop *loop = g_fct_reserved_loop;
    g_fct_reserved_loop = nullptr;
    if (loop == nullptr) loop = fct_loop_new(flags, first, next_loop);
    if (loop == nullptr) {
      // Without a record nobody would own the nodes, so they are released; their data is left
      // alone.
      fct_loop_nodes_free(first, nullptr, nullptr);
    } else {
      loop->flags = flags;
      loop->first = first;
      loop->last = last;
      loop->next = next_loop;
      // The ring is closed last, once first and last are settled for both directions. A single
      // node marked CLOSED then links to itself.
      if ((flags & FACET_LOOP_CLOSED) != 0) last->next = first;
      result = loop;
    }
  }
  // A buffer that grew for a large loop shrinks back; the count covers every entry so that the
  // next begin clears them all.
  if (g_fct_point_buffer_size > k_buffer_step) {
    // Only the array of pointers shrinks; the nodes beyond entry 256 live on in the loop that now
    // links them. If the shrink is refused, the larger buffer stays in use.
    auto *shrunk = static_cast<FacetLoopNode **>(
        fct_mem_realloc(g_fct_point_buffer, sizeof(FacetLoopNode *) * k_buffer_step));
    if (shrunk != nullptr) {
      g_fct_point_buffer = shrunk;
      g_fct_point_buffer_size = k_buffer_step;
    }
    g_fct_point_buffer_count = g_fct_point_buffer_size;
  }
  return result;
}

int fct_param_differ(double a, double b) {
  // The tolerance grows with the size of the values: near zero it is about 1e-11, and near 100 it
  // is (100 + 100 + 1) * 1e-11, about 2e-9.
  return std::fabs(a - b) >= (std::fabs(a) + std::fabs(b) + k_fct_rel_offset) * g_fct_loop_rel_tol ? 1 : 0;
}

// Each coordinate is tested by itself. Equality does not carry over: a may equal b and b equal c
// while a and c differ.
int fct_param_equal_points(double au, double av, double bu, double bv) {
  return !fct_param_differ(au, bu) && !fct_param_differ(av, bv) ? 1 : 0;
}

int fct_param_left_turn(const FacetLoopNode *a, const FacetLoopNode *apex, const FacetLoopNode *b) {
  // Cross product of the arms from apex to a and to b, positive when b lies counterclockwise of a:
  // with apex (0, 0), a (1, 0) and b (0, 1) it is 1, and with a and b exchanged it is -1. The
  // limit is absolute, so nearly straight corners and very short arms give 0.
  const double cross = (a->u - apex->u) * (b->v - apex->v) - (a->v - apex->v) * (b->u - apex->u);
  return cross > k_fct_turn_min ? 1 : 0;
}

double fct_param_angle(const FacetLoopNode *a, const FacetLoopNode *apex, const FacetLoopNode *b) {
  const double au = a->u - apex->u, av = a->v - apex->v;
  const double bu = b->u - apex->u, bv = b->v - apex->v;
  // Signed angle from arm a to arm b, between -pi and pi, positive counterclockwise. The arm
  // lengths scale both arguments alike and cancel, so nothing has to be normalised: arms (2, 0)
  // and (0, 3) give atan2(6, 0), which is pi / 2.
  return std::atan2(au * bv - av * bu, au * bu + av * bv);
}

// A t of 0 gives a, 1 gives b up to rounding, and values outside that range extend the line. Each
// output depends on its own coordinate only, so the results may be written straight into the u and
// v of a or b.
void fct_param_lerp(const FacetLoopNode *a, const FacetLoopNode *b, double t, double *out_u, double *out_v) {
  *out_u = a->u + t * (b->u - a->u);
  *out_v = a->v + t * (b->v - a->v);
}
