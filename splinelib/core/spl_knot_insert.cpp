// Knot insertion (Boehm's algorithm on the node chain, open and periodic), structural insertion,
// knot removal and end clamping.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::curve_width;
using spl_detail::end_knot;
using spl_detail::node_step;
using spl_detail::Scratch;
using spl_detail::start_knot;

namespace {

// Length of the run of nodes sharing node's knot pointer, counted from node backwards (or
// forwards).
int run_back(const SplCurveNode *node) {
  // Runs are recognised by pointer, not by value: equal knots held in separate allocations count
  // as separate runs, so code that extends a run must reuse its pointer. A null node gives 0.
  int m = 0;
  for (const SplCurveNode *n = node; n != nullptr && n->knot == node->knot; n = n->prev) ++m;
  return m;
}
int run_forward(const SplCurveNode *node) {
  int m = 0;
  for (const SplCurveNode *n = node; n != nullptr && n->knot == node->knot; n = n->next) ++m;
  return m;
}

// Blends X := alpha R + (1 - alpha) X in the curve's homogeneous sense.
void blend_points(const SplCurve *c, double alpha, const double *r, double *x) {
  // With rational 1 the stored coordinates are not multiplied by the weight, so the blend factor
  // is corrected by the weights. For alpha 0.5 and weights 3 (r) and 1 (x), w is 2 and f is 0.5 *
  // 3 / 2 = 0.75. In the other forms the weight, if there is one, is blended like a coordinate.
  const int dim = c->dimension;
  if (c->rational == 1) {
    double w = alpha * r[dim] + (1.0 - alpha) * x[dim];
    double f = w != 0.0 ? alpha * r[dim] / w : alpha;
    for (int i = 0; i < dim; ++i) x[i] = f * r[i] + (1.0 - f) * x[i];
    x[dim] = w;
  } else {
    const int hw = curve_width(c);
    for (int i = 0; i < hw; ++i) x[i] = alpha * r[i] + (1.0 - alpha) * x[i];
  }
}

}  // namespace

int spl_knot_multiplicity(const SplCurveNode *node) {
  if (node == nullptr || node->knot == nullptr) return 0;
  // Both counts include node itself, hence the minus one.
  return run_back(node) + run_forward(node) - 1;
}

