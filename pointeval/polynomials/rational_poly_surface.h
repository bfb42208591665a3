#pragma once
// RationalPolySurface: a rational surface in two parameters, a BivariatePolyVector3 numerator over
// one common bivariate denominator; the exact form of a rational patch. Fixing one parameter gives
// a RationalPolyCurve. No operation of the surface itself normalises.

#include <cstdio>

#include "pointeval/polynomials/bivariate_poly_vector3.h"
#include "pointeval/polynomials/rational_bivariate_polynomial.h"
#include "runtime/polynomials/rational_poly_curve.h"

class RationalPolySurface {
 public:
  // Shares the given polynomials.
  RationalPolySurface(const BivariatePolyVector3 &numerator_, const BivariatePolynomial &denominator_)
      : numerator(numerator_), denominator(denominator_) {}

  // New surfaces; the operands are unchanged.
  static RationalPolySurface add(const RationalPolySurface &a, const RationalPolySurface &b);
  static RationalPolySurface subtract(const RationalPolySurface &a, const RationalPolySurface &b);
  static RationalPolySurface negate(const RationalPolySurface &a);
  // (N r.n) / (d r.d) and (N r.d) / (d r.n).
  static RationalPolySurface scale(const RationalPolySurface &a, const RationalBivariatePolynomial &r);
  static RationalPolySurface divide(const RationalPolySurface &a, const RationalBivariatePolynomial &r);
  static RationalPolySurface cross(const RationalPolySurface &a, const RationalPolySurface &b);
  // (a.N . b.N) / (a.d b.d), normalised.
  static RationalBivariatePolynomial dot(const RationalPolySurface &a, const RationalPolySurface &b);

  RationalPolySurface &assign(const RationalPolySurface &source) { return *this = source; }
  RationalPolySurface &add_assign(const RationalPolySurface &b);
  RationalPolySurface &subtract_assign(const RationalPolySurface &b);
  RationalPolySurface &multiply_assign(const RationalBivariatePolynomial &r);
  RationalPolySurface &divide_assign(const RationalBivariatePolynomial &r);
  // The quotient rule in s or t; N'/d when d does not depend on the variable.
  RationalPolySurface derivative_s() const;
  RationalPolySurface derivative_t() const;
  // N(s, t) / d(s, t), without a test of d.
  Point3 point(double s, double t) const;
  // The curve in t with s fixed / in s with t fixed.
  RationalPolyCurve substitute_s(double s) const;
  RationalPolyCurve substitute_t(double t) const;
  // The numerator vector, then the denominator. Nothing for a null stream.
  void print(int indent, FILE *stream) const;

  BivariatePolyVector3 numerator;
  BivariatePolynomial denominator;
};
