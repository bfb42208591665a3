/*
 * Does vector algebra on triples of polynomials in s and t, working component by component through
 * the scalar polynomial operations. The static functions build new values, while the assigning
 * forms change the vector in place and return it for chaining. Derivatives and integrals go into a
 * vector supplied by the caller, and substituting one variable leaves a vector of polynomials in
 * the other.
 */
#include "pointeval/polynomials/bivariate_poly_vector3.h"

BivariatePolyVector3 BivariatePolyVector3::add(const BivariatePolyVector3 &a, const BivariatePolyVector3 &b) {
  return BivariatePolyVector3(bipoly_add(a.x, b.x), bipoly_add(a.y, b.y), bipoly_add(a.z, b.z));
}

BivariatePolyVector3 BivariatePolyVector3::subtract(const BivariatePolyVector3 &a, const BivariatePolyVector3 &b) {
  return BivariatePolyVector3(bipoly_subtract(a.x, b.x), bipoly_subtract(a.y, b.y), bipoly_subtract(a.z, b.z));
}

BivariatePolyVector3 BivariatePolyVector3::negate(const BivariatePolyVector3 &a) {
  return BivariatePolyVector3(bipoly_negate(a.x), bipoly_negate(a.y), bipoly_negate(a.z));
}

// The factor is itself a polynomial, so the degrees in s and t can grow, unlike in divide_scalar.
BivariatePolyVector3 BivariatePolyVector3::scale(const BivariatePolyVector3 &a, const BivariatePolynomial &p) {
  return BivariatePolyVector3(bipoly_multiply(a.x, p), bipoly_multiply(a.y, p), bipoly_multiply(a.z, p));
}

// The divisor is handed on unchecked, so callers should pass a nonzero d.
BivariatePolyVector3 BivariatePolyVector3::divide_scalar(const BivariatePolyVector3 &a, double d) {
  return BivariatePolyVector3(bipoly_divide_scalar(a.x, d), bipoly_divide_scalar(a.y, d),
                              bipoly_divide_scalar(a.z, d));
}

// The order of the operands sets the sign. For a = (s, 0, 0) and b = (0, t, 0) only z survives, as
// s t - 0; with a and b exchanged it is -s t.
BivariatePolyVector3 BivariatePolyVector3::cross(const BivariatePolyVector3 &a, const BivariatePolyVector3 &b) {
  return BivariatePolyVector3(bipoly_subtract(bipoly_multiply(a.y, b.z), bipoly_multiply(a.z, b.y)),
                              bipoly_subtract(bipoly_multiply(a.z, b.x), bipoly_multiply(a.x, b.z)),
                              bipoly_subtract(bipoly_multiply(a.x, b.y), bipoly_multiply(a.y, b.x)));
}

// The result is one scalar polynomial, the sum of three products.
BivariatePolynomial BivariatePolyVector3::dot(const BivariatePolyVector3 &a, const BivariatePolyVector3 &b) {
  return bipoly_add(bipoly_add(bipoly_multiply(a.x, b.x), bipoly_multiply(a.y, b.y)), bipoly_multiply(a.z, b.z));
}

BivariatePolyVector3 &BivariatePolyVector3::add_assign(const BivariatePolyVector3 &b) {
  x.add_assign(b.x);
  y.add_assign(b.y);
  z.add_assign(b.z);
  return *this;
}

BivariatePolyVector3 &BivariatePolyVector3::subtract_assign(const BivariatePolyVector3 &b) {
  x.subtract_assign(b.x);
  y.subtract_assign(b.y);
  z.subtract_assign(b.z);
  return *this;
}

BivariatePolyVector3 &BivariatePolyVector3::multiply_assign(const BivariatePolynomial &p) {
  // p is held first: it may be one of this vector's components.
  const BivariatePolynomial factor(p);
  // With v.multiply_assign(v.x), using p directly would square x first and then multiply y and z
  // by x squared instead of x.
  x.multiply_assign(factor);
  y.multiply_assign(factor);
  z.multiply_assign(factor);
  return *this;
}

BivariatePolyVector3 &BivariatePolyVector3::divide_assign(double d) {
  x.divide_assign(d);
  y.divide_assign(d);
  z.divide_assign(d);
  return *this;
}

BivariatePolyVector3 &BivariatePolyVector3::derivative_s(BivariatePolyVector3 &out) const {
  x.derivative_s(out.x);
  y.derivative_s(out.y);
  z.derivative_s(out.z);
  return out;
}

BivariatePolyVector3 &BivariatePolyVector3::derivative_t(BivariatePolyVector3 &out) const {
  x.derivative_t(out.x);
  y.derivative_t(out.y);
  z.derivative_t(out.z);
  return out;
}

BivariatePolyVector3 &BivariatePolyVector3::integral_s(BivariatePolyVector3 &out) const {
  x.integral_s(out.x);
  y.integral_s(out.y);
  z.integral_s(out.z);
  return out;
}

BivariatePolyVector3 &BivariatePolyVector3::integral_t(BivariatePolyVector3 &out) const {
  x.integral_t(out.x);
  y.integral_t(out.y);
  z.integral_t(out.z);
  return out;
}

// Fixes s and keeps t: a component s^2 t at s = 3 becomes 9 t.
PolyVector3 BivariatePolyVector3::substitute_s(double s) const {
  PolyVector3 result;
  x.substitute_s(result.x, s);
  y.substitute_s(result.y, s);
  z.substitute_s(result.z, s);
  return result;
}

// The counterpart with t fixed: s^2 t at t = 3 becomes 3 s^2.
PolyVector3 BivariatePolyVector3::substitute_t(double t) const {
  PolyVector3 result;
  x.substitute_t(result.x, t);
  y.substitute_t(result.y, t);
  z.substitute_t(result.z, t);
  return result;
}

void BivariatePolyVector3::print(int indent, FILE *stream) const {
  // A null stream makes the call do nothing.
  if (stream == nullptr) return;
  x.print(indent, stream);
  y.print(indent, stream);
  z.print(indent, stream);
}
