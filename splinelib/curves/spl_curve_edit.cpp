// Curve editing: copies, moving a record's contents, pieces and trimming, de Casteljau
// operations on single spans, rational form, coordinates and weights, seam shifts and stepping.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::curve_width;
using spl_detail::CurveGuard;
using spl_detail::end_knot;
using spl_detail::node_step;
using spl_detail::Scratch;
using spl_detail::start_knot;

namespace {
// Multiplies every stored value of a curve whose start weight came out negative.
constexpr double SIGN_CHANGE = -1.0;
}  // namespace

SplCurve *spl_curve_copy(const SplCurve *curve, SplCurve *next, SplCurve *prev) {
  if (curve == nullptr) return nullptr;
  SplCurve *c = spl_curve_create(curve->dimension, next, prev, curve->form, curve->degree,
                                 curve->span_count, curve->rational, curve->closure);
  // The guard owns the copy until release, so leaving early does not leak it.
  CurveGuard guard(c);
  spl_curve_copy_knots(c, curve);
  const int w = curve_width(curve);
  SplCurveNode *d = c->first_node;
  for (const SplCurveNode *s = curve->first_node; s != nullptr && d != nullptr;
       s = s->next, d = d->next)
    spl_vec_copy(s->point, d->point, w);
  // A missing box is carried over as missing, so the copy does not show a box its source lacks.
  if (curve->box == nullptr) {
    spl_box_destroy(&c->box, c->dimension);
  } else {
    spl_box_copy(curve->box, c->box, curve->dimension);
  }
  return guard.release();
}

SplCurve *spl_curve_copy_span(const SplCurve *span, SplCurve *dst) {
  if (span == nullptr) return dst;
  // Only p + 1 points and the two range knots are copied: anything but a single span into a
  // record of the same degree and width would lose spans or write past the point arrays.
  if (span->span_count != 1 || span->end_node == nullptr) return nullptr;
  if (dst != nullptr && (dst->degree != span->degree || dst->span_count != 1 ||
                         dst->end_node == nullptr || curve_width(dst) != curve_width(span)))
    return nullptr;
  // Without a destination a record comes from the pool; a given one is reused along with its
  // chain, so its knots and points are overwritten in place.
  if (dst == nullptr) {
    dst = spl_curve_pool_get(span->degree, span->rational, span->form, span->dimension);
    if (span->box == nullptr) spl_box_pool_put(&dst->box, span->dimension);
  } else {
    dst->form = span->form;
    dst->rational = span->rational;
    dst->dimension = span->dimension;
    spl_aux_release(&dst->aux);
  }
  dst->closure = span->closure;
  dst->cursor = dst->first_node;
  *dst->first_node->knot = start_knot(span);
  if (dst->end_node != nullptr) *dst->end_node->knot = end_knot(span);
  const int w = curve_width(span);
  SplCurveNode *d = dst->first_node;
  const SplCurveNode *s = span->first_node;
  for (int i = 0; i <= span->degree && s != nullptr && d != nullptr; ++i, s = s->next, d = d->next)
    spl_vec_copy(s->point, d->point, w);
  if (span->box != nullptr && dst->box != nullptr) spl_box_copy(span->box, dst->box, span->dimension);
  return dst;
}

// Moves the contents of *source into curve and destroys the emptied record. The next and prev
// links of curve are not touched, so it keeps its place in its list.
int spl_curve_replace(SplCurve *curve, SplCurve **source) {
  if (curve == nullptr || source == nullptr || *source == nullptr) return 0;
  SplCurve *s = *source;
  // The old chain and box have to go before the fields below are overwritten, because their sizes
  // come from the old dimension and rational flag.
  spl_chain_release(&curve->first_node, curve_width(curve));
  spl_box_destroy(&curve->box, curve->dimension);
  spl_aux_release(&curve->aux);
  curve->form = s->form;
  curve->dimension = s->dimension;
  curve->degree = s->degree;
  curve->span_count = s->span_count;
  curve->rational = s->rational;
  curve->closure = s->closure;
  curve->first_node = s->first_node;
  curve->end_node = s->end_node;
  curve->cursor = s->cursor;
  curve->box = s->box;
  // Clearing the pointers keeps the destroy call from freeing the chain and box that curve now
  // owns.
  s->first_node = nullptr;
  s->end_node = nullptr;
  s->cursor = nullptr;
  s->box = nullptr;
  spl_curve_destroy(source);
  return 0;
}

