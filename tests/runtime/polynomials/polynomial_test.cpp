/*
 * Checks the arithmetic of polynomials together with how they store their coefficients. Copies
 * share one counted storage record, so many tests compare storage() pointers and reference_count
 * as well as values: a write to a shared polynomial must move it to its own record, while a write
 * to a private one with enough room should stay in place. The helpers stored_degree and
 * coefficients read the record's own degree, which tells the zero polynomial from a constant.
 * Expected values are mostly small integers or binary fractions, so exact comparison is sound.
 */
#include "runtime/polynomials/polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/runtime/output_capture.h"

namespace {

// The stored degree: -1 for the zero polynomial, which degree() reports as 0.
int stored_degree(const Polynomial &p) { return p.storage()->degree; }

// The loop runs to the stored degree, so the zero polynomial gives an empty vector and a
// comparison of vectors checks the degree too.
std::vector<double> coefficients(const Polynomial &p) {
  std::vector<double> c;
  for (int i = 0; i <= stored_degree(p); ++i) c.push_back(p.coefficient(i));
  return c;
}

TEST(PolynomialTest, ConstructorsKeepDegreeAndRoom) {
  const double three[] = {1.0, 0.0, 2.0, 0.0, 0.0};
  const double zeros[] = {0.0, 0.0};
  const struct {
    const char *name;
    Polynomial p;
    // The capacity is the highest index there is room for, not a count: 0 holds a constant and -1
    // holds nothing. The three-value constructor keeps room for index 2 even when c2 is 0, while
    // the array one trims first, so 1, 0, 2, 0, 0 gives degree 2 and capacity 2.
    int degree, capacity;
    std::vector<double> coefficients;
  } cases[] = {
      {"default", Polynomial(), -1, -1, {}},
      {"constant 0", Polynomial(0.0), -1, -1, {}},
      {"constant 3", Polynomial(3.0), 0, 0, {3.0}},
      {"quadratic", Polynomial(1.0, 2.0, 3.0), 2, 2, {1.0, 2.0, 3.0}},
      {"quadratic c2 0", Polynomial(1.0, 2.0, 0.0), 1, 2, {1.0, 2.0}},
      {"quadratic c0 only", Polynomial(5.0, 0.0, 0.0), 0, 2, {5.0}},
      {"quadratic zeros", Polynomial(0.0, 0.0, 0.0), -1, 2, {}},
      {"array, interior zero kept", Polynomial(5, three), 2, 2, {1.0, 0.0, 2.0}},
      {"array of zeros", Polynomial(2, zeros), -1, -1, {}},
  };
  // Bound by reference because a copy of the case would share the polynomial's storage and raise
  // the count checked below to 2.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stored_degree(c.p), c.degree);
    EXPECT_EQ(c.p.storage()->capacity, c.capacity);
    EXPECT_EQ(c.p.degree(), c.degree < 0 ? 0 : c.degree);
    EXPECT_EQ(coefficients(c.p), c.coefficients);
    EXPECT_EQ(c.p.storage()->reference_count, 1);
  }
}

// Both zero and a constant report degree 0, and reading outside the stored range, below or above,
// gives 0.0 instead of failing.
TEST(PolynomialTest, ZeroPolynomialIsToldFromConstantsOnlyByEqualsConstant) {
  const Polynomial zero, one(1.0), line(0.0, 1.0, 0.0);
  EXPECT_EQ(zero.degree(), 0);
  EXPECT_EQ(zero.coefficient(0), 0.0);
  EXPECT_EQ(zero.evaluate(7.0), 0.0);
  EXPECT_TRUE(zero.equals_constant(0.0));
  EXPECT_FALSE(zero.equals_constant(1.0));
  EXPECT_TRUE(one.equals_constant(1.0));
  EXPECT_FALSE(one.equals_constant(0.0));
  EXPECT_FALSE(line.equals_constant(0.0));
  EXPECT_EQ(one.coefficient(-1), 0.0);
  EXPECT_EQ(one.coefficient(1), 0.0);
}

TEST(PolynomialTest, EvaluatesByHorner) {
  const double c[] = {1.0, -3.0, 0.0, 2.0};  // 1 - 3t + 2t^3
  // The first argument counts the coefficients, so 4 values make a cubic. The comparison allows a
  // few units in the last place, since the expected expression rounds in another order than
  // Horner's rule.
  const Polynomial p(4, c);
  for (double t : {-2.0, -0.5, 0.0, 0.3, 1.0, 4.0}) {
    SCOPED_TRACE(t);
    EXPECT_DOUBLE_EQ(p.evaluate(t), 1.0 - 3.0 * t + 2.0 * t * t * t);
  }
}

