#pragma once
// EllipseCurve: the curve entity of a circular or elliptical edge, embedding an EllipseDef.

#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/embedding_entity.h"
#include "model/topology/curve_entity.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

extern int g_type_ellipse_curve;

struct EllipseCurveFields {
  EmbeddedDefinition<EllipseDef> ellipse;
};

class EllipseCurve final : public EmbeddingEntity<EllipseCurve, CurveEntity, EllipseCurveFields,
                                                  EllipseDef, &EllipseCurveFields::ellipse> {
  MODEL_CLASS_STATICS(EllipseCurve, "EllipseCurve", g_type_ellipse_curve);

 public:
  EllipseCurve();
  // Stored unchanged, with the ellipse's default parameter scale.
  EllipseCurve(const Point3 *centre, const UnitVector3 *normal, const Vector3 *major_axis,
               double ratio);
  explicit EllipseCurve(const EllipseDef *definition);
  ~EllipseCurve() override;

  const EllipseDef *ellipse_definition() const { return ellipse.get(); }

  // Each stores the value unchanged.
  void set_centre(const Point3 *centre);
  void set_normal(const UnitVector3 *normal);
  void set_major_axis(const Vector3 *major_axis);
  void set_radius_ratio(double ratio);

  // The ellipse's box of the arc between the two positions (the whole ellipse when either is
  // missing).
  Box3 *box(Box3 *out, const Point3 *start, const Point3 *end, const Transform *t) const override;

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const EllipseCurve &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
