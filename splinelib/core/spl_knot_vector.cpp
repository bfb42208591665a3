// Reading, copying and making knot vectors: by rule, from point sequences, by averaging curves,
// from section curves and from point grids.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::node_step;

// Copies the whole chain, phantoms included. With degree - 1 phantoms in front, the knot of
// first_node lands on out[0], so the caller's buffer must also reach degree - 1 places before out;
// for degree 3 the first value goes to out[-2].
void spl_curve_get_knots(const SplCurve *curve, double *out) {
  if (curve == nullptr) return;
  double *place = out - (curve->degree - 1);
  for (const SplCurveNode *n = spl_curve_first_node(curve); n != nullptr; n = n->next)
    *place++ = *n->knot;
}

// Writes span_count + 1 values but returns the number of spans, so out needs one place more than
// the result. A negative count is handed back with nothing written.
int spl_curve_get_span_knots(const SplCurve *curve, double *out) {
  if (curve == nullptr) return 0;
  int n = curve->span_count;
  if (n < 0) return n;
  const SplCurveNode *node = curve->first_node;
  for (int i = 0; i <= n && node != nullptr; ++i, node = node->next) out[i] = *node->knot;
  return n;
}

// Returns the number of knots, not of spans. Neighbouring members share one slot: place advances
// by the span count, so a member's first knot overwrites the last knot of the member before.
// Members of 2 and 3 spans fill slots 0 to 2 and 2 to 5, and the result is 6.
int spl_ccurve_get_span_knots(const SplComposite *x, double *out) {
  if (x == nullptr || x->state < 0 || x->first == nullptr) return 0;
  int place = 0;
  const SplCurve *m = x->first;
  for (int i = 0; i < x->count && m != nullptr; ++i, m = m->next) {
    int n = spl_curve_get_span_knots(m, out + place);
    place += n >= 0 ? n : -1;
  }
  return place + 1;
}

// Rebuilds the sharing of knots as well as their values, since a multiple knot is several nodes
// pointing at one record. Copying stops at the end of the shorter chain; the result is the last
// value copied, or 0 if there was none.
double spl_curve_copy_knots(SplCurve *dst, const SplCurve *src) {
  SplCurveNode *d = spl_curve_first_node(dst);
  const SplCurveNode *s = spl_curve_first_node(src);
  double last = 0.0;
  const SplCurveNode *prev_src = nullptr;
  SplCurveNode *prev_dst = nullptr;
  for (; d != nullptr && s != nullptr; d = d->next, s = s->next) {
    // Compares records, not values: equal neighbours with separate records stay separate in the
    // copy.
    if (prev_src != nullptr && s->knot == prev_src->knot) {
      d->knot = prev_dst->knot;
    } else {
      d->knot = spl_knot_create(*s->knot);
    }
    last = *d->knot;
    prev_src = s;
    prev_dst = d;
  }
  return last;
}

namespace {

// Knots of the phantoms share node 0's, those after the end node share the end's.
void clamp_ends_values(SplCurve *curve) {
  // The record itself is shared, because spl_curve_end_clamped compares knot pointers. Both end
  // knots must therefore be in place before this runs.
  for (SplCurveNode *n = curve->first_node->prev; n != nullptr; n = n->prev)
    n->knot = curve->first_node->knot;
  if (curve->end_node != nullptr)
    for (SplCurveNode *n = curve->end_node->next; n != nullptr; n = n->next)
      n->knot = curve->end_node->knot;
}

}  // namespace

// Spaces the knots by h = (b - a) / n. A periodic curve continues the spacing through its
// phantoms, any other is clamped. For a = 0, b = 1, n = 4 and degree 3, the periodic phantoms get
// -0.25 and -0.5 in front, 1.25 and 1.5 behind.
void spl_curve_set_uniform_knots(double a, double b, SplCurve *curve) {
  if (curve == nullptr) return;
  const int n = curve->span_count;
  const int p = curve->degree;
  double h = n >= 1 ? (b - a) / n : 0.0;
  SplCurveNode *node = curve->first_node;
  double value = a;
  for (int j = 0; j <= n && node != nullptr; ++j, node = node->next) {
    // The last knot takes b itself, so rounding gathered in value cannot shift the end of the
    // domain.
    node->knot = spl_knot_create(j == n ? b : value);
    value += h;
  }
  if (curve->closure == SPL_PERIODIC) {
    SplCurveNode *back = curve->first_node->prev;
    for (int i = 1; i < p && back != nullptr; ++i, back = back->prev)
      back->knot = spl_knot_create(a - i * h);
    SplCurveNode *fwd = curve->end_node != nullptr ? curve->end_node->next : nullptr;
    for (int i = 1; i < p && fwd != nullptr; ++i, fwd = fwd->next)
      fwd->knot = spl_knot_create(b + i * h);
  } else {
    clamp_ends_values(curve);
  }
}

