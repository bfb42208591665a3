#pragma once
// Growable array of elements of a run-time type. An ElementType gives the element size and,
// optionally, callbacks that make, destroy and copy an element. Elements live in a list of
// chunks, so growing never moves stored elements; handles share storage (copying a handle
// shares it, and changes are seen through every sharing handle until one is unshared); and for
// heavy editing the array can switch to a view, a CursorList of element pointers, and later be
// packed back into chunk storage.

#include "runtime/containers/cursor_list.h"

struct ElementOps {
  void (*init)(void *slot);                         // makes an empty element in raw memory
  void (*destroy)(void *element);                   // releases its resources, leaves it empty
  void (*copy)(void *target, const void *source);   // target (made) becomes a copy of source
};

struct ElementType {
  int element_size;
  int use_count;            // handles using the type; -1 for the built-in types, never freed
  const ElementOps *ops;    // null for plain elements (byte copies, nothing to make or destroy)
  int chunk_elements;       // capacity of a chunk added when an array grows
};

// The capacity of chunks that arrays add as they grow.
constexpr int ARRAY_CHUNK_ELEMENTS = 10;

struct ArrayChunk {
  int used;
  int capacity;
  unsigned char *data;
  int owns_data;  // 1 when the chunk allocated data and frees it
};

// Match for find: non-zero when element matches value.
using ArrayMatch = int (*)(const void *value, const void *element);
// Order for sort: negative when a goes before b.
using ArrayCompare = int (*)(const void *a, const void *b);

class GenericArray {
 public:
  GenericArray() = default;  // empty handle: no storage
  // One chunk of capacity made slots, the first count in use.
  GenericArray(int capacity, ElementType *type, int count);
  // As above with a new type of this element size (plain when no callback is given).
  GenericArray(int capacity, int element_size, int count, void (*init)(void *),
               void (*destroy)(void *), void (*copy)(void *, const void *));
  // One chunk over caller storage holding n elements (capacity n for -1); the slots are made.
  GenericArray(void *data, int n, ElementType *type, int capacity);
  GenericArray(const GenericArray &src);  // shares
  GenericArray &operator=(const GenericArray &src) { return reassign(src); }
  ~GenericArray() { clear(); }

  // a in raw memory (fields undefined) becomes a handle sharing src's storage.
  static GenericArray &assign(void *raw, const GenericArray &src);
  // Releases this storage, then shares src's.
  GenericArray &reassign(const GenericArray &src);
  // Releases the storage (the last handle destroys the elements); the handle becomes empty.
  void clear();

  bool has_storage() const { return share_count != nullptr; }
  int count() const;
  // Element i, 0 <= i < count() (asserted in debug builds).
  void *get(int i);
  // Copies value into element i; the old value is not destroyed first.
  GenericArray &set(int i, const void *value);
  GenericArray &append(const void *value);
  GenericArray &append_default(int n);
  GenericArray &prepend_default(int n);
  // At or past the end appends.
  GenericArray &insert_at(const void *value, int index);
  GenericArray &insert_default(int n, int index);
  // Removes the n elements end - n to end - 1.
  GenericArray &remove_at(int n, int end);
  int remove_one(int index);
  GenericArray &remove_front(int n);
  GenericArray &remove_back(int n);
  // A new heap copy of the last element (free with std::free after destroying it), which is
  // then removed. Chunk mode only.
  void *pop_back_copy();
  GenericArray &reverse();
  // From the index held by start (0 when null), the first element e with match(value, e) != 0;
  // its index is stored through start.
  int find(const void *value, ArrayMatch match, int *start);
  GenericArray &sort(ArrayCompare compare);
  GenericArray &build_view();
  GenericArray &pack();
  // out becomes a private deep copy (out may be this handle).
  GenericArray &unshare(GenericArray &out) const;
  // A new array whose elements are made by the type's copy callback, shared into out.
  GenericArray &copy_by_callback(GenericArray &out) const;
  // A new heap block (free with std::free) holding every element in order, byte-copied.
  void *to_plain_array();
  int spare_slots() const;

  int share_count_value() const { return share_count != nullptr ? *share_count : 0; }
  int chunk_count() const { return chunks != nullptr ? chunks->count : 0; }
  ArrayChunk *chunk(int k) const { return static_cast<ArrayChunk *>(chunks->element_at(k)); }

  int *share_count = nullptr;
  CursorList *chunks = nullptr;
  ElementType *type = nullptr;
  CursorList *view = nullptr;

 protected:
  void share_from(const GenericArray &src);
  void make_private();
  unsigned char *slot_address(int i, int *chunk_index) const;
  ArrayChunk *last_chunk() const { return chunk(chunks->count - 1); }
  void add_chunk(int capacity);
  void drop_last_chunk();
  void make_slot(void *slot) const;
  void destroy_element(void *element) const;
  void copy_into(void *slot, const void *value) const;
  bool in_chunk_storage(const void *element) const;
  void *new_separate_element() const;
  void release_view_element(void *element) const;
  void set_count(int n);
  void quicksort(ArrayCompare compare, int lo, int hi);
};

// Elements are GenericArray handles (arrays of arrays): made empty, released, copied by sharing.
extern ElementType g_generic_array_type;
