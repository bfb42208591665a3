/*
 * Wraps object lists, the debug listing, the save version and named options in functions with C
 * linkage. Most forward directly, and failures come back as null or a code.
 */
#include "model/objects/host_interface.h"

#include <new>

#include "model/files/model_file_version.h"
#include "model/objects/debug_list.h"
#include "model/objects/model_object.h"
#include "model/objects/object_list.h"
#include "platform/structured_exception.h"
#include "runtime/settings/named_option.h"

extern "C" {

// The nothrow form turns a failed allocation of the list into null.
ObjectList *host_object_list_new() { return new (std::nothrow) ObjectList(); }

void host_object_list_free(ObjectList *list) { delete list; }

int host_object_list_count(ObjectList *list) { return object_list_count(list); }

ModelObject *host_object_list_get(ObjectList *list, int i) {
  if (list == nullptr || i < 0) return nullptr;
  ModelObject *object = list->get(i);
  // Null can also stand for a removed entry, so a host must loop up to the count and not stop at
  // the first null.
  return object == OBJECT_LIST_REMOVED ? nullptr : object;
}

void host_debug_print_objects(ObjectList *list, FILE *stream) { debug_print_graphs(list, stream); }

int host_set_save_version(int major, int minor) {
  // The exported boundary: the refusal comes back as its code.
  try {
    set_save_version(major, minor);
  } catch (const PlatformException &error) {
    // Only PlatformException becomes a code; another exception type would pass through.
    return error.code();
  }
  return 0;
}

int host_set_named_option(const char *name, int value) {
  NamedOption *option = name != nullptr ? option_find(name) : nullptr;
  if (option == nullptr) return 0;
  option->set_int(value);
  return 1;
}

}  // extern "C"
