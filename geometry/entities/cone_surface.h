#pragma once
// ConeSurface: the surface entity of a conical or cylindrical face, embedding a ConeDef.

#include "geometry/entities/embedding_entity.h"
#include "geometry/surfaces/cone_def.h"
#include "model/topology/surface_entity.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

extern int g_type_cone_surface;

// Both shape values of a cone built from a pair too short to normalise: a unit pair at 45 degrees.
constexpr double CONE_SURFACE_SHORT_SHAPE = 0.70710678118654752440;

struct ConeSurfaceFields {
  EmbeddedDefinition<ConeDef> cone;
};

class ConeSurface final : public EmbeddingEntity<ConeSurface, SurfaceEntity, ConeSurfaceFields,
                                                 ConeDef, &ConeSurfaceFields::cone> {
  MODEL_CLASS_STATICS(ConeSurface, "ConeSurface", g_type_cone_surface);

 public:
  ConeSurface();
  // The shape values made a unit pair (CONE_SURFACE_SHORT_SHAPE in both when their pair is
  // shorter than g_direction_tolerance).
  ConeSurface(const Point3 *centre, const UnitVector3 *normal, const Vector3 *major_axis,
              double ratio, double first_shape, double second_shape);
  // A copy, values unchanged.
  explicit ConeSurface(const ConeDef *definition);

  void set_centre(const Point3 *centre);
  void set_normal(const UnitVector3 *normal);
  void set_major_axis(const Vector3 *major_axis);
  void set_radius_ratio(double ratio);
  // Neither shape setter normalises.
  void set_first_shape_value(double value);
  void set_second_shape_value(double value);
  ~ConeSurface() override;

  const ConeDef *cone_definition() const { return cone.get(); }

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const ConeSurface &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
