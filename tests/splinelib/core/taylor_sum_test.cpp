// Taylor sums of derivative values: scalar arrays and lists of vectors.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

namespace {

// p(y) = 2 - 3 y + 0.5 y^2 + y^3 and its derivatives.
double poly(double y) { return 2.0 - 3.0 * y + 0.5 * y * y + y * y * y; }
double poly_d1(double y) { return -3.0 + y + 3.0 * y * y; }
double poly_d2(double y) { return 1.0 + 6.0 * y; }

// A list whose items point at the given vectors (not owned).
SplList *list_of(std::vector<std::vector<double>> &vectors) {
  SplList *list = spl_list_create();
  for (auto &v : vectors) spl_list_append(list, nullptr, v.data());
  return list;
}

}  // namespace

TEST(TaylorSum, ScalarSumOfACubicsDerivativesIsTheCubicFurtherOn) {
  const double a = 0.7;
  const double values[4] = {poly(a), poly_d1(a), poly_d2(a), 6.0};
  for (double x : {0.0, 0.25, -1.3, 2.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(spl_taylor_eval(x, values, 3), poly(a + x), 1e-12);
    // Stopping at order 1 is the tangent line.
    EXPECT_NEAR(spl_taylor_eval(x, values, 1), values[0] + x * values[1], 1e-12);
  }
  EXPECT_EQ(spl_taylor_eval(0.5, values, 0), values[0]);
  // No terms: the empty sum, without reading before the array.
  EXPECT_EQ(spl_taylor_eval(0.5, values, -1), 0.0);
}

TEST(TaylorSum, ListSumOfCurveDerivativesReachesThePointFurtherOnTheSpan) {
  spltest::Lcg rng;
  SplCurve *c = spltest::random_cubic(4, 0, rng);
  const double t = spltest::start_of(c) + 0.3 * (spltest::end_of(c) - spltest::start_of(c));
  std::vector<double> d = spltest::eval(c, t, 3);
  std::vector<std::vector<double>> items;
  for (int i = 0; i <= 3; ++i) items.emplace_back(d.begin() + 3 * i, d.begin() + 3 * i + 3);
  SplList *list = list_of(items);
  // Steps that stay inside the span holding t: the span's polynomial is the Taylor sum.
  double located = t;
  spl_curve_locate(c, &located);
  const double span_end = *c->cursor->next->knot;
  for (double h : {0.0, 0.3 * (span_end - t), 0.9 * (span_end - t)}) {
    SCOPED_TRACE(h);
    double out[3];
    spl_taylor_eval_list(h, list, 3, out, 3);
    std::vector<double> ref = spltest::eval(c, t + h);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], ref[k], 1e-11);
  }
  spl_list_destroy(&list);
  spl_curve_destroy(&c);
}

TEST(TaylorSum, ListSumTakesEveryOrderAskedAndOnlyTheItemsPresent) {
  // Items all (1, -2): the sum is exp(x) (1, -2) once the order is high enough, far beyond any
  // fixed table of items.
  std::vector<std::vector<double>> ones(160, std::vector<double>{1.0, -2.0});
  SplList *list = list_of(ones);
  double out[2];
  spl_taylor_eval_list(40.0, list, 159, out, 2);
  EXPECT_NEAR(out[0] / std::exp(40.0), 1.0, 1e-12);
  EXPECT_NEAR(out[1] / std::exp(40.0), -2.0, 1e-12);
  spl_list_destroy(&list);

  // A list shorter than the order asked: the missing terms count as zero.
  std::vector<std::vector<double>> two = {{1.0, 2.0}, {3.0, -1.0}};
  list = list_of(two);
  spl_taylor_eval_list(0.5, list, 5, out, 2);
  EXPECT_DOUBLE_EQ(out[0], 1.0 + 0.5 * 3.0);
  EXPECT_DOUBLE_EQ(out[1], 2.0 - 0.5);
  // A negative order is the empty sum.
  spl_taylor_eval_list(0.5, list, -1, out, 2);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  spl_list_destroy(&list);
}
