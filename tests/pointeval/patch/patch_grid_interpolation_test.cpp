/*
 * Checks row and grid interpolation against answers found by other means: straight lines, the
 * Hermite midpoint formula, a dense linear solve, and polynomial graphs that cubics reproduce. A
 * typical test builds plain arrays of points and parameters, passes a pointer into the middle of
 * the parameter array, hands the returned holder to an owner that destroys it at scope end, and
 * then evaluates the spline. The order of tests follows the construction: row curves first, then
 * the tridiagonal solver, then surfaces built from a point grid or from finished column curves.
 */
#include "pointeval/patch/patch_grid_interpolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "runtime/values/param2.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

// A parameter array of n values with two free entries each side, addressed from index 2.
struct Params {
  // Every slot starts as filler and the values then overwrite the middle, so {0, 3} becomes -7.5,
  // -7.5, 0, 3, -7.5, -7.5. The filler lies outside the parameter ranges used here, so comparing
  // the array before and after a call also reveals a changed margin entry.
  explicit Params(const std::vector<double> &t) : values(t.size() + 4, -7.5) {
    for (size_t i = 0; i < t.size(); ++i) values[i + 2] = t[i];
  }
  // Indices -2 to n + 1 of the returned pointer are valid. It points into the vector, so it is
  // good only while this object lives and the vector is not resized.
  double *at0() { return values.data() + 2; }
  std::vector<double> values;
};

// Destroys the holder on each way out of a test, including an early return from a failed ASSERT.
// Keep one owner per holder: a copy would share the pointer and destroy it a second time.
struct CurveOwner {
  explicit CurveOwner(SplineCurveData *c) : holder(c) {}
  ~CurveOwner() { spl_host_curve_holder_destroy(&holder); }
  SplineCurveData *holder;
};

// The surface counterpart of CurveOwner, with the same rule of one owner per holder, but going
// through the surface's own destroy function.
struct SurfaceOwner {
  explicit SurfaceOwner(SplineSurfaceData *s) : holder(s) {}
  ~SurfaceOwner() { SplineSurfaceData::destroy(&holder); }
  SplineSurfaceData *holder;
};

// Walks the linked node list to its null end and copies three coordinates from each node. The
// result stays valid after the curve is destroyed, and its size is the number of control points.
std::vector<Point3> control_points(const SplineCurveData *curve) {
  std::vector<Point3> out;
  for (SplCurveNode *n = curve->curve->first_node; n != nullptr; n = n->next)
    out.emplace_back(n->point[0], n->point[1], n->point[2]);
  return out;
}

double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
// Lets derivatives be compared with the same Euclidean measure as positions.
double distance(const Vector3 &a, const Vector3 &b) {
  return distance(Point3(a.x, a.y, a.z), Point3(b.x, b.y, b.z));
}

