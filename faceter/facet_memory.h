#pragma once
// Heap wrappers of the faceter core: every variable-sized block of the core (tables, strings,
// pool records and pool blocks) goes through these, so that a block knows its own size.

#include <cstddef>

// Returns `bytes` bytes, or null when the heap refuses. The size is kept in a header before
// the block.
void *fct_mem_alloc(size_t bytes);
// Frees a block from fct_mem_alloc or fct_mem_realloc; null does nothing.
void fct_mem_free(void *block);
// A new block of new_bytes holding the first min(old, new) bytes of block, which is freed.
// When the heap refuses, the result is null and block is left as it was.
void *fct_mem_realloc(void *block, size_t new_bytes);
// A private copy of text from fct_mem_alloc; null for null text or a refusal.
char *fct_string_copy(const char *text);

// Test seam: a gate asked before every heap request; a non-zero answer refuses the request, so
// that exhaustion of the heap can be reproduced. Null removes the gate. Returns the old gate.
using FctHeapGate = int (*)(size_t bytes);
FctHeapGate fct_mem_set_gate(FctHeapGate gate);
