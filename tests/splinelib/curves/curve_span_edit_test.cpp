// Editing single spans and curve ends: de Casteljau halves kept in place, span copies, an extra
// coordinate on composites, meeting ends and their legs, and the seam of periodic curves.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::eval;
using spltest::Lcg;
using spltest::make_curve;
using spltest::max_deviation;

namespace {

// A cubic Bezier span in 3-D over [0, 2]; rational -1 stores (w x, w).
SplCurve *bezier_span(int rational) {
  Lcg rng;
  std::vector<double> pts;
  for (int i = 0; i < 4; ++i) {
    double w = rational != 0 ? 0.5 + rng.next() : 1.0;
    for (int k = 0; k < 3; ++k) pts.push_back((rng.next() * 4.0 - 2.0) * w);
    if (rational != 0) pts.push_back(w);
  }
  return make_curve(3, 3, pts, {0.0, 2.0}, rational);
}

// A uniform periodic cubic over 6 spans on [0, 6]: points P0..P5 wrapped by P6..P8 = P0..P2.
SplCurve *periodic_cubic() {
  std::vector<double> pts;
  for (int i = 0; i < 9; ++i) {
    double a = 2.0 * M_PI * (i % 6) / 6.0;
    pts.push_back(std::cos(a) + 0.3 * std::cos(2 * a));
    pts.push_back(0.7 * std::sin(a));
  }
  std::vector<double> knots;
  for (int i = -2; i <= 8; ++i) knots.push_back(i);
  SplCurve *c = make_curve(2, 3, pts, knots, 0, false);
  c->closure = SPL_PERIODIC;
  return c;
}

double deviation_at(SplCurve *a, double ta, SplCurve *b, double tb) {
  std::vector<double> p = eval(a, ta), q = eval(b, tb);
  double d = 0.0;
  for (size_t i = 0; i < p.size(); ++i) d = std::fmax(d, std::fabs(p[i] - q[i]));
  return d;
}

}  // namespace

TEST(BezierKeep, KeptPartsReparameteriseTheSpanOverItsInterval) {
  // Blending the stored values alike is exact for homogeneous storage (-1) and plain curves.
  for (int rational : {0, -1}) {
    for (double s : {0.0, 0.3, 0.75, 1.0}) {
      SCOPED_TRACE(testing::Message() << "rational " << rational << " s " << s);
      SplCurve *ref = bezier_span(rational);
      SplCurve *after = spl_curve_copy(ref, nullptr, nullptr);
      SplCurve *before = spl_curve_copy(ref, nullptr, nullptr);
      EXPECT_EQ(spl_bezier_keep_after(after, s), 0);
      EXPECT_EQ(spl_bezier_keep_before(before, s), 0);
      for (int k = 0; k <= 20; ++k) {
        double f = k / 20.0;
        // The knots stay [0, 2]: local fraction f of the kept part is s + (1 - s) f (after) or
        // s f (before) of the original span.
        EXPECT_LT(deviation_at(after, 2.0 * f, ref, 2.0 * (s + (1.0 - s) * f)), 1e-13);
        EXPECT_LT(deviation_at(before, 2.0 * f, ref, 2.0 * s * f), 1e-13);
      }
      // The boxes follow the new points: every sample of the kept part lies inside.
      for (int k = 0; k <= 20; ++k) {
        std::vector<double> p = eval(after, 0.1 * k);
        EXPECT_EQ(spl_box_contains_point(p.data(), after->box, 3), 1);
      }
      spl_curve_destroy(&after);
      spl_curve_destroy(&before);
      spl_curve_destroy(&ref);
    }
  }
  EXPECT_EQ(spl_bezier_keep_after(nullptr, 0.5), 0);
  EXPECT_EQ(spl_bezier_keep_before(nullptr, 0.5), 0);
}

TEST(CurveCopySpan, CopiesIntoThePoolOrAGivenRecord) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    Lcg rng;
    std::vector<double> pts;
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 3; ++k) pts.push_back(rng.next());
      if (rational != 0) pts.push_back(0.5 + rng.next());
    }
    SplCurve *span = make_curve(3, 3, pts, {1.5, 4.0}, rational);
    span->closure = SPL_CLOSED;  // copied with the span
    // Into a pooled record: same shape, knots, points and box.
    SplCurve *pooled = spl_curve_copy_span(span, nullptr);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pooled->degree, 3);
    EXPECT_EQ(pooled->rational, rational);
    EXPECT_EQ(pooled->dimension, 3);
    EXPECT_EQ(pooled->closure, SPL_CLOSED);
    EXPECT_EQ(pooled->cursor, pooled->first_node);
    EXPECT_EQ(spltest::start_of(pooled), 1.5);
    EXPECT_EQ(spltest::end_of(pooled), 4.0);
    EXPECT_EQ(spltest::control_points(pooled), spltest::control_points(span));
    ASSERT_NE(pooled->box, nullptr);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(pooled->box->min[k], span->box->min[k]);
      EXPECT_EQ(pooled->box->max[k], span->box->max[k]);
    }
    EXPECT_LT(max_deviation(span, pooled, 50), 1e-15);
    // Into a given record of the same shape: it takes form, flags and closure.
    SplCurve *given = spl_curve_create_span(3, SPL_FORM_GENERAL, 3, rational, 0);
    span->form = SPL_FORM_BEZIER;
    EXPECT_EQ(spl_curve_copy_span(span, given), given);
    EXPECT_EQ(given->form, SPL_FORM_BEZIER);
    EXPECT_EQ(given->closure, SPL_CLOSED);
    EXPECT_EQ(given->aux, nullptr);
    EXPECT_LT(max_deviation(span, given, 50), 1e-15);
    // A source without a box gives a pooled copy without one.
    spl_box_destroy(&span->box, 3);
    SplCurve *unboxed = spl_curve_copy_span(span, nullptr);
    EXPECT_EQ(unboxed->box, nullptr);
    spl_curve_pool_put(&unboxed);
    spl_curve_pool_put(&pooled);
    spl_curve_destroy(&given);
    spl_curve_destroy(&span);
  }
}

