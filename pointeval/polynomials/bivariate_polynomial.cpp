/*
 * Arithmetic on polynomials in s whose coefficients are polynomials in t, kept in counted storage
 * that handles share. An operation that yields a new value fills a fresh block, sets its degree
 * and then wraps it in a handle; one that changes a value in place first obtains storage of its
 * own through unshare or writable. A stored degree of -1 marks the zero polynomial, so loops
 * running up to the degree do nothing for it. Where leading coefficients can cancel or vanish,
 * bipoly_trim lowers the degree afterwards, and equals_constant relies on that.
 */
#include "pointeval/polynomials/bivariate_polynomial.h"

#include "pointeval/polynomials/rational_bivariate_polynomial.h"
#include "runtime/settings/numeric.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_bivariate_polynomials("bivariate_polynomials");

namespace {

// Each %*s consumes two arguments, a field width and a string, so every call passes indent and a
// string ahead of its other values.
constexpr const char *BIPOLY_PRINT_OPEN = "%*sbivariate polynomial {\n";
constexpr const char *BIPOLY_PRINT_ZERO = "%*s  zero\n";
constexpr const char *BIPOLY_PRINT_COEFFICIENT = "%*s  s^%d: ";
constexpr const char *BIPOLY_PRINT_CLOSE = "%*s}\n";

// Lowers the degree while the leading coefficient is exactly the zero polynomial.
void bipoly_trim(BivariatePolyCoefficients *storage) {
  while (storage->degree >= 0 && storage->slots[storage->degree].equals_constant(0.0)) --storage->degree;
}

// The raw degree: -1 for the zero polynomial.
int raw_degree(const BivariatePolynomial &p) { return p.storage()->degree; }

// There is no range test: i must lie within the slots, and the reference lasts only as long as the
// storage behind p.
const Polynomial &slot(const BivariatePolynomial &p, int i) { return p.storage()->slots[i]; }

// Fresh storage holding a op b coefficient-wise, trimmed; subtract for a difference.
BivariatePolynomial bipoly_combine(const BivariatePolynomial &a, const BivariatePolynomial &b, bool subtract) {
  // With da = 2 and db = 0, n is 2: slot 0 combines both operands and slots 1 and 2 come from a
  // alone. Two zero polynomials give n = -1, so no slot is allocated and the loop is skipped.
  const int da = raw_degree(a), db = raw_degree(b);
  const int n = max_int(da, db);
  auto *storage = new BivariatePolyCoefficients(n);
  for (int i = 0; i <= n; ++i) {
    if (i <= da && i <= db)
      storage->slots[i] = subtract ? poly_subtract(slot(a, i), slot(b, i)) : poly_add(slot(a, i), slot(b, i));
    else if (i <= da)
      storage->slots[i] = slot(a, i);
    else
      storage->slots[i] = subtract ? poly_negate(slot(b, i)) : slot(b, i);
  }
  // The trim starts from the stored degree, so the degree has to be set first. For (s + s^2) - s^2
  // it drops from 2 to 1.
  storage->degree = n;
  bipoly_trim(storage);
  return BivariatePolynomial(storage);
}

}  // namespace

BivariatePolyCoefficients::BivariatePolyCoefficients(int capacity_)
    : reference_count(0), degree(-1), capacity(capacity_ < 0 ? -1 : capacity_), slots(nullptr) {
  // Capacity is the highest index, not a count, so 3 allocates four slots. A negative capacity
  // leaves slots null, which delete[] accepts.
  if (capacity >= 0) slots = new Polynomial[capacity + 1];
}

BivariatePolyCoefficients::BivariatePolyCoefficients(const BivariatePolyCoefficients &source,
                                                     int minimum_capacity)
    : BivariatePolyCoefficients(max_int(source.degree, minimum_capacity)) {
  // The delegated constructor left the degree at -1. Slots above the copied degree keep their
  // default zero polynomials.
  degree = source.degree;
  for (int i = 0; i <= degree; ++i) slots[i] = source.slots[i];
}

BivariatePolyCoefficients::~BivariatePolyCoefficients() { delete[] slots; }

