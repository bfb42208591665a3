// Curve evaluation at the cursor's span: the de Boor scheme run from the nearer end of the span,
// derivatives from the de Boor triangle, the quotient rule for rational curves, and the
// power-basis and Bezier single-span forms.

#include <cmath>

#include "splinelib/spl_internal.h"

using spl_detail::curve_width;

namespace {

// Process-wide work buffers: rows of de Boor points and derivatives, the output pointers of list
// evaluation and the knot window.
double *g_eval_rows = nullptr;
// Holds one output pointer per derivative order, so its length follows g_eval_cap_n and not the
// row width.
double **g_eval_row_ptrs = nullptr;
double *g_eval_window = nullptr;
// The capacities are the largest row index and row width that fit. The block therefore has
// g_eval_cap_n + 1 rows of g_eval_cap_m + 1 doubles, and g_eval_cap_m + 1 is the row stride.
int g_eval_cap_n = 0;
int g_eval_cap_m = 0;
int g_eval_registered = 0;

constexpr int EVAL_MIN_ROWS = 6;
constexpr int EVAL_MIN_WIDTH = 4;

// The size passed when freeing is computed here again from the capacities, so allocation and
// release must keep using the same formula. For n = 6 and m = 4 it gives 8 * 7 * 5 = 280 bytes.
int rows_bytes(int n, int m) { return 8 * (n + 1) * (m + 1); }

// The de Boor triangle and its derivative rows over HW stored values per row (HW = 0: the
// width is the run-time argument hw). Row stride s.
template <int HW>
void deboor(double t, int p, int nd, double *rows, int s, const double *W, int hw_runtime) {
  const int hw = HW > 0 ? HW : hw_runtime;
  // W is addressed from W(0): W[m] for m = 1 - p .. p.
  for (int r = 1; r <= p; ++r) {
    // Ascending j lets the triangle run in place: row j + 1 still holds the previous level when
    // row j reads it. Row j is last written at r = p - j, so row 0 ends as the curve point and the
    // rows above keep the intermediate points that the derivative pass needs.
    for (int j = 0; j <= p - r; ++j) {
      double a = W[j + r - p];
      double b = W[j + 1];
      double d = b - a;
      // Coinciding knots would divide by zero; alpha = 1 then simply takes the upper row.
      double alpha = std::fabs(d) > g_spl_tol_numeric ? (t - a) / d : 1.0;
      double beta = 1.0 - alpha;
      double *r0 = rows + j * s;
      const double *r1 = r0 + s;
      for (int c = 0; c < hw; ++c) r0[c] = beta * r0[c] + alpha * r1[c];
    }
  }
  // Pass i turns rows i .. nd into differences of order i, after which row i is final. The factors
  // multiply up to p (p - 1) ... (p - i + 1), so nd must not exceed p.
  for (int i = 1; i <= nd; ++i) {
    double order = p - i + 1;
    // Descending r keeps row r - 1 at the previous order until row r has used it.
    for (int r = nd; r >= i; --r) {
      double d = W[r - i + 1] - t;
      // The divisor is a knot's distance from t. The caller orders the window so that W[1] is the
      // span end farther from t, which keeps this distance at half the span or more for t inside
      // the span.
      double f = std::fabs(d) <= g_spl_tol_numeric ? 0.0 : order / d;
      double *rr = rows + r * s;
      const double *rp = rr - s;
      for (int c = 0; c < hw; ++c) rr[c] = (rr[c] - rp[c]) * f;
    }
  }
}

// Widths 1 to 4 get instances whose inner loops have a constant count; other widths use the
// run-time one. The arithmetic is the same.
void deboor_dispatch(double t, int p, int nd, double *rows, int s, const double *W, int hw) {
  switch (hw) {
    case 1: deboor<1>(t, p, nd, rows, s, W, hw); break;
    case 2: deboor<2>(t, p, nd, rows, s, W, hw); break;
    case 3: deboor<3>(t, p, nd, rows, s, W, hw); break;
    case 4: deboor<4>(t, p, nd, rows, s, W, hw); break;
    default: deboor<0>(t, p, nd, rows, s, W, hw); break;
  }
}

// Quotient rule on rows of stride s: plain derivatives in place. 0, or -1 for a zero weight.
int quotient_rule(int n, double *rows, int s, int dim, bool exact_zero_only) {
  double w0 = rows[dim];
  // In exact mode only a weight of exactly zero fails, before any row is changed. In tolerant mode
  // a tiny weight leaves the rows undivided and the result is still 0.
  if (exact_zero_only ? w0 == 0.0 : std::fabs(w0) < g_spl_tol_numeric) {
    if (exact_zero_only) return -1;
  } else {
    double inv = 1.0 / w0;
    for (int c = 0; c < dim; ++c) rows[c] *= inv;
  }
  bool divide = !(std::fabs(w0) < g_spl_tol_numeric && !exact_zero_only);
  for (int i = 1; i <= n; ++i) {
    double *ri = rows + i * s;
    // Solves the Leibniz expansion of (w x) for the i-th derivative of x. Rows below i are already
    // plain derivatives, so i must ascend, and the weight column stays untouched. With w = 2, w' =
    // 1, w x = 6 and (w x)' = 5: x = 3 and x' = (5 - 1 * 3) / 2 = 1.
    for (int j = 1; j <= i; ++j) {
      double f = spl_binomial(i, j) * rows[j * s + dim];
      const double *rk = rows + (i - j) * s;
      for (int c = 0; c < dim; ++c) ri[c] -= f * rk[c];
    }
    if (divide) {
      double inv = 1.0 / w0;
      for (int c = 0; c < dim; ++c) ri[c] *= inv;
    }
  }
  return 0;
}

}  // namespace

