// Curve evaluation at the cursor's span: the de Boor scheme run from the nearer end of the span,
// derivatives from the de Boor triangle, the quotient rule for rational curves, and the
// power-basis and Bezier single-span forms.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "splinelib/core/spl_internal.h"

using spl_detail::curve_width;

namespace {

// Process-wide work buffers: rows of de Boor points and derivatives, the output pointers of list
// evaluation and the knot window.
double *g_eval_rows = nullptr;
double **g_eval_row_ptrs = nullptr;
double *g_eval_window = nullptr;
int g_eval_cap_n = 0;
int g_eval_cap_m = 0;
int g_eval_registered = 0;

constexpr int EVAL_MIN_ROWS = 6;
constexpr int EVAL_MIN_WIDTH = 4;

int rows_bytes(int n, int m) { return 8 * (n + 1) * (m + 1); }

// The de Boor triangle and its derivative rows over HW stored values per row (HW = 0: the
// width is the run-time argument hw). Row stride s.
template <int HW>
void deboor(double t, int p, int nd, double *rows, int s, const double *W, int hw_runtime) {
  const int hw = HW > 0 ? HW : hw_runtime;
  // W is addressed from W(0): W[m] for m = 1 - p .. p.
  for (int r = 1; r <= p; ++r) {
    for (int j = 0; j <= p - r; ++j) {
      double a = W[j + r - p];
      double b = W[j + 1];
      double d = b - a;
      double alpha = std::fabs(d) > g_spl_tol_numeric ? (t - a) / d : 1.0;
      double beta = 1.0 - alpha;
      double *r0 = rows + j * s;
      const double *r1 = r0 + s;
      for (int c = 0; c < hw; ++c) r0[c] = beta * r0[c] + alpha * r1[c];
    }
  }
  for (int i = 1; i <= nd; ++i) {
    double order = p - i + 1;
    for (int r = nd; r >= i; --r) {
      double d = W[r - i + 1] - t;
      double f = std::fabs(d) <= g_spl_tol_numeric ? 0.0 : order / d;
      double *rr = rows + r * s;
      const double *rp = rr - s;
      for (int c = 0; c < hw; ++c) rr[c] = (rr[c] - rp[c]) * f;
    }
  }
}

void deboor_dispatch(double t, int p, int nd, double *rows, int s, const double *W, int hw) {
  switch (hw) {
    case 1: deboor<1>(t, p, nd, rows, s, W, hw); break;
    case 2: deboor<2>(t, p, nd, rows, s, W, hw); break;
    case 3: deboor<3>(t, p, nd, rows, s, W, hw); break;
    case 4: deboor<4>(t, p, nd, rows, s, W, hw); break;
    default: deboor<0>(t, p, nd, rows, s, W, hw); break;
  }
}

// Quotient rule on the homogeneous rows 0..n (row(i): the coordinates, then the weight, of
// derivative i), turned into plain derivatives in place. An exactly zero weight gives -1, unless
// keep_small_weight is set: then a weight below the numeric tolerance leaves the coordinates
// undivided (the power-basis form's rule).
template <class Row>
int quotient_rule(int n, Row row, int dim, bool keep_small_weight) {
  const double w0 = row(0)[dim];
  const bool divide = !(keep_small_weight && std::fabs(w0) < g_spl_tol_numeric);
  if (divide && w0 == 0.0) return -1;
  const double inv = divide ? 1.0 / w0 : 1.0;
  double *r0 = row(0);
  if (divide)
    for (int c = 0; c < dim; ++c) r0[c] *= inv;
  for (int i = 1; i <= n; ++i) {
    double *ri = row(i);
    for (int j = 1; j <= i; ++j) {
      const double f = spl_binomial(i, j) * row(j)[dim];
      const double *rk = row(i - j);
      for (int c = 0; c < dim; ++c) ri[c] -= f * rk[c];
    }
    if (divide)
      for (int c = 0; c < dim; ++c) ri[c] *= inv;
  }
  return 0;
}

// Rows of the work buffer, s doubles apart.
struct StridedRows {
  double *rows;
  int s;
  double *operator()(int i) const { return rows + i * s; }
};


// The common shapes (degree up to FAST_MAX_DEGREE, up to four stored values per point, orders up
// to the degree and FAST_MAX_ORDER) run on stack rows with the width, and for quadratics and
// cubics the degree, fixed at compile time. Same scheme as the general path.
constexpr int FAST_MAX_DEGREE = 7;
constexpr int FAST_MAX_ORDER = 3;

// Two doubles of a row at a time: points of up to four stored values are two such pairs.
typedef double Pair __attribute__((vector_size(16)));

// Long curves of degree up to this keep each evaluated span as a Taylor polynomial about its
// midpoint: in the homogeneous form, so the quotient rule follows as for de Boor's rows.
constexpr int TAYLOR_MAX_DEGREE = 5;

// Homogeneous rows 0..n (point and derivatives) at t by the de Boor scheme on the span at k:
// W(m) = t(k + m) for m = 1 - p .. p at W, the rows P(k) .. P(k + p) loaded in R. No division
// depends on t (the reciprocal knot differences are the triangle's only divisors and the
// derivatives are divided differences over them), so the scheme runs from the span's start.
template <int PC, int NP>
void deboor_rows(double t, int n, int p, const double *W, Pair (*R)[NP]) {
  if (p < 1 || p > FAST_MAX_DEGREE) __builtin_unreachable();
  const int tri = (p + 1) * (p + 1);
  double IB[2 * (FAST_MAX_DEGREE + 1) * (FAST_MAX_DEGREE + 1)];
  const double tol = g_spl_tol_numeric;
#pragma GCC unroll 8
  for (int r = 1; r <= p; ++r)
#pragma GCC unroll 8
    for (int j = 0; j <= p - r; ++j) {
      const double a = W[j + r - p];
      const double d = W[j + 1] - a;
      // A step over coincident knots takes the right point whole (alpha = 1).
      const bool degenerate = !(std::fabs(d) > tol);
      const double inv = degenerate ? 0.0 : 1.0 / d;
      IB[r * (p + 1) + j] = inv;
      IB[tri + r * (p + 1) + j] = degenerate ? 1.0 : -a * inv;
    }
  // Levels p - n .. p - 1 are kept for the derivatives: Lev[i] holds the i + 1 points of
  // level p - i.
  Pair Lev[FAST_MAX_DEGREE + 1][FAST_MAX_DEGREE + 1][NP];
  if (n == p)
    for (int j = 0; j <= p; ++j)
      for (int q = 0; q < NP; ++q) Lev[p][j][q] = R[j][q];
#pragma GCC unroll 8
  for (int r = 1; r <= p; ++r) {
#pragma GCC unroll 8
    for (int j = 0; j <= p - r; ++j) {
      const double al = t * IB[r * (p + 1) + j] + IB[tri + r * (p + 1) + j];
      const Pair a2 = Pair{al, al};
      for (int q = 0; q < NP; ++q) R[j][q] += a2 * (R[j + 1][q] - R[j][q]);
    }
    const int level_i = p - r;
    if (level_i >= 1 && level_i <= n)
      for (int j = 0; j <= level_i; ++j)
        for (int q = 0; q < NP; ++q) Lev[level_i][j][q] = R[j][q];
  }
  double factor = 1.0;
  for (int d = 1; d <= n; ++d) {
    factor *= p - d + 1;
    Pair (*E)[NP] = Lev[d];
    for (int s = 1; s <= d; ++s)
      for (int j = 0; j <= d - s; ++j) {
        const double inv = IB[(p - d + s) * (p + 1) + j];
        const Pair i2 = Pair{inv, inv};
        for (int q = 0; q < NP; ++q) E[j][q] = (E[j + 1][q] - E[j][q]) * i2;
      }
    const Pair f2 = Pair{factor, factor};
    for (int q = 0; q < NP; ++q) R[d][q] = E[0][q] * f2;
  }
}

typedef long long Bits __attribute__((vector_size(16)));

inline Bits load_bits(Pair x) {
  Bits b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The bits of two doubles at p, which need not be aligned.
inline Bits load_bits(const double *p) {
  Bits b;
  std::memcpy(&b, p, sizeof b);
  return b;
}

// Quotient rule (rational) and output of rows 0..n.
template <int HW, int NP>
__attribute__((always_inline)) inline int finish_rows(int n, int rat, Pair (*R)[NP], double **out) {
  if (n < 0 || n > FAST_MAX_ORDER) __builtin_unreachable();
  if constexpr (HW >= 2) {
   if (rat != 0) {
    const int dim = HW - 1;
    auto weight = [&](int o) { return R[o][dim / 2][dim % 2]; };
    const double w0 = weight(0);
    if (w0 == 0.0) return -1;
    const double inv = 1.0 / w0;
    const Pair inv2 = Pair{inv, inv};
    // The quotient rule with the binomials of rows up to 3 written out, a pair at a time (the
    // weight's lane is left with what it gets).
    Pair V[FAST_MAX_ORDER + 1][NP];
    for (int q = 0; q < NP; ++q) V[0][q] = R[0][q] * inv2;
    if (n >= 1) {
      const double w1 = weight(1);
      for (int q = 0; q < NP; ++q) V[1][q] = (R[1][q] - w1 * V[0][q]) * inv2;
      if (n >= 2) {
        const double w2 = weight(2);
        for (int q = 0; q < NP; ++q)
          V[2][q] = (R[2][q] - 2.0 * w1 * V[1][q] - w2 * V[0][q]) * inv2;
        if (n >= 3) {
          const double w3 = weight(3);
          for (int q = 0; q < NP; ++q)
            V[3][q] = (R[3][q] - 3.0 * w1 * V[2][q] - 3.0 * w2 * V[1][q] - w3 * V[0][q]) * inv2;
        }
      }
    }
    for (int o = 0; o <= n; ++o)
      if (out[o] != nullptr)
        for (int i = 0; i < dim; ++i) out[o][i] = V[o][i / 2][i % 2];
    return 0;
   }
  }
  // Plain rows leave their pairs directly.
  for (int o = 0; o <= n; ++o)
    if (out[o] != nullptr)
      for (int i = 0; i < HW; ++i) out[o][i] = R[o][i / 2][i % 2];
  return 0;
}

// Rows 0..N at s of the Taylor polynomial with coefficients C(0) .. C(p) (NP pairs each): one
// Horner pass carries the value and its first N derivatives divided by their factorials.
template <int PC, int NP, int N>
__attribute__((always_inline)) inline void taylor_rows(int p, const Pair *coef, double s,
                                                       Pair (*R)[NP]) {
  if (p < 1 || p > TAYLOR_MAX_DEGREE) __builtin_unreachable();
  const Pair s2 = Pair{s, s};
  Pair acc[N + 1][NP];
  for (int q = 0; q < NP; ++q) {
    acc[0][q] = coef[p * NP + q];
    for (int d = 1; d <= N; ++d) acc[d][q] = Pair{0.0, 0.0};
  }
#pragma GCC unroll 8
  for (int i = p - 1; i >= 0; --i)
    for (int q = 0; q < NP; ++q) {
      for (int d = N; d >= 1; --d) acc[d][q] = acc[d][q] * s2 + acc[d - 1][q];
      acc[0][q] = acc[0][q] * s2 + coef[i * NP + q];
    }
  double factorial = 1.0;
  for (int d = 0; d <= N; ++d) {
    if (d > 1) factorial *= d;
    const Pair f2 = Pair{factorial, factorial};
    for (int q = 0; q < NP; ++q) R[d][q] = d > 1 ? acc[d][q] * f2 : acc[d][q];
  }
}

template <int HW, int NP>
__attribute__((always_inline)) inline void load_row(int rat, const double *pt, Pair *row) {
  double v[2 * NP];
  if (rat == 1) {
    const double w = pt[HW - 1];
    for (int i = 0; i < HW - 1; ++i) v[i] = pt[i] * w;
    v[HW - 1] = w;
  } else {
    for (int i = 0; i < HW; ++i) v[i] = pt[i];
  }
  if (2 * NP > HW) v[2 * NP - 1] = 0.0;
  for (int q = 0; q < NP; ++q) row[q] = Pair{v[2 * q], v[2 * q + 1]};
}

// Makes the span's cache entry afresh: the copies of its knots (kp) and points (pp) at cache,
// and its Taylor coefficients about mid at coef.
template <int PC, int HW, int NP>
__attribute__((noinline)) void taylor_refill(int p, int rat, double mid, double *const *kp,
                                             double *const *pp, double *cache, Pair *coef) {
  if (p < 1 || p > TAYLOR_MAX_DEGREE) __builtin_unreachable();
  double window[2 * FAST_MAX_DEGREE];
  double *W = window + (p - 1);
  Pair R[FAST_MAX_DEGREE + 1][NP];
  for (int m = 1 - p; m <= p; ++m) W[m] = *kp[m];
  for (int m = 0; m <= p; ++m) load_row<HW, NP>(rat, pp[m], R[m]);
  deboor_rows<PC, NP>(mid, p, p, W, R);
  double inv_fact = 1.0;
  for (int i = 0; i <= p; ++i) {
    if (i > 1) inv_fact /= i;
    const Pair f2 = Pair{inv_fact, inv_fact};
    for (int q = 0; q < NP; ++q) coef[i * NP + q] = R[i][q] * f2;
  }
  for (int m = 1 - p; m <= p; ++m) cache[m + p - 1] = W[m];
  double *cpts = cache + 2 * p;
  for (int m = 0; m <= p; ++m)
    for (int i = 0; i < HW; ++i) cpts[m * HW + i] = pp[m][i];
}

template <int PC, int HW>
int eval_fast(double t, int n, const SplCurve *c, double **out, spl_detail::SpanIndex *flat,
              int pos) {
  const int p = PC > 0 ? PC : c->degree;
  if (p < 1 || p > FAST_MAX_DEGREE) __builtin_unreachable();
  constexpr int NP = (HW + 1) / 2;  // pairs per row; a spare value pads odd widths
  SplCurveNode *k = c->cursor;
  SplCurveNode *kn = k->next;
  if (kn == nullptr) return -1;
  const double u = *k->knot;
  const double v = *kn->knot;
  if (u == v) return -1;
  const int rat = c->rational;
  double window[2 * FAST_MAX_DEGREE];
  double *W = window + (p - 1);
  Pair R[FAST_MAX_DEGREE + 1][NP];

  if (flat != nullptr && p <= TAYLOR_MAX_DEGREE && flat->span_cache != nullptr) {
    // The span's cache: its knots and stored points as they were when the polynomial was made
    // (compared exactly with the live values), then the Taylor coefficients C(i) = P^(i)(c)/i!
    // about the midpoint c, homogeneous, NP pairs each.
    double *cache = flat->span_cache + static_cast<size_t>(pos) * flat->cache_stride;
    double *const *kp = flat->knots + pos;
    double *const *pp = flat->points + pos;
    // Bit patterns, two at a time: the copies are exact, and the comparisons do not wait on
    // each other.
    Bits differ = Bits{0, 0};
#pragma GCC unroll 8
    for (int m = 1 - p; m <= p; m += 2)
      differ |= load_bits(Pair{*kp[m], *kp[m + 1]}) ^ load_bits(cache + m + p - 1);
    double *cpts = cache + 2 * p;
#pragma GCC unroll 8
    for (int m = 0; m <= p; ++m) {
#pragma GCC unroll 4
      for (int i = 0; i < HW - 1; i += 2)
        differ |= load_bits(pp[m] + i) ^ load_bits(cpts + m * HW + i);
      // An odd width compares its last pair overlapping the one before; a single value alone.
      if constexpr (HW == 1)
        differ |= load_bits(Pair{pp[m][0], 0.0}) ^ load_bits(Pair{cpts[m], 0.0});
      else if constexpr (HW % 2 == 1)
        differ |= load_bits(pp[m] + HW - 2) ^ load_bits(cpts + m * HW + HW - 2);
    }
    const bool same = (differ[0] | differ[1]) == 0;
    Pair *coef = reinterpret_cast<Pair *>(cache + flat->cache_coef_offset);
    const double mid = 0.5 * (u + v);
    if (!same) taylor_refill<PC, HW, NP>(p, rat, mid, kp, pp, cache, coef);
    const double s = t - mid;
    switch (n) {
      case 0: taylor_rows<PC, NP, 0>(p, coef, s, R); break;
      case 1: taylor_rows<PC, NP, 1>(p, coef, s, R); break;
      case 2: taylor_rows<PC, NP, 2>(p, coef, s, R); break;
      default: taylor_rows<PC, NP, FAST_MAX_ORDER>(p, coef, s, R); break;
    }
    return finish_rows<HW, NP>(n, rat, R, out);
  }

  if (flat != nullptr) {
    double *const *kp = flat->knots + pos;
    double *const *pp = flat->points + pos;
#pragma GCC unroll 16
    for (int m = 1 - p; m <= p; ++m) W[m] = *kp[m];
#pragma GCC unroll 8
    for (int m = 0; m <= p; ++m) load_row<HW, NP>(rat, pp[m], R[m]);
  } else {
    SplCurveNode *node = k;
    for (int m = 1; m < p; ++m) node = node->prev;
    for (int m = 1 - p; m <= p; ++m, node = node->next) {
      W[m] = *node->knot;
      if (m >= 0) load_row<HW, NP>(rat, node->point, R[m]);
    }
  }
  deboor_rows<PC, NP>(t, n, p, W, R);
  return finish_rows<HW, NP>(n, rat, R, out);
}

using FastEval = int (*)(double, int, const SplCurve *, double **, spl_detail::SpanIndex *, int);

// Indexed by stored width 1..4 and degree class (0 any, 2 quadratic, 3 cubic).
constexpr FastEval FAST_TABLE[5][4] = {
    {nullptr, nullptr, nullptr, nullptr},
    {eval_fast<0, 1>, eval_fast<0, 1>, eval_fast<2, 1>, eval_fast<3, 1>},
    {eval_fast<0, 2>, eval_fast<0, 2>, eval_fast<2, 2>, eval_fast<3, 2>},
    {eval_fast<0, 3>, eval_fast<0, 3>, eval_fast<2, 3>, eval_fast<3, 3>},
    {eval_fast<0, 4>, eval_fast<0, 4>, eval_fast<2, 4>, eval_fast<3, 4>},
};

inline bool special(const SplCurve *c) {
  return c->aux != nullptr && static_cast<const spl_detail::CurveAux *>(c->aux)->special != nullptr;
}

}  // namespace

int spl_eval_buffers_release() {
  if (g_eval_rows != nullptr) {
    void *block = g_eval_rows;
    spl_free(&block, rows_bytes(g_eval_cap_n, g_eval_cap_m));
  }
  if (g_eval_row_ptrs != nullptr) {
    void *block = g_eval_row_ptrs;
    spl_free(&block, static_cast<int>(sizeof(double *)) * (g_eval_cap_n + 1));
  }
  if (g_eval_window != nullptr) spl_free_doubles(&g_eval_window, 2 * g_eval_cap_n);
  g_eval_rows = nullptr;
  g_eval_row_ptrs = nullptr;
  g_eval_window = nullptr;
  g_eval_cap_n = 0;
  g_eval_cap_m = 0;
  g_eval_registered = 0;
  return 0;
}

int spl_eval_buffers_reserve(int n, int m) {
  if (n <= g_eval_cap_n && m <= g_eval_cap_m && g_eval_rows != nullptr) return 0;
  if (g_eval_registered == 0) {
    spl_at_exit(spl_eval_buffers_release);
    g_eval_registered = 1;
  }
  // Grow to cover both the old and the new request, so that alternating shapes settle.
  int new_n = n > EVAL_MIN_ROWS ? n : EVAL_MIN_ROWS;
  int new_m = m > EVAL_MIN_WIDTH ? m : EVAL_MIN_WIDTH;
  if (g_eval_cap_n > new_n) new_n = g_eval_cap_n;
  if (g_eval_cap_m > new_m) new_m = g_eval_cap_m;
  int registered = g_eval_registered;
  spl_eval_buffers_release();
  g_eval_registered = registered;
  g_eval_rows = static_cast<double *>(spl_alloc(rows_bytes(new_n, new_m)));
  g_eval_cap_n = new_n;
  g_eval_cap_m = new_m;
  g_eval_row_ptrs =
      static_cast<double **>(spl_alloc(static_cast<int>(sizeof(double *)) * (new_n + 1)));
  g_eval_window = spl_alloc_doubles(2 * new_n);
  return 0;
}

int spl_rational_derivs(int n, double **rows, int dimension) {
  return quotient_rule(n, [rows](int i) { return rows[i]; }, dimension, false);
}

namespace {

// The evaluator behind spl_curve_eval, internal so that the checked entries of this file call
// it directly rather than through the library's exported symbol, inline in them.
__attribute__((always_inline)) inline int eval_core(double t, int n, SplCurve *curve,
                                                    double **out) {
  if (special(curve)) return -3;
  if (n < 0) n = 0;
  const int p = curve->degree;
  const int dim = curve->dimension;
  const bool rational = curve->rational != 0;
  const int hw = dim + (rational ? 1 : 0);
  if (p >= 1 && p <= FAST_MAX_DEGREE && n <= p && n <= FAST_MAX_ORDER && hw >= 1 && hw <= 4)
  {
    spl_detail::SpanIndex *flat = nullptr;
    int pos = 0;
    if (curve->span_count >= spl_detail::INDEX_MIN_SPANS) {
      spl_detail::SpanIndex *x = spl_detail::span_index(curve);
      if (x != nullptr) {
        pos = spl_detail::span_index_position(x, curve->cursor);
        if (pos >= p - 1 && pos + p < x->flat_count) flat = x;
      }
    }
    return FAST_TABLE[hw][p == 3 ? 3 : (p == 2 ? 2 : 0)](t, n, curve, out, flat, pos);
  }
  const int nrows = n > p ? n : p;
  if (nrows > g_eval_cap_n || hw + 1 > g_eval_cap_m + 1 || g_eval_rows == nullptr)
    spl_eval_buffers_reserve(nrows, hw);
  const int s = g_eval_cap_m + 1;
  double *rows = g_eval_rows;
  SplCurveNode *k = curve->cursor;

  if (p == 0) {
    spl_vec_copy(k->point, rows, hw);
    for (int i = 1; i <= n; ++i) spl_vec_zero(rows + i * s, hw);
  } else {
    SplCurveNode *kn = k->next;
    if (kn == nullptr) return -1;
    const double u = *k->knot;
    const double v = *kn->knot;
    if (u == v) return -1;
    // The window W(m), m = 1 - p .. p, and the rows, loaded from the nearer end of the span.
    double *W = g_eval_window + (p - 1);
    SplCurveNode *node = k;
    for (int m = 1; m < p; ++m) node = node->prev;
    const bool mirrored = t - u > v - t;
    if (!mirrored) {
      for (int m = 1 - p; m <= p; ++m, node = node->next) W[m] = *node->knot;
      node = k;
      for (int j = 0; j <= p; ++j, node = node->next) {
        double *row = rows + j * s;
        const double *pt = node->point;
        if (curve->rational == 1) {
          double w = pt[dim];
          for (int c = 0; c < dim; ++c) row[c] = pt[c] * w;
          row[dim] = w;
        } else {
          for (int c = 0; c < hw; ++c) row[c] = pt[c];
        }
      }
    } else {
      // W(m) = t(k + 1 - m): fill from m = p down to 1 - p while walking forward.
      for (int m = p; m >= 1 - p; --m, node = node->next) W[m] = *node->knot;
      node = k;
      for (int j = p; j >= 0; --j, node = node->next) {
        double *row = rows + j * s;
        const double *pt = node->point;
        if (curve->rational == 1) {
          double w = pt[dim];
          for (int c = 0; c < dim; ++c) row[c] = pt[c] * w;
          row[dim] = w;
        } else {
          for (int c = 0; c < hw; ++c) row[c] = pt[c];
        }
      }
    }
    const int nd = n < p ? n : p;
    deboor_dispatch(t, p, nd, rows, s, W, hw);
  }

  if (n > p) {
    if (rational) {
      for (int i = p + 1; i <= n; ++i) spl_vec_zero(rows + i * s, hw);
    } else {
      for (int i = p + 1; i <= n; ++i)
        if (out[i] != nullptr) spl_vec_zero(out[i], dim);
    }
  }
  if (rational && quotient_rule(n, StridedRows{rows, s}, dim, false) != 0) return -1;
  const int last = rational ? n : (n < p ? n : p);
  for (int i = 0; i <= last; ++i)
    if (out[i] != nullptr) spl_vec_copy(rows + i * s, out[i], dim);
  return 0;
}

}  // namespace

int spl_curve_eval(double t, int n, SplCurve *curve, double **out) {
  return eval_core(t, n, curve, out);
}

int spl_curve_point(double t, SplCurve *curve, double *point) {
  double *out[1] = {point};
  return spl_curve_eval(t, 0, curve, out);
}

int spl_curve_point_d1(double t, SplCurve *curve, double *point, double *d1) {
  double *out[2] = {point, d1};
  return spl_curve_eval(t, 1, curve, out);
}

int spl_curve_point_d2(double t, SplCurve *curve, double *point, double *d1, double *d2) {
  double *out[3] = {point, d1, d2};
  return spl_curve_eval(t, 2, curve, out);
}

void spl_detail::list_data_arrays(SplList *list, int n, double **out) {
  SplListItem *item = list != nullptr ? list->first : nullptr;
  for (int i = 0; i <= n; ++i) {
    out[i] = item != nullptr ? static_cast<double *>(item->data) : nullptr;
    if (item != nullptr) item = item->next;
  }
}

namespace {

// Gathers the data arrays of the first n + 1 items into the shared pointer buffer.
double **list_outputs(SplList *list, int n) {
  if (n + 1 > g_eval_cap_n + 1 || g_eval_row_ptrs == nullptr) spl_eval_buffers_reserve(n, 4);
  spl_detail::list_data_arrays(list, n, g_eval_row_ptrs);
  return g_eval_row_ptrs;
}

// The pointer buffer is shared: copy it so that a nested evaluation does not overwrite it.
constexpr int LIST_STACK_OUTPUTS = 16;

}  // namespace

int spl_curve_eval_list(double t, int n, SplCurve *curve, SplList *out) {
  if (n < 0) n = 0;
  if (n >= LIST_STACK_OUTPUTS) {
    double **ptrs = list_outputs(out, n);
    return spl_curve_eval(t, n, curve, ptrs);
  }
  double *ptrs[LIST_STACK_OUTPUTS];
  spl_detail::list_data_arrays(out, n, ptrs);
  return spl_curve_eval(t, n, curve, ptrs);
}

int spl_curve_eval_homogeneous(double t, int n, SplCurve *curve, SplList *out) {
  int rational = curve->rational;
  int dim = curve->dimension;
  if (rational != 0) {
    curve->rational = 0;
    curve->dimension = dim + 1;
  }
  int result = spl_curve_eval_list(t, n, curve, out);
  curve->rational = rational;
  curve->dimension = dim;
  return result;
}

int spl_curve_eval_mapped(double t, int n, SplCurve *curve, SplList *out) {
  if (n < 0) n = 0;
  SplCurveNode *n0 = curve->first_node;
  SplCurveNode *n1 = n0->next;
  double t0 = *n0->knot;
  double t1 = curve->end_node != nullptr ? *curve->end_node->knot : t0;
  if (spl_curve_is_special(curve) != 0) {
    double tt = curve->form == SPL_FORM_POWER_UNIT ? t0 * (1.0 - t) + t * t1 : t;
    int r = spl_curve_eval_list(tt, n, curve, out);
    if (r != 0) return r;
    if (curve->form == SPL_FORM_POWER_UNIT) {
      double f = 1.0;
      SplListItem *item = out->first;
      for (int i = 0; i <= n && item != nullptr; ++i, item = item->next) {
        if (item->data != nullptr) spl_vec_scale(f, static_cast<double *>(item->data),
                                                 static_cast<double *>(item->data),
                                                 curve->dimension);
        f *= t1 - t0;
      }
    }
    return 0;
  }
  (void)n1;
  const int p = curve->degree;
  const int dim = curve->dimension;
  const bool rational = curve->rational != 0;
  const int hw = dim + (rational ? 1 : 0);
  const int nrows = (n > p ? n : p) + 1;
  spl_eval_buffers_reserve(nrows, hw);
  const int s = g_eval_cap_m + 1;
  double *rows = g_eval_rows;
  double span = t1 - t0;
  double x = curve->form == SPL_FORM_POWER_UNIT ? t : (span != 0.0 ? (t - t0) / span : 0.0);
  // Coefficients a0 .. ap on nodes 0 .. p; repeated synthetic division by (s - x) leaves the
  // Taylor coefficients at x: row i = derivative i / i!.
  SplCurveNode *node = curve->first_node;
  for (int j = 0; j <= p; ++j, node = node->next) spl_vec_copy(node->point, rows + j * s, hw);
  const int top = n < p ? n : p;
  for (int i = 0; i <= top; ++i) {
    for (int j = p - 1; j >= i; --j) {
      double *rj = rows + j * s;
      const double *rn = rj + s;
      for (int c = 0; c < hw; ++c) rj[c] += x * rn[c];
    }
  }
  double fact = 1.0;
  for (int i = 1; i <= top; ++i) {
    fact *= i;
    spl_vec_scale(fact, rows + i * s, rows + i * s, hw);
  }
  for (int i = top + 1; i <= n; ++i) spl_vec_zero(rows + i * s, hw);
  if (rational) quotient_rule(n, StridedRows{rows, s}, dim, true);
  double scale = curve->form == SPL_FORM_POWER_UNIT || span == 0.0 ? 1.0 : 1.0 / span;
  double f = 1.0;
  SplListItem *item = out != nullptr ? out->first : nullptr;
  for (int i = 0; i <= n && item != nullptr; ++i, item = item->next) {
    if (item->data != nullptr) spl_vec_scale(f, rows + i * s, static_cast<double *>(item->data), dim);
    f *= scale;
  }
  return 0;
}

int spl_curve_power_d1(double t, SplCurve *curve, double *out) {
  // The point is a work value: on the stack for the common widths, from the heap above.
  spl_detail::Scratch<10> point(curve->dimension + 1);
  SplListItem second{nullptr, nullptr, out};
  SplListItem first{&second, nullptr, point.get()};
  SplList list{2, &first, &second};
  return spl_curve_eval_mapped(t, 1, curve, &list);
}

int spl_curve_eval_bezier(double t, int n, SplCurve *curve, SplList *out) {
  SplCurveNode *k = curve->cursor;
  SplCurveNode *kn = k->next;
  double saved_u = *k->knot;
  double saved_v = *kn->knot;
  if (curve->form == SPL_FORM_BEZIER_UNIT) {
    *k->knot = 0.0;
    *kn->knot = 1.0;
  }
  double u = *k->knot;
  double v = *kn->knot;
  int r = spl_curve_eval_list(t, n, curve, out);
  *k->knot = saved_u;
  *kn->knot = saved_v;
  if (r != 0) return -1;
  return (t >= u && t <= v) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Checked single-curve evaluation: the locate of a one-member composite, its fast path inline.

namespace {

inline int checked_eval(double t, int n, SplCurve *c, double **out) {
  if (c == nullptr) return -1;
  int located = 1;
  SplCurveNode *k = c->cursor;
  SplCurveNode *kn = k != nullptr ? k->next : nullptr;
  bool fast = false;
  if (kn != nullptr && k->knot != kn->knot && c->end_node != nullptr) {
    const double tk = *k->knot;
    const double tn = *kn->knot;
    const double ms = *c->first_node->knot;
    const double me = *c->end_node->knot;
    // One branch on all the comparisons, every value loaded first: at random parameters a
    // branch on the first alone would be mispredicted half the time.
    const int inside = static_cast<int>(tk <= t) + static_cast<int>(t <= tn) +
                       static_cast<int>(ms <= tk) + static_cast<int>(tk < me) +
                       static_cast<int>(ms <= t) + static_cast<int>(t <= me);
    fast = inside == 6;
  }
  if (!fast) {
    // The locate of a one-member composite: wrap on closed curves, then the span.
    if (c->first_node == nullptr) return -1;
    const double S = *c->first_node->knot;
    const double E = c->end_node != nullptr ? *c->end_node->knot : S;
    if (c->closure > 0) spl_wrap_param(S, E, &t);
    spl_detail::curve_locate_span(c, t);
    located = (S <= t && t <= E) ? 1 : 0;
  }
  int e = (c->form == SPL_FORM_POWER || c->form == SPL_FORM_POWER_UNIT ||
           c->form == SPL_FORM_BEZIER_UNIT)
              ? spl_detail::member_eval(t, n, c, out)
              : eval_core(t, n, c, out);
  return e < 0 ? e : located;
}

}  // namespace

int spl_curve_derivs_array_checked(double t, int n, SplCurve *curve, double **out) {
  return checked_eval(t, n, curve, out);
}
int spl_curve_point_checked(double t, SplCurve *curve, double *point) {
  double *out[1] = {point};
  return checked_eval(t, 0, curve, out);
}
int spl_curve_point_d1_checked(double t, SplCurve *curve, double *point, double *d1) {
  double *out[2] = {point, d1};
  return checked_eval(t, 1, curve, out);
}
int spl_curve_point_d2_checked(double t, SplCurve *curve, double *point, double *d1, double *d2) {
  double *out[3] = {point, d1, d2};
  return checked_eval(t, 2, curve, out);
}
int spl_curve_eval_checked(double t, SplCurve *curve, double *point, double *d1, double *d2) {
  double *out[3] = {point, d1, d2};
  return checked_eval(t, spl_detail::eval_order(d1, d2), curve, out);
}
