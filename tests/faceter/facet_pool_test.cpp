/*
 * Tests the memory layers under the mesh code: fixed-size blocks, the pools that cut them into
 * elements, the plain heap wrappers and the linked list. A pool takes a block when it has no free
 * element, first from the spare blocks and then from the heap. Freed elements stay with their pool
 * until a trim moves idle blocks to the spares. The heap gate lets the tests refuse memory at a
 * chosen moment. The list tests at the end use nodes on the stack.
 */
#include <cstring>
#include <vector>

#include "faceter/facet_list.h"
#include "faceter_fixture.h"

namespace {

using FacetPoolTest = FaceterCoreTest;

// Element sizes on x86-64: the 8-byte block link leaves 1008 bytes of elements, and sizes round up
// to whole 8-byte words so that each element holds the free-list pointer aligned.
TEST_F(FacetPoolTest, CreationSizesAndElementsPerBlock) {
  struct Case {
    int requested;
    int element_size;  // 0: creation refused
    int per_block;
  };
  // A request of 12 rounds up to 16, and 1008 / 16 gives 63 elements; 272 fits three times, as
  // four would need 1088. From 1009 on, the rounded size is 1016 and no longer fits, so creation
  // is refused, as it is for zero and negative sizes.
  const Case cases[] = {
      {0, 0, 0},   {-4, 0, 0},   {1009, 0, 0}, {1012, 0, 0},  {1013, 0, 0},    {1, 8, 126},
      {8, 8, 126}, {12, 16, 63}, {64, 64, 15}, {272, 272, 3}, {1001, 1008, 1}, {1008, 1008, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.requested);
    FacetPool *pool = fct_pool_create(7, c.requested);
    if (c.element_size == 0) {
      EXPECT_EQ(pool, nullptr);
      continue;
    }
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(fct_pool_element_size(pool), c.element_size);
    EXPECT_EQ(pool->per_block, c.per_block);
    // Creation takes no block; the first allocation does.
    EXPECT_EQ(pool->block_count, 0);
    EXPECT_EQ(pool->tag, 7u);
    EXPECT_EQ(g_fct_pool_list.tail, pool);
  }
  EXPECT_EQ(fct_pool_element_size(nullptr), 0);
}

TEST_F(FacetPoolTest, ElementsFillBlocksInAddressOrder) {
  FacetPool *pool = fct_pool_create(1, 64);
  ASSERT_NE(pool, nullptr);
  const int free_blocks = g_fct_free_block_count;
  std::vector<unsigned char *> elements;
  // One more than a block holds, 16 for this size, so that the last element opens a second block.
  for (int i = 0; i < pool->per_block + 1; ++i) {
    elements.push_back(static_cast<unsigned char *>(fct_pool_alloc(pool)));
    ASSERT_NE(elements.back(), nullptr);
  }
  EXPECT_EQ(pool->block_count, 2);
  EXPECT_EQ(pool->in_use, pool->per_block + 1);
  EXPECT_EQ(g_fct_free_block_count, free_blocks);
  // The fixed distance holds within one block, so the loop stops before the element from the
  // second.
  for (int i = 1; i < pool->per_block; ++i) EXPECT_EQ(elements[i] - elements[i - 1], 64);
  // Every element of the first block lies inside its usable bytes.
  EXPECT_LE(elements[pool->per_block - 1] + 64, elements[0] + FACET_BLOCK_USABLE);
  // This also overwrites the word that links an element while it is free; the pool must not rely
  // on it while the element is handed out.
  for (unsigned char *e : elements) std::memset(e, 0xAB, 64);  // elements own all their bytes
  for (unsigned char *e : elements) fct_pool_free(pool, e);
  EXPECT_EQ(pool->in_use, 0);
}

TEST_F(FacetPoolTest, TrimHandsIdleBlocksToOtherPools) {
  FacetPool *a = fct_pool_create(1, 64);
  FacetPool *b = fct_pool_create(2, 512);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  void *held = fct_pool_alloc(b);
  std::vector<void *> elements;
  // Thirty elements of 64 bytes fill exactly two blocks.
  for (int i = 0; i < 2 * a->per_block; ++i) elements.push_back(fct_pool_alloc(a));
  EXPECT_EQ(a->block_count, 2);
  for (void *e : elements) fct_pool_free(a, e);
  // The total must stay the same through the trim, which moves blocks without giving them to the
  // heap.
  const int blocks = g_fct_block_count;
  fct_pool_trim();
  EXPECT_EQ(a->block_count, 0);
  // The old free elements lie in blocks the pool no longer owns, so a kept pointer would hand out
  // memory of another pool.
  EXPECT_EQ(a->free_elements, nullptr);
  EXPECT_EQ(b->block_count, 1);  // b has an element in use and keeps its block
  EXPECT_EQ(g_fct_free_block_count, 2);
  EXPECT_EQ(g_fct_block_count, blocks);

  FacetPool *c = fct_pool_create(3, 100);
  // One of the two spares now serves a pool with another element size.
  ASSERT_NE(fct_pool_alloc(c), nullptr);
  EXPECT_EQ(g_fct_free_block_count, 1);
  EXPECT_EQ(g_fct_block_count, blocks);  // reused, not taken from the heap
  fct_pool_free(b, held);
}

TEST_F(FacetPoolTest, FreeIntoIdlePoolIsIgnored) {
  FacetPool *pool = fct_pool_create(1, 32);
  void *element = fct_pool_alloc(pool);
  fct_pool_free(pool, element);
  void *head = pool->free_elements;
  // With nothing in use a second free is dropped. Linking the element again would make it its own
  // successor, and later allocations would return the same address repeatedly.
  fct_pool_free(pool, element);
  EXPECT_EQ(pool->in_use, 0);
  EXPECT_EQ(pool->free_elements, head);
  fct_pool_free(pool, nullptr);
  fct_pool_free(nullptr, element);
  EXPECT_EQ(fct_pool_alloc(nullptr), nullptr);
}

TEST_F(FacetPoolTest, ExhaustedHeapGivesNullAndRecovers) {
  // One element fills a block, so the second allocation already has to ask the heap.
  FacetPool *pool = fct_pool_create(1, 1008);
  ASSERT_NE(pool, nullptr);
  void *first = fct_pool_alloc(pool);
  ASSERT_NE(first, nullptr);
  g_refuse_heap = true;
  EXPECT_EQ(fct_pool_alloc(pool), nullptr);
  EXPECT_EQ(pool->in_use, 1);
  EXPECT_EQ(pool->block_count, 1);
  // The pool's own record needs memory too, so creation fails as well.
  EXPECT_EQ(fct_pool_create(2, 16), nullptr);
  EXPECT_EQ(fct_block_get(), nullptr);
  // A spare block still serves while the heap refuses.
  fct_pool_free(pool, first);
  // Frees the element's block for others: the trim is what turns it into a spare that the polygon
  // pool can take while the heap refuses.
  fct_pool_trim();
  FacetPool *other = g_fct_polygon_pool;
  EXPECT_NE(fct_pool_alloc(other), nullptr);
  g_refuse_heap = false;
  EXPECT_NE(fct_pool_alloc(pool), nullptr);
}

TEST_F(FacetPoolTest, ReleaseAllReturnsEveryBlock) {
  FacetPool *pool = fct_pool_create(1, 200);
  // Five elements of 200 bytes fit a block, so twenty make four blocks.
  for (int i = 0; i < 20; ++i) fct_pool_alloc(pool);
  // Leaves at least one spare block, so that the release has something to do.
  fct_block_put(fct_block_get());
  EXPECT_GT(g_fct_block_count, 0);
  fct_block_release_free();
  EXPECT_EQ(g_fct_free_block_count, 0);
  // Blocks that belong to a pool are not released here, even if it has room left.
  EXPECT_EQ(g_fct_block_count, pool->block_count);
  // The fixture's release_all checks that the remaining blocks go back as well.
}

TEST(FacetMemory, ReallocKeepsTheCommonPrefix) {
  auto *block = static_cast<unsigned char *>(fct_mem_alloc(16));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; ++i) block[i] = static_cast<unsigned char>(i + 1);
  auto *smaller = static_cast<unsigned char *>(fct_mem_realloc(block, 8));
  ASSERT_NE(smaller, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(smaller[i], i + 1);
  auto *larger = static_cast<unsigned char *>(fct_mem_realloc(smaller, 64));
  ASSERT_NE(larger, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(larger[i], i + 1);
  // The bytes past the old size have no defined content after growing, so they are set before
  // further use.
  std::memset(larger + 8, 0, 56);

  g_refuse_heap = true;
  // This test runs without the fixture and has to install and remove the gate itself.
  fct_mem_set_gate(refusing_gate);
  // The result is not stored in the pointer: on failure the old block still belongs to the caller
  // and has to be freed later.
  EXPECT_EQ(fct_mem_realloc(larger, 128), nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(larger[i], i + 1);  // the old block is intact
  EXPECT_EQ(fct_string_copy("text"), nullptr);
  g_refuse_heap = false;
  fct_mem_set_gate(nullptr);
  fct_mem_free(larger);
  fct_mem_free(nullptr);

  char *copy = fct_string_copy("normal");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "normal");
  fct_mem_free(copy);
  EXPECT_EQ(fct_string_copy(nullptr), nullptr);
}

// The list keeps its head without the node type, so the readers below cast it back.
struct Node {
  Node *next;
  int value;
};

std::vector<int> values_of(const FacetList &list) {
  std::vector<int> values;
  auto *node = static_cast<Node *>(list.head);
  // Stops at the count or at the end of the chain, whichever comes first, so a wrong count shows
  // up as a wrong result and not as an endless walk.
  for (int i = 0; i < list.count && node != nullptr; ++i, node = node->next) values.push_back(node->value);
  return values;
}

// The nodes live on the stack, so the list only links them and must not free them. The checks
// follow one list through its edge cases, and each step starts from the order the previous one
// left.
TEST(FacetListTest, OperationsKeepHeadTailAndCount) {
  Node n[5] = {{nullptr, 0}, {nullptr, 1}, {nullptr, 2}, {nullptr, 3}, {nullptr, 4}};
  FacetList list;
  fct_list_push_back(&list, &n[1]);
  fct_list_push_back(&list, &n[2]);
  fct_list_push_front(&list, &n[0]);
  EXPECT_EQ(values_of(list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list.tail, &n[2]);

  n[3].next = &n[0];  // a stale link the insertion must clear
  // Inserting behind the tail has to move the tail as well; the insertion behind n[0] below leaves
  // it alone.
  fct_list_insert_after(&list, &n[2], &n[3]);
  EXPECT_EQ(list.tail, &n[3]);
  EXPECT_EQ(n[3].next, nullptr);
  fct_list_insert_after(&list, &n[0], &n[4]);
  EXPECT_EQ(values_of(list), (std::vector<int>{0, 4, 1, 2, 3}));
  EXPECT_EQ(list.count, 5);

  // After the tail comes the head.
  EXPECT_EQ(fct_list_remove_after(&list, &n[3]), &n[0]);
  EXPECT_EQ(list.head, &n[4]);
  // Removing the tail makes the anchor the tail.
  EXPECT_EQ(fct_list_remove_after(&list, &n[2]), &n[3]);
  EXPECT_EQ(list.tail, &n[2]);
  EXPECT_EQ(values_of(list), (std::vector<int>{4, 1, 2}));

  FacetList other;
  fct_list_push_back(&other, &n[0]);
  fct_list_push_back(&other, &n[3]);
  // Moves the nodes over and empties the source, so no node ends up in two lists. The repeat below
  // with the empty source changes nothing.
  fct_list_append_list(&list, &other);
  EXPECT_EQ(values_of(list), (std::vector<int>{4, 1, 2, 0, 3}));
  EXPECT_EQ(list.tail, &n[3]);
  EXPECT_EQ(other.head, nullptr);
  EXPECT_EQ(other.count, 0);
  fct_list_append_list(&list, &other);
  EXPECT_EQ(list.count, 5);

  for (int expected : {4, 1, 2, 0, 3}) {
    auto *popped = static_cast<Node *>(fct_list_pop_front(&list));
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->value, expected);
  }
  // Popping the last node has to reset the tail too, or the next push would link to a node that
  // has left.
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(fct_list_pop_front(&list), nullptr);
  EXPECT_EQ(fct_list_remove_after(&list, &n[0]), nullptr);

  fct_list_push_back(&list, &n[1]);
  EXPECT_EQ(fct_list_remove_after(&list, &n[1]), &n[1]);  // the only element: its own successor
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  fct_list_push_back(&list, &n[1]);
  fct_list_clear(&list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.head, nullptr);
}

}  // namespace
