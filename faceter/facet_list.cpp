/*
 * Maintains singly linked lists threaded through the first word of their elements, so linking
 * allocates nothing. Each operation keeps head, tail and count in step, with head and tail both
 * null when the list is empty. An element can be in one list at a time, since it has a single
 * link.
 */
#include "faceter/facet_list.h"

void fct_list_clear(FacetList *list) {
  list->head = nullptr;
  list->tail = nullptr;
  list->count = 0;
}

void fct_list_push_front(FacetList *list, void *element) {
  fct_link_set(element, list->head);
  list->head = element;
  if (list->tail == nullptr) list->tail = element;
  list->count += 1;
}

void fct_list_push_back(FacetList *list, void *element) {
  fct_link_set(element, nullptr);
  if (list->tail == nullptr) {
    list->head = element;
  } else {
    fct_link_set(list->tail, element);
  }
  list->tail = element;
  list->count += 1;
}

void fct_list_insert_after(FacetList *list, void *after, void *element) {
  // This also covers an empty list with a null anchor, as its tail is null too.
  if (after == list->tail) {
    fct_list_push_back(list, element);
    return;
  }
  fct_link_set(element, fct_link_get(after));
  fct_link_set(after, element);
  list->count += 1;
}

void fct_list_append_list(FacetList *list, FacetList *other) {
  if (other->head == nullptr) return;
  if (list->tail == nullptr) {
    list->head = other->head;
  } else {
    fct_link_set(list->tail, other->head);
  }
  list->tail = other->tail;
  list->count += other->count;
  // Emptying other keeps the moved elements from being reachable through two lists.
  fct_list_clear(other);
}

void *fct_list_pop_front(FacetList *list) {
  void *head = list->head;
  if (head == nullptr) return nullptr;
  list->head = fct_link_get(head);
  // A tail left on the removed element would make the next push at the back link through it.
  if (list->head == nullptr) list->tail = nullptr;
  list->count -= 1;
  return head;
}

void *fct_list_remove_after(FacetList *list, void *after) {
  if (list->head == nullptr) return nullptr;
  // A null anchor is taken as the tail, whose successor is the head.
  if (after == nullptr || after == list->tail) return fct_list_pop_front(list);
  void *removed = fct_link_get(after);
  if (removed == nullptr) return nullptr;  // after is not linked into this list
  fct_link_set(after, fct_link_get(removed));
  if (removed == list->tail) list->tail = after;
  list->count -= 1;
  return removed;
}
