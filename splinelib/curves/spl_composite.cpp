// Composite curves: building, joining, merging, splitting, reversing and the chain state.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::end_knot;
using spl_detail::Scratch;
using spl_detail::start_knot;

namespace {

// The members form a ring, so the last one is first->prev. A null prev is taken as a single member
// not yet linked to itself; an empty composite gives null.
SplCurve *last_of(const SplComposite *x) {
  return x->first != nullptr ? (x->first->prev != nullptr ? x->first->prev : x->first) : nullptr;
}

// Counts from c until the ring closes or an open chain ends in null, so an unlinked curve counts
// as 1. c must not be null.
int ring_size(const SplCurve *c) {
  int n = 0;
  const SplCurve *m = c;
  // A corrupt ring cannot hold the count beyond this bound.
  constexpr int MAX_RING = 1 << 24;
  do {
    ++n;
    m = m->next;
  } while (m != nullptr && m != c && n < MAX_RING);
  return n;
}

// Shifts a member so its first knot equals the previous member's end knot.
void follow(SplCurve *prev, SplCurve *m) { spl_curve_shift(end_knot(prev), m); }

}  // namespace

int spl_ccurve_recount(SplComposite *x) {
  if (x == nullptr) return 0;
  x->count = x->first != nullptr ? ring_size(x->first) : 0;
  return x->count;
}

// Moves the first member to start and lets each later one begin where its predecessor ends; knot
// lengths stay as they are. Members [0, 2] and [5, 6] with start 10 become [10, 12] and [12, 13].
int spl_ccurve_set_start(double start, SplComposite *x) {
  if (x == nullptr || x->first == nullptr) return 0;
  spl_curve_shift(start, x->first);
  SplCurve *prev = x->first;
  for (SplCurve *m = x->first->next; m != nullptr && m != x->first; m = m->next) {
    follow(prev, m);
    prev = m;
  }
  return 0;
}

// Takes over the whole ring that h belongs to; the curves are linked in, not copied. The state is
// left as it was, so a caller that needs it current runs spl_ccurve_update_closure afterwards.
int spl_ccurve_append_ring(SplComposite *x, SplCurve *h) {
  if (x == nullptr || h == nullptr) return 0;
  bool was_empty = x->first == nullptr;
  if (was_empty) {
    x->first = h;
    x->cursor = h;
    if (x->box == nullptr) x->box = spl_box_create(x->dimension);
    if (h->box == nullptr) spl_curve_box(h);
    spl_box_copy(h->box, x->box, x->dimension);
  }
  // Counting and the box loop must run before the splice: both walk from h until they return to
  // it, and afterwards that walk would include the old members too.
  x->count += ring_size(h);
  SplCurve *m = h;
  do {
    if (m->box == nullptr) spl_curve_box(m);
    // In a composite that was empty, the box already starts as a copy of h's box, so h is skipped.
    if (!was_empty || m != h) spl_box_union(x->box, m->box, x->box, x->dimension);
    m = m->next;
  } while (m != nullptr && m != h);
  if (h != x->first) {
    spl_curve_ring_splice(x->first, h);
    // A state of 0 or more means the knots run on from member to member, so the new members are
    // renumbered behind the old ones. With -1 the curves keep their own knots.
    if (x->state >= 0) spl_ccurve_set_start(start_knot(x->first), x);
  }
  return 0;
}

int spl_ccurve_append(SplComposite *x, SplCurve *curve) {
  if (x == nullptr || curve == nullptr) return 0;
  // A curve already linked to others brings its whole ring along; only a lone one is linked in
  // below.
  if (curve->next != nullptr && curve->next != curve) return spl_ccurve_append_ring(x, curve);
  if (curve->box == nullptr) spl_curve_box(curve);
  if (x->first == nullptr) {
    curve->next = curve;
    curve->prev = curve;
    x->first = curve;
    x->cursor = curve;
    if (x->box == nullptr) x->box = spl_box_create(x->dimension);
    spl_box_copy(curve->box, x->box, x->dimension);
    x->count = 1;
    return 0;
  }
  SplCurve *last = last_of(x);
  curve->prev = last;
  curve->next = x->first;
  last->next = curve;
  x->first->prev = curve;
  if (x->state >= 0) follow(last, curve);
  spl_box_union(x->box, curve->box, x->box, x->dimension);
  ++x->count;
  return 0;
}

