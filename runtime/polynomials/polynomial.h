#pragma once
// Polynomial: a univariate polynomial with double coefficients, the value type of the algebraic
// intersectors. A handle of one pointer over shared, counted coefficient storage that is copied
// only when a shared polynomial is about to change, so passing and returning by value costs one
// count increment. Only an exact 0.0 is ever trimmed from the top: sums, differences and
// coefficient writes trim; products, negation, derivative, integral and scalar division do not.

#include <cstddef>
#include <cstdio>

#include "runtime/memory/counted_storage_handle.h"

class TraceOption;

// The trace option of the polynomial module; only the root finders print under it.
extern TraceOption trace_polynomials;

// Arrays up to this degree live inside the storage record: the low-degree polynomials of the
// algebraic intersectors then cost one pool element each and no heap allocation.
inline constexpr int POLY_INLINE_DEGREE = 8;

// The shared storage, from its own block pool; larger arrays from the runtime heap.
struct PolyCoefficients {
  // Count 0, degree -1; a negative capacity gives capacity -1 and no array, else room for
  // capacity + 1 doubles, left unset.
  explicit PolyCoefficients(int capacity_);
  // Count 0; capacity the larger of the source's degree and minimum_capacity (no array below 0);
  // the source's degree and coefficients copied.
  PolyCoefficients(const PolyCoefficients &source, int minimum_capacity);
  ~PolyCoefficients();
  PolyCoefficients(const PolyCoefficients &) = delete;
  PolyCoefficients &operator=(const PolyCoefficients &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  int reference_count;  // the handles that use this storage
  int degree;           // index of the highest stored coefficient; -1 the zero polynomial
  int capacity;         // highest degree the array holds; -1 without array
  double *coefficients;  // lowest degree first: inline_coefficients up to POLY_INLINE_DEGREE
  double inline_coefficients[POLY_INLINE_DEGREE + 1];
};

class Polynomial : public CountedStorageHandle<PolyCoefficients> {
 public:
  Polynomial();  // a private zero polynomial
  // c == 0.0 gives the zero polynomial.
  explicit Polynomial(double c);
  // Room for three coefficients whatever the degree.
  Polynomial(double c0, double c1, double c2);
  // count values lowest degree first; trailing exact zeros dropped, interior ones kept.
  Polynomial(int count, const double *values);
  // Takes a use of storage: the way every operation hands out fresh storage.
  explicit Polynomial(PolyCoefficients *storage);
  Polynomial(const Polynomial &source) = default;  // shares
  Polynomial &operator=(const Polynomial &source) { return assign(source); }

  // Shares source's storage; safe for self-assignment.
  Polynomial &assign(const Polynomial &source) {
    share(source);
    return *this;
  }

  // The degree, and 0 for the zero polynomial: equals_constant(0.0) tells the two apart.
  int degree() const;
  // Coefficient i; 0.0 below 0 and above the degree.
  double coefficient(int i) const;
  // The zero polynomial with c == 0.0, or a constant exactly c.
  bool equals_constant(double c) const;
  // Horner's rule from the leading coefficient down; 0.0 for the zero polynomial. Inline: the
  // root finders spend their time here.
  double evaluate(double t) const {
    const int n = storage_->degree;
    if (n < 0) return 0.0;
    const double *c = storage_->coefficients;
    double value = c[n];
    for (int i = n - 1; i >= 0; --i) value = value * t + c[i];
    return value;
  }
  // "[c0, c1, ..., cn]"; "[0]" for the zero polynomial. Nothing for a null stream.
  void print(FILE *stream) const;

  // Into out (which may be this polynomial); the derivative of a constant is the zero
  // polynomial, the integral has a zero constant term.
  Polynomial &derivative(Polynomial &out) const;
  Polynomial &integral(Polynomial &out) const;

  // In place, each returning this polynomial. Sums and differences reuse private storage that is
  // large enough; multiplying by the constant 1.0 or dividing by 1.0 changes nothing, so shared
  // storage stays shared.
  Polynomial &add_assign(const Polynomial &b);
  Polynomial &subtract_assign(const Polynomial &b);
  Polynomial &multiply_assign(const Polynomial &b);
  Polynomial &divide_assign(double d);

 private:
  friend class PolyCoefficientRef;
};

// A proxy for coefficient index of a polynomial; it goes through the handle, so it stays valid
// when a write replaces the storage.
class PolyCoefficientRef {
 public:
  PolyCoefficientRef(Polynomial *polynomial_, int index_) : polynomial(polynomial_), index(index_) {}
  // 0.0 for a negative index or one above the degree.
  double value() const;
  // Writes v and returns it: nothing for a negative index or a 0.0 above the degree; above the
  // degree the gap fills with zeros; 0.0 written to the leading coefficient trims the degree.
  double set(double v);

  Polynomial *polynomial;
  int index;
};

// New polynomials; the operands are unchanged.
Polynomial poly_add(const Polynomial &a, const Polynomial &b);
Polynomial poly_subtract(const Polynomial &a, const Polynomial &b);
Polynomial poly_negate(const Polynomial &a);
Polynomial poly_multiply(const Polynomial &a, const Polynomial &b);
// d is not tested.
Polynomial poly_divide_scalar(const Polynomial &a, double d);
