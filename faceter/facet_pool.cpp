/*
 * Hands out equal-sized elements from pools that draw fixed-size blocks from one shared stock.
 * Allocation takes the first free element, and fetches and threads a block when there is none;
 * freeing puts the element back in front. Trimming returns the blocks of idle pools to the stock,
 * and releasing gives blocks and pools back to the memory layer, after which pool and element
 * pointers are dead.
 */
#include "faceter/facet_pool.h"

#include <cstring>

#include "faceter/facet_memory.h"

void *g_fct_block_free_list = nullptr;
// Blocks obtained and not yet given back, those on the free list included.
int32_t g_fct_block_count = 0;
int32_t g_fct_free_block_count = 0;
FacetList g_fct_pool_list;

namespace {

constexpr int k_element_alignment = 8;
// Also keeps the rounding in fct_pool_create within a block: a size up to the usable bytes stays
// so when rounded up to 8.
static_assert(FACET_BLOCK_USABLE % k_element_alignment == 0, "elements start aligned");

// A pool's blocks are linked through a slot of their own, as the first word of a block in use
// belongs to its first element.
void *block_link_get(void *block) {
  void *next = nullptr;
  std::memcpy(&next, static_cast<unsigned char *>(block) + FACET_BLOCK_LINK_OFFSET, sizeof next);
  return next;
}

void block_link_set(void *block, void *next) {
  std::memcpy(static_cast<unsigned char *>(block) + FACET_BLOCK_LINK_OFFSET, &next, sizeof next);
}

// Hands every block of the pool to `sink` (bounded by the pool's own block count).
template <typename Sink>
void pool_drain_blocks(FacetPool *pool, Sink sink) {
  void *block = pool->blocks;
  for (int32_t i = 0; i < pool->block_count && block != nullptr; ++i) {
    // Read first, since the sink may free the block or overwrite it.
    void *next = block_link_get(block);
    sink(block);
    block = next;
  }
  pool->blocks = nullptr;
  pool->block_count = 0;
  pool->free_elements = nullptr;
}

}  // namespace

void *fct_block_get() {
  if (g_fct_block_free_list != nullptr) {
    void *block = g_fct_block_free_list;
    g_fct_block_free_list = fct_link_get(block);
    g_fct_free_block_count -= 1;
    return block;
  }
  void *block = fct_mem_alloc(FACET_BLOCK_BYTES);
  if (block != nullptr) g_fct_block_count += 1;
  return block;
}

void fct_block_put(void *block) {
  if (block == nullptr) return;
  fct_link_set(block, g_fct_block_free_list);
  g_fct_block_free_list = block;
  g_fct_free_block_count += 1;
}

void fct_block_release_free() {
  void *block = g_fct_block_free_list;
  for (int32_t i = 0; i < g_fct_free_block_count && block != nullptr; ++i) {
    void *next = fct_link_get(block);
    fct_mem_free(block);
    g_fct_block_count -= 1;
    block = next;
  }
  g_fct_block_free_list = nullptr;
  g_fct_free_block_count = 0;
}

FacetPool *fct_pool_create(uint32_t tag, int element_size) {
  if (element_size <= 0 || element_size > FACET_BLOCK_USABLE) return nullptr;
  auto *pool = static_cast<FacetPool *>(fct_mem_alloc(sizeof(FacetPool)));
  if (pool == nullptr) return nullptr;
  // Rounds up to a multiple of 8: 20 becomes 24 and 24 stays. A result below the minimum is then
  // raised to it.
  int size = (element_size + k_element_alignment - 1) / k_element_alignment * k_element_alignment;
  if (size < FACET_MIN_ELEMENT) size = FACET_MIN_ELEMENT;
  pool->next = nullptr;
  pool->tag = tag;
  pool->element_size = size;
  pool->per_block = FACET_BLOCK_USABLE / size;
  pool->free_elements = nullptr;
  pool->in_use = 0;
  pool->blocks = nullptr;
  pool->block_count = 0;
  fct_list_push_back(&g_fct_pool_list, pool);
  return pool;
}

void *fct_pool_alloc(FacetPool *pool) {
  if (pool == nullptr) return nullptr;
  if (pool->free_elements == nullptr) {
    auto *block = static_cast<unsigned char *>(fct_block_get());
    if (block == nullptr) return nullptr;
    block_link_set(block, pool->blocks);
    pool->blocks = block;
    pool->block_count += 1;
    // Thread the elements in address order, so that allocation walks the block forwards.
    const int size = pool->element_size;
    // With 3 elements of 24 bytes the links run from offset 0 to 24, to 48, to null.
    for (int i = 0; i < pool->per_block; ++i) {
      void *next = i + 1 < pool->per_block ? block + (i + 1) * size : nullptr;
      fct_link_set(block + i * size, next);
    }
    pool->free_elements = block;
  }
  void *element = pool->free_elements;
  pool->free_elements = fct_link_get(element);
  pool->in_use += 1;
  return element;
}

void fct_pool_free(FacetPool *pool, void *element) {
  // A pool with nothing in use takes nothing back, so its count does not go below zero.
  if (pool == nullptr || element == nullptr || pool->in_use <= 0) return;
  fct_link_set(element, pool->free_elements);
  pool->free_elements = element;
  pool->in_use -= 1;
}

void fct_pool_trim() {
  auto *pool = static_cast<FacetPool *>(g_fct_pool_list.head);
  for (int32_t i = 0; i < g_fct_pool_list.count && pool != nullptr; ++i) {
    // Blocks keep no count of their own, so a pool gives them up only when none of its elements is
    // in use.
    if (pool->in_use == 0) pool_drain_blocks(pool, fct_block_put);
    pool = pool->next;
  }
}

void fct_pool_release_all() {
  auto *pool = static_cast<FacetPool *>(g_fct_pool_list.head);
  for (int32_t i = 0; i < g_fct_pool_list.count && pool != nullptr; ++i) {
    FacetPool *next = pool->next;
    pool_drain_blocks(pool, [](void *block) {
      fct_mem_free(block);
      g_fct_block_count -= 1;
    });
    fct_mem_free(pool);
    pool = next;
  }
  fct_list_clear(&g_fct_pool_list);
  // The stock goes last; blocks held by pools went straight to fct_mem_free without joining it.
  fct_block_release_free();
  g_fct_block_count = 0;
}

int fct_pool_element_size(const FacetPool *pool) { return pool == nullptr ? 0 : pool->element_size; }