// Cuts [a, b] out of a copy, leaving curve unchanged. On [0, 4] with a = 1 and b = 3, the first
// split hands back [0, 1], which is destroyed, and the copy keeps [1, 4]; the second hands back
// [1, 3] and leaves [3, 4] to the guard.
SplCurve *spl_curve_piece(double a, double b, SplCurve *curve) {
  if (curve == nullptr) return nullptr;
  SplCurve *copy = spl_curve_copy(curve, nullptr, nullptr);
  CurveGuard guard(copy);
  SplCurve *before = spl_curve_split(copy, a);
  if (before == copy) return nullptr;  // a at the end: the guard destroys the copy
  if (before != nullptr) spl_curve_destroy(&before);
  SplCurve *piece = spl_curve_split(copy, b);
  // Getting the copy itself back means that nothing lies beyond b, so the whole remainder is the
  // piece.
  if (piece == copy) return guard.release();
  if (piece == nullptr) return nullptr;
  // The rest after b goes with the guard; the piece leaves the ring first.
  spl_detail::CurveGuard piece_guard(piece);
  piece->next->prev = piece->prev;
  piece->prev->next = piece->next;
  piece->next = piece;
  piece->prev = piece;
  return piece_guard.release();
}

// Cuts the curve down to [a, b] in place by clamping each end at its new parameter. The box and
// cursor are renewed because they may still refer to the old range.
int spl_curve_subcurve(double a, double b, SplCurve *curve) {
  if (curve == nullptr || curve->degree < 1 || curve->end_node == nullptr) return 0;
  spl_detail::chain_changed(curve);
  spl_detail::clamp_start_at(curve, a);
  spl_detail::clamp_end_at(curve, b);
  spl_curve_box(curve);
  curve->cursor = curve->first_node;
  return 0;
}

namespace {

// De Casteljau rounds on nodes 0 .. p over all stored values.
void casteljau_after(SplCurve *c, double s) {
  const int p = c->degree;
  const int w = curve_width(c);
  for (int i = 0; i < p; ++i) {
    SplCurveNode *n = c->first_node;
    // Going forward, n->next still holds the previous round's value when n is written, so no
    // second array is needed. Node 0 finishes as the curve point at s: for p = 2, s = 0.5 and
    // values 0, 4, 0 the rounds give 2, 2, 0 and leave the half after s.
    for (int j = 0; j <= p - 1 - i; ++j, n = n->next)
      for (int k = 0; k < w; ++k) n->point[k] = (1.0 - s) * n->point[k] + s * n->next->point[k];
  }
}

// The mirror image of casteljau_after: it runs from node p backwards so that n->prev is still
// unmodified when read. For p = 2, s = 0.25 and values 0, 4, 0 the rounds give 0, 1, 3 and then 0,
// 1, 1.5, the part before s.
void casteljau_before(SplCurve *c, double s) {
  const int p = c->degree;
  const int w = curve_width(c);
  SplCurveNode *last = node_step(c->first_node, p);
  for (int i = 0; i < p; ++i) {
    SplCurveNode *n = last;
    for (int j = 0; j < p - i; ++j, n = n->prev)
      for (int k = 0; k < w; ++k) n->point[k] = s * n->point[k] + (1.0 - s) * n->prev->point[k];
  }
}

}  // namespace

// Blends the stored values as they stand and leaves the knots alone, so a rational curve has to
// arrive with its weights multiplied in. The trim functions below handle both the conversion and
// the knot.
int spl_bezier_keep_after(SplCurve *curve, double s) {
  if (curve == nullptr) return 0;
  casteljau_after(curve, s);
  spl_curve_box(curve);
  return 0;
}

int spl_bezier_keep_before(SplCurve *curve, double s) {
  if (curve == nullptr) return 0;
  casteljau_before(curve, s);
  spl_curve_box(curve);
  return 0;
}