// Here times is the multiplicity t should end up with, not the number of knots to add: with times
// 3 and one knot already there, two are inserted. The return value is the number added, and 0
// leaves the chain as it was.
int spl_curve_insert_knot_open(double t, int times, SplCurve *curve, double tol) {
  if (curve == nullptr || curve->degree < 1 || curve->end_node == nullptr) return 0;
  // Written as a negated test so that a NaN parameter is refused too.
  if (!(t - start_knot(curve) >= tol && end_knot(curve) - t >= tol)) return 0;
  const int p = curve->degree;
  const int width = curve_width(curve);
  spl_detail::curve_locate_span(curve, t);
  SplCurveNode *k = curve->cursor;
  int m;
  SplCurveNode *c;
  double *run_knot = nullptr;
  // Within tol of a knot, t takes that knot's value and the new nodes will share its pointer,
  // which keeps the run in one piece. In each branch c becomes the node just before the run of t,
  // or the span's own node when there is no run.
  if (t - *k->knot < tol) {
    t = *k->knot;
    m = run_back(k);
    c = node_step(k, -m);
    run_knot = k->knot;
  } else if (*k->next->knot - t < tol) {
    t = *k->next->knot;
    m = run_forward(k->next);
    c = k;
    run_knot = k->next->knot;
  } else {
    m = 0;
    c = k;
  }
  int r = times - m;
  if (r <= 0) return 0;
  // Boehm reads p - m points before the insertion: the chain must hold them.
  SplCurveNode *R0 = node_step(c, m + 1);
  // R0 is the first node behind the run and L0 the leftmost node whose knot the blends read. Both
  // are checked before anything is modified.
  SplCurveNode *L0 = node_step(c, -p + m + 1);
  if (R0 == nullptr || L0 == nullptr || c == nullptr) return 0;
  spl_detail::chain_changed(curve);
  double *knot = run_knot != nullptr ? run_knot : spl_knot_create(t);
  for (int j = 0; j < r; ++j) {
    // Point and node first, then the link: an unwinding allocation leaves the chain intact.
    double *point = spl_alloc_doubles(width);
    SplCurveNode *before = R0->prev;
    spl_vec_copy(before->point, point, width);
    SplCurveNode *X;
    {
      // Until the node exists, the holder owns the point and frees it if spl_node_create throws;
      // afterwards the node has it and the holder is emptied.
      struct PointHolder {
        double *p;
        int w;
        ~PointHolder() {
          if (p != nullptr) spl_free_doubles(&p, w);
        }
      } holder{point, width};
      X = spl_node_create(R0, before, point, knot);
      holder.p = nullptr;
    }
    // Each pass blends p - m - j points, starting with the copy in X. For a cubic on knots 3, 4,
    // 5, 6, 7, 8 and t = 5.5, L and R start at 3 and 6, giving alpha 2.5 / 3, then 1.5 / 3 and 0.5
    // / 3. Moving X on to R after the blend means the next step still finds that node's old point.
    // Once the multiplicity has reached p, there is no blend and the copy stays.
    SplCurveNode *L = node_step(c, -p + m + 1 + j);
    SplCurveNode *R = R0;
    for (int i = 1; i <= p - m - j; ++i) {
      double tl = *L->knot;
      double alpha = (t - tl) / (*R->knot - tl);
      blend_points(curve, alpha, R->point, X->point);
      L = L->next;
      X = R;
      R = R->next;
    }
  }
  curve->span_count += r;
  spl_curve_box(curve);
  return r;
}

