#pragma once
// SplineSurface: the surface entity of a face on a spline or procedural surface, embedding a
// SplineSurfaceDef handle. The handle shares its implementation with every other handle on it.

#include "geometry/entities/embedding_entity.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/spline_surface_impl.h"
#include "model/topology/surface_entity.h"

extern int g_type_spline_surface;

struct SplineSurfaceFields {
  EmbeddedDefinition<SplineSurfaceDef> spline;
  // The backup's bytes name the same implementation, so it holds a use of its own: whichever of
  // the object and its backup survives the exchange of roll-back, each releases its own.
  void prepare_backup() { shared_def_retain(spline.get()->implementation()); }
};

class SplineSurface final
    : public EmbeddingEntity<SplineSurface, SurfaceEntity, SplineSurfaceFields, SplineSurfaceDef,
                             &SplineSurfaceFields::spline> {
  MODEL_CLASS_STATICS(SplineSurface, "SplineSurface", g_type_spline_surface);

 public:
  // A handle without implementation.
  SplineSurface();
  // Shares the definition's implementation.
  explicit SplineSurface(const SplineSurfaceDef *definition);
  ~SplineSurface() override;

  const SplineSurfaceDef *spline_definition() const { return spline.get(); }

  // Logged handle assignment: the new implementation is shared, the old one released.
  void set_definition(const SplineSurfaceDef *definition);

  // The box of the whole surface, whatever the loops.
  Box3 *box(Box3 *out, const Loop *first_loop) const override;

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const SplineSurface &source);
  void fix_pointers_data(ModelObject **table);
};
