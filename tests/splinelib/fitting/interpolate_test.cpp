/*
 * Checks cubic interpolation of point lists, fitting within a tolerance, resampling and the
 * replacement of a window of a periodic curve. Test data are packed into a flat vector, which
 * becomes a point list for the library and often stays behind as the reference. Results are judged
 * in three ways: by evaluating at the curve's own knots, where knot i belongs to point i of a
 * plain interpolant; by projecting points onto the curve; or against a separately solved scalar
 * spline. Each test releases its own lists and curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/data_test_util.h"
#include "tests/splinelib/spline_test_util.h"
#include "tests/support/raised_code.h"

using spltest::Lcg;
using spltest::make_list;

namespace {

// The complete (clamped) or natural cubic spline through (x_i, y_i) by the classical
// second-derivative formulation, evaluated at x: an independent construction.
struct ScalarSpline {
  // Knots, values and the second derivatives at the knots; together they determine the cubic on
  // every interval. At least two strictly increasing knots are required, since the interval
  // lengths are divisors.
  std::vector<double> x, y, m;
  ScalarSpline(const std::vector<double> &xs, const std::vector<double> &ys, bool clamped,
               double d0, double d1)
      : x(xs), y(ys), m(xs.size()) {
    const int n = static_cast<int>(xs.size()) - 1;
    std::vector<double> a(n + 1), b(n + 1), c(n + 1), r(n + 1);
    for (int i = 1; i < n; ++i) {
      // Row i makes the first derivative continuous at x[i]. For knots 0, 1, 2 and values 0, 1, 0
      // it is m0 / 6 + 2 * m1 / 3 + m2 / 6 = -2, so natural ends (m0 = m2 = 0) give m1 = -3.
      double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
      a[i] = h0 / 6;
      b[i] = (h0 + h1) / 3;
      c[i] = h1 / 6;
      r[i] = (y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0;
    }
    double h0 = x[1] - x[0], hn = x[n] - x[n - 1];
    if (clamped) {
      // The end rows set the spline's first derivative to d0 at the first knot and d1 at the last.
      b[0] = h0 / 3;
      c[0] = h0 / 6;
      r[0] = (y[1] - y[0]) / h0 - d0;
      a[n] = hn / 6;
      b[n] = hn / 3;
      r[n] = d1 - (y[n] - y[n - 1]) / hn;
    } else {
      // With the other entries of these rows still zero from construction, they read m[0] = 0 and
      // m[n] = 0.
      b[0] = 1;
      b[n] = 1;
    }
    // Elimination without pivoting is enough: for increasing knots the diagonal outweighs the
    // other entries of its row. Each step uses the row already reduced before it, so the order
    // matters.
    for (int i = 1; i <= n; ++i) {
      double f = a[i] / b[i - 1];
      b[i] -= f * c[i - 1];
      r[i] -= f * r[i - 1];
    }
    m[n] = r[n] / b[n];
    for (int i = n - 1; i >= 0; --i) m[i] = (r[i] - c[i] * m[i + 1]) / b[i];
  }
  double operator()(double t) const {
    // The search stops at the last interval, so a parameter rounded past the end still uses the
    // last cubic. At an inner knot the left interval is taken, which gives the same value.
    int i = 0;
    while (i + 2 < static_cast<int>(x.size()) && t > x[i + 1]) ++i;
    // A and B are the linear weights of the two knots; at a knot the cubic terms vanish and y
    // remains. In the 0, 1, 0 example, t = 0.5 gives 0.5 + (0.125 - 0.5) * (-3) / 6 = 0.6875.
    double h = x[i + 1] - x[i], A = (x[i + 1] - t) / h, B = (t - x[i]) / h;
    return A * y[i] + B * y[i + 1] +
           ((A * A * A - A) * m[i] + (B * B * B - B) * m[i + 1]) * h * h / 6;
  }
};

// The span boundaries only: span_count spans have span_count + 1 of them, starting at first_node.
std::vector<double> knots_of(const SplCurve *c) {
  std::vector<double> k;
  const SplCurveNode *n = c->first_node;
  for (int i = 0; i <= c->span_count; ++i, n = n->next) k.push_back(*n->knot);
  return k;
}

// Measures to the curve point at the projected parameter. For a parameter within the range this
// can't be less than the true distance, so a poor projection can fail a tolerance check but not
// hide a miss.
double distance_to(SplCurve *c, const double *p) {
  double t = 0;
  int status = 0;
  spl_curve_project_point(c, p, &t, &status);
  std::vector<double> q = spltest::eval(c, t);
  double d = 0;
  for (int k = 0; k < c->dimension; ++k) d += (q[k] - p[k]) * (q[k] - p[k]);
  return std::sqrt(d);
}

}  // namespace

TEST(Interpolate, AgreesWithTheUniqueClampedAndNaturalCubics) {
  Lcg rng;
  std::vector<double> flat;
  for (int i = 0; i < 9; ++i) {
    flat.push_back(i + 0.3 * rng.next());
    flat.push_back(std::sin(i * 0.7) + rng.next());
  }
  SplPointList *list = make_list(flat, 2);
  const double d0[2] = {0.8, 0.5}, d1[2] = {0.3, -1.0};
  struct Case {
    int type;
    // Type 2 is compared with prescribed end derivatives, type 3 with zero second derivatives,
    // where the reference ignores d0 and d1.
    bool clamped;
  } cases[] = {{2, true}, {3, false}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.type);
    int status = 0;
    SplCurve *c =
        spl_curve_interpolate_cubic(list, d0, cs.type, d1, cs.type, SPL_KNOTS_CHORD, &status);
    ASSERT_NE(c, nullptr);
    // The reference is built on the curve's own knots, so only the spline is compared and not the
    // choice of parameters. Each coordinate is then a scalar spline of its own.
    std::vector<double> k = knots_of(c);
    for (int axis = 0; axis < 2; ++axis) {
      std::vector<double> ys;
      for (int i = 0; i < 9; ++i) ys.push_back(flat[2 * i + axis]);
      ScalarSpline ref(k, ys, cs.clamped, d0[axis], d1[axis]);
      for (int s = 0; s <= 400; ++s) {
        double t = k.front() + (k.back() - k.front()) * s / 400.0;
        EXPECT_NEAR(spltest::eval(c, t)[axis], ref(t), 1e-9);
      }
    }
    spl_curve_destroy(&c);
  }
  spl_plist_destroy(&list);
}

TEST(Interpolate, PassesThroughItsPointsWithEstimatedEnds) {
  Lcg rng;
  for (int count : {2, 3, 4, 7}) {
    for (int type = 0; type <= 3; ++type) {
      SCOPED_TRACE(count * 10 + type);
      std::vector<double> flat;
      for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) flat.push_back(i * (k == 0) + rng.next());
      SplPointList *list = make_list(flat, 3);
      int status = 0;
      SplCurve *c = spl_curve_interpolate_tangents(list, nullptr, type, nullptr, type, &status);
      ASSERT_NE(c, nullptr);
      std::vector<double> k = knots_of(c);
      // One knot per point; the loop below indexes knots by point and relies on it.
      ASSERT_EQ(static_cast<int>(k.size()), count);
      for (int i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(spltest::eval(c, k[i])[a], flat[3 * i + a], 1e-10);
      spl_curve_destroy(&c);
      spl_plist_destroy(&list);
    }
  }
}

TEST(Interpolate, EdgeCases) {
  int status = 0;
  // Two points, both ends free: the inner control points lie on the chord.
  SplPointList *two = make_list({0, 0, 3, 6}, 2);
  SplCurve *c = spl_curve_interpolate_tangents(two, nullptr, 3, nullptr, 3, &status);
  ASSERT_NE(c, nullptr);
  std::vector<double> cp = spltest::control_points(c);
  // The chord from (0, 0) to (3, 6) is y = 2x.
  EXPECT_NEAR(cp[3], 2 * cp[2], 1e-12);
  EXPECT_NEAR(cp[5], 2 * cp[4], 1e-12);
  spl_curve_destroy(&c);
  spl_plist_destroy(&two);
  // Three collinear, equally spaced points: a straight cubic.
  SplPointList *line = make_list({0, 0, 1, 1, 2, 2}, 2);
  c = spl_curve_interpolate_tangents(line, nullptr, 0, nullptr, 0, &status);
  ASSERT_NE(c, nullptr);
  cp = spltest::control_points(c);
  for (size_t i = 0; i < cp.size(); i += 2) EXPECT_NEAR(cp[i], cp[i + 1], 1e-12);
  spl_curve_destroy(&c);
  spl_plist_destroy(&line);
  // Consecutive duplicates: no curve and no report.
  SplPointList *dup = make_list({0, 0, 1, 1, 1, 1, 2, 0}, 2);
  EXPECT_EQ(spl_curve_interpolate_tangents(dup, nullptr, 0, nullptr, 0, &status), nullptr);
  EXPECT_EQ(status, 0);
  spl_plist_destroy(&dup);
}

TEST(Interpolate, NotANumberDataIsReported) {
  // The list is not closed either, yet the periodic entry has to report the bad number rather than
  // just return null.
  SplPointList *bad = make_list({0, 0, NAN, 1, 2, 0, 3, 1}, 2);
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    int status = 0;
    EXPECT_EQ(raised_code([&] {
                if (which == 0) spl_curve_interpolate_tangents(bad, nullptr, 0, nullptr, 0, &status);
                if (which == 1) spl_curve_interpolate(bad, 0.01, nullptr, 0, nullptr, 0, 0, &status);
                if (which == 2) spl_curve_interpolate_periodic(bad, 0, &status);
              }),
              100002);
  }
  spl_plist_destroy(&bad);
}

TEST(Interpolate, PeriodicCurveThroughAClosedList) {
  std::vector<double> flat;
  const int count = 12;
  // The remainder sends the last index back to angle 0, so the 13th point repeats the first
  // exactly; the sine of a rounded full turn would not be exactly zero.
  for (int i = 0; i <= count; ++i) {
    double a = 2 * 3.14159265358979323846 * (i % count) / count;
    flat.push_back(2 * std::cos(a));
    flat.push_back(std::sin(a) + 0.2 * std::cos(3 * a));
  }
  SplPointList *list = make_list(flat, 2);
  int status = 0;
  SplCurve *c = spl_curve_interpolate_periodic_default(list, &status);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->closure, SPL_PERIODIC);
  std::vector<double> k = knots_of(c);
  for (int i = 0; i <= count; ++i)
    for (int a = 0; a < 2; ++a) EXPECT_NEAR(spltest::eval(c, k[i])[a], flat[2 * i + a], 1e-10);
  // Second derivatives agree across the seam.
  std::vector<double> s = spltest::eval(c, k.front(), 2), e = spltest::eval(c, k.back(), 2);
  for (int a = 0; a < 6; ++a) EXPECT_NEAR(s[a], e[a], 1e-8);
  spl_curve_destroy(&c);
  spl_plist_destroy(&list);
}

TEST(Approximate, OpenAndClosedFitsMeetTheirTolerance) {
  struct Case {
    int points;
    bool closed;
    double tol;
  } cases[] = {
      {9, false, 1e-2}, {40, false, 1e-3}, {150, false, 1e-4}, {30, true, 1e-3}, {200, true, 1e-5}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.points);
    std::vector<double> flat;
    for (int i = 0; i < cs.points; ++i) {
      // For a closed list the last index wraps to 0, repeating the first point exactly: with 30
      // points, 29 % 29 = 0. For an open list the remainder changes nothing and u runs from 0 to
      // 1.
      double u =
          static_cast<double>(i % (cs.closed ? cs.points - 1 : cs.points + 1)) / (cs.points - 1);
      double a = 2 * 3.14159265358979323846 * u;
      flat.push_back(std::cos(a) * (1 + 0.3 * std::sin(2 * a)));
      flat.push_back(std::sin(a));
      // The first two coordinates return to their start in both cases; the rising third one keeps
      // the open path open.
      flat.push_back(cs.closed ? 0.1 * std::sin(a) : u);
    }
    SplPointList *list = make_list(flat, 3);
    int status = 0;
    SplCurve *exact = cs.closed
                          ? spl_curve_interpolate_periodic_default(list, &status)
                          : spl_curve_interpolate_tangents(list, nullptr, 0, nullptr, 0, &status);
    SplCurve *fit =
        cs.closed ? spl_curve_approximate_default(list, cs.tol, &status)
                  : spl_curve_interpolate_default(list, cs.tol, nullptr, 0, nullptr, 0, &status);
    ASSERT_NE(fit, nullptr);
    EXPECT_LE(fit->span_count, exact->span_count);
    // Every data point and dense samples of the exact interpolant lie within the tolerance.
    for (int i = 0; i < cs.points; ++i) EXPECT_LE(distance_to(fit, &flat[3 * i]), cs.tol);
    double t0 = spltest::start_of(exact), t1 = spltest::end_of(exact);
    for (int s = 0; s <= 1000; ++s) {
      std::vector<double> p = spltest::eval(exact, t0 + (t1 - t0) * s / 1000.0);
      EXPECT_LE(distance_to(fit, p.data()), cs.tol);
    }
    spl_curve_destroy(&fit);
    spl_curve_destroy(&exact);
    spl_plist_destroy(&list);
  }
}

TEST(Approximate, TinyToleranceGivesTheExactInterpolant) {
  std::vector<double> flat;
  for (int i = 0; i < 12; ++i) {
    flat.push_back(i);
    // The heights jump about (0, 1.2, 2.4, 0.3, 1.5, ...), so a curve with fewer spans has no
    // chance of meeting 1e-12. The full interpolant of 12 points has 11 spans.
    flat.push_back((i * 37 % 11) * 0.3);
  }
  SplPointList *list = make_list(flat, 2);
  int status = 0;
  SplCurve *fit = spl_curve_interpolate_default(list, 1e-12, nullptr, 0, nullptr, 0, &status);
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(fit->span_count, 11);
  spl_curve_destroy(&fit);
  spl_plist_destroy(&list);
}

TEST(Resample, SampleCountsAndRefit) {
  EXPECT_EQ(spl_curve_resample_count(0.5), 17);
  EXPECT_EQ(spl_curve_resample_count(1e-6), 1025);
  EXPECT_EQ(spl_curve_resample_count(0.005), 100);
  Lcg rng;
  SplCurve *c = spltest::random_cubic(5, 0, rng);
  int status = 0;
  EXPECT_EQ(spl_curve_resample(c, 0.0, &status), nullptr);
  SplCurve *r = spl_curve_resample(c, 1e-3, &status);
  ASSERT_NE(r, nullptr);
  double t0 = spltest::start_of(c), t1 = spltest::end_of(c);
  for (int s = 0; s <= 200; ++s) {
    std::vector<double> p = spltest::eval(c, t0 + (t1 - t0) * s / 200.0);
    // The bound is twice the tolerance passed to the call, and only points of the source are
    // measured against the result.
    EXPECT_LE(distance_to(r, p.data()), 2e-3);
  }
  spl_curve_destroy(&r);
  spl_curve_destroy(&c);
}

TEST(Interpolate, EndTangentsAndCurvatures) {
  struct Case {
    int points;
    double k0, k1;
  } cases[] = {{2, 0.0, 0.0}, {3, 0.5, 0.2}, {6, 1.5, 0.8}, {9, 0.05, 2.0}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.points);
    std::vector<double> flat;
    for (int i = 0; i < cs.points; ++i) {
      flat.push_back(i);
      flat.push_back(0.4 * std::sin(1.3 * i));
      flat.push_back(0.1 * i * i);
    }
    SplPointList *list = make_list(flat, 3);
    const double t0[3] = {1, 0.2, 0}, t1[3] = {1, -0.1, 0.3};
    int status = 0;
    SplCurve *c = spl_curve_interpolate_curvature(list, t0, cs.k0, t1, cs.k1, 0, &status);
    ASSERT_NE(c, nullptr);
    // Through the data at the original chord knots (every node but the two inserted ones).
    std::vector<double> knots;
    const SplCurveNode *n = c->first_node;
    // The inserted nodes are the second and the last but one. Six points give 5 + 2 = 7 spans and
    // 8 knots; dropping indices 1 and 6 leaves six. Two points give 3 spans, and dropping 1 and 2
    // leaves the ends.
    for (int i = 0; i <= c->span_count; ++i, n = n->next)
      if (i != 1 && i != c->span_count - 1) knots.push_back(*n->knot);
    ASSERT_EQ(static_cast<int>(knots.size()), cs.points);
    for (int i = 0; i < cs.points; ++i)
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(spltest::eval(c, knots[i])[a], flat[3 * i + a], 1e-10);
    for (int end = 0; end < 2; ++end) {
      std::vector<double> e = spltest::eval(c, end == 0 ? knots.front() : knots.back(), 2);
      const double *t = end == 0 ? t0 : t1;
      double cross[3], dot = 0, lt = 0, ld = 0;
      spl_vec_cross3(&e[3], &e[6], cross);
      for (int a = 0; a < 3; ++a) {
        dot += e[3 + a] * t[a];
        lt += t[a] * t[a];
        ld += e[3 + a] * e[3 + a];
      }
      // A cosine of 1 demands the same direction, not just the same line; the length of the given
      // tangent is left out.
      EXPECT_NEAR(dot / std::sqrt(lt * ld), 1.0, 1e-12);
      // Curvature is |c' x c''| / |c'|^3. As ld is the squared speed, the exponent is 1.5: speed 2
      // and a cross product of length 4 give 4 / 8 = 0.5.
      double kappa = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) /
                     std::pow(ld, 1.5);
      EXPECT_NEAR(kappa, end == 0 ? cs.k0 : cs.k1, 1e-9);
    }
    spl_curve_destroy(&c);
    spl_plist_destroy(&list);
  }
}

TEST(Interpolate, WindowOfAPeriodicCubicTakesNewData) {
  std::vector<double> flat;
  const int count = 12;
  for (int i = 0; i <= count; ++i) {
    double a = 2 * 3.14159265358979323846 * (i % count) / count;
    flat.push_back(std::cos(a));
    flat.push_back(std::sin(a));
  }
  struct Case {
    int i0, i1;
  } cases[] = {{3, 5}, {10, 1}, {0, 11}, {6, 6}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.i0 * 100 + cs.i1);
    SplPointList *list = make_list(flat, 2);
    int status = 0;
    SplCurve *c = spl_curve_interpolate_periodic_default(list, &status);
    ASSERT_NE(c, nullptr);
    // Knots and points are recorded before the window changes; the checks afterwards reuse these
    // parameters.
    std::vector<double> k = knots_of(c);
    std::vector<double> before;
    for (int i = 0; i < count; ++i) {
      std::vector<double> p = spltest::eval(c, k[i]);
      before.insert(before.end(), p.begin(), p.end());
    }
    // A window whose end index is below its start runs through the seam: 10 to 1 of 12 covers 10,
    // 11, 0 and 1, which is 12 + 1 - 10 + 1 = 4 points.
    int window = cs.i1 >= cs.i0 ? cs.i1 - cs.i0 + 1 : count + cs.i1 - cs.i0 + 1;
    SplPointList *data = spl_plist_create(nullptr, nullptr, 0, 2);
    for (int j = 0; j < window; ++j) {
      int i = (cs.i0 + j) % count;
      // The scaling and shift move every point of the circle, so a window left unchanged would
      // fail.
      double p[2] = {1.2 * flat[2 * i], 1.2 * flat[2 * i + 1] + 0.1};
      spl_plist_append_point(data, p, 2);
    }
    ASSERT_EQ(spl_curve_reinterpolate_window(c, cs.i0, cs.i1, 0, data->head, &status), 1);
    const SplPointNode *d = data->head;
    for (int j = 0; j < window; ++j, d = d->next) {
      std::vector<double> p = spltest::eval(c, k[(cs.i0 + j) % count]);
      EXPECT_NEAR(p[0], d->point[0], 1e-10);
      EXPECT_NEAR(p[1], d->point[1], 1e-10);
    }
    // The point at t(i) depends on P(i) .. P(i + 2): only knots i0 - 1 .. i1 + 1 see the change.
    for (int i = 0; i < count; ++i) {
      // Steps forward from knot i0 - 1 around the loop; adding count keeps a negative remainder in
      // range. For the window 3 to 5, offsets 0 .. 4 are knots 2 .. 6, and the other seven must
      // not move. A full window leaves none to check.
      int offset = ((i - (cs.i0 - 1)) % count + count) % count;
      if (offset <= window + 1) continue;
      std::vector<double> p = spltest::eval(c, k[i]);
      EXPECT_NEAR(p[0], before[2 * i], 1e-10) << i;
      EXPECT_NEAR(p[1], before[2 * i + 1], 1e-10) << i;
    }
    spl_plist_destroy(&data);
    spl_curve_destroy(&c);
    spl_plist_destroy(&list);
  }
}

TEST(Approximate, StartSpanCountFollowsTheAmountOfData) {
  // With a tolerance nothing fails, the first pass is the result: 2, 4, 8 and 16 spans for
  // n = point count - 1 below 10, 100, 1000 and above; closed lists start one span higher
  // below 10 points.
  struct Case {
    // The counts sit on both sides of the limits: 10 points mean n = 9 and 2 spans, 11 mean n = 10
    // and 4, while 100 and 101 straddle the next limit.
    int points;
    bool closed;
    int spans;
  } cases[] = {{9, false, 2},   {10, false, 2},    {11, false, 4}, {100, false, 4},
               {101, false, 8}, {1001, false, 16}, {9, true, 3},   {50, true, 4}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.points);
    std::vector<double> flat;
    for (int i = 0; i < cs.points; ++i) {
      // Here the closed list returns to its start only within rounding, since the last angle is a
      // full turn rather than 0. The periodic fit must still accept it as closed.
      double a = 6.283185307179586 * i / (cs.points - 1);
      flat.push_back(cs.closed ? std::cos(a) : a);
      flat.push_back(cs.closed ? std::sin(a) : 0.01 * std::sin(a));
    }
    SplPointList *list = make_list(flat, 2);
    int status = 0;
    SplCurve *fit =
        cs.closed ? spl_curve_approximate_default(list, 10.0, &status)
                  : spl_curve_interpolate_default(list, 10.0, nullptr, 0, nullptr, 0, &status);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->span_count, cs.spans);
    spl_curve_destroy(&fit);
    spl_plist_destroy(&list);
  }
}
