/*
 * Ties a shared spline surface handle to a surface entity and handles two record layouts when
 * saving and restoring. The older layout carries the handle's sense as a separate integer between
 * the base entity's data and the definition, so both directions must test the same version bound
 * and keep the same order.
 */
#include "geometry/entities/spline_surface.h"

#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "runtime/messages/debug_print.h"

int g_type_spline_surface = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SplineSurface);

SplineSurface::SplineSurface() { spline.construct(); }

SplineSurface::SplineSurface(const SplineSurfaceDef *definition) { spline.construct(*definition); }

SplineSurface::~SplineSurface() {
  on_destroy();
  spline.destruct();
}

void SplineSurface::set_definition(const SplineSurfaceDef *definition) {
  // Must precede the assignment, which releases the handle's use of the old implementation; the
  // backup's own use keeps that alive for roll-back.
  backup();
  *spline.get() = *definition;
}

Box3 *SplineSurface::box(Box3 *out, const Loop *) const {
  return spline.get()->box_over(out, static_cast<const ParamBox *>(nullptr), nullptr);
}

void SplineSurface::debug_print(FILE *stream) const {
  SurfaceEntity::debug_print(stream);
  if (stream == nullptr) return;
  std::fprintf(stream, "  spline surface\n");
  spline.get()->debug_print("(null)", stream);
  debug_newline(stream);
}

void SplineSurface::collect_references(ObjectList *list) const {
  SurfaceEntity::collect_references(list);
}

// Records before named definitions keep the handle's sense in the entity's own word.
void SplineSurface::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SurfaceEntity::save_data(saved);
  if (g_save_version < MODEL_FILE_VERSION_NAMED_DEFS) ms_write_int(spline.get()->is_reversed() ? 1 : 0);
  spline.get()->save_fields();
}

void SplineSurface::restore_data() {
  SurfaceEntity::restore_data();
  // Newer records have no such integer, and reading one would shift everything after it; 0 then
  // means no reversal here.
  const int sense = g_restore_version < MODEL_FILE_VERSION_NAMED_DEFS ? ms_read_int() : 0;
  spline.get()->restore_fields();
  // Waits until the fields are restored, because it is the restored definition that has to be
  // turned.
  if (sense != 0) spline.get()->reverse();
}

void SplineSurface::copy_data(ObjectList *index, const SplineSurface &source) {
  SurfaceEntity::copy_data(index, source);
  *spline.get() = *source.spline.get();
}

void SplineSurface::fix_pointers_data(ModelObject **table) { SurfaceEntity::fix_pointers_data(table); }
