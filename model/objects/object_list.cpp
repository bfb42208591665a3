#include "model/objects/object_list.h"

#include <cstdint>

#include "model/objects/model_object.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_object_list("object_list");

// An odd address: pooled objects are aligned, so none can sit there.
ModelObject *const OBJECT_LIST_REMOVED = reinterpret_cast<ModelObject *>(static_cast<std::uintptr_t>(1));

struct ObjectListNode {
  ObjectListNode *next;       // next in index order
  ObjectListNode *hash_next;  // next in its hash chain
  ModelObject *object;
  int index;  // -1 while the node is new
};

constexpr int OBJECT_HASH_BUCKETS = 16;
constexpr int OBJECT_HASH_BITS = 4;
// Pooled objects are aligned, so the lowest address bits carry little: the trie starts at bit 6.
constexpr int OBJECT_HASH_FIRST_SHIFT = 6;
// A chain is split into a table when it held this many live nodes before a new one.
constexpr int OBJECT_HASH_SPLIT_LENGTH = 8;
// No table is made below this shift: its buckets would use bits past the address's width.
constexpr int OBJECT_HASH_LAST_SHIFT = 64 - OBJECT_HASH_BITS;

struct ObjectHash {
  ObjectHashBucket buckets[OBJECT_HASH_BUCKETS];
};

struct ObjectListRep {
  ObjectListNode *first = nullptr;
  ObjectListNode *last = nullptr;
  int last_index = -1;
  ObjectListNode *cursor = nullptr;
  int cursor_index = -1;
  ObjectHashBucket root;
};

static constinit BlockPool g_object_list_rep_pool("object list", sizeof(ObjectListRep));
static constinit BlockPool g_object_list_node_pool("object list node", sizeof(ObjectListNode));
static constinit BlockPool g_object_hash_pool("object hash", sizeof(ObjectHash));

static int object_hash_slot(const ModelObject *object, int shift) {
  return static_cast<int>((reinterpret_cast<std::uintptr_t>(object) >> shift) & (OBJECT_HASH_BUCKETS - 1));
}

static void object_list_trace(const char *what, const ModelObject *object, int index) {
  if (!trace_object_list.at(30) || g_debug_file == nullptr) return;
  std::fprintf(g_debug_file, "object list: %s ", what);
  debug_print_pointer(object, g_debug_file);
  std::fprintf(g_debug_file, " index %d\n", index);
}

ObjectListNode *object_hash_find(ObjectHashBucket *bucket, ModelObject *object, int shift, int add) {
  while (bucket->table != nullptr) {
    bucket = &bucket->table->buckets[object_hash_slot(object, shift)];
    shift += OBJECT_HASH_BITS;
  }
  int live = 0;
  for (ObjectListNode **link = &bucket->chain; *link != nullptr;) {
    ObjectListNode *node = *link;
    if (node->object == object) return node;
    if (node->object == OBJECT_LIST_REMOVED) {
      *link = node->hash_next;  // stays in the index chain
      node->hash_next = nullptr;
      continue;
    }
    ++live;
    link = &node->hash_next;
  }
  if (add == 0) return nullptr;
  // The table is had before the node and the node before anything is linked: a failed allocation
  // leaves the trie as it was and strands nothing that clear could not reach.
  ObjectHash *table = nullptr;
  if (live >= OBJECT_HASH_SPLIT_LENGTH && shift <= OBJECT_HASH_LAST_SHIFT) {
    table = static_cast<ObjectHash *>(g_object_hash_pool.alloc());
  }
  struct TableHold {
    ObjectHash *table;
    ~TableHold() { g_object_hash_pool.free(table); }
  } table_hold{table};
  auto *node = static_cast<ObjectListNode *>(g_object_list_node_pool.alloc());
  table_hold.table = nullptr;
  *node = ObjectListNode{nullptr, bucket->chain, object, -1};
  bucket->chain = node;
  if (table != nullptr) {
    *table = ObjectHash{};
    for (ObjectListNode *moving = bucket->chain; moving != nullptr;) {
      ObjectListNode *following = moving->hash_next;
      ObjectHashBucket &target = table->buckets[object_hash_slot(moving->object, shift)];
      moving->hash_next = target.chain;
      target.chain = moving;
      moving = following;
    }
    bucket->chain = nullptr;
    bucket->table = table;
  }
  return node;
}

static void object_hash_free_tables(ObjectHashBucket *bucket) {
  if (bucket->table == nullptr) return;
  for (ObjectHashBucket &inner : bucket->table->buckets) object_hash_free_tables(&inner);
  g_object_hash_pool.free(bucket->table);
  bucket->table = nullptr;
}

void ObjectList::clear() {
  if (rep == nullptr) return;
  for (ObjectListNode *node = rep->first; node != nullptr;) {
    ObjectListNode *following = node->next;
    g_object_list_node_pool.free(node);
    node = following;
  }
  object_hash_free_tables(&rep->root);
  g_object_list_rep_pool.free(rep);
  rep = nullptr;
}

