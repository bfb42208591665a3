/*
 * Implements a reference-counted array of untyped elements kept in chunks, with element size and
 * callbacks taken from an ElementType. Copied handles share chunks, view and count until
 * make_private or unshare produces a separate copy. In chunk mode only the last chunk may have
 * free slots, which lets an index become an address by subtracting capacities. build_view switches
 * to a list of element pointers, where insertion and removal relink nodes instead of moving bytes,
 * and pack writes that order back into the chunks. While a view exists it alone gives count and
 * order, and added elements are separate heap blocks.
 */
#include "runtime/containers/generic_array.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "runtime/settings/numeric.h"

namespace {

void generic_array_init(void *slot) { new (slot) GenericArray(); }
void generic_array_destroy(void *element) { static_cast<GenericArray *>(element)->clear(); }
// Copying an inner array only makes the target another handle on the same storage; unshare is what
// duplicates nested arrays.
void generic_array_copy(void *target, const void *source) {
  static_cast<GenericArray *>(target)->reassign(*static_cast<const GenericArray *>(source));
}

constexpr ElementOps GENERIC_ARRAY_OPS = {generic_array_init, generic_array_destroy,
                                          generic_array_copy};

}  // namespace

// Constant-initialised: usable by other modules' load-time objects in any module order.
constinit ElementType g_generic_array_type = {static_cast<int>(sizeof(GenericArray)), -1,
                                              &GENERIC_ARRAY_OPS, ARRAY_CHUNK_ELEMENTS};

// --- element steps --------------------------------------------------------------------------

void GenericArray::make_slot(void *slot) const {
  if (type->ops != nullptr && type->ops->init != nullptr) type->ops->init(slot);
}

void GenericArray::destroy_element(void *element) const {
  if (type->ops != nullptr && type->ops->destroy != nullptr) type->ops->destroy(element);
}

// The callbacks run only when init and copy are both present; a type with copy but no init has its
// bytes copied here, whereas set needs only copy. memmove allows value and slot to overlap.
void GenericArray::copy_into(void *slot, const void *value) const {
  const ElementOps *ops = type->ops;
  if (ops != nullptr && ops->init != nullptr && ops->copy != nullptr) {
    ops->init(slot);
    ops->copy(slot, value);
  } else {
    std::memmove(slot, value, static_cast<size_t>(type->element_size));
  }
}

void *GenericArray::new_separate_element() const {
  void *element = std::malloc(static_cast<size_t>(type->element_size));
  if (element == nullptr) throw std::bad_alloc();
  make_slot(element);
  return element;
}

bool GenericArray::in_chunk_storage(const void *element) const {
  if (chunks == nullptr) return false;
  const auto *byte = static_cast<const unsigned char *>(element);
  for (int k = 0; k < chunks->count; ++k) {
    const ArrayChunk *c = chunk(k);
    if (c->data != nullptr && byte >= c->data &&
        byte < c->data + static_cast<long>(c->capacity) * type->element_size)
      return true;
  }
  return false;
}

// An element taken off the view: destroyed, and freed when it is a separate block.
void GenericArray::release_view_element(void *element) const {
  destroy_element(element);
  if (!in_chunk_storage(element)) std::free(element);
}

// --- chunk steps ----------------------------------------------------------------------------

unsigned char *GenericArray::slot_address(int i, int *chunk_index) const {
  // Counts by capacity, not by used, so slots not yet in use can be reached too. With capacities 4
  // and 8, index 6 becomes slot 2 of the second chunk and index 12 gives null.
  if (chunks != nullptr && i >= 0) {
    for (int k = 0; k < chunks->count; ++k) {
      ArrayChunk *c = chunk(k);
      if (i < c->capacity) {
        if (chunk_index != nullptr) *chunk_index = k;
        return c->data + static_cast<long>(i) * type->element_size;
      }
      i -= c->capacity;
    }
  }
  if (chunk_index != nullptr) *chunk_index = -1;
  return nullptr;
}

void GenericArray::add_chunk(int capacity) {
  auto *c = new ArrayChunk{0, capacity, nullptr, 1};
  if (capacity > 0) {
    c->data = static_cast<unsigned char *>(
        ::operator new(static_cast<size_t>(capacity) * static_cast<size_t>(type->element_size)));
    for (int s = 0; s < capacity; ++s) make_slot(c->data + static_cast<long>(s) * type->element_size);
  }
  chunks->append(c);
}

