// Control-net nodes and generic rings: links after removal, insertion and destruction, and
// exactly which blocks go back (every free with its allocation size, nothing left over).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/splinelib/core/allocation_recorder.h"

using spltest::RecordingAllocator;

namespace {

double *heap_double(double value) {
  double *d = spl_alloc_doubles(1);
  *d = value;
  return d;
}

// A rows x columns net, u along a row, v along a column; every node with its own point and
// its own knot values.
std::vector<std::vector<SplNetNode *>> make_net(int rows, int columns) {
  std::vector<std::vector<SplNetNode *>> net(rows, std::vector<SplNetNode *>(columns, nullptr));
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      double *point = spl_alloc_doubles(3);
      point[0] = i;
      point[1] = j;
      point[2] = 0;
      net[j][i] = spl_net_node_create(nullptr, i > 0 ? net[j][i - 1] : nullptr, nullptr,
                                      j > 0 ? net[j - 1][i] : nullptr, point, heap_double(i),
                                      heap_double(j));
    }
  return net;
}

void free_node(SplNetNode *n) {
  if (n->point != nullptr) spl_free_doubles(&n->point, 3);
  if (n->u_knot != nullptr) spl_free_doubles(&n->u_knot, 1);
  if (n->v_knot != nullptr) spl_free_doubles(&n->v_knot, 1);
  void *block = n;
  spl_free(&block, sizeof(SplNetNode));
}

struct Element {
  Element *next;
  Element *prev;
  int id;
};

Element *insert(Element *next, Element *prev, int id) {
  auto *e = static_cast<Element *>(spl_ring_insert(next, prev, sizeof(Element)));
  e->id = id;
  return e;
}

// Ids from first along next, at most limit of them (a ring returns to first).
std::vector<int> ids(Element *first, int limit) {
  std::vector<int> out;
  Element *e = first;
  for (int i = 0; i < limit && e != nullptr; ++i, e = e->next) {
    out.push_back(e->id);
    if (e->next == first) break;
  }
  return out;
}

std::vector<int> g_destroyed;

// Unlinks the element from its neighbours and frees it, as a ring's owner must.
void destroy_element(void **element) {
  auto *e = static_cast<Element *>(*element);
  g_destroyed.push_back(e->id);
  if (e->prev != nullptr && e->prev != e) e->prev->next = e->next;
  if (e->next != nullptr && e->next != e) e->next->prev = e->prev;
  spl_free(element, sizeof(Element));
}

}  // namespace

TEST_F(RecordingAllocator, NetNodeRemovalLinksTheNeighboursPast) {
  auto net = make_net(3, 3);
  SplNetNode *centre = net[1][1];
  void *point = centre->point;
  void *u_knot = centre->u_knot;
  void *v_knot = centre->v_knot;
  spl_net_node_remove(&net[1][1], 3);
  EXPECT_EQ(net[1][1], nullptr);
  EXPECT_EQ(net[1][0]->next_u, net[1][2]);
  EXPECT_EQ(net[1][2]->prev_u, net[1][0]);
  EXPECT_EQ(net[0][1]->next_v, net[2][1]);
  EXPECT_EQ(net[2][1]->prev_v, net[0][1]);
  // The point and both knot values went with the node.
  for (void *block : {point, u_knot, v_knot}) EXPECT_EQ(recorder_.live.count(block), 0u);

  // A knot value that other nodes share is cleared by the caller first and stays.
  SplNetNode *corner = net[0][0];
  double *shared = corner->u_knot;
  corner->u_knot = nullptr;
  spl_net_node_remove(&net[0][0], 3);
  EXPECT_EQ(net[0][1]->prev_u, nullptr);
  EXPECT_EQ(net[1][0]->prev_v, nullptr);
  EXPECT_EQ(recorder_.live.count(shared), 1u);
  spl_free_doubles(&shared, 1);

  // Null handles do nothing.
  spl_net_node_remove(nullptr, 3);
  SplNetNode *none = nullptr;
  spl_net_node_remove(&none, 3);

  for (auto &row : net)
    for (SplNetNode *n : row)
      if (n != nullptr) free_node(n);
  EXPECT_TRUE(recorder_.live.empty()) << recorder_.live.size() << " blocks left";
  EXPECT_EQ(recorder_.mismatches, 0);
}

