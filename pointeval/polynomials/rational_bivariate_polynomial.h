#pragma once
// RationalBivariatePolynomial: a quotient n/d of two bivariate polynomials. The constructor, and so
// every operation that returns a new quotient, divides both parts by the largest magnitude m among
// the denominator's coefficients below the top one of each coefficient polynomial in t, when m
// exceeds POLY_NORMALISE_THRESHOLD; the in-place products and quotients do not.

#include <cstdio>

#include "pointeval/polynomials/bivariate_polynomial.h"

class RationalBivariatePolynomial {
 public:
  // n/d normalised.
  RationalBivariatePolynomial(const BivariatePolynomial &n, const BivariatePolynomial &d);

  // New quotients, normalised; the operands are unchanged.
  static RationalBivariatePolynomial add(const RationalBivariatePolynomial &a, const RationalBivariatePolynomial &b);
  static RationalBivariatePolynomial subtract(const RationalBivariatePolynomial &a,
                                              const RationalBivariatePolynomial &b);
  static RationalBivariatePolynomial negate(const RationalBivariatePolynomial &a);
  static RationalBivariatePolynomial multiply(const RationalBivariatePolynomial &a,
                                              const RationalBivariatePolynomial &b);
  static RationalBivariatePolynomial divide(const RationalBivariatePolynomial &a,
                                            const RationalBivariatePolynomial &b);

  // In place: the sum and difference normalised; the product and quotient not.
  RationalBivariatePolynomial &add_assign(const RationalBivariatePolynomial &b);
  RationalBivariatePolynomial &subtract_assign(const RationalBivariatePolynomial &b);
  RationalBivariatePolynomial &multiply_assign(const RationalBivariatePolynomial &b);
  RationalBivariatePolynomial &divide_assign(const RationalBivariatePolynomial &b);
  // The quotient rule in s or t into out, normalised; n'/d when d does not depend on the variable.
  RationalBivariatePolynomial &derivative_s(RationalBivariatePolynomial &out) const;
  RationalBivariatePolynomial &derivative_t(RationalBivariatePolynomial &out) const;
  // n(s, t) / d(s, t), without a test of d.
  double evaluate(double s, double t) const { return numerator.evaluate(s, t) / denominator.evaluate(s, t); }
  // The numerator, a separating line, the denominator. Nothing for a null stream.
  void print(int indent, FILE *stream) const;

  BivariatePolynomial numerator;
  BivariatePolynomial denominator;
};
