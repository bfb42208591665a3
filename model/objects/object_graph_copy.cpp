// Deep copy of an object graph by the save machinery: collect every reachable object into a list,
// copy each with its references as list indices, then fix the indices to the copies.
#include <vector>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/objects/object_closure.h"
#include "model/objects/object_list.h"

void copy_listed_objects(ObjectList *list, ModelObject **copies) {
  const int count = list->count();
  for (int i = 0; i < count; ++i) copies[i] = list->get(i)->copy(list);
}

void fix_copied_pointers(ModelObject **copies, int count) {
  restore_table_enter(copies, count);
  for (int i = 0; i < count; ++i) copies[i]->fix_pointers(copies);
  restore_table_leave();
}

ModelObject *copy_object_graph(ModelObject *object) {
  if (object == nullptr) return nullptr;
  g_restore_version = MODEL_FILE_VERSION;
  g_restore_major = MODEL_FILE_MAJOR;
  g_restore_minor = MODEL_FILE_MINOR;
  ObjectList list;
  collect_object_closure(object, &list);
  const int count = list.count();
  // Holds the copies until they are all fixed: an error discards them and leaves the source alone.
  struct Copies {
    std::vector<ModelObject *> objects;
    bool kept = false;
    ~Copies() {
      restore_table_leave();
      if (kept) return;
      for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (*it != nullptr) model_object_discard(*it);
      }
    }
  } copies;
  // Null until copied, so an error part way discards only the copies made.
  copies.objects.assign(static_cast<std::size_t>(count), nullptr);
  copy_listed_objects(&list, copies.objects.data());
  fix_copied_pointers(copies.objects.data(), count);
  copies.kept = true;
  return copies.objects[0];
}
