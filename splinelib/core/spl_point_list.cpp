// Point lists: chains of n-dimensional points (the data of interpolation and fitting, polyline
// vertices, rows of point grids) and sets of lists with a shared box.

#include "splinelib/core/spl_internal.h"

namespace {

// Padding of coordinates gained when a list is copied into a higher dimension.
constexpr double PAD_VALUE = 0.0;
// Normal reported for a polygon that has none: the third axis.
constexpr double FALLBACK_NORMAL[3] = {0.0, 0.0, 1.0};

SplPointNode *node_alloc(int dimension) {
  auto *node = static_cast<SplPointNode *>(spl_alloc(sizeof(SplPointNode)));
  node->next = nullptr;
  node->prev = nullptr;
  node->point = nullptr;
  // The record is complete before the point is requested, so an unwinding error leaves no
  // half-made node behind (the caller has not linked it yet either).
  struct Holder {
    SplPointNode *n;
    // Runs on normal return too, where n has been cleared and nothing is freed.
    ~Holder() {
      if (n != nullptr) {
        void *block = n;
        spl_free(&block, sizeof(SplPointNode));
      }
    }
  } holder{node};
  node->point = spl_alloc_doubles(dimension);
  // Disarms the holder; from here the caller owns both the record and its point.
  holder.n = nullptr;
  return node;
}

// The point goes first, because its address is held in the record.
void node_free(SplPointNode *node, int dimension) {
  spl_free_doubles(&node->point, dimension);
  void *block = node;
  spl_free(&block, sizeof(SplPointNode));
}

// A null neighbour leaves that side of the node open. The neighbours' former links are simply
// overwritten, so to insert into a chain both sides must be passed.
void link_between(SplPointNode *node, SplPointNode *next, SplPointNode *prev) {
  node->next = next;
  node->prev = prev;
  if (next != nullptr) next->prev = node;
  if (prev != nullptr) prev->next = node;
}

}  // namespace

// A side without a neighbour links to the list itself rather than to null, which loops over lists
// have to allow for. With a count of 0 or less, head and tail stay null.
SplPointList *spl_plist_create(SplPointList *next, SplPointList *prev, int count, int dimension) {
  auto *list = static_cast<SplPointList *>(spl_alloc(sizeof(SplPointList)));
  *list = SplPointList{list, list, dimension, 0, nullptr, nullptr, nullptr};
  if (next != nullptr) {
    list->next = next;
    next->prev = list;
  }
  if (prev != nullptr) {
    list->prev = prev;
    prev->next = list;
  }
  // Each node goes in front of the last one: the first made ends as the tail. The count grows
  // with every linked node, so an unwinding error leaves a consistent list for its owner.
  for (int i = 0; i < count; ++i) {
    SplPointNode *node = node_alloc(dimension);
    link_between(node, list->head, nullptr);
    list->head = node;
    if (list->tail == nullptr) list->tail = node;
    ++list->count;
  }
  return list;
}

// Takes over the given chain without copying it, so destroying the list frees the nodes. A null
// chain gives an empty list.
SplPointList *spl_plist_from_nodes(SplPointNode *first, int dimension) {
  auto *list = static_cast<SplPointList *>(spl_alloc(sizeof(SplPointList)));
  *list = SplPointList{list, list, dimension, 0, first, first, nullptr};
  for (SplPointNode *n = first; n != nullptr; n = n->next) {
    list->tail = n;
    ++list->count;
    if (n->next == first) break;  // a ring: count each node once
  }
  return list;
}

// Unlinks the list, then frees its nodes, its box and the record, and clears the caller's pointer.
// Null input is accepted.
int spl_plist_destroy(SplPointList **p) {
  if (p == nullptr || *p == nullptr) return 0;
  SplPointList *list = *p;
  // A chain may end in a self link as well as in null; a neighbour that inherits a self-linked
  // end links to itself, so that nothing is left pointing at the freed record.
  SplPointList *after = list->next;
  SplPointList *before = list->prev;
  // If this list was the self-linked front of a chain, before equals list, and the follower gets
  // itself as prev.
  if (after != nullptr && after != list) after->prev = before == list ? after : before;
  if (before != nullptr && before != list) before->next = after == list ? before : after;
  spl_plist_free_nodes(&list->head, list->dimension);
  spl_box_destroy(&list->box, list->dimension);
  void *block = list;
  spl_free(&block, sizeof(SplPointList));
  *p = nullptr;
  return 0;
}

