// Spline curve records: creation with the node chain, destruction, rings of curves, curves with
// a given knot structure, curves from arrays, and the composite record's life cycle.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::CurveGuard;
using spl_detail::curve_width;

// Makes the record only, with no nodes. If one neighbour is given, the other is read from it: with
// A before B in a ring, passing prev = A and next = null puts the new curve between A and B.
SplCurve *spl_curve_alloc(int dimension, SplCurve *next, SplCurve *prev, int form, int degree,
                          int span_count, int rational, int closure) {
  SplCurve *c = spl_curve_record_alloc();
  c->form = form;
  c->dimension = dimension;
  c->degree = degree;
  c->span_count = span_count;
  c->rational = rational;
  c->closure = closure;
  // The box first: once the record is in a ring, an unwinding error must not strand it there.
  CurveGuard guard(c);
  c->box = spl_box_create(dimension);
  guard.release();
  // A curve without neighbours forms a ring of one that points to itself, so code that reads
  // first->prev to find the last curve also works for a single one.
  if (next == nullptr && prev == nullptr) {
    c->next = c;
    c->prev = c;
  } else {
    if (next == nullptr) next = prev->next;
    if (prev == nullptr) prev = next->prev;
    c->next = next;
    c->prev = prev;
    if (prev != nullptr) prev->next = c;
    if (next != nullptr) next->prev = c;
  }
  return c;
}

// Builds a chain of 2 * degree + span_count - 1 nodes, where only those from first_node onward
// carry points. Degree 3 with 2 spans gives 5 point nodes and 2 more in front, 7 in all. Knots are
// left for the caller to set, and negative counts are taken as 0.
SplCurve *spl_curve_create(int dimension, SplCurve *next, SplCurve *prev, int form, int degree,
                           int span_count, int rational, int closure) {
  if (degree < 0) degree = 0;
  if (span_count < 0) span_count = 0;
  SplCurve *c = spl_curve_alloc(dimension, next, prev, form, degree, span_count, rational,
                                closure);
  CurveGuard guard(c);
  int width = dimension + (rational != 0 ? 1 : 0);
  int points = degree + span_count;
  SplCurveNode *last = nullptr;
  // Nodes 0 .. p + n - 1 carry points; each is linked before its point is allocated so that an
  // unwinding error finds everything made so far on the chain.
  for (int i = 0; i < points; ++i) {
    SplCurveNode *node = spl_node_create(nullptr, last, nullptr, nullptr);
    if (i == 0) c->first_node = node;
    // The node that closes the last span. With degree 3 and 2 spans it is node 2 of 0 to 4, which
    // leaves degree - 1 = 2 nodes after it for the remaining end knots.
    if (i == span_count && degree > 0) c->end_node = node;
    node->point = spl_alloc_doubles(width);
    last = node;
  }
  if (c->first_node == nullptr) {
    // A degree-0 curve without spans still needs one node to stand on.
    c->first_node = spl_node_create(nullptr, nullptr, nullptr, nullptr);
    c->first_node->point = spl_alloc_doubles(width);
  }
  SplCurveNode *front = c->first_node;
  // The degree - 1 nodes in front hold knots only and get no point. first_node does not move, so a
  // walk over the points starts there and a walk over the knots starts at spl_curve_first_node.
  for (int i = 1; i < degree; ++i) front = spl_node_create(front, nullptr, nullptr, nullptr);
  c->cursor = c->first_node;
  return guard.release();
}

// Closes the ring around the curve before freeing it, so its neighbours stay linked to each other.
// The box and chain go before the record because their sizes are read from it.
int spl_curve_destroy(SplCurve **p) {
  if (p == nullptr || *p == nullptr) return 0;
  SplCurve *c = *p;
  if (c->next != nullptr && c->prev != nullptr && c->next != c) {
    c->next->prev = c->prev;
    c->prev->next = c->next;
  }
  spl_box_destroy(&c->box, c->dimension);
  spl_chain_release(&c->first_node, curve_width(c));
  spl_aux_release(&c->aux);
  void *block = c;
  spl_free(&block, sizeof(SplCurve));
  *p = nullptr;
  return 0;
}

int spl_curve_ring_destroy(SplCurve **first) {
  if (first == nullptr || *first == nullptr) return 0;
  SplCurve *c = *first;
  // Cutting the link from the last curve back to the first turns the ring into a chain that ends
  // in null. Otherwise the loop would come round to a curve already freed.
  if (c->prev != nullptr) c->prev->next = nullptr;
  while (c != nullptr) {
    // The successor is read before the curve is freed. Clearing both links keeps spl_curve_destroy
    // from writing into neighbours.
    SplCurve *next = c->next;
    c->next = nullptr;
    c->prev = nullptr;
    spl_curve_destroy(&c);
    c = next;
  }
  *first = nullptr;
  return 0;
}