BivariatePolynomial::BivariatePolynomial() : BivariatePolynomial(new BivariatePolyCoefficients(-1)) {}

BivariatePolynomial::BivariatePolynomial(double c)
    : BivariatePolynomial(new BivariatePolyCoefficients(c == 0.0 ? -1 : 0)) {
  if (c != 0.0) {
    storage_->slots[0] = Polynomial(c);
    storage_->degree = 0;
  }
}

BivariatePolynomial::BivariatePolynomial(BivariatePolyCoefficients *storage) : CountedStorageHandle(storage) {}

BivariatePolynomial BivariatePolynomial::from_values(int n, int k, const double *x) {
  // With n = 2 and k = 3, c_0 is built from x[0] to x[2] and c_1 from x[3] to x[5], so x must
  // supply n * k values. n = 0 gives the zero polynomial.
  auto *storage = new BivariatePolyCoefficients(n - 1);
  for (int i = 0; i < n; ++i) storage->slots[i] = Polynomial(k, x + i * k);
  storage->degree = n - 1;
  bipoly_trim(storage);
  return BivariatePolynomial(storage);
}

Polynomial BivariatePolynomial::coefficient(int i) const {
  return i < 0 || i > storage_->degree ? Polynomial() : storage_->slots[i];
}

// Hides the internal -1. Code that reads slots directly must use the stored degree instead, since
// a zero polynomial may have no slot 0.
int BivariatePolynomial::degree() const { return storage_->degree < 0 ? 0 : storage_->degree; }

int BivariatePolynomial::t_degree() const {
  int largest = 0;
  for (int i = 0; i <= storage_->degree; ++i) largest = max_int(largest, storage_->slots[i].degree());
  return largest;
}

// Only the stored degree is consulted: above degree 0 the answer is false even if the higher
// coefficients happen to be zero, as an untrimmed product may have.
bool BivariatePolynomial::equals_constant(double c) const {
  if (storage_->degree < 0) return c == 0.0;
  return storage_->degree == 0 && storage_->slots[0].equals_constant(c);
}

double BivariatePolynomial::evaluate(double s, double t) const {
  const int n = storage_->degree;
  if (n < 0) return 0.0;
  double value = storage_->slots[n].evaluate(t);
  // For 2 + 3s + s^2 at s = 2 the value runs 1, then 1 * 2 + 3 = 5, then 5 * 2 + 2 = 12.
  for (int i = n - 1; i >= 0; --i) value = value * s + storage_->slots[i].evaluate(t);
  return value;
}

Polynomial &BivariatePolynomial::substitute_s(Polynomial &out, double s) const {
  const int n = storage_->degree;
  if (n < 0) return out.assign(Polynomial());
  // Held apart from out, which may share a coefficient's storage.
  Polynomial value(storage_->slots[n]);
  // The fixed s becomes a constant polynomial in t, so the Horner steps of evaluate can be carried
  // out on whole coefficients.
  const Polynomial factor(s);
  for (int i = n - 1; i >= 0; --i) {
    value.multiply_assign(factor);
    value.add_assign(storage_->slots[i]);
  }
  return out.assign(value);
}

Polynomial &BivariatePolynomial::substitute_t(Polynomial &out, double t) const {
  Polynomial value;
  // Each c_i(t) collapses to the number that multiplies s^i: (1 + t) + 2t s at t = 3 becomes 4 +
  // 6s.
  for (int i = 0; i <= storage_->degree; ++i) PolyCoefficientRef(&value, i).set(storage_->slots[i].evaluate(t));
  return out.assign(value);
}

void BivariatePolynomial::print(int indent, FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, BIPOLY_PRINT_OPEN, indent, "");
  if (storage_->degree < 0) std::fprintf(stream, BIPOLY_PRINT_ZERO, indent, "");
  for (int i = 0; i <= storage_->degree; ++i) {
    std::fprintf(stream, BIPOLY_PRINT_COEFFICIENT, indent, "", i);
    storage_->slots[i].print(stream);
    std::fputc('\n', stream);
  }
  std::fprintf(stream, BIPOLY_PRINT_CLOSE, indent, "");
}