SplComposite *spl_ccurve_from_curve(SplCurve *curve) {
  if (curve == nullptr) return nullptr;
  SplComposite *x = spl_ccurve_create(curve->dimension);
  spl_ccurve_append_ring(x, curve);
  spl_ccurve_update_closure(x);
  spl_ccurve_box(x);
  return x;
}

// Copies into dst, or into a new composite when dst is null. The old members of dst are released
// only after the new ring exists. The cursor starts at the first member, whatever position x had.
SplComposite *spl_ccurve_copy(const SplComposite *x, SplComposite *dst) {
  if (x == nullptr) return nullptr;
  if (dst == nullptr) dst = spl_ccurve_create(x->dimension);
  if (x->first != nullptr) {
    SplCurve *copy = spl_curve_ring_copy(x->first);
    spl_curve_ring_destroy(&dst->first);
    dst->first = copy;
    dst->cursor = copy;
  }
  dst->dimension = x->dimension;
  dst->state = x->state;
  dst->count = x->count;
  if (x->box != nullptr) {
    if (dst->box == nullptr) dst->box = spl_box_create(x->dimension);
    spl_box_copy(x->box, dst->box, x->dimension);
  }
  return dst;
}

// Moves the members of b to the end of a without checking that the end points meet. Afterwards b
// is an empty shell that the caller still has to destroy.
SplComposite *spl_ccurve_concat(SplComposite *a, SplComposite *b) {
  if (a == nullptr || b == nullptr) return a;
  if (b->first == nullptr) return a;
  if (a->first == nullptr) {
    a->first = b->first;
    a->cursor = b->first;
    if (a->box == nullptr) a->box = spl_box_create(a->dimension);
    if (b->box != nullptr) spl_box_copy(b->box, a->box, a->dimension);
  } else {
    // Members of b are shifted to run on from a only while a is a connected chain. The shift
    // happens before the splice, while b's ring can still be walked on its own.
    if (a->state >= 0) {
      SplCurve *prev = last_of(a);
      SplCurve *m = b->first;
      do {
        follow(prev, m);
        prev = m;
        m = m->next;
      } while (m != nullptr && m != b->first);
    }
    if (b->box != nullptr) spl_box_union(a->box, b->box, a->box, a->dimension);
    spl_curve_ring_splice(a->first, b->first);
  }
  a->count += b->count;
  b->first = nullptr;
  b->cursor = nullptr;
  b->count = 0;
  return a;
}

// Joins two composites at whichever ends coincide, reversing b where the directions disagree. On
// success both handles are set to null and the result is the caller's; when no ends meet it
// returns null and leaves both composites as they were.
SplComposite *spl_ccurve_join(SplComposite **pa, SplComposite **pb) {
  if (pa == nullptr || pb == nullptr || *pa == nullptr || *pb == nullptr) return nullptr;
  SplComposite *a = *pa;
  SplComposite *b = *pb;
  const int d = a->dimension;
  Scratch<16> as(d), ae(d), bs(d), be(d);
  spl_ccurve_end_point(a, 0, as.get());
  spl_ccurve_end_point(a, 1, ae.get());
  spl_ccurve_end_point(b, 0, bs.get());
  spl_ccurve_end_point(b, 1, be.get());
  auto eq = [d](const double *p, const double *q) {
    return spl_points_equal_sq(p, q, g_spl_tol_point_sq, d) != 0;
  };
  SplComposite *result;
  // End of a to start of b is tried first, since it needs no reversal and keeps a in front. When
  // several pairs of ends coincide, the earliest test decides.
  if (eq(ae.get(), bs.get())) {
    result = spl_ccurve_concat(a, b);
    spl_ccurve_destroy(&b);
  } else if (eq(ae.get(), be.get())) {
    spl_ccurve_reverse(b);
    result = spl_ccurve_concat(a, b);
    spl_ccurve_destroy(&b);
  } else if (eq(as.get(), be.get())) {
    // Here a starts where b ends, so b goes in front and a is the emptied shell to destroy.
    result = spl_ccurve_concat(b, a);
    spl_ccurve_destroy(&a);
  } else if (eq(as.get(), bs.get())) {
    spl_ccurve_reverse(b);
    result = spl_ccurve_concat(b, a);
    spl_ccurve_destroy(&a);
  } else {
    return nullptr;
  }
  *pa = nullptr;
  *pb = nullptr;
  return result;
}

