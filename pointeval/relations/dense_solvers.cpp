#include "pointeval/relations/dense_solvers.h"

#include <cmath>
#include <utility>

#include "runtime/settings/tolerance.h"

namespace {

bool is_zero_pivot(double p) { return std::fabs(p) <= g_direction_tolerance; }

// Rows i and j of the n-column matrix and of b exchanged, multipliers included.
template <int N>
void swap_rows(double *a, double *b, int i, int j) {
  for (int k = 0; k < N; ++k) std::swap(a[N * i + k], a[N * j + k]);
  std::swap(b[i], b[j]);
}

// Column k's pivot row among rows k .. N-1: a later row wins only with a strictly larger
// magnitude, so ties keep the upper row and cause no exchange.
template <int N>
int pivot_row(const double *a, int k) {
  int best = k;
  double best_size = std::fabs(a[N * k + k]);
  for (int i = k + 1; i < N; ++i) {
    const double size = std::fabs(a[N * i + k]);
    if (size > best_size) {
      best = i;
      best_size = size;
    }
  }
  return best;
}

// LU with partial pivoting, then forward and back substitution. N is a compile-time size, so
// the loops unroll.
template <int N>
int solve_pivot(double *a, double *b) {
  for (int k = 0; k < N - 1; ++k) {
    const int p = pivot_row<N>(a, k);
    if (p != k) swap_rows<N>(a, b, k, p);
    const double pivot = a[N * k + k];
    if (is_zero_pivot(pivot)) return 0;
    for (int i = k + 1; i < N; ++i) {
      const double m = a[N * i + k] / pivot;
      a[N * i + k] = m;
      for (int j = k + 1; j < N; ++j) a[N * i + j] -= m * a[N * k + j];
    }
  }
  if (is_zero_pivot(a[N * (N - 1) + N - 1])) return 0;
  for (int i = 1; i < N; ++i)
    for (int k = 0; k < i; ++k) b[i] -= a[N * i + k] * b[k];
  for (int i = N - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < N; ++j) s -= a[N * i + j] * b[j];
    b[i] = s / a[N * i + i];
  }
  return 1;
}

}  // namespace

int solve3_pivot(double a[9], double b[3]) { return solve_pivot<3>(a, b); }

int solve4_pivot(double a[16], double b[4]) { return solve_pivot<4>(a, b); }

int solve2_normal(const double a[6], double r[3]) {
  const double AA = a[0] * a[0] + a[2] * a[2] + a[4] * a[4];
  const double BB = a[1] * a[1] + a[3] * a[3] + a[5] * a[5];
  const double AB = a[0] * a[1] + a[2] * a[3] + a[4] * a[5];
  const double Ar = a[0] * r[0] + a[2] * r[1] + a[4] * r[2];
  const double Br = a[1] * r[0] + a[3] * r[1] + a[5] * r[2];
  const double det = AA * BB - AB * AB;
  if (is_zero_pivot(det)) return 0;
  r[0] = (BB * Ar - AB * Br) / det;
  r[1] = (AA * Br - AB * Ar) / det;
  return 1;
}
