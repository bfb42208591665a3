#pragma once
// FacetPool: fixed-size elements carved from blocks of FACET_BLOCK_BYTES. Spare blocks are shared
// by every pool through one free-block list, so that a pool emptied after one face hands its
// blocks to another pool for the next face.
//
// Block layout on x86-64: elements back to back from byte 0 up to FACET_BLOCK_USABLE; the 8-byte
// pointer at FACET_BLOCK_LINK_OFFSET links the blocks of one pool. On the free-block list a block
// is linked through its first word. Element sizes are rounded up to a multiple of 8 so that
// every element can hold the free-list pointer and keeps doubles and pointers aligned.

#include <cstdint>

#include "faceter/facet_list.h"

constexpr int FACET_BLOCK_BYTES = 1016;
constexpr int FACET_BLOCK_LINK_OFFSET = FACET_BLOCK_BYTES - static_cast<int>(sizeof(void *));
constexpr int FACET_BLOCK_USABLE = FACET_BLOCK_LINK_OFFSET;
constexpr int FACET_MIN_ELEMENT = static_cast<int>(sizeof(void *));

struct FacetPool {
  FacetPool *next;       // link in g_fct_pool_list
  uint32_t tag;          // names the pool's use; not interpreted
  int32_t element_size;  // bytes, FACET_MIN_ELEMENT to FACET_BLOCK_USABLE
  int32_t per_block;     // FACET_BLOCK_USABLE / element_size
  void *free_elements;   // linked through their first word
  int32_t in_use;
  void *blocks;  // linked through the word at FACET_BLOCK_LINK_OFFSET
  int32_t block_count;
};

extern void *g_fct_block_free_list;
extern int32_t g_fct_block_count;       // blocks made and not yet given back to the heap
extern int32_t g_fct_free_block_count;  // blocks on the free-block list
extern FacetList g_fct_pool_list;       // every pool, in order of creation

// A spare block or a new one; null when the heap refuses.
void *fct_block_get();
void fct_block_put(void *block);
// Gives every spare block back to the heap.
void fct_block_release_free();

// Null for an element size outside 1..FACET_BLOCK_USABLE or when the heap refuses the record.
FacetPool *fct_pool_create(uint32_t tag, int element_size);
// An element (its bytes not cleared), or null when no block can be had.
void *fct_pool_alloc(FacetPool *pool);
// Ignored for a null element or a pool with nothing in use.
void fct_pool_free(FacetPool *pool, void *element);
// Every pool with nothing in use hands its blocks to the free-block list.
void fct_pool_trim();
// Frees every block and every pool record; the pool list becomes empty.
void fct_pool_release_all();
int fct_pool_element_size(const FacetPool *pool);
