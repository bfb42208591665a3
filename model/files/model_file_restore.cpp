// The restore driver: recognises the encoding, reads every record into a table by record number,
// resolves each class-name chain, keeps what no registered class reads, and finally turns the
// stored record numbers into pointers. Every count and index the file gives is checked against the
// file's size and the table before it sizes anything.
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/files/binary_model_stream.h"
#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/restore_hooks.h"
#include "model/files/shared_def_table.h"
#include "model/files/tagged_model_stream.h"
#include "model/files/text_model_stream.h"
#include "model/objects/class_info.h"
#include "model/objects/class_name_chain.h"
#include "model/objects/foreign_class_data.h"
#include "model/objects/object_list.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"

RestoreFixupHook g_restore_old_version_hook = nullptr;
RestoreFixupHook g_restore_check_hook = nullptr;

namespace {

constexpr unsigned TRACE_TABLE = 20;
constexpr unsigned TRACE_OBJECTS = 30;

ModelObject **g_fixup_table = nullptr;
int g_fixup_count = 0;

class MadeObjects;
// The objects of the restore under way, for restore_take_object.
MadeObjects *g_made_objects = nullptr;

// Owns the objects made while a file is read, those of the records and those their restore code
// makes beside them: an error discards them all, so the model that was in memory before the
// restore is all that remains, whether the step is later rolled back or committed.
class MadeObjects {
 public:
  MadeObjects() : outer_(g_made_objects) { g_made_objects = this; }
  ~MadeObjects() {
    g_made_objects = outer_;
    if (!kept_) {
      for (auto it = beside.rbegin(); it != beside.rend(); ++it) model_object_discard(*it);
      for (auto it = objects.rbegin(); it != objects.rend(); ++it) model_object_discard(*it);
    }
  }
  MadeObjects(const MadeObjects &) = delete;
  MadeObjects &operator=(const MadeObjects &) = delete;
  void take(ModelObject *object) { take_into(objects, object); }
  void take_beside(ModelObject *object) { take_into(beside, object); }
  void keep() { kept_ = true; }
  // The records' objects, whose references the fix-up pass turns into pointers.
  std::vector<ModelObject *> objects;
  // Made by the records' restore code; their owners fix their references.
  std::vector<ModelObject *> beside;

 private:
  // The object is held while the list makes room, so a failure to grow frees it too.
  static void take_into(std::vector<ModelObject *> &list, ModelObject *object) {
    ModelObjectHolder<ModelObject> held(object);
    if (list.size() == list.capacity()) list.reserve(2 * list.size() + 64);
    list.push_back(held.release());
  }

  MadeObjects *outer_;
  bool kept_ = false;
};

// Gives the caller's list back as it was unless the restore succeeds: a root appended before a
// later append failed would name an object the failure discards.
class AppendedRoots {
 public:
  explicit AppendedRoots(ObjectList *roots) : roots_(roots), count_(object_list_count(roots)) {}
  ~AppendedRoots() {
    if (!kept_ && roots_ != nullptr) roots_->truncate(count_);
  }
  AppendedRoots(const AppendedRoots &) = delete;
  AppendedRoots &operator=(const AppendedRoots &) = delete;
  void keep() { kept_ = true; }

 private:
  ObjectList *roots_;
  int count_;
  bool kept_ = false;
};

class FixupScope {
 public:
  FixupScope(ModelObject **table, int count) { restore_table_enter(table, count); }
  ~FixupScope() { restore_table_leave(); }
};

void trace_record(int index, const char *names) {
  if (trace_model_files.at(TRACE_OBJECTS) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "model file: record %d class chain %s\n", index, names);
  }
}

}  // namespace

void restore_table_enter(ModelObject **table, int count) {
  g_fixup_table = table;
  g_fixup_count = count;
}

void restore_table_leave() {
  g_fixup_table = nullptr;
  g_fixup_count = 0;
}

int restore_table_holds(ModelObject **table, int index) {
  if (table != g_fixup_table || table == nullptr) return 1;
  return index < g_fixup_count ? 1 : 0;
}

int obj_read_ref() { return ms_read_reference(); }

void restore_take_object(ModelObject *object) {
  if (g_made_objects != nullptr) g_made_objects->take_beside(object);
}

ModelObject *restore_object(FILE *file, int text) {
  ObjectList roots;
  if (restore_object_list(file, text, &roots) == 0) return nullptr;
  if (roots.count() > 1) raise_warning(MSG_MODEL_FILE_SEVERAL_ROOTS);
  return roots.get(0);
}

int restore_object_list(FILE *file, int text, ObjectList *roots) {
  if (text != 0) {
    TextModelStream stream(file);
    return read_objects(&stream, roots);
  }
  const long start = std::ftell(file);
  {
    TaggedFileStream tagged(file);
    if (read_objects(&tagged, roots) != 0) return 1;
  }
  // The tagged attempt may have read a header before it gave up: the binary one starts afresh.
  if (start < 0 || std::fseek(file, start, SEEK_SET) != 0) return 0;
  BinaryModelStream binary(file);
  return read_objects(&binary, roots);
}

