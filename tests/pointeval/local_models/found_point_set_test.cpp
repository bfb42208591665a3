/*
 * Pins down how a found-point set files, refuses and removes points, and how it treats coordinates
 * in the unit square. Candidates go through the add calls, which return a node, or null when the
 * point counts as already known, so the tests read that result along with the list lengths. Filing
 * depends on what is already listed, which makes the order of the add calls inside a test part of
 * its meaning. Other tests cover the tolerances at the edges of the square and of a box, the
 * wrapping of periodic coordinates, and the state left after clearing or copying a set.
 */
#include "pointeval/local_models/found_point_set.h"

#include <gtest/gtest.h>

#include "tests/pointeval/local_models/analytic_owner.h"
#include "pointeval/local_models/conic_arc.h"
#include "pointeval/local_models/local_search_constants.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/evaluation/unset_value.h"

namespace {

// The line u = origin.u (gradient (1, 0)) or v = origin.v (gradient (0, 1)) through the origin.
Conic2 line_through(double u, double v, bool along_v) {
  // The constant term is zero, so the line passes through its own origin; the single unit gradient
  // component makes the conic's value elsewhere the signed distance from that line.
  return Conic2(0, along_v ? 1 : 0, along_v ? 0 : 1, 0, 0, 0, Param2(u, v), CONIC_KIND_UNCLASSIFIED);
}

Conic2 flat_at(double u, double v) { return Conic2(0, 0, 0, 0, 0, 0, Param2(u, v), CONIC_KIND_UNCLASSIFIED); }

int length(const FoundPointNode *n) {
  int count = 0;
  for (; n != nullptr; n = n->next) ++count;
  return count;
}

TEST(FoundPointSetTest, SamePointNeedsBothOriginsOnTheOtherConic) {
  ListOnlySet set;
  Conic2 isolated = line_through(0.5, 0.5, true);  // the line u = 0.5
  ASSERT_NE(set.add_isolated_point(&isolated, g_unset_double), nullptr);
  // On the line u = 0.5 with the same line as its conic: each origin on the other's conic.
  Conic2 both = line_through(0.5, 0.6, true);
  // The origins differ by (0, 0.1) and both gradients are (1, 0), so each conic has the value 0 at
  // the other's origin and the candidate is refused.
  EXPECT_EQ(set.add_point(&both, g_unset_double), nullptr);
  // Its origin lies on the isolated point's conic, but its own conic v = 0.6 misses (0.5, 0.5).
  Conic2 one_way = line_through(0.5, 0.6, false);
  // At (0.5, 0.5) this conic gives 0.5 - 0.6 = -0.1, and one failed direction is enough for the
  // point to be filed.
  EXPECT_NE(set.add_point(&one_way, g_unset_double), nullptr);
  // The other way round: its line v = 0.5 passes (0.5, 0.5); the line u = 0.5 misses (0.6, 0.5).
  Conic2 other_way = line_through(0.6, 0.5, false);
  // The start point just filed must not match either: its line v = 0.6 gives -0.1 at (0.6, 0.5),
  // and this line gives 0.1 at (0.5, 0.6).
  EXPECT_NE(set.add_point(&other_way, g_unset_double), nullptr);
  EXPECT_EQ(length(set.start_points), 2);
  // A listed start point refuses its own copy; the isolated list refuses its own copy too.
  EXPECT_EQ(set.add_point(&one_way, g_unset_double), nullptr);
  EXPECT_EQ(set.add_isolated_point(&isolated, g_unset_double), nullptr);
  // The set files clones: the caller's object stays the caller's.
  EXPECT_NE(set.start_points->point, &other_way);
}

TEST(FoundPointSetTest, FarPointLikeArcNeverBlocks) {
  ListOnlySet set;
  Conic2 singular = flat_at(0.1, 0.1);  // matches every point within half a period
  ConicArc *arc = set.add_conic(&singular, g_unset_double);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->kind, ARC_KIND_POINT_LIKE);
  // An all-zero conic vanishes everywhere, so the conic test alone would call these two the same;
  // only the distance of twice the reach lets the point be filed.
  Conic2 far = flat_at(0.1 + 2 * FOUND_POINT_LIKE_ARC_REACH, 0.1);
  EXPECT_NE(set.add_point(&far, g_unset_double), nullptr);
  Conic2 near = flat_at(0.1 + FOUND_POINT_LIKE_ARC_REACH / 2, 0.1);
  EXPECT_EQ(set.add_point(&near, g_unset_double), nullptr);
}

