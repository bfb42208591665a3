/*
 * Checks the list operations that tidy curve-surface hits once a curve has been handled in pieces:
 * joining two pieces, closing the seam of a closed curve, and folding a run on the surface at the
 * head. Each test is a table of input and expected records; a row is built into a linked list,
 * passed to the operation, then copied out, freed and compared. The merge and seam tests also
 * compare the pool's live count with its starting value, so a record that is lost or left behind
 * fails the row.
 */
#include "surfint/pair_curve_hits/csi_hits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/topology/topology_walk.h"

namespace {

struct Record {
  double x;  // the position (x, 0, 0) and the parameter
  // States just before and just after the hit along the curve; U is an open side, which the input
  // rows have only at the ends of a list.
  int before, after;
};

IntersectionPoint *make_list(const std::vector<Record> &records) {
  IntersectionPoint *list = nullptr;
  // Walks backwards because each new node takes the list so far as its successor; the result keeps
  // the table's order, and no records give null.
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    list = new IntersectionPoint(list, Point3(r->x, 0, 0), r->x, r->before, CS_UNDECIDED);
    list->relation_after = r->after;
  }
  return list;
}

void expect_list(IntersectionPoint *list, const std::vector<Record> &expected) {
  std::vector<Record> got;
  for (IntersectionPoint *p = list; p != nullptr; p = p->next) got.push_back({p->position.x, p->relation_before, p->relation_after});
  // Freed before the first ASSERT, which returns from this helper on failure and would otherwise
  // leak the list and upset the caller's live count.
  lib_free_intersection_points(list);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].x, expected[i].x);
    // The std::string makes this a comparison of text, and a failure shows state names instead of
    // numbers.
    EXPECT_EQ(containment_state_name(got[i].before), std::string(containment_state_name(expected[i].before)));
    EXPECT_EQ(containment_state_name(got[i].after), std::string(containment_state_name(expected[i].after)));
  }
}

constexpr int U = CS_UNDECIDED, IN = CS_INSIDE, OUT = CS_OUTSIDE, ON = CS_ON, TIN = CS_TOUCH_INSIDE,
              TOUT = CS_TOUCH_OUTSIDE;

// An open side is filled from the other piece: (1, OUT, U) and (1, U, IN) become (1, OUT, IN).
// Equal outer states give a touch, so OUT on both sides becomes TOUT, TOUT.
TEST(CsiHitsTest, MergeJoinsTheRecordsAtTheJoint) {
  const long live = topology_pool_live_count(g_intersection_point_pool);
  const struct {
    const char *name;
    std::vector<Record> a, b, expected;
  } cases[] = {
      {"empty first", {}, {{1, OUT, IN}}, {{1, OUT, IN}}},
      {"empty second", {{1, OUT, IN}}, {}, {{1, OUT, IN}}},
      {"both decided", {{0, OUT, IN}}, {{2, IN, OUT}}, {{0, OUT, IN}, {2, IN, OUT}}},
      {"a crossing at the joint", {{0, U, OUT}, {1, OUT, U}}, {{1, U, IN}, {2, IN, U}},
       {{0, U, OUT}, {1, OUT, IN}, {2, IN, U}}},
      {"a touch at the joint", {{1, OUT, U}}, {{1, U, OUT}}, {{1, TOUT, TOUT}}},
      {"two open sides are one meeting", {{1, OUT, U}}, {{2, U, IN}}, {{1, OUT, IN}}},
      {"far apart, the second open", {{1, IN, OUT}}, {{2, U, IN}}, {{1, IN, OUT}, {2, OUT, IN}}},
      {"close, the second open", {{1, IN, OUT}}, {{1 + 1e-9, U, IN}}, {{1 + 1e-9, TIN, TIN}}},
      {"far apart, the first open", {{1, IN, U}}, {{2, OUT, TIN}}, {{1, IN, OUT}, {2, OUT, TIN}}},
      {"a run across the joint", {{0, U, ON}, {1, ON, U}}, {{1, U, ON}, {2, ON, U}}, {{0, U, ON}, {2, ON, U}}},
      {"a run ending at the joint folds into its start", {{0.5, OUT, ON}, {1, ON, U}}, {{1, U, OUT}},
       {{0.5, TOUT, TOUT}}},
      {"a run starting at the joint folds into its end", {{1, IN, U}}, {{1, U, ON}, {1.5, ON, IN}},
       {{1.5, TIN, TIN}}},
      {"an on side reaches the next piece's first record", {{1, IN, ON}}, {{3, U, OUT}}, {{3, IN, OUT}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expect_list(csi_hits_merge(make_list(c.a), make_list(c.b)), c.expected);
    // Only the returned list was freed, so the merge must have reused or released every node of
    // both inputs.
    EXPECT_EQ(topology_pool_live_count(g_intersection_point_pool), live);
  }
}

// The last record takes the first one's after state and the first is dropped: (0, U, OUT) and (2,
// IN, U) leave (2, IN, OUT).
TEST(CsiHitsTest, CloseSeamJoinsTheEnds) {
  const long live = topology_pool_live_count(g_intersection_point_pool);
  const struct {
    const char *name;
    std::vector<Record> list, expected;
  } cases[] = {
      {"single record unchanged", {{0, U, OUT}}, {{0, U, OUT}}},
      {"a crossing at the seam", {{0, U, OUT}, {1, OUT, IN}, {2, IN, U}}, {{1, OUT, IN}, {2, IN, OUT}}},
      {"a touch at the seam", {{0, U, OUT}, {2, OUT, U}}, {{2, TOUT, TOUT}}},
      {"a curve on the surface throughout", {{0, U, ON}, {2, ON, U}}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expect_list(csi_hits_close_seam(make_list(c.list)), c.expected);
    EXPECT_EQ(topology_pool_live_count(g_intersection_point_pool), live);
  }
}

TEST(CsiHitsTest, CollapseLeadingOn) {
  const struct {
    const char *name;
    std::vector<Record> list, expected;
  } cases[] = {
      {"a run at the head", {{0, U, ON}, {1, ON, OUT}, {2, OUT, IN}}, {{0, U, TOUT}, {2, OUT, IN}}},
      {"decided start", {{0, IN, ON}, {1, ON, OUT}}, {{0, IN, ON}, {1, ON, OUT}}},
      {"open end of the run", {{0, U, ON}, {1, ON, U}}, {{0, U, ON}, {1, ON, U}}},
      {"single record", {{0, U, ON}}, {{0, U, ON}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionPoint *list = make_list(c.list);
    // The head node survives the call, so the same pointer is still valid for the comparison.
    csi_hits_collapse_leading_on(list);
    expect_list(list, c.expected);
  }
}

}  // namespace
