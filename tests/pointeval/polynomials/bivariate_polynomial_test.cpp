/*
 * Checks polynomials in s and t, quotients of them, vectors with three such components and
 * rational surfaces, against hand-worked numbers, a term-by-term sum or central differences. A
 * bivariate polynomial is treated as a list of polynomials in t, indexed by the power of s. The
 * helpers at the top build s, t and random inputs, and the tests combine them through both the
 * free or static operations and the in-place ones. Copies share storage until one of them is
 * changed, so some tests compare storage pointers or read the original again after editing a copy.
 */
#include "pointeval/polynomials/bivariate_polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "pointeval/polynomials/bivariate_poly_vector3.h"
#include "pointeval/polynomials/rational_bivariate_polynomial.h"
#include "pointeval/polynomials/rational_poly_surface.h"
#include "runtime/settings/trace_option.h"

namespace {

// s and t as bivariate polynomials.
BivariatePolynomial var_s() {
  // The coefficient of s^1 is the constant 1 in t; c_0 is never written and reads as zero.
  BivariatePolynomial p;
  BivariateCoefficientRef(&p, 1).set(Polynomial(1.0));
  return p;
}

BivariatePolynomial var_t() {
  BivariatePolynomial p;
  // The arguments run upwards in powers of t, so this is 0 + 1 t + 0 t^2 placed under s^0.
  BivariateCoefficientRef(&p, 0).set(Polynomial(0.0, 1.0, 0.0));
  return p;
}

// Raw degree: -1 for the zero polynomial.
int raw_degree(const BivariatePolynomial &p) { return p.storage()->degree; }

// Compares exactly, lowest power first. The final degree test rejects extra terms: with {1, 4}
// expected, 1 + 4t + 2t^2 matches both listed values but has degree 2, which is not below 2.
bool same_coefficients(const Polynomial &a, std::initializer_list<double> expected) {
  int j = 0;
  for (double c : expected)
    if (a.coefficient(j++) != c) return false;
  return a.storage()->degree < static_cast<int>(expected.size());
}

// Draws the two sizes separately, each from 1 to max_degree + 1, so a constant is possible as well
// as a full grid. The stored degree may end up lower than the size if a top coefficient is zero.
BivariatePolynomial random_bipoly(std::mt19937 &rng, int max_degree) {
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::uniform_int_distribution<int> degree(0, max_degree);
  const int n = degree(rng) + 1, k = degree(rng) + 1;
  std::vector<double> x(static_cast<size_t>(n * k));
  for (double &v : x) v = value(rng);
  // The values lie row by row: n rows for the powers of s, each with k coefficients in t.
  return BivariatePolynomial::from_values(n, k, x.data());
}

// Sum of c_ij s^i t^j written term by term, as independent truth.
double direct_value(const BivariatePolynomial &p, double s, double t) {
  // The zero polynomial has raw degree -1, so the loop does not run and the sum stays 0. The
  // const_cast is needed because the coefficient reference takes a mutable pointer; here it is
  // used for reading.
  double sum = 0.0;
  for (int i = 0; i <= raw_degree(p); ++i)
    for (int j = 0; j <= p.coefficient(i).degree(); ++j)
      sum += BivariateCoefficientRef(const_cast<BivariatePolynomial *>(&p), i, j).double_value() * std::pow(s, i) *
             std::pow(t, j);
  return sum;
}

TEST(BivariatePolynomialTest, ProductOfSumAndDifference) {
  // (s + t)(s - t) = s^2 - t^2. The two s t terms have opposite signs, so c_1 must cancel to zero
  // while c_0 = -t^2 and c_2 = 1 remain.
  const BivariatePolynomial p = bipoly_multiply(bipoly_add(var_s(), var_t()), bipoly_subtract(var_s(), var_t()));
  ASSERT_EQ(raw_degree(p), 2);
  EXPECT_TRUE(same_coefficients(p.coefficient(0), {0.0, 0.0, -1.0}));
  EXPECT_TRUE(p.coefficient(1).equals_constant(0.0));
  EXPECT_TRUE(p.coefficient(2).equals_constant(1.0));
  EXPECT_EQ(p.t_degree(), 2);
}

TEST(BivariatePolynomialTest, DifferenceOfEqualPolynomialsIsZero) {
  const BivariatePolynomial sum = bipoly_add(var_s(), var_t());
  const BivariatePolynomial zero = bipoly_subtract(sum, sum);
  // The stored degree of zero is -1, but degree() reports 0, so callers that need to tell zero
  // from a constant must look at the storage.
  EXPECT_EQ(raw_degree(zero), -1);
  EXPECT_EQ(zero.degree(), 0);
  EXPECT_TRUE(zero.equals_constant(0.0));
  BivariatePolynomial in_place(sum);
  // Target and argument are the same object here, so the subtraction must not lose its operand
  // while it writes the result. The storage was also shared with sum, whose degree is checked
  // afterwards to show that it kept its value.
  in_place.subtract_assign(in_place);
  EXPECT_EQ(raw_degree(in_place), -1);
  EXPECT_EQ(raw_degree(sum), 1);
  EXPECT_EQ(zero.evaluate(2.0, 3.0), 0.0);
}

TEST(BivariatePolynomialTest, ConstantFactorsScaleOrKeepSharing) {
  const BivariatePolynomial p = bipoly_add(var_s(), var_t());
  BivariatePolynomial twice(p);
  twice.multiply_assign(BivariatePolynomial(2.0));
  // A factor of 2 changes the coefficients, so the product must leave the shared storage and get
  // its own.
  EXPECT_NE(twice.storage(), p.storage());
  EXPECT_EQ(twice.evaluate(1.5, -0.5), 2.0 * p.evaluate(1.5, -0.5));
  BivariatePolynomial once(p);
  // Multiplying and dividing by 1 change nothing, and the copy is expected to go on sharing
  // storage rather than duplicate it.
  once.multiply_assign(BivariatePolynomial(1.0));
  once.divide_assign(1.0);
  EXPECT_EQ(once.storage(), p.storage());
  BivariatePolynomial zeroed(p);
  zeroed.multiply_assign(BivariatePolynomial());
  EXPECT_TRUE(zeroed.equals_constant(0.0));
  EXPECT_EQ(raw_degree(p), 1);
}

TEST(BivariatePolynomialTest, ChangingACopyLeavesTheOriginal) {
  BivariatePolynomial original = bipoly_add(var_s(), var_t());
  BivariatePolynomial copy(original);
  ASSERT_EQ(copy.storage(), original.storage());
  // The first write has to detach the copy from the shared storage; the later writes then act on
  // the copy alone. Writing c_4 also extends it from degree 1 to 4, with c_2 and c_3 left zero.
  BivariateCoefficientRef(&copy, 1, 2).set_double(5.0);
  BivariateCoefficientRef(&copy, 4).set(Polynomial(7.0));
  copy.add_assign(var_t());
  EXPECT_EQ(raw_degree(original), 1);
  EXPECT_EQ(original.evaluate(2.0, 3.0), 5.0);
  EXPECT_EQ(BivariateCoefficientRef(&copy, 1, 2).double_value(), 5.0);
  EXPECT_EQ(raw_degree(copy), 4);
  // The copy is now s + 2t + 5 s t^2 + 7 s^4, since adding t doubled the t already there. At (1,
  // 1) the terms give 1 + 2 + 5 + 7 = 15.
  EXPECT_EQ(copy.evaluate(1.0, 1.0), 1.0 + 2.0 + 5.0 + 7.0);
  // Zero written to the top lowers the degree past the zero coefficients beneath it.
  BivariateCoefficientRef(&copy, 4).set(Polynomial());
  EXPECT_EQ(raw_degree(copy), 1);
  // Writing zero above the top must not raise the degree to 9.
  BivariateCoefficientRef(&copy, 9).set(Polynomial());
  EXPECT_EQ(raw_degree(copy), 1);
  // Reading outside the stored range, above the top or at a negative index, gives the zero
  // polynomial.
  EXPECT_TRUE(copy.coefficient(9).equals_constant(0.0));
  EXPECT_TRUE(copy.coefficient(-1).equals_constant(0.0));
}

TEST(BivariatePolynomialTest, SubstitutionFixesOneVariable) {
  // s^2 t + 1
  BivariatePolynomial p(1.0);
  // The constant 1 is already in place, so this adds the s^2 t term and leaves c_1 as a zero gap.
  BivariateCoefficientRef(&p, 2, 1).set_double(1.0);
  Polynomial in_t, in_s;
  // Fixing s = 2 leaves 1 + 4t; fixing t = 3 below leaves 1 + 3 s^2, whose middle coefficient is a
  // genuine zero.
  p.substitute_s(in_t, 2.0);
  EXPECT_TRUE(same_coefficients(in_t, {1.0, 4.0}));
  p.substitute_t(in_s, 3.0);
  EXPECT_TRUE(same_coefficients(in_s, {1.0, 0.0, 3.0}));
  // in_t still holds 1 + 4t from above, so this also shows that the output is replaced, not added
  // to.
  BivariatePolynomial().substitute_s(in_t, 2.0);
  EXPECT_TRUE(in_t.equals_constant(0.0));
}

TEST(BivariatePolynomialTest, IntegralAndDerivativeInS) {
  BivariatePolynomial integral;
  // The integral of 1 is s, with zero as the constant of integration, hence c_0 = 0 and c_1 = 1.
  BivariatePolynomial(1.0).integral_s(integral);
  ASSERT_EQ(raw_degree(integral), 1);
  EXPECT_TRUE(integral.coefficient(0).equals_constant(0.0));
  EXPECT_TRUE(integral.coefficient(1).equals_constant(1.0));
  BivariatePolynomial derivative;
  var_s().derivative_s(derivative);
  EXPECT_TRUE(derivative.equals_constant(1.0));
  BivariatePolynomial(3.0).derivative_s(derivative);
  EXPECT_TRUE(derivative.equals_constant(0.0));
  // Reusing the output that holds s checks that integrating zero clears it.
  BivariatePolynomial().integral_s(integral);
  EXPECT_TRUE(integral.equals_constant(0.0));
  var_s().derivative_t(derivative);
  EXPECT_EQ(raw_degree(derivative), -1);
}

TEST(BivariatePolynomialTest, FromValuesTrimsZeroCoefficients) {
  // Three rows of two: 1 + 2t, then 3t, then a zero row. The last row is dropped, which leaves
  // degree 1 instead of 2.
  const double x[] = {1.0, 2.0, 0.0, 3.0, 0.0, 0.0};
  const BivariatePolynomial p = BivariatePolynomial::from_values(3, 2, x);
  ASSERT_EQ(raw_degree(p), 1);
  EXPECT_TRUE(same_coefficients(p.coefficient(0), {1.0, 2.0}));
  EXPECT_TRUE(same_coefficients(p.coefficient(1), {0.0, 3.0}));
}

TEST(BivariatePolynomialTest, RandomOperationsAgreeWithDirectEvaluation) {
  // A fixed seed makes a failing trial repeatable; the trace below names its number.
  std::mt19937 rng(46);
  std::uniform_real_distribution<double> at(-1.5, 1.5);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    const BivariatePolynomial a = random_bipoly(rng, 6), b = random_bipoly(rng, 6);
    // The added 20 puts the constant term of the denominator between 19 and 21, well away from
    // zero around the origin.
    const BivariatePolynomial d = bipoly_add(random_bipoly(rng, 6), BivariatePolynomial(20.0));
    const BivariatePolynomial product = bipoly_multiply(a, b);
    // The in-place product starts as a copy sharing storage with a, which is still evaluated
    // below, so the multiplication must not write through to it.
    BivariatePolynomial in_place(a);
    in_place.multiply_assign(b);
    BivariatePolynomial da, dd, a_t, a_int;
    a.derivative_s(da);
    a.derivative_t(a_t);
    a.integral_t(a_int);
    const RationalBivariatePolynomial quotient = bipoly_divide(a, d);
    // The two results start as copies of the quotient merely to have a value; the derivative calls
    // then write into them.
    RationalBivariatePolynomial ds(quotient), dt(quotient);
    quotient.derivative_s(ds);
    quotient.derivative_t(dt);
    for (int k = 0; k < 100; ++k) {
      const double s = at(rng), t = at(rng);
      const double va = direct_value(a, s, t), vb = direct_value(b, s, t), vd = direct_value(d, s, t);
      // One plus the magnitude makes the tolerance relative for large products and absolute for
      // small ones, where a purely relative bound would shrink to nothing.
      const double scale = 1.0 + std::fabs(va * vb);
      EXPECT_NEAR(product.evaluate(s, t), va * vb, 1e-11 * scale);
      EXPECT_NEAR(in_place.evaluate(s, t), va * vb, 1e-11 * scale);
      EXPECT_NEAR(a.evaluate(s, t), va, 1e-12 * (1.0 + std::fabs(va)));
      EXPECT_NEAR(bipoly_subtract(a, b).evaluate(s, t), va - vb, 1e-12 * scale);
      Polynomial fixed;
      // Fixing s gives a polynomial in t, so the remaining argument is t; the next check swaps the
      // roles. Both reuse the same output.
      EXPECT_NEAR(a.substitute_s(fixed, s).evaluate(t), va, 1e-12 * (1.0 + std::fabs(va)));
      EXPECT_NEAR(a.substitute_t(fixed, t).evaluate(s), va, 1e-12 * (1.0 + std::fabs(va)));
      // Derivatives against central differences, the quotient rule against the values.
      const double h = 1e-5;
      const double fs = (direct_value(a, s + h, t) - direct_value(a, s - h, t)) / (2 * h);
      const double ft = (direct_value(a, s, t + h) - direct_value(a, s, t - h)) / (2 * h);
      EXPECT_NEAR(da.evaluate(s, t), fs, 1e-6 * (1.0 + std::fabs(fs)));
      EXPECT_NEAR(a_t.evaluate(s, t), ft, 1e-6 * (1.0 + std::fabs(ft)));
      // ds_s and ds_t are the slopes of the denominator d, not of ds and dt, which hold the
      // derivatives of the quotient. They feed (a' d - a d') / d^2 below.
      const double ds_s = (direct_value(d, s + h, t) - direct_value(d, s - h, t)) / (2 * h);
      const double ds_t = (direct_value(d, s, t + h) - direct_value(d, s, t - h)) / (2 * h);
      EXPECT_NEAR(quotient.evaluate(s, t), va / vd, 1e-12 * (1.0 + std::fabs(va / vd)));
      EXPECT_NEAR(ds.evaluate(s, t), (fs * vd - va * ds_s) / (vd * vd), 1e-6);
      EXPECT_NEAR(dt.evaluate(s, t), (ft * vd - va * ds_t) / (vd * vd), 1e-6);
    }
    // The integral in t differentiates back to the polynomial.
    a_int.derivative_t(dd);
    for (int k = 0; k < 10; ++k) {
      const double s = at(rng), t = at(rng);
      EXPECT_NEAR(dd.evaluate(s, t), a.evaluate(s, t), 1e-12 * (1.0 + std::fabs(a.evaluate(s, t))));
    }
  }
}