// Works on one period held in flat arrays and builds a new chain from it, because an insertion
// near the seam also changes the points and knots repeated at the other end. As in the open
// routine, times is the wanted multiplicity.
int spl_curve_insert_knot_periodic(double t, int times, SplCurve *curve, double tol) {
  if (curve == nullptr || curve->degree < 1 || curve->end_node == nullptr) return 0;
  const int p = curve->degree;
  const int n = curve->span_count;
  SplCurveNode *node0 = curve->first_node;
  SplCurveNode *tp1 = node_step(node0, p - 1);
  SplCurveNode *tn = node_step(node0, n - p + 1);
  // Strictly between t(p - 1) and t(n - p + 1), for example t(2) and t(6) with p = 3 and n = 8,
  // the insertion reaches neither the repeated points nor the repeated knots, so the open routine
  // is enough.
  if (n < p || tp1 == nullptr || tn == nullptr || (*tp1->knot < t && t < *tn->knot))
    return spl_curve_insert_knot_open(t, times, curve, tol);
  const double t0 = start_knot(curve);
  const double T = end_knot(curve) - t0;
  if (!(T > 0.0) || !std::isfinite(t)) return 0;
  const int hw = curve_width(curve);
  // The periodic sequences over one period: knots t(0 .. n - 1) and points P(0 .. n - 1), with
  // t(i + n) = t(i) + T and P(i + n) = P(i). Each insertion adds one to the period's length.
  int max_insert = times > 0 ? times : 0;
  // The loop below never adds more than p + 1 knots, so this bounds the arrays; the extra slot in
  // cap is for next_points, which is indexed modulo len + 1.
  if (max_insert > p + 1) max_insert = p + 1;
  int cap = n + max_insert + 1;
  Scratch<64> knots(cap);
  Scratch<64> points(cap * hw);
  Scratch<64> next_points(cap * hw);
  SplCurveNode *node = node0;
  for (int i = 0; i < n; ++i, node = node->next) {
    knots[i] = *node->knot;
    spl_detail::point_to_homogeneous(curve, node->point, &points[i * hw]);
  }
  spl_wrap_param(t0, t0 + T, &t);
  // The period is half open: its end is the same place as its start.
  if (t >= t0 + T) t -= T;
  int len = n;
  auto knot_at = [&](int i) {
    // Division rounded down, also for negative i. With len 8 and i = -2, q is -1 and the result is
    // knots[6] - T. Since len is captured by reference, both lambdas follow the period as it
    // grows.
    int q = i >= 0 ? i / len : -((-i + len - 1) / len);
    return knots[i - q * len] + q * T;
  };
  auto point_at = [&](int i) {
    int r = ((i % len) + len) % len;
    return &points[r * hw];
  };
  // Span k with t(k) <= t < t(k + 1), snapping onto a knot within tol.
  int k = 0;
  while (k + 1 < len && knot_at(k + 1) <= t) ++k;
  if (knot_at(k + 1) - t < tol) {
    t = knot_at(k + 1);
    ++k;
  } else if (t - knot_at(k) < tol) {
    t = knot_at(k);
  }
  // Index len is knot 0 of the next period, so k and t both go back by one period.
  if (k >= len) {
    k -= len;
    t -= T;
  }
  // Existing multiplicity of t: the run ending at k.
  int m = 0;
  while (m < len && knot_at(k - m) == t) ++m;
  int r = times - m;
  if (r <= 0) return 0;
  // The multiplicity is held to p + 1 at most.
  if (r > p - m + 1) r = p - m + 1;
  for (int j = 0; j < r; ++j, ++m) {
    // New sequence over one period starting at index k + 1.
    for (int i = k + 1; i <= k + len; ++i) {
      double *q = &next_points[((i % (len + 1)) + (len + 1)) % (len + 1) * hw];
      // The first p - m new points are blends and the others are old points moved up by one index.
      // With p = 3, m = 0 and len = 8 that makes three blends and five moves, and P(k) below
      // completes the nine points.
      if (i <= k + p - m) {
        double a = knot_at(i - p);
        double alpha = (t - a) / (knot_at(i) - a);
        const double *pi = point_at(i);
        const double *pm = point_at(i - 1);
        for (int c = 0; c < hw; ++c) q[c] = alpha * pi[c] + (1.0 - alpha) * pm[c];
      } else {
        spl_vec_copy(point_at(i - 1), q, hw);
      }
    }
    // Index k + len + 1 is k (mod len + 1) and repeats P(k), which the insertion keeps.
    spl_vec_copy(point_at(k), &next_points[((k % (len + 1)) + (len + 1)) % (len + 1) * hw], hw);
    // The knots change only now because the blends above read the old sequence. Shifting from the
    // top down copies each value before it is overwritten.
    for (int i = len; i > k + 1; --i) knots[i] = knots[i - 1];
    if (k + 1 <= len) knots[k + 1] = t;
    ++len;
    for (int i = 0; i < len * hw; ++i) points[i] = next_points[i];
    ++k;
  }
  // Rebuild the chain: span count len, knots t(1 - p) .. t(len + p - 1), points P(0 .. len + p - 1).
  SplCurve *fresh = spl_curve_create(curve->dimension, nullptr, nullptr, curve->form, p, len,
                                     curve->rational, SPL_PERIODIC);
  // If filling the new chain throws, the guard destroys it, and curve still has its old one.
  spl_detail::CurveGuard guard(fresh);
  int index = 1 - p;
  SplCurveNode *prev = nullptr;
  for (SplCurveNode *x = spl_curve_first_node(fresh); x != nullptr; x = x->next, ++index) {
    double value = knot_at(index);
    // Equal neighbouring values share one allocation, as the run counts require. Nodes with a
    // negative index are phantoms and receive no point.
    x->knot = (prev != nullptr && *prev->knot == value) ? prev->knot : spl_knot_create(value);
    if (index >= 0) spl_detail::point_from_homogeneous(curve, point_at(index), x->point);
    prev = x;
  }
  fresh->closure = curve->closure;
  fresh->form = curve->form;
  SplCurve *source = guard.release();
  spl_curve_replace(curve, &source);
  spl_detail::curve_locate_span(curve, t - g_spl_tol_param);
  return r;
}