int spl_ccurve_merge(double start, SplComposite *x) {
  if (x == nullptr || x->first == nullptr) return 0;
  int smallest = 0;
  int largest = 0;
  bool any = false;
  SplCurve *current = x->first;
  for (int guard = 0; current->next != x->first && guard < x->count + 1; ++guard) {
    SplCurve *next = current->next;
    int r = spl_curve_try_append(current, &next);
    // After a result of 0 current stays, so that the next neighbour is tried against the grown
    // curve; any other result moves on to the next member.
    if (r != 0) current = current->next;
    if (r >= 0) --x->count;
    if (!any || r < smallest) smallest = r;
    if (!any || r > largest) largest = r;
    any = true;
  }
  // The old cursor may point to a member that has just been absorbed, so it is reset to the first.
  x->cursor = x->first;
  if (x->count <= 1) {
    x->count = 1;
    // With a single curve left, the composite takes over that curve's own closure.
    x->state = x->first->closure;
  } else if (any && smallest == -2) {
    x->state = -1;
  } else if (any && largest == 1) {
    x->state = -1;
  } else {
    x->state = 0;
  }
  spl_ccurve_set_start(start, x);
  return 0;
}

int spl_ccurve_merge_all(SplComposite *x) {
  if (x == nullptr || x->first == nullptr || x->count < 2) return 0;
  SplCurve *p = x->first;
  SplCurve *m = p->next;
  // One pass and the closing pair: bounded by the members there were, not by those left, so
  // that joins along the way do not end the pass before it closes.
  const int members = x->count;
  for (int step = 0; step <= members + 1 && x->count >= 2; ++step) {
    if (spl_curve_meets(p, m) != 0) {
      // Raising is bounded by the degrees.
      while (p->degree < m->degree) {
        SplCurve *raised = spl_curve_raise_order(p);
        if (raised == nullptr) break;
        spl_curve_replace(p, &raised);
      }
      while (m->degree < p->degree) {
        SplCurve *raised = spl_curve_raise_order(m);
        if (raised == nullptr) break;
        spl_curve_replace(m, &raised);
      }
      if (p->rational != 0 && m->rational == 0) spl_curve_make_rational(m);
      if (m->rational != 0 && p->rational == 0) spl_curve_make_rational(p);
      // The append below takes m away, so every reference to it is settled first: the composite's
      // start, its cursor and the link to the following member. m can be the first member when the
      // closing pair is joined.
      if (m == x->first) x->first = p;
      if (x->cursor == m) x->cursor = p;
      SplCurve *after = m->next;
      spl_curve_append(p, &m);
      --x->count;
      if (x->count < 2) break;
      m = after;
    } else {
      p = m;
      m = m->next;
    }
    if (p == x->first && step > 0) break;
  }
  if (x->cursor == nullptr) x->cursor = x->first;
  return 0;
}

// Works on a copy, so x stays as it is, and returns a curve the caller owns. Degrees 2 and 3 with
// one rational member all become rational cubics before the merge. Members that still do not join
// remain linked behind the returned one.
SplCurve *spl_ccurve_to_curve(const SplComposite *x) {
  if (x == nullptr || x->first == nullptr) return nullptr;
  SplComposite *copy = spl_ccurve_copy(x, nullptr);
  int degree = 0;
  int rational = 0;
  SplCurve *m = copy->first;
  for (int i = 0; i < copy->count; ++i, m = m->next) {
    if (m->degree > degree) degree = m->degree;
    if (m->rational != 0) rational = 1;
  }
  m = copy->first;
  for (int i = 0; i < copy->count; ++i, m = m->next) {
    spl_curve_raise_to_degree(m, degree);
    if (rational != 0) spl_curve_make_rational(m);
  }
  spl_ccurve_merge(start_knot(x->first), copy);
  SplCurve *result = copy->first;
  // Emptying the copy before it is destroyed keeps the result from being released with it.
  copy->first = nullptr;
  copy->cursor = nullptr;
  copy->count = 0;
  spl_ccurve_destroy(&copy);
  return result;
}

