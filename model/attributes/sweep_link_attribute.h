#pragma once
// SweepLinkAttribute: four references the sweep with a draft angle keeps per object, in a fixed
// order set by the constructor. A model file keeps none of them.
#include "model/attributes/work_attribute.h"

extern int g_type_sweep_link_attribute;

constexpr int SWEEP_LINK_COUNT = 4;

struct SweepLinkAttributeFields {
  ModelObject *links[SWEEP_LINK_COUNT];
};

class SweepLinkAttribute final : public ModelClass<SweepLinkAttribute, WorkAttribute, SweepLinkAttributeFields> {
  MODEL_CLASS_STATICS(SweepLinkAttribute, "SweepLinkAttribute", g_type_sweep_link_attribute);

 public:
  SweepLinkAttribute() = default;
  SweepLinkAttribute(ModelObject *owner, ModelObject *link0, ModelObject *link1, ModelObject *link2,
                     ModelObject *link3);

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  // The references as they are: a copy works alongside its source.
  void copy_data(ObjectList *index, const SweepLinkAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
