/*
 * Chains element pointers in storage order and turns logical indexes into storage places through
 * the direction flag. Access by index goes through seek, which leaves the cursor on the node it
 * reached, so loops over neighbouring indexes take short steps. Code that adds or removes nodes
 * has to keep cursor, cursor_index and count in agreement, because the next seek measures its
 * distances from them. The functions built on binary_search also need compare to be set and the
 * elements to stand in its order.
 */
#include "runtime/containers/cursor_list.h"

#include <cstdlib>

#include "runtime/containers/binary_search.h"

namespace {

int abs_int(int a) { return a < 0 ? -a : a; }

}  // namespace

CursorList::CursorList(void *base, int n, int stride, int reversed_) {
  if (base != nullptr) {
    auto *bytes = static_cast<unsigned char *>(base);
    for (int k = 0; k < n; ++k) append_storage_end(bytes + static_cast<long>(k) * stride);
  }
  // The flag is set after the nodes are chained, so the chain follows memory order either way and
  // only the logical reading changes: with n = 3 and reversed set, index 0 gives the third
  // element.
  reversed = reversed_ ? 1 : 0;
}

CursorList::CursorList(void *base, int n, int stride, CursorCompare compare_, int sort_now)
    : CursorList(base, n, stride, 0) {
  compare = compare_;
  if (compare != nullptr && sort_now) sort(compare, 0, -1);
}

CursorList::~CursorList() {
  CursorListNode *node = first;
  while (node != nullptr) {
    CursorListNode *next = node->upper;
    delete node;
    node = next;
  }
}

void CursorList::append_storage_end(void *element) {
  auto *node = new CursorListNode{element, last, nullptr};
  if (last != nullptr)
    last->upper = node;
  else
    first = node;
  last = node;
  cursor = node;
  cursor_index = count;
  ++count;
}

void CursorList::append_storage_start(void *element) {
  auto *node = new CursorListNode{element, nullptr, first};
  if (first != nullptr)
    first->lower = node;
  else
    last = node;
  first = node;
  cursor = node;
  cursor_index = 0;
  ++count;
}

void CursorList::seek(int i) {
  const int s = storage_index(i);
  // With 10 nodes, the cursor at 4 and s = 6, the distances are 2 from the cursor, 6 from first
  // and 3 from last, so the walk takes two steps up from the cursor.
  const int d_cursor = abs_int(s - cursor_index);
  const int d_first = s;
  const int d_last = abs_int(count - 1 - s);
  // Start from the nearest of the two ends and the cursor; an end wins a tie, last before first.
  CursorListNode *node = cursor;
  int index = cursor_index;
  if (d_last <= d_first && d_last <= d_cursor) {
    node = last;
    index = count - 1;
  } else if (d_first <= d_cursor) {
    node = first;
    index = 0;
  }
  while (index < s) {
    node = node->upper;
    ++index;
  }
  while (index > s) {
    node = node->lower;
    --index;
  }
  cursor = node;
  cursor_index = s;
}

// Exchanges the element pointers and leaves the nodes linked as they are, so the node held in a
// stays valid while the second seek moves the cursor.
CursorList &CursorList::swap(int i, int j) {
  seek(i);
  CursorListNode *a = cursor;
  seek(j);
  void *element = a->element;
  a->element = cursor->element;
  cursor->element = element;
  return *this;
}

CursorList &CursorList::append(void *element) {
  if (reversed)
    append_storage_start(element);
  else
    append_storage_end(element);
  return *this;
}

