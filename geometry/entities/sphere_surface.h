#pragma once
// SphereSurface: the surface entity of a spherical face, embedding a SphereDef.

#include "geometry/entities/embedding_entity.h"
#include "geometry/surfaces/sphere_def.h"
#include "model/topology/surface_entity.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

extern int g_type_sphere_surface;

class NamedOption;
extern NamedOption opt_sphere_box_from_loops;

struct SphereSurfaceFields {
  EmbeddedDefinition<SphereDef> sphere;
};

class SphereSurface final
    : public EmbeddingEntity<SphereSurface, SurfaceEntity, SphereSurfaceFields, SphereDef,
                             &SphereSurfaceFields::sphere> {
  MODEL_CLASS_STATICS(SphereSurface, "SphereSurface", g_type_sphere_surface);

 public:
  SphereSurface();
  SphereSurface(const Point3 *centre, double radius);
  explicit SphereSurface(const SphereDef *definition);

  void set_centre(const Point3 *centre);
  void set_radius(double radius);

  // The box of the six axis extremes of the sphere, kept where the face holds them; the loops
  // take part only while opt_sphere_box_from_loops is on.
  Box3 *box(Box3 *out, const Loop *first_loop) const override;
  ~SphereSurface() override;

  const SphereDef *sphere_definition() const { return sphere.get(); }

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const SphereSurface &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
