// The nearest point on random curves against a brute-force reference: degrees 1 to 5, plain
// and rational, interior knots up to full multiplicity, query points from on the curve to ten
// box diagonals away.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

namespace {

double distance_at(SplCurve *c, double t, const double *p) {
  std::vector<double> q = spltest::eval(c, t);
  return std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                   (q[2] - p[2]) * (q[2] - p[2]));
}

// Dense sampling of every span, each span's best sample refined by a shrinking search.
double brute_force(SplCurve *c, const std::vector<double> &cuts, const double *p) {
  constexpr int GRID = 200;
  double answer = 1e300;
  for (size_t a = 0; a + 1 < cuts.size(); ++a) {
    const double lo = cuts[a], hi = cuts[a + 1];
    double bt = lo, bd = 1e300;
    for (int i = 0; i <= GRID; ++i) {
      const double t = lo + (hi - lo) * i / GRID;
      const double d = distance_at(c, t, p);
      if (d < bd) {
        bd = d;
        bt = t;
      }
    }
    for (double h = (hi - lo) / GRID; h > 1e-15 * (hi - lo); h *= 0.5)
      for (int side : {-1, 1}) {
        const double t = std::clamp(bt + side * h, lo, hi);
        const double d = distance_at(c, t, p);
        if (d < bd) {
          bd = d;
          bt = t;
          h *= 2.0;  // keep the step while it gains
        }
      }
    answer = std::min(answer, bd);
  }
  return answer;
}

}  // namespace

TEST(CurveNearest, NeverFartherThanBruteForceAndInvertsEvaluation) {
  spltest::Lcg rng;
  for (int degree = 1; degree <= 5; ++degree)
    for (int rational : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "degree " << degree << " rational " << rational);
      // Stored knots: degree x 0, interior knots of multiplicity 1 to degree, degree x end.
      std::vector<double> knots(degree, 0.0), cuts{0.0};
      double t = 0.0;
      for (int i = 0; i < 4; ++i) {
        t += 0.2 + rng.next();
        const int mult = 1 + static_cast<int>(rng.next() * degree);
        for (int m = 0; m < mult; ++m) knots.push_back(t);
        cuts.push_back(t);
      }
      t += 0.2 + rng.next();
      for (int i = 0; i < degree; ++i) knots.push_back(t);
      cuts.push_back(t);
      const int spans = static_cast<int>(knots.size()) - 2 * degree + 1;
      std::vector<double> points;
      for (int i = 0; i < degree + spans; ++i) {
        for (int k = 0; k < 3; ++k) points.push_back(4.0 * rng.next() - 2.0);
        if (rational != 0) points.push_back(0.4 + 1.6 * rng.next());
      }
      SplCurve *c = spl_curve_from_arrays(3, 0, degree, spans, 0, rational, points.data(), knots.data());
      ASSERT_NE(c, nullptr);
      const double diag = 4.0 * std::sqrt(3.0);
      for (double scale : {0.0, 0.01, 0.1, 0.5, 2.0, 10.0})
        for (int k = 0; k < 8; ++k) {
          std::vector<double> base = spltest::eval(c, cuts.back() * rng.next());
          double dir[3] = {rng.next() - 0.5, rng.next() - 0.5, rng.next() - 0.5};
          const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
          double p[3];
          for (int i = 0; i < 3; ++i) p[i] = base[i] + scale * diag * dir[i] / len;
          SCOPED_TRACE(testing::Message() << "point " << p[0] << " " << p[1] << " " << p[2]);
          double found = 0.0;
          int status = 0;
          ASSERT_EQ(spl_curve_project_point(c, p, &found, &status), 1);
          if (scale == 0.0) EXPECT_LT(distance_at(c, found, p), 1e-9);
          else EXPECT_LE(distance_at(c, found, p), brute_force(c, cuts, p) + 1e-9);
        }
      spl_curve_destroy(&c);
    }
}
