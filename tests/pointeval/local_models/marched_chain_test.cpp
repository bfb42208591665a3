/*
 * Exercises chains of marched parameter points as linked lists and as filters that remove found
 * points and arcs lying on a curve already traced. A set keeps its chains newest first and extends
 * the newest one at either end. The filters rest on chain_piece_passes_point, which tests one
 * piece between neighbouring points; the set applies the idea along a chain, allowing for periodic
 * coordinates and using its cos_max_turn, which must be set beforehand. Arcs are refused in the
 * same way, but only by chains whose tangency flag is set.
 */
#include "pointeval/local_models/marched_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/pointeval/local_models/analytic_owner.h"
#include "pointeval/local_models/conic_arc.h"
#include "pointeval/evaluation/unset_value.h"

namespace {

// Nodes are made with new and a null link; the chain operations then set next when they take the
// node in.
MarchedPoint *point_at(double u, double v, double du = 1, double dv = 0) {
  return new MarchedPoint{Param2(u, v), ParamDir2(du, dv), nullptr};
}

int length(const MarchedChain &chain) {
  int count = 0;
  for (const MarchedPoint *p = chain.first; p != nullptr; p = p->next) ++count;
  return count;
}

TEST(MarchedChainTest, ListOperations) {
  MarchedChain chain;
  MarchedPoint *a = chain.push_front(point_at(0.1, 0));
  EXPECT_EQ(chain.first, a);
  EXPECT_EQ(chain.last, a);
  MarchedPoint *b = point_at(0.2, 0);
  chain.replace_head(b);  // one point: first and last replaced
  EXPECT_EQ(chain.first, b);
  EXPECT_EQ(chain.last, b);
  MarchedPoint *c = chain.push_back(point_at(0.4, 0));
  chain.insert_after(b, point_at(0.3, 0));
  chain.push_front(point_at(0.0, 0));
  ASSERT_EQ(length(chain), 4);
  EXPECT_EQ(chain.last, c);
  MarchedPoint *d = point_at(0.5, 0);
  // The old tail 0.4 drops out, so its predecessor 0.3 has to be linked to the new node as well as
  // last being moved. The walk below then reads 0.0, 0.2, 0.3, 0.5.
  chain.replace_tail(d);
  EXPECT_EQ(chain.last, d);
  const double expected[] = {0.0, 0.2, 0.3, 0.5};
  int i = 0;
  for (const MarchedPoint *p = chain.first; p != nullptr; p = p->next) EXPECT_EQ(p->param.u, expected[i++]);

  MarchedChain back;
  MarchedPoint *e = back.push_back(point_at(0.7, 0));
  EXPECT_EQ(back.first, e);
  EXPECT_EQ(back.last, e);
  EXPECT_EQ(e->next, nullptr);
}

TEST(MarchedChainTest, TheSetExtendsItsNewestChain) {
  ListOnlySet set;
  MarchedChain *older = set.push_chain();
  MarchedChain *newer = set.push_chain();
  ASSERT_EQ(set.chains, newer);
  EXPECT_EQ(newer->next, older);
  EXPECT_EQ(newer->tangency, 0);
  // The flag picks the end: 1 appends and 0 puts the point in front. The three calls therefore
  // leave 0.1, 0.2, 0.3 in the newer chain and nothing in the older one.
  set.extend_chain(point_at(0.2, 0), 1);
  set.extend_chain(point_at(0.1, 0), 0);
  set.extend_chain(point_at(0.3, 0), 1);
  EXPECT_EQ(length(*newer), 3);
  EXPECT_EQ(newer->first->param.u, 0.1);
  EXPECT_EQ(newer->last->param.u, 0.3);
  EXPECT_EQ(older->first, nullptr);
}

TEST(MarchedChainTest, SlotMarksAreDistinctChains) {
  EXPECT_NE(g_arc_slot_boundary, nullptr);
  EXPECT_NE(g_arc_slot_closed, nullptr);
  EXPECT_NE(g_arc_slot_boundary, g_arc_slot_closed);
  EXPECT_EQ(g_arc_slot_closed->first, nullptr);
}

TEST(MarchedChainTest, PiecePassesPoint) {
  const MarchedPoint p0{Param2(0.1, 0.5), ParamDir2(1, 0), nullptr};
  const MarchedPoint p1{Param2(0.2, 0.5), ParamDir2(1, 0), nullptr};
  // reach2 is a squared distance, so the reach is 0.1, the length of the piece. Seen from p0,
  // (0.15, 0.505) lies 5.7 degrees off the direction and passes the limit of 10 degrees, (0.15,
  // 0.52) lies 21.8 degrees off and fails, and (0.25, 0.5) is too far, with 0.0225 against 0.01.
  const double c = std::cos(10.0 * std::numbers::pi / 180.0), reach2 = 0.01;
  const struct {
    const char *name;
    Param2 q;
    int expected;
  } cases[] = {
      {"on the piece", {0.15, 0.5}, 1},
      {"at the start", {0.1, 0.5 + g_resolution / 2}, 1},
      {"within the angle", {0.15, 0.505}, 1},
      {"outside the angle", {0.15, 0.52}, 0},
      {"behind the start", {0.05, 0.5}, 0},
      {"beyond the reach", {0.25, 0.5}, 0},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(chain_piece_passes_point(&p0, &p1, reach2, c, k.q), k.expected);
  }
}

// Files a start point without preparing it: add_point would wrap a periodic coordinate before
// the chain sees it.
void push_start(FoundPointSet &set, double u, double v) {
  auto *node = new FoundPointNode(new Conic2(0, 0, 0, 0, 0, 0, Param2(u, v), CONIC_KIND_UNCLASSIFIED), g_unset_double);
  node->next = set.start_points;
  set.start_points = node;
}

// A set with the straight chain (0.1, 0.5), (0.2, 0.5), (0.3, 0.5) along u, turning angle 10 degrees.
struct ChainSet {
  explicit ChainSet(int periodicity) {
    set.periodicity = periodicity;
    set.cos_max_turn = std::cos(10.0 * std::numbers::pi / 180.0);
    chain = set.push_chain();
    for (double u : {0.1, 0.2, 0.3}) chain->push_back(point_at(u, 0.5));
  }
  ListOnlySet set;
  MarchedChain *chain;
};

TEST(MarchedChainTest, DropPointsOnChain) {
  const struct {
    const char *name;
    int periodicity;
    Param2 q;
    bool dropped;
  } cases[] = {
      {"on a marched point", FOUND_POINT_PERIODIC_NONE, {0.2, 0.5}, true},
      {"on a piece", FOUND_POINT_PERIODIC_NONE, {0.15, 0.5}, true},
      {"beside the chain", FOUND_POINT_PERIODIC_NONE, {0.15, 0.52}, false},
      {"one period away, periodic", FOUND_POINT_PERIODIC_U, {1.15, 0.5}, true},
      {"one period below, periodic", FOUND_POINT_PERIODIC_U, {-0.85, 0.5}, true},
      {"one period away, not periodic", FOUND_POINT_PERIODIC_NONE, {1.15, 0.5}, false},
      {"one period away in v only", FOUND_POINT_PERIODIC_V, {1.15, 0.5}, false},
      {"just past the last point", FOUND_POINT_PERIODIC_NONE, {0.3 + 1e-9, 0.5 + 1e-9}, true},
      {"beyond the last point", FOUND_POINT_PERIODIC_NONE, {0.31, 0.5}, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    ChainSet s(k.periodicity);
    push_start(s.set, 0.9, 0.9);  // far from the chain: stays
    // push_start puts nodes in front, so the tested point ends up between the other two. Dropping
    // it has to relink its neighbours without losing either of them.
    push_start(s.set, k.q.u, k.q.v);
    push_start(s.set, 0.6, 0.1);
    s.set.drop_points_on_chain(s.chain, s.set.start_points);
    int count = 0;
    bool found = false;
    for (const FoundPointNode *n = s.set.start_points; n != nullptr; n = n->next, ++count)
      found |= n->point->origin.u == k.q.u && n->point->origin.v == k.q.v;
    EXPECT_EQ(found, !k.dropped);
    EXPECT_EQ(count, k.dropped ? 2 : 3);
  }
  // A chain of one point removes nothing.
  ListOnlySet set;
  set.cos_max_turn = 0.9;
  MarchedChain *single = set.push_chain();
  single->push_back(point_at(0.2, 0.5));
  push_start(set, 0.2, 0.5);
  set.drop_points_on_chain(single, set.start_points);
  EXPECT_NE(set.start_points, nullptr);
}

TEST(MarchedChainTest, NewArcOnATangencyChainIsDropped) {
  ChainSet s(FOUND_POINT_PERIODIC_NONE);
  s.chain->tangency = 1;
  Conic2 on(0, 0, 0, 1, 0, -1, Param2(0.15, 0.5), CONIC_KIND_UNCLASSIFIED);
  EXPECT_EQ(s.set.add_conic(&on, g_unset_double), nullptr);
  EXPECT_EQ(s.set.arcs, nullptr);
  // The coefficients equal those of the first conic and only the origin differs, 0.2 away from the
  // chain in v, so position alone decides the outcome.
  Conic2 off(0, 0, 0, 1, 0, -1, Param2(0.15, 0.7), CONIC_KIND_UNCLASSIFIED);
  EXPECT_NE(s.set.add_conic(&off, g_unset_double), nullptr);
  // Without the tangency flag the chain does not remove arcs.
  s.chain->tangency = 0;
  EXPECT_NE(s.set.add_conic(&on, g_unset_double), nullptr);
}

}  // namespace