// Links the node but knows no list: head, tail and count are the caller's to update.
SplPointNode *spl_plist_node_create(SplPointNode *next, SplPointNode *prev, int dimension) {
  SplPointNode *node = node_alloc(dimension);
  link_between(node, next, prev);
  return node;
}

// Puts count new nodes between prev and next and returns the first of them. A count of 0 or less
// joins prev and next directly and returns null. As in spl_plist_node_create, no list record is
// updated.
SplPointNode *spl_plist_insert_nodes(SplPointNode *next, SplPointNode *prev, int count,
                                     int dimension) {
  if (count <= 0) {
    if (next != nullptr) next->prev = prev;
    if (prev != nullptr) prev->next = next;
    return nullptr;
  }
  SplPointNode *first = nullptr;
  SplPointNode *after = prev;
  for (int i = 0; i < count; ++i) {
    // Each node is linked to next at once, so the chain is whole after every round: P-N becomes
    // P-a-N, then P-a-b-N. An allocation error midway leaves no gap.
    SplPointNode *node = spl_plist_node_create(next, after, dimension);
    if (first == nullptr) first = node;
    after = node;
  }
  return first;
}

// Frees the entire chain whichever of its nodes is passed, including those in front of it.
int spl_plist_free_nodes(SplPointNode **p, int dimension) {
  if (p == nullptr || *p == nullptr) return 0;
  SplPointNode *start = *p;
  // Cut a ring open behind the node; then walk back to the chain's first node.
  if (start->prev != nullptr) {
    SplPointNode *walk = start->prev;
    while (walk->prev != nullptr && walk != start) walk = walk->prev;
    if (walk == start) {
      // Both links across the cut are cleared, so the loop below meets a null instead of coming
      // round to freed nodes.
      start->prev->next = nullptr;
      start->prev = nullptr;
    } else {
      start = walk;
    }
  }
  while (start != nullptr) {
    SplPointNode *next = start->next;
    node_free(start, dimension);
    start = next;
  }
  *p = nullptr;
  return 0;
}

// Joins the neighbours before freeing the node. In a ring of two, the survivor ends up linked to
// itself on both sides. Head, tail and count of the owning list are not touched, so the caller
// must correct them.
int spl_plist_node_destroy(SplPointNode **p, int dimension) {
  if (p == nullptr || *p == nullptr) return 0;
  SplPointNode *node = *p;
  if (node->next != nullptr && node->next != node) node->next->prev = node->prev;
  if (node->prev != nullptr && node->prev != node) node->prev->next = node->next;
  node_free(node, dimension);
  *p = nullptr;
  return 0;
}

// Copies the coordinates into a new tail node. The dimension must be the list's own, because
// spl_plist_destroy releases points by list->dimension. A box computed earlier is not enlarged.
SplPointNode *spl_plist_append_point(SplPointList *list, const double *point, int dimension) {
  if (list == nullptr || point == nullptr) return nullptr;
  SplPointNode *node = spl_plist_node_create(nullptr, list->tail, dimension);
  spl_vec_copy(point, node->point, dimension);
  if (list->head == nullptr) list->head = node;
  list->tail = node;
  ++list->count;
  return node;
}

