// Gathering net points and de Boor evaluation against Bernstein and uniform B-spline values.

#include <gtest/gtest.h>

#include <cmath>

#include "splinelib/spline_library.h"

namespace {

// Points sit four doubles apart whatever their dimension, so point 2 starts at index 8.
constexpr int STRIDE = 4;

}  // namespace

TEST(SplDeBoor, GatherAlongBothDirectionsAndHomogeneous) {
  // A 2 x 2 net: a = (0,0), b = next_u of a, c = next_v of a.
  double pa[3] = {1, 2, 2}, pb[3] = {3, 4, 0.5}, pc[3] = {5, 6, 4};
  SplNetNode a{}, b{}, c{};
  a.point = pa;
  b.point = pb;
  c.point = pc;
  a.next_u = &b;
  a.next_v = &c;
  double out[2 * STRIDE] = {};
  // forward = 0 returns the points in reverse order, and rational = 1 multiplies the coordinates
  // by the weight kept last: c = (5, 6, 4) becomes (20, 24, 4). Without rational the third value
  // is not compared.
  struct Case { int forward, rational, along_u; double expect[2][3]; };
  const Case cases[] = {
      {1, 0, 1, {{1, 2, 0}, {3, 4, 0}}},
      {0, 0, 1, {{3, 4, 0}, {1, 2, 0}}},
      {1, 0, 0, {{1, 2, 0}, {5, 6, 0}}},
      {1, 1, 1, {{2, 4, 2}, {1.5, 2, 0.5}}},
      {0, 1, 0, {{20, 24, 4}, {2, 4, 2}}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.forward << k.rational << k.along_u);
    spl_net_gather_points(1, &a, k.forward, k.rational, k.along_u, out, 2);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < (k.rational != 0 ? 3 : 2); ++j)
        EXPECT_DOUBLE_EQ(out[STRIDE * i + j], k.expect[i][j]);
  }
}

TEST(SplDeBoor, PointsMatchClosedForms) {
  const double p[4][2] = {{0, 0}, {1, 3}, {4, 3}, {6, 0}};
  // basis holds the weights of the four points at x. s is 3 where x lies on a triple knot and 1 on
  // a simple one; the last case passes 0 on a knot and expects the same point.
  struct Case { const char *name; double knots[6]; double x; int s; double basis[4]; };
  const Case cases[] = {
      // Clamped cubic: the Bernstein polynomials.
      {"bezier mid", {0, 0, 0, 1, 1, 1}, 0.5, 0, {0.125, 0.375, 0.375, 0.125}},
      {"bezier 0.25", {0, 0, 0, 1, 1, 1}, 0.25, 0, {27 / 64.0, 27 / 64.0, 9 / 64.0, 1 / 64.0}},
      {"bezier start", {0, 0, 0, 1, 1, 1}, 0.0, 3, {1, 0, 0, 0}},
      // Uniform cubic: (1, 23, 23, 1) / 48 at the span middle, (1, 4, 1, 0) / 6 on a knot.
      {"uniform mid", {-2, -1, 0, 1, 2, 3}, 0.5, 0, {1 / 48.0, 23 / 48.0, 23 / 48.0, 1 / 48.0}},
      {"uniform knot", {-2, -1, 0, 1, 2, 3}, 0.0, 1, {1 / 6.0, 4 / 6.0, 1 / 6.0, 0}},
      {"uniform knot s0", {-2, -1, 0, 1, 2, 3}, 0.0, 0, {1 / 6.0, 4 / 6.0, 1 / 6.0, 0}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    double pts[4 * STRIDE] = {};
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < 2; ++c) pts[STRIDE * i + c] = p[i][c];
    double out[2];
    // The pointer goes to the knot that starts the span, with two more knots before it: knots[2] =
    // 0 and knots[3] = 1 bound the span in these cases.
    spl_deboor_point(k.x, k.s, k.knots + 2, pts, 3, 0, out, 2);
    for (int c = 0; c < 2; ++c) {
      double expect = 0.0;
      // For "bezier mid" x is 0.375 * 1 + 0.375 * 4 + 0.125 * 6 = 2.625 and y is 0.375 * 3 + 0.375
      // * 3 = 2.25.
      for (int i = 0; i < 4; ++i) expect += k.basis[i] * p[i][c];
      EXPECT_NEAR(out[c], expect, 1e-14);
    }
  }
}

TEST(SplDeBoor, RationalQuarterCircle) {
  const double h = std::sqrt(0.5);
  // Homogeneous points of the quarter circle, middle weight sqrt(1/2).
  double pts[3 * STRIDE] = {1, 0, 1, 0, h, h, h, 0, 0, 1, 1, 0};
  const double knots[4] = {0, 0, 1, 1};
  double out[3];
  spl_deboor_point(0.5, 0, knots + 1, pts, 2, 1, out, 2);
  // The Bernstein weights at 0.5 are 1/4, 1/2, 1/4. The homogeneous x is 0.25 + h / 2 = 0.6036 and
  // the weight 0.5 + h / 2 = 0.8536; their quotient is h. The weight itself comes back in out[2].
  EXPECT_NEAR(out[0], h, 1e-15);
  EXPECT_NEAR(out[1], h, 1e-15);
  EXPECT_NEAR(out[2], 0.5 + h / 2, 1e-15);
  // A zero weight leaves the coordinates undivided.
  double zero[3 * STRIDE] = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
  spl_deboor_point(0.5, 0, knots + 1, zero, 2, 1, out, 2);
  // The plain weighted sum: 0.25 * 1 + 0.5 * 3 + 0.25 * 5 = 3.
  EXPECT_NEAR(out[0], 3.0, 1e-15);
  EXPECT_NEAR(out[1], 4.0, 1e-15);
  EXPECT_EQ(out[2], 0.0);
}
