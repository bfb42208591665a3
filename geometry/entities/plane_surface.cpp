/*
 * Keeps a plane definition inside a surface entity's own storage and gives it logged edits,
 * printing, saving and copying. The constructors build the definition in place and the destructor
 * ends it by hand. Saving, restoring and copying each handle the base entity's part first and the
 * plane second, so the write and read orders agree.
 */
#include "geometry/entities/plane_surface.h"

#include "geometry/curves/definition_fields.h"
#include "model/files/model_stream_facade.h"


MODEL_CLASS_DEFINE(PlaneSurface);

PlaneSurface::PlaneSurface() { plane.construct(); }

PlaneSurface::PlaneSurface(const Point3 *root, const UnitVector3 *normal) {
  const Vector3 n = *normal;
  plane.construct(root, &n);
}

PlaneSurface::PlaneSurface(const PlaneDef *definition) { plane.construct(*definition); }

void PlaneSurface::set_root_point(const Point3 *root) {
  // The backup comes before the write, so that it holds the old root for roll-back; set_normal
  // keeps the same order.
  backup();
  plane.get()->root = *root;
}

void PlaneSurface::set_normal(const UnitVector3 *normal) {
  backup();
  plane.get()->normal = *normal;
}

PlaneSurface::~PlaneSurface() {
  // on_destroy runs while the embedded definition still exists; destruct then ends it.
  on_destroy();
  plane.destruct();
}

void PlaneSurface::debug_print(FILE *stream) const {
  SurfaceEntity::debug_print(stream);
  if (stream == nullptr) return;
  std::fprintf(stream, "  plane\n");
  definition_debug_point(stream, ENTITY_FIELD_LABEL, "root", plane.get()->root);
  definition_debug_vector(stream, ENTITY_FIELD_LABEL, "normal", plane.get()->normal);
}

void PlaneSurface::collect_references(ObjectList *list) const {
  SurfaceEntity::collect_references(list);
}

// The definition's fields without its kind tag: the class already tells the kind.
void PlaneSurface::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SurfaceEntity::save_data(saved);
  plane.get()->save_fields();
}

void PlaneSurface::restore_data() {
  SurfaceEntity::restore_data();
  plane.get()->restore_fields();
}

void PlaneSurface::copy_data(ObjectList *index, const PlaneSurface &source) {
  SurfaceEntity::copy_data(index, source);
  *plane.get() = *source.plane.get();
}

void PlaneSurface::fix_pointers_data(ModelObject **table) {
  SurfaceEntity::fix_pointers_data(table);
}