int read_objects(ModelStream *stream, ObjectList *roots) {
  ms_set_current(stream);
  int version = 0;
  int object_count = 0;
  int root_count = 0;
  int reserved = 0;
  if (ms_read_header(&version, &object_count, &root_count, &reserved) == 0) return 0;
  g_restore_version = version;
  if (trace_model_files.at(TRACE_OBJECTS) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "model file: version %d, %d objects, %d roots\n", version, object_count, root_count);
  }
  const bool count_known = object_count > 0;
  if (!count_known && version < MODEL_FILE_VERSION_ROOT_COUNT) return 0;
  if (root_count < 0) raise_error(MSG_MODEL_FILE_BAD_HEADER);
  if (root_count == 0) root_count = 1;
  if (version < MODEL_FILE_VERSION) raise_warning(MSG_MODEL_FILE_OLDER_VERSION);
  if (version > MODEL_FILE_VERSION) raise_error(MSG_MODEL_FILE_NEWER_VERSION);
  g_restore_major = version / 100;
  g_restore_minor = version % 100;

  // Every record takes at least one byte, so a count beyond the bytes left is a damaged header.
  const long remaining = stream->bytes_remaining();
  if (count_known && remaining >= 0 && object_count > remaining) raise_error(MSG_MODEL_FILE_BAD_COUNT);

  std::vector<ModelObject *> table;
  // Sized from a count checked against the file; where the file cannot tell its size the table
  // grows with the records that come.
  std::size_t start_size = count_known ? static_cast<std::size_t>(object_count) : MODEL_FILE_TABLE_START;
  if (count_known && remaining < 0 && start_size > MODEL_FILE_TABLE_START) start_size = MODEL_FILE_TABLE_START;
  table.assign(start_size, nullptr);

  MadeObjects made;
  std::vector<ModelObject *> taken_roots;
  std::vector<ModelObject *> replaced;
  DefTableScope definitions;
  char names[MODEL_FILE_NAME_BUFFER];
  int record_count = count_known ? object_count : 0;
  int highest = -1;
  int i = 0;
  // Each pass reads at least a name, so the loop ends with the file.
  for (int read = 0;; ++read, ++i) {
    if (count_known && read >= object_count) break;
    int index = ms_read_record_index();
    if (index >= 0) i = index;
    if (count_known && i >= object_count) break;
    if (!count_known) {
      // A writer numbers records without gaps; an index far beyond what the file can still hold
      // is damage, and must not size the table.
      long left = stream->bytes_remaining();
      long limit = left >= 0 ? static_cast<long>(read) + left : static_cast<long>(highest) + 1;
      if (i > limit) raise_error(MSG_MODEL_FILE_BAD_INDEX);
    }
    while (static_cast<std::size_t>(i) >= table.size()) {
      std::size_t grown = table.size() * 2;
      if (count_known && grown > static_cast<std::size_t>(object_count)) grown = static_cast<std::size_t>(object_count);
      table.resize(grown, nullptr);
      if (trace_model_files.at(TRACE_TABLE) && g_debug_file != nullptr) {
        std::fprintf(g_debug_file, "model file: restore table grows to %zu entries\n", grown);
      }
    }
    ms_read_name(names, MODEL_FILE_NAME_BUFFER);
    if (!count_known && std::strcmp(names, MODEL_FILE_END_NAME) == 0) {
      record_count = i;
      break;
    }
    // Only a record that is really read again replaces its object: the end name may carry the
    // index of a record already read.
    if (i <= highest && table[static_cast<std::size_t>(i)] != nullptr) {
      std::fprintf(stderr, "model file: record %d is read a second time; the later one is kept\n", i);
      replaced.push_back(table[static_cast<std::size_t>(i)]);
    }
    trace_record(i, names);
    ClassInfo *info = class_resolve_name_chain(names);
    int code = 0;
    ModelObject *object;
    if (info != nullptr && info->make_new != nullptr) {
      object = info->make_new();
      if (names[0] != '\0') code = MSG_MODEL_FILE_PARTLY_KNOWN_CLASS;
    } else {
      object = ModelObject::make_new();
      code = MSG_MODEL_FILE_UNKNOWN_CLASS;
    }
    made.take(object);
    foreign_data_set(&object->foreign_data, ForeignClassData::from_record(names[0] != '\0' ? names : nullptr));
    if (code != 0) {
      if (ms_is_self_describing() == 0) raise_error(code);
      raise_warning(code);
    }
    table[static_cast<std::size_t>(i)] = object;
    if (i > highest) highest = i;
    if (static_cast<int>(taken_roots.size()) < root_count) taken_roots.push_back(object);
  }
  if (!count_known) {
    if (record_count < highest + 1) record_count = highest + 1;
  }
  def_table_reset();

  // Records read twice leave their first object unreachable; it goes unless it is a root.
  for (ModelObject *old : replaced) {
    bool is_root = false;
    for (ModelObject *root : taken_roots) is_root = is_root || root == old;
    if (is_root) continue;
    std::erase(made.objects, old);
    model_object_discard(old);
  }

  ModelObject **entries = table.data();
  {
    FixupScope fixup(entries, record_count);
    for (ModelObject *object : made.objects) {
      if (trace_model_files.at(TRACE_OBJECTS) && g_debug_file != nullptr) {
        std::fprintf(g_debug_file, "model file: fixing the references of %s\n", object->type_name());
      }
      object->fix_pointers(entries);
    }
    if (version < MODEL_FILE_VERSION && g_restore_old_version_hook != nullptr) {
      g_restore_old_version_hook(entries, record_count);
    }
    if (g_restore_check_hook != nullptr) g_restore_check_hook(entries, record_count);
  }
  AppendedRoots appended(roots);
  for (ModelObject *root : taken_roots) object_list_add(roots, root);
  appended.keep();
  made.keep();
  return 1;
}
