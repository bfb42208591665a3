// Curves as pieces of chains: parameter shift, reversal, joining two curves, splitting a curve,
// ring splicing and copying, and the closure update.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::curve_width;
using spl_detail::CurveGuard;
using spl_detail::end_knot;
using spl_detail::node_step;
using spl_detail::start_knot;

// Moves the whole knot vector so that the chain's first node, phantoms included, sits at start.
// That is not always the start of the domain, so callers who want the domain at a value subtract
// the distance between the two first. A null curve returns 0, like success.
int spl_curve_shift(double start, SplCurve *curve) {
  if (curve == nullptr) return 0;
  SplCurveNode *first = spl_curve_first_node(curve);
  double d = start - *first->knot;
  if (std::fabs(d) < g_spl_tol_param) {
    *first->knot = start;
    return 0;
  }
  // Neighbouring nodes can share one knot value through the same pointer, so d is added only where
  // the pointer changes. With 0, 0, 1 and the zeros shared, d = 5 gives 5, 5, 6; without the test
  // the zeros would become 10.
  for (SplCurveNode *n = first; n != nullptr; n = n->next)
    if (n->prev == nullptr || n->prev->knot != n->knot) *n->knot += d;
  return 0;
}

void spl_curve_translate(SplCurve *curve, const double *offset) {
  if (curve == nullptr || curve->first_node == nullptr) return;
  const int n = curve->dimension;
  const bool homogeneous = curve->rational < 0;
  for (SplCurveNode *node = curve->first_node; node != nullptr; node = node->next) {
    if (node->point == nullptr) continue;
    // Homogeneous points store the coordinates already multiplied by the weight, so the offset is
    // multiplied too. With w = 2 and x = 3 the stored 6 plus 2 * 1 is 8, which divides back to 4.
    const double w = homogeneous ? node->point[n] : 1.0;
    for (int i = 0; i < n; ++i) node->point[i] += w * offset[i];
  }
  spl_aux_release(&curve->aux);
  spl_curve_box(curve);
}

// Reverses in place and leaves the domain negated: [a, b] becomes [-b, -a]. The nodes keep their
// places and only knot and point pointers change hands, so first_node and end_node need no update.
// Knots 0, 1, 3 become 0, -1, -3 and then -3, -1, 0.
SplCurveNode *spl_curve_reverse(SplCurve *curve) {
  if (curve == nullptr || curve->first_node == nullptr) return nullptr;
  spl_detail::chain_changed(curve);
  // Negate each distinct value once, then mirror the knot pointers and the points.
  SplCurveNode *first = spl_curve_first_node(curve);
  SplCurveNode *last = spl_curve_last_node(curve);
  for (SplCurveNode *n = first; n != nullptr; n = n->next)
    if (n->prev == nullptr || n->prev->knot != n->knot) *n->knot = -*n->knot;
  SplCurveNode *a = first;
  SplCurveNode *b = last;
  int count = 0;
  for (SplCurveNode *n = first; n != nullptr; n = n->next) ++count;
  for (int i = 0; i < count / 2; ++i, a = a->next, b = b->prev) {
    double *k = a->knot;
    a->knot = b->knot;
    b->knot = k;
  }
  // Knots are mirrored over the whole chain, but points only from first_node on, because the
  // phantoms before it hold no control point of the curve.
  const int points = curve->degree + curve->span_count;
  SplCurveNode *pa = curve->first_node;
  SplCurveNode *pb = last;
  for (int i = 0; i < points / 2; ++i, pa = pa->next, pb = pb->prev) {
    double *p = pa->point;
    pa->point = pb->point;
    pb->point = p;
  }
  curve->cursor = curve->first_node;
  return curve->first_node;
}

SplCurveNode *spl_curve_reverse_keep_start(SplCurve *curve) {
  if (curve == nullptr) return nullptr;
  double start = start_knot(curve);
  SplCurveNode *node = spl_curve_reverse(curve);
  // spl_curve_shift places the first chain knot, so the phantoms' lead is taken off. If the
  // reversed chain begins at -3 and its domain at -2, a wanted start of 0 passes -1 and moves
  // everything by 2.
  spl_curve_shift(start - (start_knot(curve) - *spl_curve_first_node(curve)->knot), curve);
  return node;
}

int spl_curve_update_closure(SplCurve *curve) {
  if (curve == nullptr) return 0;
  curve->closure = spl_curve_closure(curve, g_spl_tol_param, g_spl_tol_point);
  return curve->closure;
}

