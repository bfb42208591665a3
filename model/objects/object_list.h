#pragma once
// ObjectList: the kernel's ordered set of model objects. Each distinct object gets the next index,
// which never changes; lookup by pointer goes through a hash trie on the address bits, lookup by
// index walks on from a remembered cursor, so sequential walks are cheap. It is the index map of
// saving, restoring, copying and reference collection, and the work list of graph walks that
// append while they iterate.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class ModelObject;
class TraceOption;

extern TraceOption trace_object_list;

// Stored in the node of a removed entry; no object can have this address.
extern ModelObject *const OBJECT_LIST_REMOVED;

struct ObjectListNode;
struct ObjectHash;

// A bucket holds either a chain of nodes or, once split, a table of 16 buckets.
struct ObjectHashBucket {
  ObjectListNode *chain = nullptr;
  ObjectHash *table = nullptr;
};

struct ObjectListRep;

class ObjectList {
 public:
  ObjectList() = default;
  ~ObjectList() { clear(); }
  ObjectList(const ObjectList &) = delete;
  ObjectList &operator=(const ObjectList &) = delete;

  // Gives every node and table back to the pools.
  void clear();
  // The object's index, appending a new one; -1 for null.
  int add(ModelObject *object);
  int add_or_find(ModelObject *object, int add_it) { return add_it != 0 ? add(object) : index_of(object); }
  int index_of(ModelObject *object);
  // The index the object had, or -1; its entry stays, holding OBJECT_LIST_REMOVED.
  int remove(ModelObject *object);
  // Drops the entries from index count on, giving their nodes back: undoes the appends of an
  // operation that failed. Nothing happens when count is not below the count of entries.
  void truncate(int count);
  // Entries so far, removed ones included.
  int count() const;
  // The entry at index i (OBJECT_LIST_REMOVED for a removed one), or null past the end; moves the
  // cursor there.
  ModelObject *get(int i);
  // Iteration skipping removed entries: rewind, then next until null.
  void rewind();
  ModelObject *next();

  ObjectListRep *rep = nullptr;
};

// The node holding object in the trie below bucket (shift: the address bit the bucket's level
// starts at), added at the head of its chain when add is set; null when absent and not added.
ObjectListNode *object_hash_find(ObjectHashBucket *bucket, ModelObject *object, int shift, int add);

// The operations for a list pointer that may be null.
int object_list_add(ObjectList *list, ModelObject *object);
int object_list_index_of(ObjectList *list, ModelObject *object);
int object_list_count(const ObjectList *list);
void object_list_clear(ObjectList *list);

KERNEL_EXPORT_END