// Runs at exit and also on every growth. The blocks are freed before the capacities are cleared
// because their sizes are computed from them.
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

// Contents are not carried over when the buffers grow, and earlier pointers into them become
// invalid, so callers must fetch the globals after this call.
int spl_eval_buffers_reserve(int n, int m) {
  if (n <= g_eval_cap_n && m <= g_eval_cap_m && g_eval_rows != nullptr) return 0;
  if (g_eval_registered == 0) {
    spl_at_exit(spl_eval_buffers_release);
    g_eval_registered = 1;
  }
  // Grow to cover both the old and the new request, so that alternating shapes settle.
  int new_n = n > EVAL_MIN_ROWS ? n : EVAL_MIN_ROWS;
  int new_m = m > EVAL_MIN_WIDTH ? m : EVAL_MIN_WIDTH;
  // A request of (10, 2) followed by (3, 6) ends at (10, 6), after which both shapes take the
  // early return.
  if (g_eval_cap_n > new_n) new_n = g_eval_cap_n;
  if (g_eval_cap_m > new_m) new_m = g_eval_cap_m;
  // The release clears the registration flag; restoring it keeps the exit hook from being
  // registered again at each growth.
  int registered = g_eval_registered;
  spl_eval_buffers_release();
  g_eval_registered = registered;
  g_eval_rows = static_cast<double *>(spl_alloc(rows_bytes(new_n, new_m)));
  g_eval_cap_n = new_n;
  g_eval_cap_m = new_m;
  g_eval_row_ptrs =
      static_cast<double **>(spl_alloc(static_cast<int>(sizeof(double *)) * (new_n + 1)));
  // A span of degree p needs the 2p knots W(1 - p) .. W(p).
  g_eval_window = spl_alloc_doubles(2 * new_n);
  return 0;
}

// The same quotient rule for rows held in separate arrays. Each of rows[0 .. n] must be non-null
// and hold dimension + 1 doubles with the weight last; -1 for a zero weight leaves them unchanged.
int spl_rational_derivs(int n, double **rows, int dimension) {
  double w0 = rows[0][dimension];
  if (w0 == 0.0) return -1;
  double inv = 1.0 / w0;
  for (int c = 0; c < dimension; ++c) rows[0][c] *= inv;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) {
      double f = spl_binomial(i, j) * rows[j][dimension];
      for (int c = 0; c < dimension; ++c) rows[i][c] -= f * rows[i - j][c];
    }
    for (int c = 0; c < dimension; ++c) rows[i][c] *= inv;
  }
  return 0;
}

