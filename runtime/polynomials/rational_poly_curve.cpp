/*
 * Does arithmetic on rational curves by the ordinary rules for fractions, with a vector of
 * polynomials P over one polynomial D. The free functions build new curves and leave their
 * operands alone. The in-place sum and difference call them and assign the result, while the
 * in-place product and quotient multiply the two fields directly. Nothing here cancels common
 * factors, and coefficients are scaled only in the result of polycurve_dot, by the
 * RationalPolynomial constructor.
 */
#include "runtime/polynomials/rational_poly_curve.h"

#include "runtime/polynomials/poly_constants.h"

// The whole sum is built before the assignment, so b may be *this.
RationalPolyCurve &RationalPolyCurve::add_assign(const RationalPolyCurve &b) { return *this = polycurve_add(*this, b); }

RationalPolyCurve &RationalPolyCurve::subtract_assign(const RationalPolyCurve &b) {
  return *this = polycurve_subtract(*this, b);
}

RationalPolyCurve &RationalPolyCurve::multiply_assign(const RationalPolynomial &r) {
  const Polynomial n(r.numerator), d(r.denominator);
  numerator.multiply_assign(n);
  denominator.multiply_assign(d);
  return *this;
}

RationalPolyCurve &RationalPolyCurve::divide_assign(const RationalPolynomial &r) {
  const Polynomial n(r.numerator), d(r.denominator);
  // Multiplying by N/D and then dividing by it leaves P N D over D1 D N, not the starting P over
  // D1.
  numerator.multiply_assign(d);
  denominator.multiply_assign(n);
  return *this;
}

RationalPolyCurve RationalPolyCurve::derivative() const {
  PolyVector3 dp;
  numerator.derivative(dp);
  Polynomial dd;
  denominator.derivative(dd);
  // For P = (t, 0, 0) and D = 1 + t, x becomes (1 + t) - t = 1 over (1 + t)(1 + t).
  return RationalPolyCurve(polyvec_subtract(polyvec_scale(dp, denominator), polyvec_scale(numerator, dd)),
                           poly_multiply(denominator, denominator));
}

Point3 RationalPolyCurve::evaluate(double t) const {
  const Point3 p = numerator.evaluate(t);
  const double d = denominator.evaluate(t);
  return Point3(p.x / d, p.y / d, p.z / d);
}

void RationalPolyCurve::print(FILE *stream) const {
  if (stream == nullptr) return;
  numerator.print(stream);
  std::fputs(POLY_PRINT_QUOTIENT, stream);
  denominator.print(stream);
}

RationalPolyCurve polycurve_add(const RationalPolyCurve &a, const RationalPolyCurve &b) {
  // Equal denominators are not merged: P1/D + P2/D becomes (P1 D + P2 D) / (D D).
  return RationalPolyCurve(
      polyvec_add(polyvec_scale(a.numerator, b.denominator), polyvec_scale(b.numerator, a.denominator)),
      poly_multiply(a.denominator, b.denominator));
}

RationalPolyCurve polycurve_subtract(const RationalPolyCurve &a, const RationalPolyCurve &b) {
  return RationalPolyCurve(
      polyvec_subtract(polyvec_scale(a.numerator, b.denominator), polyvec_scale(b.numerator, a.denominator)),
      poly_multiply(a.denominator, b.denominator));
}

RationalPolyCurve polycurve_negate(const RationalPolyCurve &a) {
  return RationalPolyCurve(polyvec_negate(a.numerator), a.denominator);
}

RationalPolyCurve polycurve_multiply(const RationalPolynomial &r, const RationalPolyCurve &c) {
  return RationalPolyCurve(polyvec_scale(r.numerator, c.numerator), poly_multiply(r.denominator, c.denominator));
}

RationalPolyCurve polycurve_divide(const RationalPolyCurve &c, const RationalPolynomial &r) {
  return RationalPolyCurve(polyvec_scale(c.numerator, r.denominator), poly_multiply(c.denominator, r.numerator));
}

RationalPolyCurve polycurve_cross(const RationalPolyCurve &a, const RationalPolyCurve &b) {
  return RationalPolyCurve(polyvec_cross(a.numerator, b.numerator), poly_multiply(a.denominator, b.denominator));
}

RationalPolynomial polycurve_dot(const RationalPolyCurve &a, const RationalPolyCurve &b) {
  return RationalPolynomial(polyvec_dot(a.numerator, b.numerator), poly_multiply(a.denominator, b.denominator));
}
