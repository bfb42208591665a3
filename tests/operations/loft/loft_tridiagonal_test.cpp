/*
 * Checks the tridiagonal systems behind cubic spline interpolation against slow, independent
 * references. Matrix rows are compared with basis values from a recursive table, and solved
 * control points are put back through the same basis to see that the curve meets the given points.
 * The solver is compared with dense elimination, for open and cyclic systems, on right-hand sides
 * that mix point widths. Knots enter in flat form, with three copies at a clamped end, while the
 * basis code needs four, so a helper adds the outer ones.
 */
#include "operations/loft/loft_tridiagonal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "runtime/containers/homogeneous_array.h"
#include "runtime/containers/homogeneous_point.h"
#include "tests/support/point_distance.h"

namespace {

KnotArray knots_of(const std::vector<double> &flat) {
  KnotArray k;
  knot_array_from_vector(k, static_cast<int>(flat.size()), flat.data());
  return k;
}

// Cox-de Boor: the cubic basis function i of the knots u at x (half-open spans; x at the last
// knot belongs to the last non-empty span).
double cubic_basis(const std::vector<double> &u, int i, double x) {
  // Degree 0 starts as indicators of the four spans from u[i] to u[i + 4]; each degree then folds
  // the table in place until n[0] holds the cubic value. The caller must keep i + 4 inside u.
  std::vector<double> n(4);
  const int last = static_cast<int>(u.size()) - 1;
  for (int k = 0; k < 4; ++k) {
    const double lo = u[i + k], hi = u[i + k + 1];
    n[k] = (lo <= x && x < hi) || (x == u[last] && hi == u[last] && lo < hi) ? 1.0 : 0.0;
  }
  for (int p = 1; p <= 3; ++p)
    for (int k = 0; k + p < 4; ++k) {
      // k ascends, so n[k + 1] still holds its value of degree p - 1 when n[k] is overwritten.
      const int a = i + k;
      double left = 0.0, right = 0.0;
      // Repeated knots make a denominator zero; that term then counts as 0, where dividing would
      // give NaN or infinity.
      if (u[a + p] > u[a]) left = (x - u[a]) / (u[a + p] - u[a]) * n[k];
      if (u[a + p + 1] > u[a + 1]) right = (u[a + p + 1] - x) / (u[a + p + 1] - u[a + 1]) * n[k + 1];
      n[k] = left + right;
    }
  return n[0];
}

// The knots with one more copy at each end: the full vector of the clamped cubic whose control
// points the matrix rows address.
std::vector<double> full_vector(const std::vector<double> &flat) {
  // Nine flat knots become eleven, and eleven knots carry 11 - 4 = 7 cubic control points, the
  // same as the matrix's 9 - 2 rows.
  std::vector<double> u;
  u.push_back(flat.front());
  u.insert(u.end(), flat.begin(), flat.end());
  u.push_back(flat.back());
  return u;
}

// Gaussian elimination with partial pivoting, then back substitution. Elimination overwrites both
// arguments, so they are taken by value and a caller can reuse one matrix. The matrix must be
// nonsingular, since rows are divided by their pivots.
std::vector<double> dense_solve(std::vector<std::vector<double>> a, std::vector<double> r) {
  const int n = static_cast<int>(r.size());
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int row = col + 1; row < n; ++row)
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    std::swap(a[col], a[pivot]);
    std::swap(r[col], r[pivot]);
    for (int row = col + 1; row < n; ++row) {
      const double f = a[row][col] / a[col][col];
      for (int k = col; k < n; ++k) a[row][k] -= f * a[col][k];
      r[row] -= f * r[col];
    }
  }
  std::vector<double> x(n);
  for (int row = n - 1; row >= 0; --row) {
    double s = r[row];
    for (int k = row + 1; k < n; ++k) s -= a[row][k] * x[k];
    x[row] = s / a[row][row];
  }
  return x;
}