TEST(PatchGridInterpolation, ControlPointsOfStraightRows) {
  // This is the derivative per unit of parameter, because the points are a fixed start plus along
  // times t. It can therefore serve unscaled as the end derivative at both ends, whatever the
  // parameter range.
  const Vector3 along(1.5, -0.5, 2.0);
  struct Case {
    const char *name;
    std::vector<double> t;
    bool derivatives;
  };
  const Case cases[] = {
      {"four points, matching end derivatives", {0.0, 1.0, 2.0, 3.0}, true},
      {"four points, shifted parameters", {-1.0, 0.0, 1.0, 2.0}, true},
      {"two points, no derivatives", {0.0, 3.0}, false},
      {"two points, matching derivatives", {1.0, 4.0}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.t.size());
    std::vector<Point3> points;
    for (double t : c.t) points.emplace_back(1.0 + along.x * t, 2.0 + along.y * t, -1.0 + along.z * t);
    Params params(c.t);
    // A null pointer means that the end derivative is not given. The result must be the same line
    // either way, since a line has zero second derivative and constant first derivative.
    const CurveOwner curve(patch_row_curve(n, points.data(), params.at0(),
                                           c.derivatives ? &along : nullptr,
                                           c.derivatives ? &along : nullptr));
    ASSERT_NE(curve.holder, nullptr);
    const std::vector<Point3> control = control_points(curve.holder);
    ASSERT_EQ(static_cast<int>(control.size()), n + 2);
    // A line is reproduced exactly, so control point i sits on it at the Greville abscissa of
    // the clamped knots (the mean of the knots i+1 .. i+3 of the full vector): evenly spaced
    // in the knots, thirds of the segment for two points.
    std::vector<double> knots = {c.t[0], c.t[0], c.t[0]};
    // With the parameter's own end value, each end knot appears four times. For {0, 1, 2, 3} the
    // vector is 0, 0, 0, 0, 1, 2, 3, 3, 3, 3 and g takes the values 0, 1/3, 1, 2, 8/3, 3. For {0,
    // 3} it takes 0, 1, 2, 3.
    knots.insert(knots.end(), c.t.begin(), c.t.end());
    knots.insert(knots.end(), {c.t[n - 1], c.t[n - 1], c.t[n - 1]});
    for (int i = 0; i < n + 2; ++i) {
      const double g = (knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0;
      const Point3 on_line(1.0 + along.x * g, 2.0 + along.y * g, -1.0 + along.z * g);
      EXPECT_NEAR(distance(control[i], on_line), 0.0, 1e-12) << i;
    }
    // The curve passes through its points.
    for (int i = 0; i < n; ++i) {
      Point3 p;
      SplineCurveData::evaluate(c.t[i], curve.holder, &p, nullptr, nullptr);
      EXPECT_NEAR(distance(p, points[i]), 0.0, 1e-12);
    }
  }
}

// Runs one uneven data set through combinations of given, missing and zero end derivatives. An end
// with a usable derivative must reproduce it; an end without one must have zero second derivative.
// The points are interpolated in every case.
TEST(PatchGridInterpolation, EndConditionsAreMet) {
  // The gaps are 0.4, 0.7, 0.4, 1.1 and 0.4, so an equation that assumed equal spacing would not
  // meet the conditions below.
  const std::vector<double> t = {0.0, 0.4, 1.1, 1.5, 2.6, 3.0};
  const int n = static_cast<int>(t.size());
  std::vector<Point3> points;
  for (double s : t) points.emplace_back(s, std::sin(2.0 * s), 0.3 * s * s);
  // These are the true derivatives of (s, sin 2s, 0.3 s^2) at s = 0 and s = 3; the last component
  // at the end is 0.6 * 3 = 1.8.
  const Vector3 start(1.0, 2.0, 0.0), end(1.0, 2.0 * std::cos(6.0), 1.8);
  struct Case {
    const char *name;
    const Vector3 *d0, *d1;
  };
  // Serves twice: as a derivative that is passed in but must be treated as missing, and as the
  // target for the second derivative at a free end.
  const Vector3 zero(0, 0, 0);
  const Case cases[] = {{"both given", &start, &end},
                        {"start missing", nullptr, &end},
                        {"start zero", &zero, &end},
                        {"end missing", &start, nullptr},
                        {"both missing", nullptr, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Params params(t);
    // The copy includes the two margin entries on each side, so the call must leave those as it
    // found them as well as the parameters themselves.
    const std::vector<double> before = params.values;
    const CurveOwner curve(patch_row_curve(n, points.data(), params.at0(), c.d0, c.d1));
    ASSERT_NE(curve.holder, nullptr);
    EXPECT_EQ(params.values, before);
    for (int i = 0; i < n; ++i) {
      Point3 p;
      SplineCurveData::evaluate(t[i], curve.holder, &p, nullptr, nullptr);
      EXPECT_NEAR(distance(p, points[i]), 0.0, 1e-12) << i;
    }
    Vector3 d1, d2;
    SplineCurveData::evaluate(t[0], curve.holder, nullptr, &d1, &d2);
    // The test compares addresses, not values. The case that passes the zero vector therefore
    // takes the else branch together with the null pointer, which is exactly the equivalence being
    // checked.
    if (c.d0 == &start) EXPECT_NEAR(distance(d1, start), 0.0, 1e-12);
    else EXPECT_NEAR(distance(d2, zero), 0.0, 1e-11);
    SplineCurveData::evaluate(t[n - 1], curve.holder, nullptr, &d1, &d2);
    if (c.d1 == &end) EXPECT_NEAR(distance(d1, end), 0.0, 1e-12);
    else EXPECT_NEAR(distance(d2, zero), 0.0, 1e-11);
  }
}

// Two points and two end derivatives fix a single cubic, so the result can be checked in closed
// form without any interior spline conditions.
TEST(PatchGridInterpolation, HermiteCubicOfTwoPoints) {
  const Point3 p[2] = {{0, 0, 0}, {2, 1, 0}};
  const Vector3 d0(1, 0, 0), d1(0, 3, 1);
  Params params({0.0, 2.0});
  const CurveOwner curve(patch_row_curve(2, p, params.at0(), &d0, &d1));
  ASSERT_NE(curve.holder, nullptr);
  // The Hermite cubic on [0, 2] at s = 1: (p0 + p1) / 2 + h (d0 - d1) / 8 with h = 2.
  Point3 mid;
  SplineCurveData::evaluate(1.0, curve.holder, &mid, nullptr, nullptr);
  // The mean of the points is (1, 0.5, 0) and d0 - d1 is (1, -3, -1). Scaled by 2 / 8 that adds
  // (0.25, -0.75, -0.25), giving (1.25, -0.25, -0.25).
  EXPECT_NEAR(distance(mid, Point3(1.0 + 0.25, 0.5 - 0.75, -0.25)), 0.0, 1e-12);
  // One point does not span a parameter interval, and the answer is null, so there is no holder to
  // own here.
  EXPECT_EQ(patch_row_curve(1, p, params.at0(), &d0, &d1), nullptr);
}

// Dense Gaussian elimination with partial pivoting: the independent truth for the solver.
std::vector<Vector3> dense_solve(std::vector<std::vector<double>> a, std::vector<Vector3> b) {
  // Both arguments are taken by value, so elimination destroys only copies and the caller can pass
  // the same right-hand side to the other solver afterwards.
  const int m = static_cast<int>(b.size());
  for (int k = 0; k < m; ++k) {
    int pivot = k;
    for (int i = k + 1; i < m; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
    // Matrix row and right-hand side must move together, or the equation would be paired with the
    // wrong value. When the pivot is already in place, both swaps do nothing.
    std::swap(a[k], a[pivot]);
    std::swap(b[k], b[pivot]);
    for (int i = k + 1; i < m; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j < m; ++j) a[i][j] -= f * a[k][j];
      b[i] = Vector3(b[i].x - f * b[k].x, b[i].y - f * b[k].y, b[i].z - f * b[k].z);
    }
  }
  std::vector<Vector3> x(m);
  // Back substitution runs from the last row upwards, because row i needs every x[j] with j > i to
  // be known already.
  for (int i = m - 1; i >= 0; --i) {
    Vector3 s = b[i];
    for (int j = i + 1; j < m; ++j)
      s = Vector3(s.x - a[i][j] * x[j].x, s.y - a[i][j] * x[j].y, s.z - a[i][j] * x[j].z);
    x[i] = Vector3(s.x / a[i][i], s.y / a[i][i], s.z / a[i][i]);
  }
  return x;
}

TEST(PatchGridInterpolation, ThomasSolverAgreesWithDenseElimination) {
  // A fixed seed makes a failing system come back on the next run. One generator feeds all sizes,
  // so changing the size list also changes the later systems.
  std::mt19937 random(35);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (int m : {1, 2, 3, 7, 20, 64}) {
    SCOPED_TRACE(m);
    std::vector<double> below(m), diagonal(m), above(m);
    std::vector<Vector3> rhs(m), solution(m);
    std::vector<std::vector<double>> dense(m, std::vector<double>(m, 0.0));
    for (int i = 0; i < m; ++i) {
      // The first row has no left neighbour and the last has no right one, so those entries are
      // zero. For m = 1 both are zero and only the diagonal remains.
      below[i] = i > 0 ? value(random) : 0.0;
      above[i] = i < m - 1 ? value(random) : 0.0;
      // The magnitude exceeds the sum of the neighbours by at least 0.5, with a random sign: below
      // 0.4 and above -0.3 give at least 1.2. Such dominance keeps the pivots away from zero even
      // when rows are not exchanged.
      diagonal[i] = (value(random) < 0 ? -1.0 : 1.0) *
                    (std::fabs(below[i]) + std::fabs(above[i]) + 0.5 + std::fabs(value(random)));
      rhs[i] = Vector3(value(random), value(random), value(random));
      dense[i][i] = diagonal[i];
      if (i > 0) dense[i][i - 1] = below[i];
      if (i < m - 1) dense[i][i + 1] = above[i];
    }
    const std::vector<Vector3> truth = dense_solve(dense, rhs);
    tridiagonal_solve_vec3(m, below.data(), diagonal.data(), above.data(), rhs.data(),
                           solution.data());
    for (int i = 0; i < m; ++i) EXPECT_NEAR(distance(solution[i], truth[i]), 0.0, 1e-13) << i;
  }
}

TEST(PatchGridInterpolation, GridSurfaceInterpolatesItsData) {
  // A plane z = 0 with every derivative missing, and a bilinear-plus-cubic graph with its exact
  // end derivatives and twists, over uneven knots.
  const double us[] = {-1.0, -0.6, 0.1, 0.4, 1.0};
  const double vs[] = {0.0, 0.3, 0.5, 1.2};
  const int a = 5, b = 4;
  std::vector<double> uk(a + 4), vk(b + 4);
  // Clamping the index repeats the end values into the margins: uk becomes -1, -1, -1, -0.6, 0.1,
  // 0.4, 1, 1, 1. The call below receives a pointer to entry 2, so its index 0 is the first real
  // parameter.
  for (int i = -2; i < a + 2; ++i) uk[i + 2] = us[std::clamp(i, 0, a - 1)];
  for (int j = -2; j < b + 2; ++j) vk[j + 2] = vs[std::clamp(j, 0, b - 1)];
  struct Case {
    const char *name;
    bool exact_ends;
  };
  for (const Case c : {Case{"plane, ends missing", false}, Case{"graph, exact ends", true}}) {
    SCOPED_TRACE(c.name);
    // z = u v + u^3 - v^2 when exact, else 0; x = 2 u, y = v.
    auto height = [&](double u, double v) { return c.exact_ends ? u * v + u * u * u - v * v : 0.0; };
    // In the plane case this returns the zero vector, which stands for a missing end derivative,
    // although x = 2u really has derivative 2.
    auto du = [&](double u, double v) {
      return c.exact_ends ? Vector3(2.0, 0.0, v + 3.0 * u * u) : Vector3(0, 0, 0);
    };
    auto dv = [&](double u, double v) {
      return c.exact_ends ? Vector3(0.0, 1.0, u - 2.0 * v) : Vector3(0, 0, 0);
    };
    std::vector<Point3> grid;
    for (int j = 0; j < b; ++j)
      for (int i = 0; i < a; ++i) grid.emplace_back(2.0 * us[i], vs[j], height(us[i], vs[j]));
    // Each array holds all the start derivatives first and all the end derivatives after them. Row
    // j therefore has its ends at j and b + j, and column i at i and a + i.
    std::vector<Vector3> row_ends(2 * b), column_ends(2 * a);
    for (int j = 0; j < b; ++j) {
      row_ends[j] = du(us[0], vs[j]);
      row_ends[b + j] = du(us[a - 1], vs[j]);
    }
    for (int i = 0; i < a; ++i) {
      column_ends[i] = dv(us[i], vs[0]);
      column_ends[a + i] = dv(us[i], vs[b - 1]);
    }
    // The mixed derivative of u v + u^3 - v^2 is 1 everywhere, so all four corners share one value
    // and their order does not affect this test.
    const Vector3 twist = c.exact_ends ? Vector3(0, 0, 1) : Vector3(0, 0, 0);
    const Vector3 twists[4] = {twist, twist, twist, twist};
    const SurfaceOwner surface(patch_grid_surface(a, b, grid.data(), uk.data() + 2, vk.data() + 2,
                                                  row_ends.data(), column_ends.data(), twists));
    ASSERT_NE(surface.holder, nullptr);
    for (int j = 0; j < b; ++j)
      for (int i = 0; i < a; ++i) {
        Point3 p;
        SplineSurfaceData::evaluate(Param2(us[i], vs[j]), surface.holder, &p, nullptr, nullptr);
        EXPECT_NEAR(distance(p, grid[j * a + i]), 0.0, 1e-12) << i << " " << j;
      }
    const int nu = SplineSurfaceData::u_point_count(surface.holder);
    const int nv = SplineSurfaceData::v_point_count(surface.holder);
    EXPECT_EQ(nu, a + 2);
    EXPECT_EQ(nv, b + 2);
    // All z input is zero, and sums and multiples of zero stay zero, so the comparison can be
    // exact instead of using a tolerance.
    if (!c.exact_ends) {
      for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
          Point3 p;
          double w;
          int rational, dimension;
          SplineSurfaceData::control_point(surface.holder, i, j, &p, &w, &rational, &dimension);
          EXPECT_EQ(p.z, 0.0);
        }
    } else {
      // A bicubic reproduces a polynomial of degree at most 3 in each variable exactly when every
      // end condition is exact: check between the grid lines.
      for (double u : {-0.9, -0.2, 0.25, 0.77})
        for (double v : {0.05, 0.41, 0.9}) {
          Point3 p;
          Vector3 d[2];
          // Entry 0 is the derivative in u and entry 1 the derivative in v, matching du and dv
          // below.
          SplineSurfaceData::evaluate(Param2(u, v), surface.holder, &p, d, nullptr);
          EXPECT_NEAR(distance(p, Point3(2.0 * u, v, height(u, v))), 0.0, 1e-12);
          EXPECT_NEAR(distance(d[0], du(u, v)), 0.0, 1e-11);
          EXPECT_NEAR(distance(d[1], dv(u, v)), 0.0, 1e-11);
        }
    }
  }
}

TEST(PatchGridInterpolation, RowsSurfaceAcrossColumnCurves) {
  // Column curves of the graph z = u^2 + v at u = 0, 0.5, 1, 2 (straight in v), and the two
  // derivative curves across them (dz/du = 0 at u = 0, 4 at u = 2).
  const double us[] = {0.0, 0.5, 1.0, 2.0};
  const int a = 4;
  std::vector<SplineCurveData *> holders;
  std::vector<SplCurve *> columns;
  // The first a columns carry positions, column a the derivative in u at the first parameter, and
  // column a + 1 the one at the last. The surface call relies on this order.
  for (int c = 0; c < a + 2; ++c) {
    Point3 p[2];
    if (c < a) {
      p[0] = Point3(us[c], 0.0, us[c] * us[c]);
      p[1] = Point3(us[c], 1.0, us[c] * us[c] + 1.0);
    } else {
      const double slope = c == a ? 0.0 : 4.0;
      p[0] = p[1] = Point3(1.0, 0.0, slope);  // constant in v
    }
    Params v({0.0, 1.0});
    // The holders own the curves while columns only borrows pointers into them, so they must stay
    // alive until the surface has been built.
    holders.push_back(patch_row_curve(2, p, v.at0(), nullptr, nullptr));
    columns.push_back(holders.back()->curve);
  }
  Params params({us[0], us[1], us[2], us[3]});
  const std::vector<double> before = params.values;
  double tolerance_out = 0.0;
  const SurfaceOwner surface(patch_rows_surface(columns.data(), params.at0(), 1e-5, a, &tolerance_out));
  // Destroying the columns before the first evaluation shows that the surface does not depend on
  // them. The vector keeps its old pointers, which must not be used from here on.
  for (SplineCurveData *h : holders) spl_host_curve_holder_destroy(&h);
  ASSERT_NE(surface.holder, nullptr);
  EXPECT_EQ(tolerance_out, 1e-5);
  EXPECT_EQ(params.values, before);
  for (double u : {0.0, 0.3, 0.5, 1.4, 2.0})
    for (double v : {0.0, 0.6, 1.0}) {
      Point3 p;
      SplineSurfaceData::evaluate(Param2(u, v), surface.holder, &p, nullptr, nullptr);
      // z is quadratic in u and both end slopes are exact, so the cubic reproduces it between
      // columns too: at u = 1.4, v = 0.6 it is 1.96 + 0.6 = 2.56.
      EXPECT_NEAR(distance(p, Point3(u, v, u * u + v)), 0.0, 1e-12) << u << " " << v;
    }
}

}  // namespace