SplListItem *spl_ccurve_list_append(SplList *list, SplComposite *x) {
  if (list == nullptr || x == nullptr) return nullptr;
  return spl_list_append(list, nullptr, x);
}

namespace {

// Moves member m out of x's ring (x keeps its other members).
void detach_member(SplComposite *x, SplCurve *m) {
  if (m->next == m) {
    x->first = nullptr;
    x->cursor = nullptr;
  } else {
    if (x->first == m) x->first = m->next;
    // Falls back to x->first, which is why the first pointer is corrected before the cursor.
    if (x->cursor == m) x->cursor = x->first;
    m->prev->next = m->next;
    m->next->prev = m->prev;
  }
  // The member becomes a ring of one, which is what makes spl_ccurve_append treat it as a single
  // curve and not drag its former neighbours along.
  m->next = m;
  m->prev = m;
  --x->count;
}

}  // namespace

// Adds connected chains to *list, creating the list when it is null. An unconnected x with several
// members is emptied and its curves move into the chains; otherwise x keeps its curves and a copy
// is listed.
SplList *spl_ccurve_split_chains(double start, SplComposite *x, int merge, SplList **list) {
  if (x == nullptr || list == nullptr) return nullptr;
  if (*list == nullptr) *list = spl_list_create();
  const int d = x->dimension;
  if (x->state == -1 && x->count > 1) {
    Scratch<16> s(d), e(d), p(d);
    for (int guard = 0; x->first != nullptr && guard <= x->count + 1;) {
      SplComposite *y = spl_ccurve_create(d);
      y->state = 0;
      spl_ccurve_list_append(*list, y);
      SplCurve *first = x->first;
      detach_member(x, first);
      spl_ccurve_append(y, first);
      // s and e hold the free ends of the growing chain and are updated with each member added, so
      // one comparison per end decides whether another member fits.
      spl_curve_end_point(first, 0, s.get());
      spl_curve_end_point(first, 1, e.get());
      bool moved = true;
      // The scan restarts after each hit, because an earlier member may fit now. With members 0 to
      // 1, 2 to 3 and 1 to 2, the second fails at end 1, the third fits and moves the end to 2,
      // and the rescan then picks up the second.
      while (moved && x->first != nullptr) {
        moved = false;
        SplCurve *m = x->first;
        int n = x->count;
        for (int i = 0; i < n; ++i, m = m->next) {
          spl_curve_end_point(m, 0, p.get());
          if (spl_points_equal_sq(p.get(), e.get(), g_spl_tol_angle_sq, d) != 0) {
            detach_member(x, m);
            spl_ccurve_append(y, m);
            spl_curve_end_point(m, 1, e.get());
            moved = true;
            break;
          }
          spl_curve_end_point(m, 1, p.get());
          if (spl_points_equal_sq(p.get(), s.get(), g_spl_tol_angle_sq, d) != 0) {
            detach_member(x, m);
            SplCurve *old_first = y->first;
            spl_ccurve_append(y, m);
            // In a ring the last place lies just before the first, so appending m and moving the
            // start onto it puts m at the front.
            y->first = m;
            (void)old_first;
            spl_curve_end_point(m, 0, s.get());
            moved = true;
            break;
          }
        }
      }
      y->cursor = y->first;
      if (merge != 0) {
        spl_ccurve_merge(start, y);
      } else {
        // Needed even without merging: a member put in front was numbered as if it stood at the
        // end.
        spl_ccurve_set_start(start, y);
      }
      spl_ccurve_update_closure(y);
      spl_ccurve_box(y);
    }
    x->first = nullptr;
    x->cursor = nullptr;
    x->count = 0;
  } else {
    SplComposite *y = spl_ccurve_copy(x, nullptr);
    if (merge != 0) {
      spl_ccurve_merge(start, y);
    } else {
      spl_ccurve_set_start(start, y);
    }
    spl_ccurve_list_append(*list, y);
  }
  return *list;
}