TEST(CurveCopySpan, RefusesRecordsOfAnotherShape) {
  SplCurve *span = make_curve(2, 3, {0, 0, 1, 2, 2, 2, 3, 0}, {0.0, 1.0});
  SplCurve *two_spans = make_curve(2, 3, {0, 0, 1, 2, 2, 2, 3, 0, 4, 1}, {0.0, 1.0, 2.0});
  struct Case {
    const char *name;
    SplCurve *dst;
  };
  SplCurve *quadratic = spl_curve_create_span(2, 0, 2, 0, 0);
  SplCurve *rational = spl_curve_create_span(2, 0, 3, 1, 0);
  SplCurve *wide = spl_curve_create_span(3, 0, 3, 0, 0);
  const Case cases[] = {{"lower degree", quadratic}, {"wider points", rational}, {"more coordinates", wide}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    const int dimension = cs.dst->dimension, rational_flag = cs.dst->rational;
    EXPECT_EQ(spl_curve_copy_span(span, cs.dst), nullptr);
    EXPECT_EQ(cs.dst->dimension, dimension);
    EXPECT_EQ(cs.dst->rational, rational_flag);
  }
  // Only a single span can be copied into a span record.
  EXPECT_EQ(spl_curve_copy_span(two_spans, nullptr), nullptr);
  EXPECT_EQ(spl_curve_copy_span(nullptr, quadratic), quadratic);
  spl_curve_destroy(&quadratic);
  spl_curve_destroy(&rational);
  spl_curve_destroy(&wide);
  spl_curve_destroy(&two_spans);
  spl_curve_destroy(&span);
}

TEST(CompositeCoordinate, EveryMemberAndTheBoxGainTheCoordinate) {
  // A plain line and a rational quadratic joined into one composite in the plane.
  double p[2] = {0.0, 0.0}, q[2] = {2.0, 1.0};
  SplComposite *x = spl_ccurve_make_line(p, q, 2);
  SplCurve *arc = make_curve(2, 2, {2.0, 1.0, 1.0, 3.0, 3.0, 0.5, 4.0, 2.0, 1.0}, {1.0, 2.0}, 1);
  ASSERT_EQ(spl_ccurve_append(x, arc), 0);
  ASSERT_EQ(x->count, 2);
  SplComposite *ref = spl_ccurve_copy(x, nullptr);
  EXPECT_EQ(spl_ccurve_add_coordinate(x, 5.0), 0);
  EXPECT_EQ(x->dimension, 3);
  EXPECT_EQ(x->box->min[2], 5.0);
  EXPECT_EQ(x->box->max[2], 5.0);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(x->box->min[k], ref->box->min[k]);
    EXPECT_EQ(x->box->max[k], ref->box->max[k]);
  }
  SplCurve *m = x->first;
  for (int i = 0; i < x->count; ++i, m = m->next) {
    EXPECT_EQ(m->dimension, 3);
    ASSERT_NE(m->box, nullptr);
    EXPECT_EQ(m->box->min[2], 5.0);
  }
  // Points keep their plane coordinates (and the weights stay after them) with z = 5.
  for (int k = 0; k <= 40; ++k) {
    double t = 2.0 * k / 40;
    double a[3], b[2];
    spl_ccurve_point(t, x, a);
    spl_ccurve_point(t, ref, b);
    EXPECT_NEAR(a[0], b[0], 1e-14);
    EXPECT_NEAR(a[1], b[1], 1e-14);
    EXPECT_EQ(a[2], 5.0);
  }
  EXPECT_EQ(x->first->next->first_node->next->point[3], 0.5);
  EXPECT_EQ(spl_ccurve_add_coordinate(nullptr, 1.0), 0);
  spl_ccurve_destroy(&ref);
  spl_ccurve_destroy(&x);
}