// Destroys the curve at *p and the count - 1 curves after it. A count below 1 still destroys the
// one at *p. Curves beyond the count stay linked in their ring, but *p becomes null, so the caller
// needs another pointer to reach them.
int spl_curve_ring_destroy_n(SplCurve **p, int count) {
  if (p == nullptr || *p == nullptr) return 0;
  SplCurve *head = *p;
  for (int i = 1; i < count; ++i) {
    // Read afresh on each pass, because destroying a ring member makes head->next the one after
    // it. Meeting head again means the count exceeds the ring.
    SplCurve *c = head->next;
    if (c == nullptr || c == head) break;
    spl_curve_destroy(&c);
  }
  spl_curve_destroy(p);
  return 0;
}

// Returns the node with the earliest knot, which for degree 2 and up lies before first_node and
// has no point.
SplCurveNode *spl_curve_first_node(const SplCurve *curve) {
  if (curve == nullptr || curve->first_node == nullptr) return nullptr;
  SplCurveNode *n = curve->first_node;
  while (n->prev != nullptr) n = n->prev;
  return n;
}

SplCurveNode *spl_curve_last_node(const SplCurve *curve) {
  if (curve == nullptr || curve->first_node == nullptr) return nullptr;
  // Starting from end_node shortens the walk to the last degree - 1 nodes.
  SplCurveNode *n = curve->end_node != nullptr ? curve->end_node : curve->first_node;
  while (n->next != nullptr) n = n->next;
  return n;
}

// Sets up the knots of a single Bezier span by sharing two values. For degree 3, the two leading
// nodes and first_node point to the start knot, and end_node and the two after it to the end knot.
// Point coordinates are not set here.
SplCurve *spl_curve_create_span(int dimension, int form, int degree, int rational, int closure) {
  SplCurve *c = spl_curve_create(dimension, nullptr, nullptr, form, degree, 1, rational, closure);
  CurveGuard guard(c);
  double *start = spl_knot_create(SPL_SPAN_START);
  for (SplCurveNode *n = c->first_node; n != nullptr; n = n->prev) n->knot = start;
  if (degree > 0) {
    double *end = spl_knot_create(SPL_SPAN_END);
    for (SplCurveNode *n = c->end_node; n != nullptr; n = n->next) n->knot = end;
  }
  return guard.release();
}

// Takes over degree, span count and knots from the source, but no points. Every source node needs
// a knot, since each one is dereferenced.
SplCurve *spl_curve_create_like(SplCurve *source, int dimension, SplCurve *next, SplCurve *prev,
                                int form, int rational, int closure, double tolerance) {
  if (source == nullptr) return nullptr;
  SplCurve *c = spl_curve_create(dimension, next, prev, form, source->degree, source->span_count,
                                 rational, closure);
  CurveGuard guard(c);
  SplCurveNode *s = spl_curve_first_node(source);
  SplCurveNode *d = spl_curve_first_node(c);
  double run_value = 0.0;
  double *run = nullptr;
  for (; s != nullptr && d != nullptr; s = s->next, d = d->next) {
    // Each value is compared with the first of its run, not with its neighbour, so small steps
    // cannot add up. With tolerance 0.1, the knots 1.0, 1.06 and 1.12 give 1.0 twice and then a
    // new knot 1.12.
    if (run == nullptr || std::fabs(*s->knot - run_value) > tolerance) {
      run_value = *s->knot;
      run = spl_knot_create(run_value);
    }
    d->knot = run;
  }
  // No box can be valid before the points are filled in. A null box makes spl_ccurve_box compute
  // it later.
  spl_box_destroy(&c->box, dimension);
  c->cursor = c->first_node;
  return guard.release();
}