// Cuts x at t and returns the part in front, while x keeps the rest. Returns null when nothing
// lies in front or t is not located, and x itself when everything does, so callers must compare
// the result with x before destroying either. For [0, 1] and [1, 2] cut at 1.5, the front ends
// with [1, 1.5] and x keeps [1.5, 2].
SplComposite *spl_ccurve_split(SplComposite *x, double t) {
  if (x == nullptr || x->first == nullptr) return nullptr;
  if (spl_ccurve_locate(x, &t) < 0) return nullptr;
  SplCurve *m = x->cursor;
  SplCurve *last = last_of(x);
  SplCurve *piece = spl_curve_split(m, t);
  // The piece is linked in before m: split inside the first member, it starts the ring.
  if (piece != nullptr && piece != m && m == x->first) x->first = piece;
  SplCurve *first_part_end;
  if (piece == nullptr) {
    // No piece means the cut falls in front of m, so the front part ends with the member before
    // it, if there is one.
    if (m == x->first) return nullptr;
    first_part_end = m->prev;
  } else if (piece == m) {
    if (m == last) return x;
    first_part_end = m;
  } else {
    first_part_end = piece;
  }
  // Cut the ring after first_part_end: [first .. first_part_end] and [its next .. last].
  SplCurve *second_start = first_part_end->next;
  SplCurve *first_start = x->first;
  SplCurve *ring_last = x->first->prev;
  first_part_end->next = first_start;
  first_start->prev = first_part_end;
  ring_last->next = second_start;
  second_start->prev = ring_last;
  SplComposite *front = spl_ccurve_create(x->dimension);
  front->first = first_start;
  front->cursor = first_start;
  x->first = second_start;
  x->cursor = second_start;
  spl_ccurve_recount(front);
  spl_ccurve_recount(x);
  // A cut opens a closed chain. The state must also drop below 2 because spl_ccurve_update_closure
  // returns early on such values and would never recompute it.
  int state = x->state > 0 ? 0 : x->state;
  front->state = state;
  x->state = state;
  spl_ccurve_update_closure(front);
  spl_ccurve_update_closure(x);
  spl_ccurve_box(front);
  spl_ccurve_box(x);
  return front;
}

namespace {

// The part a split of copy leaves in front: copy itself when the split handed it back whole,
// else the front part (null when nothing lay in front), copy released.
SplComposite *front_of_split(SplComposite *copy, SplComposite *front) {
  if (front == copy) return copy;
  spl_ccurve_destroy(&copy);
  return front;
}

}  // namespace

// Cuts a copy at a and drops the front, then cuts the rest at b and returns the front. For [0, 5]
// with a = 1 and b = 3 the copy shrinks to [1, 5] and the result is [1, 3]. Null when nothing is
// left.
SplComposite *spl_ccurve_subrange(const SplComposite *x, double a, double b) {
  if (x == nullptr) return nullptr;
  SplComposite *copy = spl_ccurve_copy(x, nullptr);
  SplComposite *before = spl_ccurve_split(copy, a);
  if (before == copy) {
    spl_ccurve_destroy(&copy);
    return nullptr;
  }
  if (before != nullptr) spl_ccurve_destroy(&before);
  return front_of_split(copy, spl_ccurve_split(copy, b));
}

// Removes the stretch from a to b. For [0, 5] with a = 1 and b = 3, B is [0, 3] and copy keeps [3,
// 5]; cutting B at a gives S = [0, 1], and the result is S followed by copy.
SplComposite *spl_ccurve_cut_out(const SplComposite *x, double a, double b) {
  if (x == nullptr) return nullptr;
  SplComposite *copy = spl_ccurve_copy(x, nullptr);
  SplComposite *B = spl_ccurve_split(copy, b);
  if (B == copy) {
    // b at the end: the part before a remains.
    return front_of_split(copy, spl_ccurve_split(copy, a));
  }
  if (B == nullptr) return copy;
  SplComposite *S = spl_ccurve_split(B, a);
  if (S == nullptr) {
    spl_ccurve_destroy(&B);
    return copy;
  }
  // The part of B before a joins the part after b; B itself goes unless the split handed it back.
  if (S != B) spl_ccurve_destroy(&B);
  // Set before the join, because spl_ccurve_concat shifts the second part for states of 0 or more.
  // With -1 both parts keep their original knots and the gap stays visible in them.
  S->state = -1;
  spl_ccurve_concat(S, copy);
  spl_ccurve_destroy(&copy);
  return S;
}

