#pragma once
// SweepValuesAttribute: the parameter values the sweep with a draft angle keeps on an object; the
// sweep fills count and values directly after construction. The array is owned; a model file
// keeps neither.
#include "model/attributes/work_attribute.h"

extern int g_type_sweep_values_attribute;

struct SweepValuesAttributeFields {
  int count;
  double *values;  // heap array of count values, null when there are none
  // A backup owns its own copy of the values.
  void prepare_backup();
};

class SweepValuesAttribute final : public ModelClass<SweepValuesAttribute, WorkAttribute, SweepValuesAttributeFields> {
  MODEL_CLASS_STATICS(SweepValuesAttribute, "SweepValuesAttribute", g_type_sweep_values_attribute);

 public:
  SweepValuesAttribute() = default;
  explicit SweepValuesAttribute(ModelObject *owner) { link_at_head(owner); }
  ~SweepValuesAttribute() override;

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const SweepValuesAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
