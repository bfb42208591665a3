/*
 * Keeps a linked list of surface kinds and uses it to turn a kind tag, a code or a name, back into
 * a definition. Nodes link themselves in when constructed and out when destroyed. A null field is
 * written as the null kind's tag alone; reading finds the node for the tag and lets its restore
 * function read the fields that follow. The save and restore versions decide whether a model file
 * carries names or codes.
 */
#include "geometry/surfaces/surface_kind_node.h"

#include <cmath>
#include <cstring>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/definition_fields.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

// Initialised by a constant, so it is null before the first node's constructor runs, whatever
// order the program's units are initialised in.
SurfaceKindNode *g_surface_kind_list = nullptr;
const char *const SURFACE_KIND_NULL_NAME = "no_surface";
SurfaceKindNode g_null_surface_kind_node(SURFACE_KIND_NULL, SURFACE_KIND_NULL_NAME, nullptr,
                                         nullptr);

SurfaceKindNode::SurfaceKindNode(int code_, const char *name_, SurfaceDefTextRestore restore_text_,
                                 SurfaceDefStreamRestore restore_)
    : next(g_surface_kind_list),
      code(code_),
      name(name_),
      restore_text(restore_text_),
      restore(restore_) {
  // next took the old head in the initialiser list, so the newest node comes first and wins a
  // lookup when two share a code or a name.
  g_surface_kind_list = this;
}

void SurfaceKindNode::unregister() {
  // Walks the links rather than the nodes, so removing the head works like removing an inner node.
  for (SurfaceKindNode **link = &g_surface_kind_list; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      return;
    }
  }
}

namespace {

const SurfaceKindNode *node_by_code(int code) {
  for (const SurfaceKindNode *node = g_surface_kind_list; node != nullptr; node = node->next)
    if (node->code == code) return node;
  // No value is returned here: the lookup relies on raise_error not coming back.
  raise_error(MSG_SURFACE_KIND_UNKNOWN);
}

const SurfaceKindNode *node_by_name(const char *name) {
  if (name == nullptr) raise_error(MSG_SURFACE_KIND_UNKNOWN);
  for (const SurfaceKindNode *node = g_surface_kind_list; node != nullptr; node = node->next)
    if (std::strcmp(node->name, name) == 0) return node;
  raise_error(MSG_SURFACE_KIND_UNKNOWN);
}

// Only the null kind answers null; a kind without a reader of the form refuses rather than pass
// for a null field.
SurfaceDef *restore_from_stream(const SurfaceKindNode *node) {
  if (node == &g_null_surface_kind_node) return nullptr;
  if (node->restore == nullptr) raise_error(MSG_STREAM_NO_FORM);
  return node->restore();
}

}  // namespace

SurfaceDef *surface_kind_restore_by_code(int code) {
  return restore_from_stream(node_by_code(code));
}

SurfaceDef *surface_kind_restore_by_name(const char *name) {
  return restore_from_stream(node_by_name(name));
}

SurfaceDef *surface_kind_restore_text_by_name(const char *name, TextReader *reader) {
  const SurfaceKindNode *node = node_by_name(name);
  if (node == &g_null_surface_kind_node) return nullptr;
  if (node->restore_text == nullptr) raise_error(MSG_STREAM_NO_FORM);
  return node->restore_text(reader);
}

TextWriter *surface_def_journal_write(TextWriter *writer, const SurfaceDef *definition) {
  if (definition == nullptr) return text_write_string(writer, SURFACE_KIND_NULL_NAME);
  return definition->journal_write(writer);
}

TextReader *surface_def_restore_text(TextReader *reader, SurfaceDef **out) {
  *out = nullptr;
  // One character more than a name may have: a word that fills it is longer than any name and
  // names no kind, rather than being cut down to one that might.
  char name[SURFACE_KIND_NAME_BUFFER + 1];
  if (!text_read_word(reader, name, sizeof name)->ok()) raise_error(MSG_REPLAY_BAD_INPUT);
  // With the buffer size of 256, a word of 255 characters passes and one of 256 is refused.
  if (std::strlen(name) >= static_cast<size_t>(SURFACE_KIND_NAME_BUFFER))
    raise_error(MSG_SURFACE_KIND_UNKNOWN);
  *out = surface_kind_restore_text_by_name(name, reader);
  return reader;
}

TextWriter *surface_def_journal_write_name(TextWriter *writer, const char *name) {
  return definition_journal_name(writer, name);
}

void surface_def_require_read(TextReader *reader, const double *values, int count) {
  curve_def_require_read(reader, values, count);
}

void surface_def_save_tag(const char *name, int code) {
  // Must switch at the same version as surface_def_restore, which reads a name or a code
  // accordingly; otherwise the tag and what follows it would be misread.
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) {
    ms_write_name(name);
  } else {
    ms_write_int(code);
  }
}

void surface_def_save(const SurfaceDef *definition) {
  if (definition == nullptr) {
    // No fields follow the null tag, and the restore side reads none.
    surface_def_save_tag(SURFACE_KIND_NULL_NAME, SURFACE_KIND_NULL);
    return;
  }
  definition->save();
}

SurfaceDef *surface_def_restore() {
  if (g_restore_version < MODEL_FILE_VERSION_NAMED_DEFS)
    return surface_kind_restore_by_code(ms_read_int());
  char name[SURFACE_KIND_NAME_BUFFER];
  ms_read_name(name, sizeof name);
  return surface_kind_restore_by_name(name);
}

void surface_def_require_finite(const double *values, int count) {
  // Refuses infinities as well as NaN; a count of 0 passes.
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) raise_error(MSG_STREAM_BAD_REAL);
}

void surface_def_require_restored(TextReader *reader, const double *values, int count) {
  if (reader != nullptr) {
    surface_def_require_read(reader, values, count);
  } else {
    surface_def_require_finite(values, count);
  }
}

int surface_def_bad_record_code(const TextReader *reader) {
  return reader != nullptr ? MSG_REPLAY_BAD_INPUT : MSG_STREAM_BAD_REAL;
}
