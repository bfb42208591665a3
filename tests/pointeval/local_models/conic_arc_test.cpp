#include "pointeval/local_models/conic_arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/pointeval/local_models/analytic_owner.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/evaluation/unset_value.h"

namespace {

// The crossing x^2 / 2 - k y^2 / 2 = 0 about the origin (branches at the angle atan(1/sqrt(k))
// from the v axis), plus a gradient g along u.
Conic2 crossing(double u, double v, double k, double g) {
  return Conic2(0, g, 0, 1, 0, -k, Param2(u, v), CONIC_KIND_UNCLASSIFIED);
}

Conic2 flat_at(double u, double v) { return Conic2(0, 0, 0, 0, 0, 0, Param2(u, v), CONIC_KIND_UNCLASSIFIED); }

int arc_count(const FoundPointSet &set) {
  int count = 0;
  for (const ConicArc *a = set.arcs; a != nullptr; a = a->next_arc()) ++count;
  return count;
}

TEST(ConicArcTest, SameCrossingTwiceReturnsTheFirstArc) {
  const double near = g_direction_tolerance / 2;
  const struct {
    const char *name;
    double first_radius, second_radius, second_gradient;
    double expected_gradient;
  } cases[] = {
      {"smaller gradient replaces", g_unset_double, g_unset_double, 1e-4, 1e-4},
      {"larger gradient keeps", g_unset_double, g_unset_double, 1e-2, 1e-3},
      {"a radius on the second replaces", g_unset_double, 0.01, 1e-2, 1e-2},
      {"a radius on the arc keeps", 0.01, g_unset_double, 1e-4, 1e-3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ListOnlySet set;
    Conic2 first = crossing(0.5, 0.5, 1, 1e-3);
    ConicArc *arc = set.add_conic(&first, c.first_radius);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->kind, ARC_KIND_CROSSING);
    Conic2 second = crossing(0.5 + near, 0.5, 1, c.second_gradient);
    EXPECT_EQ(set.add_conic(&second, c.second_radius), arc);
    EXPECT_EQ(arc_count(set), 1);
    EXPECT_EQ(arc->point->c1, c.expected_gradient);
  }
}

TEST(ConicArcTest, NearPointLikePointsMergeIntoOneArc) {
  ListOnlySet set;
  Conic2 first = flat_at(0.5, 0.5);
  ConicArc *arc = set.add_conic(&first, g_unset_double);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->kind, ARC_KIND_POINT_LIKE);
  EXPECT_EQ(arc->first_direction.du, 0.0);
  EXPECT_EQ(arc->second_direction.dv, 0.0);
  // Farther apart than the origins' tolerance, within the two axis extents.
  Conic2 second = flat_at(0.5 + g_conic_tolerance, 0.5);
  EXPECT_EQ(set.add_conic(&second, g_unset_double), arc);
  EXPECT_EQ(arc->kind, ARC_KIND_POINT_LIKE);
  // An ordinary crossing that coincides with it is merged as point-like too.
  Conic2 third = crossing(0.5, 0.5 + g_conic_tolerance, 1, 0);
  EXPECT_EQ(set.add_conic(&third, g_unset_double), arc);
  EXPECT_EQ(arc->kind, ARC_KIND_POINT_LIKE);
  EXPECT_EQ(arc_count(set), 1);
  // Beyond the extents: a second arc.
  Conic2 far = flat_at(0.5, 0.6);
  EXPECT_NE(set.add_conic(&far, g_unset_double), arc);
  EXPECT_EQ(arc_count(set), 2);
}

