// Support routines shared across the spline library: distances and tests on n-points, the
// record and node allocators, chain release, parameter wrapping, lists, rings and net nodes.

#include <algorithm>
#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::CurveAux;

// Compares and measures n-component points, and builds and tears down the linked records behind
// curves, nets, lists and rings. Creating a node or ring element also links its neighbours to it,
// so callers pass neighbours rather than patch pointers. Blocks go back to spl_free with their
// size, which is why the node releases ask for the point width. Adjacent curve nodes may share one
// knot value, so their releases compare knot pointers before freeing; net nodes have no such test.
double spl_vec_distance(const double *a, const double *b, int n) {
  return std::sqrt(spl_vec_distance_sq(a, b, n));
}
double spl_vec_distance_sq(const double *a, const double *b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double d = a[i] - b[i];
    sum += d * d;
  }
  return sum;
}
double spl_vec_length(const double *v, int n) { return std::sqrt(spl_vec_length_sq(v, n)); }
double spl_vec_length_sq(const double *v, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += v[i] * v[i];
  return sum;
}
double spl_vec_dot(const double *a, const double *b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}
// The cross product of a and b dotted with c: positive when a, b, c are right-handed, zero when
// they lie in one plane.
double spl_vec_triple3(const double *a, const double *b, const double *c) {
  return (a[1] * b[2] - a[2] * b[1]) * c[0] + (a[2] * b[0] - a[0] * b[2]) * c[1] +
         (a[0] * b[1] - a[1] * b[0]) * c[2];
}
double spl_vec_cross2(const double *a, const double *b) { return a[0] * b[1] - a[1] * b[0]; }
// Takes the tolerance already squared, unlike spl_points_coincide, which squares it itself.
int spl_points_equal_sq(const double *a, const double *b, double tol_sq, int n) {
  return spl_vec_distance_sq(a, b, n) <= tol_sq ? 1 : 0;
}
int spl_points_coincide(const double *a, const double *b, double tol, int n) {
  return spl_vec_distance_sq(a, b, n) <= tol * tol ? 1 : 0;
}
int spl_vec_equal(const double *a, const double *b, double tol, int n) {
  return spl_vec_distance_sq(a, b, n) <= tol * tol ? 1 : 0;
}
int spl_vec_negligible(const double *v, double tol, int n) {
  return spl_vec_length_sq(v, n) <= tol * tol ? 1 : 0;
}
// u must have unit length, or along * u is not the projection. For p = (3, 4), q = (0, 0) and u =
// (1, 0), along is 3, the rest is (0, 4) and the distance 4.
double spl_point_line_distance(const double *p, const double *q, const double *u, int n) {
  double along = 0.0;
  for (int i = 0; i < n; ++i) along += (p[i] - q[i]) * u[i];
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    double d = p[i] - q[i] - along * u[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// Returns 1 only when t was moved. Both ends count as inside, so t equal to end stays there
// instead of jumping to start. Over 0 to 2, t = 5 lies 2.5 periods along, two are taken off and t
// becomes 1.
int spl_wrap_param(double start, double end, double *t) {
  double period = end - start;
  // Written as a negated test so that a NaN period is refused along with an empty or reversed
  // range.
  if (!(period > 0.0) || !std::isfinite(*t)) return 0;
  if (*t >= start && *t <= end) return 0;
  double shifted = *t - std::floor((*t - start) / period) * period;
  // The division may round a value just outside the range.
  if (shifted < start) shifted += period;
  if (shifted > end) shifted -= period;
  *t = shifted;
  return 1;
}

SplCurve *spl_curve_record_alloc() {
  auto *c = static_cast<SplCurve *>(spl_alloc(sizeof(SplCurve)));
  *c = SplCurve{};
  return c;
}
SplSurface *spl_surface_record_alloc() {
  auto *s = static_cast<SplSurface *>(spl_alloc(sizeof(SplSurface)));
  *s = SplSurface{};
  return s;
}
SplComposite *spl_composite_record_alloc() {
  auto *x = static_cast<SplComposite *>(spl_alloc(sizeof(SplComposite)));
  *x = SplComposite{};
  return x;
}

// Stores the point and knot pointers as given, without copying. Passing the knot pointer of a
// neighbour makes the two nodes share one value; passing both neighbours inserts the node between
// them.
SplCurveNode *spl_node_create(SplCurveNode *next, SplCurveNode *prev, double *point,
                              double *knot) {
  auto *node = static_cast<SplCurveNode *>(spl_alloc(sizeof(SplCurveNode)));
  node->next = next;
  node->prev = prev;
  node->point = point;
  node->knot = knot;
  if (next != nullptr) next->prev = node;
  if (prev != nullptr) prev->next = node;
  return node;
}

double *spl_knot_create(double value) {
  double *k = spl_alloc_doubles(1);
  *k = value;
  return k;
}
void spl_knot_free(double **knot) { spl_free_doubles(knot, 1); }
double *spl_detail::knot_new(double value) { return spl_knot_create(value); }

void spl_node_release(SplCurveNode **node, int width) {
  if (node == nullptr || *node == nullptr) return;
  SplCurveNode *n = *node;
  // Only the direct neighbours are checked, so nodes that share a knot must be adjacent. If three
  // in a row share one, releasing the middle node leaves the value to the outer two, which are
  // then neighbours.
  bool shared = (n->prev != nullptr && n->prev->knot == n->knot) ||
                (n->next != nullptr && n->next->knot == n->knot);
  if (n->prev != nullptr) n->prev->next = n->next;
  if (n->next != nullptr) n->next->prev = n->prev;
  if (!shared && n->knot != nullptr) spl_knot_free(&n->knot);
  if (n->point != nullptr) spl_free_doubles(&n->point, width);
  void *block = n;
  spl_free(&block, sizeof(SplCurveNode));
  *node = nullptr;
}

void spl_chain_release(SplCurveNode **first, int width) {
  if (first == nullptr || *first == nullptr) return;
  // Any node of the chain will do as the start: the walk goes back to the front, so the nodes
  // before it are released too.
  SplCurveNode *node = *first;
  while (node->prev != nullptr) node = node->prev;
  while (node != nullptr) {
    SplCurveNode *next = node->next;
    // A knot value goes with the last node of its run.
    if (node->knot != nullptr && (next == nullptr || next->knot != node->knot))
      spl_knot_free(&node->knot);
    if (node->point != nullptr) spl_free_doubles(&node->point, width);
    void *block = node;
    spl_free(&block, sizeof(SplCurveNode));
    node = next;
  }
  *first = nullptr;
}

void spl_aux_release(void **aux) {
  if (aux == nullptr || *aux == nullptr) return;
  auto *a = static_cast<CurveAux *>(*aux);
  // The arc-length data is freed through its own release function, and like the index it must go
  // before the record that points to it.
  if (a->arc_length != nullptr && a->arc_length_release != nullptr)
    a->arc_length_release(&a->arc_length);
  spl_detail::span_index_release(&a->index);
  spl_free(aux, sizeof(CurveAux));
}

namespace {

// Curves and surfaces keep the same auxiliary record, so one test serves both.
int aux_is_special(const void *aux) {
  return aux != nullptr && static_cast<const CurveAux *>(aux)->special != nullptr ? 1 : 0;
}

}  // namespace

int spl_curve_is_special(const SplCurve *curve) {
  return curve != nullptr ? aux_is_special(curve->aux) : 0;
}
int spl_surf_is_special(const SplSurface *surface) {
  return surface != nullptr ? aux_is_special(surface->aux) : 0;
}

SplList *spl_list_create() {
  auto *list = static_cast<SplList *>(spl_alloc(sizeof(SplList)));
  *list = SplList{};
  return list;
}

SplListItem *spl_list_append(SplList *list, SplListItem *after, void *data) {
  auto *item = static_cast<SplListItem *>(spl_alloc(sizeof(SplListItem)));
  item->next = nullptr;
  item->link = nullptr;
  item->data = data;
  // Without a list the item is returned unlinked, and the caller has the only pointer to it.
  if (list == nullptr) return item;
  // No position means the end of the list. With items A and B, passing A as the position gives A,
  // new, B and leaves last at B.
  if (after == nullptr) {
    after = list->first;
    // Bounded by the count: a corrupt list cannot hold the walk.
    for (int i = 1; after != nullptr && after->next != nullptr && i < list->count + 1; ++i)
      after = after->next;
  }
  if (after != nullptr) {
    item->next = after->next;
    after->next = item;
  } else {
    list->first = item;
    list->last = item;
  }
  if (item->next == nullptr) list->last = item;
  ++list->count;
  return item;
}

void spl_list_destroy(SplList **list) {
  if (list == nullptr || *list == nullptr) return;
  SplListItem *item = (*list)->first;
  // Only the items are freed; what their data points to stays with the caller. The count bounds
  // this walk as well.
  for (int i = 0; item != nullptr && i < (*list)->count; ++i) {
    SplListItem *next = item->next;
    void *block = item;
    spl_free(&block, sizeof(SplListItem));
    item = next;
  }
  void *block = *list;
  spl_free(&block, sizeof(SplList));
  *list = nullptr;
}

// Leaves values as they are and fills order with indices: 3, 1, 2 gives 1, 2, 0. Equal values keep
// their index order. The values must not contain NaN, which would break the ordering the sort
// depends on.
void spl_index_sort(const double *values, int *order, int count) {
  for (int i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order, order + count, [values](int a, int b) { return values[a] < values[b]; });
}

// ---------------------------------------------------------------------------------------------
// Net nodes and rings

SplNetNode *spl_net_node_create(SplNetNode *next_u, SplNetNode *prev_u, SplNetNode *next_v,
                                SplNetNode *prev_v, double *point, double *u_knot,
                                double *v_knot) {
  auto *node = static_cast<SplNetNode *>(spl_alloc(sizeof(SplNetNode)));
  *node = SplNetNode{next_u, prev_u, next_v, prev_v, point, u_knot, v_knot};
  if (next_u != nullptr) next_u->prev_u = node;
  if (prev_u != nullptr) prev_u->next_u = node;
  if (next_v != nullptr) next_v->prev_v = node;
  if (prev_v != nullptr) prev_v->next_v = node;
  return node;
}

// Closes the gap in both directions, then frees the node's knots without looking for sharing, so
// the node must be the sole owner of both.
void spl_net_node_remove(SplNetNode **node, int width) {
  if (node == nullptr || *node == nullptr) return;
  SplNetNode *n = *node;
  if (n->next_u != nullptr) n->next_u->prev_u = n->prev_u;
  if (n->prev_u != nullptr) n->prev_u->next_u = n->next_u;
  if (n->next_v != nullptr) n->next_v->prev_v = n->prev_v;
  if (n->prev_v != nullptr) n->prev_v->next_v = n->next_v;
  if (n->point != nullptr) spl_free_doubles(&n->point, width);
  if (n->u_knot != nullptr) spl_free_doubles(&n->u_knot, 1);
  if (n->v_knot != nullptr) spl_free_doubles(&n->v_knot, 1);
  void *block = n;
  spl_free(&block, sizeof(SplNetNode));
  *node = nullptr;
}

// Frees the whole row or column through node, on both sides of it. Knots are not freed and the
// neighbouring lines are not relinked, so the caller has to see to both. The line must end in null
// at each side.
void spl_net_line_destroy(SplNetNode *node, int along_u, int width) {
  if (node == nullptr) return;
  auto free_node = [width](SplNetNode *n) {
    if (n->point != nullptr) spl_free_doubles(&n->point, width);
    void *block = n;
    spl_free(&block, sizeof(SplNetNode));
  };
  SplNetNode *n = along_u != 0 ? node->next_u : node->next_v;
  while (n != nullptr) {
    SplNetNode *next = along_u != 0 ? n->next_u : n->next_v;
    free_node(n);
    n = next;
  }
  n = along_u != 0 ? node->prev_u : node->prev_v;
  while (n != nullptr) {
    SplNetNode *prev = along_u != 0 ? n->prev_u : n->prev_v;
    free_node(n);
    n = prev;
  }
  // The starting node goes last because the second walk still reads its backward link.
  free_node(node);
}

namespace {
// Laid over the start of each ring element, so an element type must begin with its next and prev
// pointers in this order.
struct RingLinks {
  RingLinks *next;
  RingLinks *prev;
};
}  // namespace

// With no neighbour the element becomes a ring of one, linked to itself. With only next it goes in
// before that element, with only prev after it. Only the links are set here; the rest of the block
// is the caller's to fill.
void *spl_ring_insert(void *next, void *prev, int bytes) {
  if (bytes < static_cast<int>(sizeof(RingLinks))) bytes = sizeof(RingLinks);
  auto *e = static_cast<RingLinks *>(spl_alloc(bytes));
  auto *n = static_cast<RingLinks *>(next);
  auto *p = static_cast<RingLinks *>(prev);
  if (n == nullptr && p == nullptr) {
    e->next = e;
    e->prev = e;
    return e;
  }
  if (p == nullptr) p = n->prev;
  if (n == nullptr) n = p->next;
  e->next = n;
  e->prev = p;
  if (p != nullptr) p->next = e;
  if (n != nullptr) n->prev = e;
  return e;
}

void spl_ring_destroy(void **ring, SplRingDestroyCallback callback) {
  if (ring == nullptr || *ring == nullptr) return;
  auto *first = static_cast<RingLinks *>(*ring);
  // A null prev on the first element marks an open chain, which is walked by next instead. In a
  // closed ring the callback must unlink its element, or first->prev would not change and the loop
  // would not end.
  if (first->prev != nullptr) {
    // The callback unlinks what it destroys, so the ring shrinks by one each round.
    while (first->prev != first && first->prev != nullptr) {
      void *last = first->prev;
      callback(&last);
    }
    void *e = first;
    callback(&e);
  } else {
    RingLinks *e = first;
    while (e != nullptr) {
      // Read before the callback, which may free the element.
      RingLinks *next = e->next;
      void *element = e;
      callback(&element);
      e = next;
    }
  }
  *ring = nullptr;
}
