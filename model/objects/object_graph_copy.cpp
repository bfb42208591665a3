// Deep copy of an object graph by the save machinery: collect every reachable object into a list,
// copy each with its references as list indices, then fix the indices to the copies.
#include <vector>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/objects/object_list.h"

ModelObject *copy_object_graph(ModelObject *object) {
  if (object == nullptr) return nullptr;
  g_restore_version = MODEL_FILE_VERSION;
  g_restore_major = MODEL_FILE_MAJOR;
  g_restore_minor = MODEL_FILE_MINOR;
  ObjectList list;
  list.add(object);
  // The list grows while it is walked; every object is added once.
  for (int i = 0; i < list.count(); ++i) list.get(i)->collect_references(&list);
  const int count = list.count();
  // Holds the copies until they are all fixed: an error discards them and leaves the source alone.
  struct Copies {
    std::vector<ModelObject *> objects;
    bool kept = false;
    ~Copies() {
      restore_table_leave();
      if (kept) return;
      for (auto it = objects.rbegin(); it != objects.rend(); ++it) model_object_discard(*it);
    }
  } copies;
  copies.objects.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) copies.objects.push_back(list.get(i)->copy(&list));
  restore_table_enter(copies.objects.data(), count);
  for (ModelObject *copy : copies.objects) copy->fix_pointers(copies.objects.data());
  copies.kept = true;
  return copies.objects[0];
}