// Every slot of the chunk is made (in use or not), so destroying them all is sound.
void GenericArray::drop_last_chunk() {
  auto *c = static_cast<ArrayChunk *>(chunks->pop());
  for (int s = 0; s < c->capacity; ++s) destroy_element(c->data + static_cast<long>(s) * type->element_size);
  if (c->owns_data) ::operator delete(c->data);
  delete c;
}

// Chunk mode: the first n slots are in use; chunks left without any are dropped (one is kept).
void GenericArray::set_count(int n) {
  // With capacities 4, 8 and 8 and n = 6, the used counts become 4, 2 and 0, and the third chunk
  // is dropped.
  int remaining = n;
  for (int k = 0; k < chunks->count; ++k) {
    ArrayChunk *c = chunk(k);
    c->used = remaining < c->capacity ? remaining : c->capacity;
    remaining -= c->used;
  }
  while (chunks->count > 1 && last_chunk()->used == 0) drop_last_chunk();
}

// --- handles --------------------------------------------------------------------------------

GenericArray::GenericArray(int capacity, ElementType *type_, int count_) {
  share_count = refcount_cell_new();
  chunks = new CursorList();
  type = type_;
  if (type->use_count != -1) ++type->use_count;
  if (capacity < 0) capacity = 0;
  add_chunk(capacity);
  chunk(0)->used = count_ < 0 ? 0 : (count_ > capacity ? capacity : count_);
}

namespace {

ElementType *new_element_type(int element_size, void (*init)(void *), void (*destroy)(void *),
                              void (*copy)(void *, const void *)) {
  // Without callbacks ops stays null and the elements are handled as plain bytes. use_count starts
  // at 0 because the constructor that receives the type adds the first use.
  const ElementOps *ops = nullptr;
  if (init != nullptr || destroy != nullptr || copy != nullptr) ops = new ElementOps{init, destroy, copy};
  return new ElementType{element_size, 0, ops, ARRAY_CHUNK_ELEMENTS};
}

}  // namespace

GenericArray::GenericArray(int capacity, int element_size, int count_, void (*init)(void *),
                           void (*destroy)(void *), void (*copy)(void *, const void *))
    : GenericArray(capacity, new_element_type(element_size, init, destroy, copy), count_) {}

// Borrows the caller's block: it must have room for capacity elements and outlive the storage,
// since the chunk is marked as not owning its data. The elements in it are still destroyed through
// the type's callbacks when they are removed or the last handle is cleared.
GenericArray::GenericArray(void *data, int n, ElementType *type_, int capacity) {
  share_count = refcount_cell_new();
  chunks = new CursorList();
  type = type_;
  if (type->use_count != -1) ++type->use_count;
  if (capacity < n) capacity = n;
  auto *c = new ArrayChunk{n, capacity, static_cast<unsigned char *>(data), 0};
  // The caller's n elements are kept; only the spare slots are made.
  for (int s = n; s < capacity; ++s) make_slot(c->data + static_cast<long>(s) * type->element_size);
  chunks->append(c);
}

GenericArray::GenericArray(const GenericArray &src) { share_from(src); }

// Overwrites the handle's fields without releasing what they referred to, so the handle must be
// new or already cleared. An src without storage gives an empty handle.
void GenericArray::share_from(const GenericArray &src) {
  share_count = src.share_count;
  chunks = src.chunks;
  type = src.type;
  view = src.view;
  if (share_count != nullptr) ++*share_count;
  if (type != nullptr && type->use_count != -1) ++type->use_count;
}

GenericArray &GenericArray::assign(void *raw, const GenericArray &src) {
  // Constructs in place and releases nothing, so raw must not hold a live handle.
  return *new (raw) GenericArray(src);
}

GenericArray &GenericArray::reassign(const GenericArray &src) {
  // Equal counters mean that both handles already share storage or are both empty. Going on would
  // be wrong for self-assignment, where clear would empty the source before it is read.
  if (share_count == src.share_count) return *this;
  clear();
  share_from(src);
  return *this;
}

