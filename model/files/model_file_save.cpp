// The save driver: chooses the encoding, writes the header, walks the objects while their save
// operations append what they reference, and finishes the header or the file.
#include <cstdio>
#include <memory>

#include "model/files/binary_model_stream.h"
#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/shared_def_table.h"
#include "model/files/tagged_model_stream.h"
#include "model/files/text_model_stream.h"
#include "model/objects/object_list.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned TRACE_SUMMARY = 10;
constexpr unsigned TRACE_OBJECTS = 30;

void trace_line(unsigned level, const char *format, const char *text, int value) {
  if (trace_model_files.at(level) && g_debug_file != nullptr) std::fprintf(g_debug_file, format, text, value);
}

}  // namespace

void obj_write_ref(ModelObject *object, ObjectList *save_list) {
  ms_write_reference(object != nullptr ? object_list_add(save_list, object) : -1);
}

int save_object(FILE *file, int text, ModelObject *object) {
  ObjectList roots;
  roots.add(object);
  return save_object_list(file, text, &roots);
}

int save_object_list(FILE *file, int text, ObjectList *roots) {
  std::unique_ptr<ModelStream> stream;
  const char *encoding;
  if (text != 0) {
    stream = std::make_unique<TextModelStream>(file);
    encoding = "text";
  } else if ((g_save_major > 0 && g_save_version < MODEL_FILE_VERSION_ROOT_COUNT) || opt_save_untagged_binary.is_on()) {
    stream = std::make_unique<BinaryModelStream>(file);
    encoding = "binary";
  } else {
    stream = std::make_unique<TaggedFileStream>(file);
    encoding = "tagged";
  }
  trace_line(TRACE_SUMMARY, "model file: saving in the %s encoding at version %d\n", encoding,
             g_save_major > 0 ? g_save_version : MODEL_FILE_VERSION);
  ms_set_current(stream.get());
  write_objects(stream.get(), roots);
  // The stream hands its last bytes to the file when it goes.
  stream.reset();
  // A full disk or a closed pipe must not pass for a saved model.
  if (std::fflush(file) != 0 || std::ferror(file) != 0) raise_error(MSG_STREAM_WRITE_FAILED);
  return 1;
}

int write_objects(ModelStream *stream, ObjectList *roots) {
  ms_set_current(stream);
  if (g_save_major <= 0) set_save_version(MODEL_FILE_MAJOR, MODEL_FILE_MINOR);
  const int version = g_save_version;
  const long start = ms_tell();

  ObjectList save_list;
  if (roots != nullptr) {
    roots->rewind();
    while (ModelObject *root = roots->next()) save_list.add(root);
  }
  const int root_count = save_list.count();
  const bool root_count_at_once = version >= MODEL_FILE_VERSION_ROOT_COUNT;
  ms_write_header(version, 0, root_count_at_once ? root_count : 0, 0);

  int written = 0;
  {
    DefTableScope definitions;
    // The list grows while the records are written: every new reference is saved in its turn.
    for (int i = 0; i < save_list.count(); ++i) {
      ModelObject *object = save_list.get(i);
      if (opt_save_indices.is_on()) ms_write_record_index(i);
      if (trace_model_files.at(TRACE_OBJECTS) && g_debug_file != nullptr) {
        std::fprintf(g_debug_file, "model file: record %d %s\n", i, object->type_name());
      }
      object->save(&save_list);
      ++written;
    }
  }

  if (opt_save_count_in_header.is_on() || version < MODEL_FILE_VERSION_ROOT_COUNT) {
    long end = ms_tell();
    if (start >= 0 && end >= 0 && ms_seek(start) == 0) {
      ms_write_header(version, written, root_count, 0);
      if (ms_seek(end) != 0) raise_error(MSG_STREAM_WRITE_FAILED);
    } else if (version >= MODEL_FILE_VERSION_ROOT_COUNT) {
      // The file cannot be positioned (a pipe): its header keeps count 0, so it ends with the end
      // name instead, which readers of this version expect then.
      ms_write_name(MODEL_FILE_END_NAME);
    } else {
      // Older readers need the count in the header; without it the file could not be read.
      raise_error(MSG_STREAM_WRITE_FAILED);
    }
  } else {
    ms_write_name(MODEL_FILE_END_NAME);
  }
  trace_line(TRACE_SUMMARY, "model file: %s%d objects written\n", "", written);
  return 1;
}