// The dense form of the matrix, corner terms included when cyclic.
std::vector<std::vector<double>> dense_of(TridiagonalMatrix &m, bool cyclic) {
  const int n = m.rows();
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    // Terms are added, not assigned, because small cyclic systems map several to one cell: with
    // one row the cell is diagonal + sub + super, and with two rows a[0][1] is super_at(0) +
    // sub_at(0).
    a[i][i] += m.diagonal_at(i);
    if (i > 0) a[i][i - 1] += m.sub_at(i);
    else if (cyclic) a[0][n - 1] += m.sub_at(0);
    if (i < n - 1) a[i][i + 1] += m.super_at(i);
    else if (cyclic) a[n - 1][0] += m.super_at(n - 1);
  }
  return a;
}

TEST(CubicInterpolationMatrix, RowsAreTheBasisValuesAtSimpleInteriorKnots) {
  const std::vector<std::vector<double>> cases = {
      {0, 0, 0, 1, 2, 3, 4, 4, 4},
      {0, 0, 0, 0.1, 0.5, 0.55, 2.0, 7.0, 7.0, 7.0},
      {-3, -3, -3, -2.9, 1, 1, 1},
  };
  for (const auto &flat : cases) {
    SCOPED_TRACE(flat.size());
    KnotArray k = knots_of(flat);
    TridiagonalMatrix m(0);
    ASSERT_TRUE(cubic_interpolation_matrix(m, k));
    const int total = static_cast<int>(flat.size());
    ASSERT_EQ(m.rows(), total - 2);
    const std::vector<double> u = full_vector(flat);
    // Clamped ends: the end control points and their neighbours are given.
    for (int r : {0, 1, m.rows() - 2, m.rows() - 1}) {
      EXPECT_EQ(m.diagonal_at(r), 1.0);
      EXPECT_EQ(m.sub_at(r) + m.super_at(r), 0.0);
    }
    // Row r holds the knot flat[r + 1], at which the basis functions r - 1, r and r + 1 live.
    for (int r = 2; r < m.rows() - 2; ++r) {
      // At a simple interior knot only three cubics are nonzero, so three entries per row suffice
      // and sum to 1. For the first knot vector, row 2 is evaluated at flat[3] = 1.
      const double x = flat[r + 1];
      EXPECT_NEAR(m.sub_at(r), cubic_basis(u, r - 1, x), 1e-15);
      EXPECT_NEAR(m.diagonal_at(r), cubic_basis(u, r, x), 1e-15);
      EXPECT_NEAR(m.super_at(r), cubic_basis(u, r + 1, x), 1e-15);
      EXPECT_NEAR(m.sub_at(r) + m.diagonal_at(r) + m.super_at(r), 1.0, 1e-15);
    }
  }
}

// Fourteen flat knots give twelve rows, of which 3 to 8 are compared. Row 2 differs because the
// repeated start knot shortens its spans: at x = 0.25 its first entry is 0.25 * 0.25 / (0.5 * 0.5)
// = 1/4, not 1/6.
TEST(CubicInterpolationMatrix, UniformSpansGiveOneSixthTwoThirdsOneSixth) {
  std::vector<double> flat = {0, 0, 0};
  for (int i = 1; i < 9; ++i) flat.push_back(0.25 * i);
  flat.insert(flat.end(), {2.25, 2.25, 2.25});
  KnotArray k = knots_of(flat);
  TridiagonalMatrix m(0);
  ASSERT_TRUE(cubic_interpolation_matrix(m, k));
  // Rows 2 and rows - 3 sit next to the clamped ends; the rows between see uniform spans.
  for (int r = 3; r < m.rows() - 3; ++r) {
    EXPECT_NEAR(m.sub_at(r), 1.0 / 6.0, 1e-15);
    EXPECT_NEAR(m.diagonal_at(r), 2.0 / 3.0, 1e-15);
    EXPECT_NEAR(m.super_at(r), 1.0 / 6.0, 1e-15);
  }
}

