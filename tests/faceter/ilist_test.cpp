/*
 * Exercises an intrusive-style list of element pointers whose nodes come from a shared block pool.
 * The list is a ring that stores only its last node and a count; the first node is the one after
 * the last. Elements belong to the caller unless removal is asked to free them. The tests cover
 * the order of pushes, unlinking, finding, replacing, reversed assignment, iteration, printing and
 * the reuse of pool nodes.
 */
#include "faceter/ilist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The end is recognised by the iterator's current node, not by a null element, because a list may
// hold null elements. The iterator already stands on the first node after its set-up, so that one
// is read before the first advance.
std::vector<void *> elements_of(IList *list) {
  std::vector<void *> out;
  IListIterator it;
  ilist_iter_init(&it, list, 0);
  if (it.current == nullptr) return out;
  out.push_back(it.current->element);
  for (void *e = ilist_iter_next(&it); it.current != nullptr; e = ilist_iter_next(&it)) out.push_back(e);
  return out;
}

class IListTest : public ::testing::Test {
 protected:
  // The 0 keeps the elements, which are members of the fixture and must not be freed.
  void TearDown() override { ilist_remove_all(&list, 0); }
  int a = 0, b = 0, c = 0, d = 0;
  IList list{};
};

TEST_F(IListTest, PushOrders) {
  ilist_push_back(&list, &a);
  ilist_push_back(&list, &b);
  ilist_push_back(&list, &c);
  EXPECT_EQ(elements_of(&list), (std::vector<void *>{&a, &b, &c}));
  EXPECT_EQ(list.last->element, &c);
  IList front{};
  ilist_push_front(&front, &a);
  ilist_push_front(&front, &b);
  ilist_push_front(&front, &c);
  EXPECT_EQ(elements_of(&front), (std::vector<void *>{&c, &b, &a}));
  // Pushing to the front leaves last on the first element pushed.
  EXPECT_EQ(front.last->element, &a);
  EXPECT_EQ(front.count, 3);
  ilist_remove_all(&front, 0);
  EXPECT_EQ(front.last, nullptr);
  EXPECT_EQ(front.count, 0);
}

TEST_F(IListTest, UnlinkFindAndReplace) {
  IListNode *only = ilist_push_back(&list, &a);
  // A lone node closes the ring on itself.
  EXPECT_EQ(only->next, only);
  EXPECT_EQ(ilist_unlink(&list, only), &a);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(ilist_unlink(&list, nullptr), nullptr);

  ilist_push_back(&list, &a);
  ilist_push_back(&list, &b);
  ilist_push_back(&list, &c);
  // The third argument decides whether the found node is also unlinked: with 0 the count stays 3,
  // with 1 the element leaves the list.
  EXPECT_EQ(ilist_find(&list, &d, 1), nullptr);
  EXPECT_EQ(ilist_find(&list, &b, 0), &b);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(ilist_find(&list, &b, 1), &b);
  EXPECT_EQ(elements_of(&list), (std::vector<void *>{&a, &c}));

  ilist_push_back(&list, &b);  // a, c, b
  EXPECT_EQ(ilist_replace(&list, &b, &d), &d);
  EXPECT_EQ(elements_of(&list), (std::vector<void *>{&a, &c, &d}));
  EXPECT_EQ(ilist_replace(&list, &a, &b), &b);
  EXPECT_EQ(elements_of(&list), (std::vector<void *>{&b, &c, &d}));
  // The element a was replaced just before, so there is nothing to find and the result is null.
  EXPECT_EQ(ilist_replace(&list, &a, &b), nullptr);
  IList empty{};
  EXPECT_EQ(ilist_replace(&empty, &a, &b), nullptr);

  // Unlinking the last node moves last to its predecessor.
  EXPECT_EQ(ilist_unlink(&list, list.last), &d);
  EXPECT_EQ(list.last->element, &c);
}

// Assignment drops the old content, here d, and pushes the source's elements in reverse: a, b, c
// becomes c, b, a. The source is unchanged.
TEST_F(IListTest, AssignReversesAndIteratorsEnd) {
  IList other{};
  ilist_push_back(&other, &a);
  ilist_push_back(&other, &b);
  ilist_push_back(&other, &c);
  ilist_push_back(&list, &d);
  EXPECT_EQ(ilist_assign(&list, &other), &list);
  EXPECT_EQ(elements_of(&list), (std::vector<void *>{&c, &b, &a}));
  EXPECT_EQ(elements_of(&other), (std::vector<void *>{&a, &b, &c}));

  IListIterator it;
  // The 1 starts the walk at the last node.
  ilist_iter_init(&it, &list, 1);
  EXPECT_EQ(it.current->element, &a);
  EXPECT_EQ(ilist_iter_next(&it), nullptr);  // from the last node the walk is over
  IList empty{};
  ilist_iter_init(&it, &empty, 0);
  EXPECT_EQ(it.current, nullptr);
  EXPECT_EQ(ilist_iter_next(&it), nullptr);
  ilist_remove_all(&other, 0);
}

TEST_F(IListTest, RemoveAllCanFreeElements) {
  // The elements come from malloc because removal with 1 releases them itself.
  for (int i = 0; i < 5; ++i) ilist_push_back(&list, std::malloc(16));
  ilist_remove_all(&list, 1);  // the sanitizer build reports a leak or double free
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.last, nullptr);
}

TEST_F(IListTest, PoolBlocksHoldAThousandAndTwentyFourNodes) {
  // Drain the current block so that counting starts at a fresh one.
  std::vector<IListNode *> nodes;
  // The count rises only when a node is needed and the current block is used up, so the last node
  // taken by the loop is the first of a new block. Nodes freed earlier are handed out on the way.
  const int blocks = ilist_pool_block_count();
  while (ilist_pool_block_count() == blocks) nodes.push_back(ilist_node_alloc());
  IListNode *first_of_block = nodes.back();
  for (int i = 1; i < ILIST_NODES_PER_BLOCK; ++i) {
    nodes.push_back(ilist_node_alloc());
    EXPECT_EQ(nodes.back(), first_of_block + i);
  }
  EXPECT_EQ(ilist_pool_block_count(), blocks + 1);
  IListNode *next_block = ilist_node_alloc();
  EXPECT_EQ(ilist_pool_block_count(), blocks + 2);
  // A freed node is reused before the block is used further.
  ilist_node_free(nodes[5]);
  EXPECT_EQ(ilist_node_alloc(), nodes[5]);
  // Reusing the freed node didn't advance the position in the block, so the next fresh node
  // directly follows next_block.
  EXPECT_EQ(ilist_node_alloc(), next_block + 1);
}

// The heading takes the stored count, 3, while the listing ends at the null in second place, so b
// isn't printed.
TEST_F(IListTest, PrintListsCountAndElements) {
  ilist_push_back(&list, &a);
  ilist_push_back(&list, nullptr);
  ilist_push_back(&list, &b);
  testing::internal::CaptureStdout();
  ilist_print(&list);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("3 elements"), std::string::npos) << text;
  EXPECT_NE(text.find("element 0"), std::string::npos) << text;
  EXPECT_EQ(text.find("element 1"), std::string::npos) << text;  // stops at the null element
}

}  // namespace
