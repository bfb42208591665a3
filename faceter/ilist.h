#pragma once
// IList: a circular doubly linked list of element pointers for the host, whose nodes come from
// one process-wide node pool. The list does not own its elements unless asked to delete them.
// Holders are plain records the host zero-initialises; the runtime releases a holder for the
// host by ilist_remove_all(list, 0) and then freeing the holder.

#include <cstdint>

struct IListNode {
  void *element;
  IListNode *next;
  IListNode *previous;
};

struct IList {
  IListNode *last;  // null for an empty list; last->next is the first node
  int32_t count;
};

struct IListIterator {
  IList *list;
  IListNode *current;  // null at the end
};

// Nodes per pool block (24-byte nodes on x86-64, so a block is 24576 bytes plus a link word);
// blocks are never returned.
constexpr int ILIST_NODES_PER_BLOCK = 1024;

// A node from the free list or the current block; null when the runtime allocator refuses.
IListNode *ilist_node_alloc();
void ilist_node_free(IListNode *node);
// 0 when no node can be had, else 1.
int ilist_push_front(IList *list, void *element);
// The new node, or null when none can be had.
IListNode *ilist_push_back(IList *list, void *element);
// The node's element; null for a null node.
void *ilist_unlink(IList *list, IListNode *node);
// The element when a node holds it (the walk stops at a node holding null), else null; with
// remove set the node is unlinked.
void *ilist_find(IList *list, void *element, int remove);
// Unlinks every node; with delete_elements set each element is freed with the runtime's
// std::free (no destructor runs).
void ilist_remove_all(IList *list, int delete_elements);
// new_element when a node held old_element (the last node is tried first), else null.
void *ilist_replace(IList *list, void *old_element, void *new_element);
// list := other's elements in reverse order.
IList *ilist_assign(IList *list, IList *other);
// Writes the count and each element pointer to standard output.
void ilist_print(IList *list);
void ilist_iter_init(IListIterator *iterator, IList *list, int from_last);
// Moves to the next node: its element, or null at the end (the walk does not pass the first node
// again).
void *ilist_iter_next(IListIterator *iterator);

// Blocks the node pool has taken from the allocator.
int ilist_pool_block_count();