TEST(CurveEnds, MeetAtTheMidpointOfTheGap) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    Lcg rng;
    SplCurve *a = spltest::random_cubic(2, rational, rng);
    SplCurve *b = spltest::random_cubic(3, rational, rng);
    std::vector<double> a_end = eval(a, spltest::end_of(a));
    std::vector<double> b_start = eval(b, spltest::start_of(b));
    std::vector<double> b_end = eval(b, spltest::end_of(b));
    EXPECT_EQ(spl_curve_meet_midpoint(a, b), 0);
    std::vector<double> a_new = eval(a, spltest::end_of(a));
    std::vector<double> b_new = eval(b, spltest::start_of(b));
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(a_new[k], 0.5 * (a_end[k] + b_start[k]), 1e-13);
      EXPECT_NEAR(b_new[k], a_new[k], 1e-13);
    }
    // The far end does not move.
    std::vector<double> b_end_now = eval(b, spltest::end_of(b));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(b_end_now[k], b_end[k]);
    spl_curve_destroy(&a);
    spl_curve_destroy(&b);
  }
  EXPECT_EQ(spl_curve_meet_midpoint(nullptr, nullptr), 0);
}

TEST(CurveEnds, LegsAgreeWhenTheEndDirectionsPointTheSameWay) {
  SplCurve *a = make_curve(2, 2, {0, 0, 1, 1, 2, 1}, {0.0, 1.0});  // last leg (1, 0)
  struct Case {
    const char *name;
    std::vector<double> points;  // b's control points
    int agree;
  };
  const Case cases[] = {
      {"same way", {2, 1, 3, 1.5, 4, 0}, 1},
      {"turned back", {2, 1, 1, 1.5, 0, 0}, 0},
      {"square to it", {2, 1, 2, 2, 3, 3}, 0},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    SplCurve *b = make_curve(2, 2, cs.points, {0.0, 1.0});
    EXPECT_EQ(spl_curve_legs_agree(a, b), cs.agree);
    spl_curve_destroy(&b);
  }
  // A curve of a single control point has no leg.
  SplCurve *dot = spl_curve_create(2, nullptr, nullptr, 0, 0, 1, 0, 0);
  dot->first_node->point[0] = dot->first_node->point[1] = 0.0;
  EXPECT_EQ(spl_curve_legs_agree(dot, a), 0);
  EXPECT_EQ(spl_curve_legs_agree(a, dot), 0);
  EXPECT_EQ(spl_curve_legs_agree(nullptr, a), 0);
  spl_curve_destroy(&dot);
  spl_curve_destroy(&a);
}

TEST(PeriodicSeam, ShiftingTheWindowKeepsThePeriodicCurve) {
  SplCurve *ref = periodic_cubic();
  ASSERT_EQ(spl_curve_closure(ref, g_spl_tol_param, g_spl_tol_point), SPL_PERIODIC);
  // One span on: the range becomes [1, 7]; past 6 the curve repeats its start.
  SplCurve *c = spl_curve_copy(ref, nullptr, nullptr);
  EXPECT_EQ(spl_curve_shift_seam_next(c), 1);
  EXPECT_EQ(c->span_count, 6);
  EXPECT_EQ(spltest::start_of(c), 1.0);
  EXPECT_EQ(spltest::end_of(c), 7.0);
  EXPECT_EQ(spl_curve_closure(c, g_spl_tol_param, g_spl_tol_point), SPL_PERIODIC);
  for (int k = 0; k <= 60; ++k) {
    double t = 1.0 + 6.0 * k / 60;
    EXPECT_LT(deviation_at(c, t, ref, t <= 6.0 ? t : t - 6.0), 1e-13) << t;
  }
  // And back: the knots and points held before.
  EXPECT_EQ(spl_curve_shift_seam_prev(c), 1);
  EXPECT_EQ(spltest::stored_knots(c), spltest::stored_knots(ref));
  EXPECT_EQ(spltest::control_points(c), spltest::control_points(ref));
  // One span back from the start: the range becomes [-1, 5].
  EXPECT_EQ(spl_curve_shift_seam_prev(c), 1);
  EXPECT_EQ(spltest::start_of(c), -1.0);
  EXPECT_EQ(spltest::end_of(c), 5.0);
  EXPECT_EQ(c->cursor, c->first_node);
  for (int k = 0; k <= 60; ++k) {
    double t = -1.0 + 6.0 * k / 60;
    EXPECT_LT(deviation_at(c, t, ref, t >= 0.0 ? t : t + 6.0), 1e-13) << t;
  }
  EXPECT_EQ(spltest::node_count(c), spltest::node_count(ref));
  spl_curve_destroy(&c);

  // Open curves and clamped ones have no seam to move.
  Lcg rng;
  SplCurve *open = spltest::random_cubic(4, 0, rng);
  SplCurve *clamped = spltest::random_cubic(4, 0, rng);
  clamped->closure = SPL_PERIODIC;
  for (SplCurve *x : {open, clamped}) {
    std::vector<double> knots = spltest::stored_knots(x);
    EXPECT_EQ(spl_curve_shift_seam_next(x), 0);
    EXPECT_EQ(spl_curve_shift_seam_prev(x), 0);
    EXPECT_EQ(spltest::stored_knots(x), knots);
  }
  EXPECT_EQ(spl_curve_shift_seam_next(nullptr), 0);
  spl_curve_destroy(&open);
  spl_curve_destroy(&clamped);
  spl_curve_destroy(&ref);
}
