/*
 * Declares an entity that adds setters and model data routines to a definition stored by value.
 * The template base supplies definition(), transform() and the other shared operations through the
 * member pointer given to it. Changes made by the setters, transform() or definition_for_update()
 * are preceded by a backup.
 */
#pragma once
// EndDataCurve: the curve entity of an edge known only at its ends, embedding an EndDataCurveDef.

#include "geometry/curves/end_data_curve_def.h"
#include "geometry/entities/embedding_entity.h"
#include "model/topology/curve_entity.h"

extern int g_type_end_data_curve;

// Raw bytes only: creating this struct does not create the definition, which is why every
// constructor of the entity calls construct().
struct EndDataCurveFields {
  EmbeddedDefinition<EndDataCurveDef> end_data;
};

class EndDataCurve final : public EmbeddingEntity<EndDataCurve, CurveEntity, EndDataCurveFields,
                                                  EndDataCurveDef, &EndDataCurveFields::end_data> {
  MODEL_CLASS_STATICS(EndDataCurve, "EndDataCurve", g_type_end_data_curve);

 public:
  EndDataCurve();
  // Stored unchanged.
  EndDataCurve(const Point3 *start_point, const UnitVector3 *start_tangent,
               const Vector3 *start_curvature, const Point3 *end_point,
               const UnitVector3 *end_tangent, const Vector3 *end_curvature);
  explicit EndDataCurve(const EndDataCurveDef *definition);
  ~EndDataCurve() override;

  // Points into the entity's own storage, so it is valid only while the entity lives and must not
  // be deleted.
  const EndDataCurveDef *end_data_definition() const { return end_data.get(); }

  // Each stores the value unchanged.
  void set_start_point(const Point3 *p);
  void set_start_tangent(const UnitVector3 *u);
  void set_start_curvature(const Vector3 *v);
  void set_end_point(const Point3 *p);
  void set_end_tangent(const UnitVector3 *u);
  void set_end_curvature(const Vector3 *v);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const EndDataCurve &source);
  void fix_pointers_data(ModelObject **table);
};
