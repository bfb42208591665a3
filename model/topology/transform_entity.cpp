/*
 * Holds one transform as a model object and carries it through logging, printing, saving and
 * copying. The placement is a plain value with no links to other objects, so collecting references
 * and fixing pointers are left wholly to the base class.
 */
#include "model/topology/transform_entity.h"

#include "model/files/model_stream_facade.h"
#include "model/files/model_stream_values.h"
#include "runtime/messages/debug_print.h"


MODEL_CLASS_DEFINE(TransformEntity);

TransformEntity::TransformEntity() { placement = Transform(); }

TransformEntity::TransformEntity(const Transform *t) { placement = Transform::copy_of(t); }

TransformEntity::~TransformEntity() { on_destroy(); }

void TransformEntity::set_transform(const Transform *t) {
  backup();
  placement = Transform::copy_of(t);
}

// The held transform is both an input and the place of the result, so it is copied first;
// otherwise the composition could read values it had already overwritten.
void TransformEntity::compose(const Transform *t) {
  const Transform held = placement;
  transform_compose(placement, &held, t);
}

void TransformEntity::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  // The base call comes before this test, so it runs even without a stream.
  if (stream == nullptr) return;
  std::fprintf(stream, "  transform\n");
  placement.debug_print("(null)", stream);
  debug_newline(stream);
}

void TransformEntity::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
}

void TransformEntity::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  ms_write_transform(&placement);
}

// Reads the base data and then the transform, the order in which save_data writes them after the
// class name.
void TransformEntity::restore_data() {
  ModelObject::restore_data();
  ms_read_transform(&placement);
}

void TransformEntity::copy_data(ObjectList *index, const TransformEntity &source) {
  ModelObject::copy_data(index, source);
  placement = source.placement;
}

void TransformEntity::fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
