/*
 * Holds a reference whose role is told by which of two fields is non-null. Unlike a plain pointer
 * copy, restoring and copying first leave an index in each field, and fix_pointers_data then turns
 * it into a pointer. Between those two steps the fields must not be followed.
 */
#include "model/attributes/object_ref_attribute.h"

#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/topology/topology_refs.h"

int g_type_object_ref_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(ObjectRefAttribute);

// Going through a setter keeps the one-role rule: with both arguments given, second_ref is
// dropped, and with both null, both fields end up null.
ObjectRefAttribute::ObjectRefAttribute(ModelObject *owner_object, ModelObject *first_ref, ModelObject *second_ref) {
  link_at_head(owner_object);
  if (first_ref != nullptr)
    set_first(first_ref);
  else
    set_second(second_ref);
}

void ObjectRefAttribute::set_first(ModelObject *object) {
  backup();
  first = object;
  second = nullptr;
}

void ObjectRefAttribute::set_second(ModelObject *object) {
  backup();
  second = object;
  first = nullptr;
}

void ObjectRefAttribute::debug_print(FILE *stream) const {
  WorkAttribute::debug_print(stream);
  if (stream == nullptr) return;
  if (first != nullptr)
    topology_print_ref(stream, "first", first, 0);
  else if (second != nullptr)
    topology_print_ref(stream, "second", second, 0);
  else
    std::fprintf(stream, "  reference: none\n");
}

void ObjectRefAttribute::collect_references(ObjectList *list) const { WorkAttribute::collect_references(list); }

void ObjectRefAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  WorkAttribute::save_data(saved);
  // Both fields are written, the null one too, because restore_data reads exactly two references
  // in this order.
  obj_write_ref(first, saved);
  obj_write_ref(second, saved);
}

void ObjectRefAttribute::restore_data() {
  WorkAttribute::restore_data();
  first = model_index_as_ref<ModelObject>(obj_read_ref());
  second = model_index_as_ref<ModelObject>(obj_read_ref());
}

void ObjectRefAttribute::copy_data(ObjectList *index, const ObjectRefAttribute &source) {
  WorkAttribute::copy_data(index, source);
  // The reference goes through index and is not copied as a pointer, since fix_pointers_data reads
  // this field as an index.
  first = topology_index_ref<ModelObject>(index, source.first);
  second = topology_index_ref<ModelObject>(index, source.second);
}

void ObjectRefAttribute::fix_pointers_data(ModelObject **table) {
  WorkAttribute::fix_pointers_data(table);
  // Must run once per restore or copy: a second pass would take the finished pointer for an index.
  first = restore_ref_to_object(table, model_ref_as_index(first));
  second = restore_ref_to_object(table, model_ref_as_index(second));
}
