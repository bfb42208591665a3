// Long curves keep each evaluated span as a polynomial checked against the span's knots and
// points: an edit in place of any one stored value of the span, a coordinate, a weight or a
// knot, shows in the next evaluation, and undoing it gives the first answer back exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

namespace {

constexpr int SPANS = 20;

SplCurve *long_curve(int dimension, int degree, int rational, spltest::Lcg &rng) {
  std::vector<double> points, bounds;
  for (int i = 0; i < SPANS + degree; ++i) {
    for (int c = 0; c < dimension; ++c) points.push_back(rng.next() * 4.0 - 2.0);
    if (rational != 0) points.push_back(0.5 + rng.next());
  }
  double t = 0.0;
  for (int i = 0; i <= SPANS; ++i, t += 0.5 + rng.next()) bounds.push_back(t);
  return spl_curve_from_arrays(dimension, 0, degree, SPANS, 1, rational, points.data(),
                               bounds.data());
}

TEST(CurveEvalCache, EveryStoredValueOfTheSpanIsSeen) {
  spltest::Lcg rng;
  struct Case {
    int dimension, degree, rational;
  } cases[] = {{1, 3, 0}, {2, 3, 0}, {3, 3, 0}, {1, 2, 1}, {2, 3, 1}, {3, 3, 1}, {3, 5, 0},
               {3, 2, 1}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "dimension " << k.dimension << " degree " << k.degree
                                    << " rational " << k.rational);
    SplCurve *c = long_curve(k.dimension, k.degree, k.rational, rng);
    // Inside the middle span, so that every knot of its window is an interior one.
    SplCurveNode *span = c->first_node;
    for (int i = 0; i < SPANS / 2; ++i) span = span->next;
    const double t = 0.3 * *span->knot + 0.7 * *span->next->knot;
    const std::vector<double> before = spltest::eval(c, t, 2);
    ASSERT_EQ(spltest::eval(c, t, 2), before);
    std::vector<double *> values;
    SplCurveNode *first = span;
    for (int m = 1; m < k.degree; ++m) first = first->prev;
    SplCurveNode *n = first;
    for (int m = 1 - k.degree; m <= k.degree; ++m, n = n->next) values.push_back(n->knot);
    const int width = k.dimension + (k.rational != 0 ? 1 : 0);
    n = span;
    for (int m = 0; m <= k.degree; ++m, n = n->next)
      for (int i = 0; i < width; ++i) values.push_back(n->point + i);
    const int knot_count = 2 * k.degree;
    for (size_t v = 0; v < values.size(); ++v) {
      SCOPED_TRACE(v);
      double *x = values[v];
      const double saved = *x;
      // A knot moves a third of the way to its successor, so the order holds.
      const bool knot = static_cast<int>(v) < knot_count;
      *x = knot ? saved + 0.3 * (*values[v + 1] - saved) : saved + 0.25;
      const std::vector<double> edited = spltest::eval(c, t, 2);
      SplCurve *fresh = spl_curve_copy(c, nullptr, nullptr);
      const std::vector<double> expect = spltest::eval(fresh, t, 2);
      spl_curve_destroy(&fresh);
      bool moved = false;
      for (size_t i = 0; i < edited.size(); ++i) {
        EXPECT_NEAR(edited[i], expect[i], 1e-11 * (1.0 + std::fabs(expect[i])));
        moved = moved || edited[i] != before[i];
      }
      EXPECT_TRUE(moved);
      *x = saved;
      EXPECT_EQ(spltest::eval(c, t, 2), before);
    }
    spl_curve_destroy(&c);
  }
}

}  // namespace
