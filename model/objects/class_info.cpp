/*
 * Links class records into a tree of singly linked lists and numbers them as they arrive. Each
 * record holds the address of its subclass list's head, which lets the removal code descend from
 * g_class_roots and rewrite whichever list holds the record.
 */
#include "model/objects/class_info.h"

#include <cstdio>
#include <cstring>

#include "model/objects/model_object.h"

ClassInfo *g_class_roots = nullptr;
int g_class_count = MODEL_OBJECT_TYPE_CODE;

// Fills a record and links it; the shared body of the constructor and class_info_register_root.
static void class_info_link(ClassInfo *record, ClassInfo **parent_list, const char *name, int *type_code_out,
                            ModelObjectFactory make_new, ClassInfo **subclasses) {
  // Only siblings are compared, so the same name may be used under two different parents.
  for (ClassInfo *sibling = *parent_list; sibling != nullptr; sibling = sibling->next) {
    if (sibling->name != nullptr && std::strcmp(sibling->name, name) == 0) {
      std::printf("model class %s registered twice %s\n", name,
                  parent_list == &g_class_roots ? "at the root" : "among the subclasses");
      return;
    }
  }
  // New records go to the front, so a list runs from the latest registration to the earliest.
  record->next = *parent_list;
  *parent_list = record;
  ++g_class_count;
  record->type_code = g_class_count;
  if (type_code_out != nullptr) *type_code_out = g_class_count;
  record->name = name;
  record->make_new = make_new;
  record->subclasses = subclasses;
}

ClassInfo::ClassInfo(ClassInfo **parent_list, const char *class_name, int *type_code_out,
                     ModelObjectFactory factory, ClassInfo **subclass_list) {
  class_info_link(this, parent_list, class_name, type_code_out, factory, subclass_list);
}

// A record refused as a duplicate is in no list, so the search returns 0 and changes nothing.
ClassInfo::~ClassInfo() { class_info_unlink(&g_class_roots, this); }

void class_info_register_root(ClassInfo *record, const char *name, int *type_code_out,
                              ModelObjectFactory make_new, ClassInfo **subclasses) {
  class_info_link(record, &g_class_roots, name, type_code_out, make_new, subclasses);
}

int class_info_unlink(ClassInfo **list, ClassInfo *record) {
  // Walking the links rather than the records makes removing the head the same as removing any
  // other entry.
  for (ClassInfo **link = list; *link != nullptr; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      record->next = nullptr;
      return 1;
    }
  }
  for (ClassInfo *entry = *list; entry != nullptr; entry = entry->next) {
    if (entry->subclasses != nullptr && class_info_unlink(entry->subclasses, record) != 0) return 1;
  }
  return 0;
}
