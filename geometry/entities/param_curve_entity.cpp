/*
 * Holds a parameter curve in one of two forms, told apart by index: zero means the entity owns its
 * definition, non-zero means it refers to a parameter curve of a curve entity, with a negative
 * sign for reversed. Readers get a copy, which for a reference is fetched from the curve and
 * shifted by the offset. A reference counts as a use of the curve, so code that sets or drops one
 * must keep that count in step.
 */
#include "geometry/entities/param_curve_entity.h"

#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/recount_uses.h"
#include "model/topology/curve_entity.h"
#include "model/topology/topology_refs.h"
#include "runtime/messages/debug_print.h"

int g_type_param_curve_entity = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(ParamCurveEntity);

namespace {

// Files carry the offset of a referring entity from the version that added root counts.
constexpr int PARAM_CURVE_ENTITY_OFFSET_VERSION = MODEL_FILE_VERSION_ROOT_COUNT;

ParamVec2 offset_or_default(const ParamVec2 *offset) {
  return offset != nullptr
             ? *offset
             : ParamVec2(PARAM_CURVE_ENTITY_DEFAULT_OFFSET, PARAM_CURVE_ENTITY_DEFAULT_OFFSET);
}

// Slot 2 reversed becomes -2. A reference needs a non-zero n, because index 0 marks an owned
// definition.
int signed_index(int n, int reversed) { return reversed != 0 ? -n : n; }

}  // namespace

ParamCurveEntity::ParamCurveEntity() {
  own.construct();
  reference_offset = offset_or_default(nullptr);
}

ParamCurveEntity::ParamCurveEntity(const ParamCurveDef *definition) {
  own.construct(*definition);
  reference_offset = offset_or_default(nullptr);
}

ParamCurveEntity::ParamCurveEntity(CurveEntity *referenced, int n, int reversed,
                                   const ParamVec2 *offset) {
  own.construct();
  index = signed_index(n, reversed);
  if (referenced != nullptr) referenced->add_use();
  curve = referenced;
  reference_offset = offset_or_default(offset);
}

ParamCurveEntity::~ParamCurveEntity() {
  on_destroy();
  own.destruct();
}

void ParamCurveEntity::add_use() {
  backup();
  ++use_count;
}

// Dropping the last use loses the entity, and lose() in turn gives back its use of the curve.
void ParamCurveEntity::release() {
  backup();
  if (--use_count == 0) lose();
}

// Where a reference leads to no parameter curve, out becomes an empty definition, while
// transformed_definition returns null in that case.
ParamCurveDef *ParamCurveEntity::definition(ParamCurveDef *out) const {
  if (index == 0) return &out->assign(*own.get());
  std::unique_ptr<ParamCurveDef> referenced(transformed_definition(nullptr, 0));
  return &out->assign(referenced != nullptr ? *referenced : ParamCurveDef());
}

// Works on a fresh copy that the caller must delete, so neither the owned definition nor the
// referenced curve changes. The offset is applied first, then the transform, then the reversal.
ParamCurveDef *ParamCurveEntity::transformed_definition(const Transform *t, int reversed) const {
  std::unique_ptr<ParamCurveDef> effective;
  if (index == 0) {
    effective.reset(new ParamCurveDef(*own.get()));
  } else {
    const CurveDef *referenced = curve != nullptr ? curve->definition() : nullptr;
    if (referenced != nullptr) effective.reset(referenced->param_curve(index));
    // Callers rely on the parameter curve existing; without it they get null.
    if (effective == nullptr) return nullptr;
    effective->shifted(effective.get(), &reference_offset);
  }
  effective->transform(t);
  if (reversed != 0) effective->reverse();
  return effective.release();
}

void ParamCurveEntity::set_definition(const ParamCurveDef *definition) {
  backup();
  index = 0;
  own.get()->assign(*definition);
  // The old curve is released last, once the entity no longer points to it, since the release may
  // be its final one.
  CurveEntity *old = curve;
  curve = nullptr;
  reference_offset = offset_or_default(nullptr);
  if (old != nullptr) old->release();
}

