/*
 * Implements polynomial arithmetic on counted coefficient records taken from a block pool.
 * Operations that yield a new polynomial fill a fresh record, set its degree last and wrap it in a
 * handle; in-place ones first obtain a record of their own through writable or unshare, so other
 * handles keep their values. New arrays start unset, hence every slot up to the degree must be
 * written before the degree is raised. Degree -1 stands for zero throughout, and the loops then
 * simply do not run.
 */
#include "runtime/polynomials/polynomial.h"

#include "runtime/memory/block_pool.h"
#include "runtime/settings/numeric.h"
#include "runtime/polynomials/poly_constants.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_polynomials("polynomials");

namespace {

// Constant initialization makes the pool ready before any dynamic initializer runs, so a static
// polynomial in another source file can already allocate from it.
constinit BlockPool g_poly_coefficients_pool("PolyCoefficients", sizeof(PolyCoefficients));

// Lowers the degree while the leading coefficient is exactly 0.0.
void poly_trim(PolyCoefficients *storage) {
  while (storage->degree >= 0 && storage->coefficients[storage->degree] == 0.0) --storage->degree;
}

// The index of the last of count values that is not exactly 0.0; -1 when none is.
int trimmed_last(int count, const double *values) {
  int last = count - 1;
  while (last >= 0 && values[last] == 0.0) --last;
  return last;
}

// The raw degree: -1 for the zero polynomial.
int raw_degree(const Polynomial &p) { return p.storage()->degree; }

// Fresh storage of capacity n holding a op b coefficient-wise, trimmed; sign -1 for a difference.
Polynomial poly_combine(const Polynomial &a, const Polynomial &b, double sign) {
  const int da = raw_degree(a), db = raw_degree(b);
  const int n = max_int(da, db);
  auto *storage = new PolyCoefficients(n);
  const double *ca = a.storage()->coefficients, *cb = b.storage()->coefficients;
  for (int i = 0; i <= n; ++i) {
    if (i <= da && i <= db)
      storage->coefficients[i] = ca[i] + sign * cb[i];
    else if (i <= da)
      storage->coefficients[i] = ca[i];
    else
      storage->coefficients[i] = sign * cb[i];
  }
  // The full degree is set first because poly_trim walks down from it: (1 + 2t) - (3 + 2t) stores
  // -2, 0 at degree 1 and ends at degree 0.
  storage->degree = n;
  poly_trim(storage);
  return Polynomial(storage);
}

// Coefficients of a with each one mapped by scale (times factor, or divided by divisor).
Polynomial poly_scaled_copy(const Polynomial &a, double factor, bool divide) {
  // A zero polynomial gives n = -1 and so a new zero record, whatever the factor or divisor, 0.0
  // included.
  const int n = raw_degree(a);
  auto *storage = new PolyCoefficients(n);
  for (int i = 0; i <= n; ++i) {
    const double c = a.storage()->coefficients[i];
    storage->coefficients[i] = divide ? c / factor : c * factor;
  }
  storage->degree = n;
  return Polynomial(storage);
}

}  // namespace

PolyCoefficients::PolyCoefficients(int capacity_)
    : reference_count(0), degree(-1), capacity(capacity_ < 0 ? -1 : capacity_), coefficients(nullptr) {
  if (capacity > POLY_INLINE_DEGREE) {
    coefficients = new double[capacity + 1];
  } else if (capacity >= 0) {
    coefficients = inline_coefficients;
  }
}

// The delegated constructor sets degree -1 and picks the array, so the degree is copied
// afterwards. Slots above it stay unset, and a zero source copies no values.
PolyCoefficients::PolyCoefficients(const PolyCoefficients &source, int minimum_capacity)
    : PolyCoefficients(max_int(source.degree, minimum_capacity)) {
  degree = source.degree;
  copy_doubles(coefficients, source.coefficients, degree + 1);
}

PolyCoefficients::~PolyCoefficients() {
  // The inline array is part of the record and must not be deleted; a null pointer, from capacity
  // -1, is harmless to delete[].
  if (coefficients != inline_coefficients) delete[] coefficients;
}

// The requested size is ignored: pool elements have exactly the size of PolyCoefficients, so a
// larger derived type could not be allocated this way.
void *PolyCoefficients::operator new(std::size_t) { return g_poly_coefficients_pool.alloc(); }

