#pragma once
// ObjectRefAttribute: one reference to another object, in one of two roles; at most one of first
// and second is set, each setter clearing the other.
#include "model/attributes/work_attribute.h"

extern int g_type_object_ref_attribute;

struct ObjectRefAttributeFields {
  ModelObject *first;
  ModelObject *second;
};

class ObjectRefAttribute final : public ModelClass<ObjectRefAttribute, WorkAttribute, ObjectRefAttributeFields> {
  MODEL_CLASS_STATICS(ObjectRefAttribute, "ObjectRefAttribute", g_type_object_ref_attribute);

 public:
  ObjectRefAttribute() = default;
  // Keeps first when it is non-null, else second.
  ObjectRefAttribute(ModelObject *owner, ModelObject *first_ref, ModelObject *second_ref);

  void set_first(ModelObject *object);
  void set_second(ModelObject *object);

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  // Only the Attribute links: the references enter a save list when they are written.
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const ObjectRefAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
