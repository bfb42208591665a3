/*
 * Wraps a Transform as a model object. The print, copy and reference steps each run the
 * ModelObject step first. The placement is held by value and names no other objects, so collecting
 * and fixing references add nothing to the base step.
 */
#include "geometry/transform_entity.h"

#include "runtime/debug_print.h"

int g_type_transform_entity = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(TransformEntity);

TransformEntity::TransformEntity() { placement = Transform(); }

TransformEntity::TransformEntity(const Transform *t) { placement = Transform::copy_of(t); }

TransformEntity::~TransformEntity() { on_destroy(); }

void TransformEntity::set_transform(const Transform *t) {
  // Runs before the assignment, while placement still holds the old value.
  backup();
  placement = Transform::copy_of(t);
}

void TransformEntity::compose(const Transform *t) {
  // transform_compose writes its result into placement, so the old value is read from a separate
  // copy.
  const Transform held = placement;
  transform_compose(placement, &held, t);
}

void TransformEntity::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  if (stream == nullptr) return;
  std::fprintf(stream, "  transform\n");
  placement.debug_print("(null)", stream);
  debug_newline(stream);
}

void TransformEntity::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
}

// The transform joins the saved record with the model-file streams.
void TransformEntity::save_data(ObjectList *saved) const { ModelObject::save_data(saved); }
void TransformEntity::restore_data() { ModelObject::restore_data(); }

void TransformEntity::copy_data(ObjectList *index, const TransformEntity &source) {
  ModelObject::copy_data(index, source);
  placement = source.placement;
}

void TransformEntity::fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
