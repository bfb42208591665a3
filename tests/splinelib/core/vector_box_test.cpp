/*
 * Checks the spline library's small vector helpers and bounding boxes against hand-computed
 * values. The vector tests work on stack arrays and read results from the outputs and return
 * codes, or from raised_code where a degenerate input raises. The box test is one sequence over
 * three shared boxes, so its checks depend on what earlier calls and edits left in them.
 * Destroying a box or giving it to the pool takes the handle by address and nulls it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "splinelib/spline_library.h"
#include "tests/support/raised_code.h"

TEST(SplineVectors, CheckedCrossProductCodes) {
  struct Case {
    double a[3];
    double b[3];
    int code;
  };
  // The codes add up: 1 for a zero first vector, 2 for a zero second, 3 for both; 4 means parallel
  // but non-zero.
  const Case cases[] = {{{0, 0, 0}, {1, 2, 3}, 1},
                        {{1, 2, 3}, {0, 0, 0}, 2},
                        {{0, 0, 0}, {0, 0, 0}, 3},
                        {{1, 0, 0}, {2, 0, 0}, 4},
                        {{1, 0, 0}, {0, 1, 0}, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    double out[3];
    EXPECT_EQ(spl_vec_cross3_checked(c.a, c.b, out), c.code);
  }
}

TEST(SplineVectors, PerpendicularPairAndSideNormal) {
  const double v[3] = {1, 1, 0};
  double r[3], q[3], s[3];
  spl_vec_perpendicular_pair(v, r, q, s);
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(r[0], h, 1e-15);
  EXPECT_NEAR(q[0], -h, 1e-15);
  EXPECT_NEAR(q[1], h, 1e-15);
  EXPECT_NEAR(s[2], 1.0, 1e-15);
  // Along z there is no xy part to turn by a quarter as above, so q falls back to the x axis and s
  // = r x q is the y axis.
  const double up[3] = {0, 0, 2};
  spl_vec_perpendicular_pair(up, r, q, s);
  EXPECT_EQ(r[2], 1.0);
  EXPECT_EQ(q[0], 1.0);
  EXPECT_EQ(s[1], 1.0);
  double x[2] = {1, 0}, n[2];
  spl_vec_side_normal(nullptr, 0, x, n, 2);
  EXPECT_EQ(n[1], 1.0);
  spl_vec_side_normal(nullptr, 1, x, n, 2);
  EXPECT_EQ(n[1], -1.0);
}

TEST(SplineVectors, RoundToPeriodInOneStep) {
  struct Case {
    double in;
    double out;
  };
  // Halves go up, not away from zero: 2.5 gives 3, but -2.5 gives -2 and -7.5 gives -7.
  const Case cases[] = {{0.3, 0}, {0.7, 1}, {2.5, 3}, {-2.5, -2}, {-0.7, -1}, {0.0, 0},
                        {1e15 + 0.25, 1e15}, {-7.5, -7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    double v = c.in;
    EXPECT_EQ(spl_vec_round_to_period(&v, 1.0, 1), 0);
    EXPECT_EQ(v, c.out);
  }
  // Huge values against a small period finish at once instead of stepping by the period.
  double big = 1e300;
  EXPECT_EQ(spl_vec_round_to_period(&big, 1e-3, 1), 0);
  EXPECT_TRUE(std::isfinite(big));
  double bad[2] = {1.0, std::numeric_limits<double>::infinity()};
  EXPECT_EQ(spl_vec_round_to_period(bad, 1.0, 2), -1);
  EXPECT_EQ(bad[0], 1.0);
  double nan = std::nan("");
  EXPECT_EQ(spl_vec_round_to_period(&nan, 1.0, 1), -1);
  double one = 0.4;
  EXPECT_EQ(spl_vec_round_to_period(&one, 0.0, 1), -1);
}

TEST(SplineVectors, ClampChopAndRationalForms) {
  // The bounds are inclusive: 5.0 sits on hi and the result is still 1.
  const double v[2] = {1.0, 5.0}, lo[2] = {0.0, 0.0}, hi[2] = {2.0, 5.0};
  double out[2];
  EXPECT_EQ(spl_vec_clamp(v, lo, hi, out, 2), 1);
  EXPECT_EQ(spl_vec_clamp(v, lo, lo, out, 0), 1);
  const double tiny[2] = {g_spl_tol_numeric, 0.5 * g_spl_tol_numeric};
  spl_vec_chop(tiny, out, 2);
  EXPECT_EQ(out[0], g_spl_tol_numeric);
  EXPECT_EQ(out[1], 0.0);
  // Point (2, 4) with weight 2 becomes (4, 8) in multiplied form; form 0 divides it back and
  // writes no weight, so back needs only two slots.
  const double plain[3] = {2, 4, 2};
  double mult[3];
  spl_vec_convert_rational(plain, 1, mult, -1, 2);
  EXPECT_EQ(mult[0], 4.0);
  EXPECT_EQ(mult[1], 8.0);
  EXPECT_EQ(mult[2], 2.0);
  double back[2];
  spl_vec_convert_rational(mult, -1, back, 0, 2);
  EXPECT_EQ(back[0], 2.0);
  EXPECT_EQ(back[1], 4.0);
}

TEST(SplineVectors, DegenerateInputsAreReported) {
  const double zero[3] = {0, 0, 0};
  double out[3] = {7, 7, 7};
  int status = 0;
  EXPECT_EQ(raised_code([&] { spl_vec_unit_checked(zero, out, 3, &status); }), 100002);
  EXPECT_EQ(raised_code([&] { spl_vec_normalise_sum(zero, out, 3, &status); }), 100001);
  double v[3] = {0, 0, 0};
  EXPECT_EQ(spl_vec_normalise(v, 3), 0);
  // Squaring 1e-200 underflows to zero, so a plain sum of squares would take this vector for a
  // zero one.
  double w[3] = {1e-200, 0, 0};
  EXPECT_EQ(spl_vec_normalise(w, 3), 1);
  EXPECT_EQ(w[0], 1.0);
  EXPECT_EQ(spl_alloc_doubles(0), nullptr);
  double *none = nullptr;
  EXPECT_EQ(spl_free_doubles(&none, 0), 0);
}

TEST(SplineBoxes, AlgebraAndPool) {
  SplBox *a = spl_box_create(2);
  SplBox *b = spl_box_create(2);
  SplBox *out = spl_box_create(2);
  // The boxes share only the edge x = 1, so their intersection has zero width yet counts, until b
  // moves to 1.5.
  a->min[0] = 0; a->min[1] = 0; a->max[0] = 1; a->max[1] = 1;
  b->min[0] = 1; b->min[1] = 0; b->max[0] = 2; b->max[1] = 1;
  spl_box_copy(a, out, 2);
  // With both inputs null, out keeps the copy of a.
  spl_box_union(nullptr, nullptr, out, 2);
  EXPECT_EQ(out->max[0], 1.0);
  spl_box_union(nullptr, b, out, 2);
  EXPECT_EQ(out->max[0], 2.0);
  EXPECT_EQ(spl_box_intersect(a, b, out, 2), 1);
  EXPECT_EQ(out->min[0], 1.0);
  EXPECT_EQ(out->max[0], 1.0);
  b->min[0] = 1.5;
  EXPECT_EQ(spl_box_intersect(a, b, out, 2), 0);
  const double inside[2] = {0.5, 0.5};
  const double corner[2] = {1.0, 1.0};
  EXPECT_EQ(spl_box_dist_sq(a, inside, 2), 0.0);
  EXPECT_EQ(spl_box_near_point(a, corner, 0.0, 2), 1);
  EXPECT_EQ(spl_box_overlap(a, a, 2), 2);
  const double diagonal[2] = {1.0, 1.0};
  EXPECT_EQ(spl_box_mirror(a, inside, diagonal, 2), -1);
  EXPECT_EQ(a->max[0], 1.0);
  spl_box_destroy(&a, 2);
  spl_box_destroy(&b, 2);
  spl_box_destroy(&out, 2);
  EXPECT_EQ(a, nullptr);

  // Start from an empty pool, so that the 521 boxes below overfill it by one.
  spl_curve_pool_flush();
  std::vector<SplBox *> boxes;
  for (int i = 0; i < 521; ++i) boxes.push_back(spl_box_create(3));
  for (SplBox *&box : boxes) spl_box_pool_put(&box, 3);
  // The 521st was destroyed: every handle is null either way.
  for (SplBox *box : boxes) EXPECT_EQ(box, nullptr);
  SplBox *five = spl_box_create(5);
  spl_box_pool_put(&five, 5);
  EXPECT_EQ(five, nullptr);
  SplBox *fresh = spl_box_pool_get(5);
  EXPECT_NE(fresh, nullptr);
  spl_box_destroy(&fresh, 5);
  spl_curve_pool_flush();
}