int spl_curve_insert_knot(double t, int times, SplCurve *curve, double tolerance) {
  if (curve == nullptr) return 0;
  int closure = spl_curve_closure(curve, g_spl_tol_param, g_spl_tol_point);
  int r = closure == SPL_PERIODIC ? spl_curve_insert_knot_periodic(t, times, curve, tolerance)
                                  : spl_curve_insert_knot_open(t, times, curve, tolerance);
  // The cursor goes to the last node whose knot is not above t. A periodic curve accepts t outside
  // its range; the cursor then stays where the periodic routine left it.
  if (r > 0 && t >= start_knot(curve) && t <= end_knot(curve)) {
    SplCurveNode *k = curve->end_node;
    for (int i = 0; k != nullptr && k != curve->first_node && *k->knot > t &&
                    i <= curve->span_count;
         ++i)
      k = k->prev;
    if (k != nullptr) curve->cursor = k;
  }
  return r;
}

int spl_curve_insert_knot_default(double t, int times, SplCurve *curve) {
  if (curve == nullptr) return 0;
  int closure = spl_curve_closure(curve, g_spl_tol_param, g_spl_tol_point);
  return closure == SPL_PERIODIC ? spl_curve_insert_knot_periodic(t, times, curve, g_spl_tol_param)
                                 : spl_curve_insert_knot_open(t, times, curve, g_spl_tol_param);
}

// Makes room only: nodes are linked in and given point arrays, but no point is blended and the box
// is not refreshed, so the caller has to supply the coordinates.
int spl_curve_insert_knot_nodes(double t, int times, SplCurve *curve) {
  if (curve == nullptr || curve->end_node == nullptr) return 0;
  const double tol = g_spl_tol_param;
  if (!(t - start_knot(curve) >= tol && end_knot(curve) - t >= tol)) return 0;
  spl_detail::curve_locate_span(curve, t);
  SplCurveNode *k = curve->cursor;
  int m = 0;
  SplCurveNode *after = k;
  if (t - *k->knot >= tol && *k->next->knot - t < tol) {
    t = *k->next->knot;
    m = run_forward(k->next);
    // The run starts at k->next, so m steps from k lead to its last node, behind which the new
    // nodes go.
    after = node_step(k, m);
  } else if (t - *k->knot < tol) {
    t = *k->knot;
    m = run_back(k);
    after = k;
  }
  int r = times - m;
  if (r <= 0) return 0;
  spl_detail::chain_changed(curve);
  double *knot = m > 0 ? after->knot : spl_knot_create(t);
  const int width = curve_width(curve);
  for (int i = 0; i < r; ++i) {
    SplCurveNode *node = spl_node_create(after->next, after, nullptr, knot);
    node->point = spl_alloc_doubles(width);
    after = node;
  }
  curve->span_count += r;
  return r;
}

