// Arc length of curves and composites: the speed is integrated span by span to a tolerance, the
// per-span lengths are cached on the curve, and the cache inverts length to parameter.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "splinelib/core/spl_span_work.h"

using spl_detail::CurveAux;
using spl_detail::Scratch;

namespace {

// Nodes of the fixed Gauss-Legendre rule on [-1, 1] and their weights (seven points, exact for
// polynomials of degree 13).
constexpr int GAUSS_POINTS = 7;
constexpr double GAUSS_X[GAUSS_POINTS] = {
    -0.9491079123427585, -0.7415311855993945, -0.4058451513773972, 0.0,
    0.4058451513773972,  0.7415311855993945,  0.9491079123427585};
constexpr double GAUSS_W[GAUSS_POINTS] = {
    0.1294849661688697, 0.2797053914892766, 0.3818300505051189, 0.4179591836734694,
    0.3818300505051189, 0.2797053914892766, 0.1294849661688697};
// Intervals one piece may be cut into before the tolerance is declared out of reach.
constexpr int MAX_INTERVALS = 512;
// Multiple of the unit rounding of a sum below which halving cannot improve it.
constexpr double ROUNDING_FACTOR = 64.0;
// Where the length to go lies past this fraction of the span, it is measured from the end.
constexpr double K_HALF = 0.5;
// Steps of the bracketing inversion inside one span.
constexpr int MAX_BRACKET_STEPS = 200;
// Consecutive steps that keep one bracket end before a bisection step is forced.
constexpr int STALL_STEPS = 3;
// Cosine factor of the three-point arc: cos = (b + c - d) / (ARC_COS_FACTOR g).
constexpr double ARC_COS_FACTOR = 2.0;

constexpr int SPL_ERR_ARC_LENGTH = 1127;
constexpr int SPL_ERR_ARC_INVERSION = 1126;
// Half angles of the circular-arc inversion.
constexpr double ARC_HALF = 0.5;

struct SpanEntry {
  SplCurveNode *node;
  double length;
};

struct ArcLengthCache {
  double tolerance;
  double total;
  int count;
  SpanEntry *entries;
};

void cache_release(void **block) {
  auto *c = static_cast<ArcLengthCache *>(*block);
  if (c == nullptr) return;
  if (c->entries != nullptr) {
    void *e = c->entries;
    spl_free(&e, static_cast<int>(sizeof(SpanEntry)) * c->count);
  }
  spl_free(block, sizeof(ArcLengthCache));
}

CurveAux *curve_aux(SplCurve *c) {
  if (c->aux == nullptr) {
    auto *a = static_cast<CurveAux *>(spl_alloc(sizeof(CurveAux)));
    *a = CurveAux{};
    c->aux = a;
  }
  return static_cast<CurveAux *>(c->aux);
}

ArcLengthCache *cache_of(SplCurve *c) {
  if (c->aux == nullptr) return nullptr;
  return static_cast<ArcLengthCache *>(static_cast<CurveAux *>(c->aux)->arc_length);
}

// Speed |C'(t)| with the cursor on the span.
double speed(SplCurve *c, double t) {
  const int dim = c->dimension;
  Scratch<16> p(dim), d(dim);
  if (spl_curve_point_d1(t, c, p.get(), d.get()) != 0) return NAN;
  return spl_vec_length(d.get(), dim);
}

double gauss(SplCurve *c, double a, double b) {
  double h = 0.5 * (b - a);
  double m = 0.5 * (a + b);
  double sum = 0.0;
  for (int i = 0; i < GAUSS_POINTS; ++i) sum += GAUSS_W[i] * speed(c, m + h * GAUSS_X[i]);
  return sum * h;
}

struct Interval {
  double a;
  double b;
  double left, right;  // the rule on the two halves
  double error;        // their sum's difference from the rule on the whole
};

}  // namespace

double spl_curve_speed(SplCurve *curve, double t) { return speed(curve, t); }

