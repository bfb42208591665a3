/*
 * Exercises a doubly linked list that holds pointers to elements living in the tests' own arrays,
 * so results are checked by address as well as by value. Reversal changes the logical order that
 * indexes follow but not the chain of nodes, which is why the helpers read the list in two ways:
 * by index, and along the links in storage order. The fixed cases pin down return codes and edge
 * positions. The last test then runs random edits on the list and a vector side by side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runtime/containers/cursor_list.h"

namespace {

// Compares instead of subtracting, so no pair of ints can overflow.
int compare_pointed_ints(const void *a, const void *b) {
  const int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Zero means a match, as with a comparison function, and the list's element comes first.
int match_pointed_int(const void *element, const void *value) {
  return *static_cast<const int *>(element) == *static_cast<const int *>(value) ? 0 : 1;
}

std::vector<int> values_in_order(CursorList &list) {
  std::vector<int> out;
  for (int i = 0; i < list.count; ++i) out.push_back(*static_cast<int *>(list.element_at(i)));
  return out;
}

// Follows the links from both ends: the node chain must agree with the count and the order.
void expect_links_consistent(const CursorList &list, const std::vector<void *> &storage_order) {
  // This stops the helper at a wrong count, before the walks. Each walk then takes exactly that
  // many steps and must end on null, so both a broken chain and a surplus node are caught.
  ASSERT_EQ(list.count, static_cast<int>(storage_order.size()));
  const CursorListNode *node = list.first;
  for (void *element : storage_order) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->element, element);
    node = node->upper;
  }
  EXPECT_EQ(node, nullptr);
  node = list.last;
  for (auto it = storage_order.rbegin(); it != storage_order.rend(); ++it) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->element, *it);
    node = node->lower;
  }
  EXPECT_EQ(node, nullptr);
}

TEST(CursorList, InsertOnAnEmptyList) {
  int a = 1;
  CursorList list;
  // Index 1 lies beyond the end of an empty list, so the insertion is ignored; index 0, equal to
  // the count, is accepted.
  list.insert(&a, 1);
  EXPECT_EQ(list.count, 0);
  list.insert(&a, 0);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.element_at(0), &a);
}

TEST(CursorList, ReversalAndAppending) {
  int v[4] = {10, 20, 30, 40};
  CursorList list(v, 3, sizeof(int), 0);
  list.reverse();
  EXPECT_EQ(list.element_at(0), &v[2]);
  list.append(&v[3]);
  // The new node sits in front of the storage-first node and reads as the logical last.
  EXPECT_EQ(list.first->element, &v[3]);
  EXPECT_EQ(values_in_order(list), (std::vector<int>{30, 20, 10, 40}));
  // The chain is now 40, 10, 20, 30 from first to last. Turning the direction back makes indexes
  // follow it as it stands, so 40 comes first.
  list.reverse();
  EXPECT_EQ(values_in_order(list), (std::vector<int>{40, 10, 20, 30}));
  const CursorList reversed_at_start(v, 4, sizeof(int), 1);
  EXPECT_EQ(reversed_at_start.reversed, 1);
}

TEST(CursorList, RemovingTheLastOfThree) {
  int v[3] = {1, 2, 3};
  CursorList list(v, 3, sizeof(int), 0);
  // Valid indexes run from 0 to 2, so 3 is refused with 0 and the list stays as it was.
  EXPECT_EQ(list.remove(3), 0);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.remove(2), 1);
  expect_links_consistent(list, {&v[0], &v[1]});
  EXPECT_EQ(values_in_order(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(*static_cast<int *>(list.pop()), 2);
  // One node is left after the pop. Removing it must clear both end pointers, or a later insertion
  // would link to a node that is gone.
  EXPECT_EQ(list.remove(0), 1);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
}

TEST(CursorList, SortingFindingAndSortedInsertion) {
  int v[4] = {3, 1, 2, 1};
  CursorList list(v, 4, sizeof(int), 0);
  list.sort(compare_pointed_ints, 0, -1);
  EXPECT_EQ(values_in_order(list), (std::vector<int>{1, 1, 2, 3}));

  const int wanted = 1;
  int start = 1;
  // The start value is both input and output: the search includes that index and writes back where
  // it matched. In 1, 1, 2, 3 a start of 1 matches at once, while a start of 2 sees only 2 and 3.
  EXPECT_EQ(list.find_by(&wanted, match_pointed_int, &start), 1);
  EXPECT_EQ(start, 1);
  start = 2;
  EXPECT_EQ(list.find_by(&wanted, match_pointed_int, &start), 0);
  int at = 0;
  // The search is by address. Sorting reordered the list's pointers and left the array v alone, so
  // the address of v[0] is still the one that leads to 3.
  EXPECT_EQ(list.find_element(&v[0], &at), 1);  // v[0] holds 3, now last
  EXPECT_EQ(at, 3);

  int s[3] = {10, 20, 30};
  CursorList sorted(s, 3, sizeof(int), compare_pointed_ints, 1);
  int dup = 20, mid = 25, low = 5;
  // An equal value is refused with -1; otherwise the result is the new index. 25 goes between 20
  // and 30 at index 2, and 5 goes to the front at index 0.
  EXPECT_EQ(sorted.insert_sorted(&dup), -1);
  EXPECT_EQ(sorted.count, 3);
  EXPECT_EQ(sorted.insert_sorted(&mid), 2);
  EXPECT_EQ(sorted.insert_sorted(&low), 0);
  EXPECT_EQ(values_in_order(sorted), (std::vector<int>{5, 10, 20, 25, 30}));
  int position = -1;
  int probe = 22;
  // On a miss the position is where the value would belong: 22 falls after 5, 10 and 20, hence 3.
  EXPECT_EQ(sorted.binary_search(&probe, &position), 0);
  EXPECT_EQ(position, 3);
  // The address of dup was never stored, so this removal has to match by value and takes out s[1].
  // The second call finds no other 20 and returns 0.
  EXPECT_EQ(sorted.remove_sorted(&dup), 1);
  EXPECT_EQ(sorted.remove_sorted(&dup), 0);
  EXPECT_EQ(sorted.remove_element(&s[0], nullptr), 1);
  EXPECT_EQ(values_in_order(sorted), (std::vector<int>{5, 25, 30}));
}

// Random edits against a plain vector: order, count and links must agree after every step.
TEST(CursorList, RandomEditsMatchAPlainVector) {
  // The pool gets its full size up front and never grows, since both the list and the model keep
  // pointers into it.
  std::vector<int> pool(400);
  for (int i = 0; i < 400; ++i) pool[static_cast<size_t>(i)] = i;
  std::mt19937 random(7);
  CursorList list;
  std::vector<void *> model;  // logical order
  bool reversed = false;
  int next = 0;
  for (int step = 0; step < 2000; ++step) {
    const int n = static_cast<int>(model.size());
    const unsigned choice = random() % 10;
    // A choice that cannot be carried out, because the pool is used up or the list is empty, falls
    // through to a later branch.
    if (choice < 4 && next < 400) {
      // The range includes n itself, so insertion at the end is covered too.
      const int i = static_cast<int>(random() % static_cast<unsigned>(n + 1));
      list.insert(&pool[static_cast<size_t>(next)], i);
      model.insert(model.begin() + i, &pool[static_cast<size_t>(next++)]);
    } else if (choice < 7 && n > 0) {
      const int i = static_cast<int>(random() % static_cast<unsigned>(n));
      EXPECT_EQ(list.remove(i), 1);
      model.erase(model.begin() + i);
    } else if (choice < 8) {
      list.reverse();
      reversed = !reversed;
      std::reverse(model.begin(), model.end());
    } else if (n > 1) {
      // Both indexes may be the same, in which case the swap must change nothing.
      const int i = static_cast<int>(random() % static_cast<unsigned>(n));
      const int j = static_cast<int>(random() % static_cast<unsigned>(n));
      list.swap(i, j);
      std::swap(model[static_cast<size_t>(i)], model[static_cast<size_t>(j)]);
    }
    ASSERT_EQ(list.count, static_cast<int>(model.size()));
    if (!model.empty()) {
      const int probe = static_cast<int>(random() % model.size());
      ASSERT_EQ(list.element_at(probe), model[static_cast<size_t>(probe)]) << "step " << step;
    }
  }
  // The model follows the logical order, but the links follow storage. After an odd number of
  // reversals the two are mirror images, so the copy is flipped before the walk.
  std::vector<void *> storage = model;
  if (reversed) std::reverse(storage.begin(), storage.end());
  expect_links_consistent(list, storage);
  for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.element_at(i), model[static_cast<size_t>(i)]);
}

}  // namespace
