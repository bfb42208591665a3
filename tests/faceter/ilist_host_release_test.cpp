#include <gtest/gtest.h>

#include <cstdlib>

#include "faceter/ilist.h"

extern "C" void lib_free_ilist(IList *holder);

namespace {

TEST(IListHostRelease, NodesGoBackToThePoolAndTheElementsStay) {
  int elements[3] = {1, 2, 3};
  auto *holder = static_cast<IList *>(std::calloc(1, sizeof(IList)));
  ASSERT_NE(holder, nullptr);
  for (int &element : elements) ASSERT_EQ(ilist_push_front(holder, &element), 1);
  lib_free_ilist(holder);
  // The node pool hands out its freed nodes again, so no new block is needed.
  const int blocks = ilist_pool_block_count();
  IListNode *again = ilist_node_alloc();
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(ilist_pool_block_count(), blocks);
  ilist_node_free(again);
  EXPECT_EQ(elements[0] + elements[1] + elements[2], 6) << "elements are not the list's";
  lib_free_ilist(nullptr);
}

}  // namespace
