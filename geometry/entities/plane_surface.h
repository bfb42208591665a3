#pragma once
// PlaneSurface: the surface entity of a planar face, embedding a PlaneDef.

#include "geometry/entities/embedding_entity.h"
#include "geometry/surfaces/plane_def.h"
#include "model/objects/class_type_codes.h"
#include "model/topology/surface_entity.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct PlaneSurfaceFields {
  EmbeddedDefinition<PlaneDef> plane;
};

class PlaneSurface final : public EmbeddingEntity<PlaneSurface, SurfaceEntity, PlaneSurfaceFields,
                                                  PlaneDef, &PlaneSurfaceFields::plane> {
  MODEL_CLASS_STATICS(PlaneSurface, "PlaneSurface", g_type_code_plane_surface);

 public:
  PlaneSurface();
  // A PlaneDef of the two; its u direction from the normal.
  PlaneSurface(const Point3 *root, const UnitVector3 *normal);
  explicit PlaneSurface(const PlaneDef *definition);

  void set_root_point(const Point3 *root);
  // The u direction is not changed.
  void set_normal(const UnitVector3 *normal);
  ~PlaneSurface() override;

  const PlaneDef *plane_definition() const { return plane.get(); }

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const PlaneSurface &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
