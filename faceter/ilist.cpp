/*
 * Keeps circular doubly linked lists of element pointers, each reached through its last node, so
 * both ends are found without a walk. Insertions draw nodes from a process-wide pool and removals
 * hand them back to it, so a node pointer must not be used after its node is unlinked. The pool's
 * state is plain globals without a lock, so calls that take or return nodes must not overlap
 * between threads. Walks are bounded by the list's count, because a ring has no null link to stop
 * at.
 */
#include "faceter/ilist.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The node pool: returned nodes on a free list (linked through next), the rest carved from the
// current block in order.
// Blocks stay chained through a header word, so that they stay reachable for their whole life.
struct IListBlock {
  IListBlock *previous;
  IListNode nodes[ILIST_NODES_PER_BLOCK];
};

IListNode *g_ilist_free_nodes = nullptr;
IListBlock *g_ilist_block = nullptr;
// Starting at the full mark makes the first allocation take a block, though none exists yet.
int g_ilist_block_used = ILIST_NODES_PER_BLOCK;
int g_ilist_block_count = 0;

IListNode *first_node(const IList *list) { return list->last == nullptr ? nullptr : list->last->next; }

// Links a new node between last and the first node; last is left for the caller.
IListNode *link_new(IList *list, void *element) {
  // The node is obtained before the list is touched, so a refused allocation leaves links and
  // count as they were.
  IListNode *node = ilist_node_alloc();
  if (node == nullptr) return nullptr;
  node->element = element;
  if (list->last == nullptr) {
    node->next = node;
    node->previous = node;
    list->last = node;
  } else {
    IListNode *first = list->last->next;
    node->next = first;
    node->previous = list->last;
    list->last->next = node;
    first->previous = node;
  }
  list->count += 1;
  return node;
}

}  // namespace

// Returned nodes are reused first, the latest one first. The node's members are not initialised
// here; link_new sets all three.
IListNode *ilist_node_alloc() {
  if (g_ilist_free_nodes != nullptr) {
    IListNode *node = g_ilist_free_nodes;
    g_ilist_free_nodes = node->next;
    return node;
  }
  if (g_ilist_block_used == ILIST_NODES_PER_BLOCK) {
    auto *block = static_cast<IListBlock *>(std::malloc(sizeof(IListBlock)));
    if (block == nullptr) return nullptr;
    block->previous = g_ilist_block;
    g_ilist_block = block;
    g_ilist_block_used = 0;
    g_ilist_block_count += 1;
  }
  return &g_ilist_block->nodes[g_ilist_block_used++];
}

// Only next is overwritten, to chain the free list. The node must not be in that list already, or
// the chain would loop.
void ilist_node_free(IListNode *node) {
  if (node == nullptr) return;
  node->next = g_ilist_free_nodes;
  g_ilist_free_nodes = node;
}

int ilist_pool_block_count() { return g_ilist_block_count; }

int ilist_push_front(IList *list, void *element) { return link_new(list, element) != nullptr ? 1 : 0; }

// Front and back insertion link the node at the same place and differ only in last. With A, B and
// last = B, linking C gives B -> C -> A: leaving last at B makes C the first node, moving last to
// C makes it the final one.
IListNode *ilist_push_back(IList *list, void *element) {
  IListNode *node = link_new(list, element);
  if (node != nullptr) list->last = node;
  return node;
}

// The node must belong to this list, which is not checked; the count and last of the list passed
// in are the ones adjusted.
void *ilist_unlink(IList *list, IListNode *node) {
  if (node == nullptr) return nullptr;
  if (list->count <= 1) {
    list->last = nullptr;
  } else {
    if (node == list->last) list->last = node->previous;
    node->previous->next = node->next;
    node->next->previous = node->previous;
  }
  list->count -= 1;
  if (list->count < 0) list->count = 0;
  void *element = node->element;
  ilist_node_free(node);
  return element;
}

void *ilist_find(IList *list, void *element, int remove) {
  IListNode *node = first_node(list);
  for (int32_t i = 0; i < list->count && node != nullptr; ++i) {
    // This test comes before the null stop, so a search for null does reach a null node and can
    // unlink it, but the result is null just as for a miss.
    if (node->element == element) {
      if (remove) ilist_unlink(list, node);
      return element;
    }
    if (node->element == nullptr) break;
    node = node->next;
  }
  return nullptr;
}

void ilist_remove_all(IList *list, int delete_elements) {
  if (list == nullptr) return;
  // The count is taken once, since ilist_unlink lowers it on each pass.
  for (int32_t n = list->count; n > 0 && list->last != nullptr; --n) {
    void *element = ilist_unlink(list, first_node(list));
    if (delete_elements) std::free(element);
  }
  list->last = nullptr;
  list->count = 0;
}

// Changes at most one node, the first match in the order last, first, second and so on; the walk
// stops short of the last node, which has already been tried.
void *ilist_replace(IList *list, void *old_element, void *new_element) {
  if (list->last == nullptr) return nullptr;
  if (list->last->element == old_element) {
    list->last->element = new_element;
    return new_element;
  }
  IListNode *node = first_node(list);
  for (int32_t i = 0; i + 1 < list->count && node != list->last; ++i) {
    if (node->element == old_element) {
      node->element = new_element;
      return new_element;
    }
    node = node->next;
  }
  return nullptr;
}

IList *ilist_assign(IList *list, IList *other) {
  // Without this test, assigning a list to itself would empty it before the copy.
  if (list == other) return list;
  ilist_remove_all(list, 0);
  IListNode *node = first_node(other);
  for (int32_t i = 0; i < other->count && node != nullptr; ++i) {
    if (node->element == nullptr) break;
    // Pushing to the front is what reverses the order: A, B, C arrives as C, B, A. When no node
    // can be had, the part copied so far stays.
    if (!ilist_push_front(list, node->element)) break;
    node = node->next;
  }
  return list;
}

void ilist_print(IList *list) {
  std::printf("pointer list: %d elements\n", static_cast<int>(list->count));
  IListNode *node = first_node(list);
  for (int32_t i = 0; i < list->count && node != nullptr; ++i) {
    if (node->element == nullptr) break;
    std::printf("  element %d: %p\n", static_cast<int>(i), node->element);
    node = node->next;
  }
  std::fflush(stdout);
}

// The iterator starts on a node, and ilist_iter_next moves before it reads. For A, B, C from the
// front, A is read from current, and the calls then give B, C and null.
void ilist_iter_init(IListIterator *iterator, IList *list, int from_last) {
  iterator->list = list;
  if (list == nullptr || list->last == nullptr)
    iterator->current = nullptr;
  else
    iterator->current = from_last ? list->last : list->last->next;
}

void *ilist_iter_next(IListIterator *iterator) {
  if (iterator->current == nullptr) return nullptr;
  IListNode *next = iterator->current->next;
  iterator->current = next == first_node(iterator->list) ? nullptr : next;
  // A node that holds null gives the same result as the end of the walk; only current being null
  // marks the end.
  return iterator->current == nullptr ? nullptr : iterator->current->element;
}
