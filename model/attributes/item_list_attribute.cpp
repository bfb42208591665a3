/*
 * Keeps a singly linked list of objects ordered by value, its entries drawn from one pool shared
 * by the attributes of this class. insert_item finds the place and has new_item build the entry
 * there. Saving, restoring and copying handle only the SystemAttribute part, so a copy takes no
 * entries from its source.
 */
#include "model/attributes/item_list_attribute.h"

#include "model/files/model_stream_facade.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"

int g_type_item_list_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(ItemListAttribute);

namespace {

// Constant initialization makes the pool usable even by static constructors that run before this
// file's own.
constinit BlockPool s_item_list_entry_pool("ItemListEntry", sizeof(ItemListEntry));

}  // namespace

// Takes the chain as it is, without sorting, so it must already ascend for insert_item to place
// entries correctly.
ItemListAttribute::ItemListAttribute(ModelObject *owner_object, ItemListEntry *first) {
  items = first;
  link_at_head(owner_object);
}

ItemListEntry *ItemListAttribute::new_item(ItemListEntry *next, ModelObject *object, double value) {
  ItemListEntry *entry = static_cast<ItemListEntry *>(s_item_list_entry_pool.alloc());
  *entry = ItemListEntry{next, object, value};
  return entry;
}

void ItemListAttribute::free_item(ItemListEntry *entry) { s_item_list_entry_pool.free(entry); }

void ItemListAttribute::insert_item(ModelObject *object, double value) {
  // Points at the link to rewrite, not at an entry, so an empty list, the head and the middle need
  // no separate cases. Inserting 3 into 1, 3, 5 stops at the link from 1 to the old 3.
  ItemListEntry **at = &items;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  while (*at != nullptr && (*at)->value < value) {
    guard.step(*at);
    at = &(*at)->next;
  }
  *at = new_item(*at, object, value);
}

void ItemListAttribute::debug_print(FILE *stream) const {
  SystemAttribute::debug_print(stream);
  if (stream == nullptr) return;
  if (items == nullptr) {
    std::fprintf(stream, "  items: none\n");
    return;
  }
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const ItemListEntry *entry = items; entry != nullptr; entry = entry->next) {
    guard.step(entry);
    topology_print_ref(stream, entry == items ? "items" : "     ", entry->object, 0);
    std::fprintf(stream, "    at %.14g\n", entry->value);
  }
}

void ItemListAttribute::collect_references(ObjectList *list) const { SystemAttribute::collect_references(list); }

void ItemListAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SystemAttribute::save_data(saved);
}

void ItemListAttribute::restore_data() { SystemAttribute::restore_data(); }

void ItemListAttribute::copy_data(ObjectList *index, const ItemListAttribute &source) {
  SystemAttribute::copy_data(index, source);
}

void ItemListAttribute::fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }
