/*
 * Supplies the base behaviour of curve entities: a logged use count, and geometry operations that
 * do nothing or answer null until a kind overrides them. add_use and release back the entity up
 * before they change the count, and release loses it on the step from 1 to 0. The count is saved,
 * restored and copied only while g_recount_uses is 0.
 */
#include "model/topology/curve_entity.h"

#include "model/files/model_stream_facade.h"
#include "model/files/recount_uses.h"
#include "model/objects/object_backup_checked.h"
#include "runtime/messages/debug_print.h"

int g_type_curve_entity = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(CurveEntity);

CurveEntity::~CurveEntity() { on_destroy(); }

const CurveDef *CurveEntity::definition() const { return nullptr; }

CurveDef *CurveEntity::definition_for_update() { return nullptr; }

CurveDef *CurveEntity::transformed_definition(const Transform *, int) const { return nullptr; }

void CurveEntity::transform(const Transform *) {}

Box3 *CurveEntity::box(Box3 *out, const Point3 *start, const Point3 *end, const Transform *t) const {
  // One missing end gives the empty box, not a box around the other end.
  if (start == nullptr || end == nullptr) return &(*out = Box3());
  Point3 a, b;
  *out = Box3(point3_transform(a, *start, t), point3_transform(b, *end, t));
  return out;
}

void CurveEntity::add_use() {
  object_backup_checked(this);
  ++use_count;
}

void CurveEntity::release() {
  object_backup_checked(this);
  if (--use_count == 0) lose();
}

void CurveEntity::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  use count %d\n", use_count);
}

void CurveEntity::collect_references(ObjectList *list) const { ModelObject::collect_references(list); }

// The use count travels only while the holders do not rebuild it.
void CurveEntity::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  if (g_recount_uses == 0) ms_write_int(use_count);
}

void CurveEntity::restore_data() {
  ModelObject::restore_data();
  // The flag must have the value it had when the data was written, or the reads after this one are
  // off by one int. With recounting on, holders add their uses again, as Edge::fix_pointers_data
  // does through set_curve.
  if (g_recount_uses == 0) use_count = ms_read_int();
}

void CurveEntity::copy_data(ObjectList *index, const CurveEntity &source) {
  ModelObject::copy_data(index, source);
  if (g_recount_uses == 0) use_count = source.use_count;
}

void CurveEntity::fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