TEST(CubicInterpolationMatrix, RefusesEndsBelowTripleMultiplicity) {
  const std::vector<std::vector<double>> cases = {
      {0, 1, 2, 3, 4, 5},
      {0, 0, 1, 2, 3, 3, 3},
      {0, 0, 0, 1, 2, 3, 3},
      {0, 0, 0, 0},
  };
  for (const auto &flat : cases) {
    SCOPED_TRACE(flat.size());
    KnotArray k = knots_of(flat);
    TridiagonalMatrix m(2);
    // A mark to show that a refused build leaves the caller's matrix as it was, both its size and
    // its entries.
    m.diagonal_at(0) = 5.0;
    EXPECT_FALSE(cubic_interpolation_matrix(m, k));
    EXPECT_EQ(m.rows(), 2);
    EXPECT_EQ(m.diagonal_at(0), 5.0);
  }
}

// The solved control points make the cubic pass through the given points at the interior
// knots, the end control points and their neighbours as given: interpolation end to end.
TEST(CubicInterpolationMatrix, SolvedCurvePassesThroughThePoints) {
  const std::vector<double> flat = {0, 0, 0, 0.3, 1.1, 1.5, 2.6, 3, 3, 3};
  KnotArray k = knots_of(flat);
  TridiagonalMatrix m(0);
  ASSERT_TRUE(cubic_interpolation_matrix(m, k));
  const int n = m.rows();
  std::vector<Point3> given(n);
  for (int i = 0; i < n; ++i) given[i] = Point3(std::cos(i), 0.3 * i * i, std::sin(2.0 * i) - 1.0);
  GenericArray rhs;
  homogeneous_point_array_from_points(rhs, n, given.data(), nullptr);
  GenericArray control;
  // The final 0 asks for an open system. Of the eight rows, 2 to 5 belong to the interior knots
  // 0.3, 1.1, 1.5 and 2.6.
  ASSERT_TRUE(tridiagonal_solve(m, control, rhs, 0));
  ASSERT_EQ(control.count(), n);
  const std::vector<double> u = full_vector(flat);
  for (int r : {0, 1, n - 2, n - 1}) {
    Point3 p;
    homogeneous_array_point(control, r)->cartesian(p);
    EXPECT_NEAR(distance(p, given[r]), 0.0, 1e-14);
  }
  for (int r = 2; r < n - 2; ++r) {
    Point3 sum(0, 0, 0);
    for (int c = 0; c < n; ++c) {
      Point3 p;
      homogeneous_array_point(control, c)->cartesian(p);
      const double w = cubic_basis(u, c, flat[r + 1]);
      sum = Point3(sum.x + w * p.x, sum.y + w * p.y, sum.z + w * p.z);
    }
    EXPECT_NEAR(distance(sum, given[r]), 0.0, 1e-13);
  }
}

struct SolveCase {
  int rows;
  bool cyclic;
};

// The diagonal falls in [1.5, 3.5) and the other entries in [-1, 1), so a diagonal entry outweighs
// either neighbour alone. sub_at(0) and super_at(n - 1) are filled too: they are the corner terms
// of a cyclic system and play no part in an open one.
TridiagonalMatrix dominant_matrix(int n, std::mt19937 &random) {
  std::uniform_real_distribution<double> off(-1.0, 1.0);
  TridiagonalMatrix m(n);
  for (int i = 0; i < n; ++i) {
    m.sub_at(i) = off(random);
    m.super_at(i) = off(random);
    m.diagonal_at(i) = 2.5 + off(random);
  }
  return m;
}

// Weighted and unweighted points of different widths: solved in one common form, each stored
// coordinate as its own scalar system.
GenericArray mixed_rhs(int n, std::mt19937 &random) {
  std::uniform_real_distribution<double> value(-10.0, 10.0);
  GenericArray rhs;
  homogeneous_point_array(rhs, n, n);
  // Even rows store x, y, z and a positive weight, odd rows just x and y, so with two or more rows
  // the solver has to widen some points.
  for (int i = 0; i < n; ++i) {
    if (i % 2 == 0)
      *homogeneous_array_point(rhs, i) = HomogeneousPoint(4 | HP_WEIGHTED, {value(random), value(random), value(random), 1.5 + 0.1 * i});
    else
      *homogeneous_array_point(rhs, i) = HomogeneousPoint(2, {value(random), value(random)});
  }
  return rhs;
}

