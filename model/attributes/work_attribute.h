#pragma once
// WorkAttribute: the family of attributes the sweep and some modelling operations hang on the
// objects they work on, to keep working state between the steps of one operation; looked up by
// g_type_work_attribute at level 2 and the subclass's code at level 3.
#include "model/attributes/attribute.h"

extern int g_type_work_attribute;

struct WorkAttributeFields {};

class WorkAttribute : public ModelClass<WorkAttribute, Attribute, WorkAttributeFields> {
  MODEL_CLASS_STATICS(WorkAttribute, "WorkAttribute", g_type_work_attribute);

 public:
  WorkAttribute() = default;
  explicit WorkAttribute(ModelObject *owner) { link_at_head(owner); }

  int debug_index(int add) override { return attribute_debug_index(add); }
  // Its name as a part that more parts follow, then the Attribute record.
  void save_data(ObjectList *saved) const;
};