int spl_bezier_trim_start(SplCurve *curve, double a) {
  double t0 = start_knot(curve);
  double t1 = end_knot(curve);
  // The fraction must be taken before the start knot is overwritten: on [0, 4], a = 1 gives 0.25.
  // A value of a before the start gives a negative fraction and extends the span. The range must
  // not be empty.
  double s = (a - t0) / (t1 - t0);
  bool plain = curve->rational == 1;
  // De Casteljau steps are linear in weighted coordinates, not in divided ones, so a plain
  // rational curve is converted for the duration and back afterwards.
  if (plain) spl_curve_to_homogeneous(curve);
  *curve->first_node->knot = a;
  casteljau_after(curve, s);
  if (plain) spl_curve_from_homogeneous(curve);
  spl_curve_box(curve);
  return 0;
}

int spl_bezier_trim_end(SplCurve *curve, double b) {
  double t0 = start_knot(curve);
  double t1 = end_knot(curve);
  // Here s is the fraction that is kept: 1 changes nothing, and more than 1 extends the span past
  // its old end.
  double s = (b - t0) / (t1 - t0);
  bool plain = curve->rational == 1;
  if (plain) spl_curve_to_homogeneous(curve);
  *curve->end_node->knot = b;
  casteljau_before(curve, s);
  if (plain) spl_curve_from_homogeneous(curve);
  spl_curve_box(curve);
  return 0;
}

int spl_curve_set_range(SplCurve *curve, double a, double b) {
  if (curve == nullptr || curve->end_node == nullptr) return 0;
  // The end that widens the range is moved first, so for a < b the range never becomes empty
  // between the two calls. Going from [0, 1] to [2, 3], the end moves first, giving [0, 3]; going
  // from [2, 3] to [0, 1], the start moves first.
  if (start_knot(curve) >= a) {
    spl_bezier_trim_start(curve, a);
    spl_bezier_trim_end(curve, b);
  } else {
    spl_bezier_trim_end(curve, b);
    spl_bezier_trim_start(curve, a);
  }
  return 0;
}

// Splits one span at the fraction u, not at a knot value: dst receives the part before it and src
// keeps the part after. dst must already have a chain for degree p and the same point width.
int spl_bezier_split(SplCurve *src, double u, SplCurve *dst) {
  if (src == nullptr || dst == nullptr) return 0;
  const int p = src->degree;
  const int w = curve_width(src);
  dst->degree = p;
  dst->rational = src->rational;
  double t0 = start_knot(src);
  double t1 = end_knot(src);
  // For example, a range of [2, 6] with u = 0.25 splits at 3.
  double tu = t0 + (t1 - t0) * u;
  *dst->first_node->knot = t0;
  *src->first_node->knot = tu;
  *dst->end_node->knot = tu;
  // Before each round, node 0 holds the next control point of the first part, so it is copied out
  // and then overwritten. With p = 2, u = 0.5 and values 0, 4, 0, dst collects 0, 2, 2 while src
  // ends as 2, 2, 0.
  for (int i = p; i >= 0; --i) {
    SplCurveNode *target = node_step(dst->first_node, p - i);
    spl_vec_copy(src->first_node->point, target->point, w);
    SplCurveNode *n = src->first_node;
    for (int j = 0; j < i; ++j, n = n->next)
      for (int k = 0; k < w; ++k) n->point[k] = (1.0 - u) * n->point[k] + u * n->next->point[k];
  }
  spl_curve_box(src);
  spl_curve_box(dst);
  return 0;
}

int spl_curve_to_bezier_spans(SplCurve *curve) {
  if (curve == nullptr || curve->end_node == nullptr) return 0;
  // Trimming to the curve's own range keeps its shape but clamps both ends, so the first and last
  // spans become Bezier spans as well.
  spl_curve_subcurve(start_knot(curve), end_knot(curve), curve);
  const int p = curve->degree;
  // Distinct interior knots, collected first: insertion changes the chain under the walk.
  int count = 0;
  Scratch<64> values(curve->span_count + 1);
  for (SplCurveNode *n = curve->first_node->next; n != nullptr && n != curve->end_node;
       n = n->next)
    if (n->knot != n->prev->knot) values[count++] = *n->knot;
  // Raising an interior knot to multiplicity p separates the spans on either side of it, which
  // then share just the point at that knot.
  for (int i = 0; i < count; ++i) spl_curve_insert_knot(values[i], p, curve, g_spl_tol_param);
  return 0;
}

// The flag moves from 1 to -1 together with the points, so a repeated call does nothing and
// weights are not multiplied in twice. The walk starts at first_node because nodes before it carry
// no points.
void spl_curve_to_homogeneous(SplCurve *curve) {
  if (curve == nullptr || curve->rational != 1) return;
  for (SplCurveNode *n = curve->first_node; n != nullptr; n = n->next)
    spl_vec_to_homogeneous(n->point, n->point, curve->dimension);
  curve->rational = -1;
}

