#pragma once
// SweepFrameAttribute: the sweep's per-edge cache: frame vectors, two fitted spline curves and a
// side surface prepared once. The curves and the surface are owned; backups and copies hold none
// of them, so no owned object is shared. The sweep fills an empty curve through the setters and
// takes the surface by reading it and clearing the field. A model file keeps none of the fields.
#include "model/attributes/work_attribute.h"
#include "runtime/values/vector_types.h"

struct SplineCurveData;
class SurfaceDef;

extern int g_type_sweep_frame_attribute;

struct SweepFrameAttributeFields {
  Vector3 tangent;  // the unit tangent at the start of the profile half-edge carrying it
  Vector3 first_vector;
  Vector3 second_vector;
  SplineCurveData *curve_b;
  SplineCurveData *curve_a;
  SurfaceDef *surface_def;
  void prepare_backup() {
    curve_b = nullptr;
    curve_a = nullptr;
    surface_def = nullptr;
  }
};

class SweepFrameAttribute final : public ModelClass<SweepFrameAttribute, WorkAttribute, SweepFrameAttributeFields> {
  MODEL_CLASS_STATICS(SweepFrameAttribute, "SweepFrameAttribute", g_type_sweep_frame_attribute);

 public:
  SweepFrameAttribute();
  // Copies the vectors (null: the zero vector) and takes over the three pointers.
  SweepFrameAttribute(ModelObject *owner, const Vector3 *tangent_vector, const Vector3 *first, const Vector3 *second,
                      SplineCurveData *curve_a_data, SplineCurveData *curve_b_data, SurfaceDef *surface);
  ~SweepFrameAttribute() override;

  // Plain stores: no backup, and a previous curve is not released.
  void set_tangent(const Vector3 *v) { tangent = *v; }
  void set_curve_a(SplineCurveData *curve) { curve_a = curve; }
  void set_curve_b(SplineCurveData *curve) { curve_b = curve; }

  int debug_index(int add) override { return attribute_debug_index(add); }
  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const SweepFrameAttribute &source);
  void fix_pointers_data(ModelObject **table);
};
