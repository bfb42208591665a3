#pragma once
// PointEntity: the geometry of a vertex, a position shared by use count among the vertices that
// hold it; lost at its last release.

#include "model/objects/class_type_codes.h"
#include "model/objects/model_class.h"
#include "runtime/values/vector_types.h"

struct Transform;

class PointEntity;

struct PointEntityFields {
  int use_count;
  Point3 position;
};

class PointEntity final : public ModelClass<PointEntity, ModelObject, PointEntityFields> {
  MODEL_CLASS_STATICS(PointEntity, "PointEntity", g_type_code_point_entity);

 public:
  // Use count 0; the position unset until restore, copy or set_position.
  PointEntity();
  explicit PointEntity(const Point3 &at);
  PointEntity(double x, double y, double z);

  void add_use();
  // One use less; the entity is lost when none is left.
  void release();
  void set_position(const Point3 *at);
  // In place; a null transform leaves the position.
  void transform(const Transform *t);

  void debug_print(FILE *stream) const override;
  void collect_references(ObjectList *list) const override;
  void save_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const PointEntity &source);
  void fix_pointers_data(ModelObject **table);
};