TEST(BivariatePolynomialTest, TraceOptionIsRegistered) {
  // Compares addresses: the lookup by name must return the global option itself, so that switching
  // it on has an effect on the variable.
  EXPECT_EQ(trace_option_find("bivariate_polynomials"), &trace_bivariate_polynomials);
}

TEST(BivariatePolynomialTest, PrintWritesEveryCoefficient) {
  char buffer[512] = {};
  // One byte less than the buffer is offered, so the last zero byte stays as the terminator for
  // the string built below.
  FILE *stream = fmemopen(buffer, sizeof buffer - 1, "w");
  ASSERT_NE(stream, nullptr);
  bipoly_add(var_s(), var_t()).print(2, stream);
  BivariatePolynomial().print(0, stream);
  BivariatePolynomial().print(0, nullptr);
  // The stream buffers its output, so it has to be closed before the text is read.
  std::fclose(stream);
  const std::string text(buffer);
  EXPECT_NE(text.find("s^0: [0, 1]"), std::string::npos) << text;
  EXPECT_NE(text.find("s^1: [1]"), std::string::npos) << text;
  EXPECT_NE(text.find("zero"), std::string::npos) << text;
}

TEST(RationalBivariatePolynomialTest, NormalisationSkipsTopCoefficientInT) {
  struct Case {
    const char *name;
    std::vector<double> denominator;  // c_0's values in t
    double expected_scale;
  };
  // The scale in these cases is the largest magnitude in c_0 with its top coefficient left out.
  // For -5 + 3t + 9t^2 that is 5, not 9; a lone constant is itself the top one, so nothing is
  // scanned and the scale is 1.
  const Case cases[] = {
      {"2 + 4t scans only 2", {2.0, 4.0}, 2.0},
      {"a large constant is not scanned", {1.0e6}, 1.0},
      {"-5 + 3t + 9t^2 scans -5 and 3", {-5.0, 3.0, 9.0}, 5.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const BivariatePolynomial d =
        BivariatePolynomial::from_values(1, static_cast<int>(c.denominator.size()), c.denominator.data());
    const RationalBivariatePolynomial r(BivariatePolynomial(6.0), d);
    // Numerator and denominator are divided by the same scale, which keeps the quotient. For 2 +
    // 4t they become 3 and 1 + 2t.
    EXPECT_EQ(r.numerator.evaluate(0.0, 0.0), 6.0 / c.expected_scale);
    EXPECT_EQ(r.denominator.evaluate(0.0, 0.0), c.denominator[0] / c.expected_scale);
  }
}

TEST(RationalBivariatePolynomialTest, ArithmeticAgreesWithValues) {
  const BivariatePolynomial s = var_s(), t = var_t();
  const RationalBivariatePolynomial a(bipoly_add(s, BivariatePolynomial(1.0)), bipoly_add(t, BivariatePolynomial(3.0)));
  const RationalBivariatePolynomial b(bipoly_multiply(s, t), bipoly_add(s, BivariatePolynomial(2.0)));
  using R = RationalBivariatePolynomial;
  RationalBivariatePolynomial sum(a), difference(a), product(a), quotient(a);
  sum.add_assign(b);
  difference.subtract_assign(b);
  product.multiply_assign(b);
  quotient.divide_assign(b);
  // At these points t + 3 and s + 2 are nonzero, and so is s t, which lets b serve as a divisor.
  const double ps[][2] = {{0.5, -0.25}, {1.5, 2.0}, {-1.0, 0.75}};
  for (const auto &p : ps) {
    const double va = a.evaluate(p[0], p[1]), vb = b.evaluate(p[0], p[1]);
    EXPECT_NEAR(R::add(a, b).evaluate(p[0], p[1]), va + vb, 1e-13);
    EXPECT_NEAR(R::subtract(a, b).evaluate(p[0], p[1]), va - vb, 1e-13);
    EXPECT_NEAR(R::negate(a).evaluate(p[0], p[1]), -va, 1e-13);
    EXPECT_NEAR(R::multiply(a, b).evaluate(p[0], p[1]), va * vb, 1e-13);
    EXPECT_NEAR(R::divide(a, b).evaluate(p[0], p[1]), va / vb, 1e-12);
    EXPECT_NEAR(sum.evaluate(p[0], p[1]), va + vb, 1e-13);
    EXPECT_NEAR(difference.evaluate(p[0], p[1]), va - vb, 1e-13);
    EXPECT_NEAR(product.evaluate(p[0], p[1]), va * vb, 1e-13);
    EXPECT_NEAR(quotient.evaluate(p[0], p[1]), va / vb, 1e-12);
  }
  // A denominator constant in s: the derivative in s keeps it.
  RationalBivariatePolynomial derivative(a);
  // a is (s + 1) / (t + 3), so its derivative is 1 / (t + 3). The denominator is expected to stay
  // shared, not squared, and at t = 2 the value is 1/5.
  a.derivative_s(derivative);
  EXPECT_EQ(derivative.numerator.degree(), 0);
  EXPECT_EQ(derivative.denominator.storage(), a.denominator.storage());
  EXPECT_NEAR(derivative.evaluate(0.7, 2.0), 1.0 / 5.0, 1e-15);
}

TEST(RationalPolySurfaceTest, PointsDerivativesAndSubstitutions) {
  const BivariatePolynomial s = var_s(), t = var_t();
  const RationalPolySurface plane(BivariatePolyVector3(s, t, BivariatePolynomial(1.0)), BivariatePolynomial(1.0));
  const Point3 p = plane.point(2.0, 3.0);
  EXPECT_EQ(p.x, 2.0);
  EXPECT_EQ(p.y, 3.0);
  EXPECT_EQ(p.z, 1.0);

  // The unit cylinder as a rational patch: ((1 - s^2), 2s, t (1 + s^2)) / (1 + s^2).
  const BivariatePolynomial one(1.0), s2 = bipoly_multiply(s, s);
  const RationalPolySurface arc(BivariatePolyVector3(bipoly_subtract(one, s2),
                                                     bipoly_multiply(BivariatePolynomial(2.0), s),
                                                     bipoly_multiply(t, bipoly_add(one, s2))),
                                bipoly_add(one, s2));
  using V = BivariatePolyVector3;
  using S = RationalPolySurface;
  // The scalar is itself a rational, 1 / 2, so multiplying by it halves a surface and dividing by
  // it doubles one.
  const RationalBivariatePolynomial half(BivariatePolynomial(1.0), BivariatePolynomial(2.0));
  RationalPolySurface scaled(arc), divided(arc), summed(arc), differenced(arc);
  scaled.multiply_assign(half);
  divided.divide_assign(half);
  summed.add_assign(plane);
  differenced.subtract_assign(plane);
  const S ds = arc.derivative_s(), dt = arc.derivative_t();
  const double h = 1e-6;
  const double samples[][2] = {{0.3, -1.0}, {-0.8, 0.5}, {1.7, 2.5}};
  for (const auto &q : samples) {
    const double u = q[0], v = q[1];
    const Point3 a = arc.point(u, v), b = plane.point(u, v);
    // The z coordinate reduces to t, so its slope in s is 0 and its slope in t is 1.
    const Point3 expected_ds((arc.point(u + h, v).x - arc.point(u - h, v).x) / (2 * h),
                             (arc.point(u + h, v).y - arc.point(u - h, v).y) / (2 * h), 0.0);
    EXPECT_NEAR(ds.point(u, v).x, expected_ds.x, 1e-8);
    EXPECT_NEAR(ds.point(u, v).y, expected_ds.y, 1e-8);
    EXPECT_NEAR(ds.point(u, v).z, 0.0, 1e-12);
    EXPECT_NEAR(dt.point(u, v).z, 1.0, 1e-12);
    // (1 - s^2)^2 + (2s)^2 = (1 + s^2)^2, so the point lies at distance 1 from the z axis for any
    // s.
    EXPECT_NEAR(std::hypot(a.x, a.y), 1.0, 1e-14);
    EXPECT_NEAR(S::add(arc, plane).point(u, v).y, a.y + b.y, 1e-13);
    EXPECT_NEAR(summed.point(u, v).x, a.x + b.x, 1e-13);
    EXPECT_NEAR(S::subtract(arc, plane).point(u, v).z, a.z - b.z, 1e-13);
    EXPECT_NEAR(differenced.point(u, v).x, a.x - b.x, 1e-13);
    EXPECT_NEAR(S::negate(arc).point(u, v).x, -a.x, 1e-14);
    EXPECT_NEAR(S::scale(arc, half).point(u, v).y, 0.5 * a.y, 1e-14);
    EXPECT_NEAR(scaled.point(u, v).z, 0.5 * a.z, 1e-14);
    EXPECT_NEAR(S::divide(arc, half).point(u, v).x, 2.0 * a.x, 1e-14);
    EXPECT_NEAR(divided.point(u, v).y, 2.0 * a.y, 1e-14);
    const Point3 c = S::cross(arc, plane).point(u, v);
    EXPECT_NEAR(c.x, a.y * b.z - a.z * b.y, 1e-13);
    EXPECT_NEAR(c.z, a.x * b.y - a.y * b.x, 1e-13);
    EXPECT_NEAR(S::dot(arc, plane).evaluate(u, v), a.x * b.x + a.y * b.y + a.z * b.z, 1e-13);
    // Substitution leaves a curve in the other parameter: the curve at s = u is evaluated at v,
    // the one at t = v is evaluated at u.
    const Point3 on_s = arc.substitute_s(u).evaluate(v), on_t = arc.substitute_t(v).evaluate(u);
    EXPECT_NEAR(on_s.x, a.x, 1e-14);
    EXPECT_NEAR(on_s.z, a.z, 1e-14);
    EXPECT_NEAR(on_t.y, a.y, 1e-14);
    EXPECT_NEAR(on_t.z, a.z, 1e-14);
    const V n = V::divide_scalar(arc.numerator, 4.0);
    EXPECT_NEAR(n.evaluate(u, v).x * 4.0, arc.numerator.evaluate(u, v).x, 1e-14);
  }
}

TEST(BivariatePolyVector3Test, ComponentWiseOperations) {
  using V = BivariatePolyVector3;
  const BivariatePolynomial s = var_s(), t = var_t();
  const V a(s, t, bipoly_multiply(s, t));
  const V b(Vector3(1.0, 2.0, 3.0));
  V in_place(a);
  // Adding b and taking a away leaves b, so the result is b s / 2. At s = 3 this is (1.5, 3, 4.5),
  // whatever t is.
  in_place.add_assign(b);
  in_place.subtract_assign(a);
  in_place.multiply_assign(s);
  in_place.divide_assign(2.0);
  V ds, dt, is, it;
  a.derivative_s(ds);
  a.derivative_t(dt);
  a.integral_s(is);
  a.integral_t(it);
  const Point3 p = in_place.evaluate(3.0, 5.0);
  EXPECT_EQ(p.x, 1.5);
  EXPECT_EQ(p.y, 3.0);
  EXPECT_EQ(p.z, 4.5);
  // The z component is s t: its derivatives at (3, 5) are 5 and 3. The integral of s at 2 is 2^2 /
  // 2 = 2, and that of s t in t at (3, 2) is 3 * 4 / 2 = 6.
  EXPECT_EQ(ds.evaluate(3.0, 5.0).z, 5.0);
  EXPECT_EQ(dt.evaluate(3.0, 5.0).z, 3.0);
  EXPECT_EQ(is.evaluate(2.0, 5.0).x, 2.0);
  EXPECT_EQ(it.evaluate(3.0, 2.0).z, 6.0);
  // a is (3, 5, 15) at this point; the expected values below write out the cross product with (1,
  // 2, 3) term by term.
  const Point3 c = V::cross(a, b).evaluate(3.0, 5.0), q = V::scale(s, b).evaluate(2.0, 0.0);
  EXPECT_EQ(c.x, 5.0 * 3.0 - 15.0 * 2.0);
  EXPECT_EQ(c.y, 15.0 * 1.0 - 3.0 * 3.0);
  EXPECT_EQ(c.z, 3.0 * 2.0 - 5.0 * 1.0);
  EXPECT_EQ(q.z, 6.0);
  EXPECT_EQ(V::dot(a, b).evaluate(3.0, 5.0), 3.0 + 10.0 + 45.0);
  EXPECT_EQ(V::negate(a).evaluate(3.0, 5.0).y, -5.0);
  EXPECT_EQ(V::add(a, b).evaluate(3.0, 5.0).x, 4.0);
  EXPECT_EQ(V::subtract(a, b).evaluate(3.0, 5.0).x, 2.0);
  EXPECT_EQ(V(Point3(0.0, 1.0, 0.0)).x.equals_constant(0.0), true);
}

}  // namespace
