#pragma once
// PtrRing: a circular singly linked list of element pointers with a remembered cursor, so that
// walking forward and indexed access near the last position are cheap. The element kind decides
// what copying, deleting, printing and visiting an element does; one ring class serves the
// boundary point rings, the edge point rings and the face domain's loop records.

#include <cstdio>

// The element operations of one kind, in this order.
struct PtrRingOps {
  void *(*copy)(void *element);           // the pointer the copy is to hold
  void (*destroy)(void *element);
  void (*print)(std::FILE *out, void *element);
  void (*visit)(void *element);
  // The kind's process-wide visit callback, which for_each sets; null for kinds without one.
  void (**visit_callback)(void *element);
};

// The element kinds. Copies of every kind share their elements.
extern const PtrRingOps k_ptr_ring_plain;            // never touches its elements
extern const PtrRingOps k_ptr_ring_boundary_points;  // FacetBoundaryPoint
extern const PtrRingOps k_ptr_ring_edge_points;      // FacetEdgePoint
extern const PtrRingOps k_ptr_ring_face_domain;      // FacetLoopRecord

struct PtrRingNode {
  void *element;
  PtrRingNode *next;
};

class PtrRing {
 public:
  const PtrRingOps *ops = &k_ptr_ring_plain;
  PtrRingNode *last = nullptr;  // last->next is the first node; null when empty
  int count = -1;               // the number of elements minus one
  PtrRingNode *cursor = nullptr;
  int cursor_index = -1;

  PtrRing() = default;
  explicit PtrRing(const PtrRingOps *kind) : ops(kind) {}
  // A plain ring holding, in order, other's copy of each of its elements.
  PtrRing(const PtrRing &other);
  PtrRing &operator=(const PtrRing &) = delete;
  // Frees the nodes, never the elements.
  ~PtrRing() { clear(); }

  // The destructor's work: the kind becomes plain, every node is freed, last and cursor cleared;
  // count is left as it was.
  void clear();
  // The kind's delete operation on every element, then the nodes freed; last and cursor cleared.
  void delete_all();
  // Frees every node, elements untouched: the ring is empty and reusable.
  void reset();

  void push_front(void *element);
  PtrRingNode *append(void *element);
  // The first element, its node freed; null when empty. The cursor is left as it was: reset it
  // (cursor = nullptr) before the next walk.
  void *pop_front();
  // With no cursor the first element; otherwise the next one. After the last element null is
  // returned once and the walk restarts.
  void *next();
  // Element i, null outside 0..count; the cursor ends at i.
  void *at(int i);
  void reverse();
  // Moves all of other's nodes to the end of this ring, then clears and frees other (a heap ring).
  // Returns the number of elements moved.
  int splice(PtrRing *other);
  // Splices a copy of other onto the end; nothing for a null or empty other.
  void append_copy(const PtrRing *other);
  void print_all(std::FILE *out) const;
  void visit_all() const;
  // For the two point kinds: calls fn with every point, in order.
  void for_each(void (*fn)(void *element));

  PtrRingNode *first() const { return last != nullptr ? last->next : nullptr; }
};