TEST(ConicArcTest, CrossingsAtALargeAngleLookBetweenThem) {
  // Two coinciding crossings whose branches meet at more than 60 degrees: the point between them
  // decides. A point-like middle makes one point-like arc there; a regular one, two arcs.
  for (const bool flat_middle : {true, false}) {
    SCOPED_TRACE(flat_middle ? "point-like middle" : "regular middle");
    AnalyticOwner owner([flat_middle](double, double) {
      return flat_middle ? AnalyticDerivatives{0, 0, 0, 0, 0, 0} : AnalyticDerivatives{0, 0, 0, 1, 0, -1};
    });
    Conic2 first = crossing(0.5, 0.5, 4, 0);  // branches at about 27 degrees from u
    ConicArc *arc = owner.add_conic(&first, g_unset_double);
    ASSERT_NE(arc, nullptr);
    Conic2 second(0, 0, 0, 0, 1, 0, Param2(0.5 + 1e-5, 0.5), CONIC_KIND_UNCLASSIFIED);  // branches along the axes
    ConicArc *filed = owner.add_conic(&second, g_unset_double);
    if (flat_middle) {
      EXPECT_EQ(filed, arc);
      EXPECT_EQ(arc->kind, ARC_KIND_POINT_LIKE);
      EXPECT_TRUE(arc->point->is_point_like());
      EXPECT_NEAR(arc->point->origin.u, 0.5 + 0.5e-5, 1e-15);
      EXPECT_EQ(arc_count(owner), 1);
    } else {
      EXPECT_NE(filed, arc);
      EXPECT_EQ(arc->kind, ARC_KIND_CROSSING);
      EXPECT_EQ(second.c4, 1.0);  // given back its own values
      EXPECT_EQ(second.origin.u, 0.5 + 1e-5);
      EXPECT_EQ(arc_count(owner), 2);
    }
  }
}

