#pragma once
// IntersectionPointAttribute: the hits found on an edge (or another object) against one entity of
// the other body while a body intersection runs. Every live attribute also stands in
// g_intersection_point_attrs so that flush_all can throw all of them away at once; a roll-back
// that undoes an attribute's creation takes it out, one that undoes its loss puts it back, and its
// hit list survives a roll-back of its other fields. Backups are never in the list and hold no
// hits. The hits are owned, and freed with the attribute, only when the owner is an Edge. A model
// file keeps none of the fields.
#include "model/attributes/system_attribute.h"
#include "model/objects/object_list.h"

class CurveCurveHit;

extern int g_type_intersection_point_attribute;
extern ObjectList g_intersection_point_attrs;

// The range of a restored or copied attribute, which holds no hits.
constexpr double INTERSECTION_POINT_DEFAULT_START = 0.0;
constexpr double INTERSECTION_POINT_DEFAULT_END = 1.0;

struct IntersectionPointAttributeFields {
  ModelObject *partner_object;
  CurveCurveHit *hits;  // linked by next
  double start_param;
  double end_param;
  int owner_is_edge;
  void prepare_backup() { hits = nullptr; }
};

class IntersectionPointAttribute final
    : public ModelClass<IntersectionPointAttribute, SystemAttribute, IntersectionPointAttributeFields> {
  MODEL_CLASS_STATICS(IntersectionPointAttribute, "IntersectionPointAttribute", g_type_intersection_point_attribute);

 public:
  // Restore, copy and backup; restore and copy enter the live list themselves.
  IntersectionPointAttribute();
  IntersectionPointAttribute(ModelObject *owner, ModelObject *partner, CurveCurveHit *first_hit, double start,
                             double end);
  ~IntersectionPointAttribute() override;

  // Loses every live attribute, then empties the list.
  static void flush_all();

  void notify_rollback(int kind, ModelObject *other) override;
  void lose() override;
  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const IntersectionPointAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