void spl_curve_from_homogeneous(SplCurve *curve) {
  if (curve == nullptr || curve->rational != -1) return;
  for (SplCurveNode *n = curve->first_node; n != nullptr; n = n->next)
    spl_vec_from_homogeneous(n->point, n->point, curve->dimension);
  curve->rational = 1;
}

int spl_curve_make_rational(SplCurve *curve) {
  if (curve == nullptr || curve->rational != 0) return 0;
  const int d = curve->dimension;
  for (SplCurveNode *n = curve->first_node; n != nullptr; n = n->next) {
    // Point arrays hold exactly one curve width, so a weight needs a new array. The old one is
    // freed with the old size d, and the flag changes after the last node is widened.
    double *point = spl_alloc_doubles(d + 1);
    spl_vec_copy(n->point, point, d);
    point[d] = 1.0;
    spl_free_doubles(&n->point, d);
    n->point = point;
  }
  curve->rational = 1;
  spl_aux_release(&curve->aux);
  return 0;
}

// Builds a new curve of degree p + 1 with the same shape and leaves the source as it was, apart
// from the cursor, which moves during the work and is put back. Returns null when the chain has
// too few knots around its range.
SplCurve *spl_curve_raise_order(const SplCurve *source) {
  if (source == nullptr || source->end_node == nullptr) return nullptr;
  auto *curve = const_cast<SplCurve *>(source);
  SplCurveNode *saved_cursor = curve->cursor;
  const int p = curve->degree;
  const int q = p + 1;
  const int hw = curve_width(curve);
  // Raised knot list: every run one node longer.
  int stored = 0;
  for (SplCurveNode *n = spl_curve_first_node(curve); n != nullptr; n = n->next) ++stored;
  // A run gains one entry and there are at most as many runs as nodes, so twice the node count is
  // enough.
  Scratch<128> list(2 * stored + 2);
  int len = 0;
  int first_index = -1;
  int end_index = -1;
  for (SplCurveNode *n = spl_curve_first_node(curve); n != nullptr; n = n->next) {
    list[len++] = *n->knot;
    if (n == curve->end_node && end_index < 0) end_index = len - 1;
    if (n->next == nullptr || n->next->knot != n->knot) {
      // One more knot per run keeps the continuity: a knot of multiplicity m in degree p has order
      // p - m, and both numbers grow by one. A quadratic's stored 0, 0, 1, 1 becomes 0, 0, 0, 1,
      // 1, 1.
      list[len++] = *n->knot;
      bool run_has_first = false;
      for (SplCurveNode *r = n; r != nullptr && r->knot == n->knot; r = r->prev)
        if (r == curve->first_node) run_has_first = true;
      // The last entry of the start run becomes u(0), so that the first raised span is not empty.
      // In the example above that is index 2.
      if (run_has_first) first_index = len - 1;
    }
  }
  // end_index moved by the extra nodes before it.
  end_index = -1;
  {
    int idx = 0;
    for (SplCurveNode *n = spl_curve_first_node(curve); n != nullptr; n = n->next) {
      if (n == curve->end_node) {
        end_index = idx;
        break;
      }
      // Counts one place per node plus one at the end of each run, as the list was filled; in the
      // example the end node lands on index 3.
      ++idx;
      if (n->next == nullptr || n->next->knot != n->knot) ++idx;
    }
  }
  // The raised curve stores q - 1 knots on either side of its range, and the list must be able to
  // supply them.
  if (first_index < q - 1 || end_index < 0 || end_index + q - 1 >= len) {
    curve->cursor = saved_cursor;
    return nullptr;
  }
  // Empty spans inside multiple knots count too: 0, 0, 1, 2, 2 becomes 0, 0, 0, 1, 1, 2, 2, 2,
  // which gives 5 - 2 = 3 spans for two non-empty ones.
  const int new_spans = end_index - first_index;
  // Stored knots u(1 - q) .. u(new_spans + q - 1) of the raised curve.
  const double *u = list.get() + first_index;  // u[i] = u(i)
  SplCurve *raised = spl_curve_create(curve->dimension, nullptr, nullptr, 0, q, new_spans,
                                      curve->rational, curve->closure);
  CurveGuard guard(raised);
  int index = 1 - q;
  SplCurveNode *prev = nullptr;
  for (SplCurveNode *x = spl_curve_first_node(raised); x != nullptr; x = x->next, ++index) {
    double value = u[index];
    // Equal neighbours must share one knot object, because runs are recognised by pointer and not
    // by value.
    x->knot = (prev != nullptr && *prev->knot == value) ? prev->knot : spl_knot_create(value);
    prev = x;
  }
  Scratch<64> args(p > 0 ? p : 1);
  Scratch<64> sum(hw);
  Scratch<64> value(hw);
  SplCurveNode *target = raised->first_node;
  for (int i = 0; i < q + new_spans; ++i, target = target->next) {
    // A non-empty raised span in the support of the raised basis function i.
    int lo = i - q > 0 ? i - q : 0;
    int hi = i < new_spans - 1 ? i : new_spans - 1;
    int kk = lo;
    for (int k = lo; k <= hi; ++k)
      if (u[k] < u[k + 1]) {
        kk = k;
        break;
      }
    // The midpoint lies strictly inside the chosen span, so the search cannot end up on a
    // neighbour across a knot.
    spl_detail::curve_locate_span(curve, 0.5 * (u[kk] + u[kk + 1]));
    SplCurveNode *span = curve->cursor;
    spl_vec_zero(sum.get(), hw);
    // The window u(i - p) .. u(i) of p + 1 knots, one left out in turn.
    for (int omit = 0; omit <= p; ++omit) {
      int a = 0;
      for (int j = 0; j <= p; ++j)
        if (j != omit) args[a++] = u[i - p + j];
      spl_detail::span_blossom(curve, span, args.get(), value.get());
      spl_vec_add(sum.get(), value.get(), sum.get(), hw);
    }
    spl_vec_scale(1.0 / (p + 1), sum.get(), sum.get(), hw);
    spl_detail::point_from_homogeneous(curve, sum.get(), target->point);
  }
  curve->cursor = saved_cursor;
  spl_curve_box(raised);
  raised->cursor = raised->first_node;
  return guard.release();
}

