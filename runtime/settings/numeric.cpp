#include "runtime/settings/numeric.h"

#include <numbers>

#include "runtime/settings/tolerance.h"

int *refcount_cell_new() { return new int(1); }

double binomial(int n, int k) {
  if (n / 2 < k) k = n - k;
  if (k <= 0) return 1.0;
  double product = 1.0;
  for (int i = 0; i < k; ++i) product *= static_cast<double>(n - i);
  for (int i = 2; i <= k; ++i) product /= static_cast<double>(i);
  return product;
}

void swap_bytes(void *a, void *b, int n) {
  auto *pa = static_cast<unsigned char *>(a);
  auto *pb = static_cast<unsigned char *>(b);
  for (int i = 0; i < n; ++i) {
    unsigned char t = pa[i];
    pa[i] = pb[i];
    pb[i] = t;
  }
}

int compare_ints(const int *a, const int *b) {
  if (*a < *b) return -1;
  if (*a > *b) return 1;
  return 0;
}

int compare_doubles_tol(const double *a, const double *b) {
  if (approx_equal(*a, *b, g_resolution)) return 0;
  return *a > *b ? 1 : -1;
}

namespace {

// The series terms fall at least like k^(2j) / j; this bounds the loop for k close to 1, where
// the terms fall slowly, so that a degenerate ellipse cannot keep it running.
constexpr int ELLIPSE_SERIES_MAX_TERMS = 100000;

}  // namespace

double ellipse_integral(double phi, double k) {
  // E(phi, k) = phi - sum_j c_j k^(2j) I_(2j)(phi), with I_n the integral of sin^n from 0 to phi
  // and c_1 = 1/2, c_(j+1) = c_j (2j - 1) / (2j + 2); I_n = ((n-1) I_(n-2) - sin^(n-1) cos) / n.
  const double s = std::sin(phi);
  const double c = std::cos(phi);
  const double k2 = k * k;
  double sum = phi;
  double integral = phi / 2.0 - std::sin(2.0 * phi) / 4.0;  // I_2
  double sin_power = s;                                      // sin^(n-1) for n = 2
  double coefficient = k2 / 2.0;                             // c_1 k^2
  for (int j = 1; j <= ELLIPSE_SERIES_MAX_TERMS; ++j) {
    const int n = 2 * j;
    const double term = coefficient * integral;
    sum -= term;
    if (std::fabs(term) <= g_resolution) break;
    // Step to n + 2.
    sin_power *= s * s;
    integral = ((n + 1) * integral - sin_power * c) / (n + 2);
    coefficient *= k2 * (n - 1) / (n + 2);
  }
  return sum;
}

double ellipse_arc_length(double a, double b, double c, double d) {
  const double k = std::sqrt(1.0 - b * b);
  const double quarter = std::numbers::pi / 2.0;
  return a * (ellipse_integral(quarter - c, k) - ellipse_integral(quarter - d, k));
}