namespace {

// Globally adaptive Gauss-Legendre on one piece inside a single span (cursor set): the
// interval with the largest error estimate (its halves against the whole) is halved until the
// estimates sum to the tolerance, or to the rounding of the total, which no halving can beat.
// A kink of the speed (a cusp) then costs a few halvings of one interval. The intervals are
// bounded; running out of them reports 1127: the tolerance cannot be met.
double integrate_piece(SplCurve *curve, double t0, double t1, double tolerance, int *status) {
  Interval pieces[MAX_INTERVALS];
  int count = 0;
  double error = 0.0;
  auto add = [&](double a, double b, double whole) {
    double m = 0.5 * (a + b);
    double left = gauss(curve, a, m), right = gauss(curve, m, b);
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(whole)) return false;
    pieces[count++] = Interval{a, b, left, right, std::fabs(left + right - whole)};
    error += pieces[count - 1].error;
    return true;
  };
  bool ok = add(t0, t1, gauss(curve, t0, t1));
  while (ok) {
    double total = 0.0;
    int worst = 0;
    for (int i = 0; i < count; ++i) {
      total += pieces[i].left + pieces[i].right;
      if (pieces[i].error > pieces[worst].error) worst = i;
    }
    if (error <= std::max(tolerance, ROUNDING_FACTOR * DBL_EPSILON * std::fabs(total)))
      return total;
    if (count + 1 > MAX_INTERVALS) break;
    Interval iv = pieces[worst];
    pieces[worst] = pieces[--count];
    error -= iv.error;
    const double m = 0.5 * (iv.a + iv.b);
    ok = add(iv.a, m, iv.left) && add(m, iv.b, iv.right);
  }
  spl_report_error(SPL_ERR_ARC_LENGTH, 1, SPL_CAT_DEGENERATE, 2, status);
  return 0.0;
}

}  // namespace

