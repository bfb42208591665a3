#pragma once
// TorusSurface: the surface entity of a toroidal face, embedding a TorusDef.

#include "geometry/entities/embedding_entity.h"
#include "geometry/surfaces/torus_def.h"
#include "model/topology/surface_entity.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

extern int g_type_torus_surface;

class NamedOption;
class TraceOption;
extern NamedOption opt_torus_box_from_loops;
extern TraceOption trace_torus_surface;

struct TorusSurfaceFields {
  EmbeddedDefinition<TorusDef> torus;
};

class TorusSurface final : public EmbeddingEntity<TorusSurface, SurfaceEntity, TorusSurfaceFields,
                                                  TorusDef, &TorusSurfaceFields::torus> {
  MODEL_CLASS_STATICS(TorusSurface, "TorusSurface", g_type_torus_surface);

 public:
  TorusSurface();
  TorusSurface(const Point3 *centre, const Vector3 *axis, double major, double minor);
  explicit TorusSurface(const TorusDef *definition);

  void set_centre(const Point3 *centre);
  void set_axis(const UnitVector3 *axis);
  void set_major_radius(double radius);
  void set_minor_radius(double radius);

  // With opt_torus_box_from_loops on, the loops' box with the torus's axis extremes that the
  // face holds; off, the cube about the centre that holds the whole torus.
  Box3 *box(Box3 *out, const Loop *first_loop) const override;
  ~TorusSurface() override;

  const TorusDef *torus_definition() const { return torus.get(); }

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const TorusSurface &source);
  void fix_pointers_data(ModelObject **table);
};

KERNEL_EXPORT_END
