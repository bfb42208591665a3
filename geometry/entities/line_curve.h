#pragma once
// LineCurve: the curve entity of a straight edge, embedding a LineDef.

#include "geometry/curves/line_def.h"
#include "geometry/entities/embedding_entity.h"
#include "model/topology/curve_entity.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

extern int g_type_line_curve;

// The parameter scale of a line made from a root point and a direction.
constexpr double LINE_CURVE_DEFAULT_SCALE = 1.0;

struct LineCurveFields {
  EmbeddedDefinition<LineDef> line;
};

class LineCurve final : public EmbeddingEntity<LineCurve, CurveEntity, LineCurveFields,
                                               LineDef, &LineCurveFields::line> {
  MODEL_CLASS_STATICS(LineCurve, "LineCurve", g_type_line_curve);

 public:
  LineCurve();
  // Stored unchanged (callers pass a unit direction), with the default parameter scale.
  LineCurve(const Point3 *root, const UnitVector3 *direction);
  explicit LineCurve(const LineDef *definition);
  ~LineCurve() override;

  const LineDef *line_definition() const { return line.get(); }

  void set_root_point(const Point3 *root);
  // Direction v normalised (the null direction when v is shorter than g_direction_tolerance),
  // parameter scale |v|.
  void set_direction(const Vector3 *v);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const LineCurve &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
