#include "tests/model/files/allocation_failure.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "runtime/memory/block_pool.h"
#include "tests/support/sanitized_build.h"


namespace {

long g_fail_at = -1;
long g_counted = 0;

}  // namespace

#ifndef KERNEL_TEST_SANITIZED

// glibc's own allocator under its internal names: the replacements below count, then hand over.
extern "C" void *__libc_malloc(std::size_t size);
extern "C" void *__libc_calloc(std::size_t count, std::size_t size);
extern "C" void *__libc_realloc(void *memory, std::size_t size);

namespace {

bool allocation_fails() {
  if (g_fail_at < 0) return false;
  if (g_counted++ != g_fail_at) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" void *malloc(std::size_t size) { return allocation_fails() ? nullptr : __libc_malloc(size); }
extern "C" void *calloc(std::size_t count, std::size_t size) {
  return allocation_fails() ? nullptr : __libc_calloc(count, size);
}
extern "C" void *realloc(void *memory, std::size_t size) {
  return allocation_fails() ? nullptr : __libc_realloc(memory, size);
}

bool allocation_failure_available() { return true; }
#else
bool allocation_failure_available() { return false; }
#endif

void allocation_failure_arm(long which) {
  // Stopping keeps the count, so that the caller can tell whether the armed index was reached.
  if (which >= 0) g_counted = 0;
  g_fail_at = which;
}

long allocation_failure_counted() { return g_counted; }

BlockPoolState *pool_state_named(const char *name) {
  for (BlockPoolState *state = block_pool_first(); state != nullptr; state = state->next) {
    if (std::strcmp(state->name, name) == 0) return state;
  }
  return nullptr;
}

namespace {

constexpr const char *NODE_POOL = "object list node";
constexpr const char *HASH_POOL = "object hash";
// Addresses this far apart agree in the bits the first trie level looks at (6 to 9).
constexpr std::uintptr_t SAME_SLOT_STEP = 0x400;
constexpr std::uintptr_t NEXT_SLOT_STEP = 0x40;

int free_in(const char *pool) {
  BlockPoolState *state = pool_state_named(pool);
  return state == nullptr ? 0 : state->free_count;
}

}  // namespace

ModelObject *ObjectListPoolDrain::next_address(std::uintptr_t step) {
  next_ += step;
  return reinterpret_cast<ModelObject *>(next_);
}

void ObjectListPoolDrain::use_up_tables() {
  while (free_in(HASH_POOL) != 0) {
    ObjectList &list = lists_.emplace_back();
    for (int i = 0; i <= OBJECT_LIST_SPLIT_AFTER; ++i) list.add(next_address(SAME_SLOT_STEP));
  }
}

void ObjectListPoolDrain::use_up_nodes(int spare) {
  // A node taken from an empty pool brings a new block's worth, so this ends within two blocks.
  while (free_in(NODE_POOL) != spare) {
    ObjectList &list = lists_.emplace_back();
    for (int i = 0; i < OBJECT_LIST_SPLIT_AFTER && free_in(NODE_POOL) != spare; ++i) {
      list.add(next_address(NEXT_SLOT_STEP));
    }
  }
}