// Reverses each curve and swaps its two ring links, so a, b, c becomes c, b, a. Knots are not
// lined up between members here; spl_ccurve_reverse_keep_start does that.
int spl_ccurve_reverse(SplComposite *x) {
  if (x == nullptr || x->first == nullptr) return 0;
  SplCurve *old_last = last_of(x);
  SplCurve *m = x->first;
  for (int i = 0; i < x->count; ++i) {
    // Saved before the links are swapped, since m->next points backwards afterwards.
    SplCurve *next = m->next;
    spl_curve_reverse(m);
    SplCurve *tmp = m->next;
    m->next = m->prev;
    m->prev = tmp;
    m = next;
  }
  x->first = old_last;
  return 0;
}

int spl_ccurve_reverse_keep_start(SplComposite *x) {
  if (x == nullptr || x->first == nullptr) return 0;
  // Read before the reversal, after which x->first is the former last member.
  double start = start_knot(x->first);
  spl_ccurve_reverse(x);
  spl_ccurve_set_start(start - (start_knot(x->first) - *spl_curve_first_node(x->first)->knot), x);
  return 0;
}

// Shifts all knots down by start plus end, so a range [1, 4] becomes 1 - 5 = -4 to 4 - 5 = -1. The
// curves keep their direction.
int spl_ccurve_reflect_params(SplComposite *x) {
  if (x == nullptr || x->first == nullptr) return 0;
  double shift = start_knot(x->first) + end_knot(last_of(x));
  SplCurve *m = x->first;
  for (int i = 0; i < x->count; ++i, m = m->next) {
    SplCurveNode *n = m->first_node;
    // Neighbouring nodes can share one stored knot, so the pointers are compared, not the values,
    // and a shared knot is shifted once. The test for j == 0 keeps the first node from looking at
    // its predecessor.
    for (int j = 0; j <= m->span_count && n != nullptr; ++j, n = n->next)
      if (j == 0 || n->prev->knot != n->knot) *n->knot -= shift;
  }
  return 0;
}

// Recomputes the state: -1 for a gap between members, 0 for a connected open chain, 1 for a closed
// one, 2 for a single periodic curve. Values of 2 and above are kept as they are.
int spl_ccurve_update_closure(SplComposite *x) {
  if (x == nullptr || x->first == nullptr) return 0;
  if (x->state >= 2) return x->state;
  const int d = x->dimension;
  Scratch<16> e(d), s(d);
  SplCurve *m = x->first;
  for (int i = 0; i < x->count; ++i, m = m->next) {
    spl_curve_update_closure(m);
    if (i + 1 < x->count) {
      spl_curve_end_point(m, 1, e.get());
      spl_curve_end_point(m->next, 0, s.get());
      double ke = end_knot(m);
      double ks = start_knot(m->next);
      // A joint needs both matching points and matching knots: members on [0, 1] and [1.5, 2] that
      // touch in space still give -1. The loop ends there, so members further on do not get their
      // own closure updated.
      if (spl_points_equal_sq(e.get(), s.get(), g_spl_tol_point_sq, d) == 0 ||
          spl_points_equal_sq(&ke, &ks, g_spl_tol_param_sq, 1) == 0) {
        x->state = -1;
        return x->state;
      }
    }
  }
  spl_curve_end_point(last_of(x), 1, e.get());
  spl_curve_end_point(x->first, 0, s.get());
  if (spl_points_equal_sq(e.get(), s.get(), g_spl_tol_point_sq, d) == 0) {
    x->state = 0;
  } else {
    // Only a lone periodic curve counts as periodic; a closed chain of several members stays at 1.
    x->state = (x->count == 1 && x->first->closure == SPL_PERIODIC) ? 2 : 1;
  }
  return x->state;
}