// Puts one knot per data point, so points should hold span_count + 1 nodes. An unknown rule falls
// back to chord length. Under the chord rule a repeated point gives a span of length zero whose
// ends still have separate records.
void spl_curve_make_knots(SplCurve *curve, SplPointNode *points, int rule) {
  if (curve == nullptr || points == nullptr) return;
  const int n = curve->span_count;
  const int dim = curve->dimension;
  if (rule != SPL_KNOTS_UNIFORM && rule != SPL_KNOTS_CENTRIPETAL) rule = SPL_KNOTS_CHORD;
  // With one span the rescaled centripetal knot would equal the chord length anyway.
  if (rule == SPL_KNOTS_CENTRIPETAL && n == 1) rule = SPL_KNOTS_CHORD;
  SplCurveNode *node = curve->first_node;
  node->knot = spl_knot_create(0.0);
  double total = 0.0;
  double t = 0.0;
  SplPointNode *q = points;
  node = node->next;
  for (int j = 1; j <= n && node != nullptr && q != nullptr && q->next != nullptr;
       ++j, node = node->next, q = q->next) {
    double d = spl_vec_distance(q->point, q->next->point, dim);
    total += d;
    if (rule == SPL_KNOTS_CHORD) t += d;
    if (rule == SPL_KNOTS_UNIFORM) t = j;
    if (rule == SPL_KNOTS_CENTRIPETAL) t += std::sqrt(d);
    node->knot = spl_knot_create(t);
  }
  // Stretches the square-root steps to the total chord length. Distances 1 and 9 give 0, 1, 4 with
  // total 10, so f is 2.5 and the knots become 0, 2.5, 10. The guard avoids a division by zero
  // when the points coincide.
  if (rule == SPL_KNOTS_CENTRIPETAL && t > 0.0) {
    double f = total / t;
    SplCurveNode *k = curve->first_node->next;
    for (int j = 1; j < n && k != nullptr; ++j, k = k->next) *k->knot *= f;
    if (curve->end_node != nullptr) *curve->end_node->knot = total;
  }
  clamp_ends_values(curve);
}

// Moves the count knots after the cursor so that they divide the interval up to the following knot
// in proportion to chord length, measured from the curve through the points and back to the curve.
void spl_curve_chord_knots_between(SplCurve *curve, int count, SplPointNode *points) {
  if (curve == nullptr || count < 1) return;
  const int dim = curve->dimension;
  SplCurveNode *k = curve->cursor;
  SplCurveNode *far = node_step(k, count + 1);
  if (far == nullptr) return;
  // The chain must hold the count points, or the lengths would be read before they are made.
  SplPointNode *q = points;
  for (int j = 0; j < count; ++j, q = q->next)
    if (q == nullptr) return;
  double t0 = *k->knot;
  double t1 = *far->knot;
  spl_detail::Scratch<16> p0(dim), p1(dim);
  spl_curve_point(t0, curve, p0.get());
  SplCurveNode *saved = curve->cursor;
  // The end point belongs to the span before far, so the cursor is put there for this evaluation.
  // Both curve points must be taken before the knots change.
  curve->cursor = far->prev;
  spl_curve_point(t1, curve, p1.get());
  curve->cursor = saved;
  spl_detail::Scratch<64> lengths(count + 1);
  const double *prev = p0.get();
  double total = 0.0;
  q = points;
  for (int j = 0; j < count; ++j, q = q->next) {
    total += spl_vec_distance(prev, q->point, dim);
    lengths[j] = total;
    prev = q->point;
  }
  total += spl_vec_distance(prev, p1.get(), dim);
  // Without any length there is no proportion to apply, and the knots stay as they are.
  if (total <= 0.0) return;
  SplCurveNode *node = k->next;
  // Values change inside the existing records, so nodes sharing one move together. With t0 = 2, t1
  // = 6 and lengths 1 and 3 of a total 4, the knots become 3 and 5.
  for (int j = 0; j < count && node != nullptr; ++j, node = node->next)
    *node->knot = t0 + (t1 - t0) * lengths[j] / total;
  curve->cursor = k;
}

