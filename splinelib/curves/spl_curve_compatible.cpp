// Making two curves compatible (same degree, rational form, parameter range and knot vector),
// matching knots and multiplicities, and blending compatible curves.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::curve_width;
using spl_detail::end_knot;
using spl_detail::Scratch;
using spl_detail::start_knot;

namespace {

// Maps every distinct knot value linearly from the curve's range onto [m0, m1].
void map_range(SplCurve *c, double m0, double m1) {
  double a = start_knot(c);
  double b = end_knot(c);
  // A range shorter than the tolerance gives factor 0, so the knots collapse onto m0 instead of
  // being divided by almost nothing. Otherwise [0, 2] mapped onto [0, 1] gives f = 0.5 and moves
  // knot 1 to 0.5.
  double f = std::fabs(b - a) < g_spl_tol_numeric ? 0.0 : (m1 - m0) / (b - a);
  spl_detail::chain_changed(c);
  // Nodes of a multiple knot share one knot object, and the pointer test maps that object once per
  // run; without it a double knot would be mapped twice.
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next)
    if (n->prev == nullptr || n->prev->knot != n->knot) *n->knot = m0 + (*n->knot - a) * f;
}

// Distinct interior knots of a curve with their multiplicities.
int interior_knots(const SplCurve *c, double *values, int *mults, int capacity) {
  int count = 0;
  for (SplCurveNode *n = c->first_node->next; n != nullptr && n != c->end_node; n = n->next) {
    if (n->knot == n->prev->knot) continue;
    // The end knot's run can begin before end_node, so the walk stops at the knot object and not
    // just at the node.
    if (n->knot == c->end_node->knot || count >= capacity) break;
    values[count] = *n->knot;
    mults[count] = spl_knot_multiplicity(n);
    ++count;
  }
  return count;
}

void insert_all(SplCurve *into, const SplCurve *from) {
  int capacity = from->span_count + 1;
  Scratch<64> values(capacity);
  spl_detail::Scratch<64> mults_store(capacity);
  int *mults = reinterpret_cast<int *>(mults_store.get());
  int count = interior_knots(from, values.get(), mults, capacity);
  for (int i = 0; i < count; ++i) spl_curve_insert_knot_default(values[i], mults[i], into);
}

// Scales every weight by 1 / (first weight): the curve is unchanged and starts with weight 1.
void unit_start_weight(SplCurve *c) {
  const int d = c->dimension;
  double w0 = c->first_node->point[d];
  if (w0 == 0.0) return;
  double f = 1.0 / w0;
  for (SplCurveNode *n = c->first_node; n != nullptr; n = n->next) {
    // With rational 1 the coordinates are stored apart from the weight, so the weight alone is
    // scaled. With weights multiplied in, the coordinates must follow or the points would move.
    // Weights 2, 4, 2 become 1, 2, 1.
    if (c->rational == 1) {
      n->point[d] *= f;
    } else {
      spl_vec_scale(f, n->point, n->point, d + 1);
    }
  }
}

}  // namespace

// Walks both knot chains together and gives pairs closer than tol_a + tol_b one common value.
// Knots without a partner keep their value, and the result is 0 whether or not anything moved.
int spl_curve_snap_knots(SplCurve *a, double tol_a, SplCurve *b, double tol_b) {
  if (a == nullptr || b == nullptr) return 0;
  double tau = tol_a + tol_b;
  if (!(tau > g_spl_tol_numeric)) return 0;
  double g = tol_b / tau;
  SplCurveNode *na = a->first_node;
  SplCurveNode *nb = b->first_node;
  auto next_distinct = [](SplCurveNode *n, SplCurveNode *end) {
    SplCurveNode *x = n;
    while (x != end && x->next != nullptr && x->next->knot == n->knot) x = x->next;
    return x == end ? end : x->next;
  };
  const int bound = a->span_count + b->span_count + 4;
  for (int i = 0; i < bound; ++i) {
    bool a_end = na == a->end_node;
    bool b_end = nb == b->end_node;
    if (std::fabs(*na->knot - *nb->knot) < tau) {
      // The gap is shared in proportion to the tolerances. With tol_a 1, tol_b 3 and knots 10 and
      // 12, g is 0.75 and k is 10.5: a moves by 0.5 and b by 1.5, both within their own tolerance.
      double k = (1.0 - g) * *nb->knot + g * *na->knot;
      *na->knot = k;
      *nb->knot = k;
      if (a_end || b_end) break;
      na = next_distinct(na, a->end_node);
      nb = next_distinct(nb, b->end_node);
      continue;
    }
    if (a_end && b_end) break;
    bool move_b;
    if (a_end) {
      move_b = true;
    } else if (b_end) {
      move_b = false;
    } else {
      SplCurveNode *xa = next_distinct(na, a->end_node);
      SplCurveNode *xb = next_distinct(nb, b->end_node);
      // The chain whose next knot comes closer to the other's current one advances. With a at 0.2
      // (next 0.5) and b at 0.1 (next 0.2), the distances are 0 and 0.4, so b moves and then meets
      // a at 0.2.
      move_b = std::fabs(*xb->knot - *na->knot) <= std::fabs(*xa->knot - *nb->knot);
    }
    if (move_b) {
      nb = next_distinct(nb, b->end_node);
    } else {
      na = next_distinct(na, a->end_node);
    }
  }
  return 0;
}

