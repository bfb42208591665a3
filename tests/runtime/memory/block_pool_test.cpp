#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/runtime/output_capture.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/error.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"

namespace {

// A pool that another static constructor of this file uses before the pool's own definition:
// the pool must already work then.
extern BlockPool g_early_pool;

struct EarlyPoolUser {
  EarlyPoolUser() : element(g_early_pool.alloc()) {}
  void *element;
};

EarlyPoolUser g_early_pool_user;
BlockPool g_early_pool("zq_early", 40);

// Takes count elements; with no frees in between, elements k * per_block .. (k+1) * per_block - 1
// come from the k-th new block.
std::vector<void *> take(BlockPool &pool, int count) {
  std::vector<void *> elements;
  for (int i = 0; i < count; ++i) elements.push_back(pool.alloc());
  return elements;
}

class PoolDebugOn {
 public:
  PoolDebugOn() { opt_pool_debug.int_value = 1; }
  ~PoolDebugOn() { opt_pool_debug.int_value = 0; }
};

}  // namespace

TEST(BlockPool, ElementSizesAndCountsPerBlock) {
  // 64-bit layout: 8-byte header word, two 8-byte links, 8-byte counter slot, 4084 element bytes.
  struct Case {
    int requested;
    std::size_t element_size;
    int per_block;
  };
  const Case cases[] = {
      {8, 24, 170},  {16, 24, 170},   {0, 24, 170},   {-5, 24, 170}, {17, 32, 127},
      {40, 48, 85},  {2000, 2008, 2}, {4072, 4080, 1}, {4077, 4088, 1}, {5000, 5008, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.requested);
    BlockPool pool("zq_sizes", c.requested);
    EXPECT_EQ(pool.state, nullptr);  // made on first use
    ASSERT_NE(pool.ready_state(), nullptr);
    EXPECT_EQ(pool.state->element_size, c.element_size);
    EXPECT_EQ(pool.state->per_block, c.per_block);
    EXPECT_EQ(pool.state->block_count, 0);  // no block until the first allocation

    std::vector<void *> elements = take(pool, c.per_block);
    EXPECT_EQ(pool.state->block_count, 1);
    EXPECT_EQ(pool.state->free_count, 0);
    for (int k = 0; k < c.per_block; ++k) {
      // Back to back in address order, word-aligned.
      auto address = reinterpret_cast<std::uintptr_t>(elements[k]);
      EXPECT_EQ(address % sizeof(void *), 0u);
      EXPECT_EQ(address - reinterpret_cast<std::uintptr_t>(elements[0]), k * c.element_size);
    }
    if (c.requested > 0) std::memset(elements.back(), 0x5A, static_cast<std::size_t>(c.requested));
    void *extra = pool.alloc();
    EXPECT_EQ(pool.state->block_count, 2);
    EXPECT_EQ(pool.state->free_count, c.per_block - 1);
    pool.free(extra);
    for (void *element : elements) pool.free(element);
  }
}

TEST(BlockPool, PoolStatesAreListedNewestFirst) {
  BlockPool older("zq_list_a", 8);
  BlockPool newer("zq_list_b", 8);
  older.ready_state();
  newer.ready_state();
  EXPECT_EQ(block_pool_first(), newer.state);
  EXPECT_EQ(newer.state->next, older.state);
  EXPECT_STREQ(older.state->name, "zq_list_a");
}

TEST(BlockPool, UsableBeforeItsConstructorRan) {
  ASSERT_NE(g_early_pool_user.element, nullptr);
  ASSERT_NE(g_early_pool.state, nullptr);
  EXPECT_STREQ(g_early_pool.state->name, "zq_early");
  EXPECT_EQ(g_early_pool.state->element_size, 48u);
  EXPECT_EQ(g_early_pool.state->free_count, g_early_pool.state->per_block - 1);
  g_early_pool.free(g_early_pool_user.element);
  g_early_pool_user.element = nullptr;
  EXPECT_EQ(g_early_pool.state->free_count, g_early_pool.state->per_block);
}