TEST(ConicArcTest, MovingAttachmentsFollowsTheDirections) {
  MarchedChain a, b, c;
  const struct {
    const char *name;
    ParamVec2 to_first, to_second;
    int slot_of_0, slot_of_1;
  } cases[] = {
      {"same directions", {1, 0}, {0, 1}, 0, 1},
      {"both opposite", {-1, 0}, {0, -1}, 2, 3},
      {"first opposite", {-1, 0}, {0, 1}, 2, 1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    ListOnlySet set;
    ConicArc from(new Conic2(crossing(0.5, 0.5, 1, 0)), g_unset_double);
    ConicArc to(new Conic2(crossing(0.5, 0.5, 1, 0)), g_unset_double);
    from.first_direction = ParamVec2(1, 0);
    from.second_direction = ParamVec2(0, 1);
    to.first_direction = k.to_first;
    to.second_direction = k.to_second;
    from.set_slot(0, &a);
    from.set_slot(1, &b);
    from.set_slot(2, g_arc_slot_boundary);  // a mark is not a chain: not moved
    set.move_attachments(&from, &to);
    EXPECT_EQ(to.slots[k.slot_of_0], &a);
    EXPECT_EQ(to.slots[k.slot_of_1], &b);
    int filled = 0;
    for (MarchedChain *s : to.slots) filled += s != nullptr;
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(from.kind, ARC_KIND_FINISHED);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(from.slots[i], g_arc_slot_closed);
  }
  // Into a point-like arc: by parity, and the target stays point-like.
  ListOnlySet set;
  ConicArc from(new Conic2(crossing(0.5, 0.5, 1, 0)), g_unset_double);
  ConicArc to(new Conic2(flat_at(0.5, 0.5)), g_unset_double);
  to.set_slot(0, &c);
  from.set_slot(2, &a);
  from.set_slot(3, &b);
  set.move_attachments(&from, &to);
  EXPECT_EQ(to.kind, ARC_KIND_POINT_LIKE);
  EXPECT_EQ(to.slots[2], &a);
  EXPECT_EQ(to.slots[1], &b);
}

TEST(ConicArcTest, AttachGrowsBySlotPairs) {
  MarchedChain chains[6];
  ConicArc arc(new Conic2(crossing(0.5, 0.5, 1, 0)), g_unset_double);
  ASSERT_EQ(arc.slots.size(), 4u);
  arc.attach(0, &chains[0]);
  arc.attach(0, &chains[1]);
  arc.attach(1, &chains[2]);
  EXPECT_EQ(arc.slots[0], &chains[0]);
  EXPECT_EQ(arc.slots[2], &chains[1]);
  EXPECT_EQ(arc.slots[1], &chains[2]);
  arc.attach(0, &chains[3]);  // both even slots taken
  ASSERT_EQ(arc.slots.size(), 6u);
  EXPECT_EQ(arc.slots[4], &chains[3]);
  EXPECT_EQ(arc.slots[5], nullptr);
  arc.attach(1, &chains[4]);
  arc.attach(1, &chains[5]);
  EXPECT_EQ(arc.slots[3], &chains[4]);
  EXPECT_EQ(arc.slots[5], &chains[5]);
  // Branch directions of the slots.
  EXPECT_EQ(arc.branch_direction(2).du, -arc.first_direction.du);
  EXPECT_EQ(arc.branch_direction(3).dv, -arc.second_direction.dv);
  EXPECT_EQ(arc.branch_direction(5).dv, -arc.second_direction.dv);
  // set_slot beyond the slots grows them, keeping parity meaningful.
  arc.set_slot(7, &chains[0]);
  EXPECT_EQ(arc.slots.size(), 8u);
}

TEST(ConicArcTest, ResetFromKeepsTheOrientation) {
  ConicArc arc(new Conic2(crossing(0.5, 0.5, 4, 0)), g_unset_double);
  // The tracer turned the first direction round; a new point with the same branches keeps that.
  const ParamVec2 turned(-arc.first_direction.du, -arc.first_direction.dv), second = arc.second_direction;
  arc.first_direction = turned;
  const Conic2 moved = crossing(0.5, 0.5 + 1e-6, 4, 1e-3);
  arc.reset_from(&moved, 0.02);
  EXPECT_EQ(arc.merge_radius, 0.02);
  EXPECT_EQ(arc.point->c1, 1e-3);
  EXPECT_EQ(arc.point->origin.v, 0.5 + 1e-6);
  EXPECT_NEAR(param_vec2_dot(arc.first_direction, turned), 1.0, 1e-12);
  EXPECT_NEAR(param_vec2_dot(arc.second_direction, second), 1.0, 1e-12);
  // A point-like arc keeps its zero directions.
  ConicArc flat(new Conic2(flat_at(0.5, 0.5)), g_unset_double);
  flat.reset_from(&moved, g_unset_double);
  EXPECT_EQ(flat.first_direction.du, 0.0);
  EXPECT_EQ(flat.second_direction.dv, 0.0);
}

TEST(ConicArcTest, ArcListStaysSortedByKey) {
  ListOnlySet set;
  // k = 1: perpendicular branches (key 0); k = 4: key -0.6; k = 100: key about -0.98.
  const struct {
    double u, k;
  } filed[] = {{0.2, 4}, {0.4, 100}, {0.6, 1}, {0.8, 4}};
  for (const auto &f : filed) {
    Conic2 p = crossing(f.u, 0.5, f.k, 0);
    ASSERT_NE(set.add_conic(&p, g_unset_double), nullptr);
  }
  Conic2 flat = flat_at(0.5, 0.9);
  set.add_conic(&flat, g_unset_double);
  std::vector<double> keys, us;
  for (const ConicArc *a = set.arcs; a != nullptr; a = a->next_arc()) {
    keys.push_back(a->sort_key());
    us.push_back(a->point->origin.u);
  }
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0], 1.0);  // no second order: first
  EXPECT_NEAR(keys[1], 0.0, 1e-15);
  EXPECT_NEAR(keys[2], -0.6, 1e-12);
  EXPECT_NEAR(keys[3], -0.6, 1e-12);
  EXPECT_NEAR(keys[4], -99.0 / 101.0, 1e-12);
  // An equal key keeps the older arc first.
  EXPECT_EQ(us[2], 0.2);
  EXPECT_EQ(us[3], 0.8);
}

TEST(ConicArcTest, CoincidenceTests) {
  const Conic2 a = crossing(0.5, 0.5, 1, 0);  // extent sqrt(res / A) = sqrt(2e-8)
  const double extent = std::sqrt(g_resolution / 0.5);
  const Conic2 close = crossing(0.5 + 1.5 * extent, 0.5, 1, 0), apart = crossing(0.5 + 3 * extent, 0.5, 1, 0);
  EXPECT_EQ(arcs_coincide(&a, &close), 1);
  EXPECT_EQ(arcs_coincide(&a, &apart), 0);
  EXPECT_EQ(origin_within_extent(&a, &close), 0);
  const Conic2 inside = crossing(0.5 + extent / 2, 0.5, 1, 0);
  EXPECT_EQ(origin_within_extent(&a, &inside), 1);
  // Beyond the fixed reach nothing coincides, however wide the extents.
  const Conic2 wide(1, 0, 0, 2, 0, 2, Param2(0.5, 0.5), CONIC_KIND_UNCLASSIFIED);  // extent about 1
  const Conic2 wide_far(1, 0, 0, 2, 0, 2, Param2(0.6, 0.5), CONIC_KIND_UNCLASSIFIED);
  EXPECT_EQ(arcs_coincide(&wide, &wide_far), 0);
  EXPECT_EQ(origin_within_extent(&wide, &wide_far), 1);
}

