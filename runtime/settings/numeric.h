#pragma once
// Small numeric helpers shared by the value types and containers: tolerant comparisons, three-way
// compares for sorting, the share cell of copy-sharing handles, a binomial coefficient, byte
// exchange and the ellipse arc-length series. None of them keeps state.

#include <cmath>
#include <cstddef>
#include <cstring>

inline int max_int(int a, int b) { return a > b ? a : b; }
inline double max_double(double a, double b) { return a >= b ? a : b; }

// 1 when |a - b| < tol (strictly); also 1 when the difference is not a number.
inline int approx_equal(double a, double b, double tol) {
  double d = std::fabs(a - b);
  return (std::isnan(d) || d < tol) ? 1 : 0;
}

// 1 when a < b or |b - a| < tol.
inline int approx_le(double a, double b, double tol) {
  return (a < b || std::fabs(b - a) < tol) ? 1 : 0;
}

inline double square(double x) { return x * x; }

// -1 when x < lo, 1 when x > hi, else 0.
inline int range_compare(int lo, int x, int hi) {
  if (x < lo) return -1;
  if (x > hi) return 1;
  return 0;
}

// A new heap cell holding 1: the share count of a HomogeneousPoint or GenericArray storage. The
// caller frees it with delete when the count drops to 0.
int *refcount_cell_new();

// n over k, formed as the falling product divided by 2, 3, ..., k; 1 when k <= 0.
double binomial(int n, int k);

inline void copy_doubles(double *target, const double *source, int n) {
  if (n > 0) std::memmove(target, source, static_cast<size_t>(n) * sizeof(double));
}

// Exchanges n bytes between a and b (which must not overlap partially).
void swap_bytes(void *a, void *b, int n);

// Ascending order of the C library sort.
int compare_ints(const int *a, const int *b);
// 0 when the two differ by less than g_resolution, else the sign of a - b.
int compare_doubles_tol(const double *a, const double *b);

// Constructs in caller-provided memory: returns p.
inline void *placement_new(size_t, void *p) { return p; }

// Length of the arc from parameter c to d of the ellipse (a cos t, a b sin t), 0 <= b <= 1.
double ellipse_arc_length(double a, double b, double c, double d);
// Incomplete elliptic integral of the second kind E(phi, k), summed as a series.
double ellipse_integral(double phi, double k);
