#pragma once
// Block pools: equal-sized elements carved from blocks of about 4 KB with a free list, so that
// allocation and release are a few pointer moves. Pools and their blocks live until the process
// ends.

#include <cstddef>
#include <cstdio>

class NamedOption;
extern NamedOption opt_pool_debug;

struct BlockPoolState;

class BlockPool {
 public:
  BlockPool(const char *name, int element_size);
  ~BlockPool() = default;
  BlockPool(const BlockPool &) = delete;
  BlockPool &operator=(const BlockPool &) = delete;

  void *alloc();          // raises 16005 when no block can be had
  void free(void *p);     // null does nothing
  void print_stats(FILE *stream) const;
  BlockPoolState *state;
};

void block_pool_print_all(FILE *stream);
