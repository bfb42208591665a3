// Point lists around existing node chains, chains appended to lists (open and ring shapes), and
// the box a list hands out.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/splinelib/data_test_util.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::flatten;
using spltest::make_list;

namespace {

// A chain of new nodes holding 1-D points from values, open or closed into a ring.
SplPointNode *make_chain(const std::vector<double> &values, bool ring) {
  SplPointNode *first =
      spl_plist_insert_nodes(nullptr, nullptr, static_cast<int>(values.size()), 1);
  SplPointNode *last = first;
  for (size_t i = 0; i < values.size(); ++i) {
    last->point[0] = values[i];
    if (i + 1 < values.size()) last = last->next;
  }
  if (ring) {
    last->next = first;
    first->prev = last;
  }
  return first;
}

void close_ring(SplPointList *list) {
  list->tail->next = list->head;
  list->head->prev = list->tail;
}

// The values from the head forward (count of them) and from the tail backward; the links of
// both directions must agree and the ends must be open or closed as asked.
void expect_chain(const SplPointList *list, const std::vector<double> &values, bool ring) {
  ASSERT_EQ(list->count, static_cast<int>(values.size()));
  std::vector<double> forward, backward;
  const SplPointNode *n = list->head;
  for (int i = 0; i < list->count; ++i, n = n->next) {
    ASSERT_NE(n, nullptr);
    forward.push_back(n->point[0]);
    if (n->next != nullptr) {
      EXPECT_EQ(n->next->prev, n);
    }
  }
  n = list->tail;
  for (int i = 0; i < list->count; ++i, n = n->prev) {
    ASSERT_NE(n, nullptr);
    backward.push_back(n->point[0]);
  }
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, values);
  EXPECT_EQ(backward, values);
  if (ring) {
    EXPECT_EQ(list->tail->next, list->head);
    EXPECT_EQ(list->head->prev, list->tail);
  } else {
    EXPECT_EQ(list->tail->next, nullptr);
    EXPECT_EQ(list->head->prev, nullptr);
  }
}

}  // namespace

TEST(PointListNodes, ListAroundAnExistingChain) {
  for (bool ring : {false, true}) {
    SCOPED_TRACE(ring);
    SplPointNode *first = make_chain({4, 5, 6}, ring);
    SplPointList *list = spl_plist_from_nodes(first, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->head, first);
    EXPECT_EQ(list->next, list);
    EXPECT_EQ(list->prev, list);
    EXPECT_EQ(list->box, nullptr);
    EXPECT_EQ(list->dimension, 1);
    expect_chain(list, {4, 5, 6}, ring);
    // The list owns the chain now: destroying it frees every node once.
    spl_plist_destroy(&list);
    EXPECT_EQ(list, nullptr);
  }
  // No chain: an empty list.
  SplPointList *empty = spl_plist_from_nodes(nullptr, 2);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count, 0);
  EXPECT_EQ(empty->head, nullptr);
  EXPECT_EQ(empty->tail, nullptr);
  spl_plist_destroy(&empty);
}

TEST(PointListNodes, AppendingAChainKeepsARingOnlyWhenBothWereRings) {
  struct Case {
    const char *name;
    std::vector<double> list;  // empty: a list without nodes
    bool list_ring;
    std::vector<double> chain;
    bool chain_ring;
    bool result_ring;
  };
  const Case cases[] = {
      {"empty list, open chain", {}, false, {1, 2, 3}, false, false},
      {"empty list, ring chain", {}, false, {1, 2, 3}, true, false},
      {"open list, open chain", {7, 8}, false, {1, 2}, false, false},
      {"open list, ring chain", {7, 8}, false, {1, 2, 3}, true, false},
      {"ring list, open chain", {7, 8, 9}, true, {1}, false, false},
      {"ring list, ring chain", {7, 8, 9}, true, {1, 2}, true, true},
      {"ring list, ring of one", {7}, true, {1}, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplPointList *list = make_list(c.list, 1);
    if (c.list_ring) close_ring(list);
    SplPointNode *chain = make_chain(c.chain, c.chain_ring);
    EXPECT_EQ(spl_plist_append_nodes(list, chain), static_cast<int>(c.chain.size()));
    std::vector<double> all = c.list;
    all.insert(all.end(), c.chain.begin(), c.chain.end());
    expect_chain(list, all, c.result_ring);
    spl_plist_destroy(&list);
  }
  // Nothing to append to, or nothing to append: no change.
  SplPointList *list = make_list({1, 2}, 1);
  EXPECT_EQ(spl_plist_append_nodes(list, nullptr), 0);
  expect_chain(list, {1, 2}, false);
  SplPointNode *chain = make_chain({3}, false);
  EXPECT_EQ(spl_plist_append_nodes(nullptr, chain), 0);
  spl_plist_free_nodes(&chain, 1);
  spl_plist_destroy(&list);
}

TEST(PointListNodes, GetBoxBoundsThePointsAsTheyAreNow) {
  const std::vector<double> flat = {1, -2, 3, 4, 0, -1, -5, 2, 2, 0, 7, 0.5};
  SplPointList *list = make_list(flat, 3);
  ASSERT_EQ(list->box, nullptr);
  SplBox *box = spl_plist_get_box(list);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box, list->box);
  for (int k = 0; k < 3; ++k) {
    double lo = flat[k], hi = flat[k];
    for (size_t i = k; i < flat.size(); i += 3) {
      lo = std::min(lo, flat[i]);
      hi = std::max(hi, flat[i]);
    }
    EXPECT_EQ(box->min[k], lo) << k;
    EXPECT_EQ(box->max[k], hi) << k;
  }
  // Moved points: the same box record, recomputed.
  list->head->point[0] = -10.0;
  list->tail->point[2] = 9.0;
  EXPECT_EQ(spl_plist_get_box(list), box);
  EXPECT_EQ(box->min[0], -10.0);
  EXPECT_EQ(box->max[2], 9.0);
  // A single point is its own box.
  SplPointList *one = make_list({2, 3, 4}, 3);
  SplBox *point_box = spl_plist_get_box(one);
  EXPECT_EQ(std::vector<double>(point_box->min, point_box->min + 3), flatten(one));
  EXPECT_EQ(std::vector<double>(point_box->max, point_box->max + 3), flatten(one));
  // A list without nodes gets a box record; a null list none.
  SplPointList *empty = make_list({}, 2);
  EXPECT_NE(spl_plist_get_box(empty), nullptr);
  EXPECT_EQ(spl_plist_get_box(nullptr), nullptr);
  spl_plist_destroy(&empty);
  spl_plist_destroy(&one);
  spl_plist_destroy(&list);
}
