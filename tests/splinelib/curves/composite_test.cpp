/*
 * Exercises joining, reversing, splitting, merging and classifying spline curves, both single ones
 * and composites, which chain curves as members under one running parameter. Curves are built from
 * control points and knots, changed in place, then compared with copies or hand-worked values.
 * Appending hands a curve over to its target, so a test destroys only what is left. A composite's
 * state tells how its members connect: 0 is open, 1 wraps round, -1 means they do not all meet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::Lcg;
using spltest::make_curve;

TEST(CompositeCurves, AppendingTwoClampedCubics) {
  SplCurve *a = make_curve(2, 3, {0, 0, 1, 1, 2, 1, 3, 0, 4, 0}, {0.0, 1.0, 2.0});
  SplCurve *b = make_curve(2, 3, {4, 0, 5, 0, 6, 1, 7, 1}, {5.0, 6.0});
  SplCurve *a_ref = spl_curve_copy(a, nullptr, nullptr);
  int c1 = a->span_count;
  int c2 = b->span_count;
  spl_curve_append(a, &b);
  EXPECT_EQ(b, nullptr);
  // The joint knot has multiplicity 3, the degree. Its two extra copies add two zero-length spans
  // to those of the inputs.
  EXPECT_EQ(a->span_count, c1 + c2 + 2);
  SplCurveNode *joint = a->first_node->next->next;
  EXPECT_DOUBLE_EQ(*joint->knot, 2.0);
  EXPECT_EQ(spl_knot_multiplicity(joint), 3);
  // The appended curve's range 5 to 6 is shifted to follow on from 2, so only its length of 1
  // counts: 2 + 1 = 3.
  EXPECT_DOUBLE_EQ(spltest::end_of(a), 3.0);
  // Samples cover 0 to 2, the whole range of the first curve, whose shape the append must not
  // alter.
  for (int s = 0; s <= 10; ++s) {
    std::vector<double> p = spltest::eval(a, 0.2 * s);
    std::vector<double> q = spltest::eval(a_ref, 0.2 * s);
    EXPECT_NEAR(p[0], q[0], 1e-14);
    EXPECT_NEAR(p[1], q[1], 1e-14);
  }
  std::vector<double> end(2);
  spl_curve_end_point(a, 1, end.data());
  EXPECT_EQ(end, (std::vector<double>{7, 1}));
  spl_curve_destroy(&a);
  spl_curve_destroy(&a_ref);
}

TEST(CompositeCurves, RationalJoinMatchesWeights) {
  SplCurve *a = make_curve(1, 1, {0, 1, 1, 1}, {0.0, 1.0}, 1);
  SplCurve *b = make_curve(1, 1, {1, 2, 2, 2}, {1.0, 2.0}, 1);
  spl_curve_append(a, &b);
  std::vector<double> pts = spltest::control_points(a);
  ASSERT_EQ(pts.size(), 6u);
  // Points are stored as coordinate, then weight. The second curve's weights are scaled by 1/2 so
  // that its first weight, 2, matches the 1 at the joint; its last weight becomes 1 as well. The
  // joint point is kept once, hence three points and six values.
  EXPECT_DOUBLE_EQ(pts[5], 0.5 * 2.0);
  spl_curve_destroy(&a);
}

TEST(CompositeCurves, ReverseTwiceRestoresEverything) {
  SplComposite *x = spl_ccurve_create(1);
  Lcg rng;
  for (int i = 0; i < 3; ++i) {
    std::vector<double> pts;
    for (int k = 0; k < 5; ++k) pts.push_back(rng.next());
    spl_ccurve_append(x, make_curve(1, 3, pts, {0.0, 0.4, 1.0}));
  }
  std::vector<std::vector<double>> knots, points;
  SplCurve *m = x->first;
  // Members are linked in a ring, so the walk ends by count and not on a null next.
  for (int i = 0; i < 3; ++i, m = m->next) {
    knots.push_back(spltest::stored_knots(m));
    points.push_back(spltest::control_points(m));
  }
  spl_ccurve_reverse(x);
  spl_ccurve_reverse(x);
  // Fetched again because reversing a chain may change which member comes first.
  m = x->first;
  for (int i = 0; i < 3; ++i, m = m->next) {
    EXPECT_EQ(spltest::stored_knots(m), knots[i]);
    EXPECT_EQ(spltest::control_points(m), points[i]);
  }
  spl_ccurve_destroy(&x);
}

TEST(CompositeCurves, SplitMergeAndChains) {
  // Three unit segments in a row: 0-1, 1-2, 2-3.
  SplComposite *x = spl_ccurve_create(1);
  for (int i = 0; i < 3; ++i) spl_ccurve_append(x, make_curve(1, 1, {1.0 * i, 1.0 * i + 1}, {0.0, 1.0}));
  spl_ccurve_update_closure(x);
  EXPECT_EQ(x->state, 0);
  // The cut falls inside the second member, which covers 1 to 2. Its halves go to different
  // composites, so three members become 2 + 2, and x keeps the part after the cut.
  SplComposite *front = spl_ccurve_split(x, 1.5);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->count, 2);
  EXPECT_EQ(x->count, 2);
  double range[2];
  spl_ccurve_param_range(front, range);
  EXPECT_DOUBLE_EQ(range[0], 0.0);
  EXPECT_DOUBLE_EQ(range[1], 1.5);
  spl_ccurve_param_range(x, range);
  EXPECT_DOUBLE_EQ(range[0], 1.5);
  EXPECT_DOUBLE_EQ(range[1], 3.0);
  spl_ccurve_merge(0.0, front);
  EXPECT_EQ(front->count, 1);
  EXPECT_EQ(front->state, 0);
  double p = 0.0;
  // Position equals parameter on these segments, so 1.25, beyond the old joint at 1, shows that
  // merging kept the parameters.
  spl_ccurve_point(1.25, front, &p);
  EXPECT_NEAR(p, 1.25, 1e-15);
  spl_ccurve_destroy(&front);
  spl_ccurve_destroy(&x);

  // Only the first two of three members meet: the merge leaves two members, state -1.
  SplComposite *y = spl_ccurve_create(1);
  // Set by hand because the members leave a gap: the second ends at 2 and the third starts at 5.
  y->state = -1;
  spl_ccurve_append(y, make_curve(1, 1, {0, 1}, {0.0, 1.0}));
  spl_ccurve_append(y, make_curve(1, 1, {1, 2}, {1.0, 2.0}));
  spl_ccurve_append(y, make_curve(1, 1, {5, 6}, {2.0, 3.0}));
  spl_ccurve_merge(0.0, y);
  EXPECT_EQ(y->count, 2);
  EXPECT_EQ(y->state, -1);
  spl_ccurve_destroy(&y);

  // Two separate chains given out of order come back each in chain order.
  SplComposite *z = spl_ccurve_create(1);
  z->state = -1;
  spl_ccurve_append(z, make_curve(1, 1, {1, 2}, {0.0, 1.0}));
  spl_ccurve_append(z, make_curve(1, 1, {10, 11}, {0.0, 1.0}));
  spl_ccurve_append(z, make_curve(1, 1, {0, 1}, {0.0, 1.0}));
  spl_ccurve_append(z, make_curve(1, 1, {11, 12}, {0.0, 1.0}));
  SplList *list = nullptr;
  spl_ccurve_split_chains(0.0, z, 0, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 2);
  EXPECT_EQ(z->count, 0);
  // The chains are 0-1-2 and 10-11-12, listed in the order in which their earliest members were
  // appended.
  double expect_start[2] = {0.0, 10.0};
  SplListItem *item = list->first;
  for (int i = 0; i < 2; ++i, item = item->next) {
    auto *chain = static_cast<SplComposite *>(item->data);
    EXPECT_EQ(chain->count, 2);
    double s = 0.0;
    spl_ccurve_end_point(chain, 0, &s);
    EXPECT_EQ(s, expect_start[i]);
    // Frees the chain through a local copy of the pointer, so item->data is stale from here on;
    // the item itself stays valid for the step to next.
    spl_ccurve_destroy(&chain);
  }
  spl_list_destroy(&list);
  spl_ccurve_destroy(&z);
}

TEST(CompositeCurves, BoxesEndsAndSpans) {
  SplComposite *x = spl_ccurve_create(1);
  spl_ccurve_append(x, make_curve(1, 1, {0, 1}, {2.0, 3.5}));
  spl_ccurve_append(x, make_curve(1, 1, {1, 4}, {0.0, 1.5}));
  SplBox *box = spl_box_create(3);
  spl_ccurve_box3(x, box);
  EXPECT_EQ(box->min[0], 0.0);
  EXPECT_EQ(box->max[0], 4.0);
  // The box's second axis is the parameter. It starts at the first member's 2.0 and adds both
  // lengths, 2 + 1.5 + 1.5 = 5, whatever the second member's own knots are.
  EXPECT_EQ(box->min[1], 2.0);
  EXPECT_EQ(box->max[1], 5.0);
  spl_box_destroy(&box, 3);
  double dir = 0.0;
  int status = 0;
  EXPECT_EQ(spl_ccurve_end_direction(x, 1, &dir, &status), 1);
  // The last member climbs 3 over a parameter length of 1.5, a slope of 2, so a result of 1 shows
  // the direction is normalised.
  EXPECT_EQ(dir, 1.0);
  // Span stepping: the last span of an open chain has no successor; a closed one wraps.
  x->cursor = x->first->next;
  x->cursor->cursor = x->cursor->first_node;
  EXPECT_EQ(spl_ccurve_next_span(x), 0);
  // The ends, 0 and 4, do not meet: stepping goes by state, not geometry. The cursor is not reset,
  // so the failed step above must have left it on the last span.
  x->state = 1;
  EXPECT_EQ(spl_ccurve_next_span(x), 1);
  EXPECT_EQ(x->cursor, x->first);
  double t = 2.0 + 0.5 * g_spl_tol_param;
  double out = -1.0;
  EXPECT_EQ(spl_ccurve_snap_to_end(x, &t, &out), -1);
  EXPECT_EQ(t, 2.0);
  EXPECT_EQ(out, 0.0);
  spl_ccurve_destroy(&x);
}

TEST(Predicates, ClosureOfCurves) {
  SplCurve *closed = make_curve(2, 3, {0, 0, 1, 0, 1, 1, 0, 0}, {0.0, 1.0});
  EXPECT_EQ(spl_curve_closure(closed, g_spl_tol_param, g_spl_tol_point), SPL_CLOSED);
  spl_curve_destroy(&closed);
  // The ends coincide here too, but a path that runs out and back along one line counts as open.
  SplCurve *line = make_curve(2, 1, {0, 0, 1, 0, 0, 0}, {0.0, 1.0, 2.0});
  EXPECT_EQ(spl_curve_closure(line, g_spl_tol_param, g_spl_tol_point), SPL_OPEN);
  spl_curve_destroy(&line);
  SplCurve *open = make_curve(2, 2, {0, 0, 1, 0, 1, 1}, {0.0, 1.0});
  EXPECT_EQ(spl_curve_closure(open, g_spl_tol_param, g_spl_tol_point), SPL_OPEN);
  EXPECT_EQ(spl_curve_param_at_end(open, 0.5 * g_spl_tol_param), -1);
  EXPECT_EQ(spl_curve_param_is_knot(1.0, open), 1);
  EXPECT_EQ(spl_curve_param_is_knot(0.5, open), 0);
  spl_curve_destroy(&open);
}

TEST(Predicates, PointsAndPlanes) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {2, 0, 0}, d[3] = {0, 1, 0};
  // 2 means coincident points, 1 distinct points on a line, 0 a proper triangle.
  EXPECT_EQ(spl_points3_classify(a, a, b, 1e-9, 1e-9, 3), 2);
  EXPECT_EQ(spl_points3_classify(a, b, c, 1e-9, 1e-9, 3), 1);
  EXPECT_EQ(spl_points3_classify(a, b, d, 1e-9, 1e-9, 3), 0);
  // Even a straight 2-D curve has a plane, the xy plane, and its normal is written with three
  // components.
  SplComposite *flat = spl_ccurve_from_curve(make_curve(2, 1, {0, 0, 5, 3}, {0.0, 1.0}));
  double normal[3];
  EXPECT_EQ(spl_ccurve_plane(flat, normal), 1);
  EXPECT_EQ(normal[2], 1.0);
  spl_ccurve_destroy(&flat);
  // A straight line in space fixes no single plane: -1 when its ends differ, -2 when it returns to
  // its start.
  SplCurve *straight = make_curve(3, 1, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0.0, 1.0, 2.0});
  EXPECT_EQ(spl_curve_plane(straight, normal), -1);
  spl_curve_destroy(&straight);
  SplCurve *back = make_curve(3, 1, {0, 0, 0, 1, 1, 1, 0, 0, 0}, {0.0, 1.0, 2.0});
  EXPECT_EQ(spl_curve_plane(back, normal), -2);
  spl_curve_destroy(&back);
  SplCurve *bent = make_curve(3, 2, {0, 0, 1, 1, 0, 1, 1, 1, 1}, {0.0, 1.0});
  EXPECT_EQ(spl_curve_plane(bent, normal), 1);
  // Only the axis is fixed; the normal may point either way along z.
  EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-15);
  spl_curve_destroy(&bent);
}
