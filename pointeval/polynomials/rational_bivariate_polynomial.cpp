/*
 * Arithmetic on quotients of two bivariate polynomials. Sums, products and derivatives are formed
 * by cross-multiplying without cancelling common factors, so degrees can grow from one operation
 * to the next. Results built through the constructor have both parts scaled there by one common
 * divisor; the in-place product and quotient multiply the stored parts directly and skip that
 * scaling. Both derivatives differentiate the two parts separately and share quotient_rule.
 */
#include "pointeval/polynomials/rational_bivariate_polynomial.h"

#include <cmath>

#include "runtime/polynomials/poly_constants.h"

namespace {

constexpr const char *RATIONAL_BIPOLY_PRINT_QUOTIENT = "%*sover\n";

// The quotient rule with the partial derivatives dn of the numerator and dd of the denominator.
RationalBivariatePolynomial quotient_rule(const RationalBivariatePolynomial &r, const BivariatePolynomial &dn,
                                          const BivariatePolynomial &dd) {
  // With dd zero the full rule would give (dn d) / (d d), which equals dn / d; returning that
  // directly avoids raising both degrees.
  if (dd.equals_constant(0.0)) return RationalBivariatePolynomial(dn, r.denominator);
  // For s / (1 + s) differentiated in s, dn and dd are both 1, giving (1 + s - s) / (1 + s)^2 = 1
  // / (1 + 2s + s^2).
  return RationalBivariatePolynomial(
      bipoly_subtract(bipoly_multiply(dn, r.denominator), bipoly_multiply(r.numerator, dd)),
      bipoly_multiply(r.denominator, r.denominator));
}

}  // namespace

RationalBivariatePolynomial::RationalBivariatePolynomial(const BivariatePolynomial &n, const BivariatePolynomial &d)
    : numerator(n), denominator(d) {
  // The top coefficient in t of each coefficient polynomial is left out of the scan; dividing both
  // parts by any positive m leaves the quotient's value unchanged.
  double largest = 0.0;
  // degree() reports 0 for the zero polynomial as well, so only this test tells it from a
  // constant.
  if (!denominator.equals_constant(0.0)) {
    for (int i = 0; i <= denominator.degree(); ++i) {
      const Polynomial c = denominator.coefficient(i);
      // For c = 6 + 2t + 9t^2 the scan sees 6 and 2 but not 9, so largest is 6. If that exceeds
      // the threshold, c becomes 1 + t/3 + 1.5t^2.
      for (int j = 0; j < c.degree(); ++j) {
        const double magnitude = std::fabs(c.coefficient(j));
        if (magnitude > largest) largest = magnitude;
      }
    }
  }
  if (largest > POLY_NORMALISE_THRESHOLD) {
    // The members begin by sharing storage with n and d; divide_assign unshares before it writes,
    // so the caller's polynomials keep their values.
    numerator.divide_assign(largest);
    denominator.divide_assign(largest);
  }
}

RationalBivariatePolynomial RationalBivariatePolynomial::add(const RationalBivariatePolynomial &a,
                                                             const RationalBivariatePolynomial &b) {
  // The common denominator is the plain product even when both denominators are equal: 1/s + 1/s
  // gives 2s / s^2.
  return RationalBivariatePolynomial(
      bipoly_add(bipoly_multiply(a.numerator, b.denominator), bipoly_multiply(b.numerator, a.denominator)),
      bipoly_multiply(a.denominator, b.denominator));
}

RationalBivariatePolynomial RationalBivariatePolynomial::subtract(const RationalBivariatePolynomial &a,
                                                                  const RationalBivariatePolynomial &b) {
  return RationalBivariatePolynomial(
      bipoly_subtract(bipoly_multiply(a.numerator, b.denominator), bipoly_multiply(b.numerator, a.denominator)),
      bipoly_multiply(a.denominator, b.denominator));
}

RationalBivariatePolynomial RationalBivariatePolynomial::negate(const RationalBivariatePolynomial &a) {
  // The denominator is handed over as it stands, but the constructor scans it again and may
  // rescale both parts.
  return RationalBivariatePolynomial(bipoly_negate(a.numerator), a.denominator);
}

RationalBivariatePolynomial RationalBivariatePolynomial::multiply(const RationalBivariatePolynomial &a,
                                                                  const RationalBivariatePolynomial &b) {
  return RationalBivariatePolynomial(bipoly_multiply(a.numerator, b.numerator),
                                     bipoly_multiply(a.denominator, b.denominator));
}

RationalBivariatePolynomial RationalBivariatePolynomial::divide(const RationalBivariatePolynomial &a,
                                                                const RationalBivariatePolynomial &b) {
  // Multiplies by the reciprocal of b, so b's numerator ends up in the denominator and must not be
  // the zero polynomial.
  return RationalBivariatePolynomial(bipoly_multiply(a.numerator, b.denominator),
                                     bipoly_multiply(a.denominator, b.numerator));
}

// add builds the complete result before the assignment, so b may be this very quotient.
RationalBivariatePolynomial &RationalBivariatePolynomial::add_assign(const RationalBivariatePolynomial &b) {
  *this = add(*this, b);
  return *this;
}

RationalBivariatePolynomial &RationalBivariatePolynomial::subtract_assign(const RationalBivariatePolynomial &b) {
  *this = subtract(*this, b);
  return *this;
}

RationalBivariatePolynomial &RationalBivariatePolynomial::multiply_assign(const RationalBivariatePolynomial &b) {
  // b's parts are held first: b may be this very quotient.
  const BivariatePolynomial bn(b.numerator), bd(b.denominator);
  numerator.multiply_assign(bn);
  denominator.multiply_assign(bd);
  return *this;
}

RationalBivariatePolynomial &RationalBivariatePolynomial::divide_assign(const RationalBivariatePolynomial &b) {
  // Needed when b is this quotient: otherwise the first product would change the numerator that
  // the second one reads, giving n d / (d n d) instead of n d / (d n).
  const BivariatePolynomial bn(b.numerator), bd(b.denominator);
  numerator.multiply_assign(bd);
  denominator.multiply_assign(bn);
  return *this;
}

RationalBivariatePolynomial &RationalBivariatePolynomial::derivative_s(RationalBivariatePolynomial &out) const {
  BivariatePolynomial dn, dd;
  numerator.derivative_s(dn);
  denominator.derivative_s(dd);
  // The result is complete before out is written, so out may be this quotient.
  return out = quotient_rule(*this, dn, dd);
}

RationalBivariatePolynomial &RationalBivariatePolynomial::derivative_t(RationalBivariatePolynomial &out) const {
  BivariatePolynomial dn, dd;
  numerator.derivative_t(dn);
  denominator.derivative_t(dd);
  return out = quotient_rule(*this, dn, dd);
}

void RationalBivariatePolynomial::print(int indent, FILE *stream) const {
  if (stream == nullptr) return;
  numerator.print(indent, stream);
  std::fprintf(stream, RATIONAL_BIPOLY_PRINT_QUOTIENT, indent, "");
  denominator.print(indent, stream);
}
