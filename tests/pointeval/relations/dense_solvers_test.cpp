/*
 * Tests the small dense solvers: solve3_pivot and solve4_pivot for square systems, and
 * solve2_normal for least squares with three equations and two unknowns. Each returns 1 and leaves
 * the solution in the right-hand side, or returns 0 when the system is refused. Hand-made systems
 * cover pivoting and refusal, while random ones are compared with dense_solve, a separate
 * elimination in higher precision. As the solvers work in place, the tests give them copies or
 * take the reference answer first.
 */
#include "pointeval/relations/dense_solvers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "runtime/settings/tolerance.h"

namespace {

// Gauss-Jordan elimination with full pivoting in long double: the independent answer.
std::vector<double> dense_solve(int n, std::vector<double> a, std::vector<double> b) {
  // Matrices are row-major, so entry (i, j) is m[n * i + j]. The matrix must be nonsingular, since
  // each pivot is used as a divisor without a check.
  std::vector<long double> m(a.begin(), a.end()), r(b.begin(), b.end());
  std::vector<int> col(n);
  for (int i = 0; i < n; ++i) col[i] = i;
  for (int k = 0; k < n; ++k) {
    int pi = k, pj = k;
    for (int i = k; i < n; ++i)
      for (int j = k; j < n; ++j)
        if (std::fabs(m[n * i + j]) > std::fabs(m[n * pi + pj])) pi = i, pj = j;
    for (int j = 0; j < n; ++j) std::swap(m[n * k + j], m[n * pi + j]);
    std::swap(r[k], r[pi]);
    // Exchanging columns reorders the unknowns and leaves r alone; col remembers which unknown
    // each column now stands for.
    for (int i = 0; i < n; ++i) std::swap(m[n * i + k], m[n * i + pj]);
    std::swap(col[k], col[pj]);
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      // f is taken before the row update, which overwrites the entry it is computed from. The
      // update can start at column k because row k is already zero to the left of it.
      const long double f = m[n * i + k] / m[n * k + k];
      for (int j = k; j < n; ++j) m[n * i + j] -= f * m[n * k + j];
      r[i] -= f * r[k];
    }
  }
  std::vector<double> x(n);
  // Only the diagonal is left, so each unknown is one division, stored at its original index
  // through col.
  for (int k = 0; k < n; ++k) x[col[k]] = static_cast<double>(r[k] / m[n * k + k]);
  return x;
}

// Any n other than 3 goes to the 4 by 4 solver, so a must hold 9 or 16 entries to match.
int solve(int n, double *a, double *b) { return n == 3 ? solve3_pivot(a, b) : solve4_pivot(a, b); }

struct SquareCase {
  const char *name;
  int n;
  std::vector<double> a, b;
  int result;
  std::vector<double> x;  // expected solution when result is 1
};

TEST(DenseSolvers, EdgeCasesOfTheSquareSolvers) {
  const double t = g_direction_tolerance;
  // A pivot whose magnitude equals the tolerance is refused, whatever its sign, and twice the
  // tolerance is accepted. The 1e6 entries in that accepted case show that the bound is not scaled
  // by the largest entry of the matrix.
  const SquareCase cases[] = {
      {"identity 3", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, -3, 5}, 1, {2, -3, 5}},
      {"identity 4", 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {2, -3, 5, 7}, 1, {2, -3, 5, 7}},
      // x = (1, 2, 3); a tie in the first column keeps row 0 as pivot row.
      {"tie keeps upper row", 3, {1, 2, 0, 1, 0, 1, 1, 1, 1}, {5, 4, 6}, 1, {1, 2, 3}},
      {"zero first column", 3, {0, 1, 2, 0, 3, 4, 0, 5, 7}, {1, 2, 3}, 0, {}},
      {"zero first column 4", 4, {0, 1, 2, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 1, 1, 1}, 0, {}},
      // First column (0, 2, -3): rows 0 and 2 exchange; x = (1, -1, 2).
      {"largest pivot below", 3, {0, 1, 1, 2, 0, 1, -3, 1, 0}, {1, 4, -4}, 1, {1, -1, 2}},
      {"pivot at the bound", 3, {t, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}, 0, {}},
      {"pivot at minus the bound", 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -t}, {1, 1, 1, 1}, 0, {}},
      {"pivot just above the bound", 3, {2 * t, 0, 0, 0, 1e6, 0, 0, 0, 1e6}, {2 * t, 1e6, 3e6}, 1, {1, 1, 3}},
      {"dependent rows", 4, {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0}, {1, 2, 3, 4}, 0, {}},
  };
  for (const SquareCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Copied because the solvers overwrite both arrays and the cases are const.
    std::vector<double> a = c.a, b = c.b;
    ASSERT_EQ(solve(c.n, a.data(), b.data()), c.result);
    if (c.result == 1) {
      for (int i = 0; i < c.n; ++i) EXPECT_NEAR(b[i], c.x[i], 1e-14 * (1 + std::fabs(c.x[i])));
    }
  }
}

