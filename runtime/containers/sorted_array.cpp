/*
 * Adds ordering to the chunked generic array: a binary search with the handle's compare function
 * either finds an element or yields the place to insert it. The compare function belongs to the
 * handle, not the base storage, so sharing and copying must carry it along, and a view needs its
 * own copy because searches go through the view when there is one. The element callbacks let
 * sorted arrays be elements of other arrays.
 */
#include "runtime/containers/sorted_array.h"

#include <cstring>
#include <new>

#include "runtime/containers/binary_search.h"

namespace {

void sorted_array_init(void *slot) { new (slot) SortedArray(); }
void sorted_array_destroy(void *element) { static_cast<SortedArray *>(element)->release(); }
// The target must already be a constructed handle, since assign releases what it holds before
// sharing.
void sorted_array_copy(void *target, const void *source) {
  static_cast<SortedArray *>(target)->assign(*static_cast<const SortedArray *>(source));
}

constexpr ElementOps SORTED_ARRAY_OPS = {sorted_array_init, sorted_array_destroy, sorted_array_copy};

}  // namespace

// Constant-initialised: usable by other modules' load-time objects in any module order.
constinit ElementType g_sorted_array_type = {static_cast<int>(sizeof(SortedArray)), -1,
                                             &SORTED_ARRAY_OPS, ARRAY_CHUNK_ELEMENTS};

SortedArray::SortedArray(int capacity, SortedCompare compare_, ElementType *type_, int count_)
    : GenericArray(capacity, type_, count_), compare(compare_) {}

SortedArray::SortedArray(void *data, int n, SortedCompare compare_, ElementType *type_,
                         int capacity)
    : GenericArray(data, n, type_, capacity), compare(compare_) {}

SortedArray::SortedArray(const GenericArray &src, SortedCompare compare_)
    : GenericArray(src), compare(compare_) {
  // Searches depend on this order, so the sort comes before any use of the handle.
  GenericArray::sort(compare);
  if (view != nullptr) view->compare = compare;
}

SortedArray &SortedArray::make_empty(void *raw) { return *new (raw) SortedArray(); }

SortedArray &SortedArray::assign(const SortedArray &src) {
  GenericArray::reassign(src);
  compare = src.compare;
  return *this;
}

int SortedArray::find(const void *probe, int *position) {
  if (view != nullptr) return view->binary_search(probe, position);
  return binary_search_index(probe, count(), compare, [this](int i) { return get(i); }, position);
}

// An equal element already present wins and value is dropped. A handle without storage stays
// unchanged.
void SortedArray::insert(const void *value) {
  if (!has_storage()) return;
  int position = 0;
  if (find(value, &position)) return;
  GenericArray::insert_at(value, position);
}

int SortedArray::remove_value(const void *probe) {
  int position = 0;
  if (!has_storage() || !find(probe, &position)) return 0;
  GenericArray::remove_one(position);
  return 1;
}

SortedArray &SortedArray::build_view() {
  GenericArray::build_view();
  if (view != nullptr) view->compare = compare;
  return *this;
}

// The copy is completed in a local handle before out is touched, so out may be this handle or
// share its storage.
SortedArray &SortedArray::clone(SortedArray &out) const {
  if (!has_storage()) {
    out.release();
    return out;
  }
  auto *self = const_cast<SortedArray *>(this);
  const int n = count();
  SortedArray copy(n, compare, type, n);
  for (int k = 0; k < n; ++k) {
    void *source = self->get(k);
    void *target = copy.get(k);
    // The registered copy of a sorted-array element would just share its storage, so nested arrays
    // are cloned to make them private too.
    if (type == &g_sorted_array_type)
      static_cast<const SortedArray *>(source)->clone(*static_cast<SortedArray *>(target));
    else
      copy_into(target, source);
  }
  if (view != nullptr) copy.build_view();
  out.assign(copy);
  return out;
}

SortedArray &SortedArray::copy_by_callback(SortedArray &out) const {
  SortedArray copy;
  GenericArray::copy_by_callback(copy);
  // The local handle starts with a null compare, which must be set before out takes it over.
  copy.compare = compare;
  out.assign(copy);
  return out;
}