// Evaluates the span at the cursor without moving it, so the caller must locate t first; a t
// outside the span extrapolates that span's polynomial. out needs n + 1 entries, where null skips
// an order. Returns 0, -3 for a special curve, or -1 for a missing or empty span or a zero weight;
// on failure out is not written.
int spl_curve_eval(double t, int n, SplCurve *curve, double **out) {
  if (spl_curve_is_special(curve) != 0) return -3;
  if (n < 0) n = 0;
  const int p = curve->degree;
  const int dim = curve->dimension;
  const bool rational = curve->rational != 0;
  const int hw = dim + (rational ? 1 : 0);
  const int nrows = n > p ? n : p;
  if (nrows > g_eval_cap_n || hw + 1 > g_eval_cap_m + 1 || g_eval_rows == nullptr)
    spl_eval_buffers_reserve(nrows, hw);
  // The stride comes from the allocated width, not from hw, and is read only after a possible
  // growth.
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
    // Steps back to node k + 1 - p, the first knot of the window, so the chain must have p - 1
    // nodes before the cursor and p after it.
    SplCurveNode *node = k;
    for (int m = 1; m < p; ++m) node = node->prev;
    // At t = v the unmirrored order would make W[1] - t zero and lose the derivatives. Mirrored,
    // W[1] is u: for the span [0, 1] and t = 1 the divisor is -1, and its sign makes up for the
    // reversed points.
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
      // The points are reversed to match the mirrored knots: node k goes to row p and node k + p
      // to row 0.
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

  // Orders above the degree vanish for a polynomial. For a rational curve only the homogeneous
  // rows vanish; the quotient rule still needs them as zeros, since the plain derivatives can be
  // non-zero.
  if (n > p) {
    if (rational) {
      for (int i = p + 1; i <= n; ++i) spl_vec_zero(rows + i * s, hw);
    } else {
      for (int i = p + 1; i <= n; ++i)
        if (out[i] != nullptr) spl_vec_zero(out[i], dim);
    }
  }
  if (rational && quotient_rule(n, rows, s, dim, true) != 0) return -1;
  const int last = rational ? n : (n < p ? n : p);
  for (int i = 0; i <= last; ++i)
    if (out[i] != nullptr) spl_vec_copy(rows + i * s, out[i], dim);
  return 0;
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

namespace {

// Gathers the data arrays of the first n + 1 items into the shared pointer buffer.
double **list_outputs(SplList *list, int n) {
  if (n + 1 > g_eval_cap_n + 1 || g_eval_row_ptrs == nullptr) spl_eval_buffers_reserve(n, 4);
  SplListItem *item = list != nullptr ? list->first : nullptr;
  // A list with fewer than n + 1 items is padded with null pointers, so the missing orders are
  // skipped.
  for (int i = 0; i <= n; ++i) {
    g_eval_row_ptrs[i] = item != nullptr ? static_cast<double *>(item->data) : nullptr;
    if (item != nullptr) item = item->next;
  }
  return g_eval_row_ptrs;
}

// The pointer buffer is shared: copy it so that a nested evaluation does not overwrite it.
constexpr int LIST_STACK_OUTPUTS = 16;

}  // namespace

// Item i of the list receives derivative i, and its data must hold dimension doubles. Orders below
// LIST_STACK_OUTPUTS use an array on the stack instead of the shared pointer buffer.
int spl_curve_eval_list(double t, int n, SplCurve *curve, SplList *out) {
  if (n < 0) n = 0;
  if (n >= LIST_STACK_OUTPUTS) {
    double **ptrs = list_outputs(out, n);
    return spl_curve_eval(t, n, curve, ptrs);
  }
  double *ptrs[LIST_STACK_OUTPUTS];
  SplListItem *item = out != nullptr ? out->first : nullptr;
  for (int i = 0; i <= n; ++i) {
    ptrs[i] = item != nullptr ? static_cast<double *>(item->data) : nullptr;
    if (item != nullptr) item = item->next;
  }
  return spl_curve_eval(t, n, curve, ptrs);
}

// Presents the curve as a plain one with the weight as an extra coordinate, so stored values are
// blended as they are and no quotient rule runs. Each output needs dim + 1 doubles for a rational
// curve. The curve's fields are altered during the call and put back whatever the result code.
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
    // The unit form maps t from [0, 1] onto the knot range: with t0 = 2, t1 = 6 and t = 0.25 it
    // evaluates at 3. By the chain rule derivative i is then scaled by 4 to the power i.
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
  // Coefficients 1, 2, 3 at x = 2: the first pass gives row 1 = 2 + 2 * 3 = 8 and row 0 = 1 + 2 *
  // 8 = 17, the value. The second gives row 1 = 8 + 2 * 3 = 14, the first derivative. Row 2 stays
  // 3 and becomes 6 after the factorial.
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
  if (rational) quotient_rule(n, rows, s, dim, false);
  // The rows are derivatives in x. Unless the form is the unit one, derivative i is divided by the
  // span to the power i: over a span of 4, a second derivative of 6 becomes 6 / 16 = 0.375.
  double scale = curve->form == SPL_FORM_POWER_UNIT || span == 0.0 ? 1.0 : 1.0 / span;
  double f = 1.0;
  SplListItem *item = out != nullptr ? out->first : nullptr;
  for (int i = 0; i <= n && item != nullptr; ++i, item = item->next) {
    if (item->data != nullptr) spl_vec_scale(f, rows + i * s, static_cast<double *>(item->data), dim);
    f *= scale;
  }
  return 0;
}

// Builds a two-item list on the stack so that the point lands in a scratch array and only the
// first derivative reaches out. The size check keeps the point within that array.
int spl_curve_power_d1(double t, SplCurve *curve, double *out) {
  double point[16];
  if (curve->dimension + 1 > 16) return -1;
  SplListItem second{nullptr, nullptr, out};
  SplListItem first{&second, nullptr, point};
  SplList list{2, &first, &second};
  return spl_curve_eval_mapped(t, 1, curve, &list);
}

// Returns 1 when t lies in the cursor's span, 0 when it lies outside (the outputs are still
// filled, by extrapolation), and -1 for any failed evaluation. For the unit form the two span
// knots are set to 0 and 1 during the call, so t and the derivatives refer to [0, 1]; nodes
// sharing those knot pointers see the change until the values are restored.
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
