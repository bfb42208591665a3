/*
 * Checks the small numeric helpers: comparisons with a tolerance, integer and byte utilities,
 * binomial coefficients and ellipse arc lengths. The helpers are called independently of one
 * another, mostly with inputs whose results are exact, so only the elliptic integrals need a
 * tolerance in the check itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "runtime/settings/numeric.h"
#include "runtime/settings/tolerance.h"

namespace {

TEST(Numeric, TolerantComparisons) {
  const double t = 0.25;  // exact in binary, so 1 + t - 1 is exactly t
  EXPECT_EQ(approx_equal(1, 1 + t / 2, t), 1);
  EXPECT_EQ(approx_equal(1, 1 + t, t), 0);  // strict bound
  // A NaN operand yields 1, so this comparison cannot be used to filter NaN out.
  EXPECT_EQ(approx_equal(std::numeric_limits<double>::quiet_NaN(), 1, t), 1);
  // The tolerance widens the upper side: 2 <= 1 + 0.5 fails, 2 <= 1 + 2 holds.
  EXPECT_EQ(approx_le(2, 1, 0.5), 0);
  EXPECT_EQ(approx_le(2, 1, 2), 1);
  EXPECT_EQ(approx_le(0, 1, 0), 1);
  const double a = 1.0, b = 1.0 + g_resolution / 2;
  EXPECT_EQ(compare_doubles_tol(&a, &b), 0);
  EXPECT_EQ(compare_doubles_tol(&b, &a), 0);
  const double c = 2.0;
  EXPECT_EQ(compare_doubles_tol(&a, &c), -1);
  EXPECT_EQ(compare_doubles_tol(&c, &a), 1);
}

// For range_compare both ends belong to the range: 0 and 4 give 0, 5 gives 1 and -1 gives -1.
TEST(Numeric, IntegerHelpers) {
  const struct {
    int lo, x, hi, expected;
  } ranges[] = {{0, 5, 4, 1}, {0, -1, 4, -1}, {0, 4, 4, 0}, {0, 0, 4, 0}};
  for (const auto &r : ranges) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(range_compare(r.lo, r.x, r.hi), r.expected);
  }
  const int one = 1, two = 2;
  EXPECT_EQ(compare_ints(&one, &two), -1);
  EXPECT_EQ(compare_ints(&two, &one), 1);
  EXPECT_EQ(compare_ints(&one, &one), 0);
  EXPECT_EQ(max_int(3, -3), 3);
  EXPECT_EQ(max_double(-1.5, -2.5), -1.5);
  EXPECT_EQ(square(-3), 9);
}

TEST(Numeric, BinomialCoefficients) {
  const struct {
    int n, k;
    double expected;
  } cases[] = {{5, 2, 10}, {5, 3, 10}, {4, 0, 1}, {6, 6, 1}, {10, 4, 210}, {3, -1, 1}, {20, 10, 184756}};
  for (const auto &c : cases) {
    // Packs the pair into one label, so n = 5, k = 2 shows as 502.
    SCOPED_TRACE(c.n * 100 + c.k);
    EXPECT_EQ(binomial(c.n, c.k), c.expected);
  }
}

TEST(Numeric, SharesCellsAndBytes) {
  int *cell = refcount_cell_new();
  EXPECT_EQ(*cell, 1);
  delete cell;
  double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  // The length is in bytes, whereas copy_doubles counts elements. After the swap a is {4, 5, 6};
  // copying two leaves {1, 2, 6}.
  swap_bytes(a, b, sizeof a);
  EXPECT_EQ(a[0], 4);
  EXPECT_EQ(b[2], 3);
  copy_doubles(a, b, 2);
  EXPECT_EQ(a[1], 2);
  EXPECT_EQ(a[2], 6);
}

TEST(Numeric, EllipseArcLengths) {
  const double pi = std::numbers::pi;
  // A circle (b = 1): the arc is the radius times the angle.
  EXPECT_NEAR(ellipse_arc_length(2, 1, 0, pi / 3), 2 * pi / 3, 1e-12);
  // A quarter of the ellipse with semi-axes 1 and 0.5 is E(k) with k^2 = 0.75.
  const double quarter = 1.2110560275684595;  // complete elliptic integral E(sqrt(0.75))
  EXPECT_NEAR(ellipse_arc_length(1, 0.5, 0, pi / 2), quarter, 1e-7);
  // The second argument is the ratio of the semi-axes, so this ellipse has 3 and 1.5, and its full
  // length is four quarters scaled by 3.
  EXPECT_NEAR(ellipse_arc_length(3, 0.5, 0, 2 * pi), 4 * 3 * quarter, 1e-6);
  EXPECT_NEAR(ellipse_integral(0.7, 0.0), 0.7, 1e-15);
}

}  // namespace
