/*
 * Checks the parameter-plane geometry behind trimming loops against small figures whose answers
 * can be worked out by hand. Loops come from the fixture's ring helper, go through the call under
 * test and are released by the test that made them. Winding writes its verdict into the loop's
 * flags, simplification edits the node ring in place and orienting settles the direction flags of
 * a whole list, so these calls leave the loop changed for the next one. Clipping and the box test
 * work on bare nodes or numbers. Tolerances are global, so changing them calls for restoring them.
 */
#include <cmath>

#include "faceter_domain_fixture.h"

namespace {

using FacetLoopGeometryTest = FaceterDomainTest;

TEST_F(FacetLoopGeometryTest, WindingOfSquaresSpikesAndDegenerateLoops) {
  struct Case {
    const char *name;
    std::initializer_list<ParamItem> points;
    uint32_t pattern;  // the orientation bits expected
    int kept;          // nodes left after simplification (0: degenerate)
  };
  // The spike runs out to (2, 0) and back to (1, 0); dropping the tip and one of the two meeting
  // nodes takes six nodes to four. The L has a corner at (1, 1) that turns the other way, so
  // winding cannot be judged from a single corner, and none of its six nodes is redundant.
  const Case cases[] = {
      {"counter-clockwise square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, FACET_LOOP_CCW_PATTERN, 4},
      {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, FACET_LOOP_CW_PATTERN, 4},
      {"square with a spike", {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {1, 1}, {0, 1}}, FACET_LOOP_CCW_PATTERN, 4},
      {"non-convex L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, FACET_LOOP_CCW_PATTERN, 6},
      {"collinear points", {{0, 0}, {1, 0}, {2, 0}}, FACET_LOOP_DEGENERATE, 0},
      {"back and forth", {{0, 0}, {1, 0}}, FACET_LOOP_DEGENERATE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The point buffer would refuse the spike's repeated node only next to the first or last.
    FacetLoop *loop = ring(c.points, FACET_LOOP_CLOSED);
    ASSERT_NE(loop, nullptr);
    // Winding is taken before simplification, so it has to give the right answer with the spike
    // still in the ring.
    const uint32_t pattern = fct_loop_winding(loop);
    if (c.kept == 0) {
      EXPECT_EQ(loop->flags & 0x7FFu & ~FACET_LOOP_CLOSED, FACET_LOOP_DEGENERATE);
    } else {
      EXPECT_EQ(pattern, c.pattern);
      // The winding must also be stored in the loop. The closed bit is part of the pattern but
      // outside the mask on the left, so it is taken out before comparing.
      EXPECT_EQ(loop->flags & (FACET_LOOP_CCW | FACET_LOOP_CW | FACET_LOOP_MATERIAL),
                c.pattern & ~FACET_LOOP_CLOSED);
    }
    int kept = 0;
    double sum = 0;
    const int changed = fct_loop_simplify(loop, nullptr, nullptr, &kept, &sum);
    if (c.kept == 0) {
      EXPECT_EQ(changed, 1);
    } else {
      EXPECT_EQ(static_cast<int>(nodes_of(loop).size()), c.kept);
    }
    fct_loop_nodes_release(&loop, 1, nullptr);
  }
}

TEST_F(FacetLoopGeometryTest, SpikeAndItsMeetingNodesAreRemoved) {
  FacetLoop *loop = ring({{0, 0}, {1, 0}, {2, 0}, {1, 0}, {1, 1}, {0, 1}}, FACET_LOOP_CLOSED);
  EXPECT_EQ(fct_loop_simplify(loop, nullptr, nullptr, nullptr, nullptr), 1);
  const std::vector<ParamItem> nodes = nodes_of(loop);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_DOUBLE_EQ(signed_area(nodes), 1.0);
  // The spike's tip is the only point beyond u = 1, so this bound proves that the tip went and not
  // a corner of the square.
  for (const ParamItem &p : nodes) EXPECT_LE(p.u, 1.0);
  fct_loop_nodes_release(&loop, 1, nullptr);
}

TEST_F(FacetLoopGeometryTest, SegmentClipping) {
  const FacetParamBox unit{0, 1, 0, 1};
  struct Case {
    const char *name;
    ParamItem a, b;
    int meets;
    double t0, t1;
  };
  // t0 and t1 are fractions of the way from a to b. From u = -1 to u = 2 the length is 3, so the
  // box is entered at u = 0 after 1/3 and left at u = 1 after 2/3. A segment lying on a side
  // counts only with the box on its left, so direction matters: going up the high-u side meets,
  // going down does not. A segment of no length never meets, even inside.
  const Case cases[] = {
      {"through the box", {-1, 0.5}, {2, 0.5}, 1, 1.0 / 3.0, 2.0 / 3.0},
      {"above the box", {0, 2}, {1, 2}, 0, 0, 0},
      {"along the high-u side, box on the left", {1, 0}, {1, 1}, 1, 0.0, 1.0},
      {"along the high-u side, box on the right", {1, 1}, {1, 0}, 0, 0, 0},
      {"diagonal from outside", {-1, -1}, {2, 2}, 1, 1.0 / 3.0, 2.0 / 3.0},
      {"a point", {0.5, 0.5}, {0.5, 0.5}, 0, 0, 0},
      {"past a corner", {1.5, 0}, {2, 0.5}, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoopNode a{c.a.u, c.a.v, nullptr, nullptr}, b{c.b.u, c.b.v, nullptr, nullptr};
    double t0 = -1, t1 = -1;
    int touch = 0;
    EXPECT_EQ(fct_clip_segment(&a, &b, unit, &t0, &t1, &touch), c.meets);
    if (c.meets) {
      EXPECT_NEAR(t0, c.t0, 1e-12);
      EXPECT_NEAR(t1, c.t1, 1e-12);
    }
  }
  // A segment touching a corner meets it only when touches are asked for.
  FacetLoopNode a{1, 2, nullptr, nullptr}, b{2, 1, nullptr, nullptr};
  double t0, t1;
  int touch = 0;
  // This segment lies on u + v = 2 and reaches the corner (1, 1) halfway along, hence the t0 of
  // 0.5.
  FacetLoopNode c{0, 2, nullptr, nullptr}, d{2, 0, nullptr, nullptr};
  EXPECT_EQ(fct_clip_segment(&a, &b, unit, &t0, &t1, &touch), 0);
  touch = 1;
  EXPECT_EQ(fct_clip_segment(&c, &d, unit, &t0, &t1, &touch), 1);
  EXPECT_EQ(touch, 1);
  EXPECT_NEAR(t0, 0.5, 1e-12);
}

TEST_F(FacetLoopGeometryTest, PointInLoop) {
  FacetLoop *square = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  FacetLoop *diamond = ring({{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}});
  FacetLoop *comb = ring({{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  struct Case {
    const char *name;
    FacetLoop *loop;
    ParamItem p;
    int in3;  // 0 inside, 1 on, 2 outside
    int in;   // the strict test: a low-v side counts in, by the half-open crossing rule
  };
  // Several points are level with corners, where a crossing count can go wrong by taking a shared
  // corner twice. The diamond's centre lies between its corners at v = 0.5, and the line through
  // (2.5, 1) runs along the comb's notch floor. The strict test is not symmetric: the bottom side
  // counts in, the side at u = 1 does not.
  const Case cases[] = {
      {"square centre", square, {0.5, 0.5}, 0, 1},
      {"square side", square, {1, 0.5}, 1, 0},
      {"right of the square", square, {2, 0.5}, 2, 0},
      {"square corner", square, {0, 0}, 1, 0},
      {"bottom side", square, {0.5, 0}, 1, 1},
      {"diamond centre, level with two corners", diamond, {0.5, 0.5}, 0, 1},
      {"left of the diamond's corner", diamond, {-1, 0.5}, 2, 0},
      {"comb notch", comb, {1.5, 1.5}, 2, 0},
      {"comb tooth", comb, {0.5, 1.5}, 0, 1},
      {"comb base, level with the notch floor", comb, {2.5, 1}, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fct_point_in_loop3(c.p.u, c.p.v, c.loop), c.in3);
    EXPECT_EQ(fct_point_in_loop(c.p.u, c.p.v, c.loop), c.in);
  }
  for (FacetLoop *l : {square, diamond, comb}) fct_loop_nodes_release(&l, 1, nullptr);
}

TEST_F(FacetLoopGeometryTest, OrientationByNesting) {
  struct Case {
    const char *name;
    bool outer_ccw, inner_ccw, with_outer;
    uint32_t outer, inner;
    int reversed;
  };
  // The inner loop must end up opposite to the outer one, whatever it was given as, and reversed
  // tells that the outermost loop is clockwise. A clockwise loop with nothing around it keeps its
  // direction and sets reversed.
  const Case cases[] = {
      {"both counter-clockwise", true, true, true, FACET_LOOP_CCW, FACET_LOOP_CW, 0},
      {"both clockwise", false, false, true, FACET_LOOP_CW, FACET_LOOP_CCW, 1},
      {"a hole alone", false, false, false, 0, FACET_LOOP_CW, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *inner =
        c.inner_ccw ? ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}}) : ring({{1, 1}, {1, 2}, {2, 2}, {2, 1}});
    FacetLoop *list = inner;
    if (c.with_outer) {
      list = c.outer_ccw ? ring({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, FACET_LOOP_CLOSED | FACET_LOOP_FACE, inner)
                         : ring({{0, 0}, {0, 3}, {3, 3}, {3, 0}}, FACET_LOOP_CLOSED | FACET_LOOP_FACE, inner);
    }
    int reversed = -1;
    ASSERT_EQ(fct_loops_orient(list, &reversed), 1);
    EXPECT_EQ(reversed, c.reversed);
    if (c.with_outer) {
      EXPECT_EQ(list->flags & (FACET_LOOP_CCW | FACET_LOOP_CW), c.outer);
    }
    EXPECT_EQ(inner->flags & (FACET_LOOP_CCW | FACET_LOOP_CW), c.inner);
    EXPECT_EQ(fct_loop_depth(inner, list), c.with_outer ? 1 : 0);
    fct_loop_nodes_release(&list, 1, nullptr);
  }
  // Starting from 0 shows that an empty list also writes its answer, which is 1.
  int reversed = 0;
  EXPECT_EQ(fct_loops_orient(nullptr, &reversed), 1);
  EXPECT_EQ(reversed, 1);
}

TEST_F(FacetLoopGeometryTest, TolerancesHaveAFloor) {
  double saved[3];
  fct_get_tolerances(saved);
  // Zero and negative values are raised to the floor, while 1e-3 passes unchanged. The checks use
  // EXPECT, so a failure still reaches the restoring call at the end.
  fct_set_tolerances(0.0, -1.0, 1e-3);
  double now[3];
  fct_get_tolerances(now);
  EXPECT_EQ(now[0], k_fct_tol_floor);
  EXPECT_EQ(now[1], k_fct_tol_floor);
  EXPECT_EQ(now[2], 1e-3);
  fct_set_tolerances(saved[0], saved[1], saved[2]);
}

TEST_F(FacetLoopGeometryTest, BoxSides) {
  const FacetParamBox unit{0, 1, 0, 1};
  int on = 0, out = 0;
  EXPECT_EQ(fct_point_box_sides(0, 0, unit, &on, &out), 1);
  EXPECT_EQ(on, FACET_SIDE_LOW_U | FACET_SIDE_LOW_V);
  EXPECT_EQ(fct_point_box_sides(0.5, 0.5, unit, &on, &out), 0);
  EXPECT_EQ(on | out, 0);
  // The point is on the line of the high-u side but above the box, so it gets one bit in each
  // mask. The result is 0, because lying on a side's line is not enough when the point is outside.
  EXPECT_EQ(fct_point_box_sides(1, 2, unit, &on, &out), 0);
  EXPECT_EQ(on, FACET_SIDE_HIGH_U);
  EXPECT_EQ(out, FACET_SIDE_HIGH_V);
}

}  // namespace
