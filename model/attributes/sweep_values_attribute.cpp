/*
 * Keeps a heap array of doubles on an object and gives each backup and copy an array of its own,
 * so no two of them delete the same one. Both use one duplicating helper. Saving, restoring and
 * pointer fixing add no fields to the parent's, as doubles hold no references.
 */
#include "model/attributes/sweep_values_attribute.h"

#include <cstring>

#include "model/files/model_stream_facade.h"

int g_type_sweep_values_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SweepValuesAttribute);

namespace {

double *sweep_values_duplicate(const double *values, int count) {
  if (values == nullptr || count <= 0) return nullptr;
  double *copy = new double[count];
  std::memcpy(copy, values, sizeof(double) * static_cast<size_t>(count));
  return copy;
}

}  // namespace

// The pointer is replaced without a delete[], because the array it pointed to still belongs to the
// live attribute.
void SweepValuesAttributeFields::prepare_backup() { values = sweep_values_duplicate(values, count); }

SweepValuesAttribute::~SweepValuesAttribute() {
  on_destroy();
  delete[] values;
}

void SweepValuesAttribute::debug_print(FILE *stream) const {
  WorkAttribute::debug_print(stream);
  if (stream != nullptr) std::fprintf(stream, "  values: %d\n", count);
}

void SweepValuesAttribute::collect_references(ObjectList *list) const { WorkAttribute::collect_references(list); }

void SweepValuesAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  WorkAttribute::save_data(saved);
}

void SweepValuesAttribute::restore_data() { WorkAttribute::restore_data(); }

void SweepValuesAttribute::copy_data(ObjectList *index, const SweepValuesAttribute &source) {
  WorkAttribute::copy_data(index, source);
  count = source.count;
  // Any earlier array would not be freed here, so the target must be a newly made attribute.
  values = sweep_values_duplicate(source.values, source.count);
}

void SweepValuesAttribute::fix_pointers_data(ModelObject **table) { WorkAttribute::fix_pointers_data(table); }
