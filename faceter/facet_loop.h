#pragma once
// Trim loops in the parameter plane: loop nodes and loop records, the operations on loop lists,
// the process-wide point buffer through which every loop is built, and the small predicates of
// the parameter plane (relative comparison, turns, angles, interpolation).

#include <cstdint>

#include "faceter/facet_param_box.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct FacetLoopNode {
  double u, v;
  void *data;           // the node's sample or its maker's word; may be null
  FacetLoopNode *next;  // null at the end of an open chain; the last node of a ring links to the first
};

// Flag bits of FacetLoop::flags.
constexpr uint32_t FACET_LOOP_CLOSED = 0x1;
constexpr uint32_t FACET_LOOP_MATERIAL = 0x2;
constexpr uint32_t FACET_LOOP_CUT = 0x4;
constexpr uint32_t FACET_LOOP_CCW = 0x8;
constexpr uint32_t FACET_LOOP_CW = 0x10;
constexpr uint32_t FACET_LOOP_OPEN = 0x20;
constexpr uint32_t FACET_LOOP_BOX = 0x40;
constexpr uint32_t FACET_LOOP_FACE = 0x80;
constexpr uint32_t FACET_LOOP_SINGLE = 0x100;
constexpr uint32_t FACET_LOOP_DISCARD = 0x200;
constexpr uint32_t FACET_LOOP_SPENT = 0x400;
constexpr uint32_t FACET_LOOP_BORROWED = 0x800;

struct FacetLoop {
  uint32_t flags;
  FacetLoopNode *first;
  FacetLoopNode *last;  // or null when not recorded
  FacetLoop *next;      // next loop of the list
};

// Release and copy callbacks of node data.
using FctDataRelease = void (*)(void *data);
using FctDataCopy = void *(*)(void *data);
// Called with (the node about to be released, the node that stays) when two chain ends meet.
using FctNodeMerge = void (*)(FacetLoopNode *released, FacetLoopNode *kept);

// Bound of every walk along a chain of nodes: a corrupt ring that never comes back ends here.
constexpr int32_t k_fct_max_loop_nodes = 1 << 24;

// The records of a next-linked list, at most `bound` of them, for a range-for:
//   for (FacetLoop *loop : fct_bounded(list)) ...
template <class T>
class FctBoundedWalk {
 public:
  struct Iterator {
    T *at;
    int32_t left;
    T *operator*() const { return at; }
    Iterator &operator++() {
      at = at->next;
      --left;
      return *this;
    }
    bool operator!=(const Iterator &) const { return at != nullptr && left > 0; }
  };
  FctBoundedWalk(T *first, int32_t bound) : first_(first), bound_(bound) {}
  Iterator begin() const { return {first_, bound_}; }
  Iterator end() const { return {nullptr, 0}; }

 private:
  T *first_;
  int32_t bound_;
};

template <class T>
FctBoundedWalk<T> fct_bounded(T *first, int32_t bound = k_fct_max_loop_nodes) {
  return FctBoundedWalk<T>(first, bound);
}

// Relative tolerance of point comparisons, the offset of relative comparisons and the least
// cross product that counts as a left turn.
extern const double k_fct_loop_rel_tol;
extern const double k_fct_rel_offset;
extern const double k_fct_turn_min;

extern FacetLoopNode **g_fct_point_buffer;
extern int32_t g_fct_point_buffer_count;
extern int32_t g_fct_point_buffer_size;
extern int g_fct_point_buffer_open;
extern int g_fct_point_buffer_reversed;
extern FacetLoop *g_fct_reserved_loop;

// Once only: the node and loop pools, no point buffer, the triangulation's sub-modules.
void fct_loop_module_init();
void fct_loop_module_term();

