#pragma once
// Fault injection and leak counting for the model tests: the process's malloc, calloc and realloc
// can be made to fail at the n-th call from a chosen moment (pool blocks, containers and texts all
// come from them), and the live elements of every block pool can be counted. Injection replaces
// the C allocator's entry points, which the sanitizers own themselves, so it exists only in plain
// builds.

#include <cstdint>
#include <deque>
#include <map>
#include <new>
#include <string>

#include "model/objects/object_list.h"

#include "runtime/messages/message_codes.h"
#include "tests/support/pool_counts.h"
#include "tests/support/raised_code.h"

struct BlockPoolState;

// Whether allocations can be made to fail in this build.
bool allocation_failure_available();
// From now on the allocation with index which (0 for the next one) fails; -1 stops failing.
void allocation_failure_arm(long which);
// Allocations counted from the last arm to the stop (or to now).
long allocation_failure_counted();

// The state of the pool of that name, or null while the pool has not been used.
BlockPoolState *pool_state_named(const char *name);

// A chain of an object list is split once it holds this many live nodes.
inline constexpr int OBJECT_LIST_SPLIT_AFTER = 8;

// Holds lists whose nodes and tables use up the object lists' pools, so that the next element a
// pool hands out needs a new block, and with it an allocation of the C library. The lists hold
// aligned addresses of no object, which lists only hash and compare.
class ObjectListPoolDrain {
 public:
  // Tables: lists of nine addresses in one slot each make one split.
  void use_up_tables();
  // Nodes down to spare free ones: short lists, which never split, so no table is taken.
  void use_up_nodes(int spare);

 private:
  ModelObject *next_address(std::uintptr_t step);
  std::deque<ObjectList> lists_;
  std::uintptr_t next_ = 0x40000000;
};

// The code of the error f raises, an allocation failure of the C++ library counting as 16005 (as
// the operation frame counts it), or 0.
template <class F>
int raised_or_no_memory(F &&f) {
  try {
    return raised_code(f);
  } catch (const std::bad_alloc &) {
    return MSG_POOL_NO_MEMORY;
  }
}
