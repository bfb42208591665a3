/*
 * Hands out heap blocks that remember their requested size in a word just before the address the
 * caller sees. Reallocation reads that word to know how much to carry over, and freeing steps back
 * over it to the true start. The other entry points get their memory through the one allocating
 * function, so an installed gate can refuse them all there.
 */
#include "faceter/facet_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// One word before the caller's bytes holds the requested size; it also keeps the caller's
// address aligned for doubles and pointers.
constexpr size_t k_header_bytes = 8;
static_assert(sizeof(size_t) == k_header_bytes, "the size word fills the header");

FctHeapGate g_fct_heap_gate = nullptr;

unsigned char *header_of(void *block) { return static_cast<unsigned char *>(block) - k_header_bytes; }

size_t size_of(void *block) {
  size_t bytes = 0;
  std::memcpy(&bytes, header_of(block), sizeof bytes);
  return bytes;
}

}  // namespace

void *fct_mem_alloc(size_t bytes) {
  if (g_fct_heap_gate != nullptr && g_fct_heap_gate(bytes) != 0) return nullptr;
  // Stops the sum below from wrapping: a request of SIZE_MAX - 3 plus 8 would come out as 4.
  if (bytes > SIZE_MAX - k_header_bytes) return nullptr;
  auto *raw = static_cast<unsigned char *>(std::malloc(bytes + k_header_bytes));
  if (raw == nullptr) return nullptr;
  std::memcpy(raw, &bytes, sizeof bytes);
  return raw + k_header_bytes;
}

void fct_mem_free(void *block) {
  if (block != nullptr) std::free(header_of(block));
}

void *fct_mem_realloc(void *block, size_t new_bytes) {
  if (block == nullptr) return fct_mem_alloc(new_bytes);
  void *fresh = fct_mem_alloc(new_bytes);
  if (fresh == nullptr) return nullptr;
  size_t old_bytes = size_of(block);
  std::memcpy(fresh, block, old_bytes < new_bytes ? old_bytes : new_bytes);
  fct_mem_free(block);
  return fresh;
}

char *fct_string_copy(const char *text) {
  if (text == nullptr) return nullptr;
  size_t bytes = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(fct_mem_alloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

FctHeapGate fct_mem_set_gate(FctHeapGate gate) {
  FctHeapGate old = g_fct_heap_gate;
  g_fct_heap_gate = gate;
  return old;
}
