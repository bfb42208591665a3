/*
 * Walks a class name from its last part to its first, going one level down the registry for each
 * part matched. With "b-a", "a" is sought among the roots and "b" among the subclasses of "a"; if
 * "b" is unknown, the record of "a" is returned and names holds "b".
 */
#include "model/objects/class_name_chain.h"

#include <cstring>

#include "model/objects/class_info.h"

ClassInfo *class_resolve_name_chain(char *names) {
  if (names == nullptr) return nullptr;
  ClassInfo *list = g_class_roots;
  ClassInfo *found = nullptr;
  // Each pass cuts one part off the text, so the loop ends with it.
  for (;;) {
    char *dash = std::strrchr(names, '-');
    const char *part = dash != nullptr ? dash + 1 : names;
    ClassInfo *match = nullptr;
    for (ClassInfo *info = list; info != nullptr; info = info->next) {
      if (info->name != nullptr && std::strcmp(info->name, part) == 0) {
        match = info;
        break;
      }
    }
    // The dash is cut only after a match, so an unknown last part leaves the text whole and the
    // result null.
    if (match == nullptr) return found;
    found = match;
    if (dash == nullptr) {
      names[0] = '\0';
      return found;
    }
    *dash = '\0';
    list = match->subclasses != nullptr ? *match->subclasses : nullptr;
  }
}

// Cuts names just as the resolver does, so pass a writable copy if the full chain is still needed.
int class_type_code_by_name(char *names) {
  ClassInfo *info = class_resolve_name_chain(names);
  return info != nullptr ? info->type_code : -1;
}
