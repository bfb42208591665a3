#include "model/objects/model_object.h"

#include <cstring>

#include "model/files/model_file.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_log.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/objects/foreign_class_data.h"
#include "model/objects/model_change_count.h"
#include "model/objects/object_list.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_model_object("model_object");

// What model_change_count answers.
static constinit std::uint64_t g_model_change_count = 0;

// Objects of no registered class: records whose whole class chain the registry lacked.
static constinit BlockPool g_model_object_pool(POOL_NAME_MODEL_OBJECT, sizeof(ModelObject));

void *ModelObject::operator new(std::size_t) { return g_model_object_pool.alloc(); }
void ModelObject::operator delete(void *memory) { g_model_object_pool.free(memory); }

std::uint64_t model_change_count() { return g_model_change_count; }

ModelObject::ModelObject(ModelObjectKey) {
  ++g_model_change_count;
  if (g_change_logging_on != 0) new ChangeRecord(nullptr, this);
}

ModelObject::~ModelObject() {
  ++g_model_change_count;
  // Still named by its creation record only when a derived constructor raised (every other way of
  // destroying an object made in a step unlinks it first): the record goes with it, or a roll-back
  // would swap freed memory.
  ChangeRecord *record = change_record;
  if (record != nullptr && record->current == this && record->kind() == CHANGE_CREATED) {
    change_record = nullptr;
    record->current = nullptr;
    ChangeLog *log = change_log_current();
    if (log != nullptr) log->unlink_record(record);
    delete record;
  }
  foreign_data_set(&foreign_data, nullptr);
}

void ModelObject::notify_rollback(int, ModelObject *) {}

ModelObject *ModelObject::make_backup() const {
  ModelObject *copy = new ModelObject(ModelObjectKey());
  copy->copy_fields_for_backup(*this);
  return copy;
}

void ModelObject::destroy(unsigned flags) {
  this->ModelObject::~ModelObject();
  if ((flags & DESTROY_FREE_MEMORY) != 0) g_model_object_pool.free(this);
}

int ModelObject::class_type_code_at(int level) { return level == 0 ? MODEL_OBJECT_TYPE_CODE : -1; }

int ModelObject::type_code(int level) const { return class_type_code_at(level); }

const char *ModelObject::type_name() const { return "ModelObject"; }

int ModelObject::object_size() const { return static_cast<int>(sizeof(ModelObject)); }

void ModelObject::debug_print(FILE *stream) const {
  // Numbered even without a stream, so that counting a graph reaches the attributes printing does.
  const int attribute_number = first_attribute != nullptr ? first_attribute->debug_index(1) : -1;
  if (stream == nullptr) return;
  std::fprintf(stream, "%s ", type_name());
  debug_print_pointer(this, stream);
  std::fprintf(stream, "\n  change record ");
  debug_print_pointer(change_record, stream);
  std::fprintf(stream, "\n  first attribute ");
  if (first_attribute == nullptr) {
    std::fprintf(stream, "none");
  } else {
    std::fprintf(stream, "%s %d", first_attribute->type_name(), attribute_number);
  }
  std::fprintf(stream, "\n  foreign data ");
  debug_print_pointer(foreign_data, stream);
  std::fprintf(stream, "\n");
  ForeignClassData::debug_print(foreign_data, stream);
}

void ModelObject::save(ObjectList *saved) const {
  save_unknown_class_names(1);
  save_data(saved);
  save_unknown_class_data(saved);
}

void ModelObject::collect_references(ObjectList *list) const {
  object_list_add(list, first_attribute);
  ForeignClassData::collect_references(foreign_data, list);
}

ModelObject *ModelObject::copy(ObjectList *index) const {
  ModelObjectHolder<ModelObject> copy(new ModelObject(ModelObjectKey()));
  copy->copy_data(index, *this);
  return copy.release();
}

void ModelObject::fix_pointers(ModelObject **table) { fix_pointers_data(table); }

void ModelObject::lose() {
  // Refused before anything changes, attributes included.
  change_require_open_step();
  // Each attribute's lose unlinks it from this object; one that stays would be lost twice.
  while (first_attribute != nullptr) {
    ModelObject *attribute = first_attribute;
    attribute->lose();
    if (first_attribute == attribute) raise_error(MSG_OBJECT_ALREADY_LOST);
  }
  const bool tracing = trace_model_object.at(30) && g_debug_file != nullptr;
  if (tracing) {
    std::fprintf(g_debug_file, "losing %s ", type_name());
    debug_print_pointer(this, g_debug_file);
  }
  if (g_change_logging_on == 0) {
    destroy(DESTROY_FREE_MEMORY);
  } else {
    if (change_record == nullptr) {
      new ChangeRecord(this, nullptr);
    } else {
      ChangeKind kind = change_record->kind();
      if (kind == CHANGE_DELETED || kind == CHANGE_NONE) {
        if (!trace_model_object.at(30)) raise_error(MSG_OBJECT_ALREADY_LOST);
        if (tracing) std::fprintf(g_debug_file, " already lost in this step\n");
        return;
      }
      // A creation destroys the object here; this is not touched afterwards.
      change_record->make_deletion();
    }
  }
  if (tracing) std::fprintf(g_debug_file, "\n");
}