void PolyCoefficients::operator delete(void *memory) { g_poly_coefficients_pool.free(memory); }

Polynomial::Polynomial() : Polynomial(new PolyCoefficients(-1)) {}

// Negative zero compares equal to 0.0 and also gives the zero polynomial, whereas a NaN does not
// and is stored as a constant.
Polynomial::Polynomial(double c) : Polynomial(new PolyCoefficients(c == 0.0 ? -1 : 0)) {
  if (c != 0.0) {
    storage_->coefficients[0] = c;
    storage_->degree = 0;
  }
}

Polynomial::Polynomial(double c0, double c1, double c2) : Polynomial(new PolyCoefficients(2)) {
  storage_->coefficients[0] = c0;
  storage_->coefficients[1] = c1;
  storage_->coefficients[2] = c2;
  storage_->degree = 2;
  poly_trim(storage_);
}

Polynomial::Polynomial(int count, const double *values)
    : Polynomial(new PolyCoefficients(trimmed_last(count, values))) {
  // The storage has room for exactly the values kept.
  copy_doubles(storage_->coefficients, values, storage_->capacity + 1);
  storage_->degree = storage_->capacity;
}

Polynomial::Polynomial(PolyCoefficients *storage) : CountedStorageHandle(storage) {}

int Polynomial::degree() const { return storage_->degree < 0 ? 0 : storage_->degree; }

double Polynomial::coefficient(int i) const {
  return i < 0 || i > storage_->degree ? 0.0 : storage_->coefficients[i];
}

bool Polynomial::equals_constant(double c) const {
  if (storage_->degree < 0) return c == 0.0;
  return storage_->degree == 0 && storage_->coefficients[0] == c;
}

void Polynomial::print(FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, POLY_PRINT_FIRST, coefficient(0));
  for (int i = 1; i <= storage_->degree; ++i) std::fprintf(stream, POLY_PRINT_NEXT, storage_->coefficients[i]);
  std::fputs(POLY_PRINT_CLOSE, stream);
}

Polynomial &Polynomial::derivative(Polynomial &out) const {
  const int n = storage_->degree;
  if (n < 0) return out.assign(*this);
  // Building into a fresh record lets out be this polynomial. 5 + 3t + 2t^2 gives 3 + 4t; a
  // constant asks for capacity -1 and becomes the zero polynomial.
  auto *storage = new PolyCoefficients(n - 1);
  for (int i = 1; i <= n; ++i) storage->coefficients[i - 1] = i * storage_->coefficients[i];
  storage->degree = n - 1;
  return out.assign(Polynomial(storage));
}

Polynomial &Polynomial::integral(Polynomial &out) const {
  const int n = storage_->degree;
  if (n < 0) return out.assign(*this);
  auto *storage = new PolyCoefficients(n + 1);
  storage->coefficients[0] = 0.0;
  // 6 + 4t becomes 0 + 6t + 2t^2: slot i + 1 receives coefficient i divided by i + 1.
  for (int i = 0; i <= n; ++i) storage->coefficients[i + 1] = storage_->coefficients[i] / (i + 1);
  storage->degree = n + 1;
  return out.assign(Polynomial(storage));
}

Polynomial &Polynomial::add_assign(const Polynomial &b) {
  // b's coefficients are read through b's storage, which stays alive while b does, even when b is
  // this very handle and its storage is replaced.
  const Polynomial operand(b);
  const int db = raw_degree(operand);
  const int n = max_int(storage_->degree, db);
  PolyCoefficients *storage = writable(n);
  const double *cb = operand.storage_->coefficients;
  // storage->degree must still be the old degree here, since it tells which slots hold values and
  // which are unset. Adding 2 + 3t to the constant 1 gives 1 + 2 in slot 0 and a plain copy of 3
  // in slot 1; raising the degree before the loop would add 3 to garbage.
  for (int i = 0; i <= db; ++i)
    storage->coefficients[i] = i <= storage->degree ? storage->coefficients[i] + cb[i] : cb[i];
  storage->degree = n;
  poly_trim(storage);
  return *this;
}

