#pragma once
// BivariatePolynomial: a polynomial p(s, t) = sum_i c_i(t) s^i in two variables, held as a
// polynomial in s whose coefficients are Polynomials in t. The value type in which a rational
// surface patch is substituted into an implicit equation and one of its parameters fixed. Like
// Polynomial, a handle of one pointer over shared, counted coefficient storage that is copied only
// when a shared polynomial is about to change. Every operation except the product, the derivative
// in s and the integral in s keeps the leading coefficient from being the zero polynomial.

#include <cstdio>

#include "runtime/memory/counted_storage_handle.h"
#include "runtime/polynomials/polynomial.h"

class TraceOption;
class RationalBivariatePolynomial;

// The trace option of the bivariate polynomials; registered for the trace commands, read by nothing.
extern TraceOption trace_bivariate_polynomials;

// The shared storage, from the runtime heap.
struct BivariatePolyCoefficients {
  // Count 0, degree -1; capacity + 1 zero polynomials, none for a negative capacity.
  explicit BivariatePolyCoefficients(int capacity_);
  // Count 0; capacity the larger of the source's degree and minimum_capacity; c_0 .. c_degree shared
  // with the source.
  BivariatePolyCoefficients(const BivariatePolyCoefficients &source, int minimum_capacity);
  ~BivariatePolyCoefficients();
  BivariatePolyCoefficients(const BivariatePolyCoefficients &) = delete;
  BivariatePolyCoefficients &operator=(const BivariatePolyCoefficients &) = delete;

  int reference_count;   // the handles that use this storage
  int degree;            // degree in s; -1 the zero polynomial
  int capacity;          // highest degree the slots hold; -1 without slots
  Polynomial *slots;     // c_0 .. c_capacity, lowest degree in s first
};

class BivariatePolynomial : public CountedStorageHandle<BivariatePolyCoefficients> {
 public:
  BivariatePolynomial();  // a private zero polynomial
  // c == 0.0 gives the zero polynomial.
  explicit BivariatePolynomial(double c);
  // Takes a use of storage.
  explicit BivariatePolynomial(BivariatePolyCoefficients *storage);
  BivariatePolynomial(const BivariatePolynomial &source) = default;  // shares
  BivariatePolynomial &operator=(const BivariatePolynomial &source) { return assign(source); }

  // n coefficient polynomials of k values each, x holding c_0's values (lowest degree in t first),
  // then c_1's, and so on; trailing zero coefficients dropped.
  static BivariatePolynomial from_values(int n, int k, const double *x);

  // Shares source's storage; safe for self-assignment.
  BivariatePolynomial &assign(const BivariatePolynomial &source) {
    share(source);
    return *this;
  }

  // c_i; the zero polynomial outside 0 .. degree.
  Polynomial coefficient(int i) const;
  // The degree in s, and 0 for the zero polynomial: equals_constant(0.0) tells the two apart.
  int degree() const;
  // The largest degree in t among the coefficients.
  int t_degree() const;
  // The zero polynomial with c == 0.0, or of degree 0 with c_0 the constant c.
  bool equals_constant(double c) const;
  // Horner's rule in s over the values c_i(t); 0.0 for the zero polynomial.
  double evaluate(double s, double t) const;
  // The polynomial in t with s fixed / the polynomial in s with t fixed, into out.
  Polynomial &substitute_s(Polynomial &out, double s) const;
  Polynomial &substitute_t(Polynomial &out, double t) const;
  // One line per coefficient, each indented by indent spaces. Nothing for a null stream.
  void print(int indent, FILE *stream) const;

  // Into out (which may be this polynomial). The derivative in s lowers the degree by one, the
  // integral in s raises it by one with c_0 = 0; those in t act on every coefficient.
  BivariatePolynomial &derivative_s(BivariatePolynomial &out) const;
  BivariatePolynomial &derivative_t(BivariatePolynomial &out) const;
  BivariatePolynomial &integral_s(BivariatePolynomial &out) const;
  BivariatePolynomial &integral_t(BivariatePolynomial &out) const;

  // In place, each returning this polynomial. Multiplying by a constant 1 or dividing by 1 changes
  // nothing, so shared storage stays shared.
  BivariatePolynomial &add_assign(const BivariatePolynomial &b);
  BivariatePolynomial &subtract_assign(const BivariatePolynomial &b);
  BivariatePolynomial &multiply_assign(const BivariatePolynomial &b);
  BivariatePolynomial &divide_assign(double d);

 private:
  friend class BivariateCoefficientRef;
  // In place, this + b or this - b coefficient-wise, trimmed.
  BivariatePolynomial &combine_assign(const BivariatePolynomial &b, bool subtract);
};

// A proxy for c_i, or for the double coefficient of s^i t^j, of a polynomial; it goes through the
// handle, so it stays valid when a write replaces the storage.
class BivariateCoefficientRef {
 public:
  BivariateCoefficientRef(BivariatePolynomial *polynomial_, int i_, int j_ = 0)
      : polynomial(polynomial_), i(i_), j(j_) {}
  // c_i; the zero polynomial outside 0 .. degree.
  Polynomial value() const { return polynomial->coefficient(i); }
  // Writes c_i: nothing for a negative index or a zero polynomial above the degree; above the
  // degree the gap fills with zero polynomials; a zero written to the leading coefficient lowers the
  // degree past every zero coefficient at the top.
  void set(const Polynomial &c);
  // The coefficient of s^i t^j, read and written through c_i.
  double double_value() const { return polynomial->coefficient(i).coefficient(j); }
  double set_double(double v);

  BivariatePolynomial *polynomial;
  int i;
  int j;
};

// New polynomials; the operands are unchanged. The product is not trimmed.
BivariatePolynomial bipoly_add(const BivariatePolynomial &a, const BivariatePolynomial &b);
BivariatePolynomial bipoly_subtract(const BivariatePolynomial &a, const BivariatePolynomial &b);
BivariatePolynomial bipoly_negate(const BivariatePolynomial &a);
BivariatePolynomial bipoly_multiply(const BivariatePolynomial &a, const BivariatePolynomial &b);
// d is not tested.
BivariatePolynomial bipoly_divide_scalar(const BivariatePolynomial &a, double d);
// a / b, normalised.
RationalBivariatePolynomial bipoly_divide(const BivariatePolynomial &a, const BivariatePolynomial &b);
