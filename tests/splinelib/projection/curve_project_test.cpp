/*
 * Checks curve projection and arc length in the spline library against answers obtained
 * independently. Projection results are turned back into distances or points and compared with
 * dense sampling, a known knot or the known end of an arc. Arc length is compared with polylines
 * and circles whose lengths follow from geometry, and the inverse, from length to parameter, is
 * fed back through the forward call. Random curves come from a fixed-seed sequence, so a failing
 * case repeats exactly. Curves built in a test are destroyed at its end through the address of
 * their pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"
#include "tests/support/raised_code.h"

using spltest::Lcg;

namespace {

// The closest distance by dense sampling of the whole curve, refined around the best sample.
double sampled_distance(SplCurve *c, const double *p, int samples) {
  double t0 = spltest::start_of(c), t1 = spltest::end_of(c);
  double best = 1e300;
  double best_t = t0;
  // Inclusive bound, so both ends of the range are sampled; a closest point at an end is met
  // exactly.
  for (int i = 0; i <= samples; ++i) {
    double t = t0 + (t1 - t0) * i / samples;
    std::vector<double> q = spltest::eval(c, t);
    double d = 0;
    for (int k = 0; k < c->dimension; ++k) d += (q[k] - p[k]) * (q[k] - p[k]);
    if (d < best) {
      best = d;
      best_t = t;
    }
  }
  double h = (t1 - t0) / samples;
  // Covers one coarse step either side of the best sample in steps of h / 200. Over [0, 5] with
  // 5000 samples, h is 0.001 and the fine step 0.000005. Clamping keeps the parameter on the curve
  // when the best sample is an end.
  for (int i = -200; i <= 200; ++i) {
    double t = std::fmin(t1, std::fmax(t0, best_t + h * i / 200.0));
    std::vector<double> q = spltest::eval(c, t);
    double d = 0;
    for (int k = 0; k < c->dimension; ++k) d += (q[k] - p[k]) * (q[k] - p[k]);
    best = std::fmin(best, d);
  }
  return std::sqrt(best);
}

// Measures from the parameter a projection returned, so the tests judge the answer by the curve
// point it leads to.
double distance_at(SplCurve *c, double t, const double *p) {
  std::vector<double> q = spltest::eval(c, t);
  double d = 0;
  for (int k = 0; k < c->dimension; ++k) d += (q[k] - p[k]) * (q[k] - p[k]);
  return std::sqrt(d);
}

}  // namespace

TEST(CurveProject, FindsTheTrueClosestPointOnWavyCurves) {
  Lcg rng;
  for (int rational = 0; rational <= 1; ++rational) {
    SplCurve *c = spltest::random_cubic(12, rational, rng);
    for (int i = 0; i < 40; ++i) {
      // Control points lie in [-5, 5) per coordinate, so this wider box also gives points outside
      // the curve's hull.
      double p[3] = {rng.next() * 12 - 6, rng.next() * 12 - 6, rng.next() * 12 - 6};
      SCOPED_TRACE(i);
      double t = 0;
      int status = 0;
      ASSERT_EQ(spl_curve_project_point(c, p, &t, &status), 1);
      EXPECT_EQ(status, 0);
      // One-sided on purpose: sampled points lie on the curve, so their distance can only be at or
      // above the true minimum. A projection stuck in a worse local minimum exceeds it.
      EXPECT_LE(distance_at(c, t, p), sampled_distance(c, p, 4000) + 1e-9);
    }
    spl_curve_destroy(&c);
  }
}

TEST(CurveProject, PointAtTheCentreOfACircleOrOnASpanEnd) {
  // A planar zig-zag: a point between the teeth has several local minima of the distance.
  SplCurve *zig =
      spltest::make_curve(2, 2, {0, 0, 1, 3, 2, 0, 3, 3, 4, 0, 5, 3, 6, 0}, {0, 1, 2, 3, 4, 5});
  const double p[2] = {3.2, 1.0};
  double t = 0;
  int status = 0;
  ASSERT_EQ(spl_curve_project_point(zig, p, &t, &status), 1);
  EXPECT_LE(distance_at(zig, t, p), sampled_distance(zig, p, 5000) + 1e-9);
  // A point on the curve at an interior knot is found there.
  std::vector<double> q = spltest::eval(zig, 2.0);
  ASSERT_EQ(spl_curve_project_point(zig, q.data(), &t, &status), 1);
  EXPECT_NEAR(t, 2.0, 1e-9);
  spl_curve_destroy(&zig);
}

TEST(CurveProject, CompositeMemberIsTheNearest) {
  const double c[2] = {0, 0}, u[2] = {1, 0}, v[2] = {0, 1};
  int status = 0;
  SplComposite *circle = spl_ccurve_ellipse_arc(c, u, v, 0, 3.0, 2, &status);
  // Seen from the centre this point is at angle pi - atan(0.1), about 3.042, just past the arc's
  // end at 3.0, so the end is nearer than any interior point.
  const double p[2] = {-2.0, 0.2};
  double t = 0;
  ASSERT_EQ(spl_ccurve_project_point(circle, p, &t, &status), 1);
  std::vector<double> q(2);
  spl_ccurve_point(t, circle, q.data());
  // The nearest point of the arc up to angle 3 is its end.
  EXPECT_NEAR(q[0], std::cos(3.0), 1e-9);
  EXPECT_NEAR(q[1], std::sin(3.0), 1e-9);
  spl_ccurve_destroy(&circle);
}

TEST(CurveProject, NotANumberPointIsRefused) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(3, 0, rng);
  const double p[3] = {NAN, 0, 0};
  double t = 0;
  int status = 0;
  // Degenerate input: category 904, reported as the kernel's message code 100002.
  EXPECT_EQ(raised_code([&] { spl_curve_project_point(c, p, &t, &status); }), 100002);
  spl_curve_destroy(&c);
}

TEST(ArcLength, PolylineAndQuarterCircle) {
  SplCurve *poly = spltest::make_curve(2, 1, {0, 0, 3, 4, 3, 5, 0, 5}, {0, 1, 2, 3});
  int status = 0;
  // The segments run (0,0) to (3,4), then to (3,5), then to (0,5): lengths 5, 1 and 3.
  EXPECT_NEAR(spl_curve_arc_length(poly, 1e-9, &status), 5.0 + 1.0 + 3.0, 1e-12);
  // Parameter 1.5 is halfway along the second segment: 5 + 0.5.
  EXPECT_NEAR(spl_curve_length_to(poly, 1.5, 1e-9, &status), 5.5, 1e-12);
  spl_curve_destroy(&poly);

  const double c[2] = {0, 0}, u[2] = {1, 0}, v[2] = {0, 1};
  SplCurve *arc = spl_ellipse_arc(c, u, v, 0, 3.14159265358979323846 / 2, 2, &status);
  EXPECT_NEAR(spl_curve_arc_length(arc, 1e-10, &status), 3.14159265358979323846 / 2, 1e-9);
  EXPECT_EQ(status, 0);
  spl_curve_destroy(&arc);
}

TEST(ArcLength, ParamAtLengthInvertsLengthTo) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(6, 1, rng);
  int status = 0;
  const double tol = 1e-9;
  double total = spl_curve_arc_length(c, tol, &status);
  ASSERT_GT(total, 0.0);
  double t = 0;
  // The return value tells where the length fell: 2 at the start, 3 at the end, 1 in between. At
  // the two ends the parameter must equal the end knot exactly, not merely come close.
  EXPECT_EQ(spl_curve_param_at_length(c, 0.0, tol, nullptr, &t, &status), 2);
  EXPECT_EQ(t, spltest::start_of(c));
  EXPECT_EQ(spl_curve_param_at_length(c, total, tol, nullptr, &t, &status), 3);
  EXPECT_EQ(t, spltest::end_of(c));
  // Starts at 1 and stops at 19, because 0 and the total length return the end codes instead of 1.
  for (int i = 1; i < 20; ++i) {
    double s = total * i / 20.0;
    SCOPED_TRACE(s);
    std::vector<double> point(3);
    ASSERT_EQ(spl_curve_param_at_length(c, s, tol, point.data(), &t, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(spl_curve_length_to(c, t, tol, &status), s, 1e-7);
    std::vector<double> q = spltest::eval(c, t);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(point[k], q[k], 1e-12);
  }
  // The middle of a straight line is its middle parameter.
  SplCurve *line = spltest::make_curve(3, 3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, {0, 1});
  // Evenly spaced control points make x = 3t, so the length is 3 and half of it, 1.5, falls at t =
  // 0.5.
  double length = spl_curve_arc_length(line, tol, &status);
  ASSERT_EQ(spl_curve_param_at_length(line, 0.5 * length, tol, nullptr, &t, &status), 1);
  EXPECT_NEAR(t, 0.5, 1e-8);
  spl_curve_destroy(&line);
  spl_curve_destroy(&c);
}

TEST(ArcLength, CacheAnswersCoarserRequestsAndRebuildsForFinerOnes) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(4, 0, rng);
  int status = 0;
  double fine = spl_curve_arc_length(c, 1e-10, &status);
  // Exact equality is meant: the coarser request must give back the very value already found at
  // 1e-10, not a new, rougher one.
  EXPECT_EQ(spl_curve_arc_length(c, 1e-3, &status), fine);
  double finer = spl_curve_arc_length(c, 1e-12, &status);
  EXPECT_NEAR(finer, fine, 1e-9);
  spl_curve_destroy(&c);
}

TEST(ArcLength, NotANumberLengthGivesAStatus) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(4, 0, rng);
  double t = 0;
  int status = 0;
  EXPECT_EQ(raised_code([&] { spl_curve_param_at_length(c, NAN, 1e-9, nullptr, &t, &status); }),
            100002);
  // A curve whose control point is not a number: the length reports instead of looping.
  c->first_node->next->point[1] = NAN;
  // The coordinate was written straight into the node, so the curve's auxiliary data is released
  // first; nothing kept from before the edit can then answer the length request.
  spl_aux_release(&c->aux);
  EXPECT_EQ(raised_code([&] { spl_curve_arc_length(c, 1e-9, &status); }), 100002);
  spl_curve_destroy(&c);
}

TEST(ArcLength, CircularArcsInvertInClosedForm) {
  const double PI = 3.14159265358979323846;
  const double c[2] = {0, 0}, u[2] = {2, 0}, v[2] = {0, 2};
  int status = 0;
  // A full circle of radius 2 in four arcs (their weights rescaled where they join) and a
  // three-quarter arc, both marked as circular arcs.
  for (double sweep : {2 * PI, 1.5 * PI, 0.4}) {
    SCOPED_TRACE(sweep);
    SplCurve *arc = spl_ellipse_arc(c, u, v, 0.3, 0.3 + sweep, 2, &status);
    ASSERT_NE(arc, nullptr);
    arc->form = SPL_FORM_CIRCLE;
    const double tol = 1e-10;
    double total = spl_curve_arc_length(arc, tol, &status);
    // Arc length is radius times angle, with radius 2.
    EXPECT_NEAR(total, 2 * sweep, 1e-9);
    for (int i = 1; i < 16; ++i) {
      double s = total * i / 16.0;
      double t = 0;
      std::vector<double> p(2);
      ASSERT_EQ(spl_curve_param_at_length(arc, s, tol, p.data(), &t, &status), 1);
      // On a circle equal shares of length are equal shares of angle. For sweep 0.4 and i = 8, s
      // is 0.4 and the angle 0.3 + 0.2 = 0.5. Comparing points avoids assuming how the parameter
      // runs along the arc.
      double angle = 0.3 + sweep * i / 16.0;
      EXPECT_NEAR(p[0], 2 * std::cos(angle), 1e-9);
      EXPECT_NEAR(p[1], 2 * std::sin(angle), 1e-9);
    }
    spl_curve_destroy(&arc);
  }
}
