/*
 * Checks a circular singly linked list of untyped pointers, reached through its last node, whose
 * next is the first. The count field holds the highest index, so it is -1 for an empty ring and 0
 * for one node. Walks with next and at share a cursor kept in the ring, so the result of next
 * depends on the calls before it. The ops table decides whether for_each reaches the elements.
 */
#include "faceter/model/ptr_ring.h"

#include <gtest/gtest.h>

#include <vector>

#include "faceter/model/facet_face_records.h"

namespace {

// Each value equals its index, so a list of values also shows which addresses a ring holds. The
// array is static, and the plain rings built on it can be deleted without freeing elements.
int g_values[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// The caller deletes the ring; n of 0 gives an empty one.
PtrRing *ring_of(int n) {
  PtrRing *ring = new PtrRing;
  for (int i = 0; i < n; ++i) ring->append(&g_values[i]);
  return ring;
}

// The elements in ring order, read through the nodes so the cursor is not touched.
std::vector<int> values_of(const PtrRing &ring) {
  std::vector<int> out;
  PtrRingNode *node = ring.first();
  // The nodes form a circle with no null at the end, so the count has to stop the walk.
  for (int i = 0; i <= ring.count && node != nullptr; ++i, node = node->next)
    out.push_back(*static_cast<int *>(node->element));
  return out;
}

TEST(PtrRing, NewRingIsEmptyAndOneNodeRingPointsAtItself) {
  PtrRing ring;
  EXPECT_EQ(ring.count, -1);
  EXPECT_EQ(ring.last, nullptr);
  EXPECT_EQ(ring.cursor_index, -1);
  EXPECT_EQ(ring.next(), nullptr);
  EXPECT_EQ(ring.pop_front(), nullptr);
  PtrRingNode *node = ring.append(&g_values[1]);
  EXPECT_EQ(ring.count, 0);
  EXPECT_EQ(node->next, node);
  EXPECT_EQ(ring.last, node);
}

TEST(PtrRing, PushFrontAppendAndPopFrontKeepOrder) {
  PtrRing ring;
  ring.append(&g_values[2]);
  ring.push_front(&g_values[1]);
  ring.append(&g_values[3]);
  EXPECT_EQ(values_of(ring), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ring.pop_front(), &g_values[1]);
  EXPECT_EQ(ring.count, 1);
  EXPECT_EQ(values_of(ring), (std::vector<int>{2, 3}));
  ring.pop_front();
  ring.pop_front();
  EXPECT_EQ(ring.last, nullptr);
  EXPECT_EQ(ring.count, -1);
}

TEST(PtrRing, NextEndsOnceWithNullThenRestarts) {
  PtrRing *ring = ring_of(3);
  std::vector<void *> walk;
  // Six calls on three elements pass the end once: 0, 1, 2, null, 0, 1. That leaves the cursor at
  // index 1.
  for (int i = 0; i < 6; ++i) walk.push_back(ring->next());
  EXPECT_EQ(walk, (std::vector<void *>{&g_values[0], &g_values[1], &g_values[2], nullptr, &g_values[0],
                                       &g_values[1]}));
  EXPECT_EQ(ring->cursor_index, 1);
  // The index still says 1 here, so the restart depends on the pointer alone.
  ring->cursor = nullptr;
  EXPECT_EQ(ring->next(), &g_values[0]) << "a cleared cursor restarts the walk";
  delete ring;
}

TEST(PtrRing, AtWalksFromCursorForwardAndFromFirstBackward) {
  PtrRing *ring = ring_of(6);
  struct Case {
    int index;
    void *expected;
    int cursor_index;
  };
  // The order of the cases matters, since each starts from the cursor the one before left. Index 5
  // lies ahead of 3, while 1 lies behind 5 and needs a fresh start from the first node. The out of
  // range indexes -1 and 6 give null and leave the cursor at 2.
  const Case cases[] = {
      {3, &g_values[3], 3}, {5, &g_values[5], 5},  {1, &g_values[1], 1}, {0, &g_values[0], 0},
      {2, &g_values[2], 2}, {-1, nullptr, 2},      {6, nullptr, 2},      {2, &g_values[2], 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(ring->at(c.index), c.expected);
    EXPECT_EQ(ring->cursor_index, c.cursor_index);
  }
  EXPECT_EQ(ring->next(), &g_values[3]) << "next continues from where at left the cursor";
  PtrRing empty;
  EXPECT_EQ(empty.at(0), nullptr);
  delete ring;
}

TEST(PtrRing, ReverseTurnsOrderAndLeavesShortRingsAlone) {
  for (int n = 0; n <= 4; ++n) {
    SCOPED_TRACE(n);
    PtrRing *ring = ring_of(n);
    PtrRingNode *old_first = ring->first();
    ring->reverse();
    std::vector<int> expected;
    for (int i = n - 1; i >= 0; --i) expected.push_back(i);
    EXPECT_EQ(values_of(*ring), expected);
    EXPECT_EQ(ring->count, n - 1);
    if (n > 0) {
      // The old first node itself is now last, so the nodes are relinked and not replaced.
      EXPECT_EQ(ring->last, old_first);
      EXPECT_EQ(ring->last->next->element, &g_values[n - 1]);
    }
    delete ring;
  }
}

TEST(PtrRing, SpliceMovesAllNodesAndFreesTheOther) {
  struct Case {
    int mine, theirs;
  };
  for (const Case c : {Case{0, 0}, Case{0, 2}, Case{2, 0}, Case{3, 2}}) {
    SCOPED_TRACE(testing::Message() << c.mine << " + " << c.theirs);
    PtrRing *ring = ring_of(c.mine);
    PtrRing *other = new PtrRing;
    for (int i = 0; i < c.theirs; ++i) other->append(&g_values[4 + i]);
    // Read before the splice, because other is gone afterwards while its nodes live on in ring.
    PtrRingNode *other_last = other->last;
    EXPECT_EQ(ring->splice(other), c.theirs);  // splice frees other
    std::vector<int> expected;
    for (int i = 0; i < c.mine; ++i) expected.push_back(i);
    for (int i = 0; i < c.theirs; ++i) expected.push_back(4 + i);
    EXPECT_EQ(values_of(*ring), expected);
    // With 3 and 2 elements the highest index is 3 + 2 - 1 = 4.
    EXPECT_EQ(ring->count, c.mine + c.theirs - 1);
    if (c.theirs > 0) {
      EXPECT_EQ(ring->last, other_last);
    }
    delete ring;
  }
  PtrRing ring;
  EXPECT_EQ(ring.splice(nullptr), 0);
}

TEST(PtrRing, CopiesShareElementsAndAppendCopyKeepsTheSource) {
  PtrRing *source = ring_of(3);
  PtrRing copy(*source);
  EXPECT_EQ(copy.ops, &k_ptr_ring_plain);
  EXPECT_EQ(values_of(copy), values_of(*source));
  // Separate nodes let the copy outlive source, which is deleted first.
  EXPECT_NE(copy.first(), source->first());
  PtrRing *target = ring_of(1);
  target->append_copy(source);
  target->append_copy(nullptr);
  EXPECT_EQ(values_of(*target), (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(values_of(*source), (std::vector<int>{0, 1, 2}));
  delete target;
  delete source;
}

TEST(PtrRing, ResetEmptiesForReuseAndClearLeavesCount) {
  PtrRing *ring = ring_of(3);
  ring->next();
  ring->reset();
  EXPECT_EQ(ring->count, -1);
  EXPECT_EQ(ring->cursor_index, -1);
  EXPECT_EQ(ring->last, nullptr);
  ring->append(&g_values[5]);
  EXPECT_EQ(values_of(*ring), (std::vector<int>{5}));
  ring->ops = &k_ptr_ring_edge_points;
  ring->clear();
  EXPECT_EQ(ring->ops, &k_ptr_ring_plain);
  EXPECT_EQ(ring->count, 0) << "clear leaves the count as it was";
  EXPECT_EQ(ring->last, nullptr);
  delete ring;
}

// The visitor gets only the element, so it records into a global that has to be cleared before
// each walk.
std::vector<void *> g_visited;
void record_visit(void *element) { g_visited.push_back(element); }

TEST(PtrRing, ForEachVisitsEveryPointOfThePointKinds) {
  PtrRing points(&k_ptr_ring_edge_points);
  FacetEdgePoint a, b;
  points.append(&a);
  points.append(&b);
  g_visited.clear();
  points.for_each(record_visit);
  EXPECT_EQ(g_visited, (std::vector<void *>{&a, &b}));
  PtrRing plain;
  // The same element goes into a ring with the default table, so only the table can make the
  // difference.
  plain.append(&a);
  g_visited.clear();
  plain.for_each(record_visit);
  EXPECT_TRUE(g_visited.empty()) << "a plain ring touches no element";
  // The points are declared after the ring and so are destroyed before it; emptying it here leaves
  // its destructor no nodes that refer to them.
  points.reset();
}

}  // namespace
