#pragma once
// DataAttribute: carries the list of shell relations the body intersection hands to the boolean
// stage. Meaningful only inside one boolean operation: a model file keeps none of it.

#include "model/attributes/system_attribute.h"
#include "model/topology/shell_relation.h"

extern int g_type_data_attribute;

struct DataAttributeFields {
  ShellRelation *relations;  // owned heap list; a backup owns a copy
  void prepare_backup();
};

class DataAttribute final : public ModelClass<DataAttribute, SystemAttribute, DataAttributeFields> {
  MODEL_CLASS_STATICS(DataAttribute, "DataAttribute", g_type_data_attribute);

 public:
  DataAttribute();
  // Takes over the list (heap records made with new); owner may be null.
  DataAttribute(ModelObject *owner, ShellRelation *list);
  ~DataAttribute() override;

  // In every record: relation 1 and 2 exchanged where flag is set, 3 and 4 exchanged always.
  void swap_relations();

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const DataAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