CursorList &CursorList::insert(void *element, int i) {
  if (i < 0 || i > count) return *this;
  if (i == count) return append(element);
  if (i == 0) {
    // The logical front is the logical end of the reversed list, so append picks the right storage
    // end for either direction.
    reverse();
    append(element);
    return reverse();
  }
  seek(i);
  CursorListNode *held = cursor;
  if (!reversed) {
    // The new node goes below the one that held i, which moves up one storage place.
    auto *node = new CursorListNode{element, held->lower, held};
    held->lower->upper = node;
    held->lower = node;
    ++cursor_index;
  } else {
    // Reversed, logical i + 1 is the held node's own storage place; the new node goes above it.
    auto *node = new CursorListNode{element, held, held->upper};
    // With 4 nodes and i = 1, held is at storage 2 and the new node takes 3; once count is 5,
    // index 1 maps to 5 - 1 - 1 = 3. The cursor index needs no change because held keeps its
    // place.
    held->upper->lower = node;
    held->upper = node;
  }
  ++count;
  return *this;
}

int CursorList::remove(int i) {
  if (i < 0 || i >= count) return 0;
  const int s = storage_index(i);
  if (count == 1) {
    delete first;
    first = last = cursor = nullptr;
    cursor_index = 0;
  } else if (s == 0) {
    CursorListNode *old = first;
    first = old->upper;
    first->lower = nullptr;
    delete old;
    cursor = first;
    cursor_index = 0;
  } else if (s == count - 1) {
    CursorListNode *old = last;
    last = old->lower;
    last->upper = nullptr;
    delete old;
    cursor = last;
    // count is lowered only after the branches, so the new last place is count - 2 here.
    cursor_index = count - 2;
  } else {
    seek(i);
    CursorListNode *old = cursor;
    old->lower->upper = old->upper;
    old->upper->lower = old->lower;
    cursor = old->upper;  // now at storage index s
    delete old;
  }
  --count;
  return 1;
}

void *CursorList::pop() {
  void *element = element_at(count - 1);
  remove(count - 1);
  return element;
}

int CursorList::find_element(const void *element, int *start) {
  for (int k = start != nullptr ? *start : 0; k < count; ++k) {
    if (k < 0) continue;
    if (element_at(k) == element) {
      if (start != nullptr) *start = k;
      return 1;
    }
  }
  return 0;
}

int CursorList::remove_element(const void *element, int *start) {
  int index = start != nullptr ? *start : 0;
  if (!find_element(element, &index)) return 0;
  // The stored index is where the removed node stood. The element after it now has that index, so
  // calling again with the same start skips nothing.
  if (start != nullptr) *start = index;
  return remove(index);
}

int CursorList::find_by(const void *value, CursorMatch match, int *start) {
  for (int k = start != nullptr ? *start : 0; k < count; ++k) {
    if (k < 0) continue;
    if (match(element_at(k), value) == 0) {
      if (start != nullptr) *start = k;
      return 1;
    }
  }
  return 0;
}

CursorList &CursorList::sort(CursorCompare by, int lo, int hi) {
  if (hi == -1) hi = count - 1;
  // Recurse into the smaller part and loop on the larger, so the depth stays logarithmic.
  while (lo < hi) {
    swap(lo, (lo + hi) / 2);
    const void *pivot = element_at(lo);
    int b = lo;
    for (int k = lo + 1; k <= hi; ++k) {
      // Elements equal to the pivot join the lower part; b is the last index of that part so far.
      if (by(element_at(k), pivot) <= 0) {
        ++b;
        if (b != k) swap(k, b);
      }
    }
    swap(lo, b);
    if (b - lo < hi - b) {
      sort(by, lo, b - 1);
      lo = b + 1;
    } else {
      sort(by, b + 1, hi);
      hi = b - 1;
    }
  }
  return *this;
}

int CursorList::binary_search(const void *probe, int *position) {
  return binary_search_index(probe, count, compare, [this](int i) { return element_at(i); }, position);
}

int CursorList::insert_sorted(void *element) {
  int position = 0;
  if (binary_search(element, &position)) return -1;
  insert(element, position);
  return position;
}

int CursorList::remove_sorted(const void *probe) {
  int position = 0;
  if (!binary_search(probe, &position)) return 0;
  return remove(position);
}
