#pragma once
// Doubly linked list of untyped element pointers addressed by logical index. It remembers the
// node visited last (the cursor), so walking in index order costs one link step per access, and
// a direction flag reverses the whole list in constant time. The list never owns its elements;
// it allocates and frees only its nodes.

struct CursorListNode {
  void *element;
  CursorListNode *lower;  // storage index - 1; null at first
  CursorListNode *upper;  // storage index + 1; null at last
};

// Three-way compare for ordering: negative when a goes before b, 0 when equal, positive after.
using CursorCompare = int (*)(const void *a, const void *b);
// Matches for find_by: 0 when element matches value.
using CursorMatch = int (*)(const void *element, const void *value);

class CursorList {
 public:
  CursorList() = default;  // empty
  // With a base: n nodes on base, base + stride, ... (storage order), the cursor on the last.
  CursorList(void *base, int n, int stride, int reversed);
  // The sorted form: as above (not reversed) with a compare function; sorted at once when
  // compare is given and sort is set.
  CursorList(void *base, int n, int stride, CursorCompare compare, int sort);
  ~CursorList();
  CursorList(const CursorList &) = delete;
  CursorList &operator=(const CursorList &) = delete;

  // Puts the cursor on logical index i, which must be valid.
  void seek(int i);
  // The element at logical index i (valid); the cursor moves there.
  void *element_at(int i) {
    seek(i);
    return cursor->element;
  }
  // Replaces the element pointer at logical index i (valid).
  void set_element(int i, void *element) {
    seek(i);
    cursor->element = element;
  }

  CursorList &swap(int i, int j);
  CursorList &reverse() {
    reversed = !reversed;
    return *this;
  }
  // A new logical last node; the cursor is on it.
  CursorList &append(void *element);
  // The new node takes logical index i (0 <= i <= count; otherwise nothing happens).
  CursorList &insert(void *element, int i);
  // 0 when i is not a valid index; else the node is unlinked and freed.
  int remove(int i);
  // Unlinks the logical last node (the list must not be empty) and returns its element.
  void *pop();
  // From the logical index held by start (0 when null) on, the first node holding element; its
  // index is stored through start.
  int find_element(const void *element, int *start);
  int remove_element(const void *element, int *start);
  // From start on, the first node for which match(element, value) is 0.
  int find_by(const void *value, CursorMatch match, int *start);
  // Ascending quicksort of the element pointers from first to last (-1 for count - 1).
  CursorList &sort(CursorCompare by, int first_index, int last_index);

  // Sorted form: found stores the index; not found stores the insertion position.
  int binary_search(const void *probe, int *position);
  // -1 and nothing inserted when an equal element is present; else the position inserted at.
  int insert_sorted(void *element);
  int remove_sorted(const void *probe);

  int count = 0;
  int reversed = 0;
  CursorListNode *first = nullptr;
  CursorListNode *cursor = nullptr;
  CursorListNode *last = nullptr;
  int cursor_index = 0;  // storage index of cursor
  CursorCompare compare = nullptr;

 private:
  int storage_index(int i) const { return reversed ? count - 1 - i : i; }
  void append_storage_end(void *element);
  void append_storage_start(void *element);
};
