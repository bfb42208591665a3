/*
 * Sets step budgets for topology walks from the live elements of one pool or of all pools
 * together.
 */
#include "model/topology_walk.h"

#include "runtime/block_pool.h"
#include "runtime/error.h"

long topology_pool_live_count(BlockPool &pool) {
  const BlockPoolState *state = pool.state;
  if (state == nullptr) return 0;
  // With 64 elements per block, 3 blocks and 10 free, 182 are live.
  return static_cast<long>(state->per_block) * state->block_count - state->free_count;
}

long topology_all_pools_live_count() {
  long live = 0;
  for (const BlockPoolState *state = block_pool_first(); state != nullptr; state = state->next) {
    live += static_cast<long>(state->per_block) * state->block_count - state->free_count;
  }
  return live;
}

// The sum over all pools is a looser bound, so a cycle is caught later than with one pool's
// budget.
TopologyWalk::TopologyWalk(int code) : remaining_(topology_all_pools_live_count() + 1), code_(code) {}

TopologyWalk::TopologyWalk(BlockPool &pool, int code) : remaining_(topology_pool_live_count(pool) + 1), code_(code) {}

void TopologyWalk::fail() const { raise_error(code_); }
