/*
 * Tests polynomial quotients and the vector and curve types built on the same polynomials. Most
 * checks evaluate a result at a few sample parameters and compare it with the same arithmetic done
 * on the operands' values, so they hold however the coefficients are scaled. The remaining checks
 * look at the stored form: coefficients, stored degree, and whether two polynomials share storage.
 * Sample parameters have to stay away from the zeros of the denominators, and of the divisors
 * where a division is tested.
 */
#include "runtime/polynomials/rational_polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/polynomials/poly_vector3.h"
#include "runtime/polynomials/rational_poly_curve.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/point_distance.h"

namespace {

// Coefficients run from the constant term upwards. The bound is the stored degree, which is -1 for
// the zero polynomial, so zero gives an empty vector; degree() reports 0 there and would give one
// entry.
std::vector<double> coefficients(const Polynomial &p) {
  std::vector<double> c;
  for (int i = 0; i <= p.storage()->degree; ++i) c.push_back(p.coefficient(i));
  return c;
}

const Polynomial t_poly(0.0, 1.0, 0.0);

// Numerator and denominator are both divided by the magnitude of the denominator's largest
// coefficient, which leaves the value unchanged. For 3/(1 - 6t + 2t^2) the divisor is 6, not -6,
// giving 0.5 over 1/6, -1, 2/6. A zero denominator has no such coefficient, and both parts stay as
// given.
TEST(RationalPolynomialTest, ConstructorNormalisesByTheLargestDenominatorCoefficient) {
  const struct {
    const char *name;
    Polynomial n, d;
    std::vector<double> expected_n, expected_d;
  } cases[] = {
      {"2/(4t)", Polynomial(2.0), Polynomial(0.0, 4.0, 0.0), {0.5}, {0.0, 1.0}},
      {"t/(-2) keeps the sign", t_poly, Polynomial(-2.0), {0.0, 0.5}, {-1.0}},
      {"zero denominator left alone", t_poly, Polynomial(), {0.0, 1.0}, {}},
      {"largest in the middle", Polynomial(3.0), Polynomial(1.0, -6.0, 2.0), {0.5}, {1.0 / 6.0, -1.0, 2.0 / 6.0}},
      {"unit already", t_poly, Polynomial(1.0, 0.5, 0.0), {0.0, 1.0}, {1.0, 0.5}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const RationalPolynomial r(c.n, c.d);
    // The vectors are compared exactly, length included, so an untrimmed zero at the top would
    // fail as well as a wrong value.
    EXPECT_EQ(coefficients(r.numerator), c.expected_n);
    EXPECT_EQ(coefficients(r.denominator), c.expected_d);
  }
  // A unit largest coefficient leaves both shared with the operands.
  const Polynomial d(1.0, 0.5, 0.0);
  const RationalPolynomial r(t_poly, d);
  // These compare storage addresses, not contents: with a divisor of 1 no new polynomial is made
  // for either part.
  EXPECT_EQ(r.denominator.storage(), d.storage());
  EXPECT_EQ(r.numerator.storage(), t_poly.storage());
}

// Each operation against the values of its operands at sample parameters.
TEST(RationalPolynomialTest, OperationsAgreeWithTheirValues) {
  const RationalPolynomial a(Polynomial(1.0, 2.0, 0.0), Polynomial(3.0, 0.0, 1.0));   // (1 + 2t)/(3 + t^2)
  const RationalPolynomial b(Polynomial(-1.0, 0.0, 4.0), Polynomial(2.0, 1.0, 0.0));  // (4t^2 - 1)/(2 + t)
  // The in-place cases work on temporary copies of a, because a itself is evaluated again later to
  // form the expected values.
  const struct {
    const char *name;
    RationalPolynomial result;
    double (*expected)(double, double);
  } cases[] = {
      {"add", rational_add(a, b), [](double x, double y) { return x + y; }},
      {"subtract", rational_subtract(a, b), [](double x, double y) { return x - y; }},
      {"negate", rational_negate(a), [](double x, double) { return -x; }},
      {"multiply", rational_multiply(a, b), [](double x, double y) { return x * y; }},
      {"divide", rational_divide(a, b), [](double x, double y) { return x / y; }},
      {"add in place", RationalPolynomial(a).add_assign(b), [](double x, double y) { return x + y; }},
      {"subtract in place", RationalPolynomial(a).subtract_assign(b), [](double x, double y) { return x - y; }},
      {"multiply in place", RationalPolynomial(a).multiply_assign(b), [](double x, double y) { return x * y; }},
      {"divide in place", RationalPolynomial(a).divide_assign(b), [](double x, double y) { return x / y; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The samples avoid t = -2, where b's denominator is zero, and t = 0.5 and -0.5, where b
    // itself is zero and a / b has no value.
    for (double t : {-1.5, 0.0, 0.25, 1.0, 3.0}) {
      SCOPED_TRACE(t);
      EXPECT_NEAR(c.result.evaluate(t), c.expected(a.evaluate(t), b.evaluate(t)), 1e-12);
    }
  }
}

// Normalised here means that the largest denominator coefficient has magnitude 1. The functions
// that return a new quotient, and derivative(), keep this rule; multiply_assign does not, so code
// that follows it cannot rely on a largest coefficient of 1.
TEST(RationalPolynomialTest, ReturnedResultsAreNormalisedInPlaceProductsNot) {
  const RationalPolynomial a(Polynomial(1.0, 2.0, 0.0), Polynomial(3.0, 0.0, 1.0));
  auto largest = [](const Polynomial &p) {
    double m = 0.0;
    for (int i = 0; i <= p.degree(); ++i) m = std::fmax(m, std::fabs(p.coefficient(i)));
    return m;
  };
  EXPECT_EQ(largest(rational_negate(a).denominator), 1.0);
  EXPECT_EQ(largest(a.derivative().denominator), 1.0);
  EXPECT_EQ(largest(rational_add(a, a).denominator), 1.0);
  RationalPolynomial r(Polynomial(1.0), Polynomial(1.0, 1.0, 0.0));
  // The operand is the object being changed. 1/(1 + t) squared has the denominator 1 + 2t + t^2,
  // and its middle coefficient 2 stays undivided.
  r.multiply_assign(r);
  EXPECT_EQ(coefficients(r.denominator), (std::vector<double>{1.0, 2.0, 1.0}));
  EXPECT_EQ(coefficients(r.numerator), (std::vector<double>{1.0}));
}

// The derivative is (N'D - ND')/D^2. For (1 + 2t)/(3 + t^2) at t = 0 that is (2 * 3 - 1 * 0)/9 =
// 2/9.
TEST(RationalPolynomialTest, DerivativeByTheQuotientRule) {
  const RationalPolynomial constant(Polynomial(2.0), Polynomial(3.0));
  EXPECT_TRUE(constant.derivative().numerator.equals_constant(0.0));
  const RationalPolynomial a(Polynomial(1.0, 2.0, 0.0), Polynomial(3.0, 0.0, 1.0));
  const RationalPolynomial da = a.derivative();
  for (double t : {-2.0, 0.0, 0.5, 2.0}) {
    SCOPED_TRACE(t);
    const double h = 1e-6;
    // A central difference has a truncation error of order h^2, about 1e-12, and a rounding error
    // of about 1e-16 / h = 1e-10, so 1e-8 leaves room for both.
    EXPECT_NEAR(da.evaluate(t), (a.evaluate(t + h) - a.evaluate(t - h)) / (2 * h), 1e-8);
  }
}

// Over the denominator 1 the derivative is N' / 1 exactly, and an untrimmed zero top of N' is
// trimmed as the quotient rule's difference trims it.
TEST(RationalPolynomialTest, DerivativeOverOneIsTheNumeratorsDerivative) {
  // The leading 4 is the number of coefficients, not the degree: 1 - 3t + 0.5t^2 + 2t^3, whose
  // derivative is -3 + t + 6t^2.
  const RationalPolynomial cubic(Polynomial(4, std::vector<double>{1.0, -3.0, 0.5, 2.0}.data()), Polynomial(1.0));
  const RationalPolynomial d = cubic.derivative();
  EXPECT_EQ(coefficients(d.numerator), (std::vector<double>{-3.0, 1.0, 6.0}));
  EXPECT_TRUE(d.denominator.equals_constant(1.0));
  // 1e-200 squared underflows to 0: a product of degree 2 whose coefficients are all zero.
  const Polynomial underflow = poly_multiply(Polynomial(0.0, 0.0, 1e-200), Polynomial(1e-200));
  // The product keeps its stored degree of 2 although its coefficients are zero. Without this
  // premise the next check would not exercise trimming, so the test stops here if it fails.
  ASSERT_EQ(underflow.storage()->degree, 2);
  EXPECT_EQ(RationalPolynomial(underflow, Polynomial(1.0)).derivative().numerator.storage()->degree, -1);
}

TEST(RationalPolynomialTest, Prints) {
  CapturedStream out;
  RationalPolynomial(Polynomial(0.0, 1.0, 0.0), Polynomial(2.0)).print(out.file());
  // The constructor has already divided by 2, so t/2 prints as 0.5t over 1, constant term first.
  EXPECT_EQ(out.text(), "[0, 0.5] / [1]");
}

TEST(PolyVector3Test, ConstantsAndProducts) {
  const PolyVector3 p(Point3(1.0, 0.0, 2.0));
  EXPECT_TRUE(p.y.equals_constant(0.0));
  // A zero component is stored with degree -1 while degree() reports 0, so a loop up to degree()
  // still visits one coefficient.
  EXPECT_EQ(p.y.storage()->degree, -1);
  EXPECT_EQ(p.y.degree(), 0);
  EXPECT_TRUE(p.z.equals_constant(2.0));
  // The x axis crossed with the y axis gives the z axis. The two components that cancel must come
  // out as the true zero polynomial, not as a stored constant 0.
  const PolyVector3 cross = polyvec_cross(PolyVector3(Vector3(1, 0, 0)), PolyVector3(Vector3(0, 1, 0)));
  EXPECT_EQ(cross.x.storage()->degree, -1);
  EXPECT_EQ(cross.y.storage()->degree, -1);
  EXPECT_TRUE(cross.z.equals_constant(1.0));

  // Component-wise operations against the values.
  const PolyVector3 a(Polynomial(1.0, 2.0, 0.0), Polynomial(0.0, 0.0, 1.0), Polynomial(-1.0));
  const PolyVector3 b(Polynomial(0.0, 1.0, 0.0), Polynomial(3.0), Polynomial(1.0, 0.0, -1.0));
  const Polynomial s(2.0, 1.0, 0.0);
  PolyVector3 in_place(a);
  // The calls apply from left to right to the same object, giving ((a + b) * s - b) / 2, the
  // formula checked component by component below.
  in_place.add_assign(b).multiply_assign(s).subtract_assign(b).divide_assign(2.0);
  PolyVector3 da, ia;
  // Both results are written into the argument. For a = (1 + 2t, t^2, -1) the derivative is (2,
  // 2t, 0), and the integral, with zero constant terms, is (t + t^2, t^3/3, -t).
  a.derivative(da);
  a.integral(ia);
  for (double t : {-1.0, 0.5, 2.0}) {
    SCOPED_TRACE(t);
    const Point3 pa = a.evaluate(t), pb = b.evaluate(t);
    const double st = s.evaluate(t);
    const Vector3 va(pa.x, pa.y, pa.z), vb(pb.x, pb.y, pb.z);
    // One scratch vector serves the vec3 calls below. Each overwrites it, and check uses the
    // result before the next call runs.
    Vector3 expected;
    auto check = [](const PolyVector3 &v, double t_, const Vector3 &e) {
      const Point3 got = v.evaluate(t_);
      EXPECT_LT(distance(got, Point3(e.x, e.y, e.z)), 1e-12);
    };
    check(polyvec_add(a, b), t, vec3_add(expected, va, vb));
    check(polyvec_subtract(a, b), t, vec3_sub(expected, va, vb));
    check(polyvec_negate(a), t, vec3_neg(expected, va));
    check(polyvec_scale(a, s), t, vec3_scale(expected, st, va));
    check(polyvec_scale(s, a), t, vec3_scale(expected, st, va));
    check(polyvec_divide_scalar(a, 4.0), t, vec3_div(expected, va, 4.0));
    check(polyvec_cross(a, b), t, vec3_cross(expected, va, vb));
    check(in_place, t, Vector3(((va.x + vb.x) * st - vb.x) / 2, ((va.y + vb.y) * st - vb.y) / 2,
                               ((va.z + vb.z) * st - vb.z) / 2));
    check(da, t, Vector3(2.0, 2.0 * t, 0.0));
    check(ia, t, Vector3(t + t * t, t * t * t / 3.0, -t));
    EXPECT_NEAR(polyvec_dot(a, b).evaluate(t), vec3_dot(va, vb), 1e-12);
  }
}

// A half circle of radius 2 about (1, 0, 0): x = 1 + 2 (1 - t^2)/(1 + t^2), y = 4t/(1 + t^2).
RationalPolyCurve half_circle() {
  // All three components share one denominator. Over 1 + t^2 the x formula becomes (1 + t^2 + 2 -
  // 2t^2) = 3 - t^2. The parameter range -1 to 1 runs from (1, -2) through (3, 0) to (1, 2), and z
  // is zero throughout.
  return RationalPolyCurve(PolyVector3(Polynomial(3.0, 0.0, -1.0), Polynomial(0.0, 4.0, 0.0), Polynomial()),
                           Polynomial(1.0, 0.0, 1.0));
}

TEST(RationalPolyCurveTest, EvaluationAndDerivative) {
  const RationalPolyCurve c = half_circle();
  const RationalPolyCurve dc = c.derivative();
  for (double t : {-1.0, -0.3, 0.0, 0.7, 1.0}) {
    SCOPED_TRACE(t);
    const Point3 p = c.evaluate(t);
    EXPECT_NEAR(distance(p, Point3(1, 0, 0)), 2.0, 1e-14);
    const double h = 1e-6;
    const Point3 a = c.evaluate(t + h), b = c.evaluate(t - h);
    // The z difference is given as 0 because the curve lies in the plane z = 0.
    EXPECT_LT(distance(dc.evaluate(t), Point3((a.x - b.x) / (2 * h), (a.y - b.y) / (2 * h), 0.0)), 1e-8);
  }
}

TEST(RationalPolyCurveTest, OperationsAgreeWithTheirValues) {
  const RationalPolyCurve a = half_circle();
  const RationalPolyCurve b(PolyVector3(Polynomial(0.0, 1.0, 0.0), Polynomial(1.0), Polynomial(2.0, 0.0, 1.0)),
                            Polynomial(2.0, 1.0, 0.0));
  // The numerator 1 + t^2 has no real zero, so dividing by r is defined wherever r is, and the
  // samples avoid its pole at t = -3 and b's at t = -2.
  const RationalPolynomial r(Polynomial(1.0, 0.0, 1.0), Polynomial(3.0, 1.0, 0.0));
  // The assigning methods change their object, so each works on its own copy and a stays available
  // for the expected values.
  RationalPolyCurve sum(a), difference(a), product(a), quotient(a);
  sum.add_assign(b);
  difference.subtract_assign(b);
  product.multiply_assign(r);
  quotient.divide_assign(r);
  for (double t : {-0.5, 0.0, 0.75}) {
    SCOPED_TRACE(t);
    const Point3 pa = a.evaluate(t), pb = b.evaluate(t);
    const Vector3 va(pa.x, pa.y, pa.z), vb(pb.x, pb.y, pb.z);
    const double rt = r.evaluate(t);
    Vector3 e;
    auto check = [t](const RationalPolyCurve &c, const Vector3 &expected) {
      EXPECT_LT(distance(c.evaluate(t), Point3(expected.x, expected.y, expected.z)), 1e-12);
    };
    check(polycurve_add(a, b), vec3_add(e, va, vb));
    check(sum, vec3_add(e, va, vb));
    check(polycurve_subtract(a, b), vec3_sub(e, va, vb));
    check(difference, vec3_sub(e, va, vb));
    check(polycurve_negate(a), vec3_neg(e, va));
    // The scalar quotient comes first when multiplying but second when dividing.
    check(polycurve_multiply(r, a), vec3_scale(e, rt, va));
    check(product, vec3_scale(e, rt, va));
    check(polycurve_divide(a, r), vec3_div(e, va, rt));
    check(quotient, vec3_div(e, va, rt));
    check(polycurve_cross(a, b), vec3_cross(e, va, vb));
    EXPECT_NEAR(polycurve_dot(a, b).evaluate(t), vec3_dot(va, vb), 1e-12);
  }
}

}  // namespace