TEST_F(RecordingAllocator, NetLineDestroyFreesNodesAndPointsOnly) {
  for (int along_u : {1, 0}) {
    SCOPED_TRACE(along_u);
    auto net = make_net(3, 4);
    // The line through net[1][1]: row 1 along u, column 1 along v. A phantom node has no point.
    std::vector<SplNetNode *> line;
    if (along_u != 0) {
      line = net[1];
    } else {
      for (auto &row : net) line.push_back(row[1]);
    }
    spl_free_doubles(&line.back()->point, 3);
    std::vector<void *> freed, kept;
    for (SplNetNode *n : line) {
      freed.push_back(n);
      if (n->point != nullptr) freed.push_back(n->point);
      kept.push_back(n->u_knot);
      kept.push_back(n->v_knot);
    }
    spl_net_line_destroy(line[1], along_u, 3);
    for (void *block : freed) EXPECT_EQ(recorder_.live.count(block), 0u);
    for (void *block : kept) EXPECT_EQ(recorder_.live.count(block), 1u);
    for (void *block : kept) {
      auto *knot = static_cast<double *>(block);
      spl_free_doubles(&knot, 1);
    }
    for (auto &row : net)
      for (SplNetNode *n : row)
        if (std::find(line.begin(), line.end(), n) == line.end()) free_node(n);
    EXPECT_TRUE(recorder_.live.empty()) << recorder_.live.size() << " blocks left";
  }
  spl_net_line_destroy(nullptr, 1, 3);
  EXPECT_EQ(recorder_.mismatches, 0);
}

TEST_F(RecordingAllocator, RingInsertAndDestroy) {
  // A ring of one, then after, before and between.
  Element *first = insert(nullptr, nullptr, 1);
  EXPECT_EQ(first->next, first);
  EXPECT_EQ(first->prev, first);
  Element *three = insert(nullptr, first, 3);  // after 1
  Element *zero = insert(first, nullptr, 0);   // before 1: the last of the ring
  insert(three, first, 2);                     // between 1 and 3
  EXPECT_EQ(ids(first, 10), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(first->prev, zero);
  EXPECT_EQ(zero->next, first);
  EXPECT_EQ(three->next, zero);

  // A ring goes from the last element back to the first.
  g_destroyed.clear();
  void *ring = first;
  spl_ring_destroy(&ring, destroy_element);
  EXPECT_EQ(ring, nullptr);
  EXPECT_EQ(g_destroyed, (std::vector<int>{0, 3, 2, 1}));

  g_destroyed.clear();
  ring = insert(nullptr, nullptr, 7);
  spl_ring_destroy(&ring, destroy_element);
  EXPECT_EQ(g_destroyed, (std::vector<int>{7}));

  // An open chain: inserting at its ends keeps it open, and it goes from the first onward.
  Element *a = insert(nullptr, nullptr, 1);
  a->next = a->prev = nullptr;
  Element *b = insert(nullptr, a, 2);
  Element *start = insert(a, nullptr, 0);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(start->prev, nullptr);
  EXPECT_EQ(ids(start, 10), (std::vector<int>{0, 1, 2}));
  g_destroyed.clear();
  ring = start;
  spl_ring_destroy(&ring, destroy_element);
  EXPECT_EQ(ring, nullptr);
  EXPECT_EQ(g_destroyed, (std::vector<int>{0, 1, 2}));

  g_destroyed.clear();
  spl_ring_destroy(nullptr, destroy_element);
  void *empty = nullptr;
  spl_ring_destroy(&empty, destroy_element);
  EXPECT_TRUE(g_destroyed.empty());
  EXPECT_TRUE(recorder_.live.empty()) << recorder_.live.size() << " blocks left";
  EXPECT_EQ(recorder_.mismatches, 0);
}
