#pragma once
// FacetList: a singly linked list of faceter records whose first word is their next link. The
// list does not own its elements.

#include <cstdint>
#include <cstring>

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct FacetList {
  void *head = nullptr;  // null when empty
  void *tail = nullptr;  // its link is null after every push at the back
  int32_t count = 0;
};

// The link word of a record; read and written bytewise, since records of many kinds share it.
inline void *fct_link_get(const void *element) {
  void *next = nullptr;
  std::memcpy(&next, element, sizeof next);
  return next;
}
inline void fct_link_set(void *element, void *next) { std::memcpy(element, &next, sizeof next); }

// Visits each element as a Node (a record whose `next` is its link), at most count of them; the
// link is read before the visit, so the visit may unlink or free the element.
template <typename Node, typename Visit>
void fct_list_for_each(const FacetList &list, Visit visit) {
  auto *node = static_cast<Node *>(list.head);
  for (int32_t i = 0; i < list.count && node != nullptr; ++i) {
    Node *next = node->next;
    visit(node);
    node = next;
  }
}

void fct_list_clear(FacetList *list);
void fct_list_push_front(FacetList *list, void *element);
// Clears the element's link and makes it the tail.
void fct_list_push_back(FacetList *list, void *element);
// Links element after `after` (a push at the back when after is the tail).
void fct_list_insert_after(FacetList *list, void *after, void *element);
// Moves every element of other to the end of list, in order; other becomes empty.
void fct_list_append_list(FacetList *list, FacetList *other);
// The head, unlinked (its own link is left as it was), or null for an empty list.
void *fct_list_pop_front(FacetList *list);
// The element after `after`, unlinked; after the tail comes the head. Null for an empty list.
void *fct_list_remove_after(FacetList *list, void *after);

KERNEL_EXPORT_END
