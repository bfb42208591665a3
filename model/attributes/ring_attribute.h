#pragma once
// RingAttribute: ties together the copies of one intersection edge in the bodies it is imprinted
// on. The twins form a ring through ring_next; each holds and owns a chain of half-edges linked by
// their partner links. Meaningful only inside one boolean operation: a model file keeps none of it.

#include "model/attributes/system_attribute.h"

class HalfEdge;

extern int g_type_ring_attribute;

class RingAttribute;

struct RingAttributeFields {
  ModelObject *entity_a;
  int flag_a;
  ModelObject *entity_b;
  int flag_b;
  HalfEdge *half_edges;     // owned chain through HalfEdge::partner
  RingAttribute *ring_next;  // null for an attribute alone
};

class RingAttribute final : public ModelClass<RingAttribute, SystemAttribute, RingAttributeFields> {
  MODEL_CLASS_STATICS(RingAttribute, "RingAttribute", g_type_ring_attribute);

 public:
  RingAttribute();
  // With other: the sides swapped against other's, and in other's ring right after it (logged).
  RingAttribute(ModelObject *owner, RingAttribute *other);

  void set_side_a(ModelObject *entity, int flag);
  void set_side_b(ModelObject *entity, int flag);
  void set_half_edges(HalfEdge *chain);

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  // Loses the half-edge chain, leaves the twins' ring (logged), then the attribute lose.
  void lose() override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const RingAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