// Builds the target from 0 by adding the mean knot step of the curves, walked in parallel through
// their cursors. The first curve alone decides where knots are shared, so the others should have
// the same multiplicities. Steps of 1 and 3 advance the target by 2.
void spl_curve_average_knots(int count, SplCurve *first, SplCurve *target) {
  if (count < 1 || first == nullptr || target == nullptr) return;
  SplCurve *c = first;
  for (int i = 0; i < count && c != nullptr; ++i, c = c->next) c->cursor = spl_curve_first_node(c);
  SplCurveNode *t = spl_curve_first_node(target);
  t->knot = spl_knot_create(0.0);
  for (t = t->next; t != nullptr; t = t->next) {
    // Must be read before the inner loop moves the first curve's cursor.
    bool changes = first->cursor->next != nullptr && first->cursor->next->knot != first->cursor->knot;
    double sum = 0.0;
    c = first;
    for (int i = 0; i < count && c != nullptr; ++i, c = c->next) {
      if (c->cursor->next == nullptr) continue;
      sum += *c->cursor->next->knot - *c->cursor->knot;
      c->cursor = c->cursor->next;
    }
    t->knot = changes ? spl_knot_create(*t->prev->knot + sum / count) : t->prev->knot;
  }
  // The cursors end on first_node, not where the caller had them.
  c = first;
  for (int i = 0; i < count && c != nullptr; ++i, c = c->next) c->cursor = c->first_node;
}

// Spaces the target's knots by the mean distance between matching control points of neighbouring
// sections. The chain needs span_count + 1 sections with equal numbers of control points.
void spl_curve_knots_from_sections(SplCurve *first, SplCurve *target) {
  if (first == nullptr || target == nullptr) return;
  const int s = target->span_count;
  const int dim = first->dimension;
  target->first_node->knot = spl_knot_create(0.0);
  SplCurve *section = first;
  SplCurveNode *node = target->first_node->next;
  const int points = first->degree + first->span_count;
  for (int j = 1; j <= s && node != nullptr && section != nullptr; ++j, node = node->next) {
    SplCurve *next = section->next;
    double sum = 0.0;
    SplCurveNode *a = section->first_node;
    SplCurveNode *b = next->first_node;
    for (int i = 0; i < points && a != nullptr && b != nullptr; ++i, a = a->next, b = b->next)
      sum += spl_vec_distance(a->point, b->point, dim);
    node->knot = spl_knot_create(*node->prev->knot + sum / points);
    section = next;
  }
  clamp_ends_values(target);
}

namespace {

// Steps from line to line of the grid and averages the distances across each pair of lines. Four
// columns with mean gaps 1, 2 and 1 give the knots 0, 1, 3, 4, so the target needs one span fewer
// than there are lines.
void knots_from_grid(SplPointGrid *grid, SplCurve *target, bool along_u) {
  if (grid == nullptr || target == nullptr) return;
  const int dim = grid->dimension;
  const int steps = along_u ? grid->columns : grid->rows;
  const int cross = along_u ? grid->rows : grid->columns;
  target->first_node->knot = spl_knot_create(0.0);
  SplCurveNode *node = target->first_node->next;
  SplGridNode *line = grid->corner;
  for (int j = 1; j < steps && node != nullptr && line != nullptr; ++j, node = node->next) {
    SplGridNode *next_line = along_u ? line->right : line->up;
    double sum = 0.0;
    SplGridNode *a = line;
    SplGridNode *b = next_line;
    for (int i = 0; i < cross && a != nullptr && b != nullptr; ++i) {
      sum += spl_vec_distance(a->vector, b->vector, dim);
      a = along_u ? a->up : a->right;
      b = along_u ? b->up : b->right;
    }
    node->knot = spl_knot_create(*node->prev->knot + sum / cross);
    line = next_line;
  }
  clamp_ends_values(target);
}

}  // namespace

void spl_curve_knots_from_grid_u(SplPointGrid *grid, SplCurve *target) {
  knots_from_grid(grid, target, true);
}

void spl_curve_knots_from_grid_v(SplPointGrid *grid, SplCurve *target) {
  knots_from_grid(grid, target, false);
}
