// Basis functions of one span and their derivatives, with the degree and the order either given
// at run time or fixed at compile time (a template value of at least 0 for the order, above 0
// for the degree), so that the common shapes unroll. One algorithm serves both: the same
// operations in the same order give the same values bit for bit.

#ifndef SPLINELIB_SPL_BASIS_DERIVS_H
#define SPLINELIB_SPL_BASIS_DERIVS_H

#include <utility>

namespace spl_detail {

// Highest degree and derivative order the run-time shape serves.
constexpr int BASIS_MAX_ORDER = 25;

// Basis functions of degree p and their derivatives up to order n at x, over the span's local
// knots U[0 .. 2p - 1] (U[p - 1] <= x <= U[p]); ders[k * (p + 1) + a] is the k-th derivative of
// the a-th basis function of the span. P > 0 fixes p, N >= 0 fixes n.
template <int P, int N>
inline void basis_derivs_shape(const double *U, int p_rt, double x, int n_rt, double *ders) {
  constexpr int M = P > 0 ? P : BASIS_MAX_ORDER;
  const int p = P > 0 ? P : p_rt;
  const int n = N >= 0 ? N : n_rt;
  double ndu[(M + 1) * (M + 1)];
  double left[M + 1], right[M + 1], a[2][M + 1];
  const int s = p + 1;
  ndu[0] = 1.0;
#pragma GCC unroll 8
  for (int j = 1; j <= p; ++j) {
    left[j] = x - U[p - j];
    right[j] = U[p - 1 + j] - x;
    double saved = 0.0;
#pragma GCC unroll 8
    for (int r = 0; r < j; ++r) {
      double den = right[r + 1] + left[j - r];
      ndu[j * s + r] = den;
      double temp = den != 0.0 ? ndu[r * s + j - 1] / den : 0.0;
      ndu[r * s + j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j * s + j] = saved;
  }
#pragma GCC unroll 8
  for (int j = 0; j <= p; ++j) ders[j] = ndu[j * s + p];
#pragma GCC unroll 8
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
#pragma GCC unroll 8
    for (int k = 1; k <= n; ++k) {
      double d = 0.0;
      int rk = r - k, pk = p - k;
      if (r >= k) {
        double den = ndu[(pk + 1) * s + rk];
        a[s2][0] = den != 0.0 ? a[s1][0] / den : 0.0;
        d = a[s2][0] * ndu[rk * s + pk];
      }
      int j1 = rk >= -1 ? 1 : -rk;
      int j2 = (r - 1 <= pk) ? k - 1 : p - r;
#pragma GCC unroll 8
      for (int j = j1; j <= j2; ++j) {
        double den = ndu[(pk + 1) * s + rk + j];
        a[s2][j] = den != 0.0 ? (a[s1][j] - a[s1][j - 1]) / den : 0.0;
        d += a[s2][j] * ndu[(rk + j) * s + pk];
      }
      if (r <= pk) {
        double den = ndu[(pk + 1) * s + r];
        a[s2][k] = den != 0.0 ? -a[s1][k - 1] / den : 0.0;
        d += a[s2][k] * ndu[r * s + pk];
      }
      ders[k * s + r] = d;
      std::swap(s1, s2);
    }
  }
  int r = p;
#pragma GCC unroll 8
  for (int k = 1; k <= n; ++k) {
#pragma GCC unroll 8
    for (int j = 0; j <= p; ++j) ders[k * s + j] *= r;
    r *= (p - k);
  }
}

}  // namespace spl_detail

#endif
