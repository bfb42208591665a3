#pragma once
// TransformEntity: the placement of a body, the model object that holds one Transform. The body's
// geometry lives in the body's frame and the transform maps it into the world. Owned by its body,
// not use-counted.

#include <cstdio>

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "runtime/values/transform.h"

struct TransformEntityFields {
  Transform placement;
};

class TransformEntity final
    : public ModelClass<TransformEntity, ModelObject, TransformEntityFields> {
  MODEL_CLASS_STATICS(TransformEntity, "TransformEntity", g_type_code_transform_entity);

 public:
  // The identity.
  TransformEntity();
  // A copy of t; the identity for null.
  explicit TransformEntity(const Transform *t);
  ~TransformEntity() override;

  const Transform *transform() const { return &placement; }
  // Logged: the held transform becomes a copy of t (the identity for null).
  void set_transform(const Transform *t);
  // The held transform followed by t. Not logged: callers back an entity that belongs to a model
  // up first.
  void compose(const Transform *t);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const TransformEntity &source);
  void fix_pointers_data(ModelObject **table);
};