// Changes both curves in place. Degrees come first because raising adds to knot multiplicities,
// and snapping precedes insertion so that nearly equal knots merge instead of being inserted side
// by side.
int spl_curve_make_compatible_tol(SplCurve *a, double tol_a, SplCurve *b, double tol_b) {
  if (a == nullptr || b == nullptr) return 1;
  if (a->degree < b->degree) {
    if (spl_curve_raise_to_degree(a, b->degree) != 0) return 1;
  } else if (b->degree < a->degree) {
    if (spl_curve_raise_to_degree(b, a->degree) != 0) return 1;
  }
  if (a->rational != 0 || b->rational != 0) {
    // A non-rational curve passes through the normalising untouched and then gets weights of 1.
    // Dividing by the start weight brings the other curve to the same start, unless its first
    // weight is 0.
    spl_curve_normalise_weights(a);
    spl_curve_normalise_weights(b);
    spl_curve_make_rational(a);
    spl_curve_make_rational(b);
    unit_start_weight(a);
    unit_start_weight(b);
  }
  double fa = start_knot(a), ea = end_knot(a);
  double fb = start_knot(b), eb = end_knot(b);
  // The common range is the mean of the two: [0, 1] and [0, 3] both go to [0, 2].
  double m0 = 0.5 * (fa + fb);
  double m1 = 0.5 * (ea + eb);
  map_range(a, m0, m1);
  map_range(b, m0, m1);
  // The lengths were read before the mapping, so the tolerances are relative to the original
  // ranges.
  spl_curve_snap_knots(a, tol_a * (ea - fa), b, tol_b * (eb - fb));
  // Knots of each curve go into the other: afterwards both share one knot vector.
  SplCurve *a_copy = spl_curve_copy(a, nullptr, nullptr);
  spl_detail::CurveGuard guard(a_copy);
  insert_all(b, a_copy);
  insert_all(a, b);
  return 0;
}

int spl_curve_make_compatible(SplCurve *a, SplCurve *b) {
  return spl_curve_make_compatible_tol(a, g_spl_tol_param, b, g_spl_tol_param);
}

// Works on distinct knot values and inserts missing ones once; differing multiplicities are the
// business of spl_curve_match_multiplicities.
int spl_curve_match_knots(SplCurve *a, SplCurve *b, double tol) {
  if (a == nullptr || b == nullptr || tol < 0.0) return 1;
  if (!(end_knot(a) > start_knot(a)) || !(end_knot(b) > start_knot(b))) return 1;
  if (start_knot(a) != start_knot(b) || end_knot(a) != end_knot(b)) {
    map_range(a, SPL_SPAN_START, SPL_SPAN_END);
    map_range(b, SPL_SPAN_START, SPL_SPAN_END);
  }
  int capacity = a->span_count + b->span_count + 2;
  Scratch<64> va(capacity), vb(capacity);
  Scratch<64> ma_store(capacity), mb_store(capacity);
  int ca = interior_knots(a, va.get(), reinterpret_cast<int *>(ma_store.get()), capacity);
  int cb = interior_knots(b, vb.get(), reinterpret_cast<int *>(mb_store.get()), capacity);
  int i = 0;
  int j = 0;
  while (i < ca || j < cb) {
    // A merge of two sorted lists. The arrays were filled beforehand, so insertions do not disturb
    // the walk. For a with 0.3 and 0.7 and b with 0.5, b receives 0.3, a receives 0.5, and b then
    // receives 0.7.
    if (j >= cb || (i < ca && vb[j] - va[i] > tol)) {
      spl_curve_insert_knot(va[i], 1, b, 0.0);
      ++i;
    } else if (i >= ca || va[i] - vb[j] > tol) {
      spl_curve_insert_knot(vb[j], 1, a, 0.0);
      ++j;
    } else {
      // Values within tol count as the same knot; both curves keep their own value.
      ++i;
      ++j;
    }
  }
  a->cursor = a->first_node;
  b->cursor = b->first_node;
  return 0;
}