namespace {

// Weight of the homogeneous curve point at an end.
double end_weight(SplCurve *c, bool at_end) {
  const int d = c->dimension;
  // A clamped end passes through its control point, so the stored weight is the answer. Otherwise
  // the weight has to be evaluated.
  if (spl_curve_end_clamped(c, at_end ? 1 : 0) != 0) {
    SplCurveNode *n = at_end ? spl_curve_last_node(c) : c->first_node;
    double w = n->point[d];
    return w;
  }
  spl_detail::Scratch<16> h(d + 1);
  SplListItem item{nullptr, nullptr, h.get()};
  SplList list{1, &item, &item};
  SplCurveNode *saved = c->cursor;
  // The cursor selects the span to evaluate, the last one starting at the node before end_node. It
  // is put back afterwards.
  c->cursor = at_end ? c->end_node->prev : c->first_node;
  spl_curve_eval_homogeneous(at_end ? end_knot(c) : start_knot(c), 0, c, &list);
  c->cursor = saved;
  return h[d];
}

}  // namespace

// Joins *second behind a and consumes it. Degree, dimension and rational form must already match,
// since a's degree and width are used for both; spl_curve_try_append checks this.
int spl_curve_append(SplCurve *a, SplCurve **second) {
  if (a == nullptr || second == nullptr || *second == nullptr) return 0;
  SplCurve *b = *second;
  const int p = a->degree;
  const int w = curve_width(a);
  spl_detail::chain_changed(a);
  spl_detail::chain_changed(b);
  if (std::fabs(end_knot(a) - start_knot(b)) > g_spl_tol_param) {
    spl_curve_shift(end_knot(a) - (start_knot(b) - *spl_curve_first_node(b)->knot), b);
  } else {
    *b->first_node->knot = end_knot(a);
  }
  if (b->rational != 0) {
    double wa = end_weight(a, true);
    double wb = end_weight(b, false);
    if (wa != wb && wb != 0.0) {
      // One common factor on b's weights leaves its shape alone and makes them agree at the joint,
      // where a's last control point replaces b's first. Weights 2 and 0.5 give f = 4.
      double f = wa / wb;
      for (SplCurveNode *n = b->first_node; n != nullptr; n = n->next) {
        if (b->rational == 1) {
          n->point[b->dimension] *= f;
        } else {
          spl_vec_scale(f, n->point, n->point, w);
        }
      }
    }
  }
  // Splice: a's last node continues with the node after b's first control node; b's first
  // control node and its phantoms go.
  SplCurveNode *a_last = spl_curve_last_node(a);
  SplCurveNode *b_first = b->first_node;
  SplCurveNode *b_rest = b_first->next;
  SplCurveNode *front = b_first;
  b_first->next = nullptr;
  if (b_rest != nullptr) b_rest->prev = nullptr;
  // Nodes that carried b's start knot and now follow a's end share a's end knot run.
  for (SplCurveNode *n = b_rest; n != nullptr && n->knot == b_first->knot; n = n->next)
    n->knot = a_last->knot;
  // Released only now, because the loop above still reads b_first->knot.
  spl_chain_release(&front, w);
  a_last->next = b_rest;
  if (b_rest != nullptr) b_rest->prev = a_last;
  SplCurveNode *b_end = b->end_node;
  a->end_node = b_end != nullptr ? b_end : a->end_node;
  // One control point is dropped, and the count includes the empty spans at the joint. Two
  // single-span cubics give 1 + 3 + 1 - 1 = 4 spans and 4 + 3 = 7 points, which is 4 + 4 - 1.
  a->span_count += p + b->span_count - 1;
  if (a->box != nullptr && b->box != nullptr) spl_box_union(a->box, b->box, a->box, a->dimension);
  // The nodes belong to a now, so b's record is emptied before it is destroyed.
  b->first_node = nullptr;
  b->end_node = nullptr;
  b->cursor = nullptr;
  spl_curve_destroy(second);
  a->cursor = a->first_node;
  spl_detail::Scratch<16> ps(a->dimension), pe(a->dimension);
  spl_curve_end_point(a, 0, ps.get());
  spl_curve_end_point(a, 1, pe.get());
  if (spl_points_equal_sq(ps.get(), pe.get(), g_spl_tol_point_sq, a->dimension) != 0)
    a->closure = SPL_CLOSED;
  a->form = SPL_FORM_GENERAL;
  return a->closure;
}