Polynomial &Polynomial::subtract_assign(const Polynomial &b) {
  // The extra handle keeps b's coefficients readable when b is this polynomial; subtracting a
  // finite polynomial from itself then leaves all zeros, which trim to degree -1.
  const Polynomial operand(b);
  const int db = raw_degree(operand);
  const int n = max_int(storage_->degree, db);
  PolyCoefficients *storage = writable(n);
  const double *cb = operand.storage_->coefficients;
  for (int i = 0; i <= db; ++i)
    storage->coefficients[i] = i <= storage->degree ? storage->coefficients[i] - cb[i] : -cb[i];
  storage->degree = n;
  poly_trim(storage);
  return *this;
}

Polynomial &Polynomial::multiply_assign(const Polynomial &b) {
  if (storage_->degree < 0) return *this;
  const int db = raw_degree(b);
  if (db < 0) {
    unshare();
    storage_->degree = -1;
  } else if (db >= 1) {
    // poly_multiply writes to separate storage, so b may be this polynomial, and its result is
    // adopted by sharing.
    assign(poly_multiply(*this, b));
  } else {
    // Copied out before any write because b may be this polynomial: squaring the constant 3 reads
    // c = 3, then stores 9.
    const double c = b.storage_->coefficients[0];
    if (c == 1.0) return *this;
    unshare();
    for (int i = 0; i <= storage_->degree; ++i) storage_->coefficients[i] *= c;
  }
  return *this;
}

Polynomial &Polynomial::divide_assign(double d) {
  if (d == 1.0 || storage_->degree < 0) return *this;
  unshare();
  for (int i = 0; i <= storage_->degree; ++i) storage_->coefficients[i] /= d;
  return *this;
}

double PolyCoefficientRef::value() const { return polynomial->coefficient(index); }

// Splits on whether index lies above the current degree. Above it, a nonzero v extends the
// polynomial; at or below it, the coefficient is overwritten, and a zero at the top lowers the
// degree past any zeros beneath, so clearing slot 2 of 1, 0, 5 leaves degree 0.
double PolyCoefficientRef::set(double v) {
  if (index < 0) return v;
  PolyCoefficients *storage = polynomial->storage_;
  if (index > storage->degree) {
    if (v == 0.0) return v;
    // Asks for three slots beyond the old capacity, so writing coefficients in ascending order
    // does not reallocate at each step: with capacity 2, index 3 requests capacity 5.
    if (storage->capacity < index || storage->reference_count >= 2)
      storage = polynomial->writable(max_int(storage->capacity + 3, index));
    // Slots above the degree may be unset or hold values left from before a trim, so the gap is
    // cleared before the degree covers it.
    for (int i = storage->degree + 1; i < index; ++i) storage->coefficients[i] = 0.0;
    storage->coefficients[index] = v;
    storage->degree = index;
    return v;
  }
  polynomial->unshare();
  // unshare may have replaced the record, so the pointer taken earlier could still lead to the one
  // other handles use.
  storage = polynomial->storage_;
  storage->coefficients[index] = v;
  if (v == 0.0 && index == storage->degree) poly_trim(storage);
  return v;
}

Polynomial poly_add(const Polynomial &a, const Polynomial &b) { return poly_combine(a, b, 1.0); }

Polynomial poly_subtract(const Polynomial &a, const Polynomial &b) { return poly_combine(a, b, -1.0); }

Polynomial poly_negate(const Polynomial &a) { return poly_scaled_copy(a, -1.0, false); }

Polynomial poly_multiply(const Polynomial &a, const Polynomial &b) {
  const int da = raw_degree(a), db = raw_degree(b);
  if (da < 0 || db < 0) return Polynomial();
  auto *storage = new PolyCoefficients(da + db);
  double *c = storage->coefficients;
  // The products are accumulated, so the unset array has to start from zero. (1 + 2t)(3 + t)
  // collects 3, then 1 + 6 = 7, then 2.
  for (int k = 0; k <= da + db; ++k) c[k] = 0.0;
  const double *ca = a.storage()->coefficients, *cb = b.storage()->coefficients;
  for (int i = 0; i <= da; ++i)
    for (int j = 0; j <= db; ++j) c[i + j] += ca[i] * cb[j];
  storage->degree = da + db;
  return Polynomial(storage);
}

Polynomial poly_divide_scalar(const Polynomial &a, double d) { return poly_scaled_copy(a, d, true); }