int spl_curve_raise_degree_bezier(SplCurve *curve) {
  if (curve == nullptr) return 0;
  // The raised curve is created with form 0, which the replacement would carry over, so the form
  // is saved first and restored afterwards.
  int form = curve->form;
  SplCurve *raised = spl_curve_raise_order(curve);
  if (raised == nullptr) return 1;
  spl_curve_replace(curve, &raised);
  curve->form = form;
  return 0;
}

// Returns -1 when asked for a lower degree and 1 when clamping or raising fails. A failure part of
// the way leaves the curve at the degree reached so far.
int spl_curve_raise_to_degree(SplCurve *curve, int degree) {
  if (curve == nullptr) return 0;
  if (degree < curve->degree) return -1;
  if (degree == curve->degree) return 0;
  if (spl_curve_clamp_ends(curve, 0) != 0) return 1;
  // Bounded by the degree asked.
  while (curve->degree < degree) {
    SplCurve *raised = spl_curve_raise_order(curve);
    if (raised == nullptr) return 1;
    spl_curve_replace(curve, &raised);
  }
  spl_curve_finish(curve);
  return 0;
}

namespace {
// The box of d coordinates replaced by one of d + 1 whose last coordinate is value.
void box_add_coordinate(SplBox **box, int d, double value) {
  if (*box == nullptr) return;
  SplBox *wider = spl_box_create(d + 1);
  spl_vec_copy((*box)->min, wider->min, d);
  spl_vec_copy((*box)->max, wider->max, d);
  // The new coordinate is the same at every control point, so the box has no thickness in that
  // direction. Its old coordinates need no new computation.
  wider->min[d] = value;
  wider->max[d] = value;
  spl_box_destroy(box, d);
  *box = wider;
}
}  // namespace

int spl_curve_add_coordinate(SplCurve *curve, double value) {
  if (curve == nullptr) return 0;
  const int d = curve->dimension;
  const int w = curve_width(curve);
  for (SplCurveNode *n = curve->first_node; n != nullptr; n = n->next) {
    double *point = spl_alloc_doubles(w + 1);
    spl_vec_copy(n->point, point, d);
    point[d] = value;
    // The weight must remain the last stored value, so the new coordinate goes in before it: x, y,
    // w becomes x, y, value, w.
    if (curve->rational != 0) point[d + 1] = n->point[d];
    spl_free_doubles(&n->point, w);
    n->point = point;
  }
  // The dimension is still the old one here, as box_add_coordinate needs it to copy and free the
  // old box.
  box_add_coordinate(&curve->box, d, value);
  curve->dimension = d + 1;
  spl_aux_release(&curve->aux);
  return 0;
}