void ParamCurveEntity::set_reference(CurveEntity *new_curve, int n, int reversed,
                                     const ParamVec2 *offset) {
  backup();
  index = signed_index(n, reversed);
  own.get()->assign(ParamCurveDef());
  // The new curve is counted before the old one is released. Setting the same curve again takes
  // its count from 1 to 2 and back to 1, never through zero.
  if (new_curve != nullptr) new_curve->add_use();
  CurveEntity *old = curve;
  curve = new_curve;
  reference_offset = offset_or_default(offset);
  if (old != nullptr) old->release();
}

void ParamCurveEntity::reverse() {
  backup();
  if (index != 0)
    index = -index;
  else
    own.get()->reverse();
}

void ParamCurveEntity::transform(const Transform *t) {
  // A reference has nothing of its own to transform; its definition is read from the curve on each
  // request.
  if (index != 0) return;
  backup();
  own.get()->transform(t);
}

// Shifts of a reference add up: (1, 0) followed by (0, 2) leaves an offset of (1, 2).
void ParamCurveEntity::shift_offset(const ParamVec2 *d) {
  if (index == 0)
    own.get()->shifted(own.get(), d);
  else
    param_vec2_add_in_place(reference_offset, *d);
}

void ParamCurveEntity::lose() {
  // The release logs the curve before its count changes.
  if (index != 0 && curve != nullptr) curve->release();
  ModelObject::lose();
}

void ParamCurveEntity::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  use count %d\n", use_count);
  if (index != 0) {
    if (stream != nullptr) std::fprintf(stream, "  refers to\n");
    // Numbers the curve even without a stream, as every reference of a listing.
    topology_print_ref(stream, "curve", curve, 1);
    if (stream == nullptr) return;
    std::fprintf(stream, "  index %d\n  offset ", index);
    param_vec2_debug_print(reference_offset, stream);
  } else {
    if (stream == nullptr) return;
    std::fprintf(stream, "  owns\n");
    param_curve_ref_debug_print(own.get(), "(null)", stream);
  }
  debug_newline(stream);
}

void ParamCurveEntity::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  if (index != 0) object_list_add(list, curve);
}

void ParamCurveEntity::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  ms_write_int(index);
  if (index == 0) {
    own.get()->save_fields();
  } else {
    obj_write_ref(curve, saved);
    if (g_save_version >= PARAM_CURVE_ENTITY_OFFSET_VERSION) {
      ms_write_double(reference_offset.du);
      ms_write_double(reference_offset.dv);
    }
  }
  // The count is left out when uses are recounted, and restore_data skips it under the same flag.
  if (g_recount_uses == 0) ms_write_int(use_count);
}

void ParamCurveEntity::restore_data() {
  ModelObject::restore_data();
  index = ms_read_int();
  if (index == 0) {
    own.get()->restore_fields();
  } else {
    // Until fix_pointers_data runs, curve holds an index from the file and must not be
    // dereferenced.
    curve = model_index_as_ref<CurveEntity>(obj_read_ref());
    if (g_restore_version >= PARAM_CURVE_ENTITY_OFFSET_VERSION) {
      double read[2] = {ms_read_double(), ms_read_double()};
      surface_def_require_finite(read, 2);
      reference_offset = ParamVec2(read[0], read[1]);
    }
  }
  if (g_recount_uses == 0) use_count = ms_read_int();
}

void ParamCurveEntity::copy_data(ObjectList *list, const ParamCurveEntity &source) {
  ModelObject::copy_data(list, source);
  index = source.index;
  if (index == 0)
    own.get()->assign(*source.own.get());
  else
    curve = topology_index_ref<CurveEntity>(list, source.curve);
  reference_offset = source.reference_offset;
  if (g_recount_uses == 0) use_count = source.use_count;
}

void ParamCurveEntity::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  if (index == 0) return;
  CurveEntity *referenced = topology_fix_ref<CurveEntity>(table, curve);
  // Cleared first because set_reference releases the old curve, and the value here is still an
  // index.
  curve = nullptr;
  if (referenced == nullptr) return;
  if (g_recount_uses != 0) {
    // The index already carries its sign, so reversed is 0; passing 1 would flip it.
    set_reference(referenced, index, 0, &reference_offset);
  } else {
    backup();
    // No use is added here, because the stored counts already include this reference.
    curve = referenced;
  }
}