int ObjectList::add(ModelObject *object) {
  if (object == nullptr) return -1;
  if (rep == nullptr) {
    rep = static_cast<ObjectListRep *>(g_object_list_rep_pool.alloc());
    *rep = ObjectListRep{};
  }
  ObjectListNode *node = object_hash_find(&rep->root, object, OBJECT_HASH_FIRST_SHIFT, 1);
  if (node->index == -1) {
    node->index = rep->last_index + 1;
    if (rep->last != nullptr) {
      rep->last->next = node;
    } else {
      rep->first = node;
    }
    rep->last = node;
    rep->last_index = node->index;
  }
  object_list_trace("add", object, node->index);
  return node->index;
}

int ObjectList::index_of(ModelObject *object) {
  if (object == nullptr || rep == nullptr) return -1;
  ObjectListNode *node = object_hash_find(&rep->root, object, OBJECT_HASH_FIRST_SHIFT, 0);
  int index = node == nullptr ? -1 : node->index;
  object_list_trace("find", object, index);
  return index;
}

int ObjectList::remove(ModelObject *object) {
  if (object == nullptr || rep == nullptr) return -1;
  ObjectListNode *node = object_hash_find(&rep->root, object, OBJECT_HASH_FIRST_SHIFT, 0);
  if (node == nullptr) return -1;
  node->object = OBJECT_LIST_REMOVED;
  object_list_trace("remove", object, node->index);
  return node->index;
}

// Unlinks from the chains below bucket every node of index count or more.
static void object_hash_unlink_from(ObjectHashBucket *bucket, int count) {
  if (bucket->table != nullptr) {
    for (ObjectHashBucket &inner : bucket->table->buckets) object_hash_unlink_from(&inner, count);
    return;
  }
  for (ObjectListNode **link = &bucket->chain; *link != nullptr;) {
    if ((*link)->index >= count) {
      *link = (*link)->hash_next;
    } else {
      link = &(*link)->hash_next;
    }
  }
}

void ObjectList::truncate(int count) {
  if (rep == nullptr || count > rep->last_index) return;
  if (count < 0) count = 0;
  // A removed entry's node may still sit in any chain, so the whole trie is walked, not only the
  // chains the dropped objects hash to.
  object_hash_unlink_from(&rep->root, count);
  ObjectListNode *kept_last = nullptr;
  if (count > 0) {
    kept_last = rep->first;
    for (int steps = count - 1; steps > 0; --steps) kept_last = kept_last->next;
  }
  ObjectListNode *node = kept_last == nullptr ? rep->first : kept_last->next;
  while (node != nullptr) {
    ObjectListNode *following = node->next;
    g_object_list_node_pool.free(node);
    node = following;
  }
  if (kept_last == nullptr) {
    rep->first = nullptr;
  } else {
    kept_last->next = nullptr;
  }
  rep->last = kept_last;
  rep->last_index = count - 1;
  if (rep->cursor_index >= count) {
    rep->cursor = nullptr;
    rep->cursor_index = -1;
  }
  object_list_trace("truncate", nullptr, count);
}

int ObjectList::count() const { return rep == nullptr ? 0 : rep->last_index + 1; }

ModelObject *ObjectList::get(int i) {
  if (rep == nullptr || i < 0 || i > rep->last_index) return nullptr;
  ObjectListNode *node = rep->first;
  int steps = i;
  if (rep->cursor != nullptr && rep->cursor_index <= i) {
    node = rep->cursor;
    steps = i - rep->cursor_index;
  }
  // The index chain has no gaps, so the walk stops at i within count steps.
  for (; steps > 0 && node != nullptr; --steps) node = node->next;
  if (node == nullptr) return nullptr;
  rep->cursor = node;
  rep->cursor_index = i;
  object_list_trace("get", node->object, i);
  return node->object;
}

void ObjectList::rewind() {
  if (rep == nullptr) return;
  rep->cursor = nullptr;
  rep->cursor_index = -1;
}

ModelObject *ObjectList::next() {
  if (rep == nullptr) return nullptr;
  for (int i = rep->cursor_index + 1; i <= rep->last_index; ++i) {
    ModelObject *object = get(i);
    if (object != OBJECT_LIST_REMOVED) return object;
  }
  return nullptr;
}

int object_list_add(ObjectList *list, ModelObject *object) { return list == nullptr ? -1 : list->add(object); }

int object_list_index_of(ObjectList *list, ModelObject *object) {
  return list == nullptr ? -1 : list->index_of(object);
}

int object_list_count(const ObjectList *list) { return list == nullptr ? 0 : list->count(); }

void object_list_clear(ObjectList *list) {
  if (list != nullptr) list->clear();
}
