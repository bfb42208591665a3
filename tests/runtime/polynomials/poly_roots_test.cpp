#include "runtime/polynomials/poly_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "runtime/messages/debug_print.h"
#include "runtime/polynomials/poly_constants.h"
#include "runtime/settings/trace_option.h"
#include "tests/runtime/output_capture.h"

namespace {

struct Found {
  double t;
  int before, after;
};

std::vector<Found> take(PolyRoot *roots, int count) {
  std::vector<Found> found;
  for (int i = 0; i < count; ++i) found.push_back({roots[i].t, roots[i].before, roots[i].after});
  delete[] roots;
  return found;
}

std::vector<Found> roots_of(const Polynomial &p, double lo, double hi, double tol) {
  PolyRoot *roots = nullptr;
  const int count = poly_real_roots(p, lo, hi, tol, &roots);
  if (count == 0) {
    EXPECT_EQ(roots, nullptr);
  }
  return take(roots, count);
}

std::vector<Found> roots_of(const RationalPolynomial &r, double lo, double hi, double tol) {
  PolyRoot *roots = nullptr;
  return take(roots, r.real_roots(lo, hi, tol, &roots));
}

// The product of (t - r) over roots, times lead.
Polynomial product_of(const std::vector<double> &roots, double lead) {
  Polynomial p(lead);
  for (double r : roots) p.multiply_assign(Polynomial(-r, 1.0, 0.0));
  return p;
}

void expect_roots(const std::vector<Found> &got, const std::vector<Found> &expected, double t_tol) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].t, expected[i].t, t_tol);
    EXPECT_EQ(root_sign_name(got[i].before), std::string(root_sign_name(expected[i].before)));
    EXPECT_EQ(root_sign_name(got[i].after), std::string(root_sign_name(expected[i].after)));
  }
}

const Polynomial t_poly(0.0, 1.0, 0.0);