// Moves the chain into the list without copying; its nodes belong to the list afterwards and must
// have the list's dimension. The result is a ring only if both parts were rings: an open list of 2
// joined with a ring of 3 gives an open list of 5.
int spl_plist_append_nodes(SplPointList *list, SplPointNode *first) {
  if (list == nullptr || first == nullptr) return 0;
  // Taken before any relinking, while head still shows the list's former state.
  const bool list_ring = list->head != nullptr && list->head->prev != nullptr;
  SplPointNode *old_tail = list->tail;
  int added = 0;
  SplPointNode *last = first;
  bool chain_ring = false;
  for (SplPointNode *n = first; n != nullptr; n = n->next) {
    last = n;
    ++added;
    if (n->next == first) {
      chain_ring = true;
      break;
    }
  }
  if (list->head == nullptr) {
    list->head = first;
  } else {
    old_tail->next = first;
    first->prev = old_tail;
  }
  list->tail = last;
  list->count += added;
  if (chain_ring && list_ring) {
    list->tail->next = list->head;
    list->head->prev = list->tail;
  } else {
    // Opens the ends; otherwise links of a former ring would lead from the tail back into the
    // middle.
    list->head->prev = nullptr;
    list->tail->next = nullptr;
  }
  return added;
}

// Copies points in order, cutting or padding coordinates: (3, 4) copied to dimension 3 becomes (3,
// 4, 0). A given dst keeps its own number of nodes, so surplus source points are dropped and
// surplus target nodes keep their old values.
SplPointList *spl_plist_copy(const SplPointList *src, SplPointList *dst, int dimension) {
  if (src == nullptr) return dst;
  if (dst == nullptr) dst = spl_plist_create(nullptr, nullptr, src->count, dimension);
  const int shared = src->dimension < dimension ? src->dimension : dimension;
  SplPointNode *d = dst->head;
  const SplPointNode *s = src->head;
  for (int i = 0; i < src->count && s != nullptr && d != nullptr; ++i, s = s->next, d = d->next) {
    spl_vec_copy(s->point, d->point, shared);
    for (int k = shared; k < dimension; ++k) d->point[k] = PAD_VALUE;
  }
  spl_plist_box(dst);
  return dst;
}

// Compares each point with the last one kept, not with a neighbour already removed, so a run of
// tiny steps cannot vanish as a whole. The head is kept in any case, and in a ring the last point
// is not compared with the head.
int spl_plist_remove_duplicates(SplPointList *list) {
  if (list == nullptr || list->count < 2 || list->head == nullptr) return 0;
  const int dim = list->dimension;
  int removed = 0;
  SplPointNode *kept = list->head;
  SplPointNode *n = kept->next;
  // The count falls as removed rises, so their sum stays at the original length.
  for (int i = 1; i < list->count + removed && n != nullptr && n != list->head; ++i) {
    SplPointNode *next = n->next;
    if (spl_points_equal_sq(kept->point, n->point, g_spl_tol_point_sq, dim) != 0) {
      // The tail must be moved before the node it points to is freed.
      if (n == list->tail) list->tail = kept;
      spl_plist_node_destroy(&n, dim);
      --list->count;
      ++removed;
    } else {
      kept = n;
    }
    n = next;
  }
  return removed;
}

// Treats the list as separate pairs 0-1, 2-3 and so on; with 5 points the last is ignored. The
// limit is compared with a squared distance, so it must be squared as well. The results point into
// the list and are set even when the limit is not reached.
int spl_plist_longest_pair(const SplPointList *list, double **a, double **b, double limit) {
  if (list == nullptr || list->count < 2) return 0;
  double best = -1.0;
  const SplPointNode *n = list->head;
  for (int i = 0; i + 1 < list->count && n != nullptr && n->next != nullptr; i += 2) {
    double d = spl_vec_distance_sq(n->point, n->next->point, list->dimension);
    if (d > best) {
      best = d;
      if (a != nullptr) *a = n->point;
      if (b != nullptr) *b = n->next->point;
    }
    n = n->next->next;
  }
  return best >= limit ? 1 : 0;
}

// Swaps the two links of each node, then head and tail. This serves open chains and rings alike,
// the ring walk stopping when it is back at the old head.
int spl_plist_reverse(SplPointList *list) {
  if (list == nullptr || list->head == nullptr) return 0;
  SplPointNode *n = list->head;
  for (int i = 0; i < list->count && n != nullptr; ++i) {
    SplPointNode *next = n->next;
    n->next = n->prev;
    n->prev = next;
    n = next;
    if (n == list->head) break;
  }
  SplPointNode *h = list->head;
  list->head = list->tail;
  list->tail = h;
  return 0;
}