namespace {

// A curve of the surface direction's shape whose knots are read along a line of the net.
SplCurve *surf_knot_curve(SplSurface *s, int dimension, bool along_u) {
  if (s == nullptr || dimension < 0) return nullptr;
  if (dimension == 0) dimension = s->dimension;
  int degree = along_u ? s->degree_u : s->degree_v;
  SplCurve *c = spl_curve_create(dimension, nullptr, nullptr, 0, degree,
                                 along_u ? s->span_count_u : s->span_count_v,
                                 along_u ? s->rational_u : s->rational_v,
                                 along_u ? s->closure_u : s->closure_v);
  CurveGuard guard(c);
  // From the net's phantom corner along the first row (u) or the first column (v).
  SplNetNode *node = s->first_corner;
  // Going back degree - 1 steps lines the net up with the leading knot nodes of the new curve, so
  // both walks below start at the same knot.
  for (int i = 1; i < s->degree_u && node->prev_u != nullptr; ++i) node = node->prev_u;
  for (int j = 1; j < s->degree_v && node->prev_v != nullptr; ++j) node = node->prev_v;
  double *prev_src = nullptr;
  double *prev_dst = nullptr;
  for (SplCurveNode *d = spl_curve_first_node(c); d != nullptr && node != nullptr;
       d = d->next) {
    double *src = along_u ? node->u_knot : node->v_knot;
    // Sharing follows the address, not the value: net nodes that use one knot give curve nodes
    // that use one knot, while equal values stored apart stay apart. The curve gets its own
    // copies.
    d->knot = (src == prev_src && prev_dst != nullptr) ? prev_dst : spl_knot_create(*src);
    prev_src = src;
    prev_dst = d->knot;
    node = along_u ? node->next_u : node->next_v;
  }
  return guard.release();
}

}  // namespace

SplCurve *spl_surf_u_knot_curve(SplSurface *surface, int dimension) {
  return surf_knot_curve(surface, dimension, true);
}

SplCurve *spl_surf_v_knot_curve(SplSurface *surface, int dimension) {
  return surf_knot_curve(surface, dimension, false);
}

// Expects degree + span_count points in a row, each with its weight if rational. With
// interior_knots 0 the knot array has one value per chain node; otherwise it lists the start knot
// once, then span_count more.
SplCurve *spl_curve_from_arrays(int dimension, int form, int degree, int span_count,
                                int interior_knots, int rational, const double *points,
                                const double *knots) {
  SplCurve *c =
      spl_curve_create(dimension, nullptr, nullptr, form, degree, span_count, rational, 0);
  CurveGuard guard(c);
  int width = curve_width(c);
  const double *p = points;
  for (SplCurveNode *n = c->first_node; n != nullptr; n = n->next) {
    spl_vec_copy(p, n->point, width);
    p += width;
  }
  int index = 1 - degree;
  const double *k = knots;
  double *prev = nullptr;
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next, ++index) {
    // In the short form, degree 3 with 2 spans runs index from -2 to 4 and reads at -2, 1 and 2.
    // The array 0, 1, 2 thus becomes 0 0 0 1 2 2 2, as the skipped nodes repeat the previous knot.
    bool reads = interior_knots == 0 || index == 1 - degree || (index >= 1 && index <= span_count);
    if (degree == 0 && interior_knots != 0) reads = true;
    if (!reads && prev != nullptr) {
      n->knot = prev;
      continue;
    }
    double value = *k++;
    // Values within the parameter tolerance share one knot, which the span stepping relies on when
    // it compares knot addresses.
    if (prev != nullptr && std::fabs(value - *prev) < g_spl_tol_param) {
      n->knot = prev;
    } else {
      n->knot = spl_knot_create(value);
    }
    prev = n->knot;
  }
  // The curve was created with closure 0. The real value can only be found now that points and
  // knots are in place.
  spl_curve_update_closure(c);
  spl_curve_box(c);
  return guard.release();
}

SplComposite *spl_ccurve_create(int dimension) {
  SplComposite *x = spl_composite_record_alloc();
  x->dimension = dimension;
  {
    // Free the record when the box cannot be had.
    struct Holder {
      SplComposite *x;
      ~Holder() {
        if (x != nullptr) {
          void *block = x;
          spl_free(&block, sizeof(SplComposite));
        }
      }
    } holder{x};
    x->box = spl_box_create(dimension);
    holder.x = nullptr;
  }
  return x;
}

// The composite owns its member curves, so they are destroyed with it, and pointers to them held
// elsewhere become invalid.
int spl_ccurve_destroy(SplComposite **p) {
  if (p == nullptr || *p == nullptr) return 0;
  SplComposite *x = *p;
  spl_box_destroy(&x->box, x->dimension);
  spl_curve_ring_destroy(&x->first);
  x->count = 0;
  x->cursor = nullptr;
  void *block = x;
  spl_free(&block, sizeof(SplComposite));
  *p = nullptr;
  return 0;
}
