/*
 * Stores one position with a count of the holders that share it. The editing methods call backup
 * before they touch a field, so the logged state is the one from before the change. The count
 * drives the lifetime, since release loses the entity when no use is left. Saving, restoring and
 * copying carry the count only while g_recount_uses is zero.
 */
#include "model/topology/point_entity.h"

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/topology/topology_geometry.h"
#include "runtime/values/transform.h"

MODEL_CLASS_DEFINE(PointEntity);

PointEntity::PointEntity() = default;

PointEntity::PointEntity(const Point3 &at) { position = at; }

PointEntity::PointEntity(double x, double y, double z) { position = Point3(x, y, z); }

void PointEntity::add_use() {
  backup();
  ++use_count;
}

void PointEntity::release() {
  backup();
  --use_count;
  // From 2 the count drops to 1 and the entity stays; from 1 it drops to 0 and the entity is lost.
  if (use_count <= 0) lose();
}

void PointEntity::set_position(const Point3 *at) {
  backup();
  position = *at;
}

void PointEntity::transform(const Transform *t) {
  backup();
  point3_transform_in_place(position, t);
}

void PointEntity::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  if (stream == nullptr) return;
  std::fprintf(stream, "  use count %d\n  position ", use_count);
  point3_debug_print(position, stream);
  std::fprintf(stream, "\n");
}

void PointEntity::collect_references(ObjectList *list) const { ModelObject::collect_references(list); }

void PointEntity::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  ms_write_point(&position);
  if (g_recount_uses == 0) ms_write_int(use_count);
}

void PointEntity::restore_data() {
  ModelObject::restore_data();
  ms_read_point(&position);
  // Reads under the condition save_data writes under; an unmatched read would take the integer
  // that follows in the stream.
  use_count = g_recount_uses == 0 ? ms_read_int() : 0;
}

void PointEntity::copy_data(ObjectList *index, const PointEntity &source) {
  ModelObject::copy_data(index, source);
  position = source.position;
  if (g_recount_uses == 0) use_count = source.use_count;
}

void PointEntity::fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