// Adding 3 and -3 at t^2 leaves {5, 7} with degree 1, so the sum must drop its cancelled top.
// Differences are taken with the shorter operand on either side, since the terms beyond it need
// the right sign.
TEST(PolynomialTest, SumsTrimCancellationProductsDoNot) {
  const Polynomial a(1.0, 2.0, 3.0), b(4.0, 5.0, -3.0), c(-1.0, -2.0, -3.0);
  EXPECT_EQ(coefficients(poly_add(a, b)), (std::vector<double>{5.0, 7.0}));
  EXPECT_EQ(stored_degree(poly_add(a, c)), -1);
  EXPECT_EQ(stored_degree(poly_subtract(a, a)), -1);
  EXPECT_EQ(coefficients(poly_subtract(Polynomial(1.0), a)), (std::vector<double>{0.0, -2.0, -3.0}));
  EXPECT_EQ(coefficients(poly_subtract(a, Polynomial(1.0))), (std::vector<double>{0.0, 2.0, 3.0}));
  EXPECT_EQ(coefficients(poly_negate(a)), (std::vector<double>{-1.0, -2.0, -3.0}));
  // (1 + t)(1 - t) = 1 - t^2; a product whose top coefficient underflows to 0.0 keeps its degree.
  EXPECT_EQ(coefficients(poly_multiply(Polynomial(1.0, 1.0, 0.0), Polynomial(1.0, -1.0, 0.0))),
            (std::vector<double>{1.0, 0.0, -1.0}));
  // The top product is 1e-200 * 1e-200 = 1e-400, too small for a double. The degree stays 1 + 1 =
  // 2, so a stored leading coefficient can be 0.0 after a product.
  const Polynomial tiny(1.0, 1e-200, 0.0);
  const Polynomial square = poly_multiply(tiny, tiny);
  EXPECT_EQ(stored_degree(square), 2);
  EXPECT_EQ(square.coefficient(2), 0.0);
  EXPECT_EQ(stored_degree(poly_multiply(a, Polynomial())), -1);
  EXPECT_EQ(coefficients(poly_divide_scalar(a, 2.0)), (std::vector<double>{0.5, 1.0, 1.5}));
}