TEST(BlockPool, ReleaseThresholdByName) {
  struct Case {
    const char *name;
    int threshold;
  };
  const Case cases[] = {
      {POOL_NAME_MODEL_OBJECT, 1000}, {POOL_NAME_CHANGE_RECORD, 500},
      {"modelobject", 50},  // names compare with case
      {"ModelObjects", 50},           {"zq_other", 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BlockPool pool(c.name, 8);
    EXPECT_EQ(pool.ready_state()->release_threshold, c.threshold);
  }
}

TEST(BlockPool, FreeingTheLastElementOfTheOnlyBlockKeepsIt) {
  BlockPool pool("zq_keep", 8);
  void *element = pool.alloc();
  EXPECT_EQ(pool.state->block_count, 1);
  pool.free(element);
  EXPECT_EQ(pool.state->block_count, 1);
  EXPECT_EQ(pool.state->free_count, pool.state->per_block);
  EXPECT_EQ(pool.alloc(), element);  // the free list hands back the newest free element
  pool.free(nullptr);                // nothing
  EXPECT_EQ(pool.state->free_count, pool.state->per_block - 1);
}

TEST(BlockPool, EmptiedBlockGoesBackOnlyWithMoreThanTheThresholdFreeElsewhere) {
  // Requested 1000: 1008-byte elements, 4 per block, so a few blocks hold 50 free elements.
  struct Case {
    int free_elsewhere;
    bool released;
  };
  const Case cases[] = {{50, false}, {51, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.free_elsewhere);
    BlockPool pool("zq_release", 1000);
    BlockPoolState *state = pool.ready_state();
    const int per_block = state->per_block;
    ASSERT_EQ(per_block, 4);
    const int other_blocks = (c.free_elsewhere + per_block - 1) / per_block;
    std::vector<void *> elements = take(pool, per_block * (1 + other_blocks));
    ASSERT_EQ(state->block_count, 1 + other_blocks);

    // All but one element of block 0 free; then c.free_elsewhere elements of the other blocks.
    for (int k = 1; k < per_block; ++k) pool.free(elements[k]);
    for (int i = 0; i < c.free_elsewhere; ++i) pool.free(elements[per_block + i]);
    EXPECT_EQ(state->block_count, 1 + other_blocks);  // no block went back on the way
    EXPECT_EQ(state->free_count, per_block - 1 + c.free_elsewhere);

    pool.free(elements[0]);  // empties block 0
    EXPECT_EQ(state->block_count, c.released ? other_blocks : 1 + other_blocks);
    EXPECT_EQ(state->free_count, c.released ? c.free_elsewhere : per_block + c.free_elsewhere);

    // The free list still holds exactly free_count elements; none of block 0 once it went back.
    // A free element's caller part starts with its previous and next links.
    struct Links {
      void *previous;
      void *next;
    };
    int listed = 0;
    int in_block0 = 0;
    for (void *e = state->free_list; e != nullptr && listed <= state->free_count;
         e = static_cast<Links *>(e)->next) {
      ++listed;
      for (int k = 0; k < per_block; ++k) in_block0 += e == elements[k];
    }
    EXPECT_EQ(listed, state->free_count);
    EXPECT_EQ(in_block0, c.released ? 0 : per_block);
    // And every element can be had again.
    std::vector<void *> again = take(pool, state->free_count);
    for (void *e : again) pool.free(e);
  }
}

TEST(BlockPool, DebugFillIsCheckedOnAllocation) {
  PoolDebugOn debug;
  struct Case {
    std::size_t written_at;  // byte of the caller part written after the free; -1 for none
    int expected_code;
  };
  const Case cases[] = {
      {SIZE_MAX, 0},
      {POOL_LINKS_SIZE, 16003},  // the first byte past the free-list links
      {31, 16003},               // the last byte of the caller part
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.written_at);
    BlockPool pool("zq_debug_fill", 32);  // 40-byte elements, 32-byte caller parts
    ASSERT_EQ(pool.ready_state()->element_size, 40u);
    auto *element = static_cast<unsigned char *>(pool.alloc());
    // Handed out filled, the link words included.
    for (std::size_t i = 0; i < 32; ++i) ASSERT_EQ(element[i], POOL_DEBUG_FILL) << i;
    std::memset(element, 0x11, 32);
    pool.free(element);
    // Past the links the freed part is refilled; the links themselves hold addresses, any byte of
    // which may happen to equal the fill.
    for (std::size_t i = POOL_LINKS_SIZE; i < 32; ++i) ASSERT_EQ(element[i], POOL_DEBUG_FILL) << i;
    if (c.written_at != SIZE_MAX) element[c.written_at] = 0x42;

    CapturedStdout out;
    int code = raised_code([&] { pool.alloc(); });
    std::string printed = out.text();
    EXPECT_EQ(code, c.expected_code);
    EXPECT_EQ(printed.find("zq_debug_fill") != std::string::npos, c.expected_code != 0)
        << printed;
  }
}

TEST(BlockPool, PrintStats) {
  BlockPool pool("zq_stats", 8);
  CapturedStream stream;
  pool.print_stats(stream.file());
  EXPECT_EQ(stream.text(), "");  // no block yet
  void *a = pool.alloc();
  void *b = pool.alloc();
  pool.free(a);
  pool.print_stats(stream.file());
  EXPECT_EQ(stream.text(), "pool zq_stats: 1 blocks, 1 in use, 169 free\n");

  CapturedStream all;
  block_pool_print_all(all.file());
  EXPECT_NE(all.text().find("pool zq_stats: 1 blocks, 1 in use, 169 free\n"), std::string::npos);
  pool.free(b);
}

#ifndef KERNEL_TEST_SANITIZED
namespace {

// Limits the address space so that a 2 GB block cannot be had, then allocates one. Exit codes:
// 0 when 16005 was raised in both error modes.
[[noreturn]] void allocate_beyond_memory() {
  long pages = 0;
  if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{256} << 20);
  rlimit bound{limit, limit};
  if (setrlimit(RLIMIT_AS, &bound) != 0) std::_Exit(3);
  BlockPool pool("zq_no_memory", INT_MAX - 64);
  if (raised_code([&] { pool.alloc(); }) != 16005) std::_Exit(1);
  // Fatal mode at trace level 40 prints and must still unwind, never hand out a null element.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(4);
  opt_errors_fatal.set_int(1);
  trace_errors.level = 40;
  if (raised_code([&] { pool.alloc(); }) != 16005) std::_Exit(2);
  std::_Exit(0);
}

}  // namespace
#endif

TEST(BlockPoolDeathTest, NoMemoryRaises16005) {
#ifdef KERNEL_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizer's allocator does not fail under an address-space limit";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(allocate_beyond_memory(), testing::ExitedWithCode(0), "");
#endif
}
