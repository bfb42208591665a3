/*
 * Checks that editing a curve changes its stored points, knots or degree without changing the
 * shape it traces, or changes the shape by exactly the requested amount. The usual pattern is to
 * build a curve, take a reference before the edit, edit in place, then sample both over the shared
 * parameter range with max_deviation. Small hand-computed cases pin exact control points and
 * knots, while random cubics cover plain and rational curves. Since many edits overwrite their
 * argument, the reference must exist before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::Lcg;
using spltest::make_curve;
using spltest::max_deviation;

namespace {

// Compares the raw stored values, so for a rational curve the weights would have to appear in the
// expected list too. The size check returns only from this helper; the calling test carries on.
void expect_points(const SplCurve *c, const std::vector<double> &expect) {
  std::vector<double> pts = spltest::control_points(c);
  ASSERT_EQ(pts.size(), expect.size());
  for (size_t i = 0; i < pts.size(); ++i) EXPECT_NEAR(pts[i], expect[i], 1e-14) << i;
}

}  // namespace

TEST(CurveEditing, CopySharesKnotsWhereTheSourceDoes) {
  SplCurve *c = make_curve(1, 3, {0, 1, 2, 3, 4}, {0.0, 1.0, 2.0});
  spl_box_destroy(&c->box, 1);
  SplCurve *d = spl_curve_copy(c, nullptr, nullptr);
  EXPECT_EQ(d->box, nullptr);
  SplCurveNode *a = spl_curve_first_node(c);
  SplCurveNode *b = spl_curve_first_node(d);
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    EXPECT_NE(a->knot, b->knot);
    EXPECT_EQ(*a->knot, *b->knot);
    // Neighbouring nodes may point at one knot value. The copy must repeat that pattern of sharing
    // among its own nodes while pointing at none of the source's knots, hence the pointer
    // comparisons.
    if (a->next != nullptr) {
      EXPECT_EQ(a->knot == a->next->knot, b->knot == b->next->knot);
    }
  }
  spl_curve_destroy(&c);
  spl_curve_destroy(&d);
}

TEST(CurveEditing, DegreeRaisingKeepsEveryPoint) {
  SplCurve *q = make_curve(2, 2, {0, 0, 1, 2, 2, 0}, {0.0, 1.0});
  EXPECT_EQ(spl_curve_raise_degree_bezier(q), 0);
  EXPECT_EQ(q->degree, 3);
  // The new inner points are P0/3 + 2 P1/3 = (2/3, 4/3) and 2 P1/3 + P2/3 = (4/3, 4/3); the ends
  // stay put.
  expect_points(q, {0, 0, 2.0 / 3, 4.0 / 3, 4.0 / 3, 4.0 / 3, 2, 0});
  spl_curve_destroy(&q);

  for (int rational = 0; rational <= 1; ++rational) {
    SCOPED_TRACE(rational);
    Lcg rng;
    SplCurve *c = spltest::random_cubic(3, rational, rng);
    SplCurve *r = spl_curve_raise_order(c);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->degree, 4);
    // One degree more needs one more copy of each interior knot to keep the same continuity, and
    // each copy counts as a zero-length span: two interior knots give two more.
    EXPECT_EQ(r->span_count, c->span_count + 2);
    // Every interior knot is doubled.
    EXPECT_EQ(spl_knot_multiplicity(r->first_node->next), 2);
    EXPECT_LT(max_deviation(c, r, 1000), 1e-11);
    EXPECT_EQ(spl_curve_raise_to_degree(r, 6), 0);
    EXPECT_EQ(r->degree, 6);
    EXPECT_LT(max_deviation(c, r, 300), 1e-10);
    // A target below the current degree is refused, not approximated.
    EXPECT_EQ(spl_curve_raise_to_degree(r, 2), -1);
    spl_curve_destroy(&c);
    spl_curve_destroy(&r);
  }
}

TEST(CurveEditing, BezierSplitAndTrims) {
  SplCurve *src = make_curve(2, 2, {0, 0, 1, 2, 2, 0}, {0.0, 1.0});
  SplCurve *dst = spl_curve_create_span(2, 0, 2, 0, 0);
  // The front half goes into dst, so its record is created with the same dimension, degree and
  // rational flag as src, which keeps the back half. At 0.5 the leg midpoints are (0.5, 1) and
  // (1.5, 1), and their midpoint (1, 1) is the point both halves share.
  spl_bezier_split(src, 0.5, dst);
  expect_points(dst, {0, 0, 0.5, 1, 1, 1});
  expect_points(src, {1, 1, 1.5, 1, 2, 0});
  EXPECT_EQ(spltest::start_of(src), 0.5);
  EXPECT_EQ(spltest::end_of(dst), 0.5);
  spl_curve_destroy(&dst);
  SplCurve *ref = make_curve(2, 2, {0, 0, 1, 2, 2, 0}, {0.0, 1.0});
  // By now src covers only [0.5, 1], so a start of 0.25 extends the span backwards. A polynomial
  // continues exactly, so it must still match a fresh copy of the whole parabola.
  spl_curve_set_range(src, 0.25, 0.75);
  EXPECT_LT(max_deviation(ref, src, 0.25, 0.75, 50), 1e-14);
  spl_curve_destroy(&src);
  spl_curve_destroy(&ref);
}

TEST(CurveEditing, SplitHalvesMeetAndReproduceTheCurve) {
  for (int rational = 0; rational <= 1; ++rational) {
    SCOPED_TRACE(rational);
    Lcg rng;
    SplCurve *c = spltest::random_cubic(5, rational, rng);
    SplCurve *ref = spl_curve_copy(c, nullptr, nullptr);
    double a = spltest::start_of(c);
    double b = spltest::end_of(c);
    double t = a + 0.37 * (b - a);
    SplCurve *front = spl_curve_split(c, t);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front, c);
    // The front piece is a new curve linked ahead of c, which itself keeps the back part. That
    // link is why the ring destroy below releases both and c is not destroyed separately.
    EXPECT_EQ(front->next, c);
    EXPECT_DOUBLE_EQ(spltest::end_of(front), t);
    EXPECT_DOUBLE_EQ(spltest::start_of(c), t);
    EXPECT_EQ(spl_curve_is_clamped(front), 1);
    EXPECT_EQ(spl_curve_is_clamped(c), 1);
    std::vector<double> pe(3), ps(3);
    spl_curve_end_point(front, 1, pe.data());
    spl_curve_end_point(c, 0, ps.data());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pe[i], ps[i], 1e-13);
    EXPECT_LT(max_deviation(ref, front, a, t, 500), 1e-12);
    EXPECT_LT(max_deviation(ref, c, t, b, 500), 1e-12);
    // At the ends: null at the start, the curve itself at the end.
    EXPECT_EQ(spl_curve_split(c, t + 0.5 * g_spl_tol_param), nullptr);
    EXPECT_EQ(spl_curve_split(c, b), c);
    SplCurve *piece = spl_curve_piece(a + 0.1, a + 0.2, ref);
    ASSERT_NE(piece, nullptr);
    EXPECT_LT(max_deviation(ref, piece, a + 0.1, a + 0.2, 100), 1e-12);
    // An interval of zero length yields no piece.
    EXPECT_EQ(spl_curve_piece(b, b, ref), nullptr);
    spl_curve_destroy(&piece);
    spl_curve_ring_destroy(&front);
    spl_curve_destroy(&ref);
  }
}

TEST(CurveEditing, WeightsAndCompatibility) {
  SplCurve *c = make_curve(1, 2, {0, 1, 1, 2, 2, 3}, {0.0, 1.0}, 1);
  SplCurve *ref = spl_curve_copy(c, nullptr, nullptr);
  spl_curve_normalise_weights(c);
  std::vector<double> pts = spltest::control_points(c);
  // Points are stored as (x, w), so the odd entries are weights. Here 1, 2, 3 are all divided by
  // 2; a common factor cancels in the quotient, so the curve itself stays the same.
  EXPECT_DOUBLE_EQ(pts[1], 0.5);
  EXPECT_DOUBLE_EQ(pts[3], 1.0);
  EXPECT_DOUBLE_EQ(pts[5], 1.5);
  EXPECT_LT(max_deviation(ref, c, 0.0, 1.0, 50), 1e-14);
  spl_curve_destroy(&c);
  spl_curve_destroy(&ref);

  SplCurve *line = make_curve(1, 1, {0, 1}, {0.0, 1.0});
  SplCurve *cubic = make_curve(1, 3, {0, 1, 3, 2}, {0.0, 2.0});
  SplCurve *line_ref = spl_curve_copy(line, nullptr, nullptr);
  // Both arguments are modified: the line rises to degree 3, and the ranges [0, 1] and [0, 2] both
  // become [0, 1.5], so that the stored knots can match exactly.
  EXPECT_EQ(spl_curve_make_compatible(line, cubic), 0);
  EXPECT_EQ(line->degree, 3);
  EXPECT_EQ(cubic->degree, 3);
  EXPECT_DOUBLE_EQ(spltest::start_of(line), 0.0);
  EXPECT_DOUBLE_EQ(spltest::end_of(line), 1.5);
  EXPECT_EQ(spltest::stored_knots(line), spltest::stored_knots(cubic));
  // The line still runs from 0 to 1, now over [0, 1.5].
  std::vector<double> p = spltest::eval(line, 0.75);
  EXPECT_NEAR(p[0], 0.5, 1e-14);
  spl_curve_destroy(&line);
  spl_curve_destroy(&cubic);
  spl_curve_destroy(&line_ref);
}

// Translation moves every point of the curve by the offset, whether the weights are kept apart
// or multiplied into the coordinates.
TEST(CurveEditing, TranslationMovesEveryPointByTheOffset) {
  for (bool homogeneous : {false, true}) {
    SCOPED_TRACE(homogeneous ? "weights multiplied in" : "weights apart");
    SplCurve *c = make_curve(2, 2, {0, 0, 1, 2, 2, 0.5, 3, 0, 1}, {0.0, 1.0}, 1);
    // With weights multiplied in, the offset must be scaled by each weight. The middle point has
    // weight 0.5, so its stored values shift by (0.75, -1); adding the plain offset would move it
    // twice as far.
    if (homogeneous) spl_curve_to_homogeneous(c);
    SplCurve *ref = spl_curve_copy(c, nullptr, nullptr);
    const double offset[2] = {1.5, -2.0};
    spl_curve_translate(c, offset);
    for (int i = 0; i <= 10; ++i) {
      const std::vector<double> moved = spltest::eval(c, i / 10.0);
      const std::vector<double> before = spltest::eval(ref, i / 10.0);
      EXPECT_NEAR(moved[0], before[0] + offset[0], 1e-13);
      EXPECT_NEAR(moved[1], before[1] + offset[1], 1e-13);
    }
    EXPECT_NEAR(c->box->min[0], ref->box->min[0] + offset[0], 1e-13) << "the box moves too";
    spl_curve_destroy(&c);
    spl_curve_destroy(&ref);
  }
}

TEST(CurveEditing, TrimToBezierSpansAndStepping) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(4, 0, rng);
  SplCurve *ref = spl_curve_copy(c, nullptr, nullptr);
  double a = spltest::start_of(c);
  double b = spltest::end_of(c);
  spl_curve_subcurve(a + 0.1, b - 0.1, c);
  EXPECT_DOUBLE_EQ(spltest::start_of(c), a + 0.1);
  EXPECT_LT(max_deviation(ref, c, a + 0.1, b - 0.1, 300), 1e-12);
  spl_curve_to_bezier_spans(c);
  // A multiplicity equal to the degree gives neighbouring spans only their joining point in
  // common, so each can be treated as a separate Bezier span.
  EXPECT_EQ(spl_knot_multiplicity(c->first_node->next), 3);
  EXPECT_LT(max_deviation(ref, c, a + 0.1, b - 0.1, 300), 1e-12);
  // This node starts the last span, so a forward step would reach the end of the range and is
  // refused with 0.
  SplCurveNode *before_end = c->end_node->prev;
  EXPECT_EQ(spl_curve_step_node(c, &before_end, 1), 0);
  SplCurveNode *n = c->first_node;
  EXPECT_EQ(spl_curve_step_node(c, &n, 1), 1);
  EXPECT_LT(*c->first_node->knot, *n->knot);
  // The step passes over the equal copies of the knot and lands on the last one, so the node
  // reached starts a span of positive length.
  EXPECT_LT(*n->knot, *n->next->knot);
  spl_curve_destroy(&c);
  spl_curve_destroy(&ref);
}