int spl_ccurve_add_coordinate(SplComposite *x, double value) {
  if (x == nullptr) return 0;
  SplCurve *m = x->first;
  // The walk is limited by count because next links can form a ring, where waiting for null would
  // not end.
  for (int i = 0; i < x->count && m != nullptr; ++i, m = m->next) spl_curve_add_coordinate(m, value);
  box_add_coordinate(&x->box, x->dimension, value);
  ++x->dimension;
  return 0;
}

int spl_curve_normalise_weights(SplCurve *curve) {
  if (curve == nullptr || curve->rational == 0) return 0;
  const int d = curve->dimension;
  double sum = 0.0;
  int count = 0;
  for (SplCurveNode *n = curve->first_node; n != nullptr; n = n->next, ++count)
    sum += std::fabs(n->point[d]);
  if (sum == 0.0) return 0;
  // The curve has span_count + degree control points, so the mean absolute weight becomes 1. One
  // quadratic span with weights 1, 2, 1 gets f = 3 / 4 and weights 0.75, 1.5, 0.75. Absolute
  // values keep opposite signs from cancelling in the sum.
  double f = (curve->span_count + curve->degree) / sum;
  for (SplCurveNode *n = curve->first_node; n != nullptr; n = n->next) {
    n->point[d] *= f;
    // With weights multiplied in, the coordinates carry the same factor, or the points would move.
    if (curve->rational == -1)
      for (int i = 0; i < d; ++i) n->point[i] *= f;
  }
  (void)count;
  return 0;
}

int spl_bezier_unit_end_weights(SplCurve *curve) {
  if (curve == nullptr || curve->rational == 0) return 0;
  bool multiplied = curve->rational == -1;
  // Changing weights must leave the points where they are, so they are needed in divided form
  // here.
  if (multiplied) spl_curve_from_homogeneous(curve);
  const int p = curve->degree;
  const int d = curve->dimension;
  SplCurveNode *first = curve->first_node;
  SplCurveNode *last = node_step(first, p);
  double w0 = first->point[d];
  double wp = last->point[d];
  // The root below needs a positive ratio; end weights that are zero or of opposite sign are left
  // as they are.
  if (w0 != 0.0 && wp != 0.0 && w0 / wp > 0.0) {
    if (p > 1) {
      // Multiplying weight i by c^i / w0 keeps the shape and changes just the parametrisation.
      // Weights 4, 3, 1 with p = 2 give c = 2, so the middle becomes 3 * 2 / 4 = 1.5 and both ends
      // become 1.
      double c = std::pow(w0 / wp, 1.0 / p);
      double ci = 1.0;
      SplCurveNode *n = first->next;
      for (int i = 1; i <= p - 1; ++i, n = n->next) {
        ci *= c;
        n->point[d] *= ci / w0;
      }
    }
    first->point[d] = 1.0;
    last->point[d] = 1.0;
  }
  if (multiplied) spl_curve_to_homogeneous(curve);
  return 0;
}

// Closes a small gap by moving the last point of a and the first point of b to their midpoint.
// Just the coordinates are written; weights stay. Both curves need the same dimension.
int spl_curve_meet_midpoint(SplCurve *a, SplCurve *b) {
  if (a == nullptr || b == nullptr) return 0;
  SplCurveNode *last = spl_curve_last_node(a);
  spl_vec_midpoint(last->point, b->first_node->point, last->point, a->dimension);
  spl_vec_copy(last->point, b->first_node->point, a->dimension);
  return 0;
}

