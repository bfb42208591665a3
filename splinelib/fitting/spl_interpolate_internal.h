#pragma once
// Shared pieces of the interpolation and fitting routines: data checks, the knot table of a
// curve, and the tridiagonal collocation solves.

#include "splinelib/core/spl_span_work.h"

namespace spl_detail {

// Data points that are not finite numbers.
constexpr int SPL_ERR_BAD_DATA = 1360;

bool plist_finite(const SplPointList *list);
bool plist_has_duplicates(const SplPointList *list);
// Reports SPL_ERR_BAD_DATA (category 904) and returns 0.
int report_bad_data(int *status);

// The stored knots of a curve in one array, node 1 - p first; at(k) addresses the window
// t(k + 1 - p) .. t(k + p) of the span starting at node k, as the basis routines read it.
class KnotTable {
 public:
  explicit KnotTable(const SplCurve *curve);
  ~KnotTable();
  KnotTable(const KnotTable &) = delete;
  KnotTable &operator=(const KnotTable &) = delete;
  const double *at(int k) const { return data_ + k + offset_; }
  double value(int k) const { return data_[k + offset_]; }

 private:
  int count_;
  double *data_;
  int offset_;
};

// Derivative at x[0] of the polynomial through (x[k], p[k]), k < m (any order of the x).
void lagrange_end_derivative(const double *x, const double *const *p, int m, double *out, int dim);
// Solves in place (rhs: n rows of dim values); 0 when a pivot vanishes.
int tridiagonal_solve(double *sub, double *diag, double *super, double *rhs, int n, int dim);
// The same with corner entries sub[0] (row 0, last column) and super[n - 1] (last row, column 0).
int cyclic_tridiagonal_solve(double *sub, double *diag, double *super, double *rhs, int n, int dim);
// Interior control points of a clamped cubic through data[1 .. n - 1] at its knots.
int cubic_interior_solve(SplCurve *curve, const double *const *data, bool start_fixed,
                         bool end_fixed);
// Control points of a periodic cubic through data[0 .. n - 1] at its knots t(0) .. t(n - 1).
int periodic_solve(SplCurve *curve, const double *const *data);

}  // namespace spl_detail
