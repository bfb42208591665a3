#pragma once
// RationalPolyCurve: a rational parametric curve, a PolyVector3 numerator over one common
// polynomial denominator. Lines are written as polynomial curves of degree 1 and ellipse pieces as
// rational curves of degree 2 for the algebraic intersectors. No operation normalises.

#include <cstdio>

#include "runtime/polynomials/poly_vector3.h"
#include "runtime/polynomials/rational_polynomial.h"

class RationalPolyCurve {
 public:
  // Shares the given polynomials.
  RationalPolyCurve(const PolyVector3 &numerator_, const Polynomial &denominator_)
      : numerator(numerator_), denominator(denominator_) {}

  RationalPolyCurve &assign(const RationalPolyCurve &source) { return *this = source; }
  RationalPolyCurve &add_assign(const RationalPolyCurve &b);
  RationalPolyCurve &subtract_assign(const RationalPolyCurve &b);
  // P times N and D times the denominator of r, in place.
  RationalPolyCurve &multiply_assign(const RationalPolynomial &r);
  // P times the denominator of r and D times N, in place.
  RationalPolyCurve &divide_assign(const RationalPolynomial &r);
  // (P' D - P D') / (D D).
  RationalPolyCurve derivative() const;
  // P(t) / D(t), without a test of D: callers evaluate at zeros the root finders return, which
  // exclude poles.
  Point3 evaluate(double t) const;
  // The numerator vector, POLY_PRINT_QUOTIENT, the denominator. Nothing for a null stream.
  void print(FILE *stream) const;

  PolyVector3 numerator;
  Polynomial denominator;
};

RationalPolyCurve polycurve_add(const RationalPolyCurve &a, const RationalPolyCurve &b);
RationalPolyCurve polycurve_subtract(const RationalPolyCurve &a, const RationalPolyCurve &b);
RationalPolyCurve polycurve_negate(const RationalPolyCurve &a);
// (N P) / (D D1) for r = N/D.
RationalPolyCurve polycurve_multiply(const RationalPolynomial &r, const RationalPolyCurve &c);
// (P D) / (D1 N) for r = N/D.
RationalPolyCurve polycurve_divide(const RationalPolyCurve &c, const RationalPolynomial &r);
RationalPolyCurve polycurve_cross(const RationalPolyCurve &a, const RationalPolyCurve &b);
// (P1 . P2) / (D1 D2), normalised.
RationalPolynomial polycurve_dot(const RationalPolyCurve &a, const RationalPolyCurve &b);