// Records; null when a pool is exhausted.
FacetLoopNode *fct_loop_node_new(double u, double v, void *data, FacetLoopNode *next);
FacetLoop *fct_loop_new(uint32_t flags, FacetLoopNode *first, FacetLoop *next);
void fct_loop_free(FacetLoop *loop);  // the record only
// Calls release on the node's data when both exist, frees the node and clears the pointer.
void fct_loop_node_release(FacetLoopNode **node, FctDataRelease release);
// Releases nodes from first along next until the chain ends, comes back to first or reaches
// stop (stop stays; stop == first releases a whole ring).
void fct_loop_nodes_free(FacetLoopNode *first, FacetLoopNode *stop, FctDataRelease release);
FacetLoopNode *fct_loop_last_node(FacetLoopNode *first);
// The loop's recorded last node, or the one found by walking (also for a ring whose recorded
// last node no longer links to its first).
FacetLoopNode *fct_loop_last_of(const FacetLoop *loop);

// Every node of every loop, first to last: an open chain's last node is a node of its own even
// where it meets the first (the node count leaves it out).
template <typename Visit>
void fct_for_each_loop_node(FacetLoop *loops, Visit visit) {
  for (FacetLoop *l : fct_bounded(loops)) {
    const FacetLoopNode *last = fct_loop_last_of(l);
    FacetLoopNode *node = l->first;
    for (int32_t guard = 0; node != nullptr && guard < k_fct_max_loop_nodes; ++guard) {
      FacetLoopNode *next = node->next;
      visit(node);
      if (node == last || next == l->first) break;
      node = next;
    }
  }
}
// Nodes from first to last, less one for FACET_LOOP_OPEN; 0 without nodes.
int fct_loop_node_count(const FacetLoop *loop);
FacetLoopNode *fct_loop_node_clone(const FacetLoopNode *node, FctDataCopy copy);

// Loop lists.
int fct_loops_count(const FacetLoop *list);
int fct_loops_all_face(const FacetLoop *list);
int fct_loops_all_outer(const FacetLoop *list);
int fct_loops_all_clockwise(const FacetLoop *list);
void fct_loop_nodes_release(FacetLoop **list, int release_nodes, FctDataRelease release);
// Releases one loop record with (unless borrowed) its nodes.
void fct_loop_release(FacetLoop *loop, FctDataRelease release);
int fct_loops_remove_discarded(FacetLoop **list, FctDataRelease release);
// Mode bit 1: new records; bit 2: copied nodes (else borrowed). Mode 0 gives null.
FacetLoop *fct_loops_copy(FacetLoop *list, int mode, FctDataCopy copy);
// The same for one loop alone (its next is not followed); the copy's next is null.
FacetLoop *fct_loop_copy_one(FacetLoop *loop, int mode, FctDataCopy copy);
void fct_loops_extent(const FacetLoop *list, FacetParamBox *out);
// Takes the loops having any bit of mask out of *holder, in order.
FacetLoop *fct_loops_split_by_flags(FacetLoop **holder, uint32_t mask);
FacetLoop *fct_loops_find_chain_start(double u, double v, FacetLoop *list, const FacetLoop *self,
                                      int *out_seen);
void fct_loops_join_chains(FacetLoop **list, FctNodeMerge merge);

// The point buffer.
int fct_point_buffer_begin();
void fct_point_buffer_begin_reserved();
FacetLoopNode *fct_point_buffer_add(double u, double v, void *data);
FacetLoopNode *fct_point_buffer_add_last(double u, double v, void *data);
FacetLoopNode *fct_point_buffer_add_node(const FacetLoopNode *node, void *data);
int fct_point_buffer_add_raw(FacetLoopNode *node);
void fct_point_buffer_put(double u, double v, void *data, int index);
FacetLoopNode *fct_point_buffer_find(double u, double v);
int fct_point_buffer_toggle_reverse();
FacetLoop *fct_point_buffer_end(uint32_t flags, FacetLoop *next_loop);

// Predicates of the parameter plane.
int fct_param_differ(double a, double b);
int fct_param_equal_points(double au, double av, double bu, double bv);
int fct_param_left_turn(const FacetLoopNode *a, const FacetLoopNode *apex, const FacetLoopNode *b);
double fct_param_angle(const FacetLoopNode *a, const FacetLoopNode *apex, const FacetLoopNode *b);
void fct_param_lerp(const FacetLoopNode *a, const FacetLoopNode *b, double t, double *out_u, double *out_v);

KERNEL_EXPORT_END
