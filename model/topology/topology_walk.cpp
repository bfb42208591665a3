/*
 * Works out how many elements of a pool are in use and turns that into a step budget. With 5 live
 * elements, steps 1 to 6 pass and step 7 raises.
 */
#include "model/topology/topology_walk.h"

#include "runtime/memory/block_pool.h"
#include "runtime/messages/error.h"

long topology_pool_live_count(BlockPool &pool) {
  const BlockPoolState *state = pool.state;
  if (state == nullptr) return 0;
  return static_cast<long>(state->per_block) * state->block_count - state->free_count;
}

TopologyWalk::TopologyWalk(BlockPool &pool, int code) : remaining_(topology_pool_live_count(pool) + 1), code_(code) {}

void TopologyWalk::fail() const { raise_error(code_); }

void TopologyCycleGuard::fail() const { raise_error(code_); }
