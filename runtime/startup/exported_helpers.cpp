#include "runtime/startup/exported_helpers.h"

#include <cerrno>
#include <cstdlib>

#include "runtime/memory/host_deletable.h"

// The link word of the nodes lib_free_chain_next12 frees: their fourth.
constexpr int CHAIN_NEXT12_LINK_WORD = 3;

extern "C" {

FILE *lib_fopen(const char *name, const char *mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  return std::fopen(name, mode);
}

int lib_fclose(FILE *file) { return file != nullptr ? std::fclose(file) : 0; }

int lib_fflush(FILE *file) { return file != nullptr ? std::fflush(file) : 0; }

void lib_free(void *block) { std::free(block); }

void lib_free_block(void **block) {
  if (block != nullptr) std::free(*block);
}

void lib_free_and_clear(void **block) {
  if (block == nullptr) return;
  std::free(*block);
  *block = nullptr;
}

void lib_free_and_clear_alt(void **block) { lib_free_and_clear(block); }

int lib_runtime_word() { return errno; }

}  // extern "C"

// Frees a chain linked through word link_word of each node. The chain is the host's, handed back
// once; each step frees the node it leaves, so a chain ends at its null link.
static void lib_free_linked(void **head, int link_word) {
  if (head == nullptr) return;
  void *node = *head;
  while (node != nullptr) {
    void *next = static_cast<void **>(node)[link_word];
    std::free(node);
    node = next;
  }
  *head = nullptr;
}

extern "C" {

void lib_free_chain(void **head) { lib_free_linked(head, 0); }

void lib_free_chain_next12(void **head) { lib_free_linked(head, CHAIN_NEXT12_LINK_WORD); }

void lib_delete_object(HostDeletable *object) { delete object; }

}  // extern "C"
