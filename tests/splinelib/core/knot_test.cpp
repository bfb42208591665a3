/*
 * Checks knot insertion, removal, clamping and generation, the layout of a curve's node chain,
 * curve rings and the curve pool. Edits that must keep the shape are measured against a copy taken
 * beforehand. Nodes at one parameter share a single knot value by pointer, so several checks
 * compare pointers, not numbers. first_node and end_node mark the ends of the parameter range; for
 * degrees above 1 the chain has further nodes on both sides, and spl_curve_first_node gives its
 * true head.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::Lcg;
using spltest::make_curve;
using spltest::max_deviation;

TEST(KnotInsertion, LeavesTheCurveUnchanged) {
  struct Case {
    int rational;
    int times;
  };
  // A rational value of -1 stands for a rational curve that is turned to homogeneous form before
  // the insertions.
  const Case cases[] = {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 3}, {-1, 2}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.rational);
    SCOPED_TRACE(cs.times);
    Lcg rng;
    SplCurve *c = spltest::random_cubic(5, cs.rational != 0 ? 1 : 0, rng);
    if (cs.rational == -1) spl_curve_to_homogeneous(c);
    SplCurve *ref = spl_curve_copy(c, nullptr, nullptr);
    double a = spltest::start_of(c);
    double b = spltest::end_of(c);
    int spans = c->span_count;
    for (int i = 1; i <= 4; ++i) {
      // The parameters fall at fractions 0.213, 0.413, 0.613 and 0.813 of the range. One that met
      // an existing knot would add fewer than cs.times nodes and break the count.
      double t = a + (b - a) * (i / 5.0 + 0.013);
      EXPECT_EQ(spl_curve_insert_knot(t, cs.times, c, g_spl_tol_param), cs.times);
      // Zero-length spans count too: a knot inserted three times at one value adds three spans.
      spans += cs.times;
    }
    EXPECT_EQ(c->span_count, spans);
    // A chain has 2 * degree + spans - 1 nodes; a cubic of 2 spans has 7.
    EXPECT_EQ(spltest::node_count(c), 2 * 3 + spans - 1);
    EXPECT_LT(max_deviation(ref, c, 1000), 1e-12);
    spl_curve_destroy(&c);
    spl_curve_destroy(&ref);
  }
}

TEST(KnotInsertion, BezierSplitPointsMultiplicitiesAndSnapping) {
  SplCurve *c = make_curve(1, 3, {0, 1, 2, 3}, {0.0, 1.0});
  EXPECT_EQ(spl_curve_insert_knot(0.5, 1, c, g_spl_tol_param), 1);
  EXPECT_EQ(c->span_count, 2);
  std::vector<double> pts = spltest::control_points(c);
  ASSERT_EQ(pts.size(), 5u);
  // De Boor points of the split of a linear-parameter cubic: 0, 0.5, 1.5, 2.5, 3.
  const double expect[] = {0.0, 0.5, 1.5, 2.5, 3.0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(pts[i], expect[i], 1e-15);
  // The existing simple knot raised to multiplicity 3 inserts two nodes sharing its value.
  EXPECT_EQ(spl_curve_insert_knot(0.5, 1, c, g_spl_tol_param), 0);
  EXPECT_EQ(spl_curve_insert_knot(0.5, 3, c, g_spl_tol_param), 2);
  SplCurveNode *n = c->first_node->next;
  EXPECT_EQ(spl_knot_multiplicity(n), 3);
  // These compare pointers: the three nodes must share one stored value, not just hold equal
  // numbers.
  EXPECT_EQ(n->knot, n->next->knot);
  EXPECT_EQ(n->knot, n->next->next->knot);
  // Within the tolerance of an existing knot: snaps onto it.
  EXPECT_EQ(spl_curve_insert_knot(0.5 + 0.5 * g_spl_tol_param, 4, c, g_spl_tol_param), 1);
  // Multiplicity may go one past the degree, here 4 on a cubic.
  EXPECT_EQ(spl_knot_multiplicity(c->first_node->next), 4);
  // Within the tolerance of an end: nothing.
  EXPECT_EQ(spl_curve_insert_knot(1.0 - 0.5 * g_spl_tol_param, 1, c, g_spl_tol_param), 0);
  EXPECT_EQ(spl_curve_insert_knot(0.0, 1, c, g_spl_tol_param), 0);
  spl_curve_destroy(&c);
}

TEST(KnotRemoval, UndoesAnInsertionAndRefusesARealKnot) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(4, 1, rng);
  std::vector<double> before = spltest::control_points(c);
  // The middle of the second span, well away from both knots, so the insertion cannot snap.
  double t = 0.5 * (*c->first_node->next->knot + *c->first_node->next->next->knot);
  ASSERT_EQ(spl_curve_insert_knot(t, 1, c, g_spl_tol_param), 1);
  // The cursor stands on the inserted knot's node.
  ASSERT_EQ(*c->cursor->knot, t);
  EXPECT_EQ(spl_curve_remove_knot(c, 1e-9, 1), 1);
  std::vector<double> after = spltest::control_points(c);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-12);
  // An original interior knot of a generic curve cannot go.
  c->cursor = c->first_node->next;
  // The comparison below is exact: a refused removal must leave the points untouched, not merely
  // close.
  std::vector<double> kept = spltest::control_points(c);
  EXPECT_EQ(spl_curve_remove_knot(c, 1e-9, 1), 0);
  EXPECT_EQ(spltest::control_points(c), kept);
  // The start knot is never removed.
  c->cursor = c->first_node;
  // The tolerance of 1.0 is large on purpose: the refusal rests on the position of the knot, not
  // on the deviation.
  EXPECT_EQ(spl_curve_remove_knot(c, 1.0, 1), 0);
  spl_curve_destroy(&c);
}

TEST(KnotInsertion, PeriodicCurvesKeepTheirWrap) {
  // A uniform periodic cubic over 6 spans: points P0..P5 wrapped by P6..P8 = P0..P2.
  std::vector<double> pts;
  for (int i = 0; i < 9; ++i) {
    double a = 2.0 * 3.14159265358979 * (i % 6) / 6.0;
    pts.push_back(std::cos(a));
    pts.push_back(std::sin(a) * 0.7);
  }
  std::vector<double> knots;
  // The 11 knots are 2 * 3 + 6 - 1. The range starts at the third, 0, and ends at the ninth, 6, so
  // the period is 6 and two knots lie outside at each end.
  for (int i = -2; i <= 8; ++i) knots.push_back(i);
  // The final false passes the knot vector in full, outer knots included. Calls that leave it out
  // list only the distinct knots, and the ends are clamped.
  SplCurve *c = make_curve(2, 3, pts, knots, 0, false);
  ASSERT_EQ(spl_curve_closure(c, g_spl_tol_param, g_spl_tol_point), SPL_PERIODIC);
  SplCurve *ref = spl_curve_copy(c, nullptr, nullptr);
  struct Case {
    double t;
    int times;
  };
  // In the first span, in the last, in the middle, and raising an existing knot to 2.
  const Case cases[] = {{0.4, 1}, {5.7, 1}, {2.5, 1}, {3.0, 2}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.t);
    int spans = c->span_count;
    // One node is reported and one span gained even near an end, where the wrapped copies have to
    // change as well. For 3.0 the target of 2 adds one copy to the simple knot.
    EXPECT_EQ(spl_curve_insert_knot(cs.t, cs.times, c, g_spl_tol_param), 1);
    EXPECT_EQ(c->span_count, spans + 1);
    EXPECT_EQ(spl_curve_closure(c, g_spl_tol_param, g_spl_tol_point), SPL_PERIODIC);
    EXPECT_LT(max_deviation(ref, c, 1000), 1e-12);
    // The last p - 1 points and knots after the end repeat the first ones, a period on.
    SplCurveNode *after = c->end_node;
    SplCurveNode *start = c->first_node;
    // After 0.4 is inserted, the nodes from the start hold 0, 0.4 and 1, and those from the end 6,
    // 6.4 and 7.
    for (int j = 0; j < 3; ++j, after = after->next, start = start->next) {
      EXPECT_NEAR(*after->knot, *start->knot + 6.0, 1e-12);
      EXPECT_NEAR(after->point[0], start->point[0], 1e-12);
      EXPECT_NEAR(after->point[1], start->point[1], 1e-12);
    }
  }
  spl_curve_destroy(&c);
  spl_curve_destroy(&ref);
}

TEST(KnotVectors, ClampingAndKnotRules) {
  Lcg rng;
  std::vector<double> pts;
  for (int i = 0; i < 7; ++i) pts.push_back(rng.next());
  // Nine knots for a cubic make 4 spans over [0, 4]; the two knots beyond each end keep the curve
  // unclamped.
  std::vector<double> knots = {-2, -1, 0, 1, 2, 3, 4, 5, 6};
  SplCurve *c = make_curve(1, 3, pts, knots, 0, false);
  SplCurve *ref = spl_curve_copy(c, nullptr, nullptr);
  EXPECT_EQ(spl_curve_is_clamped(c), 0);
  EXPECT_EQ(spl_curve_clamp_ends(c, 0), 0);
  EXPECT_EQ(spl_curve_is_clamped(c), 1);
  EXPECT_LT(max_deviation(ref, c, 200), 1e-12);
  EXPECT_EQ(spl_curve_clamp_ends(c, 2), 1);
  spl_curve_destroy(&c);
  spl_curve_destroy(&ref);

  std::vector<double> short_knots = {-2, -1, 0, 0.5 * g_spl_tol_param, 2, 3, 4, 5, 6};
  SplCurve *s = make_curve(1, 3, pts, short_knots, 0, false);
  // The first span is only half the parameter tolerance long, and the call answers 2 where the
  // regular curve above gave 0.
  EXPECT_EQ(spl_curve_clamp_ends(s, -1), 2);
  spl_curve_destroy(&s);

  // Centripetal knots through (0,0), (1,0), (1,4): 0, 5/3, 5.
  SplPointNode n2{nullptr, nullptr, nullptr};
  // The nodes are declared last to first because each one needs the address of its successor.
  SplPointNode n1{&n2, nullptr, nullptr};
  SplPointNode n0{&n1, nullptr, nullptr};
  double q0[2] = {0, 0}, q1[2] = {1, 0}, q2[2] = {1, 4};
  n0.point = q0;
  n1.point = q1;
  n2.point = q2;
  SplCurve *k = spl_curve_create(2, nullptr, nullptr, 0, 2, 2, 0, 0);
  // The chords are 1 and 4 long and their square roots 1 and 2, so the middle knot lies at 1/3 of
  // the range. The range is the total chord length 5, which gives 5/3.
  spl_curve_make_knots(k, &n0, SPL_KNOTS_CENTRIPETAL);
  std::vector<double> kv = spltest::stored_knots(k);
  ASSERT_EQ(kv.size(), 5u);
  EXPECT_NEAR(kv[0], 0.0, 1e-15);
  EXPECT_NEAR(kv[1], 0.0, 1e-15);
  EXPECT_NEAR(kv[2], 5.0 / 3.0, 1e-14);
  EXPECT_NEAR(kv[3], 5.0, 1e-14);
  EXPECT_NEAR(kv[4], 5.0, 1e-14);
  EXPECT_EQ(k->end_node->knot, k->end_node->next->knot);
  spl_curve_destroy(&k);
}

TEST(CurveRecords, ChainLayoutAndFromArrays) {
  SplCurve *c = spl_curve_create(3, nullptr, nullptr, 0, 3, 2, 0, 0);
  EXPECT_EQ(spltest::node_count(c), 7);
  int with_points = 0;
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next) {
    if (n->point != nullptr) ++with_points;
    EXPECT_EQ(n->knot, nullptr);
  }
  // A cubic of 2 spans has 3 + 2 = 5 control points on 7 nodes, so two nodes carry a knot alone.
  EXPECT_EQ(with_points, 5);
  EXPECT_EQ(c->end_node, c->first_node->next->next);
  // Knots are unset; give the chain values so that the destroy frees them.
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next)
    n->knot = spl_knot_create(0.0);
  spl_curve_destroy(&c);

  SplCurve *line = spl_curve_create(2, nullptr, nullptr, 0, 1, 1, 0, 0);
  // At degree 1 the formula gives 2 + 1 - 1 = 2 nodes: just the start and the end, with none
  // outside the range.
  EXPECT_EQ(spltest::node_count(line), 2);
  EXPECT_EQ(line->end_node, line->first_node->next);
  line->first_node->knot = spl_knot_create(0.0);
  line->end_node->knot = spl_knot_create(1.0);
  spl_curve_destroy(&line);

  SplCurve *a = make_curve(1, 3, {0, 1, 2, 3, 4}, {0.0, 1.0, 2.0});
  SplCurveNode *n = spl_curve_first_node(a);
  // A clamped end is one stored value shared by degree many nodes: the two before first_node point
  // at its knot.
  EXPECT_EQ(n->knot, a->first_node->knot);
  EXPECT_EQ(n->next->knot, a->first_node->knot);
  EXPECT_EQ(*a->first_node->next->knot, 1.0);
  EXPECT_EQ(a->end_node->knot, a->end_node->next->next->knot);
  spl_curve_destroy(&a);

  double close = 1.0 + 0.5 * g_spl_tol_param;
  SplCurve *b = make_curve(1, 2, {0, 1, 2, 3}, {0, 0, 1, close, 2, 2}, 0, false);
  EXPECT_EQ(spl_knot_multiplicity(b->first_node->next), 2);
  spl_curve_destroy(&b);

  // A ring of three loses one member and keeps the other two linked.
  SplCurve *r1 = make_curve(1, 1, {0, 1}, {0.0, 1.0});
  // The second argument names the ring the copy joins. Each copy goes in last, which gives the
  // order r1, r2, r3.
  SplCurve *r2 = spl_curve_copy(r1, r1, nullptr);
  SplCurve *r3 = spl_curve_copy(r1, r1, nullptr);
  EXPECT_EQ(r1->next, r2);
  EXPECT_EQ(r2->next, r3);
  spl_curve_destroy(&r2);
  EXPECT_EQ(r1->next, r3);
  EXPECT_EQ(r3->next, r1);
  // Releases r3 along with r1, so r3 must not be used after this call.
  spl_curve_ring_destroy(&r1);
  EXPECT_EQ(r1, nullptr);
}

TEST(CurvePool, KeepsTenPerShape) {
  // Starts the count at zero; records left by earlier work could fill the slot before the tenth
  // put.
  spl_curve_pool_flush();
  SplCurve *curves[11];
  // Eleven curves are taken before one is put back, so they are distinct records and the last put
  // meets a full slot.
  for (SplCurve *&c : curves) c = spl_curve_pool_get(3, 1, SPL_FORM_BEZIER, 3);
  for (SplCurve *&c : curves) {
    SplCurve *keep = c;
    spl_curve_pool_put(&c);
    EXPECT_EQ(c, nullptr);
    (void)keep;
  }
  EXPECT_EQ(g_spl_curve_pool_counts[3 * 5 + 4], 10);
  SplCurve *again = spl_curve_pool_get(3, 1, SPL_FORM_BEZIER, 3);
  EXPECT_EQ(again->rational, 1);
  EXPECT_EQ(again->dimension, 3);
  // A pooled Bezier curve arrives with its end knots set, unlike one from spl_curve_create, whose
  // knots are null.
  EXPECT_EQ(*again->first_node->knot, SPL_SPAN_START);
  EXPECT_EQ(*again->end_node->knot, SPL_SPAN_END);
  EXPECT_EQ(g_spl_curve_pool_counts[3 * 5 + 4], 9);
  spl_curve_pool_put(&again);
  // Shapes the pool cannot index are made new and destroyed on put.
  SplCurve *big = spl_curve_pool_get(26, 0, 0, 3);
  EXPECT_EQ(big->degree, 26);
  spl_curve_pool_put(&big);
  EXPECT_EQ(big, nullptr);
  EXPECT_EQ(spl_curve_pool_flush(), 0);
  // Flushing a pool that is already empty succeeds as well.
  EXPECT_EQ(spl_curve_pool_flush(), 0);
  EXPECT_EQ(g_spl_curve_pool_counts[3 * 5 + 4], 0);
}
