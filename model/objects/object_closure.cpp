#include "model/objects/object_closure.h"

#include "model/objects/model_object.h"
#include "model/objects/object_list.h"

void collect_object_closure(ModelObject *object, ObjectList *list) {
  if (object == nullptr) return;
  // The list grows while it is walked; every object is added once, so the walk ends.
  for (int i = list->add(object); i < list->count(); ++i) {
    ModelObject *entry = list->get(i);
    if (entry != nullptr && entry != OBJECT_LIST_REMOVED) entry->collect_references(list);
  }
}
