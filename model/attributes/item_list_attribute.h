#pragma once
// ItemListAttribute: a list of (object, value) entries hung on a model object; the imprinting of
// edges keeps the vertices to place on an edge with their edge parameters in it. The entries are
// pooled records the attribute does not own: its destructor leaves them, its backup shares them,
// and users return each with free_item when they consume it. Users keep the list ascending in
// value, a new entry going before the first not smaller (the newest first among equals); their
// changes to the list are not logged. A model file keeps none of the entries.
#include "model/attributes/system_attribute.h"

extern int g_type_item_list_attribute;

struct ItemListEntry {
  ItemListEntry *next;
  ModelObject *object;
  double value;
};

struct ItemListAttributeFields {
  ItemListEntry *items;  // null when empty
};

class ItemListAttribute final : public ModelClass<ItemListAttribute, SystemAttribute, ItemListAttributeFields> {
  MODEL_CLASS_STATICS(ItemListAttribute, "ItemListAttribute", g_type_item_list_attribute);

 public:
  ItemListAttribute() = default;
  ItemListAttribute(ModelObject *owner, ItemListEntry *first);

  // One entry from the entry pool, filled.
  static ItemListEntry *new_item(ItemListEntry *next, ModelObject *object, double value);
  static void free_item(ItemListEntry *entry);
  // Links a new entry before the first entry whose value is not smaller.
  void insert_item(ModelObject *object, double value);

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const ItemListAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
