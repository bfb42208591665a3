// B-spline basis functions with derivatives, for the fitting code, and Taylor sums.

#include "splinelib/spline_library.h"

namespace {

// Ratio whose denominator vanishes only where the numerator's basis function does.
inline double safe_div(double num, double den) { return den != 0.0 ? num / den : 0.0; }

// One level i of the value recursion: N_out from N_in (both over indices 0..i).
template <typename Get, typename Set>
void value_level(const double *U, double x, int i, Get in, Set out) {
  for (int j = i; j >= 0; --j) {
    double value = 0.0;
    if (j > 0) value += safe_div(x - U[j - i], U[j] - U[j - i]) * in(j - 1);
    if (j < i) value += safe_div(U[j + 1] - x, U[j + 1] - U[j + 1 - i]) * in(j);
    out(j, value);
  }
}

template <typename Get, typename Set>
void derivative_level(const double *U, int i, Get in, Set out) {
  for (int j = i; j >= 0; --j) {
    double value = 0.0;
    if (j > 0) value += safe_div(in(j - 1), U[j] - U[j - i]);
    if (j < i) value -= safe_div(in(j), U[j + 1] - U[j + 1 - i]);
    out(j, i * value);
  }
}

}  // namespace

void spl_basis_funs_deriv(const double *U, int p, double x, double *N, int a) {
  for (int j = 0; j <= p; ++j) N[j] = 0.0;
  if (a > p || a < 0) return;
  N[0] = 1.0;
  // Descending j reads N[j - 1] before it is overwritten.
  auto get = [N](int j) { return N[j]; };
  auto set = [N](int j, double v) { N[j] = v; };
  for (int i = 1; i <= p - a; ++i) value_level(U, x, i, get, set);
  for (int i = p - a + 1; i <= p; ++i) derivative_level(U, i, get, set);
}

void spl_basis_funs_all_derivs(const double *U, int p, double x, double **table, int n) {
  if (n < 0) n = 0;
  int b = n < p ? n : p;
  for (int j = 0; j <= p; ++j)
    for (int c = 0; c <= n; ++c) table[j][c] = 0.0;
  table[0][0] = 1.0;
  for (int i = 1; i <= p - b; ++i)
    value_level(U, x, i, [table](int j) { return table[j][0]; },
                [table](int j, double v) { table[j][0] = v; });
  for (int c = 1; c <= b; ++c) {
    int i = p - b + c;
    value_level(U, x, i, [table, c](int j) { return table[j][c - 1]; },
                [table, c](int j, double v) { table[j][c] = v; });
  }
  for (int c = 0; c < b; ++c) {
    for (int i = p - b + c + 1; i <= p; ++i)
      derivative_level(U, i, [table, c](int j) { return table[j][c]; },
                       [table, c](int j, double v) { table[j][c] = v; });
  }
  if (n > p) {
    int shift = n - p;
    for (int j = 0; j <= p; ++j) {
      for (int c = b; c >= 0; --c) table[j][c + shift] = table[j][c];
      for (int c = 0; c < shift; ++c) table[j][c] = 0.0;
    }
  }
}

void spl_taylor_eval_list(double x, SplList *list, int n, double *out, int dimension) {
  if (out == nullptr || dimension < 1) return;
  spl_vec_zero(out, dimension);
  if (list == nullptr) return;
  // Term by term, the factor x^i / i! carried along: the singly linked list is read once in its
  // own order, so neither the order nor the list's length meets a work area, and a list that
  // ends early contributes only the terms it holds.
  double factor = 1.0;
  int i = 0;
  for (SplListItem *item = list->first; item != nullptr && i <= n; item = item->next, ++i) {
    if (i > 0) factor *= x / i;
    spl_vec_scale_add_into(factor, static_cast<const double *>(item->data), out, dimension);
  }
}

double spl_taylor_eval(double x, const double *values, int n) {
  if (values == nullptr || n < 0) return 0.0;
  double out = values[n];
  for (int i = n; i >= 1; --i) out = (x / i) * out + values[i - 1];
  return out;
}
