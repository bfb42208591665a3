// Layout on x86-64. A block is one heap allocation:
//   [counter slot, 8 bytes: free elements of this block][element 0][element 1]...
// and an element is
//   [header, 8 bytes: address of the block's counter][caller part]
// While an element is free, its caller part starts with the previous and next links of the pool's
// doubly linked free list (8 bytes each). So element_size is the requested size plus 8, at least
// 24, rounded up to a multiple of 8 (every caller part is 8-byte aligned), and per_block is
// 4084 / element_size (1 for elements larger than 4084 bytes).
// Against the 32-bit layout (4-byte words, minimum 12) the figures move: requested 8 or 16 bytes
// give 24-byte elements and 170 per block (there: 12 and 340, 20 and 204); requested 5000 still
// gives one per block. The debug check skips the first 16 bytes of a caller part, where the links
// lie (there: 8).

#include "runtime/memory/block_pool.h"

#include <cstdlib>
#include <cstring>

#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"

NamedOption opt_pool_debug("pool_deb#ug", 0);

namespace {

// Element sizes are multiples of the word size, so every header and caller part is aligned.
constexpr std::size_t POOL_ALIGNMENT = sizeof(void *);

// Constant-initialised, so it exists before any pool is made.
BlockPoolState *g_block_pool_list = nullptr;

struct FreeLinks {
  void *previous;
  void *next;
};

FreeLinks *links_of(void *part) { return static_cast<FreeLinks *>(part); }

std::int64_t **header_of(void *part) {
  return reinterpret_cast<std::int64_t **>(static_cast<char *>(part) - POOL_HEADER_SIZE);
}

std::size_t caller_size(const BlockPoolState *state) {
  return state->element_size - POOL_HEADER_SIZE;
}

std::size_t block_bytes(const BlockPoolState *state) {
  return POOL_COUNTER_SIZE + state->element_size * static_cast<std::size_t>(state->per_block);
}

int release_threshold_for(const char *name) {
  if (std::strcmp(name, POOL_NAME_MODEL_OBJECT) == 0) return POOL_RELEASE_THRESHOLD_MODEL_OBJECT;
  if (std::strcmp(name, POOL_NAME_CHANGE_RECORD) == 0) return POOL_RELEASE_THRESHOLD_CHANGE_RECORD;
  return POOL_RELEASE_THRESHOLD;
}

void unlink_free(BlockPoolState *state, void *part) {
  FreeLinks *links = links_of(part);
  if (links->previous != nullptr) {
    links_of(links->previous)->next = links->next;
  } else {
    state->free_list = links->next;
  }
  if (links->next != nullptr) links_of(links->next)->previous = links->previous;
}

// A new block whose elements, in address order, become the whole free list. Kept out of line so
// that the common path of alloc stays a few instructions.
[[gnu::noinline]] void add_block(BlockPoolState *state) {
  std::size_t bytes = block_bytes(state);
  char *block = static_cast<char *>(std::malloc(bytes));
  if (block == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  if (opt_pool_debug.is_on()) std::memset(block, POOL_DEBUG_FILL, bytes);
  auto *counter = reinterpret_cast<std::int64_t *>(block);
  *counter = state->per_block;
  ++state->block_count;
  state->free_count = state->per_block;
  char *first_part = block + POOL_COUNTER_SIZE + POOL_HEADER_SIZE;
  void *previous = nullptr;
  for (int k = 0; k < state->per_block; ++k) {
    char *part = first_part + static_cast<std::size_t>(k) * state->element_size;
    *header_of(part) = counter;
    FreeLinks *links = links_of(part);
    links->previous = previous;
    links->next = nullptr;
    if (previous != nullptr) links_of(previous)->next = part;
    previous = part;
  }
  state->free_list = first_part;
}

[[gnu::noinline]] void release_block(BlockPoolState *state, std::int64_t *counter) {
  char *first_part = reinterpret_cast<char *>(counter) + POOL_COUNTER_SIZE + POOL_HEADER_SIZE;
  for (int k = 0; k < state->per_block; ++k) {
    unlink_free(state, first_part + static_cast<std::size_t>(k) * state->element_size);
  }
  --state->block_count;
  state->free_count -= state->per_block;
  std::free(counter);
}

[[noreturn, gnu::noinline]] void report_spoilt(const BlockPoolState *state) {
  std::printf("block pool %s: a free element was written to after it was freed\n", state->name);
  raise_error(MSG_POOL_FREED_ELEMENT_CHANGED);
}

void print_pool_line(const BlockPoolState *pool, FILE *stream) {
  if (pool->block_count == 0) return;
  if (stream == nullptr) stream = stdout;
  long long in_use =
      static_cast<long long>(pool->block_count) * pool->per_block - pool->free_count;
  std::fprintf(stream, "pool %s: %d blocks, %lld in use, %d free\n", pool->name,
               pool->block_count, in_use, pool->free_count);
}

}  // namespace

BlockPoolState *block_pool_first() { return g_block_pool_list; }

BlockPoolState *BlockPool::make_state() {
  const char *name = name_ != nullptr ? name_ : "";
  // A negative size is a caller's slip; it gets the smallest element.
  std::size_t requested = requested_size_ > 0 ? static_cast<std::size_t>(requested_size_) : 0;
  std::size_t element_size = requested + POOL_HEADER_SIZE;
  if (element_size < POOL_MIN_ELEMENT_SIZE) element_size = POOL_MIN_ELEMENT_SIZE;
  element_size = (element_size + POOL_ALIGNMENT - 1) / POOL_ALIGNMENT * POOL_ALIGNMENT;

  auto *made = static_cast<BlockPoolState *>(std::malloc(sizeof(BlockPoolState)));
  char *name_copy = strdup(name);
  if (made == nullptr || name_copy == nullptr) {
    std::free(made);
    std::free(name_copy);
    raise_error(MSG_POOL_NO_MEMORY);
  }
  made->name = name_copy;
  made->element_size = element_size;
  made->free_list = nullptr;
  made->per_block =
      element_size <= POOL_ELEMENT_AREA ? static_cast<int>(POOL_ELEMENT_AREA / element_size) : 1;
  made->free_count = 0;
  made->release_threshold = release_threshold_for(name_copy);
  made->block_count = 0;
  made->next = g_block_pool_list;
  g_block_pool_list = made;
  state = made;
  return made;
}

void *BlockPool::alloc() {
  BlockPoolState *pool = ready_state();
  if (pool->free_list == nullptr || pool->free_count == 0) add_block(pool);
  void *part = pool->free_list;
  FreeLinks *links = links_of(part);
  pool->free_list = links->next;
  if (links->next != nullptr) links_of(links->next)->previous = nullptr;
  --pool->free_count;
  --**header_of(part);
  if (opt_pool_debug.is_on()) {
    const auto *bytes = static_cast<const unsigned char *>(part);
    std::size_t size = caller_size(pool);
    for (std::size_t i = POOL_LINKS_SIZE; i < size; ++i) {
      if (bytes[i] != POOL_DEBUG_FILL) report_spoilt(pool);
    }
    std::memset(part, POOL_DEBUG_FILL, POOL_LINKS_SIZE);
  }
  return part;
}

void BlockPool::free(void *p) {
  if (p == nullptr) return;
  BlockPoolState *pool = ready_state();
  if (opt_pool_debug.is_on()) std::memset(p, POOL_DEBUG_FILL, caller_size(pool));
  FreeLinks *links = links_of(p);
  links->previous = nullptr;
  links->next = pool->free_list;
  if (pool->free_list != nullptr) links_of(pool->free_list)->previous = p;
  pool->free_list = p;
  ++pool->free_count;
  std::int64_t *counter = *header_of(p);
  ++*counter;
  // Only a wholly free block goes back, and only with more than the threshold free elsewhere, so
  // a pool that hovers around a block boundary does not allocate and release it over and over.
  if (*counter == pool->per_block &&
      pool->per_block + pool->release_threshold < pool->free_count) {
    release_block(pool, counter);
  }
}

void BlockPool::print_stats(FILE *stream) const {
  if (state != nullptr) print_pool_line(state, stream);
}

void block_pool_print_all(FILE *stream) {
  for (const BlockPoolState *pool = g_block_pool_list; pool != nullptr; pool = pool->next) {
    print_pool_line(pool, stream);
  }
}
