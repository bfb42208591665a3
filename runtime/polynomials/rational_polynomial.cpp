/*
 * Does fraction arithmetic on pairs of polynomials while holding the denominator's coefficients to
 * a fixed scale. The free functions and derivative pass their raw result to the constructor, which
 * divides both parts by the same number and so leaves the quotient's value unchanged. The in-place
 * sum and difference go through those functions; the in-place product and quotient change the
 * fields directly and skip the scaling. Common factors are not cancelled.
 */
#include "runtime/polynomials/rational_polynomial.h"

#include <cmath>

#include "runtime/polynomials/poly_constants.h"

RationalPolynomial::RationalPolynomial(const Polynomial &n, const Polynomial &d) : numerator(n), denominator(d) {
  double largest = 0.0;
  for (int i = 0; i <= denominator.degree(); ++i) {
    const double magnitude = std::fabs(denominator.coefficient(i));
    if (magnitude > largest) largest = magnitude;
  }
  // For 6t + 4 over 2 - 8t, largest is 8 and the pair becomes 0.75t + 0.5 over 0.25 - t. At or
  // below the threshold both parts stay as given, which avoids dividing by a vanishing number.
  if (largest > POLY_NORMALISE_THRESHOLD) {
    numerator.divide_assign(largest);
    denominator.divide_assign(largest);
  }
}

RationalPolynomial &RationalPolynomial::add_assign(const RationalPolynomial &b) {
  *this = rational_add(*this, b);
  return *this;
}

RationalPolynomial &RationalPolynomial::subtract_assign(const RationalPolynomial &b) {
  *this = rational_subtract(*this, b);
  return *this;
}

RationalPolynomial &RationalPolynomial::multiply_assign(const RationalPolynomial &b) {
  // b's parts are held first: b may be this very quotient.
  const Polynomial bn(b.numerator), bd(b.denominator);
  // Two denominators 1 + t leave 1 + 2t + t^2 here, with largest coefficient 2; rational_multiply
  // would halve both parts.
  numerator.multiply_assign(bn);
  denominator.multiply_assign(bd);
  return *this;
}

RationalPolynomial &RationalPolynomial::divide_assign(const RationalPolynomial &b) {
  // b may be *this here too: its numerator must be held before the next step changes it, or the
  // new denominator would be built from the changed one.
  const Polynomial bn(b.numerator), bd(b.denominator);
  numerator.multiply_assign(bd);
  denominator.multiply_assign(bn);
  return *this;
}

RationalPolynomial RationalPolynomial::derivative() const {
  Polynomial dn, dd;
  numerator.derivative(dn);
  // Over the denominator 1 of every polynomial curve the quotient rule leaves N' / 1: the products
  // by 1 and by the zero derivative of 1 are skipped, the trim of the difference is kept.
  if (denominator.equals_constant(1.0)) return RationalPolynomial(poly_subtract(dn, dd), denominator);
  denominator.derivative(dd);
  // For t^2 over t + 1 this forms t^2 + 2t over t^2 + 2t + 1, which the constructor then halves.
  return RationalPolynomial(poly_subtract(poly_multiply(dn, denominator), poly_multiply(numerator, dd)),
                            poly_multiply(denominator, denominator));
}

void RationalPolynomial::print(FILE *stream) const {
  if (stream == nullptr) return;
  numerator.print(stream);
  std::fputs(POLY_PRINT_QUOTIENT, stream);
  denominator.print(stream);
}

// No long division takes place: t^2 - 1 over t - 1 stays a pair of degrees 2 and 1.
RationalPolynomial poly_divide(const Polynomial &a, const Polynomial &b) { return RationalPolynomial(a, b); }

RationalPolynomial rational_add(const RationalPolynomial &a, const RationalPolynomial &b) {
  return RationalPolynomial(
      poly_add(poly_multiply(a.numerator, b.denominator), poly_multiply(b.numerator, a.denominator)),
      poly_multiply(a.denominator, b.denominator));
}

RationalPolynomial rational_subtract(const RationalPolynomial &a, const RationalPolynomial &b) {
  return RationalPolynomial(
      poly_subtract(poly_multiply(a.numerator, b.denominator), poly_multiply(b.numerator, a.denominator)),
      poly_multiply(a.denominator, b.denominator));
}

RationalPolynomial rational_negate(const RationalPolynomial &a) {
  return RationalPolynomial(poly_negate(a.numerator), a.denominator);
}

RationalPolynomial rational_multiply(const RationalPolynomial &a, const RationalPolynomial &b) {
  return RationalPolynomial(poly_multiply(a.numerator, b.numerator), poly_multiply(a.denominator, b.denominator));
}

RationalPolynomial rational_divide(const RationalPolynomial &a, const RationalPolynomial &b) {
  // The denominator may turn negative: t/1 divided by -2/1 gives t over -2, scaled to 0.5t over
  // -1.
  return RationalPolynomial(poly_multiply(a.numerator, b.denominator), poly_multiply(a.denominator, b.numerator));
}
