/*
 * Carries the unregistered part of a file record through restore, copy and save. from_record reads
 * it into tokens, whose references are still indices until fix_pointers replaces them with objects
 * from the table. On saving, write_names comes before write_data, because only write_names checks
 * that the kept values fit the save version.
 */
#include "model/objects/foreign_class_data.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream.h"
#include "model/files/model_stream_facade.h"
#include "model/files/stream_token.h"
#include "model/files/stream_token_list.h"
#include "model/objects/model_object.h"
#include "model/objects/object_list.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned TRACE_FOREIGN_NAMES = 10;

}  // namespace

// By the version numbers in the header, 102 gives 0, 103 gives 1, and 104 or later gives 2.
int kept_data_layout(int version) {
  if (version < MODEL_FILE_VERSION_NAMED_DEFS) return 0;
  return version < MODEL_FILE_VERSION_SHARED_GROUPS ? 1 : 2;
}

ForeignClassData::ForeignClassData(const char *given_names)
    : version(MODEL_FILE_VERSION), tokens(new StreamTokenList) {
  if (given_names != nullptr && given_names[0] != '\0') {
    // The destructor does not run when a constructor throws, so the token list has to be freed
    // here.
    try {
      names = stream_text_copy(given_names, std::strlen(given_names));
    } catch (...) {
      delete tokens;
      throw;
    }
  }
}

ForeignClassData::~ForeignClassData() {
  std::free(names);
  delete tokens;
}

// The count starts at 0, so a record that was never retained falls to -1 and is destroyed as well.
void ForeignClassData::release() {
  --reference_count;
  if (reference_count <= 0) delete this;
}

ForeignClassData *ForeignClassData::from_record(const char *names) {
  if (ms_is_self_describing() == 0) return nullptr;
  auto data = std::make_unique<ForeignClassData>(names);
  // Replaces the kernel's version set by the constructor, since write_names later compares the
  // layout the values were read in.
  data->version = g_restore_version;
  if (data->names != nullptr && trace_model_object.at(TRACE_FOREIGN_NAMES) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "model file: classes %s are not registered; their data is kept\n", data->names);
  }
  // Read before deciding whether anything is worth keeping, because reading also consumes the end
  // of the record. The unique_ptr frees the record if reading throws.
  data->tokens->read();
  if (data->names == nullptr && data->tokens->is_empty() != 0) return nullptr;
  return data.release();
}

void ForeignClassData::write_names(const ForeignClassData *data, int last) {
  if (data == nullptr) return;
  // Only kept values tie a record to a layout, so a record with names alone can be saved in any
  // version. Values read in layout 1 and saved in layout 2 raise the error.
  if (data->tokens->is_empty() == 0 && kept_data_layout(data->version) != kept_data_layout(g_save_version)) {
    raise_error(MSG_STREAM_NO_FORM);
  }
  if (data->names == nullptr) return;
  ms_write_name_part(data->names, last != 0 ? NAME_PART_LAST : NAME_PART_MORE);
}

void ForeignClassData::write_data(const ForeignClassData *data, ObjectList *save_list) {
  if (data != nullptr) data->tokens->save(save_list);
}

void ForeignClassData::collect_references(const ForeignClassData *data, ObjectList *list) {
  if (data == nullptr) return;
  StreamTokenCursor cursor(*data->tokens);
  while (StreamToken *token = cursor.next()) {
    if (token->kind == TOKEN_REFERENCE) object_list_add(list, token->object());
  }
}

ForeignClassData *ForeignClassData::copy(const ForeignClassData *data, ObjectList *list) {
  if (data == nullptr) return nullptr;
  auto copy = std::make_unique<ForeignClassData>(data->names);
  copy->version = data->version;
  // Unlike the source, the copy holds list indices in its reference tokens, so it needs
  // fix_pointers before they can be used as objects.
  copy->tokens->copy_from(*data->tokens, list);
  return copy.release();
}

void ForeignClassData::fix_pointers(ForeignClassData *data, ModelObject **table) {
  if (data == nullptr) return;
  StreamTokenCursor cursor(*data->tokens);
  while (StreamToken *token = cursor.next()) {
    // The pointer takes the place of the index, so this must run once per record: a second run
    // would treat pointers as indices.
    if (token->kind == TOKEN_REFERENCE) token->value.pointer = restore_ref_to_object(table, token->reference_index());
  }
}

void ForeignClassData::debug_print(const ForeignClassData *data, FILE *stream) {
  if (data == nullptr || stream == nullptr) return;
  if (data->names != nullptr) std::fprintf(stream, "  unknown classes %s\n", data->names);
  data->tokens->debug_print("  kept values", stream);
}