BivariatePolynomial &BivariatePolynomial::derivative_s(BivariatePolynomial &out) const {
  const int n = storage_->degree;
  // Without this exit the zero polynomial would get degree -2. A polynomial constant in s passes
  // on and ends with degree -1, which is zero.
  if (n < 0) return out.assign(*this);
  auto *storage = new BivariatePolyCoefficients(n - 1);
  // c_i moves down one slot, multiplied by i: c_0 + c_1 s + c_2 s^2 becomes c_1 + 2 c_2 s. The
  // result stays in its own block until the final assign, which is why out may be this polynomial.
  for (int i = 1; i <= n; ++i) storage->slots[i - 1] = poly_multiply(Polynomial(static_cast<double>(i)), storage_->slots[i]);
  storage->degree = n - 1;
  return out.assign(BivariatePolynomial(storage));
}

BivariatePolynomial &BivariatePolynomial::derivative_t(BivariatePolynomial &out) const {
  auto *storage = new BivariatePolyCoefficients(storage_->degree);
  for (int i = 0; i <= storage_->degree; ++i) storage_->slots[i].derivative(storage->slots[i]);
  storage->degree = storage_->degree;
  // A leading coefficient constant in t differentiates to zero: t s + s^2 becomes s, so the degree
  // falls from 2 to 1.
  bipoly_trim(storage);
  return out.assign(BivariatePolynomial(storage));
}

BivariatePolynomial &BivariatePolynomial::integral_s(BivariatePolynomial &out) const {
  const int n = storage_->degree;
  if (n < 0) return out.assign(*this);
  auto *storage = new BivariatePolyCoefficients(n + 1);
  // c_i moves up one slot, divided by i + 1, so c_1 s becomes (c_1 / 2) s^2. Slot 0 is left as the
  // zero polynomial it was created with.
  for (int i = 0; i <= n; ++i) storage->slots[i + 1] = poly_divide_scalar(storage_->slots[i], i + 1);
  storage->degree = n + 1;
  return out.assign(BivariatePolynomial(storage));
}

BivariatePolynomial &BivariatePolynomial::integral_t(BivariatePolynomial &out) const {
  auto *storage = new BivariatePolyCoefficients(storage_->degree);
  for (int i = 0; i <= storage_->degree; ++i) storage_->slots[i].integral(storage->slots[i]);
  storage->degree = storage_->degree;
  return out.assign(BivariatePolynomial(storage));
}

BivariatePolynomial &BivariatePolynomial::combine_assign(const BivariatePolynomial &b, bool subtract) {
  // b's coefficients are read through b's storage, which stays alive while the held copy does, even
  // when b is this very handle and its storage is replaced.
  const BivariatePolynomial operand(b);
  const int db = raw_degree(operand);
  const int n = max_int(storage_->degree, db);
  BivariatePolyCoefficients *storage = writable(n);
  for (int i = 0; i <= db; ++i) {
    // The stored degree is still the old one here and tells live coefficients from slots above
    // them. Those may hold leftovers, so they are overwritten, not added to; raising the degree
    // before the loop would mix the leftovers in.
    if (i > storage->degree)
      storage->slots[i] = subtract ? poly_negate(slot(operand, i)) : slot(operand, i);
    else if (subtract)
      storage->slots[i].subtract_assign(slot(operand, i));
    else
      storage->slots[i].add_assign(slot(operand, i));
  }
  storage->degree = n;
  bipoly_trim(storage);
  return *this;
}

BivariatePolynomial &BivariatePolynomial::add_assign(const BivariatePolynomial &b) {
  return combine_assign(b, false);
}

BivariatePolynomial &BivariatePolynomial::subtract_assign(const BivariatePolynomial &b) {
  return combine_assign(b, true);
}

BivariatePolynomial &BivariatePolynomial::multiply_assign(const BivariatePolynomial &b) {
  if (storage_->degree < 0) return *this;
  const int db = raw_degree(b);
  if (db < 0) {
    unshare();
    // Only the degree is reset and the old coefficients stay in their slots, so code that raises
    // the degree later must overwrite every slot it brings back into range.
    storage_->degree = -1;
  } else if (db >= 1) {
    assign(bipoly_multiply(*this, b));
  } else {
    // Copied out because b may be this polynomial, whose slot 0 the loop changes first.
    const Polynomial factor(slot(b, 0));
    if (factor.equals_constant(1.0)) return *this;
    unshare();
    for (int i = 0; i <= storage_->degree; ++i) storage_->slots[i].multiply_assign(factor);
  }
  return *this;
}

