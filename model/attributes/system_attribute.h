#pragma once
// SystemAttribute: the family of the attributes the kernel attaches to model objects itself; a
// lookup of a kernel attribute names it at derivation level 2.

#include "model/attributes/attribute.h"

extern int g_type_system_attribute;

struct SystemAttributeFields {};

class SystemAttribute : public ModelClass<SystemAttribute, Attribute, SystemAttributeFields> {
  MODEL_CLASS_STATICS(SystemAttribute, "SystemAttribute", g_type_system_attribute);

 public:
  SystemAttribute() = default;
  explicit SystemAttribute(ModelObject *owner) { link_at_head(owner); }

  int debug_index(int add) override { return attribute_debug_index(add); }

  // Its name as a part that more parts follow, then the Attribute record.
  void save_data(ObjectList *saved) const;
};