void GenericArray::clear() {
  if (share_count == nullptr) {
    chunks = nullptr;
    type = nullptr;
    view = nullptr;
    return;
  }
  // The last handle takes down elements, then chunks, then the type: destroying an element reads
  // type->ops, and telling a separate block from a chunk slot reads the chunks.
  if (--*share_count == 0) {
    if (view != nullptr) {
      // The view holds exactly the live elements; the chunk slots it no longer lists were
      // destroyed when they left it.
      while (view->count > 0) release_view_element(view->pop());
      delete view;
    } else {
      for (int k = 0; k < chunks->count; ++k) {
        ArrayChunk *c = chunk(k);
        for (int s = 0; s < c->used; ++s) destroy_element(c->data + static_cast<long>(s) * type->element_size);
      }
    }
    while (chunks->count > 0) {
      auto *c = static_cast<ArrayChunk *>(chunks->pop());
      if (c->owns_data) ::operator delete(c->data);
      delete c;
    }
    delete chunks;
    delete share_count;
  }
  // use_count counts handles, not storages, so it drops even while other handles keep the chunks.
  // A value of -1 marks a type that is neither counted nor deleted, such as g_generic_array_type
  // with its static ops.
  if (type->use_count != -1 && --type->use_count == 0) {
    delete type->ops;
    delete type;
  }
  share_count = nullptr;
  chunks = nullptr;
  type = nullptr;
  view = nullptr;
}

void GenericArray::make_private() {
  if (share_count == nullptr || *share_count <= 1) return;
  GenericArray copy;
  unshare(copy);
  reassign(copy);
}

int GenericArray::count() const {
  if (view != nullptr) return view->count;
  if (chunks == nullptr) return 0;
  int n = 0;
  for (int k = 0; k < chunks->count; ++k) {
    const ArrayChunk *c = chunk(k);
    n += c->used;
    if (c->used < c->capacity) break;
  }
  return n;
}

void *GenericArray::get(int i) {
  assert(i >= 0 && i < count() && "GenericArray::get index out of range");
  if (view != nullptr) return view->element_at(i);
  return slot_address(i, nullptr);
}

// Writes over a live element, so copy runs without init. Shared storage is not separated first:
// the change shows through each handle on it unless make_private was called before.
GenericArray &GenericArray::set(int i, const void *value) {
  void *element = get(i);
  if (type->ops != nullptr && type->ops->copy != nullptr)
    type->ops->copy(element, value);
  else
    std::memmove(element, value, static_cast<size_t>(type->element_size));
  return *this;
}

// Growing adds a chunk and moves no existing element, so value may point at an element of this
// array and pointers from get stay valid.
GenericArray &GenericArray::append(const void *value) {
  assert(share_count != nullptr && "append to an array without storage");
  if (share_count == nullptr) return *this;
  if (view != nullptr) {
    void *element = new_separate_element();
    copy_into(element, value);
    view->append(element);
    return *this;
  }
  ArrayChunk *c = last_chunk();
  if (c->used == c->capacity) {
    add_chunk(type->chunk_elements);
    c = last_chunk();
  }
  copy_into(c->data + static_cast<long>(c->used) * type->element_size, value);
  ++c->used;
  return *this;
}

GenericArray &GenericArray::append_default(int n) {
  if (share_count == nullptr || n <= 0) return *this;
  if (view != nullptr) {
    for (int k = 0; k < n; ++k) view->append(new_separate_element());
    return *this;
  }
  ArrayChunk *c = last_chunk();
  const int free_slots = c->capacity - c->used;
  if (n <= free_slots) {
    c->used += n;
  } else {
    // With capacity 10, used 7 and n = 8, the 3 free slots are taken and the new chunk gets used
    // 5. Filling the old chunk first keeps free slots in the last chunk only.
    c->used = c->capacity;
    add_chunk(max_int(type->chunk_elements, n - free_slots));
    last_chunk()->used = n - free_slots;
  }
  return *this;
}

GenericArray &GenericArray::prepend_default(int n) {
  if (share_count == nullptr || n <= 0) return *this;
  if (view != nullptr) {
    for (int k = 0; k < n; ++k) view->insert(new_separate_element(), 0);
    return *this;
  }
  // An array without elements drops its empty chunks, which would otherwise sit behind the new
  // full chunk and hide elements appended later.
  if (count() == 0)
    while (chunks->count > 0) drop_last_chunk();
  // The capacity is exactly n, so the chunk is full and may stand before others without breaking
  // index arithmetic. Existing elements keep their addresses.
  add_chunk(n);  // appended at the end, then moved to the front
  auto *c = static_cast<ArrayChunk *>(chunks->pop());
  c->used = n;
  chunks->insert(c, 0);
  return *this;
}

