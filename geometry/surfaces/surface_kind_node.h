#pragma once
// The registry of surface kinds: every kind registers one SurfaceKindNode with its code, its name
// and its two restore functions, so that a definition field of any kind (or none) can be written
// with its kind tag and read back. The null kind stands for a null field.

#include <memory>

#include "geometry/surfaces/surface_def.h"

class TextReader;
class TextWriter;

// A new heap definition of the kind read from journal text / from the current model stream.
using SurfaceDefTextRestore = SurfaceDef *(*)(TextReader *reader);
using SurfaceDefStreamRestore = SurfaceDef *(*)();

// Static, one per kind, linked at the head of g_surface_kind_list at load and unlinked at unload.
class SurfaceKindNode {
 public:
  SurfaceKindNode(int code, const char *name, SurfaceDefTextRestore restore_text,
                  SurfaceDefStreamRestore restore);
  ~SurfaceKindNode() { unregister(); }
  SurfaceKindNode(const SurfaceKindNode &) = delete;
  SurfaceKindNode &operator=(const SurfaceKindNode &) = delete;

  // Unlinks the node; a node not in the list leaves it unchanged.
  void unregister();

  SurfaceKindNode *next = nullptr;
  int code;
  const char *name;
  SurfaceDefTextRestore restore_text;
  SurfaceDefStreamRestore restore;
};

extern SurfaceKindNode *g_surface_kind_list;
extern SurfaceKindNode g_null_surface_kind_node;

// The null kind's code and name: a null definition field.
constexpr int SURFACE_KIND_NULL = 0;
extern const char *const SURFACE_KIND_NULL_NAME;
// Kind names are read into buffers of this size (at most one less character and the terminator).
constexpr int SURFACE_KIND_NAME_BUFFER = 256;

// The restore function of the first node with that code or name (byte for byte): a new heap
// definition, or null for the null kind. Raise MSG_SURFACE_KIND_UNKNOWN when no node matches or
// the name is null.
SurfaceDef *surface_kind_restore_by_code(int code);
SurfaceDef *surface_kind_restore_by_name(const char *name);
SurfaceDef *surface_kind_restore_text_by_name(const char *name, TextReader *reader);

// A definition field in journal form: the definition's journal_write, or the null kind's name.
TextWriter *surface_def_journal_write(TextWriter *writer, const SurfaceDef *definition);
// Reads a kind name word and the definition of that kind; *out is null for the null kind. A word
// longer than SURFACE_KIND_NAME_BUFFER - 1 characters names no kind: MSG_SURFACE_KIND_UNKNOWN.
TextReader *surface_def_restore_text(TextReader *reader, SurfaceDef **out);

// A definition field in a model file: the definition's save (kind tag and fields), or the null
// kind's tag (its name from version 103, its code before).
void surface_def_save(const SurfaceDef *definition);
// A new heap definition read from the current model stream (its tag by g_restore_version), or
// null for the null kind.
SurfaceDef *surface_def_restore();
// The kind tag of a saved definition: the name (as the last part of a name) from save version 103,
// else the code.
void surface_def_save_tag(const char *name, int code);
// MSG_STREAM_BAD_REAL unless each of the count values read from a model stream is finite.
void surface_def_require_finite(const double *values, int count);

// The journal forms' helpers shared by the kinds: the kind name and a separator; and the refusal
// of a reader that failed or a value that is not finite (MSG_REPLAY_BAD_INPUT).
TextWriter *surface_def_journal_write_name(TextWriter *writer, const char *name);
void surface_def_require_read(TextReader *reader, const double *values, int count);

// The checks both restore forms of a kind share, told apart by reader: the journal reader the
// fields came from, or null for the current model stream. surface_def_require_restored refuses as
// surface_def_require_read or surface_def_require_finite would; surface_def_bad_record_code is the
// code of a malformed record in that form (MSG_REPLAY_BAD_INPUT, MSG_STREAM_BAD_REAL).
void surface_def_require_restored(TextReader *reader, const double *values, int count);
int surface_def_bad_record_code(const TextReader *reader);

// The stream restore function of a kind whose fields are read by its restore_fields.
template <class Definition>
SurfaceDef *surface_def_restore_fields_of() {
  std::unique_ptr<Definition> definition(new Definition);
  definition->restore_fields();
  return definition.release();
}