// Tries to take out one occurrence of the cursor's knot. The result is 1 when the change stays
// within tol, even if apply is not 1 and the curve is left alone; 0 means not removable or not an
// interior knot.
int spl_curve_remove_knot(SplCurve *curve, double tol, int apply) {
  if (curve == nullptr || curve->cursor == nullptr || curve->end_node == nullptr) return 0;
  SplCurveNode *node = curve->cursor;
  if (node->knot == nullptr || node->knot == curve->first_node->knot ||
      node->knot == curve->end_node->knot)
    return 0;
  const double u = *node->knot;
  if (!(start_knot(curve) < u && u < end_knot(curve))) return 0;
  const int p = curve->degree;
  const int hw = curve_width(curve);
  SplCurveNode *d = node;
  while (d->prev != nullptr && d->prev->knot == d->knot) d = d->prev;
  SplCurveNode *first_point = node_step(d, -1);
  SplCurveNode *window_start = node_step(d, -p);
  SplCurveNode *window_end = node_step(d, p);
  if (first_point == nullptr || first_point->point == nullptr || window_start == nullptr ||
      window_end == nullptr || node_step(d, p)->point == nullptr)
    return 0;
  // Work areas sized from the record: p + 2 homogeneous points and 2p + 1 knots.
  Scratch<64> q((p + 2) * hw);
  Scratch<64> knots(2 * p + 1);
  const SplCurveNode *kn = window_start;
  for (int i = 0; i <= 2 * p; ++i, kn = kn->next) knots[i] = *kn->knot;
  auto T = [&](int offset) { return knots[offset + p]; };  // t(d + offset)
  const SplCurveNode *pn = first_point;
  for (int j = 0; j <= p + 1; ++j, pn = pn->next)
    spl_detail::point_to_homogeneous(curve, pn->point, &q[j * hw]);
  // Undoes an insertion from left to right: a knot insertion gives Q(k) = P(k - 1) + (P(k) - P(k -
  // 1)) / f, which is solved here for P(k). For p = 2, knots 0, 1, 2, 3, 4 and u = 2, f is 3 / 2
  // and then 3.
  for (int k = 1; k <= p; ++k) {
    double a = T(-p + k - 1);
    double b = T(k);
    double f = (b - a) / (u - a);
    double *qk = &q[k * hw];
    const double *qp = &q[(k - 1) * hw];
    for (int c = 0; c < hw; ++c) qk[c] = qp[c] + (qk[c] - qp[c]) * f;
  }
  // If the knot is redundant, the last solved point coincides with the next stored one, which the
  // removal does not move. The distance is measured on homogeneous points, weight included, and
  // only work areas have changed so far.
  if (spl_vec_distance(&q[p * hw], &q[(p + 1) * hw], hw) > tol) return 0;
  if (apply == 1) {
    int mult = spl_knot_multiplicity(d);
    SplCurveNode *before = d->prev;
    SplCurveNode *following = d->next;
    spl_detail::chain_changed(curve);
    spl_node_release(&d, hw);
    --curve->span_count;
    // With d gone, its successors move down one index and take q[1] to q[p - 1]. The node after
    // them already holds the point that q[p] was compared with.
    SplCurveNode *w = following;
    for (int j = 1; j <= p - 1 && w != nullptr; ++j, w = w->next)
      spl_detail::point_from_homogeneous(curve, &q[j * hw], w->point);
    // The cursor ends on the last node of what remains of the run, or of the preceding knot's run
    // if the knot has disappeared.
    SplCurveNode *cur = mult >= 2 ? following : before;
    for (int i = 0; i <= p && cur->next != nullptr && cur->next->knot == cur->knot &&
                    cur != curve->end_node;
         ++i)
      cur = cur->next;
    curve->cursor = cur;
    spl_curve_box(curve);
  }
  return 1;
}

