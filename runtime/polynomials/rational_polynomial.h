#pragma once
// RationalPolynomial: a quotient N/D of two polynomials, the function whose zeros the algebraic
// intersectors look for. The constructor, and so every operation that returns a new quotient,
// scales both so that the denominator's largest coefficient is 1 in magnitude (keeping its
// sign), which puts the root finders' tolerance tests on a fixed scale; the in-place products
// and quotients do not.

#include <cstdio>

#include "runtime/polynomials/polynomial.h"

struct PolyRoot;

class RationalPolynomial {
 public:
  // N/D normalised: both divided by the largest |coefficient| of D when that exceeds
  // POLY_NORMALISE_THRESHOLD.
  RationalPolynomial(const Polynomial &n, const Polynomial &d);

  // In place: the sum and difference normalised; the product and quotient not.
  RationalPolynomial &add_assign(const RationalPolynomial &b);
  RationalPolynomial &subtract_assign(const RationalPolynomial &b);
  RationalPolynomial &multiply_assign(const RationalPolynomial &b);
  RationalPolynomial &divide_assign(const RationalPolynomial &b);
  // (N' D - N D') / (D D), normalised.
  RationalPolynomial derivative() const;
  // N(t) / D(t), without a test of D.
  double evaluate(double t) const { return numerator.evaluate(t) / denominator.evaluate(t); }
  // The numerator, POLY_PRINT_QUOTIENT, the denominator. Nothing for a null stream.
  void print(FILE *stream) const;

  // The zeros in [lo, hi] except the poles, ascending, in a new array (delete[]) that *roots
  // receives, or null; returns their count. A factor common to both (a zero of the same order of
  // each at a pole) is divided out first. Defined with the root finders.
  int real_roots(double lo, double hi, double tol, PolyRoot **roots) const;

  Polynomial numerator;
  Polynomial denominator;
};

// a/b normalised.
RationalPolynomial poly_divide(const Polynomial &a, const Polynomial &b);
RationalPolynomial rational_add(const RationalPolynomial &a, const RationalPolynomial &b);
RationalPolynomial rational_subtract(const RationalPolynomial &a, const RationalPolynomial &b);
RationalPolynomial rational_negate(const RationalPolynomial &a);
RationalPolynomial rational_multiply(const RationalPolynomial &a, const RationalPolynomial &b);
RationalPolynomial rational_divide(const RationalPolynomial &a, const RationalPolynomial &b);
