#pragma once
// The class registry: one static ClassInfo per model-object class, linked at load into a tree
// (g_class_roots holds the classes derived directly from ModelObject, every other class sits in its
// parent's subclass list). Type codes are handed out in registration order.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class ModelObject;

using ModelObjectFactory = ModelObject *(*)();

class ClassInfo {
 public:
  // Registers the class in parent_list. A name already present among the siblings prints a
  // message on standard output and leaves the record unlinked with *type_code_out unwritten.
  ClassInfo(ClassInfo **parent_list, const char *name, int *type_code_out, ModelObjectFactory make_new,
            ClassInfo **subclasses);
  ~ClassInfo();
  ClassInfo(const ClassInfo &) = delete;
  ClassInfo &operator=(const ClassInfo &) = delete;

  ClassInfo *next = nullptr;              // next sibling
  const char *name = nullptr;             // null while unregistered
  ModelObjectFactory make_new = nullptr;  // new object of the class read from the current stream
  ClassInfo **subclasses = nullptr;       // the class's static head of its direct subclasses
  int type_code = -1;
};

extern ClassInfo *g_class_roots;
// Codes handed out so far; the next record gets g_class_count + 1.
extern int g_class_count;

// Registers a class derived directly from ModelObject.
void class_info_register_root(ClassInfo *record, const char *name, int *type_code_out,
                              ModelObjectFactory make_new, ClassInfo **subclasses);
// 1 when record was found (in list or, depth first, in any subclass list below it) and unlinked.
int class_info_unlink(ClassInfo **list, ClassInfo *record);

KERNEL_EXPORT_END
