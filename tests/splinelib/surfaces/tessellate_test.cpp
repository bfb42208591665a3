// Primitive curves and tessellation to a chord tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"
#include "tests/support/raised_code.h"

using namespace spltest;

// Each case is the point at i/n of a turn: 5/8 is 225 degrees, giving (-h, -h), and 3/-4 is -270
// degrees, which lands on (0, 1) like 1/4. A zero n is expected to give (0, 0).
TEST(Tessellate, ExactCirclePoints) {
  struct Case { int i, n; double c, s; };
  const double h = std::sqrt(0.5), r3 = std::sqrt(3.0) / 2;
  const Case cases[] = {{1, 4, 0, 1}, {1, 6, 0.5, r3}, {-1, 3, -0.5, -r3}, {5, 8, -h, -h},
                        {3, -4, 0, 1}, {0, 5, 1, 0}, {2, 4, -1, 0}, {1, 0, 0, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.i << "/" << k.n);
    double c, s;
    spl_unit_circle_point(k.i, k.n, &c, &s);
    EXPECT_NEAR(c, k.c, 1e-15);
    EXPECT_NEAR(s, k.s, 1e-15);
  }
  double c, s;
  spl_unit_circle_point(1, 4, &c, &s);
  // The quarter turn must be exact: the cosine of a rounded pi / 2 is about 6e-17, which would
  // pass the 1e-15 check above but fails here.
  EXPECT_EQ(c, 0.0);
  EXPECT_EQ(s, 1.0);
}

TEST(Tessellate, SegmentGivesItsEndsAndArcsSubdivide) {
  double p[3] = {0, 0, 0}, q[3] = {3, 4, 0};
  SplCurve *line = spl_curve_make_line(p, q, 3);
  // The line is parametrised by length, |(3, 4)| = 5, so the call below covers all of it and
  // expects a single segment.
  EXPECT_DOUBLE_EQ(*line->end_node->knot, 5.0);
  double params[64];
  int status = 0;
  EXPECT_EQ(spl_curve_tessellate(line, 0.0, 5.0, 0.1, 0.01, params, 64, &status), 1);
  spl_curve_destroy(&line);
  std::vector<double> arc = {1, 0, 1, 1, 0, 1, 0, 1};
  double h = std::sqrt(0.5);
  arc[5] = h;
  // The quarter unit circle as homogeneous triples: the middle control point (1, 1) has weight h,
  // already multiplied in, hence (h, h, h).
  SplCurve *quarter = make_curve(2, 2, {1, 0, 1, 1, h, h, 0, 1, 1}, {0.0, 1.0}, 1);
  int n = spl_curve_tessellate(quarter, 0.0, 1.0, 0.5, 0.01, params, 64, &status);
  EXPECT_GT(n, 1);
  // A buffer of two cannot hold a curved arc (category 906, message 100008).
  EXPECT_EQ(raised_code([&] {
              spl_curve_tessellate(quarter, 0.0, 1.0, 0.5, 0.01, params, 2, &status);
            }),
            100008);
  spl_curve_destroy(&quarter);
}

TEST(Tessellate, SurfaceSegmentStaysWithinTheChordTolerance) {
  SurfaceShape shape = wavy_shape(4, 4, 0.9);
  SplSurface *s = make_surface(shape);
  const double tolerances[] = {0.05, 0.01, 0.001};
  for (double tol : tolerances) {
    SCOPED_TRACE(tol);
    double uv0[2] = {0.1, 0.2}, uv1[2] = {3.9, 3.0};
    double params[512];
    int status = 0;
    // n counts segments, so params holds n + 1 values, from 0 at uv0 to 1 at uv1.
    int n = spl_surf_segment_tessellate(s, uv0, uv1, 1.0, tol, params, 512, &status);
    ASSERT_GT(n, 0);
    EXPECT_EQ(params[0], 0.0);
    EXPECT_EQ(params[n], 1.0);
    auto at = [&](double t) {
      return point(s, (1 - t) * uv0[0] + t * uv1[0], (1 - t) * uv0[1] + t * uv1[1]);
    };
    for (int k = 0; k < n; ++k) {
      std::vector<double> a = at(params[k]), b = at(params[k + 1]);
      double chord[3], len;
      for (int c = 0; c < 3; ++c) chord[c] = b[c] - a[c];
      len = std::sqrt(spl_vec_length_sq(chord, 3));
      for (int m = 1; m < 40; ++m) {
        std::vector<double> x = at(params[k] + (params[k + 1] - params[k]) * m / 40.0);
        // The comma expression makes chord a unit vector before it is passed as the line's
        // direction. A segment whose ends coincide has no direction, so the distance from a is
        // taken instead.
        double dev = len > 0 ? spl_point_line_distance(x.data(), a.data(), (spl_vec_scale(1 / len, chord, chord, 3), chord), 3)
                             : dist(x, a);
        // Restores the chord's length, since the next sample divides by len again.
        spl_vec_scale(len, chord, chord, 3);
        EXPECT_LT(dev, tol);
      }
    }
  }
  spl_surf_destroy(&s);
}

TEST(Tessellate, CurveOnSurfaceNeedsATwoDimensionalCurve) {
  SurfaceShape shape = wavy_shape(2, 2, 0.5);
  SplSurface *s = make_surface(shape);
  double a[3] = {0, 0, 0}, b[3] = {1, 1, 1};
  SplCurve *c3 = spl_curve_make_line(a, b, 3);
  double params[64];
  int status = 0;
  EXPECT_EQ(spl_surf_curve_tessellate(s, c3, 0.0, 1.0, 0.1, 0.01, params, 64, &status), 0);
  double a2[2] = {0.1, 0.1}, b2[2] = {1.9, 1.5};
  SplCurve *c2 = spl_curve_make_line(a2, b2, 2);
  // The range ends at the line's length, sqrt(1.8^2 + 1.4^2) or about 2.28, not at 1.
  EXPECT_GT(spl_surf_curve_tessellate(s, c2, 0.0, *c2->end_node->knot, 0.1, 0.01, params, 64, &status), 1);
  spl_curve_destroy(&c3);
  spl_curve_destroy(&c2);
  spl_surf_destroy(&s);
}