GenericArray &GenericArray::insert_default(int n, int index) {
  if (share_count == nullptr || n <= 0) return *this;
  const int old_count = count();
  if (index < 0) index = 0;
  if (index >= old_count) return append_default(n);
  if (view != nullptr) {
    for (int k = 0; k < n; ++k) view->insert(new_separate_element(), index + k);
    return *this;
  }
  // With 5 elements, n = 2 and index = 3, the count becomes 7, element 4 moves to slot 6 and
  // element 3 to slot 5, and slots 3 and 4 are made anew.
  append_default(n);
  const size_t size = static_cast<size_t>(type->element_size);
  // Walk from the end so that no element is overwritten before it has moved.
  for (int k = old_count - 1; k >= index; --k) std::memcpy(slot_address(k + n, nullptr), slot_address(k, nullptr), size);
  // The old bytes in the gap now belong to the moved elements, so these slots are initialised
  // without being destroyed; destroying them would release what the moved elements hold.
  for (int k = index; k < index + n; ++k) make_slot(slot_address(k, nullptr));
  return *this;
}

GenericArray &GenericArray::insert_at(const void *value, int index) {
  if (share_count == nullptr) return *this;
  if (index < 0) index = 0;
  if (index >= count()) return append(value);
  if (view != nullptr) {
    void *element = new_separate_element();
    copy_into(element, value);
    view->insert(element, index);
    return *this;
  }
  // The value may be one of this array's elements, which the moves below displace: copy it out.
  void *held = nullptr;
  if (in_chunk_storage(value)) {
    held = new_separate_element();
    copy_into(held, value);
    value = held;
  }
  insert_default(1, index);
  copy_into(slot_address(index, nullptr), value);
  if (held != nullptr) {
    destroy_element(held);
    std::free(held);
  }
  return *this;
}

// Removes the n elements just before end, that is from end - n to end - 1. With 8 elements,
// remove_at(2, 5) removes 3 and 4, moves 5 to 7 down to 3 to 5 and leaves 6. An end past the count
// and an n larger than end are cut back.
GenericArray &GenericArray::remove_at(int n, int end) {
  if (share_count == nullptr) return *this;
  const int old_count = count();
  if (end > old_count) end = old_count;
  if (n > end) n = end;
  if (n <= 0) return *this;
  if (view != nullptr) {
    for (int k = 0; k < n; ++k) {
      void *element = view->element_at(end - n);
      view->remove(end - n);
      release_view_element(element);
    }
    return *this;
  }
  const size_t size = static_cast<size_t>(type->element_size);
  for (int k = end - 1; k >= end - n; --k) destroy_element(slot_address(k, nullptr));
  for (int k = end; k < old_count; ++k) std::memcpy(slot_address(k - n, nullptr), slot_address(k, nullptr), size);
  // The bytes left in the vacated tail may duplicate elements that moved down. They are made anew
  // before set_count, because dropping a chunk destroys all its slots and would otherwise destroy
  // those elements too.
  for (int k = old_count - n; k < old_count; ++k) make_slot(slot_address(k, nullptr));
  set_count(old_count - n);
  return *this;
}

int GenericArray::remove_one(int index) {
  const int n = count();
  if (index < 0 || index >= n) return 1;
  if (index == n - 1)
    remove_back(1);
  else
    remove_at(1, index + 1);
  return 1;
}

GenericArray &GenericArray::remove_front(int n) {
  if (share_count == nullptr) return *this;
  const int old_count = count();
  if (n > old_count) n = old_count;
  if (n <= 0) return *this;
  if (view != nullptr) {
    for (int k = 0; k < n; ++k) remove_one(0);
    return *this;
  }
  // Whole leading chunks go at once; leading chunks are full, so each holds capacity elements.
  while (chunks->count > 1 && chunk(0)->capacity < n) {
    ArrayChunk *c = chunk(0);
    for (int s = 0; s < c->used; ++s) destroy_element(c->data + static_cast<long>(s) * type->element_size);
    n -= c->capacity;
    chunks->remove(0);
    if (c->owns_data) ::operator delete(c->data);
    delete c;
  }
  // With capacities 4, 8 and 8 and n = 6, the first chunk goes whole and the remaining 2 are
  // removed by shifting. The strict comparison above leaves n at 1 or more here.
  return remove_at(n, n);
}

