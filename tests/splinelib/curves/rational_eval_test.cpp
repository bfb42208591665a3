#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::Lcg;
using spltest::make_curve;

namespace {

struct QuotientCase {
  const char *name;
  int dimension;
  // Homogeneous rows 0..3: coordinates then weight.
  std::vector<std::vector<double>> rows;
  // Plain derivatives 0..3, dimension doubles each.
  std::vector<std::vector<double>> expect;
};

// The unit circle ((1 - t^2), 2t) / (1 + t^2) and its derivatives in closed form.
QuotientCase circle_case(double t) {
  const double q = 1.0 + t * t;
  QuotientCase c{"circle", 2, {}, {}};
  c.rows = {{1 - t * t, 2 * t, q}, {-2 * t, 2, 2 * t}, {-2, 0, 2}, {0, 0, 0}};
  c.expect = {{(1 - t * t) / q, 2 * t / q},
              {-4 * t / (q * q), (2 - 2 * t * t) / (q * q)},
              {(12 * t * t - 4) / (q * q * q), (4 * t * t * t - 12 * t) / (q * q * q)},
              {48 * t * (1 - t * t) / (q * q * q * q),
               (-12 * t * t * t * t + 72 * t * t - 12) / (q * q * q * q)}};
  return c;
}

}  // namespace

TEST(RationalEval, QuotientRuleMatchesClosedForms) {
  // 1 / (1 + t) at t = 0: derivatives 1, -1, 2, -6.
  const std::vector<QuotientCase> cases = {
      {"reciprocal", 1, {{1, 1}, {0, 1}, {0, 0}, {0, 0}}, {{1}, {-1}, {2}, {-6}}},
      circle_case(0.5),
      circle_case(-1.7),
  };
  for (const QuotientCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<double>> rows = c.rows;
    double *ptrs[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
    ASSERT_EQ(spl_rational_derivs(3, ptrs, c.dimension), 0);
    for (int i = 0; i <= 3; ++i)
      for (int k = 0; k < c.dimension; ++k)
        EXPECT_NEAR(rows[i][k], c.expect[i][k], 1e-12 * (1.0 + std::fabs(c.expect[i][k])))
            << "order " << i << " coordinate " << k;
  }
}

TEST(RationalEval, QuotientRuleRefusesAZeroWeight) {
  std::vector<double> r0 = {2, 0}, r1 = {1, 1};
  double *ptrs[2] = {r0.data(), r1.data()};
  EXPECT_EQ(spl_rational_derivs(1, ptrs, 1), -1);
  // Nothing was divided.
  EXPECT_EQ(r0, (std::vector<double>{2, 0}));
  EXPECT_EQ(r1, (std::vector<double>{1, 1}));
}

namespace {

// Stored values (dimension 3 plus weight) and span boundaries of a clamped rational cubic.
struct StoredCubic {
  std::vector<double> values;
  std::vector<double> knots;
};

StoredCubic stored_cubic(int spans, Lcg &rng) {
  StoredCubic s;
  for (int i = 0; i < spans + 3; ++i) {
    for (int k = 0; k < 3; ++k) s.values.push_back(rng.next() * 10.0 - 5.0);
    s.values.push_back(0.5 + rng.next());
  }
  double t = 0.0;
  s.knots.push_back(t);
  for (int i = 0; i < spans; ++i) s.knots.push_back(t += 0.5 + rng.next());
  return s;
}

// Derivatives 0..n at t in homogeneous form through an output list.
std::vector<double> eval_homogeneous(SplCurve *c, double t, int n) {
  const int w = c->dimension + 1;
  std::vector<double> out(static_cast<size_t>(w) * (n + 1));
  std::vector<SplListItem> items(n + 1);
  for (int i = 0; i <= n; ++i)
    items[i] = SplListItem{i < n ? &items[i + 1] : nullptr, nullptr, out.data() + i * w};
  SplList list{n + 1, &items[0], &items[n]};
  spl_curve_find_span(t, c);
  EXPECT_EQ(spl_curve_eval_homogeneous(t, n, c, &list), 0);
  return out;
}

}  // namespace

TEST(RationalEval, HomogeneousEvaluationTreatsTheStoredValuesAsPlainCoordinates) {
  // The homogeneous evaluation of a rational curve is the non-rational curve of one more
  // coordinate through the stored values, for either rational form; ordinary evaluation before
  // and after it is not disturbed. Long curves keep per-span polynomials, so both lengths run,
  // with either evaluation first on each span.
  struct Case {
    int spans;
    int rational;
    bool homogeneous_first;
  };
  std::vector<Case> cases;
  for (int spans : {3, 12})
    for (int rational : {1, -1})
      for (bool homogeneous_first : {false, true})
        cases.push_back({spans, rational, homogeneous_first});
  for (const Case &run : cases) {
    SCOPED_TRACE(testing::Message() << run.spans << " spans, rational " << run.rational
                                    << (run.homogeneous_first ? ", homogeneous first" : ""));
    Lcg rng;
    StoredCubic s = stored_cubic(run.spans, rng);
    SplCurve *c = make_curve(3, 3, s.values, s.knots, run.rational);
    SplCurve *reference = make_curve(4, 3, s.values, s.knots);
    SplCurve *plain_ref = make_curve(3, 3, s.values, s.knots, run.rational);
    const double a = s.knots.front();
    const double b = s.knots.back();
    for (int k = 0; k <= 40; ++k) {
      const double t = a + (b - a) * k / 40.0;
      SCOPED_TRACE(t);
      std::vector<double> h, before;
      if (run.homogeneous_first) {
        h = eval_homogeneous(c, t, 2);
        before = spltest::eval(c, t, 2);
      } else {
        before = spltest::eval(c, t, 2);
        h = eval_homogeneous(c, t, 2);
      }
      EXPECT_EQ(c->rational, run.rational);
      EXPECT_EQ(c->dimension, 3);
      std::vector<double> expect = spltest::eval(reference, t, 2);
      for (size_t i = 0; i < h.size(); ++i)
        EXPECT_NEAR(h[i], expect[i], 1e-11 * (1.0 + std::fabs(expect[i])));
      std::vector<double> after = spltest::eval(c, t, 2);
      std::vector<double> truth = spltest::eval(plain_ref, t, 2);
      for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(before[i], truth[i], 1e-10 * (1.0 + std::fabs(truth[i])));
        EXPECT_NEAR(after[i], truth[i], 1e-10 * (1.0 + std::fabs(truth[i])));
      }
    }
    spl_curve_destroy(&c);
    spl_curve_destroy(&reference);
    spl_curve_destroy(&plain_ref);
  }
}

TEST(RationalEval, HomogeneousPointOfAStoredHomogeneousCurveDividesToItsPoint) {
  // With the weights multiplied in, the homogeneous point over its weight is the curve's point.
  Lcg rng;
  StoredCubic s = stored_cubic(4, rng);
  SplCurve *c = make_curve(3, 3, s.values, s.knots, -1);
  for (int k = 0; k <= 20; ++k) {
    const double t = s.knots.front() + (s.knots.back() - s.knots.front()) * k / 20.0;
    std::vector<double> h = eval_homogeneous(c, t, 0);
    std::vector<double> p = spltest::eval(c, t);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(h[i] / h[3], p[i], 1e-12 * (1.0 + std::fabs(p[i])));
  }
  spl_curve_destroy(&c);
}
