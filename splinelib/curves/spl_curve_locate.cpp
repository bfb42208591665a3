// Locating a parameter in a composite or a curve: the member that holds it and the span in that
// member, with wrapping on closed and periodic objects. Long curves keep a span index in their
// auxiliary data so that a jump far from the cursor costs a bisection instead of a walk.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::end_knot;
using spl_detail::last_span_node;
using spl_detail::start_knot;

namespace {

SplComposite g_spl_static_composite;

// Steps tried from the cursor before the index is consulted: covers evaluation in order.
constexpr int CURSOR_STEPS = 2;

// t(k) <= t < t(k + 1) for the node k, with live knot values.
inline bool node_holds(const SplCurveNode *k, double t) {
  return k != nullptr && k->next != nullptr && *k->knot <= t && t < *k->next->knot;
}

SplCurveNode *walk_from(SplCurveNode *k, double t, int bound) {
  for (int i = 0; i < bound && k->prev != nullptr && *k->knot > t; ++i) k = k->prev;
  for (int i = 0; i < bound && k->next != nullptr && *k->next->knot <= t; ++i) k = k->next;
  return k;
}

}  // namespace

void spl_detail::curve_locate_span(SplCurve *c, double t) {
  SplCurveNode *first = c->first_node;
  if (c->span_count <= 1 || c->end_node == nullptr) {
    c->cursor = first;
    return;
  }
  if (c->span_count >= spl_detail::INDEX_MIN_SPANS) {
    // In order, the next span; else the bisection, which also serves both ends.
    SplCurveNode *k = c->cursor;
    if (k != nullptr && k->next != nullptr && k->next->next != nullptr && k->next != c->end_node) {
      // The two comparisons of t make one branch, both knots loaded first: at random
      // parameters a branch on each would be a coin toss for the predictor.
      const double lo = *k->next->knot, hi = *k->next->next->knot;
      if (static_cast<int>(lo <= t) + static_cast<int>(t < hi) == 2) {
        c->cursor = k->next;
        return;
      }
    }
    SplCurveNode *found = spl_detail::span_index_find(c, t);
    if (found != nullptr) {
      c->cursor = found;
      return;
    }
  }
  SplCurveNode *last = last_span_node(c);
  if (t < *first->next->knot) {
    c->cursor = first;
    return;
  }
  if (t >= *last->knot) {
    c->cursor = last;
    // An end knot of excess multiplicity leaves the last span empty: use the last non-empty one.
    for (int i = 0; i < c->span_count && c->cursor->prev != nullptr &&
                    *c->cursor->knot == *c->cursor->next->knot;
         ++i)
      c->cursor = c->cursor->prev;
    return;
  }
  SplCurveNode *k = c->cursor;
  if (k == nullptr || k->next == nullptr || k->knot == k->next->knot) k = first;
  // In-order evaluation stays on the cursor's span or steps onto the next one.
  for (int i = 0; i < CURSOR_STEPS; ++i) {
    if (node_holds(k, t)) {
      c->cursor = k;
      return;
    }
    if (k->next == nullptr || *k->next->knot > t) break;
    k = k->next;
  }
  if (c->span_count >= spl_detail::INDEX_MIN_SPANS) {
    SplCurveNode *found = spl_detail::span_index_find(c, t);
    if (found != nullptr) {
      c->cursor = found;
      return;
    }
  }
  c->cursor = walk_from(k, t, 2 * c->span_count + 2 * c->degree + 2);
}

SplComposite *spl_ccurve_wrap_static(SplCurve *curve) {
  if (curve == nullptr) return nullptr;
  SplComposite *x = &g_spl_static_composite;
  x->dimension = curve->dimension;
  x->count = 1;
  x->state = curve->closure;
  x->first = curve;
  x->cursor = curve;
  x->box = curve->box;
  return x;
}

int spl_ccurve_locate(SplComposite *x, double *t) {
  if (x == nullptr || x->first == nullptr || t == nullptr) return -1;
  SplCurve *first = x->first;
  SplCurve *m = x->cursor;
  if (m != nullptr) {
    SplCurveNode *k = m->cursor;
    double ms = start_knot(m);
    double me = end_knot(m);
    if (*t >= ms && *t <= me && k != nullptr && k->next != nullptr && k->knot != k->next->knot) {
      double tk = *k->knot;
      if (tk <= *t && *t <= *k->next->knot && ms <= tk && tk < me) return 1;
    }
  } else {
    m = first;
  }
  SplCurve *last = first->prev;
  if (last == nullptr) {
    last = first;
    for (int i = 1; i < x->count && last->next != nullptr; ++i) last = last->next;
  }
  const double S = start_knot(first);
  const double E = end_knot(last);
  if (x->state > 0 || (x->count == 1 && first->closure > 0)) spl_wrap_param(S, E, t);
  const double tv = *t;

  if (x->count <= 1) {
    m = first;
  } else if (tv >= start_knot(last)) {
    m = last;
  } else if (tv < end_knot(first)) {
    m = first;
  } else if (start_knot(m) <= tv && tv < end_knot(m)) {
    // keep the cursor member
  } else if (start_knot(m) > tv) {
    for (int i = 0; i < x->count && m->prev != nullptr && start_knot(m) > tv; ++i) m = m->prev;
  } else {
    for (int i = 0; i < x->count && m->next != nullptr && end_knot(m) <= tv; ++i) m = m->next;
  }
  x->cursor = m;
  spl_detail::curve_locate_span(m, tv);
  return (S <= tv && tv <= E) ? 1 : 0;
}

int spl_curve_locate(SplCurve *curve, double *t) {
  if (curve == nullptr) return -1;
  return spl_ccurve_locate(spl_ccurve_wrap_static(curve), t);
}

int spl_curve_find_span(double t, SplCurve *curve) {
  if (curve == nullptr || curve->first_node == nullptr) return 0;
  spl_detail::curve_locate_span(curve, t);
  return 1;
}