TEST(FoundPointSetTest, BoundaryStartsMergeWithinTheLargerRadius) {
  ListOnlySet set;
  Conic2 first = flat_at(0.5, 0.5), second = flat_at(0.52, 0.5);
  ASSERT_NE(set.add_forward_start(&first, 0.01), nullptr);
  // The origins are 0.02 apart. The listed radius 0.01 would not cover that, but the candidate's
  // 0.03 does, so the larger of the two decides.
  EXPECT_EQ(set.add_forward_start(&second, 0.03), nullptr);  // R = 0.03 > 0.02
  EXPECT_NE(set.add_backward_start(&second, 0.03), nullptr);  // the lists are independent
  // The roles are swapped here: the listed point now has the radius 0.03 and the candidate 0.01,
  // and the answer is the same.
  EXPECT_EQ(set.add_backward_start(&first, 0.01), nullptr);
  // Both radii below the distance: filed.
  Conic2 third = flat_at(0.6, 0.5);
  EXPECT_NE(set.add_forward_start(&third, 0.01), nullptr);
  EXPECT_EQ(length(set.forward_starts), 2);
  EXPECT_EQ(set.forward_starts->merge_radius, 0.01);
}

TEST(FoundPointSetTest, CombinedMergeRadius) {
  const double fallback = g_direction_tolerance * FOUND_POINT_DEFAULT_RADIUS_FACTOR;
  const struct {
    double a, b, expected;
  } cases[] = {
      {g_unset_double, g_unset_double, fallback}, {g_unset_double, 0.2, 0.2}, {0.2, g_unset_double, 0.2},
      {-1.0, g_unset_double, fallback},           {0.0, 0.0, fallback},       {0.1, 0.3, 0.3},
      {0.3, 0.1, 0.3},                            {-0.5, 0.1, 0.1},
  };
  // Unset, zero and negative radii count as absent. The larger of the remaining ones is returned
  // unchanged, hence the exact comparison, and the fallback appears only when neither is positive:
  // (-0.5, 0.1) gives 0.1, while (0, 0) gives the fallback.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(combined_merge_radius(c.a, c.b), c.expected);
  }
}

TEST(FoundPointSetTest, PreparePointWrapsPeriodicDirections) {
  const double tol = g_direction_tolerance;
  const struct {
    int periodicity;
    Param2 in, out;
  } cases[] = {
      {FOUND_POINT_PERIODIC_U, {1.25, 1.25}, {0.25, 1.25}},
      {FOUND_POINT_PERIODIC_U, {-0.25, -0.25}, {0.75, -0.25}},
      {FOUND_POINT_PERIODIC_U, {1 - tol / 2, 0.5}, {0.0, 0.5}},
      {FOUND_POINT_PERIODIC_U, {1.0, 0.5}, {0.0, 0.5}},
      {FOUND_POINT_PERIODIC_U, {3.5, 0.5}, {0.5, 0.5}},
      {FOUND_POINT_PERIODIC_V, {1.25, 1.25}, {1.25, 0.25}},
      {FOUND_POINT_PERIODIC_BOTH, {-0.25, 1.25}, {0.75, 0.25}},
      {FOUND_POINT_PERIODIC_NONE, {1.25, -0.25}, {1.25, -0.25}},
  };
  // Whole periods are removed, so 3.5 becomes 0.5 and -0.25 becomes 0.75. Values within the
  // tolerance below 1 go to 0, which gives both sides of the seam one representative. A direction
  // that is not periodic keeps its value even outside the square.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.periodicity << ": " << c.in.u << ", " << c.in.v);
    ListOnlySet set;
    set.periodicity = c.periodicity;
    Conic2 p = flat_at(c.in.u, c.in.v);
    set.prepare_point(&p);
    EXPECT_NEAR(p.origin.u, c.out.u, 1e-15);
    EXPECT_NEAR(p.origin.v, c.out.v, 1e-15);
  }
  // A wild coordinate still ends in the square.
  ListOnlySet set;
  set.periodicity = FOUND_POINT_PERIODIC_U;
  // Doubles of this size are 128 apart, so no fraction is left and subtracting 1 would not change
  // the value. Only the range of the result is therefore checked.
  Conic2 wild = flat_at(1.0e18, 0.5);
  set.prepare_point(&wild);
  EXPECT_GE(wild.origin.u, 0.0);
  EXPECT_LE(wild.origin.u, 1.0);
}

