// Dividing the weights out of homogeneous curve coordinates leaves the geometry unchanged.

#include <gtest/gtest.h>

#include <vector>

#include "tests/splinelib/spline_test_util.h"
#include "splinelib/spline_library.h"

namespace {

using namespace spltest;

constexpr double TOL = 1e-12;

// Takes count + 1 parameters from one end of the range to the other and keeps the point with its
// first derivative, so tangents are compared too. A count of 0 would divide by zero.
std::vector<std::vector<double>> samples(SplCurve *c, int count) {
  std::vector<std::vector<double>> out;
  const double a = start_of(c), b = end_of(c);
  for (int i = 0; i <= count; ++i) out.push_back(eval(c, a + (b - a) * i / count, 1));
  return out;
}

TEST(CurveDehomogenise, HomogeneousCurveKeepsItsGeometry) {
  Lcg rng;
  SplCurve *c = random_cubic(4, 1, rng);
  ASSERT_NE(c, nullptr);
  const std::vector<double> plain = control_points(c);
  const auto before = samples(c, 16);
  spl_curve_to_homogeneous(c);
  // -1 marks coordinates multiplied by their weights, 1 plain coordinates stored next to a weight.
  ASSERT_EQ(c->rational, -1);
  EXPECT_EQ(spl_curve_dehomogenise(c), 0);
  EXPECT_EQ(c->rational, 1);
  const std::vector<double> back = control_points(c);
  ASSERT_EQ(back.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(back[i], plain[i], TOL);
  const auto after = samples(c, 16);
  for (size_t i = 0; i < before.size(); ++i)
    for (size_t k = 0; k < before[i].size(); ++k) EXPECT_NEAR(after[i][k], before[i][k], 1e-10);
  spl_curve_destroy(&c);
}

TEST(CurveDehomogenise, OtherCurvesAreLeftAlone) {
  struct Case {
    const char *name;
    int rational;
  };
  const Case cases[] = {{"polynomial", 0}, {"plain rational", 1}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Lcg rng;
    SplCurve *c = random_cubic(3, k.rational, rng);
    ASSERT_NE(c, nullptr);
    const std::vector<double> before = control_points(c);
    EXPECT_EQ(spl_curve_dehomogenise(c), 0);
    EXPECT_EQ(c->rational, k.rational);
    EXPECT_EQ(control_points(c), before);
    spl_curve_destroy(&c);
  }
  // A null curve is nothing to do, not a failure.
  EXPECT_EQ(spl_curve_dehomogenise(nullptr), 0);
}

TEST(CurveDehomogenise, ZeroWeightLeavesTheCurveUnchanged) {
  Lcg rng;
  SplCurve *c = random_cubic(3, 1, rng);
  ASSERT_NE(c, nullptr);
  spl_curve_to_homogeneous(c);
  // The weight is stored behind the coordinates, at index dimension. The zero sits in the second
  // node, so a routine that divided point by point would already have changed the first one on
  // meeting it. The exact comparison and the flag still at -1 require that a failure changes
  // nothing.
  c->first_node->next->point[c->dimension] = 0.0;
  const std::vector<double> before = control_points(c);
  EXPECT_EQ(spl_curve_dehomogenise(c), -1);
  EXPECT_EQ(c->rational, -1);
  EXPECT_EQ(control_points(c), before);
  spl_curve_destroy(&c);
}

}  // namespace