// Recomputes the box from scratch on each call but creates its record once. An empty list gets a
// box record without any bounds being written.
int spl_plist_box(SplPointList *list) {
  if (list == nullptr) return 0;
  const int dim = list->dimension;
  if (list->box == nullptr) list->box = spl_box_create(dim);
  const SplPointNode *n = list->head;
  if (n == nullptr) return 0;
  spl_vec_copy(n->point, list->box->min, dim);
  spl_vec_copy(n->point, list->box->max, dim);
  n = n->next;
  for (int i = 1; i < list->count && n != nullptr; ++i, n = n->next) {
    for (int k = 0; k < dim; ++k) {
      double x = n->point[k];
      if (x < list->box->min[k]) {
        list->box->min[k] = x;
      } else if (x > list->box->max[k]) {
        list->box->max[k] = x;
      }
    }
  }
  return 0;
}

// The box stays the property of the list and is freed with it.
SplBox *spl_plist_get_box(SplPointList *list) {
  if (list == nullptr) return nullptr;
  spl_plist_box(list);
  return list->box;
}

// Sums the cross products of a triangle fan around the first point, so reflex corners subtract
// their share. A unit square in the xy plane has two triangles, sum (0, 0, 2), normal (0, 0, 1).
// Fewer than three points or another dimension return 0 with the fallback normal.
int spl_plist_normal3(const SplPointList *list, double *out) {
  if (out == nullptr) return 0;
  spl_vec_copy(FALLBACK_NORMAL, out, 3);
  if (list == nullptr || list->count < 3 || list->dimension != 3 || list->head == nullptr) return 0;
  spl_vec_zero(out, 3);
  const double *p0 = list->head->point;
  const SplPointNode *n = list->head->next;
  for (int i = 1; i <= list->count - 2 && n != nullptr && n->next != nullptr; ++i, n = n->next) {
    double a[3];
    double b[3];
    double c[3];
    spl_vec_sub(n->point, p0, a, 3);
    spl_vec_sub(n->next->point, p0, b, 3);
    spl_vec_cross3(a, b, c);
    spl_vec_add(out, c, out, 3);
  }
  return spl_vec_normalise(out, 3);
}

// The set takes over the chain starting at first: spl_plist_pair_destroy frees the lists. The box
// is made on first demand.
SplPointListSet *spl_plist_pair_create(int count, SplPointList *first, SplPointList *last) {
  auto *set = static_cast<SplPointListSet *>(spl_alloc(sizeof(SplPointListSet)));
  *set = SplPointListSet{count, first, last, nullptr};
  return set;
}

int spl_plist_pair_destroy(SplPointListSet **p) {
  if (p == nullptr || *p == nullptr) return 0;
  SplPointListSet *set = *p;
  spl_box_destroy(&set->box, 3);
  SplPointList *first = set->first;
  if (first != nullptr) {
    // Bounded by the stored count plus the chain's own end, whichever comes first.
    for (int i = 0; i < set->count + 1 && first->next != nullptr && first->next != first; ++i) {
      SplPointList *next = first->next;
      spl_plist_destroy(&next);
    }
    spl_plist_destroy(&first);
  }
  void *block = set;
  spl_free(&block, sizeof(SplPointListSet));
  *p = nullptr;
  return 0;
}

int spl_plist_pair_box(SplPointListSet *set) {
  if (set == nullptr) return 0;
  if (set->box == nullptr) set->box = spl_box_create(3);
  SplPointList *list = set->first;
  for (int i = 0; i < set->count && list != nullptr; ++i, list = list->next) {
    // A box already present is used as it stands; after changing points, run spl_plist_box on the
    // list first.
    if (list->box == nullptr) spl_plist_box(list);
    // The first list replaces the old bounds, so a repeated call does not add to an outdated box.
    if (i == 0) {
      spl_box_copy(list->box, set->box, list->dimension);
    } else {
      spl_box_union(set->box, list->box, set->box, list->dimension < 3 ? list->dimension : 3);
    }
  }
  return 0;
}

SplBox *spl_plist_pair_get_box(SplPointListSet *set) {
  if (set == nullptr) return nullptr;
  spl_plist_pair_box(set);
  return set->box;
}
