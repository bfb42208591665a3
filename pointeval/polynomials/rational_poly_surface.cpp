/*
 * Operations on surfaces given by a vector of three polynomials in s and t over one common
 * denominator. Arithmetic works on the numerator vector and the denominator separately, bringing
 * operands to the product of their denominators where they must be added. Both derivatives go
 * through quotient_rule, point divides only after evaluating each part, and fixing one parameter
 * turns the surface into a rational curve in the other.
 */
#include "pointeval/polynomials/rational_poly_surface.h"

namespace {

using Vec = BivariatePolyVector3;

// The quotient rule with the partial derivatives dN of the numerator and dd of the denominator.
RationalPolySurface quotient_rule(const RationalPolySurface &r, const Vec &dN, const BivariatePolynomial &dd) {
  // When the denominator does not depend on the variable, dN over the unchanged denominator is
  // already the derivative, and squaring the denominator would only raise its degree.
  if (dd.equals_constant(0.0)) return RationalPolySurface(dN, r.denominator);
  return RationalPolySurface(Vec::subtract(Vec::scale(dN, r.denominator), Vec::scale(r.numerator, dd)),
                             bipoly_multiply(r.denominator, r.denominator));
}

}  // namespace

RationalPolySurface RationalPolySurface::add(const RationalPolySurface &a, const RationalPolySurface &b) {
  // Each numerator is multiplied by the other surface's denominator before adding: A/p + B/q
  // becomes (A q + B p) / (p q), with nothing cancelled even when p and q are equal.
  return RationalPolySurface(Vec::add(Vec::scale(a.numerator, b.denominator), Vec::scale(b.numerator, a.denominator)),
                             bipoly_multiply(a.denominator, b.denominator));
}

RationalPolySurface RationalPolySurface::subtract(const RationalPolySurface &a, const RationalPolySurface &b) {
  return RationalPolySurface(
      Vec::subtract(Vec::scale(a.numerator, b.denominator), Vec::scale(b.numerator, a.denominator)),
      bipoly_multiply(a.denominator, b.denominator));
}

RationalPolySurface RationalPolySurface::negate(const RationalPolySurface &a) {
  return RationalPolySurface(Vec::negate(a.numerator), a.denominator);
}

RationalPolySurface RationalPolySurface::scale(const RationalPolySurface &a, const RationalBivariatePolynomial &r) {
  return RationalPolySurface(Vec::scale(a.numerator, r.numerator), bipoly_multiply(a.denominator, r.denominator));
}

RationalPolySurface RationalPolySurface::divide(const RationalPolySurface &a, const RationalBivariatePolynomial &r) {
  // Dividing by r swaps the roles its parts have in scale: its numerator joins the denominator, so
  // it must not be the zero polynomial.
  return RationalPolySurface(Vec::scale(a.numerator, r.denominator), bipoly_multiply(a.denominator, r.numerator));
}

RationalPolySurface RationalPolySurface::cross(const RationalPolySurface &a, const RationalPolySurface &b) {
  // A cross product is linear in each operand, so the denominators factor out: A/p x B/q = (A x B)
  // / (p q).
  return RationalPolySurface(Vec::cross(a.numerator, b.numerator), bipoly_multiply(a.denominator, b.denominator));
}

RationalBivariatePolynomial RationalPolySurface::dot(const RationalPolySurface &a, const RationalPolySurface &b) {
  // The denominators factor out as in cross, but the result is a scalar quotient, whose
  // constructor may rescale both parts.
  return RationalBivariatePolynomial(Vec::dot(a.numerator, b.numerator),
                                     bipoly_multiply(a.denominator, b.denominator));
}

RationalPolySurface &RationalPolySurface::add_assign(const RationalPolySurface &b) { return *this = add(*this, b); }

RationalPolySurface &RationalPolySurface::subtract_assign(const RationalPolySurface &b) {
  return *this = subtract(*this, b);
}

RationalPolySurface &RationalPolySurface::multiply_assign(const RationalBivariatePolynomial &r) {
  // r's parts are held first: they may share this surface's denominator.
  const BivariatePolynomial rn(r.numerator), rd(r.denominator);
  numerator.multiply_assign(rn);
  denominator.multiply_assign(rd);
  return *this;
}

RationalPolySurface &RationalPolySurface::divide_assign(const RationalBivariatePolynomial &r) {
  // Held copies keep r's polynomials readable while the numerator and then the denominator are
  // rewritten.
  const BivariatePolynomial rn(r.numerator), rd(r.denominator);
  numerator.multiply_assign(rd);
  denominator.multiply_assign(rn);
  return *this;
}

RationalPolySurface RationalPolySurface::derivative_s() const {
  Vec dN;
  BivariatePolynomial dd;
  numerator.derivative_s(dN);
  denominator.derivative_s(dd);
  // The surface itself is left as it was; the rule combines its original parts with the local
  // derivatives dN and dd.
  return quotient_rule(*this, dN, dd);
}

RationalPolySurface RationalPolySurface::derivative_t() const {
  Vec dN;
  BivariatePolynomial dd;
  numerator.derivative_t(dN);
  denominator.derivative_t(dd);
  return quotient_rule(*this, dN, dd);
}

Point3 RationalPolySurface::point(double s, double t) const {
  const Point3 n = numerator.evaluate(s, t);
  const double w = denominator.evaluate(s, t);
  // All three coordinates share one divisor: a numerator of (2, 4, 6) with w = 2 gives the point
  // (1, 2, 3). Where w is zero, IEEE division gives infinities or NaN.
  return Point3(n.x / w, n.y / w, n.z / w);
}

RationalPolyCurve RationalPolySurface::substitute_s(double s) const {
  Polynomial d;
  // The same s must go into both parts, since together they form one curve in t. No division
  // happens here; the curve keeps its own denominator.
  denominator.substitute_s(d, s);
  return RationalPolyCurve(numerator.substitute_s(s), d);
}

RationalPolyCurve RationalPolySurface::substitute_t(double t) const {
  Polynomial d;
  denominator.substitute_t(d, t);
  // Mirrors substitute_s, with t fixed and the curve running in s.
  return RationalPolyCurve(numerator.substitute_t(t), d);
}

void RationalPolySurface::print(int indent, FILE *stream) const {
  if (stream == nullptr) return;
  // Prints four polynomials in a row, x, y, z and then the denominator, with no separating line
  // between them.
  numerator.print(indent, stream);
  denominator.print(indent, stream);
}