int spl_curve_legs_agree(const SplCurve *a, const SplCurve *b) {
  if (a == nullptr || b == nullptr) return 0;
  const int d = a->dimension;
  SplCurveNode *last = spl_curve_last_node(a);
  SplCurveNode *second = b->first_node->next;
  // A curve of one control point has no leg.
  if (last->prev == nullptr || last->prev->point == nullptr || second == nullptr) return 0;
  Scratch<16> la(d), lb(d);
  spl_vec_sub(last->point, last->prev->point, la.get(), d);
  spl_vec_sub(second->point, b->first_node->point, lb.get(), d);
  // A positive dot product means that the two legs are less than 90 degrees apart. A right angle
  // or a leg of zero length counts as no agreement.
  return spl_vec_dot(la.get(), lb.get(), d) > 0.0 ? 1 : 0;
}

// Moves *node, or the curve's cursor if node is null, and returns 1 on a move. Returns 0, with the
// position unchanged, when there is nowhere to go or the step code is unknown.
int spl_curve_step_node(SplCurve *curve, SplCurveNode **node, int step) {
  if (curve == nullptr) return 0;
  SplCurveNode **slot = node != nullptr ? node : &curve->cursor;
  SplCurveNode *n = *slot;
  if (n == nullptr) return 0;
  const int bound = curve->span_count + 2 * curve->degree + 2;
  switch (step) {
    case 1:
    case 3: {
      if (n == curve->end_node) return 0;
      SplCurveNode *x = n->next;
      if (x == nullptr) return 0;
      if (x == curve->end_node) {
        // Step 1 must land on the start of a span, which end_node is not; step 3 may stop there.
        if (step == 1) return 0;
        *slot = x;
        return 1;
      }
      // To the start of the next non-empty span.
      for (int i = 0; i < bound && x->next != nullptr && x->next->knot == x->knot &&
                      x->next != curve->end_node;
           ++i)
        x = x->next;
      // Still being inside a run here means that it reaches up to end_node, so no non-empty span
      // follows. In knots 0, 1, 1, 2 with a distinct end, the loop above instead stops on the
      // second 1, where [1, 2] begins.
      if (x->next != nullptr && x->next->knot == x->knot) {
        if (step == 1) return 0;
        x = x->next;
      }
      *slot = x;
      return 1;
    }
    // The codes 2, -2 and -3 follow the links one node at a time, without regard to runs or to the
    // curve's range.
    case 2:
      if (n->next == nullptr) return 0;
      *slot = n->next;
      return 1;
    case -2:
    case -3:
      if (n->prev == nullptr) return 0;
      *slot = n->prev;
      return 1;
    case -1: {
      if (n == curve->first_node) return 0;
      // Nodes sharing the current knot are skipped first, which leaves the last node of the
      // previous run, where a non-empty span starts. From the second 1 in 0, 1, 1, 2 this leads to
      // 0.
      SplCurveNode *x = n->prev;
      for (int i = 0; i < bound && x != nullptr && x != curve->first_node && x->knot == n->knot;
           ++i)
        x = x->prev;
      // x ends the previous span's run: go to its start of non-empty span.
      for (int i = 0; i < bound && x != nullptr && x != curve->first_node && x->prev != nullptr &&
                      x->next != nullptr && x->next->knot == x->knot;
           ++i)
        x = x->prev;
      if (x == nullptr) return 0;
      *slot = x;
      return 1;
    }
    default:
      return 0;
  }
}

// Brings the derived fields back in line after an edit: closure, form, box and cursor. A curve
// marked open is not tested for closure again.
int spl_curve_finish(SplCurve *curve) {
  if (curve == nullptr) return 0;
  if (curve->closure != SPL_OPEN) curve->closure = spl_curve_closure(curve, 0.0, 0.0);
  if (curve->rational == 0 && curve->span_count == 1 && curve->degree == 1) {
    curve->form = SPL_FORM_LINE;
  } else if (spl_curve_is_bezier_span(curve) != 0) {
    curve->form = SPL_FORM_BEZIER;
  } else {
    curve->form = SPL_FORM_GENERAL;
  }
  if (curve->rational != 0 && curve->degree > 0) {
    // The weight at the start: the curve taken as a non-rational one of one more coordinate.
    int rational = curve->rational;
    int dim = curve->dimension;
    Scratch<10> point(dim + 1);
    // With the flag at 0 and one more dimension, the evaluation treats the weight as an ordinary
    // coordinate and does not divide by it, so point[dim] receives the weight at the start. The
    // real flag and dimension are restored straight after the call.
    curve->rational = 0;
    curve->dimension = dim + 1;
    curve->cursor = curve->first_node;
    double *out[1] = {point.get()};
    int r = spl_curve_eval(start_knot(curve), 0, curve, out);
    curve->rational = rational;
    curve->dimension = dim;
    if (r == 0 && point[dim] < 0.0)
      for (SplCurveNode *n = curve->first_node; n != nullptr; n = n->next)
        spl_vec_scale(SIGN_CHANGE, n->point, n->point, dim + 1);
  }
  if (curve->box != nullptr) spl_curve_box(curve);
  curve->cursor = curve->first_node;
  return 0;
}

