#pragma once
// IntersectionCurveAttribute: the surface intersection curves found for its owner face against
// one face of the other body while a body intersection runs; a face carries at most one per
// partner face. The records are owned and freed with the attribute; backups hold none. A model
// file keeps none of the fields.
#include "model/attributes/system_attribute.h"

class Face;
struct SurfaceIntersection;

extern int g_type_intersection_curve_attribute;

struct IntersectionCurveAttributeFields {
  Face *partner_object;
  SurfaceIntersection *curves;  // owned list
  void prepare_backup() { curves = nullptr; }
};

class IntersectionCurveAttribute final
    : public ModelClass<IntersectionCurveAttribute, SystemAttribute, IntersectionCurveAttributeFields> {
  MODEL_CLASS_STATICS(IntersectionCurveAttribute, "IntersectionCurveAttribute", g_type_intersection_curve_attribute);

 public:
  IntersectionCurveAttribute() = default;
  IntersectionCurveAttribute(Face *owner, Face *partner, SurfaceIntersection *first_curve);
  ~IntersectionCurveAttribute() override;

  // Undoing a change keeps the current curves: the backup holds none, and they would be lost.
  void notify_rollback(int kind, ModelObject *other) override;

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const IntersectionCurveAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