// Returns -2 when the curves cannot be joined as they lie, and -1 when the ends meet but degree or
// rational form differ. In both cases *second stays with the caller.
int spl_curve_try_append(SplCurve *a, SplCurve **second) {
  if (a == nullptr || second == nullptr || *second == nullptr) return -2;
  SplCurve *b = *second;
  if (a->dimension != b->dimension || a->closure != 0 || b->closure != 0) return -2;
  spl_detail::Scratch<16> pe(a->dimension), ps(a->dimension);
  spl_curve_end_point(a, 1, pe.get());
  spl_curve_end_point(b, 0, ps.get());
  if (spl_points_equal_sq(pe.get(), ps.get(), g_spl_tol_point_sq, a->dimension) == 0) return -2;
  if (a->degree != b->degree || a->rational != b->rational) return -1;
  return spl_curve_append(a, second);
}

// Returns the part before t as a new record while curve keeps the rest. At or before the start it
// returns null; at or past the end it returns curve itself, uncut, so callers must compare the
// result with their argument.
SplCurve *spl_curve_split(SplCurve *curve, double t) {
  if (curve == nullptr || curve->end_node == nullptr || curve->degree < 1) return nullptr;
  const double tau = g_spl_tol_param;
  const int p = curve->degree;
  const int c0 = curve->span_count;
  if (curve->closure == SPL_PERIODIC) {
    double period = end_knot(curve) - start_knot(curve);
    if (period > 0.0) spl_wrap_param(start_knot(curve), end_knot(curve), &t);
  }
  if (t <= start_knot(curve) + tau) return nullptr;
  if (t >= end_knot(curve) - tau) return curve;
  int m = spl_curve_insert_knot(t, p + 1, curve, tau);
  // Searching just below t puts the cursor before the run of equal knots, so the next node is the
  // run's first and becomes front's end node.
  spl_detail::curve_locate_span(curve, t - tau);
  SplCurveNode *carrier = curve->cursor->next;
  t = *carrier->knot;
  int v = spl_detail::node_index(curve, carrier);
  const int w = curve_width(curve);
  // The part before t: a new record over the chain's front.
  SplCurve *front = spl_curve_alloc(curve->dimension, curve, nullptr, curve->form, p, v,
                                    curve->rational, 0);
  // front has v spans and so needs v + p control nodes. For a cubic over 0, 1, 2 split at 1, v = 1
  // and the cut falls at node 4.
  SplCurveNode *cut = node_step(curve->first_node, v + p);
  SplCurveNode *front_last = cut->prev;
  // Everything that can fail is done before the chain is cut.
  double *fresh = spl_knot_create(t);
  front_last->next = nullptr;
  cut->prev = nullptr;
  front->first_node = curve->first_node;
  front->cursor = curve->first_node;
  front->end_node = carrier;
  curve->first_node = cut;
  curve->cursor = cut;
  // The cut node and its new phantoms share a fresh copy of t; the old value stays with front.
  double *old = cut->knot;
  for (SplCurveNode *n = cut; n != nullptr && n->knot == old; n = n->next) n->knot = fresh;
  SplCurveNode *head = cut;
  for (int i = 1; i < p; ++i) head = spl_node_create(head, nullptr, nullptr, fresh);
  // What remains of the points after m insertions. In that example m = 3, giving 2 + 3 - 1 - 3 = 1
  // span.
  curve->span_count = c0 + m - v - p;
  front->closure = 0;
  curve->closure = 0;
  spl_detail::chain_changed(curve);
  spl_curve_update_closure(front);
  spl_curve_update_closure(curve);
  spl_curve_box(front);
  spl_curve_box(curve);
  (void)w;
  return front;
}

// Links two separate rings into one, with b's curves following a's last. Both tails are read
// before any link is overwritten. If b already lies in a's ring, the same links divide it in two.
int spl_curve_ring_splice(SplCurve *a, SplCurve *b) {
  if (a == nullptr || b == nullptr) return 0;
  SplCurve *a_prev = a->prev;
  SplCurve *b_last = b->prev;
  a_prev->next = b;
  b->prev = a_prev;
  b_last->next = a;
  a->prev = b_last;
  return 0;
}

SplCurve *spl_curve_ring_copy(const SplCurve *curve) {
  if (curve == nullptr) return nullptr;
  SplCurve *head = spl_curve_copy(curve, nullptr, nullptr);
  CurveGuard guard(head);
  SplCurve *tail = head;
  // Ends at null or back at the starting curve, so an unclosed list is copied from curve onward.
  for (const SplCurve *c = curve->next; c != nullptr && c != curve; c = c->next)
    tail = spl_curve_copy(c, head, tail);
  return guard.release();
}
