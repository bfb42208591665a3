/*
 * Gives every kind of surface a shared use count, its file and copy handling, and default answers
 * for the geometry operations. The base holds no definition, so its definition queries answer null
 * and its transform does nothing until a kind overrides them. Count changes are backed up first,
 * and the last release loses the entity.
 */
#include "model/topology/surface_entity.h"

#include "model/files/model_stream_facade.h"
#include "model/files/recount_uses.h"
#include "runtime/messages/debug_print.h"

int g_type_surface_entity = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SurfaceEntity);

SurfaceEntity::~SurfaceEntity() { on_destroy(); }

const SurfaceDef *SurfaceEntity::definition() const { return nullptr; }

SurfaceDef *SurfaceEntity::definition_for_update() { return nullptr; }

SurfaceDef *SurfaceEntity::transformed_definition(const Transform *, int) const { return nullptr; }

void SurfaceEntity::transform(const Transform *) {}

Box3 *SurfaceEntity::box(Box3 *out, const Loop *first_loop) const {
  // Without loops nothing bounds the face, so out is reset to the empty box; the result is always
  // out itself.
  if (first_loop == nullptr) return &(*out = Box3());
  return surface_loop_chain_box(out, first_loop);
}

void SurfaceEntity::add_use() {
  backup();
  ++use_count;
}

void SurfaceEntity::release() {
  backup();
  // The test follows the decrement: 2 becomes 1 and the entity stays, 1 becomes 0 and it is lost.
  if (--use_count == 0) lose();
}

void SurfaceEntity::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  use count %d\n", use_count);
}

void SurfaceEntity::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
}

// The use count travels only while the holders do not rebuild it.
void SurfaceEntity::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  if (g_recount_uses == 0) ms_write_int(use_count);
}

void SurfaceEntity::restore_data() {
  ModelObject::restore_data();
  // When the holders rebuild the count, the stream has no integer here and use_count is left as it
  // was.
  if (g_recount_uses == 0) use_count = ms_read_int();
}

void SurfaceEntity::copy_data(ObjectList *index, const SurfaceEntity &source) {
  ModelObject::copy_data(index, source);
  if (g_recount_uses == 0) use_count = source.use_count;
}

void SurfaceEntity::fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