TEST(PolyRootsTest, EdgeCasesOfPolynomials) {
  const struct {
    const char *name;
    Polynomial p;
    double lo, hi, tol, t_tol;
    std::vector<Found> expected;
  } cases[] = {
      {"zero polynomial", Polynomial(), 0, 1, 1e-9, 0, {{0, ROOT_OPEN, ROOT_ZERO}, {1, ROOT_ZERO, ROOT_OPEN}}},
      {"constant within tol", Polynomial(1e-10), 0, 1, 1e-9, 0, {{0, ROOT_OPEN, ROOT_ZERO}, {1, ROOT_ZERO, ROOT_OPEN}}},
      {"constant beyond tol", Polynomial(1e-6), 0, 1, 1e-9, 0, {}},
      {"t - 0.5", Polynomial(-0.5, 1.0, 0.0), 0, 1, 1e-9, 0, {{0.5, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"0.5 - t", Polynomial(0.5, -1.0, 0.0), 0, 1, 1e-9, 0, {{0.5, ROOT_POSITIVE, ROOT_NEGATIVE}}},
      {"line zero just below lo", Polynomial(1e-10, 1.0, 0.0), 0, 1, 1e-9, 0, {{0, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"line zero below lo beyond tol", Polynomial(1e-6, 1.0, 0.0), 0, 1, 1e-9, 0, {}},
      {"line zero above hi", Polynomial(-2.0, 1.0, 0.0), 0, 1, 1e-9, 0, {}},
      {"flat line", Polynomial(1e-10, 1e-10, 0.0), 0, 1, 1e-9, 0,
       {{0, ROOT_OPEN, ROOT_ZERO}, {1, ROOT_ZERO, ROOT_OPEN}}},
      {"two crossings", Polynomial(0.1875, -1.0, 1.0), 0, 1, 1e-9, 1e-14,
       {{0.25, ROOT_POSITIVE, ROOT_NEGATIVE}, {0.75, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"double zero", Polynomial(0.25, -1.0, 1.0), 0, 1, 1e-12, 1e-14,
       {{0.5, ROOT_POSITIVE_TANGENT, ROOT_POSITIVE_TANGENT}}},
      {"negative double zero", Polynomial(-0.25, 1.0, -1.0), 0, 1, 1e-12, 1e-14,
       {{0.5, ROOT_NEGATIVE_TANGENT, ROOT_NEGATIVE_TANGENT}}},
      {"zero from lo to a critical point", Polynomial(0.25, -1.0, 1.0), 0.4999, 1, 1e-6, 1e-14,
       {{0.5, ROOT_ZERO, ROOT_POSITIVE_TANGENT}}},
      {"zero from a critical point to hi", Polynomial(0.25, -1.0, 1.0), 0, 0.5001, 1e-6, 1e-14,
       {{0.5, ROOT_POSITIVE_TANGENT, ROOT_ZERO}}},
      {"zero at lo, then a crossing", Polynomial(0.0, -1.0, 2.0), 0, 1, 1e-9, 1e-14,
       {{0, ROOT_OPEN, ROOT_NEGATIVE}, {0.5, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"zero at hi", Polynomial(0.0, -1.0, 2.0), -1, 0, 1e-9, 1e-14, {{0, ROOT_POSITIVE, ROOT_OPEN}}},
      // Within tol at the three critical points 0.5, 0.505 and 0.51: one zero stretch.
      {"zero stretch", product_of({0.5, 0.5, 0.51, 0.51}, 1.0), 0, 1, 1e-9, 1e-9,
       {{0.5, ROOT_POSITIVE_TANGENT, ROOT_ZERO}, {0.51, ROOT_ZERO, ROOT_POSITIVE_TANGENT}}},
      {"touching, flat", product_of({0.5, 0.5, 0.5, 0.5}, 1.0), 0, 1, 1e-6, 1e-3,
       {{0.5, ROOT_POSITIVE_TANGENT, ROOT_POSITIVE_TANGENT}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expect_roots(roots_of(c.p, c.lo, c.hi, c.tol), c.expected, c.t_tol);
  }
}

TEST(PolyRootsTest, EdgeCasesOfRationalFunctions) {
  const struct {
    const char *name;
    RationalPolynomial r;
    std::vector<Found> expected;
  } cases[] = {
      {"1/(t - 0.5): a simple pole", RationalPolynomial(Polynomial(1.0), Polynomial(-0.5, 1.0, 0.0)), {}},
      {"(t - 0.25)/(t - 0.5)", RationalPolynomial(Polynomial(-0.25, 1.0, 0.0), Polynomial(-0.5, 1.0, 0.0)),
       {{0.25, ROOT_POSITIVE, ROOT_NEGATIVE}}},
      {"(t - 0.5)/(t - 0.5): removable", RationalPolynomial(Polynomial(-0.5, 1.0, 0.0), Polynomial(-0.5, 1.0, 0.0)),
       {}},
      {"(t - 0.75)/(t - 0.5)^2: a double pole",
       RationalPolynomial(Polynomial(-0.75, 1.0, 0.0), Polynomial(0.25, -1.0, 1.0)),
       {{0.75, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      // The zeros just below and above the removable point join into one record; the unreduced
      // quotient's derivative vanishes there too, so both sides read as tangential.
      {"(t - 0.5)^2/(t - 0.5): zero at a removable point",
       RationalPolynomial(Polynomial(0.25, -1.0, 1.0), Polynomial(-0.5, 1.0, 0.0)),
       {{0.5, ROOT_NEGATIVE_TANGENT, ROOT_POSITIVE_TANGENT}}},
      {"(t - 0.2)(t - 0.8)/(1 + t^2)",
       RationalPolynomial(Polynomial(0.16, -1.0, 1.0), Polynomial(1.0, 0.0, 1.0)),
       {{0.2, ROOT_POSITIVE, ROOT_NEGATIVE}, {0.8, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"constant denominator", RationalPolynomial(Polynomial(-1.0, 4.0, 0.0), Polynomial(2.0)),
       {{0.25, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"zero denominator", RationalPolynomial(Polynomial(-1.0, 4.0, 0.0), Polynomial()), {}},
      {"zero numerator", RationalPolynomial(Polynomial(), Polynomial(2.0, 1.0, 0.0)),
       {{0, ROOT_OPEN, ROOT_ZERO}, {1, ROOT_ZERO, ROOT_OPEN}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expect_roots(roots_of(c.r, 0.0, 1.0, 1e-9), c.expected, 1e-12);
  }
}

// Poles at the ends of the interval and factors common to numerator and denominator, the products
// expanded in floating point so that the common zeros carry rounding noise: the zeros beside them
// are still found, with the states of the reduced quotient.
TEST(PolyRootsTest, PolesAtTheEndsAndCommonFactors) {
  const Polynomial one_plus_t2(1.0, 0.0, 1.0);
  const auto expanded = [](std::vector<Polynomial> factors) {
    Polynomial p(1.0);
    for (const Polynomial &f : factors) p.multiply_assign(f);
    return p;
  };
  const Polynomial at_0 = t_poly, at_1(-1.0, 1.0, 0.0), at_half(-0.5, 1.0, 0.0);
  const struct {
    const char *name;
    RationalPolynomial r;
    std::vector<Found> expected;
  } cases[] = {
      {"(t - 0.25)/(t - 1): a pole at the upper end",
       RationalPolynomial(Polynomial(-0.25, 1.0, 0.0), at_1), {{0.25, ROOT_POSITIVE, ROOT_NEGATIVE}}},
      {"(t - 0.75)/t: a pole at the lower end", RationalPolynomial(Polynomial(-0.75, 1.0, 0.0), at_0),
       {{0.75, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"a double factor common at the upper end",
       RationalPolynomial(expanded({at_1, at_1, Polynomial(-0.3, 1.0, 0.0), Polynomial(2.0, 0.0, 1.0),
                                    Polynomial(1.0, 1.0, 1.0), Polynomial(3.0, 1.0, 0.0)}),
                          expanded({at_1, at_1, one_plus_t2, one_plus_t2, one_plus_t2})),
       {{0.3, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"a double factor common at the lower end",
       RationalPolynomial(expanded({at_0, at_0, Polynomial(-0.6, 1.0, 0.0), Polynomial(5.0, -3.0, 1.0)}),
                          expanded({at_0, at_0, Polynomial(2.0, -1.0, 0.0), one_plus_t2})),
       {{0.6, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"a double factor common inside",
       RationalPolynomial(expanded({at_half, at_half, Polynomial(-0.8, 1.0, 0.0), Polynomial(0.3, 1.0, 0.0)}),
                          expanded({at_half, at_half, one_plus_t2})),
       {{0.8, ROOT_NEGATIVE, ROOT_POSITIVE}}},
      {"simple factors common at both ends",
       RationalPolynomial(expanded({at_0, at_1, Polynomial(-0.4, 1.0, 0.0)}), expanded({at_0, at_1})),
       {{0.4, ROOT_NEGATIVE, ROOT_POSITIVE}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expect_roots(roots_of(c.r, 0.0, 1.0, 1e-9), c.expected, 1e-9);
  }
}

// Numerator and denominator within the zero threshold at 0.5, the denominator's derivatives all
// negligible there. Where the numerator's factor is 1e-3 away the zero is not common: the repeated
// differentiation stops and both sides stay undecided, dropping the segments on either side (with
// the zero at 50 beyond the pole). Where the factor is exactly common it is divided out, and the
// quotient t - 50 keeps its zero.
TEST(PolyRootsTest, UndecidablePoleEnds) {
  const struct {
    const char *name;
    double numerator_zero;
    std::vector<Found> expected;
  } cases[] = {
      {"a factor 1e-3 from the pole", 0.501, {}},
      {"an exactly common factor", 0.5, {{50.0, ROOT_NEGATIVE, ROOT_POSITIVE}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RationalPolynomial r(
        poly_multiply(Polynomial(-c.numerator_zero * 1e-13, 1e-13, 0.0), Polynomial(-50.0, 1.0, 0.0)),
        Polynomial(1.0));
    r.divide_assign(RationalPolynomial(Polynomial(-0.5e-13, 1e-13, 0.0), Polynomial(1.0)));
    expect_roots(roots_of(r, 0.0, 100.0, 1e-9), c.expected, 1e-9);
  }
}

TEST(PolyRootsTest, RefinementStaysInItsBracket) {
  const RationalPolynomial line(Polynomial(-0.5, 1.0, 0.0), Polynomial(1.0));
  // The first midpoint is an exact zero.
  EXPECT_EQ(rational_root_refine(line, line.derivative(), 0.0, 1.0, -1, 1), 0.5);
  // A derivative whose denominator is unusable everywhere: bisection alone.
  const RationalPolynomial shifted(Polynomial(-0.3, 1.0, 0.0), Polynomial(1.0));
  const RationalPolynomial unusable(Polynomial(1.0), Polynomial());
  const double bisected = rational_root_refine(shifted, unusable, 0.0, 1.0, -1, 1);
  EXPECT_NEAR(bisected, 0.3, 1e-13);
  EXPECT_GE(bisected, 0.0);
  EXPECT_LE(bisected, 1.0);
  // A falling function: the bracket ends are told by their signs.
  const RationalPolynomial cubic(product_of({0.1, 0.35, 2.0}, 1.0), Polynomial(1.0));
  const double t = rational_root_refine(cubic, cubic.derivative(), 0.2, 1.0, 1, -1);
  EXPECT_NEAR(t, 0.35, 1e-12);
  // Brackets that are not numbers end the refinement instead of looping.
  EXPECT_TRUE(std::isnan(rational_root_refine(line, line.derivative(), NAN, 1.0, -1, 1)));
}

double sign_of(int code) { return code < 0 ? -1.0 : 1.0; }

// Every zero of p found in [lo, hi] against the known zeros (a zero touched at a critical point
// is one record), with |p| <= tol there and side codes that agree with p's sign a little beyond.
void expect_known_zeros(const Polynomial &p, double lo, double hi, double tol, const std::vector<double> &known,
                        double side_step) {
  PolyRoot *roots = nullptr;
  const int count = poly_real_roots(p, lo, hi, tol, &roots);
  Polynomial derivative;
  p.derivative(derivative);
  PolyRoot *critical = nullptr;
  const int nc = poly_real_roots(derivative, lo, hi, POLY_ZERO_THRESHOLD, &critical);
  delete[] critical;
  EXPECT_LE(count, nc + 2);
  const std::vector<Found> found = take(roots, count);
  ASSERT_EQ(found.size(), known.size());
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "zero " << known[i]);
    EXPECT_NEAR(found[i].t, known[i], 1e-10);
    EXPECT_LE(std::fabs(p.evaluate(found[i].t)), tol);
    EXPECT_NE(found[i].before, ROOT_ZERO);
    EXPECT_NE(found[i].after, ROOT_ZERO);
    if (found[i].t - side_step > lo) {
      EXPECT_EQ(p.evaluate(found[i].t - side_step) > 0.0, sign_of(found[i].before) > 0);
    }
    if (found[i].t + side_step < hi) {
      EXPECT_EQ(p.evaluate(found[i].t + side_step) > 0.0, sign_of(found[i].after) > 0);
    }
    const bool tangent = std::abs(found[i].before) == 1;
    EXPECT_EQ(std::abs(found[i].after) == 1, tangent);
    if (tangent) {
      EXPECT_EQ(found[i].before, found[i].after);
    }
  }
}

TEST(PolyRootsTest, ProductsOfKnownFactors) {
  std::mt19937 random(30);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 200; ++trial) {
    // Zeros at least 0.1 apart in [0.05, 0.95], one of them sometimes double.
    const int degree = 2 + trial % 5;
    std::vector<double> zeros;
    while (static_cast<int>(zeros.size()) < degree) {
      const double z = 0.05 + 0.9 * unit(random);
      if (std::all_of(zeros.begin(), zeros.end(), [z](double o) { return std::fabs(o - z) >= 0.1; }))
        zeros.push_back(z);
    }
    std::sort(zeros.begin(), zeros.end());
    std::vector<double> factors = zeros;
    if (trial % 3 == 0) factors.push_back(zeros[trial % degree]);
    const double lead = (unit(random) < 0.5 ? -1.0 : 1.0) * (0.5 + 1.5 * unit(random));
    for (double tol : {1e-12, 1e-9}) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " tol " << tol);
      expect_known_zeros(product_of(factors, lead), 0.0, 1.0, tol, zeros, 1e-4);
    }
  }
}

// (t - 0.5)(t - 0.5 - d)(t + 1): the value between the close pair is about -d^2 / 4 * 1.5.
TEST(PolyRootsTest, ClosePairsSplitOnlyBeyondTheTolerance) {
  for (double d : {1e-2, 1e-3}) {
    const Polynomial p = product_of({0.5, 0.5 + d, -1.0}, 1.0);
    const double depth = 1.5 * d * d / 4.0;
    for (double tol : {depth / 100.0, depth * 4.0}) {
      SCOPED_TRACE(testing::Message() << "d " << d << " tol " << tol);
      const std::vector<Found> found = roots_of(p, 0.0, 1.0, tol);
      if (tol < depth) {
        expect_roots(found, {{0.5, ROOT_POSITIVE, ROOT_NEGATIVE}, {0.5 + d, ROOT_NEGATIVE, ROOT_POSITIVE}}, 1e-10);
      } else {
        // One tangential record at the critical point between them, on the side the function
        // comes from.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_GT(found[0].t, 0.5);
        EXPECT_LT(found[0].t, 0.5 + d);
        EXPECT_EQ(found[0].before, ROOT_POSITIVE_TANGENT);
        EXPECT_EQ(found[0].after, ROOT_POSITIVE_TANGENT);
      }
    }
  }
}

// Up to degree 16 the search runs on the stack, beyond it on the heap: both sides of the line.
TEST(PolyRootsTest, ChebyshevPolynomials) {
  Polynomial previous(1.0), current(t_poly);
  for (int n = 1; n <= POLY_STACK_DEGREE + 2; ++n) {
    SCOPED_TRACE(n);
    std::vector<double> zeros;
    for (int k = n; k >= 1; --k) zeros.push_back(std::cos((2.0 * k - 1.0) * M_PI / (2.0 * n)));
    expect_known_zeros(current, -1.0, 1.0, 1e-10, zeros, 1e-5);
    Polynomial next = poly_multiply(Polynomial(0.0, 2.0, 0.0), current);
    next.subtract_assign(previous);
    previous = current;
    current = next;
  }
}

// Tracing takes the heap path at every degree and prints each stage; the zeros it finds are
// the untraced search's to the last bit.
TEST(PolyRootsTest, TracingLeavesTheZerosAsTheyAre) {
  std::mt19937 random(75);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int trial = 0; trial < 60; ++trial) {
    const int degree = 2 + trial % 12;
    std::vector<double> factors;
    for (int i = 0; i < degree; ++i) factors.push_back(trial % 4 == 0 && i == 1 ? factors[0] + 1e-4 : unit(random));
    const Polynomial p = product_of(factors, 0.5 + unit(random));
    const RationalPolynomial r(p, Polynomial(1.5 + unit(random), unit(random), 1.0));
    for (double tol : {1e-12, 1e-8}) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " tol " << tol);
      const std::vector<Found> plain = roots_of(p, -1.2, 1.2, tol);
      const std::vector<Found> plain_rational = roots_of(r, -1.2, 1.2, tol);
      CapturedStream out;
      ScopedValue<FILE *> stream(g_debug_file, out.file());
      ScopedValue<int> level(trace_polynomials.level, 35);
      const std::vector<Found> traced = roots_of(p, -1.2, 1.2, tol);
      const std::vector<Found> traced_rational = roots_of(r, -1.2, 1.2, tol);
      for (const auto &[a, b] : {std::pair{&plain, &traced}, std::pair{&plain_rational, &traced_rational}}) {
        ASSERT_EQ(a->size(), b->size());
        for (size_t i = 0; i < a->size(); ++i) {
          EXPECT_EQ((*a)[i].t, (*b)[i].t);
          EXPECT_EQ((*a)[i].before, (*b)[i].before);
          EXPECT_EQ((*a)[i].after, (*b)[i].after);
        }
      }
    }
  }
}

TEST(PolyRootsTest, TracesZerosByName) {
  CapturedStream out;
  ScopedValue<FILE *> stream(g_debug_file, out.file());
  ScopedValue<int> level(trace_polynomials.level, 30);
  PolyRoot *roots = nullptr;
  const int count = poly_real_roots(Polynomial(0.1875, -1.0, 1.0), 0.0, 1.0, 1e-9, &roots);
  delete[] roots;
  EXPECT_EQ(count, 2);
  const std::string text = out.text();
  EXPECT_NE(text.find("root 0.25 positive negative\n"), std::string::npos) << text;
  EXPECT_NE(text.find("root 0.75 negative positive\n"), std::string::npos) << text;
  EXPECT_EQ(std::string(root_sign_name(ROOT_NEGATIVE_TANGENT)), "negative tangent");
  EXPECT_EQ(std::string(root_sign_name(ROOT_OPEN)), "open");
  EXPECT_EQ(std::string(root_sign_name(7)), ROOT_SIGN_UNKNOWN);
}

}  // namespace
