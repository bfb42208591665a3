/*
 * Gives surface entities their defaults, a null definition and a transform that does nothing, and
 * keeps the use count that decides when an entity is given up.
 */
#include "geometry/surface_entity.h"

#include "runtime/debug_print.h"

int g_type_surface_entity = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SurfaceEntity);

SurfaceEntity::~SurfaceEntity() { on_destroy(); }

const SurfaceDef *SurfaceEntity::definition() const { return nullptr; }

SurfaceDef *SurfaceEntity::definition_for_update() { return nullptr; }

SurfaceDef *SurfaceEntity::transformed_definition(const Transform *, int) const { return nullptr; }

void SurfaceEntity::transform(const Transform *) {}

// With no first loop there is nothing to measure, so the result is a default Box3.
Box3 *SurfaceEntity::box(Box3 *out, const Loop *first_loop) const {
  if (first_loop == nullptr) return &(*out = Box3());
  return surface_loop_chain_box(out, first_loop);
}

// backup() has to come before the count changes, or it would see the new value.
void SurfaceEntity::add_use() {
  backup();
  ++use_count;
}

// Balances one add_use(); the call that brings the count to exactly zero runs lose().
void SurfaceEntity::release() {
  backup();
  if (--use_count == 0) lose();
}

void SurfaceEntity::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  use count %d\n", use_count);
}

void SurfaceEntity::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
}

// The use count joins the saved record with the model-file streams.
void SurfaceEntity::save_data(ObjectList *saved) const { ModelObject::save_data(saved); }
void SurfaceEntity::restore_data() { ModelObject::restore_data(); }

void SurfaceEntity::copy_data(ObjectList *index, const SurfaceEntity &source) {
  ModelObject::copy_data(index, source);
  // The copy takes over the source's count instead of starting from zero.
  use_count = source.use_count;
}

void SurfaceEntity::fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
