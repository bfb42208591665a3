#pragma once
// Block pools: equal-sized elements carved from blocks of about 4 KB with a free list, so that
// allocation and release are a few pointer moves. Pools and their blocks live until the process
// ends.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class NamedOption;
// Fill free memory with 0xBB and check it on allocation.
extern NamedOption opt_pool_debug;

// Pools whose names match these exactly keep more free elements before giving a block back: they
// churn the most (objects and their change records come and go with every operation).
inline constexpr const char *POOL_NAME_MODEL_OBJECT = "ModelObject";
inline constexpr const char *POOL_NAME_CHANGE_RECORD = "ChangeRecord";
inline constexpr int POOL_RELEASE_THRESHOLD = 50;
inline constexpr int POOL_RELEASE_THRESHOLD_MODEL_OBJECT = 1000;
inline constexpr int POOL_RELEASE_THRESHOLD_CHANGE_RECORD = 500;

// Bytes of elements per block; a block is its counter slot followed by per_block elements.
inline constexpr std::size_t POOL_ELEMENT_AREA = 4084;
// Each element starts with a header word pointing at its block's counter.
inline constexpr std::size_t POOL_HEADER_SIZE = sizeof(void *);
// The counter slot is a full word so that the elements after it stay word-aligned.
inline constexpr std::size_t POOL_COUNTER_SIZE = sizeof(std::int64_t);
// A free element's caller part holds the free list's previous and next links.
inline constexpr std::size_t POOL_LINKS_SIZE = 2 * sizeof(void *);
inline constexpr std::size_t POOL_MIN_ELEMENT_SIZE = POOL_HEADER_SIZE + POOL_LINKS_SIZE;
inline constexpr unsigned char POOL_DEBUG_FILL = 0xBB;

// One pool's bookkeeping, in the process-wide list of pools (newest first, never removed).
struct BlockPoolState {
  BlockPoolState *next;
  char *name;                // heap copy
  std::size_t element_size;  // header plus caller part, a multiple of the word size
  void *free_list;           // caller part of the first free element
  int per_block;             // elements per block
  int free_count;            // free elements in all blocks
  int release_threshold;
  int block_count;
};

BlockPoolState *block_pool_first();

class BlockPool {
 public:
  // Only stores its arguments, so a pool with a name literal and a constant size (every class
  // pool) is constant-initialised: it works even when another file's static constructor uses it
  // before this file's turn. The state is made on first use; the name must stay valid until then.
  constexpr BlockPool(const char *name, int element_size)
      : state(nullptr), name_(name), requested_size_(element_size) {}
  ~BlockPool() = default;
  BlockPool(const BlockPool &) = delete;
  BlockPool &operator=(const BlockPool &) = delete;

  void *alloc();          // raises 16005 when no block can be had; 16003 on a spoilt free element
  void free(void *p);     // null does nothing
  // One line on stream (standard output for null); nothing while the pool has no block.
  void print_stats(FILE *stream) const;
  // The state, made and registered now if this is the pool's first use.
  BlockPoolState *ready_state() { return state != nullptr ? state : make_state(); }

  BlockPoolState *state;  // null until the first use

 private:
  BlockPoolState *make_state();

  const char *name_;
  int requested_size_;
};

void block_pool_print_all(FILE *stream);