TEST(FoundPointSetTest, InsideAndOutsideTests) {
  const double tol = g_direction_tolerance;
  ListOnlySet set;
  Conic2 outside = flat_at(1 + 2 * tol, 0.5), on_edge = flat_at(1 + tol, 0.5);
  EXPECT_EQ(set.either_outside(&outside), 1);
  // The tolerance itself still belongs to the square; a point is outside only beyond it.
  EXPECT_EQ(set.either_outside(&on_edge), 0);
  // Within the merge radius of a listed start point it is not outside.
  Conic2 known = flat_at(1.0, 0.5);
  ASSERT_NE(set.add_point(&known, 0.01), nullptr);
  EXPECT_EQ(set.either_outside(&outside), 0);
  // This point is 0.02 from the listed one, more than the merge radius 0.01, so the exemption no
  // longer applies.
  Conic2 farther = flat_at(1.02, 0.5);
  EXPECT_EQ(set.either_outside(&farther), 1);
  Conic2 at_tol = flat_at(tol, 0.5), inside = flat_at(2 * tol, 1 - 2 * tol);
  // The strict test excludes a margin of the tolerance along the edges, and u alone at that margin
  // is enough to fail.
  EXPECT_EQ(set.both_strictly_inside(&at_tol), 0);
  EXPECT_EQ(set.both_strictly_inside(&inside), 1);
}

TEST(FoundPointSetTest, BoxContainsWrapsPeriodicCoordinates) {
  const ParamBox box(Interval(0.0, 0.2), Interval(0.0, 1.0));
  ListOnlySet periodic;
  periodic.periodicity = FOUND_POINT_PERIODIC_U;
  Param2 q(1.1, 0.5);
  // A hit through wrapping also rewrites the caller's point, here from 1.1 to 0.1, so later code
  // sees the coordinate that lies in the box.
  EXPECT_EQ(periodic.box_contains(&q, &box), 1);
  EXPECT_NEAR(q.u, 0.1, 1e-15);
  EXPECT_EQ(q.v, 0.5);
  Param2 inside(0.1, 0.5);
  EXPECT_EQ(periodic.box_contains(&inside, &box), 1);
  EXPECT_EQ(inside.u, 0.1);
  Param2 below(-0.9, 0.5);
  EXPECT_EQ(periodic.box_contains(&below, &box), 1);
  EXPECT_NEAR(below.u, 0.1, 1e-15);
  Param2 missed(0.5, 0.5);
  EXPECT_EQ(periodic.box_contains(&missed, &box), 0);
  ListOnlySet plain;
  Param2 r(1.1, 0.5);
  EXPECT_EQ(plain.box_contains(&r, &box), 0);
  EXPECT_EQ(r.u, 1.1);
  // The box bounds are widened by the tolerance: u is half of it past 0.2, and v sits exactly on
  // its upper bound.
  Param2 edge(0.2 + g_direction_tolerance / 2, 1.0);
  EXPECT_EQ(plain.box_contains(&edge, &box), 1);
}

TEST(FoundPointSetTest, SamePointComparesOriginsStrictly) {
  const double tol = g_direction_tolerance;
  ListOnlySet set;
  // Flat conics vanish everywhere, so the conics cannot tell these points apart and the answers
  // rest on the origins. A gap of exactly the tolerance already separates two points here, unlike
  // in the outside test.
  const Conic2 a = flat_at(0.5, 0.5), near = flat_at(0.5 + tol / 2, 0.5 - tol / 2), at_tol = flat_at(0.5, 0.5 + tol),
               apart = flat_at(0.5 + 2 * tol, 0.5);
  EXPECT_EQ(set.same_point(&a, &a), 1);
  EXPECT_EQ(set.same_point(&a, &near), 1);
  EXPECT_EQ(set.same_point(&a, &at_tol), 0);
  EXPECT_EQ(set.same_point(&apart, &a), 0);
}

TEST(FoundPointSetTest, WrapNormalisedParam) {
  const struct {
    double t, low, high;
    int answer;
    double moved;
  } cases[] = {
      {1.1, 0.0, 0.2, 1, 0.1}, {2.5, 0.0, 0.2, 0, -0.5}, {-0.9, 0.0, 0.2, 1, 0.1},
      {0.5, 0.0, 0.2, 0, -0.5}, {0.1, 0.0, 0.2, 1, 0.1}, {-0.5, 0.0, 0.2, 0, 0.5},
  };
  // A value above the range moves down by whole periods until it is no longer above, and one below
  // moves up likewise. So 2.5 passes 1.5 and 0.5 and ends at -0.5, which misses [0, 0.2]. The
  // moved value is written back on a miss too.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.t);
    double t = c.t;
    EXPECT_EQ(wrap_normalised_param(&t, c.low, c.high), c.answer);
    EXPECT_NEAR(t, c.moved, 1e-15);
  }
}