// The cyclic cases of one and two rows are special: their corner terms fall on cells that already
// hold other entries.
TEST(TridiagonalSolve, AgreesWithADenseSolve) {
  const SolveCase cases[] = {{1, false}, {2, false}, {5, false}, {40, false}, {1, true},
                             {2, true},  {3, true},  {4, true},  {9, true},   {40, true}};
  std::mt19937 random(53);
  for (const SolveCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << (c.cyclic ? " cyclic" : " open"));
    TridiagonalMatrix m = dominant_matrix(c.rows, random);
    GenericArray rhs = mixed_rhs(c.rows, random);
    GenericArray out;
    ASSERT_TRUE(tridiagonal_solve(m, out, rhs, c.cyclic ? 1 : 0));
    ASSERT_EQ(out.count(), c.rows);
    const auto a = dense_of(m, c.cyclic);
    for (int coordinate = 0; coordinate < 4; ++coordinate) {
      std::vector<double> r(c.rows);
      for (int i = 0; i < c.rows; ++i) {
        const HomogeneousPoint *p = homogeneous_array_point(rhs, i);
        // The unweighted points gain z = 0 and weight 1 in the common form.
        r[i] = p->is_weighted() ? p->stored(coordinate) : (coordinate == 3 ? 1.0 : p->stored(coordinate));
      }
      const std::vector<double> x = dense_solve(a, r);
      double scale = 0.0;
      for (double v : x) scale = std::max(scale, std::fabs(v));
      for (int i = 0; i < c.rows; ++i) {
        const HomogeneousPoint *p = homogeneous_array_point(out, i);
        ASSERT_TRUE(p->is_weighted());
        ASSERT_EQ(p->stored_count(), 4);
        EXPECT_NEAR(p->stored(coordinate), x[i], 1e-14 * scale) << "row " << i;
      }
    }
  }
}

// The first coordinate is 2 / 4 = 0.5; adding the 7 to the diagonal would give 2 / 11 instead.
TEST(TridiagonalSolve, OneRowIsTheRightHandSideOverTheDiagonal) {
  TridiagonalMatrix m(1);
  m.diagonal_at(0) = 4.0;
  m.sub_at(0) = 7.0;  // no corner term in an open system
  GenericArray rhs;
  homogeneous_point_array(rhs, 1, 1);
  *homogeneous_array_point(rhs, 0) = HomogeneousPoint(3, {2.0, -6.0, 1.0});
  GenericArray out;
  ASSERT_TRUE(tridiagonal_solve(m, out, rhs, 0));
  const HomogeneousPoint *x = homogeneous_array_point(out, 0);
  EXPECT_FALSE(x->is_weighted());
  EXPECT_DOUBLE_EQ(x->x(), 0.5);
  EXPECT_DOUBLE_EQ(x->y(), -1.5);
  EXPECT_DOUBLE_EQ(x->z(), 0.25);
}

TEST(TridiagonalSolve, SingularOrMismatchedSystemsFail) {
  const Point3 points[3] = {Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1)};
  GenericArray rhs;
  homogeneous_point_array_from_points(rhs, 3, points, nullptr);
  struct Case {
    const char *name;
    int rows;
    bool cyclic;
  } cases[] = {{"zero open", 3, false}, {"zero cyclic", 3, true}, {"two rows for three", 2, false},
               {"zero one-row cyclic", 1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TridiagonalMatrix m(c.rows);
    GenericArray one;
    homogeneous_point_array_from_points(one, 1, points, nullptr);
    // The one-row case gets a one-point right-hand side, so that it fails for its zero diagonal
    // and not for a size mismatch.
    GenericArray &r = c.rows == 1 ? one : rhs;
    GenericArray out;
    // The output starts with one point to show that a failed solve empties it, whereas a refused
    // matrix build leaves its output untouched.
    homogeneous_point_array(out, 1, 1);
    EXPECT_FALSE(tridiagonal_solve(m, out, r, c.cyclic ? 1 : 0));
    EXPECT_FALSE(out.has_storage());
  }
}

}  // namespace