BivariatePolynomial &BivariatePolynomial::divide_assign(double d) {
  if (d == 1.0 || storage_->degree < 0) return *this;
  unshare();
  for (int i = 0; i <= storage_->degree; ++i) storage_->slots[i].divide_assign(d);
  return *this;
}

void BivariateCoefficientRef::set(const Polynomial &c) {
  if (i < 0) return;
  BivariatePolyCoefficients *storage = polynomial->storage_;
  const bool zero = c.equals_constant(0.0);
  if (i > storage->degree) {
    if (zero) return;
    // Asks for spare room beyond the present capacity: with capacity 2, writing index 3 requests 5
    // and writing index 9 requests 9.
    storage = polynomial->writable(max_int(storage->capacity + 3, i));
    // Slots between the old degree and i may hold leftovers from a time when the degree was
    // higher.
    for (int k = storage->degree + 1; k < i; ++k) storage->slots[k] = Polynomial();
    storage->slots[i] = c;
    storage->degree = i;
    return;
  }
  polynomial->unshare();
  // Read again because unshare may have given the handle a different block.
  storage = polynomial->storage_;
  storage->slots[i] = c;
  // A zero written below the top leaves the leading coefficient intact, so only the top index
  // needs the trim.
  if (zero && i == storage->degree) bipoly_trim(storage);
}

double BivariateCoefficientRef::set_double(double v) {
  // Changes the t^j term in a copy of c_i and writes the whole coefficient back through set, which
  // applies the sharing and degree rules. Above the degree the copy starts as the zero polynomial.
  // v is returned even when set ignores the write.
  Polynomial c = polynomial->coefficient(i);
  PolyCoefficientRef(&c, j).set(v);
  set(c);
  return v;
}

BivariatePolynomial bipoly_add(const BivariatePolynomial &a, const BivariatePolynomial &b) {
  return bipoly_combine(a, b, false);
}

BivariatePolynomial bipoly_subtract(const BivariatePolynomial &a, const BivariatePolynomial &b) {
  return bipoly_combine(a, b, true);
}

BivariatePolynomial bipoly_negate(const BivariatePolynomial &a) {
  const int n = raw_degree(a);
  auto *storage = new BivariatePolyCoefficients(n);
  for (int i = 0; i <= n; ++i) storage->slots[i] = poly_negate(slot(a, i));
  storage->degree = n;
  return BivariatePolynomial(storage);
}

BivariatePolynomial bipoly_multiply(const BivariatePolynomial &a, const BivariatePolynomial &b) {
  const int da = raw_degree(a), db = raw_degree(b);
  // Adding degrees is wrong for a zero operand: -1 + 3 would claim degree 2.
  if (da < 0 || db < 0) return BivariatePolynomial();
  auto *storage = new BivariatePolyCoefficients(da + db);
  // The slots start as zero polynomials, so products with equal i + j can accumulate. (1 + s)(2 +
  // s) gives 2, then 1 + 2 = 3, then 1.
  for (int i = 0; i <= da; ++i)
    for (int j = 0; j <= db; ++j) storage->slots[i + j].add_assign(poly_multiply(slot(a, i), slot(b, j)));
  storage->degree = da + db;
  return BivariatePolynomial(storage);
}

BivariatePolynomial bipoly_divide_scalar(const BivariatePolynomial &a, double d) {
  const int n = raw_degree(a);
  auto *storage = new BivariatePolyCoefficients(n);
  for (int i = 0; i <= n; ++i) storage->slots[i] = poly_divide_scalar(slot(a, i), d);
  storage->degree = n;
  return BivariatePolynomial(storage);
}

RationalBivariatePolynomial bipoly_divide(const BivariatePolynomial &a, const BivariatePolynomial &b) {
  return RationalBivariatePolynomial(a, b);
}