namespace {

// Makes every node from `from` onwards (or backwards) share keep; each replaced value is freed
// with the last node of its run.
void share_run(SplCurveNode *from, bool forward, double *keep) {
  for (SplCurveNode *n = from; n != nullptr;) {
    SplCurveNode *following = forward ? n->next : n->prev;
    double *value = n->knot;
    n->knot = keep;
    // The following node still has its old pointer here, so the comparison shows whether this is
    // the value's last user.
    if (value != keep && value != nullptr && (following == nullptr || following->knot != value))
      spl_knot_free(&value);
    n = following;
  }
}

// Gives the start knot full multiplicity at its value without changing the curve on its range.
void clamp_start_at(SplCurve *c, double a) {
  const int p = c->degree;
  const int hw = curve_width(c);
  SplCurveNode *k = c->first_node;
  // Span 0's piece; Q(i) = blossom(a x (p - i), t(1) .. t(i)) for i < p.
  Scratch<64> args(p);
  Scratch<64> out(p * hw);
  for (int i = 0; i < p; ++i) {
    int j = 0;
    for (; j < p - i; ++j) args[j] = a;
    SplCurveNode *kn = k->next;
    for (; j < p; ++j, kn = kn->next) args[j] = *kn->knot;
    // For p = 3 the arguments are (a, a, a), (a, a, t1) and (a, t1, t2). The results are collected
    // in out because each blossom needs the span's original points and knots, which are
    // overwritten only after the loop.
    spl_detail::span_blossom(c, k, args.get(), &out[i * hw]);
  }
  SplCurveNode *pn = k;
  for (int i = 0; i < p; ++i, pn = pn->next)
    spl_detail::point_from_homogeneous(c, &out[i * hw], pn->point);
  // Phantoms share node 0's value; their old values go, each once.
  *k->knot = a;
  share_run(k->prev, false, k->knot);
}

void clamp_end_at(SplCurve *c, double b) {
  const int p = c->degree;
  const int hw = curve_width(c);
  SplCurveNode *k = c->end_node->prev;  // last span n - 1
  Scratch<64> args(p);
  Scratch<64> out(p * hw);
  // Q(n + i) for i = 0 .. p - 1: blossom(t(n + i - p + 1) .. t(n - 1), b x (i + 1)).
  for (int i = 0; i < p; ++i) {
    int count_knots = p - 1 - i;
    // Mirrors the start: for p = 3 the arguments are (t(n-2), t(n-1), b), (t(n-1), b, b) and (b,
    // b, b).
    SplCurveNode *kn = node_step(c->end_node, -count_knots);
    int j = 0;
    for (; j < count_knots; ++j, kn = kn->next) args[j] = *kn->knot;
    for (; j < p; ++j) args[j] = b;
    spl_detail::span_blossom(c, k, args.get(), &out[i * hw]);
  }
  SplCurveNode *pn = c->end_node;
  for (int i = 0; i < p && pn != nullptr; ++i, pn = pn->next)
    spl_detail::point_from_homogeneous(c, &out[i * hw], pn->point);
  *c->end_node->knot = b;
  share_run(c->end_node->next, true, c->end_node->knot);
}

}  // namespace

// The leading :: selects the file-local function; without it the call would find this one and
// recurse. The cached span data must be dropped by the caller, as spl_curve_clamp_ends does with
// chain_changed.
void spl_detail::clamp_start_at(SplCurve *c, double a) { ::clamp_start_at(c, a); }
void spl_detail::clamp_end_at(SplCurve *c, double b) { ::clamp_end_at(c, b); }

// An end of -1 clamps the start, 1 the end and 0 both. Both ends are checked before either is
// changed, so a nonzero result (1 bad arguments, 2 start, 3 end) leaves the curve untouched.
int spl_curve_clamp_ends(SplCurve *curve, int end) {
  if (curve == nullptr || end < -1 || end > 1 || curve->degree < 1) return 1;
  const int p = curve->degree;
  int m = 0;
  int m_end = 0;
  if (end <= 0) {
    SplCurveNode *n0 = curve->first_node;
    if (n0 == nullptr || n0->next == nullptr) return 2;
    m = run_back(n0);
    if (m > p) return 2;
    // A run of p is already clamped. A shorter one needs a neighbouring span longer than the
    // parameter tolerance, since its polynomial piece supplies the new points.
    if (m < p && *n0->next->knot - g_spl_tol_param <= *n0->knot) return 2;
  }
  if (end >= 0) {
    SplCurveNode *e = curve->end_node;
    if (e == nullptr || e->prev == nullptr) return 3;
    m_end = run_forward(e);
    if (m_end > p) return 3;
    if (m_end < p && *e->prev->knot + g_spl_tol_param >= *e->knot) return 3;
  }
  spl_detail::chain_changed(curve);
  if (end <= 0 && m < p) clamp_start_at(curve, start_knot(curve));
  if (end >= 0 && m_end < p) clamp_end_at(curve, end_knot(curve));
  // Clamped ends no longer repeat knots across the seam, so the curve counts as closed only.
  if (curve->closure == SPL_PERIODIC) curve->closure = SPL_CLOSED;
  if (curve->box != nullptr) spl_curve_box(curve);
  return 0;
}