TEST(FoundPointSetTest, ListEditingAndClearing) {
  ListOnlySet set;
  for (int i = 0; i < 3; ++i) {
    // The constant 1 without any gradient keeps the conic from vanishing anywhere, so no point is
    // refused as a copy of an earlier one and all three are filed.
    Conic2 p(1, 0, 0, 0, 0, 0, Param2(0.1 + 0.2 * i, 0.5), CONIC_KIND_UNCLASSIFIED);  // on no conic
    ASSERT_NE(set.add_isolated_point(&p, 0.0), nullptr);
  }
  // Newest first: 0.5, 0.3, 0.1.
  FoundPointNode *taken = set.unlink_after(set.isolated_points, set.isolated_points);
  // The node after the given one comes back detached, and the caller then owns it and must delete
  // it.
  EXPECT_NEAR(taken->point->origin.u, 0.3, 1e-15);
  EXPECT_EQ(taken->next, nullptr);
  delete taken;
  // A null predecessor stands for the head, so this removes 0.5 and leaves 0.1.
  set.delete_after(set.isolated_points, nullptr);
  ASSERT_EQ(length(set.isolated_points), 1);
  EXPECT_NEAR(set.isolated_points->point->origin.u, 0.1, 1e-15);

  // Arcs are unlinked in the same way.
  for (double u : {0.1, 0.5, 0.9}) {
    // The three arcs have the same second-order terms and so equal sort keys. Equal keys keep the
    // older arc first, which gives the order 0.1, 0.5, 0.9 that the deletions below rely on.
    Conic2 arc_point(0, 0, 0, 1, 0, -1, Param2(u, 0.2), CONIC_KIND_UNCLASSIFIED);
    ASSERT_NE(set.add_conic(&arc_point, g_unset_double), nullptr);
  }
  set.delete_arc_after(set.arcs);  // the second of the three
  set.delete_arc_after(nullptr);   // the first
  ASSERT_NE(set.arcs, nullptr);
  EXPECT_EQ(set.arcs->next, nullptr);
  EXPECT_EQ(set.arcs->point->origin.u, 0.9);

  Conic2 start = flat_at(0.9, 0.9);
  set.add_point(&start, g_unset_double);
  set.add_forward_start(&start, g_unset_double);
  set.add_conic(&start, g_unset_double);
  set.push_chain();
  // A count equal to the limit already counts as reached.
  set.trouble_count = FOUND_POINT_TROUBLE_LIMIT;
  EXPECT_EQ(set.trouble_limit_reached(), 1);
  set.clear();
  EXPECT_EQ(set.start_points, nullptr);
  EXPECT_EQ(set.forward_starts, nullptr);
  EXPECT_EQ(set.isolated_points, nullptr);
  EXPECT_EQ(set.arcs, nullptr);
  EXPECT_EQ(set.chains, nullptr);
  EXPECT_EQ(set.trouble_count, 0);
  EXPECT_EQ(set.trouble_limit_reached(), 0);
}

TEST(FoundPointSetTest, BaseFormsOfTheProblemOperations) {
  ListOnlySet set;
  set.periodicity = FOUND_POINT_PERIODIC_BOTH;
  EXPECT_EQ(set.next_start_point(), 0);
  // Starts nonzero so that the 0 checked below must have been written by the call.
  int limited = 7;
  EXPECT_EQ(set.step_length(nullptr, &limited), 0.0);
  EXPECT_EQ(limited, 0);
  EXPECT_EQ(set.step_ratio(nullptr), g_unset_double);
  const Conic2 p = flat_at(0.25, 0.75);
  // The length 2 is deliberate: the marched point is expected to hold the unit direction, with dv
  // = 1.
  const ParamDir2 d(0.0, 2.0);
  MarchedPoint *m = set.make_marched_point(&p, &d, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->param.u, 0.25);
  EXPECT_EQ(m->param.v, 0.75);
  EXPECT_EQ(m->direction.dv, 1.0);
  EXPECT_EQ(m->next, nullptr);
  delete m;
  // Starting a trace adds a chain that has no points yet.
  set.begin_trace();
  ASSERT_NE(set.chains, nullptr);
  EXPECT_EQ(set.chains->first, nullptr);
  // A copied set keeps only the periodicity.
  set.trouble_count = 3;
  Conic2 q = flat_at(0.5, 0.5);
  set.add_point(&q, g_unset_double);
  // The source holds a chain, a start point and a count of 3 at this moment. The copy starts with
  // empty lists, so the two sets do not share nodes that each would delete.
  const ListOnlySet copy(set);
  EXPECT_EQ(copy.periodicity, FOUND_POINT_PERIODIC_BOTH);
  EXPECT_EQ(copy.start_points, nullptr);
  EXPECT_EQ(copy.chains, nullptr);
  EXPECT_EQ(copy.trouble_count, 0);
  EXPECT_EQ(copy.patient, 1);
}

}  // namespace
