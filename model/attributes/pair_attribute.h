#pragma once
// PairAttribute: pairs a half-edge with the entity of the other body it lies against, and with the
// PairAttribute of its counterpart. Meaningful only inside one boolean operation: a model file
// keeps only the relation.

#include "model/attributes/system_attribute.h"

extern int g_type_pair_attribute;

class PairAttribute;

// The mode the constructor resolves by whether a second entity is given.
constexpr int PAIR_MODE_BY_OTHER_ENTITY = 3;
constexpr int PAIR_MODE_WITH_OTHER_ENTITY = 1;
constexpr int PAIR_MODE_WITHOUT_OTHER_ENTITY = 2;

struct PairAttributeFields {
  ModelObject *entity;        // the entity of the other body the owner is paired with
  int relation;               // a ShellRelationCode of the owner against entity
  int mode;                   // 0 to 3
  ModelObject *other_entity;  // a second entity
  PairAttribute *partner;     // the attribute paired with this one
};

class PairAttribute final : public ModelClass<PairAttribute, SystemAttribute, PairAttributeFields> {
  MODEL_CLASS_STATICS(PairAttribute, "PairAttribute", g_type_pair_attribute);

 public:
  // Restore and copy: no entities, mode 2.
  PairAttribute();
  // Mode 3 becomes 1 with an other_entity and 2 without.
  PairAttribute(ModelObject *owner, ModelObject *entity, int relation, ModelObject *other_entity, int mode);
  // entity, relation, other_entity and mode of source; no partner.
  PairAttribute(ModelObject *owner, const PairAttribute *source);

  void set_entity(ModelObject *new_entity);
  void set_relation(int new_relation);
  void set_mode(int new_mode);
  void set_other_entity(ModelObject *new_other_entity);
  void set_partner(PairAttribute *new_partner);

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const PairAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