double spl_curve_integrate_speed(SplCurve *curve, double t0, double t1, double tolerance,
                                 int *status) {
  if (curve == nullptr || curve->first_node == nullptr) return 0.0;
  if (!(tolerance > 0.0) || !std::isfinite(t0) || !std::isfinite(t1)) {
    spl_report_error(SPL_ERR_ARC_LENGTH, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0.0;
  }
  if (!(t1 > t0)) return 0.0;
  // The speed is smooth only inside a span, and the evaluation reads the span at the cursor:
  // the range is cut at the knots inside it and each piece integrated on its own span, with
  // its share of the tolerance.
  const double width = t1 - t0;
  SplCurveNode *saved = curve->cursor;
  double total = 0.0;
  SplCurveNode *n = curve->first_node;
  for (int i = 0; i < curve->span_count && n != nullptr && n->next != nullptr; ++i, n = n->next) {
    const double a = std::max(t0, *n->knot);
    const double b = std::min(t1, *n->next->knot);
    if (!(b > a)) continue;
    curve->cursor = n;
    int st = 0;
    total += integrate_piece(curve, a, b, tolerance * (b - a) / width, &st);
    if (st != 0) {
      if (status != nullptr) *status = st;
      curve->cursor = saved;
      return 0.0;
    }
  }
  curve->cursor = saved;
  return total;
}

double spl_arc_length3(const double *p, const double *q, const double *r, int n) {
  double b = spl_vec_distance_sq(p, q, n);
  double c = spl_vec_distance_sq(q, r, n);
  double d = spl_vec_distance_sq(p, r, n);
  double g = std::sqrt(c) * std::sqrt(b);
  if (g <= g_spl_tol_point_sq) return 0.0;
  double cos_phi = (b + c - d) / (ARC_COS_FACTOR * g);
  double sin_phi = std::sqrt(std::fabs(1.0 - cos_phi * cos_phi));
  if (sin_phi >= g_spl_tol_angle) return std::acos(-cos_phi) / sin_phi * std::sqrt(d);
  return std::sqrt(b) + std::sqrt(c);
}

namespace {

// Length of the span at the cursor from its start to t (t1 for the whole span).
double span_length_to(SplCurve *c, double t, double tolerance, int *status) {
  SplCurveNode *k = c->cursor;
  const double t0 = *k->knot;
  if (!(t > t0)) return 0.0;
  const int dim = c->dimension;
  if (c->degree == 1) {
    Scratch<16> a(dim), b(dim);
    spl_curve_point(t0, c, a.get());
    spl_curve_point(t, c, b.get());
    return spl_vec_distance(a.get(), b.get(), dim);
  }
  if (c->form == SPL_FORM_CIRCLE) {
    Scratch<16> a(dim), m(dim), b(dim);
    spl_curve_point(t0, c, a.get());
    spl_curve_point(0.5 * (t0 + t), c, m.get());
    spl_curve_point(t, c, b.get());
    return spl_arc_length3(a.get(), m.get(), b.get(), dim);
  }
  return spl_curve_integrate_speed(c, t0, t, tolerance, status);
}

}  // namespace

double spl_curve_span_length(SplCurve *curve, double tolerance, int *status) {
  if (curve == nullptr || curve->cursor == nullptr || curve->cursor->next == nullptr) return 0.0;
  return span_length_to(curve, *curve->cursor->next->knot, tolerance, status);
}

double spl_curve_span_length_to(SplCurve *curve, double t, double tolerance, int *status) {
  if (curve == nullptr || curve->cursor == nullptr) return 0.0;
  return span_length_to(curve, t, tolerance, status);
}

double spl_curve_arc_length(SplCurve *curve, double tolerance, int *status) {
  if (curve == nullptr || curve->first_node == nullptr || curve->degree < 1) return 0.0;
  ArcLengthCache *cache = cache_of(curve);
  if (cache != nullptr && cache->tolerance <= tolerance) return cache->total;
  CurveAux *aux = curve_aux(curve);
  if (aux->arc_length != nullptr) cache_release(&aux->arc_length);
  const int spans = curve->span_count;
  auto *fresh = static_cast<ArcLengthCache *>(spl_alloc(sizeof(ArcLengthCache)));
  // An infinite tolerance marks the record unfinished: an error unwinding through the loop below
  // leaves a record that no later request accepts.
  *fresh = ArcLengthCache{INFINITY, 0.0, spans, nullptr};
  aux->arc_length = fresh;
  aux->arc_length_release = cache_release;
  fresh->entries = static_cast<SpanEntry *>(spl_alloc(static_cast<int>(sizeof(SpanEntry)) * spans));
  const int live = spl_detail::nonempty_span_count(curve);
  const double span_tolerance = tolerance / (live > 0 ? live : 1);
  SplCurveNode *saved = curve->cursor;
  SplCurveNode *n = curve->first_node;
  int used = 0;
  double total = 0.0;
  for (int i = 0; i < spans && n != nullptr && n->next != nullptr; ++i, n = n->next) {
    if (!(*n->knot < *n->next->knot)) continue;
    curve->cursor = n;
    int st = 0;
    double length = spl_curve_span_length(curve, span_tolerance, &st);
    if (st != 0) {
      if (status != nullptr) *status = st;
      curve->cursor = saved;
      cache_release(&aux->arc_length);
      return 0.0;
    }
    fresh->entries[used++] = SpanEntry{n, length};
    total += length;
  }
  fresh->count = spans;
  // Unused entries stay empty so that walks stop at the used count.
  for (int i = used; i < spans; ++i) fresh->entries[i] = SpanEntry{nullptr, 0.0};
  fresh->total = total;
  fresh->tolerance = tolerance;
  curve->cursor = saved;
  return total;
}

double spl_ccurve_arc_length(SplComposite *composite, double tolerance, int *status) {
  if (composite == nullptr || composite->first == nullptr) return 0.0;
  double total = 0.0;
  SplCurve *m = composite->first;
  for (int i = 0; i < composite->count && m != nullptr; ++i, m = m->next) {
    int st = 0;
    total += spl_curve_arc_length(m, tolerance, &st);
    if (st != 0) {
      if (status != nullptr) *status = st;
      return 0.0;
    }
  }
  return total;
}

double spl_curve_length_to(SplCurve *curve, double t, double tolerance, int *status) {
  if (curve == nullptr) return 0.0;
  int st = 0;
  spl_curve_arc_length(curve, tolerance, &st);
  if (st != 0) {
    if (status != nullptr) *status = st;
    return 0.0;
  }
  ArcLengthCache *cache = cache_of(curve);
  if (cache == nullptr || !std::isfinite(t)) return 0.0;
  const double start = *curve->first_node->knot;
  const double end = spl_detail::end_knot(curve);
  if (t <= start) return 0.0;
  if (t >= end) return cache->total;
  spl_curve_find_span(t, curve);
  SplCurveNode *span = curve->cursor;
  double sum = 0.0;
  for (int i = 0; i < cache->count && cache->entries[i].node != nullptr; ++i) {
    if (cache->entries[i].node == span) break;
    sum += cache->entries[i].length;
  }
  const int live = spl_detail::nonempty_span_count(curve);
  sum += spl_curve_span_length_to(curve, t, cache->tolerance / (live > 0 ? live : 1), &st);
  if (st != 0) {
    if (status != nullptr) *status = st;
    return 0.0;
  }
  return sum;
}

double spl_ccurve_length_to(SplComposite *composite, double t, double tolerance, int *status) {
  if (composite == nullptr || composite->first == nullptr) return 0.0;
  int st = 0;
  spl_ccurve_arc_length(composite, tolerance, &st);
  if (st != 0) {
    if (status != nullptr) *status = st;
    return 0.0;
  }
  SplCurve *first = composite->first;
  SplCurve *last = first->prev != nullptr ? first->prev : first;
  if (t < *first->first_node->knot || t > spl_detail::end_knot(last)) return 0.0;
  double sum = 0.0;
  SplCurve *m = first;
  for (int i = 0; i < composite->count && m != nullptr; ++i, m = m->next) {
    if (spl_detail::end_knot(m) >= t) return sum + spl_curve_length_to(m, t, tolerance, status);
    sum += spl_curve_arc_length(m, tolerance, status);
  }
  return sum;
}

double spl_arc_param_at_length(const double *p0, const double *apex, const double *p1, double w0,
                               double w1, double w2, int n, double fraction, int *status) {
  // On a circular arc with end weights 1 the middle weight is cos(alpha), alpha half the sweep,
  // and the parameter runs with the tangent of the half angle: the point at angle beta from the
  // middle has s = (1 + tan(beta / 2) / tan(alpha / 2)) / 2. Other end weights are a rational
  // reparameterisation s -> u = s c / ((1 - s) + s c), c = sqrt(w0 / w2).
  (void)p0;
  (void)apex;
  (void)p1;
  (void)n;
  if (!(w0 > 0.0) || !(w2 > 0.0) || !std::isfinite(fraction)) {
    spl_report_error(SPL_ERR_ARC_INVERSION, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0.0;
  }
  const double w = w1 / std::sqrt(w0 * w2);
  if (!(w > -1.0 && w < 1.0)) {
    spl_report_error(SPL_ERR_ARC_INVERSION, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0.0;
  }
  const double alpha = std::acos(w);
  const double half_tan = std::tan(ARC_HALF * alpha);
  if (!(std::fabs(half_tan) >= g_spl_tol_numeric) || !(std::sin(alpha) >= g_spl_tol_numeric)) {
    spl_report_error(SPL_ERR_ARC_INVERSION, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0.0;
  }
  const double beta = (2.0 * fraction - 1.0) * alpha;
  const double s = ARC_HALF * (1.0 + std::tan(ARC_HALF * beta) / half_tan);
  const double c = std::sqrt(w0 / w2);
  const double den = (1.0 - s) + s * c;
  if (!(std::fabs(den) >= g_spl_tol_numeric)) {
    spl_report_error(SPL_ERR_ARC_INVERSION, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0.0;
  }
  return s * c / den;
}

namespace {

// Parameter at length a along the circular-arc span at the cursor (span length b), in closed
// form from the span's Bezier points; solved from the nearer end.
bool circle_span_param(SplCurve *curve, double a, double b, double *t, int *status) {
  if (curve->degree != 2 || curve->rational == 0) return false;
  SplCurveNode *k = curve->cursor;
  const double t0 = *k->knot;
  const double t1 = *k->next->knot;
  const int dim = curve->dimension;
  SplCurve *work = spl_detail::span_to_bezier(curve, nullptr);
  curve->cursor = k;
  SplCurveNode *n0 = work->first_node;
  SplCurveNode *n1 = n0->next;
  SplCurveNode *n2 = n1->next;
  const double w0 = n0->point[dim], w1 = n1->point[dim], w2 = n2->point[dim];
  Scratch<8> q0(dim), q1(dim), q2(dim);
  spl_vec_from_homogeneous(n0->point, q0.get(), dim);
  spl_vec_from_homogeneous(n1->point, q1.get(), dim);
  spl_vec_from_homogeneous(n2->point, q2.get(), dim);
  spl_curve_pool_put(&work);
  const double l = a / b;
  int st = 0;
  double u;
  if (l >= K_HALF) {
    // From the end: the reversed arc has the weights in the other order.
    u = 1.0 - spl_arc_param_at_length(q2.get(), q1.get(), q0.get(), w2, w1, w0, dim, 1.0 - l, &st);
  } else {
    u = spl_arc_param_at_length(q0.get(), q1.get(), q2.get(), w0, w1, w2, dim, l, &st);
  }
  if (st != 0) {
    if (status != nullptr) *status = st;
    return false;
  }
  *t = t0 + (t1 - t0) * u;
  return true;
}

}  // namespace

int spl_curve_span_param_at_length(SplCurve *curve, double a, double b, double tolerance,
                                   double *point, double *t, int *status) {
  SplCurveNode *k = curve->cursor;
  double t0 = *k->knot;
  double t1 = *k->next->knot;
  const int dim = curve->dimension;
  double result = t0;
  if (!std::isfinite(a) || !std::isfinite(b)) {
    spl_report_error(SPL_ERR_ARC_LENGTH, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  if (a < tolerance) {
    result = t0;
  } else if (b - a < tolerance) {
    result = t1;
  } else if (curve->form == SPL_FORM_CIRCLE && circle_span_param(curve, a, b, &result, status)) {
    // closed form
  } else if (curve->degree == 1) {
    double g = a / b;
    if (curve->rational != 0) {
      double w0 = k->point[dim];
      double w1 = k->next->point[dim];
      double den = w1 * (1.0 - g) + w0 * g;
      if (den != 0.0) g = w0 * g / den;
    }
    result = g * t1 + (1.0 - g) * t0;
  } else {
    // Regula falsi on the parameter with the length from the bracket start; every few steps
    // that keep the same end a bisection step keeps the bracket shrinking. The loop is bounded
    // and a length that is not a number ends it with an error.
    double lo = t0;
    double hi = t1;
    double u = a;  // length still to go from lo
    double w = b;  // length of the bracket
    int same_side = 0;
    int last_side = 0;
    bool done = false;
    for (int step = 0; step < MAX_BRACKET_STEPS; ++step) {
      double x = same_side >= STALL_STEPS ? 0.5 * (lo + hi) : lo + (hi - lo) * u / w;
      if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
      int st = 0;
      double length;
      if (u < w * K_HALF) {
        length = spl_curve_integrate_speed(curve, lo, x, tolerance, &st);
      } else {
        length = w - spl_curve_integrate_speed(curve, x, hi, tolerance, &st);
      }
      if (st != 0 || !std::isfinite(length)) {
        spl_report_error(SPL_ERR_ARC_LENGTH, 1, SPL_CAT_DEGENERATE, 2, status);
        return 0;
      }
      result = x;
      if (std::fabs(u - length) < tolerance) {
        done = true;
        break;
      }
      int side = length > u ? 1 : -1;
      same_side = side == last_side ? same_side + 1 : 0;
      last_side = side;
      if (side > 0) {
        hi = x;
        w = length;
      } else {
        lo = x;
        u -= length;
        w -= length;
      }
      if (hi - lo < g_spl_tol_numeric_scaled * (1.0 + std::fabs(hi))) {
        done = true;
        break;
      }
    }
    if (!done) {
      spl_report_error(SPL_ERR_ARC_LENGTH, 1, SPL_CAT_DEGENERATE, 2, status);
      return 0;
    }
  }
  *t = result;
  if (point != nullptr) spl_curve_point(result, curve, point);
  return 1;
}

int spl_curve_param_at_length(SplCurve *curve, double s, double tolerance, double *point, double *t,
                              int *status) {
  if (curve == nullptr || t == nullptr) return 0;
  if (!std::isfinite(s)) {
    spl_report_error(SPL_ERR_ARC_LENGTH, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  int st = 0;
  double total = spl_curve_arc_length(curve, tolerance, &st);
  if (st != 0) {
    if (status != nullptr) *status = st;
    return 0;
  }
  if (s < tolerance) {
    *t = *curve->first_node->knot;
    curve->cursor = curve->first_node;
    if (point != nullptr) spl_curve_end_point(curve, 0, point);
    if (s > -tolerance) return 2;
  }
  if (s > total - tolerance) {
    *t = spl_detail::end_knot(curve);
    curve->cursor = spl_detail::last_span_node(curve);
    if (point != nullptr) spl_curve_end_point(curve, 1, point);
    if (s < total + tolerance) return 3;
  }
  if (s < 0.0 || s > total) return 0;
  ArcLengthCache *cache = cache_of(curve);
  if (cache == nullptr) return 0;
  double sum = 0.0;
  for (int i = 0; i < cache->count && cache->entries[i].node != nullptr; ++i) {
    const SpanEntry &e = cache->entries[i];
    bool last = i + 1 == cache->count || cache->entries[i + 1].node == nullptr;
    if (sum + e.length >= s || last) {
      curve->cursor = e.node;
      const double span_tolerance = cache->tolerance / (cache->count > 0 ? cache->count : 1);
      int r =
          spl_curve_span_param_at_length(curve, s - sum, e.length, span_tolerance, point, t, &st);
      if (st != 0) {
        if (status != nullptr) *status = st;
        return 0;
      }
      return r;
    }
    sum += e.length;
  }
  return 0;
}

int spl_ccurve_point_at_length(SplComposite *composite, double s, double tolerance, double *point,
                               double *t, int *status) {
  if (composite == nullptr || composite->first == nullptr || t == nullptr) return 0;
  if (!std::isfinite(s)) {
    spl_report_error(SPL_ERR_ARC_LENGTH, 1, SPL_CAT_DEGENERATE, 2, status);
    return 0;
  }
  int st = 0;
  double total = spl_ccurve_arc_length(composite, tolerance, &st);
  if (st != 0) {
    if (status != nullptr) *status = st;
    return 0;
  }
  SplCurve *first = composite->first;
  SplCurve *last = first->prev != nullptr ? first->prev : first;
  if (s < tolerance) {
    *t = *first->first_node->knot;
    if (point != nullptr) spl_curve_end_point(first, 0, point);
    composite->cursor = first;
    if (s > -tolerance) return 2;
  }
  if (s > total - tolerance) {
    *t = spl_detail::end_knot(last);
    if (point != nullptr) spl_curve_end_point(last, 1, point);
    composite->cursor = last;
    if (s < total + tolerance) return 3;
  }
  if (s < 0.0 || s > total) return 0;
  double sum = 0.0;
  SplCurve *m = first;
  for (int i = 0; i < composite->count && m != nullptr; ++i, m = m->next) {
    double length = spl_curve_arc_length(m, tolerance, &st);
    if (sum + length >= s || i + 1 == composite->count) {
      composite->cursor = m;
      int r = spl_curve_param_at_length(m, s - sum, tolerance, point, t, &st);
      if (st != 0) {
        if (status != nullptr) *status = st;
        return 0;
      }
      return r == 0 ? 0 : 1;
    }
    sum += length;
  }
  return 0;
}

int spl_ccurve_point_at_fraction(SplComposite *composite, double f, double tolerance, double *point,
                                 double *t, int *status) {
  int st = 0;
  double total = spl_ccurve_arc_length(composite, tolerance, &st);
  if (st != 0) {
    if (status != nullptr) *status = st;
    return 0;
  }
  return spl_ccurve_point_at_length(composite, f * total, tolerance, point, t, status);
}

int spl_ccurve_point_at_distance(SplComposite *composite, double t, double d, double tolerance,
                                 double *point, double *t_out, int *status) {
  int st = 0;
  double s = spl_ccurve_length_to(composite, t, tolerance, &st) + d;
  if (st != 0) {
    if (status != nullptr) *status = st;
    return 0;
  }
  return spl_ccurve_point_at_length(composite, s, tolerance, point, t_out, status);
}