TEST(DenseSolvers, IdentityIsLeftUnpermuted) {
  double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double b[3] = {4, 5, 6};
  ASSERT_EQ(solve3_pivot(a, b), 1);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Exact equality is right here: eliminating with zeros rounds nothing, so any difference would
  // come from a row exchange.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], identity[i]);
}

TEST(DenseSolvers, RandomWellConditionedSystemsMatchADenseSolve) {
  std::mt19937 rng(44);
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  for (int n : {3, 4}) {
    for (int trial = 0; trial < 200; ++trial) {
      SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
      std::vector<double> a(n * n), b(n);
      // Diagonally weighted so that every system is well conditioned.
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a[n * i + j] = entry(rng) + (i == j ? 2.5 : 0.0);
        b[i] = entry(rng);
      }
      // Shuffle rows so the pivoting has work to do.
      for (int i = n - 1; i > 0; --i) {
        // j runs from 0 to i, and b is exchanged along with its row, so the solution does not
        // change.
        const int j = static_cast<int>(rng() % static_cast<unsigned>(i + 1));
        for (int k = 0; k < n; ++k) std::swap(a[n * i + k], a[n * j + k]);
        std::swap(b[i], b[j]);
      }
      // Has to come before solve, which overwrites a and b; dense_solve takes its arguments by
      // value.
      const std::vector<double> truth = dense_solve(n, a, b);
      ASSERT_EQ(solve(n, a.data(), b.data()), 1);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], truth[i], 1e-13);
    }
  }
}

TEST(DenseSolvers, NormalEquations) {
  {
    SCOPED_TRACE("parallel columns");
    // Stored row by row, so the columns are (1, 2, -1) and (2, 4, -2), the second twice the first.
    // On refusal the first two entries of r must keep their values.
    const double a[6] = {1, 2, 2, 4, -1, -2};
    double r[3] = {1, 2, 3};
    EXPECT_EQ(solve2_normal(a, r), 0);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 2);
  }
  {
    SCOPED_TRACE("orthogonal unit columns");
    const double s = std::sqrt(0.5);
    const double a[6] = {s, 0, s, 0, 0, 1};  // A = (s, s, 0), B = (0, 0, 1)
    double r[3] = {1, 3, -2};
    ASSERT_EQ(solve2_normal(a, r), 1);
    // With orthonormal columns the normal matrix is the identity, so each unknown is the dot
    // product of its column with r. Only r[0] and r[1] receive results; r[2] keeps its input.
    EXPECT_NEAR(r[0], s * 1 + s * 3, 1e-15);
    EXPECT_NEAR(r[1], -2, 1e-15);
    EXPECT_EQ(r[2], -2);
  }
  {
    SCOPED_TRACE("least squares of a general pair");
    // A = (1, 0, 1), B = (1, 1, 0), r = (3, 1, 2) + a residual along A x B = (-1, 1, 1).
    const double a[6] = {1, 1, 0, 1, 1, 0};
    double r[3] = {3 - 0.5, 1 + 0.5, 2 + 0.5};
    // The residual is orthogonal to both columns and drops out. The dot products with r are 5 and
    // 4 and the normal matrix is (2, 1; 1, 2) with determinant 3, giving (10 - 4) / 3 = 2 and (8 -
    // 5) / 3 = 1.
    ASSERT_EQ(solve2_normal(a, r), 1);
    EXPECT_NEAR(r[0], 2, 1e-14);
    EXPECT_NEAR(r[1], 1, 1e-14);
  }
}

}  // namespace