GenericArray &GenericArray::remove_back(int n) {
  if (share_count == nullptr) return *this;
  for (int k = 0; k < n; ++k) {
    if (view != nullptr) {
      if (view->count == 0) break;
      release_view_element(view->pop());
      continue;
    }
    ArrayChunk *c = last_chunk();
    if (c->used == 0) break;
    --c->used;
    destroy_element(c->data + static_cast<long>(c->used) * type->element_size);
    // One chunk stays even when empty, because append and the other chunk steps rely on
    // last_chunk.
    if (c->used == 0 && chunks->count > 1) drop_last_chunk();
  }
  return *this;
}

// Gives the caller a malloc block to free, or null when the array is empty or has a view. The copy
// is made before the removal, which destroys the original.
void *GenericArray::pop_back_copy() {
  const int n = count();
  if (n == 0 || view != nullptr) return nullptr;
  void *block = std::malloc(static_cast<size_t>(type->element_size));
  if (block == nullptr) throw std::bad_alloc();
  copy_into(block, slot_address(n - 1, nullptr));
  remove_back(1);
  return block;
}

GenericArray &GenericArray::reverse() {
  if (share_count == nullptr) return *this;
  if (view != nullptr) {
    view->reverse();
    return *this;
  }
  const int n = count();
  for (int i = 0; i < n / 2; ++i)
    swap_bytes(slot_address(i, nullptr), slot_address(n - 1 - i, nullptr), type->element_size);
  return *this;
}

// Here a nonzero result from match means found, the opposite of CursorList::find_by, and value is
// the first argument. A negative start counts as 0.
int GenericArray::find(const void *value, ArrayMatch match, int *start) {
  const int n = count();
  for (int k = start != nullptr && *start > 0 ? *start : 0; k < n; ++k) {
    if (match(value, get(k)) != 0) {
      if (start != nullptr) *start = k;
      return 1;
    }
  }
  return 0;
}

void GenericArray::quicksort(ArrayCompare compare, int lo, int hi) {
  const int size = type->element_size;
  // Recurse into the smaller part and loop on the larger, so the depth stays logarithmic.
  while (lo < hi) {
    const int middle = (lo + hi) / 2;
    if (middle != lo) swap_bytes(slot_address(lo, nullptr), slot_address(middle, nullptr), size);
    // The pivot stays in slot lo during the scan, since swaps touch only slots from lo + 1 on, so
    // this pointer remains good until the pivot is moved to b.
    const void *pivot = slot_address(lo, nullptr);
    int b = lo;
    for (int k = lo + 1; k <= hi; ++k) {
      void *element = slot_address(k, nullptr);
      if (compare(element, pivot) < 0) {
        ++b;
        if (b != k) swap_bytes(slot_address(b, nullptr), element, size);
      }
    }
    if (b != lo) swap_bytes(slot_address(lo, nullptr), slot_address(b, nullptr), size);
    if (b - lo < hi - b) {
      quicksort(compare, lo, b - 1);
      lo = b + 1;
    } else {
      quicksort(compare, b + 1, hi);
      hi = b - 1;
    }
  }
}

// In chunk mode the element bytes change places without callbacks, so a pointer taken from get
// earlier may show a different element afterwards.
GenericArray &GenericArray::sort(ArrayCompare compare) {
  if (share_count == nullptr) return *this;
  if (view != nullptr)
    view->sort(compare, 0, -1);
  else
    quicksort(compare, 0, count() - 1);
  return *this;
}

GenericArray &GenericArray::build_view() {
  if (share_count == nullptr || view != nullptr) return *this;
  // Must come before the view is made: the other handles would have no view and would go on
  // reading the shared chunks, whose used counts are not updated by removals through the view.
  make_private();
  view = new CursorList();
  for (int k = 0; k < chunks->count; ++k) {
    ArrayChunk *c = chunk(k);
    for (int s = 0; s < c->used; ++s) view->append(c->data + static_cast<long>(s) * type->element_size);
  }
  return *this;
}