// Moves the start of a closed periodic curve forward by one knot without changing its shape,
// reusing a node from the front at the back. Returns 1 if it moved. Degree 2 or more is required
// because lower degrees store no node before first_node to reuse.
int spl_curve_shift_seam_next(SplCurve *curve) {
  if (curve == nullptr || curve->closure != SPL_PERIODIC || spl_curve_is_clamped(curve) != 0 ||
      curve->span_count < curve->degree || curve->degree < 2)
    return 0;
  const int p = curve->degree;
  const int w = curve_width(curve);
  spl_detail::chain_changed(curve);
  SplCurveNode *node0 = curve->first_node;
  SplCurveNode *front = spl_curve_first_node(curve);
  SplCurveNode *last = spl_curve_last_node(curve);
  SplCurveNode *old_p = node_step(node0, p);
  // These values are read before relinking because the steps from node0 and the end of the chain
  // change below.
  double tp = *old_p->knot;
  double tp1 = *old_p->prev->knot;
  double last_knot = *last->knot;
  curve->first_node = node0->next;
  if (curve->cursor == node0) curve->cursor = curve->first_node;
  // The first phantom moves to the end with node 0's point array; node 0 becomes a phantom.
  front->next->prev = nullptr;
  front->next = nullptr;
  front->prev = last;
  last->next = front;
  front->point = node0->point;
  node0->point = nullptr;
  // In a periodic curve the points repeat after one turn, so the point following the last one
  // equals old point p.
  spl_vec_copy(old_p->point, front->point, w);
  // The new last knot repeats the spacing between knots p - 1 and p. With uniform spacing 1 and a
  // last knot of 5 it becomes 6.
  double value = tp - tp1 + last_knot;
  // The moved node needs a value of its own.
  bool shared = false;
  for (SplCurveNode *n = spl_curve_first_node(curve); n != nullptr; n = n->next)
    if (n != front && n->knot == front->knot) shared = true;
  // Writing through a shared knot object would move the other nodes of its run, so the moved node
  // gets its own object in that case.
  if (shared) front->knot = spl_knot_create(value);
  *front->knot = value;
  curve->end_node = curve->end_node->next;
  spl_curve_box(curve);
  return 1;
}

// The reverse of spl_curve_shift_seam_next: the last node goes to the front of the chain, and the
// range starts and ends one node earlier. The same conditions apply, and 1 is returned after a
// move.
int spl_curve_shift_seam_prev(SplCurve *curve) {
  if (curve == nullptr || curve->closure != SPL_PERIODIC || spl_curve_is_clamped(curve) != 0 ||
      curve->span_count < curve->degree || curve->degree < 2)
    return 0;
  const int w = curve_width(curve);
  spl_detail::chain_changed(curve);
  double old_end = end_knot(curve);
  curve->end_node = curve->end_node->prev;
  double new_end = end_knot(curve);
  SplCurveNode *last = spl_curve_last_node(curve);
  SplCurveNode *front = spl_curve_first_node(curve);
  last->prev->next = nullptr;
  last->prev = nullptr;
  last->next = front;
  front->prev = last;
  // The point array leaves the node that is now outside the range and serves the new first node,
  // so nothing is allocated or freed for points.
  double *point = last->point;
  last->point = nullptr;
  double value = *front->knot - (old_end - new_end);
  bool shared = false;
  for (SplCurveNode *n = front; n != nullptr; n = n->next)
    if (n != last && n->knot == last->knot) shared = true;
  if (shared) last->knot = spl_knot_create(value);
  *last->knot = value;
  SplCurveNode *new_first = curve->first_node->prev;
  new_first->point = point;
  // end_node has already moved back, so its point is the one that lies a full turn after the new
  // first point, and the two must be equal.
  spl_vec_copy(curve->end_node->point, point, w);
  curve->first_node = new_first;
  curve->cursor = new_first;
  spl_curve_box(curve);
  return 1;
}
