/*
 * Keeps untyped pointers in a circular singly linked list reached through its last node, whose
 * next is the first, so either end can be added to in one step. The count field is the index of
 * the last element, one less than the number held, hence the loops that run to i <= count. An ops
 * table says how elements are copied, destroyed, printed and visited, and a cursor remembers a
 * position for next and at.
 */
#include "faceter/model/ptr_ring.h"

namespace {

void *plain_copy(void *element) { return element; }
void plain_destroy(void *) {}
void plain_print(std::FILE *, void *) {}
void plain_visit(void *) {}

}  // namespace

const PtrRingOps k_ptr_ring_plain = {plain_copy, plain_destroy, plain_print, plain_visit, nullptr};

PtrRing::PtrRing(const PtrRing &other) {
  PtrRingNode *node = other.first();
  for (int i = 0; i <= other.count && node != nullptr; ++i, node = node->next)
    append(other.ops->copy(node->element));
}

void PtrRing::clear() {
  ops = &k_ptr_ring_plain;
  PtrRingNode *node = first();
  while (node != nullptr) {
    // The ring has no null end, so the last node is recognised before it is deleted.
    PtrRingNode *following = node == last ? nullptr : node->next;
    delete node;
    node = following;
  }
  last = nullptr;
  cursor = nullptr;
}

void PtrRing::delete_all() {
  PtrRingNode *node = first();
  while (node != nullptr) {
    PtrRingNode *following = node == last ? nullptr : node->next;
    ops->destroy(node->element);
    delete node;
    node = following;
  }
  last = nullptr;
  cursor = nullptr;
}

void PtrRing::reset() {
  // Clear puts the plain table in place, so the ring's own table is kept aside and restored.
  const PtrRingOps *kind = ops;
  clear();
  ops = kind;
  count = -1;
  cursor_index = -1;
}

void PtrRing::push_front(void *element) {
  PtrRingNode *node = new PtrRingNode{element, nullptr};
  if (last == nullptr) {
    node->next = node;
    last = node;
  } else {
    node->next = last->next;
    last->next = node;
  }
  ++count;
}

PtrRingNode *PtrRing::append(void *element) {
  push_front(element);
  // The new front node follows the old last one, so moving last on by one makes it the end: A, B
  // becomes A, B, C.
  last = last->next;
  return last;
}

void *PtrRing::pop_front() {
  if (last == nullptr) return nullptr;
  PtrRingNode *head = last->next;
  void *element = head->element;
  if (head == last)
    last = nullptr;
  else
    last->next = head->next;
  delete head;
  --count;
  return element;
}

void *PtrRing::next() {
  if (last == nullptr) return nullptr;
  if (cursor == nullptr) {
    cursor = last->next;
    cursor_index = 0;
    return cursor->element;
  }
  cursor = cursor->next;
  // Back at the first node the round is over: null is returned once, and the next call starts
  // again.
  if (cursor == last->next) {
    cursor = nullptr;
    cursor_index = -1;
    return nullptr;
  }
  ++cursor_index;
  return cursor->element;
}

void *PtrRing::at(int i) {
  if (i < 0 || i > count || last == nullptr) return nullptr;
  PtrRingNode *node = last->next;
  int index = 0;
  // The walk resumes from the cursor when it isn't past i: from 3 to 5 takes two steps, while 2
  // starts at the head.
  if (i != 0 && cursor != nullptr && cursor_index >= 0 && cursor_index <= i) {
    node = cursor;
    index = cursor_index;
  }
  for (; index < i; ++index) node = node->next;
  cursor = node;
  cursor_index = i;
  return node->element;
}

void PtrRing::reverse() {
  if (last == nullptr || last->next == last) return;
  PtrRingNode *head = last->next;
  PtrRingNode *previous = last;
  PtrRingNode *node = head;
  // In A, B, C the links become A to C, B to A and C to B; with A as last, the order is C, B, A.
  for (int i = 0; i <= count; ++i) {
    PtrRingNode *following = node->next;
    node->next = previous;
    previous = node;
    node = following;
  }
  last = head;
}

int PtrRing::splice(PtrRing *other) {
  if (other == nullptr) return 0;
  int moved = 0;
  if (other->last != nullptr) {
    moved = other->count + 1;
    if (last == nullptr) {
      last = other->last;
    } else {
      PtrRingNode *head = last->next;
      // Joining A, B and C, D links B to C and D to A, and D becomes last. No node is copied, and
      // other itself is deleted below.
      last->next = other->last->next;
      other->last->next = head;
      last = other->last;
    }
    count += moved;
    other->last = nullptr;
    other->cursor = nullptr;
  }
  other->clear();
  delete other;
  return moved;
}

void PtrRing::append_copy(const PtrRing *other) {
  if (other == nullptr || other->last == nullptr) return;
  // The copy is complete before it is joined, so a ring can be appended to itself.
  splice(new PtrRing(*other));
}

void PtrRing::print_all(std::FILE *out) const {
  PtrRingNode *node = first();
  for (int i = 0; i <= count && node != nullptr; ++i, node = node->next) ops->print(out, node->element);
}

void PtrRing::visit_all() const {
  PtrRingNode *node = first();
  for (int i = 0; i <= count && node != nullptr; ++i, node = node->next) ops->visit(node->element);
}

void PtrRing::for_each(void (*fn)(void *element)) {
  // The plain table has no callback slot, so for_each does nothing on a plain ring.
  if (ops->visit_callback == nullptr) return;
  *ops->visit_callback = fn;
  visit_all();
}