int ModelObject::debug_index(int add) {
  static DebugList *s_debug_list = nullptr;
  return debug_list_index(&s_debug_list, "ModelObject", this, add);
}

ModelObject *ModelObject::backup() {
  // Counted whether or not the change is logged: the count stands for the writes, not the log.
  ++g_model_change_count;
  if (g_change_logging_on == 0) return nullptr;
  change_require_open_step();
  if (change_record != nullptr) return nullptr;
  ModelObjectHolder<ModelObject> copy;
  {
    // The copy records nothing; logging comes back on whatever make_backup raises.
    struct LoggingOff {
      LoggingOff() { g_change_logging_on = 0; }
      ~LoggingOff() { g_change_logging_on = 1; }
    } logging_off;
    copy.reset(make_backup());
  }
  new ChangeRecord(copy.get(), this);
  return copy.release();
}

void ModelObject::set_first_attribute(ModelObject *attribute) {
  backup();
  first_attribute = attribute;
}

void ModelObject::save_unknown_class_names(int last) const { ForeignClassData::write_names(foreign_data, last); }

void ModelObject::save_data(ObjectList *saved) const { obj_write_ref(first_attribute, saved); }

void ModelObject::save_unknown_class_data(ObjectList *saved) const {
  ForeignClassData::write_data(foreign_data, saved);
  ms_end_record();
}

void ModelObject::restore_data() { first_attribute = model_index_as_ref<ModelObject>(obj_read_ref()); }

void ModelObject::copy_data(ObjectList *index, const ModelObject &source) {
  first_attribute = model_index_as_ref<ModelObject>(object_list_index_of(index, source.first_attribute));
  // The copy's kept references must name the copies, so the kept data is copied, not shared.
  foreign_data_set(&foreign_data, ForeignClassData::copy(source.foreign_data, index));
}

void ModelObject::fix_pointers_data(ModelObject **table) {
  set_first_attribute(restore_ref_to_object(table, model_ref_as_index(first_attribute)));
  ForeignClassData::fix_pointers(foreign_data, table);
}

ModelObject *ModelObject::make_new() {
  ModelObjectHolder<ModelObject> object(new ModelObject(ModelObjectKey()));
  object->restore_data();
  return object.release();
}

void ModelObject::copy_fields_for_backup(const ModelObject &source) {
  change_record = source.change_record;
  first_attribute = source.first_attribute;
  foreign_data_assign(&foreign_data, &source.foreign_data);
}

void foreign_data_assign(ForeignClassData **destination, ForeignClassData *const *source) {
  foreign_data_set(destination, *source);
}

void foreign_data_set(ForeignClassData **destination, ForeignClassData *value) {
  if (*destination == value) return;
  ForeignClassData *old = *destination;
  *destination = value;
  if (value != nullptr) value->retain();
  if (old != nullptr) old->release();
}

void model_object_swap_contents(ModelObject *a, ModelObject *b) {
  ++g_model_change_count;
  // Through a small stack buffer in pieces: roll-back of many records allocates nothing.
  constexpr std::size_t SWAP_PIECE = 256;
  unsigned char piece[SWAP_PIECE];
  auto *bytes_a = reinterpret_cast<unsigned char *>(static_cast<void *>(a));
  auto *bytes_b = reinterpret_cast<unsigned char *>(static_cast<void *>(b));
  std::size_t size = static_cast<std::size_t>(b->object_size());
  for (std::size_t offset = 0; offset < size; offset += SWAP_PIECE) {
    std::size_t length = size - offset < SWAP_PIECE ? size - offset : SWAP_PIECE;
    std::memcpy(piece, bytes_a + offset, length);
    std::memcpy(bytes_a + offset, bytes_b + offset, length);
    std::memcpy(bytes_b + offset, piece, length);
  }
}

ModelObject *restore_ref_to_object(ModelObject **table, int index) {
  // A damaged file may name a record beyond its last one.
  if (index < 0 || restore_table_holds(table, index) == 0) return nullptr;
  return table[index];
}

void model_object_discard(ModelObject *object) {
  ChangeRecord *record = object->change_record;
  if (record != nullptr && record->current == object && record->kind() == CHANGE_CREATED) {
    // Made in the current step: the record goes with the object, as when it is lost.
    record->make_deletion();
  } else {
    object->destroy(DESTROY_FREE_MEMORY);
  }
}