TEST(ConicArcTest, MergeArcsFindsTheCommonSingularPoint) {
  // f = (u - 1/2)^2 + (v - 1/2)^2: an isolated elliptic singular point at the centre.
  AnalyticOwner owner([](double u, double v) {
    return AnalyticDerivatives{(u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5), 2 * (u - 0.5), 2 * (v - 0.5), 2, 0, 2};
  });
  Conic2 *left = owner.point_at(Param2(0.47, 0.5))->clone();
  Conic2 *right = owner.point_at(Param2(0.53, 0.5))->clone();
  ConicArc *a = owner.add_conic(left, g_unset_double);
  ConicArc *b = owner.add_conic(right, g_unset_double);
  delete left;
  delete right;
  ASSERT_NE(a, b);
  MarchedChain leaving;
  a->set_slot(0, &leaving);
  ConicArc *merged = owner.merge_arcs(a, b);
  // The centre coincides with both arcs by their extents: the arc of the smaller gradient takes
  // the centre's values and the other's attachments.
  ASSERT_NE(merged, nullptr);
  EXPECT_NEAR(merged->point->origin.u, 0.5, 1e-9);
  EXPECT_NEAR(merged->point->origin.v, 0.5, 1e-9);
  EXPECT_EQ(arc_count(owner), 2);
  EXPECT_EQ((merged == a ? b : a)->kind, ARC_KIND_FINISHED);
  EXPECT_NE(merged->kind, ARC_KIND_FINISHED);
  bool holds = false;
  for (MarchedChain *s : merged->slots) holds |= s == &leaving;
  EXPECT_TRUE(holds);
  // A crossing between them (f = (u - 1/2)(v - 1/2)): filed as a third arc, which takes both.
  AnalyticOwner lines([](double u, double v) { return AnalyticDerivatives{(u - 0.5) * (v - 0.5), v - 0.5, u - 0.5, 0, 1, 0}; });
  Conic2 *low = lines.point_at(Param2(0.46, 0.46))->clone();
  Conic2 *high = lines.point_at(Param2(0.54, 0.54))->clone();
  ConicArc *e = lines.add_conic(low, g_unset_double), *f = lines.add_conic(high, g_unset_double);
  delete low;
  delete high;
  MarchedChain arriving;
  f->set_slot(1, &arriving);
  ConicArc *centre = lines.merge_arcs(e, f);
  ASSERT_NE(centre, nullptr);
  EXPECT_NE(centre, e);
  EXPECT_NE(centre, f);
  EXPECT_EQ(arc_count(lines), 3);
  EXPECT_EQ(centre->kind, ARC_KIND_CROSSING);
  EXPECT_NEAR(centre->point->origin.u, 0.5, 1e-12);
  EXPECT_NEAR(centre->point->origin.v, 0.5, 1e-12);
  EXPECT_EQ(e->kind, ARC_KIND_FINISHED);
  EXPECT_EQ(f->kind, ARC_KIND_FINISHED);
  bool arrived = false;
  for (MarchedChain *slot : centre->slots) arrived |= slot == &arriving;
  EXPECT_TRUE(arrived);

  // An arc with a merge radius takes the other's attachments without a search.
  Conic2 p = crossing(0.2, 0.2, 1, 0), q = crossing(0.25, 0.2, 1, 0);
  ConicArc *c = owner.add_conic(&p, 0.01), *d = owner.add_conic(&q, g_unset_double);
  const int before = owner.evaluations;
  EXPECT_EQ(owner.merge_arcs(d, c), c);
  EXPECT_EQ(owner.evaluations, before);
  EXPECT_EQ(d->kind, ARC_KIND_FINISHED);
}

}  // namespace
