// The explicit (height-field) surface over two lists of parameter values.
//
// The surface is the graph z = f(u) + g(v) over the parameter rectangle, with the cubic
// f(u) = a0 + a1 u + a2 u^2 + a3 u^3 and g(v) = b1 v + b2 v^2 + b3 v^3 (the constant lives in f),
// written exactly as one Bezier patch: x = u and y = v, z the polynomial. Each list holds n
// evenly spaced increasing values over its interval; the patch has degree n - 1 in that direction
// and the list values are its control abscissae, since evenly spaced values are the Bezier
// coefficients of the identity. The heights of the net are the blossoms of f and g: for degree
// N over [a, b], the control value k of t^m is the mean of the products of m of the N arguments
// (a repeated N - k times, b repeated k times). A list needs at least four values (degree three
// holds the cubics); max_values bounds the lists and sizes the caller's work array.

#include <cmath>

#include "splinelib/surfaces/spl_surface_internal.h"

using namespace spl_detail;

namespace {

constexpr int SPL_ERR_PARAM_LIST = 4052;
constexpr int MIN_LIST_VALUES = 4;
constexpr int POLY_TERMS = 4;
// Relative departure from even spacing that a list may show (rounding of the filled values).
constexpr double SPACING_TOLERANCE = 1.0e-9;

// Reads a list of at most max values into out; the count, or -1 when it is longer, shorter
// than the minimum, not finite or not evenly increasing.
int read_list(const SplListItem *first, int max, double *out) {
  int n = 0;
  for (const SplListItem *item = first; item != nullptr; item = item->next) {
    if (n >= max || item->data == nullptr) return -1;
    const double x = *static_cast<const double *>(item->data);
    if (!std::isfinite(x)) return -1;
    out[n++] = x;
  }
  if (n < MIN_LIST_VALUES || !(out[n - 1] > out[0])) return -1;
  const double step = (out[n - 1] - out[0]) / (n - 1);
  for (int i = 0; i < n; ++i)
    if (std::fabs(out[i] - (out[0] + i * step)) > SPACING_TOLERANCE * (out[n - 1] - out[0]))
      return -1;
  return n;
}

// Bezier coefficient k of degree N over [a, b] of the polynomial c[0] + c[1] t + ... + c[3] t^3.
double blossom_value(const double c[POLY_TERMS], int N, int k, double a, double b) {
  double value = c[0];
  for (int m = 1; m < POLY_TERMS; ++m) {
    if (c[m] == 0.0) continue;
    // Elementary symmetric sum of degree m of (a x (N - k), b x k), over C(N, m).
    double e = 0.0;
    for (int i = 0; i <= m; ++i)
      e += spl_binomial(N - k, i) * spl_binomial(k, m - i) * std::pow(a, i) * std::pow(b, m - i);
    value += c[m] * e / spl_binomial(N, m);
  }
  return value;
}

}  // namespace

SplSurface *spl_surf_from_param_lists(const double u_poly[4], const SplListItem *u_values,
                                      const SplListItem *v_values, const double v_poly[3],
                                      int max_values, double *work, int *status) {
  if (u_poly == nullptr || v_poly == nullptr || work == nullptr || max_values < MIN_LIST_VALUES ||
      max_values >= SPL_BINOMIAL_ROWS) {
    spl_report_error(SPL_ERR_PARAM_LIST, 1, SPL_CAT_DEGENERATE, 1, status);
    return nullptr;
  }
  for (int m = 0; m < 4; ++m)
    if (!std::isfinite(u_poly[m]) || (m < 3 && !std::isfinite(v_poly[m]))) {
      spl_report_error(SPL_ERR_PARAM_LIST, 1, SPL_CAT_DEGENERATE, 1, status);
      return nullptr;
    }
  Scratch<64> us(max_values);
  Scratch<64> vs(max_values);
  const int nu = read_list(u_values, max_values, us.get());
  const int nv = nu < 0 ? -1 : read_list(v_values, max_values, vs.get());
  if (nu < 0 || nv < 0) {
    spl_report_error(SPL_ERR_PARAM_LIST, 1, SPL_CAT_DEGENERATE, 1, status);
    return nullptr;
  }
  const double f[POLY_TERMS] = {u_poly[0], u_poly[1], u_poly[2], u_poly[3]};
  const double g[POLY_TERMS] = {0.0, v_poly[0], v_poly[1], v_poly[2]};
  const double u0 = us[0], u1 = us[nu - 1], v0 = vs[0], v1 = vs[nv - 1];
  // The Bezier values of f + g are the sums of those of f and g (g is constant along u and f
  // along v, and a constant's coefficients are the constant).
  for (int i = 0; i < nu; ++i) {
    const double fz = blossom_value(f, nu - 1, i, u0, u1);
    for (int j = 0; j < nv; ++j) {
      double *p = work + (i * nv + j) * 3;
      p[0] = us[i];
      p[1] = vs[j];
      p[2] = fz + blossom_value(g, nv - 1, j, v0, v1);
    }
  }
  const double u_range[2] = {u0, u1};
  const double v_range[2] = {v0, v1};
  SplSurface *s = spl_surf_from_arrays(3, SPL_FORM_GENERAL, nu - 1, nv - 1, 1, 1, 1, 1, 0, 0, work,
                                       u_range, v_range);
  if (s == nullptr) spl_report_error(SPL_ERR_PARAM_LIST, 1, SPL_CAT_DEGENERATE, 1, status);
  return s;
}