TEST(PolynomialTest, DerivativeAndIntegral) {
  // One output object serves all the calls, so each result must fully replace what the call before
  // left there.
  Polynomial out;
  EXPECT_EQ(stored_degree(Polynomial(4.0).derivative(out)), -1);
  EXPECT_EQ(stored_degree(Polynomial().derivative(out)), -1);
  EXPECT_EQ(stored_degree(Polynomial().integral(out)), -1);
  EXPECT_EQ(coefficients(Polynomial(1.0, 2.0, 3.0).derivative(out)), (std::vector<double>{2.0, 6.0}));
  EXPECT_EQ(coefficients(Polynomial(0.0, 1.0, 0.0).integral(out)), (std::vector<double>{0.0, 0.0, 0.5}));
  // Into the operand itself.
  Polynomial p(1.0, 2.0, 3.0);
  // The integral {0, 1, 1, 1} has constant term 0, and its derivative brings back {1, 2, 3}. Both
  // steps read and write p, so no coefficient may be overwritten before it is used.
  p.integral(p).derivative(p);
  EXPECT_EQ(coefficients(p), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(PolynomialTest, InPlaceSumsReusePrivateStorage) {
  Polynomial a(1.0, 2.0, 3.0);
  const PolyCoefficients *storage = a.storage();
  a.add_assign(Polynomial(1.0, 1.0, 0.0));
  EXPECT_EQ(a.storage(), storage);
  EXPECT_EQ(coefficients(a), (std::vector<double>{2.0, 3.0, 3.0}));
  a.subtract_assign(Polynomial(0.0, 0.0, 3.0));
  EXPECT_EQ(coefficients(a), (std::vector<double>{2.0, 3.0}));
  // Here the operand is the target itself, so both sides of the sum read the storage being
  // written.
  a.add_assign(a);
  EXPECT_EQ(coefficients(a), (std::vector<double>{4.0, 6.0}));
  a.subtract_assign(a);
  EXPECT_EQ(stored_degree(a), -1);
  const double cubic[] = {0.0, 0.0, 0.0, 1.0};
  // A constant has room for index 0 only, so adding t^3 must find larger storage and fill the gap
  // with zeros. Taking t^3 away again drops the degree from 3 to 0, past those zeros.
  Polynomial grow(1.0);
  grow.add_assign(Polynomial(4, cubic));
  EXPECT_EQ(coefficients(grow), (std::vector<double>{1.0, 0.0, 0.0, 1.0}));
  grow.subtract_assign(Polynomial(4, cubic));
  EXPECT_EQ(coefficients(grow), (std::vector<double>{1.0}));
}

TEST(PolynomialTest, InPlaceProductsAndQuotients) {
  Polynomial a(1.0, 1.0, 0.0);
  a.multiply_assign(Polynomial(1.0, -1.0, 0.0));
  EXPECT_EQ(coefficients(a), (std::vector<double>{1.0, 0.0, -1.0}));
  a.multiply_assign(Polynomial(2.0));
  EXPECT_EQ(coefficients(a), (std::vector<double>{2.0, 0.0, -2.0}));
  a.divide_assign(4.0);
  EXPECT_EQ(coefficients(a), (std::vector<double>{0.5, 0.0, -0.5}));
  // Squaring in place needs the old coefficients until the last product is formed: (0.5 -
  // 0.5t^2)^2 = 0.25 - 0.5t^2 + 0.25t^4.
  a.multiply_assign(a);
  EXPECT_EQ(coefficients(a), (std::vector<double>{0.25, 0.0, -0.5, 0.0, 0.25}));
  a.multiply_assign(Polynomial());
  EXPECT_EQ(stored_degree(a), -1);
  Polynomial zero;
  zero.multiply_assign(Polynomial(3.0));
  zero.divide_assign(2.0);
  EXPECT_EQ(stored_degree(zero), -1);
}

// Storage holds low degrees in the record and higher ones on the heap: the binomial rows of
// (1 + t)^n are exact on both sides and across the step, and a shared copy stays as it was.
TEST(PolynomialTest, ProductsAndCopiesAcrossTheInlineDegree) {
  Polynomial power(1.0);
  std::vector<double> row{1.0};
  for (int n = 1; n <= POLY_INLINE_DEGREE + 4; ++n) {
    SCOPED_TRACE(n);
    // This copy shares storage with power, so the product below must leave it alone.
    const Polynomial before = power;
    const std::vector<double> before_row = row;
    power.multiply_assign(Polynomial(1.0, 1.0, 0.0));
    std::vector<double> next(row.size() + 1, 0.0);
    // Multiplying by 1 + t adds each coefficient to its own place and to the next one up: {1, 2,
    // 1} becomes {1, 3, 3, 1}.
    for (std::size_t i = 0; i < row.size(); ++i) next[i] += row[i], next[i + 1] += row[i];
    row = next;
    EXPECT_EQ(coefficients(power), row);
    EXPECT_EQ(coefficients(before), before_row);
    // At t = 1 the value is the sum of the row, which is 2^n.
    EXPECT_EQ(power.evaluate(1.0), std::ldexp(1.0, n));
  }
  // A write far above the degree of a small polynomial moves it to larger storage, values kept.
  Polynomial small(1.0, 2.0, 3.0);
  const Polynomial shared = small;
  PolyCoefficientRef(&small, POLY_INLINE_DEGREE + 3).set(5.0);
  std::vector<double> expected(POLY_INLINE_DEGREE + 4, 0.0);
  expected[0] = 1.0, expected[1] = 2.0, expected[2] = 3.0, expected[POLY_INLINE_DEGREE + 3] = 5.0;
  EXPECT_EQ(coefficients(small), expected);
  EXPECT_EQ(coefficients(shared), (std::vector<double>{1.0, 2.0, 3.0}));
}

// After b = a, every in-place change of b leaves a as it was.
TEST(PolynomialTest, CopiesAreWrittenOnlyAfterUnsharing) {
  const std::vector<double> original{1.0, 2.0, 3.0};
  const struct {
    const char *name;
    void (*change)(Polynomial &);
  } changes[] = {
      {"add", [](Polynomial &b) { b.add_assign(Polynomial(1.0)); }},
      {"subtract", [](Polynomial &b) { b.subtract_assign(Polynomial(0.0, 0.0, 3.0)); }},
      {"multiply by a polynomial", [](Polynomial &b) { b.multiply_assign(Polynomial(0.0, 1.0, 0.0)); }},
      {"multiply by a constant", [](Polynomial &b) { b.multiply_assign(Polynomial(2.0)); }},
      {"multiply by zero", [](Polynomial &b) { b.multiply_assign(Polynomial()); }},
      {"divide", [](Polynomial &b) { b.divide_assign(2.0); }},
      {"write within", [](Polynomial &b) { PolyCoefficientRef(&b, 1).set(7.0); }},
      {"write leading zero", [](Polynomial &b) { PolyCoefficientRef(&b, 2).set(0.0); }},
      {"write above", [](Polynomial &b) { PolyCoefficientRef(&b, 3).set(1.0); }},
      {"write far above", [](Polynomial &b) { PolyCoefficientRef(&b, 9).set(1.0); }},
      {"derivative into itself", [](Polynomial &b) { b.derivative(b); }},
      {"unshare", [](Polynomial &b) { b.unshare(); }},
  };
  for (const auto &c : changes) {
    SCOPED_TRACE(c.name);
    const Polynomial a(1.0, 2.0, 3.0);
    // Starting from another value makes the next line test assignment rather than copy
    // construction.
    Polynomial b(0.0);
    b = a;
    EXPECT_EQ(a.storage(), b.storage());
    EXPECT_EQ(a.storage()->reference_count, 2);
    c.change(b);
    EXPECT_EQ(coefficients(a), original);
    // The pointers must differ even for "unshare", which changes no coefficient. The count of 1
    // shows that b also gave up its use of the old record.
    EXPECT_NE(a.storage(), b.storage());
    EXPECT_EQ(a.storage()->reference_count, 1);
  }
}

// Multiplying or dividing by 1 changes nothing, so it must not cost a private copy: the pointer
// stays equal and the count stays 2.
TEST(PolynomialTest, UnitFactorsLeaveStorageShared) {
  const Polynomial a(1.0, 2.0, 3.0);
  Polynomial b(a);
  b.multiply_assign(Polynomial(1.0));
  b.divide_assign(1.0);
  EXPECT_EQ(a.storage(), b.storage());
  EXPECT_EQ(a.storage()->reference_count, 2);
  b.assign(b);  // self-assignment keeps the one use
  EXPECT_EQ(a.storage()->reference_count, 2);
}

TEST(PolynomialTest, ProxyWrites) {
  Polynomial p(1.0, 2.0, 0.0);  // degree 1, room for 3
  PolyCoefficientRef negative(&p, -1);
  // set returns the value it was given even though a negative index stores nothing, so value()
  // still reads 0.
  EXPECT_EQ(negative.set(5.0), 5.0);
  EXPECT_EQ(negative.value(), 0.0);
  EXPECT_EQ(coefficients(p), (std::vector<double>{1.0, 2.0}));

  const PolyCoefficients *storage = p.storage();
  PolyCoefficientRef(&p, 6).set(0.0);  // nothing to write, nothing allocated
  EXPECT_EQ(p.storage(), storage);
  EXPECT_EQ(stored_degree(p), 1);

  PolyCoefficientRef(&p, 2).set(4.0);  // within the room: no new storage
  EXPECT_EQ(p.storage(), storage);
  EXPECT_EQ(coefficients(p), (std::vector<double>{1.0, 2.0, 4.0}));

  // Index 8 lies beyond capacity 2, and the larger of 2 + 3 and 8 gives the new capacity of 8.
  PolyCoefficientRef far(&p, 8);
  far.set(3.0);  // the gap fills with zeros; room for the larger of capacity + 3 and the index
  EXPECT_EQ(coefficients(p), (std::vector<double>{1.0, 2.0, 4.0, 0.0, 0.0, 0.0, 0.0, 0.0, 3.0}));
  EXPECT_EQ(p.storage()->capacity, 8);
  EXPECT_EQ(far.value(), 3.0);
  EXPECT_EQ(PolyCoefficientRef(&p, 9).value(), 0.0);

  far.set(0.0);  // the leading coefficient goes: the degree falls past the zeros
  EXPECT_EQ(coefficients(p), (std::vector<double>{1.0, 2.0, 4.0}));
  PolyCoefficientRef(&p, 1).set(0.0);  // interior zero stays
  EXPECT_EQ(coefficients(p), (std::vector<double>{1.0, 0.0, 4.0}));
  // Index 1 is already zero, so clearing index 2 drops the degree straight to 0, and clearing
  // index 0 then leaves the zero polynomial.
  PolyCoefficientRef(&p, 2).set(0.0);
  PolyCoefficientRef(&p, 0).set(0.0);
  EXPECT_EQ(stored_degree(p), -1);

  Polynomial small(1.0);
  // The other side of the growth rule: from capacity 0, the larger of 0 + 3 and 2 is 3.
  PolyCoefficientRef(&small, 2).set(1.0);
  EXPECT_EQ(small.storage()->capacity, 3);
}

// The zero polynomial has no stored coefficients but still prints as "[0]", not as empty brackets.
// The last call has no check after it: it only has to return when the stream is null.
TEST(PolynomialTest, PrintsCoefficientsLowestFirst) {
  CapturedStream out;
  Polynomial(1.5, 0.0, -2.0).print(out.file());
  EXPECT_EQ(out.text(), "[1.5, 0, -2]");
  CapturedStream zero;
  Polynomial().print(zero.file());
  EXPECT_EQ(zero.text(), "[0]");
  Polynomial().print(nullptr);
}

}  // namespace