int spl_curve_match_multiplicities(SplCurve *a, SplCurve *b, double tol) {
  if (a == nullptr || b == nullptr) return 0;
  int capacity = a->span_count + b->span_count + 2;
  Scratch<64> va(capacity), vb(capacity);
  Scratch<64> ma_store(capacity), mb_store(capacity);
  int *ma = reinterpret_cast<int *>(ma_store.get());
  int *mb = reinterpret_cast<int *>(mb_store.get());
  int ca = interior_knots(a, va.get(), ma, capacity);
  int cb = interior_knots(b, vb.get(), mb, capacity);
  int i = 0;
  int j = 0;
  while (i < ca && j < cb) {
    if (std::fabs(va[i] - vb[j]) <= tol) {
      if (ma[i] < mb[j]) {
        // The multiplicity asked for is capped at the degree: 1 against 4 on a cubic asks for 3.
        spl_curve_insert_knot_default(va[i], mb[j] < a->degree ? mb[j] : a->degree, a);
      } else if (mb[j] < ma[i]) {
        spl_curve_insert_knot_default(vb[j], ma[i] < b->degree ? ma[i] : b->degree, b);
      }
      ++i;
      ++j;
    } else if (va[i] < vb[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  return 0;
}

// Returns a new curve owned by the caller, with t = 0 giving a and t = 1 giving b. Both inputs are
// modified on the way, since they are made compatible in place.
SplCurve *spl_curve_blend(double t, SplCurve *a, SplCurve *b, int homogeneous) {
  if (a == nullptr || b == nullptr) return nullptr;
  if (spl_curve_make_compatible(a, b) != 0) return nullptr;
  SplCurve *c = spl_curve_copy(a, nullptr, nullptr);
  const int d = a->dimension;
  SplCurveNode *nc = c->first_node;
  SplCurveNode *nb = b->first_node;
  for (SplCurveNode *na = a->first_node; na != nullptr && nb != nullptr && nc != nullptr;
       na = na->next, nb = nb->next, nc = nc->next) {
    const double *A = na->point;
    const double *B = nb->point;
    if (c->rational == 0) {
      spl_vec_lincomb2(1.0 - t, A, t, B, nc->point, d);
      continue;
    }
    double w = t * B[d] + (1.0 - t) * A[d];
    for (int i = 0; i < d; ++i) {
      // The homogeneous blend lets the heavier point pull harder. For x = 0 with weight 1 and x =
      // 4 with weight 3 at t = 0.5, w is 2 and x becomes 6 / 2 = 3; the direct blend gives 2. A
      // blended weight of 0 falls back to the direct form.
      nc->point[i] = homogeneous != 0 && w != 0.0
                         ? (t * B[d] * B[i] + (1.0 - t) * A[d] * A[i]) / w
                         : (1.0 - t) * A[i] + t * B[i];
    }
    nc->point[d] = w;
  }
  spl_curve_box(c);
  return c;
}

int spl_curve_prepare_compatible(SplCurve *curve) {
  if (curve == nullptr || curve->end_node == nullptr || !(end_knot(curve) > start_knot(curve)))
    return 1;
  // Clamped ends on one range let the knot merge of spl_curve_make_compatible line the curves
  // up span by span; mean weight 1 keeps the weights of the skinned columns comparable.
  const int clamped = spl_curve_clamp_ends(curve, 0);
  if (clamped != 0) return clamped;
  map_range(curve, SPL_SPAN_START, SPL_SPAN_END);
  if (curve->rational != 0) spl_curve_normalise_weights(curve);
  return 0;
}