GenericArray &GenericArray::pack() {
  if (share_count == nullptr || view == nullptr) return *this;
  make_private();
  const int n = view->count;
  const int size = type->element_size;
  std::vector<void *> elements(static_cast<size_t>(n));
  std::unordered_map<const void *, int> position_of;
  for (int i = 0; i < n; ++i) {
    elements[static_cast<size_t>(i)] = view->element_at(i);
    position_of[elements[static_cast<size_t>(i)]] = i;
  }
  int capacity = 0;
  for (int k = 0; k < chunks->count; ++k) capacity += chunk(k)->capacity;
  while (capacity < n) {
    add_chunk(type->chunk_elements);
    capacity += type->chunk_elements;
  }
  // Suppose the view lists C then A, with A in slot 0 and C in slot 2. The first pass swaps them,
  // and since A is listed later, its entry is redirected to slot 2; the second pass then moves A
  // from there to slot 1. Without the redirect it would pick up the wrong bytes.
  for (int i = 0; i < n; ++i) {
    void *target = slot_address(i, nullptr);
    void *element = elements[static_cast<size_t>(i)];
    if (element == target) continue;
    swap_bytes(element, target, size);
    // element's place now holds what target held: a live element listed later, which is
    // redirected, or a dead slot, which is destroyed (and freed when it is a separate block).
    auto later = position_of.find(target);
    if (later != position_of.end() && later->second > i) {
      const int j = later->second;
      position_of.erase(later);
      elements[static_cast<size_t>(j)] = element;
      position_of[element] = j;
    } else {
      destroy_element(element);
      if (!in_chunk_storage(element)) std::free(element);
    }
  }
  delete view;
  view = nullptr;
  set_count(n);
  return *this;
}

GenericArray &GenericArray::unshare(GenericArray &out) const {
  if (share_count == nullptr) {
    out.clear();
    return out;
  }
  auto *self = const_cast<GenericArray *>(this);
  const int n = count();
  // The result is built in a local array and given to out last, so out may be this array itself.
  // The copy has a single chunk of exactly n slots.
  GenericArray copy(n, type, n);
  for (int k = 0; k < n; ++k) {
    void *source = self->get(k);
    void *target = copy.get(k);
    // Nested arrays are unshared recursively, because their copy callback would leave the inner
    // storage shared.
    if (type == &g_generic_array_type)
      static_cast<const GenericArray *>(source)->unshare(*static_cast<GenericArray *>(target));
    else
      copy_into(target, source);
  }
  if (view != nullptr) copy.build_view();
  out.reassign(copy);
  return out;
}

// Unlike unshare, it needs a copy callback and clears out without one, leaves nested arrays
// sharing their storage, and gives a result in chunk mode even when this array has a view.
GenericArray &GenericArray::copy_by_callback(GenericArray &out) const {
  if (share_count == nullptr || type->ops == nullptr || type->ops->copy == nullptr) {
    out.clear();
    return out;
  }
  auto *self = const_cast<GenericArray *>(this);
  const int n = count();
  GenericArray copy(n, type, n);
  for (int k = 0; k < n; ++k) type->ops->copy(copy.get(k), self->get(k));
  out.reassign(copy);
  return out;
}

// Copies bytes in logical order without the copy callback, so anything the elements point to is
// still owned by the array. The caller frees the block, which has at least one byte even for an
// empty array.
void *GenericArray::to_plain_array() {
  const int n = count();
  const size_t size = share_count != nullptr ? static_cast<size_t>(type->element_size) : 1;
  void *block = std::malloc(n > 0 ? static_cast<size_t>(n) * size : 1);
  if (block == nullptr) throw std::bad_alloc();
  for (int k = 0; k < n; ++k) std::memcpy(static_cast<unsigned char *>(block) + static_cast<size_t>(k) * size, get(k), size);
  return block;
}

// The result includes the elements in use: 10 elements with a last chunk of capacity 8 and used 2
// give 10 + 6 = 16 in chunk mode.
int GenericArray::spare_slots() const {
  if (share_count == nullptr) return 0;
  const ArrayChunk *c = last_chunk();
  return count() + (c->capacity - c->used);
}
