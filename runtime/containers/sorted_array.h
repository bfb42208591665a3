#pragma once
// A chunked array (GenericArray storage, sharing and view rules) whose elements stay in
// ascending order of a compare function, found by binary search and inserted at their place.

#include "runtime/containers/generic_array.h"

// Negative when probe goes before element, 0 when they are equal, positive after.
using SortedCompare = int (*)(const void *probe, const void *element);

class SortedArray : private GenericArray {
 public:
  SortedArray() = default;  // empty handle
  SortedArray(int capacity, SortedCompare compare, ElementType *type, int count);
  // Over caller storage (capacity n for -1).
  SortedArray(void *data, int n, SortedCompare compare, ElementType *type, int capacity);
  // Shares src's storage, which is sorted in place by compare (src sees the new order).
  SortedArray(const GenericArray &src, SortedCompare compare);
  SortedArray(const SortedArray &src) : GenericArray(src), compare(src.compare) {}
  SortedArray &operator=(const SortedArray &src) { return assign(src); }
  ~SortedArray() = default;

  // Clears every field without releasing: the form of a handle made in raw memory.
  static SortedArray &make_empty(void *raw);
  // Releases this, then shares src's storage, type, compare and view.
  SortedArray &assign(const SortedArray &src);
  void release() {
    GenericArray::clear();
    compare = nullptr;
  }

  using GenericArray::count;
  using GenericArray::has_storage;
  using GenericArray::share_count_value;
  using GenericArray::chunk_count;
  void *get(int i) { return GenericArray::get(i); }

  // Binary search: found stores the index, else the insertion position.
  int find(const void *probe, int *position);
  // A copy of value at its place, unless an equal element is present.
  void insert(const void *value);
  // The caller gives the position a search returned.
  SortedArray &insert_at(const void *value, int index) {
    GenericArray::insert_at(value, index);
    return *this;
  }
  SortedArray &insert_default(int n, int index) {
    GenericArray::insert_default(n, index);
    return *this;
  }
  int remove_one(int index) { return GenericArray::remove_one(index); }
  SortedArray &remove_at(int n, int end) {
    GenericArray::remove_at(n, end);
    return *this;
  }
  int remove_value(const void *probe);
  // The order becomes descending.
  SortedArray &reverse() {
    GenericArray::reverse();
    return *this;
  }
  SortedArray &build_view();
  SortedArray &pack() {
    GenericArray::pack();
    return *this;
  }
  // A private copy (sorted-array elements cloned recursively) shared into out.
  SortedArray &clone(SortedArray &out) const;
  SortedArray &copy_by_callback(SortedArray &out) const;

  SortedCompare compare = nullptr;
};

// Elements are SortedArray handles: made empty, released, copied by sharing.
extern ElementType g_sorted_array_type;
