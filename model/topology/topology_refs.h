#pragma once
// Reference fields through copy, restore and fix-up: between the first pass and the fix-up a field
// holds the list index of the referenced object; the fix-up turns it back into the object after
// checking its class, so that a file whose reference names an object of another class is refused
// (28007) rather than linked.

#include <cstdio>

#include "model/objects/model_object.h"
#include "model/objects/object_list.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

// The index of source's referenced object in the list, stored in a field of type T*.
template <class T>
T *topology_index_ref(ObjectList *index, const ModelObject *referenced) {
  return model_index_as_ref<T>(object_list_index_of(index, const_cast<ModelObject *>(referenced)));
}

// Whether object is of class T (or below it).
template <class T>
bool topology_is(const ModelObject *object) {
  return object != nullptr && *T::s_type_code != TYPE_CODE_UNREGISTERED &&
         object->type_code(T::k_depth) == *T::s_type_code;
}

// The object of class T that a stored index names in table; null for a negative index.
template <class T>
T *topology_fix_ref(ModelObject **table, const void *stored_index) {
  ModelObject *object = restore_ref_to_object(table, model_ref_as_index(stored_index));
  if (object == nullptr) return nullptr;
  if (!topology_is<T>(object)) raise_error(MSG_MODEL_FILE_BAD_INDEX);
  return static_cast<T *>(object);
}

// Prints "  label Class n" for a referenced object (numbered in its class's debug list, queued when
// queue is set or while a whole graph is printed), or "  label none". Numbers even without a
// stream.
void topology_print_ref(FILE *stream, const char *label, ModelObject *object, int queue);
