/*
 * Checks state that the spline library shares across the process: the binomial table, the
 * tolerances, the codes raised for error categories, the exit list and the allocation hook.
 * Failures are observed through raised_code, which yields the code of the raised error for
 * comparison. Since these globals outlive a test, the order of saving, changing and restoring them
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spline/curves/spl_host.h"
#include "splinelib/spline_library.h"
#include "tests/support/raised_code.h"

TEST(SplineFrame, BinomialTableHoldsPascalsTriangle) {
  EXPECT_EQ(spl_binomial(51, 1), 51.0);
  EXPECT_EQ(g_spl_binomial_rows[33][16], 1166803110LL);
  // Rows above 33 exceed 32 bits: the table's wider entries keep them exact.
  EXPECT_EQ(g_spl_binomial_rows[51][25], 247959266474052LL);
  for (int i = 0; i < SPL_BINOMIAL_ROWS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_spl_binomial_rows[i][0], 1);
    EXPECT_EQ(g_spl_binomial_rows[i][i], 1);
    for (int j = 1; j < i; ++j)
      ASSERT_EQ(g_spl_binomial_rows[i][j],
                g_spl_binomial_rows[i - 1][j - 1] + g_spl_binomial_rows[i - 1][j]);
  }
  // Row i takes i + 1 entries of one packed array: row 1 starts one entry after row 0, and the end
  // of row 51 gives the total, 1 + 2 + ... + 52 = 1378.
  EXPECT_EQ(g_spl_binomial_rows[1] - g_spl_binomial_rows[0], 1);
  EXPECT_EQ(g_spl_binomial_rows[51] + 52 - g_spl_binomial_rows[0], SPL_BINOMIAL_ENTRIES);
}

TEST(SplineFrame, StartupTolerancesAndHandOver) {
  spl_init_tables();
  // The numeric zero is a fixed multiple of the unit round-off 2^-53.
  double u = std::ldexp(1.0, -53);
  EXPECT_EQ(g_spl_tol_numeric, u * 100.0);
  double numeric_sq = g_spl_tol_numeric_sq;
  EXPECT_DOUBLE_EQ(numeric_sq, g_spl_tol_numeric * g_spl_tol_numeric);
  EXPECT_LT(g_spl_tol_cos, 1.0);
  // The arguments are the point, parameter, numeric and fit tolerances in that order; the second
  // sets the angle tolerance too.
  spl_set_tolerances(1e-5, 2e-7, 3e-12, 4e-4);
  EXPECT_EQ(g_spl_tol_param, 2e-7);
  EXPECT_EQ(g_spl_tol_angle, 2e-7);
  EXPECT_EQ(g_spl_tol_point, 1e-5);
  EXPECT_DOUBLE_EQ(g_spl_tol_point_sq, 1e-10);
  EXPECT_EQ(g_spl_tol_fit, 4e-4);
  EXPECT_EQ(g_spl_tol_numeric, 3e-12);
  // The stored square does not follow the new numeric tolerance; it keeps the startup value saved
  // above.
  EXPECT_EQ(g_spl_tol_numeric_sq, numeric_sq);
  spl_host_startup();
}

TEST(SplineFrame, ErrorCategoriesSelectKernelCodes) {
  struct Case {
    int category;
    int code;
  };
  // The codes do not follow the order of the categories, so each pair is listed. Category 0 and
  // the unlisted 42 have codes of their own.
  const Case cases[] = {{0, 100011},   {901, 100007}, {902, 100001}, {903, 100009},
                        {904, 100002}, {905, 100004}, {906, 100008}, {907, 100003},
                        {908, 100010}, {909, 100005}, {910, 100006}, {42, 100012}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.category);
    int status = 0;
    EXPECT_EQ(raised_code([&] { spl_report_error(77, 1, c.category, 2, &status); }), c.code);
  }
  int status = 0;
  // With 1 as the fourth argument, where the cases above pass 2, nothing is raised: the error
  // number 77 goes into status.
  EXPECT_EQ(spl_report_error(77, 1, 902, 1, &status), 0);
  EXPECT_EQ(status, 77);
}

namespace {
std::vector<int> g_exit_order;
int exit_a() {
  g_exit_order.push_back(1);
  return 0;
}
int exit_b() {
  g_exit_order.push_back(2);
  return 0;
}
void *null_alloc(int) { return nullptr; }
}  // namespace

TEST(SplineFrame, AtExitListRunsInRegistrationOrder) {
  g_exit_order.clear();
  // Drains whatever is registered already, so that the list later holds only the two functions of
  // this test.
  spl_run_at_exit();
  EXPECT_EQ(g_spl_exit_head, nullptr);
  EXPECT_EQ(spl_run_at_exit(), 0);
  spl_at_exit(exit_a);
  spl_at_exit(exit_b);
  spl_run_at_exit();
  EXPECT_EQ(g_exit_order, (std::vector<int>{1, 2}));
  EXPECT_EQ(g_spl_exit_head, nullptr);
  EXPECT_EQ(g_spl_exit_tail, nullptr);
}

TEST(SplineFrame, FreeNullsThePointerAndFailedAllocationIsReported) {
  void *block = spl_alloc(24);
  spl_free(&block, 24);
  EXPECT_EQ(block, nullptr);
  SplAllocHook saved = g_spl_alloc_hook;
  g_spl_alloc_hook = null_alloc;
  const int code = raised_code([] { spl_curve_create(3, nullptr, nullptr, 0, 3, 2, 0, 0); });
  // The hook goes back before the check, so that nothing after the failing call allocates through
  // null_alloc.
  g_spl_alloc_hook = saved;
  EXPECT_EQ(code, 100007);
}
