#pragma once
// The live elements of every block pool, by pool name: what an operation that failed must leave
// as it found.

#include <map>
#include <string>

#include "runtime/memory/block_pool.h"

// Elements in use per pool name, for the pools that have any.
inline std::map<std::string, long> pool_live_elements() {
  std::map<std::string, long> live;
  for (BlockPoolState *state = block_pool_first(); state != nullptr; state = state->next) {
    const long in_use = static_cast<long>(state->block_count) * state->per_block - state->free_count;
    if (in_use != 0) live[state->name] += in_use;
  }
  return live;
}
