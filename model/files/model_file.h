#pragma once
// Saving, restoring and copying graphs of model objects. A file holds a header (version, object
// count, root count, reserved), one record per object (class-name chain from the most derived class
// to the base, then the fields, references written as record numbers) and, where the count is not
// in the header, a closing end name. Restoring makes every object, then turns the stored record
// numbers back into pointers in one final pass.
//
// How a class saves and restores its fields (the pattern of model_class.h):
//   save_data(saved):  ms_write_name (or ms_write_name_more below another class) of the class name,
//                      the parent's save_data, then each field: obj_write_ref (object, saved) for a
//                      reference, ms_write_int / ms_write_double / ms_write_point / ms_write_logical
//                      for values, def_write_shared for a shared definition.
//   restore_data():    the parent's restore_data, then the fields in the same order: a reference
//                      as model_index_as_ref<T> (obj_read_ref ()), values straight into the fields.
//   fix_pointers_data: the parent's, then each reference through restore_ref_checked<T> (table,
//                      model_ref_as_index (field)), which refuses a record of another class.

#include <cstdio>

#include "model/objects/model_object.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

class ClassInfo;
class ModelStream;
class NamedOption;
class ObjectList;
class TraceOption;

extern TraceOption trace_model_files;
// Each record preceded by its record index (the text encoding only).
extern NamedOption opt_save_indices;
// From version 105: on, the object count is rewritten into the header; off, the end name ends the
// file instead.
extern NamedOption opt_save_count_in_header;
// A non-text save writes the binary encoding; off (from version 105) the tagged encoding.
extern NamedOption opt_save_untagged_binary;

// Ends a file whose header carries no object count; no class bears this name.
inline constexpr const char *MODEL_FILE_END_NAME = "EndOfModelFile";
// Buffer for a record's class-name chain.
inline constexpr int MODEL_FILE_NAME_BUFFER = 200;
// The restore table's first size when the header carries no count.
inline constexpr int MODEL_FILE_TABLE_START = 512;

// Saves object and everything it references; returns 1.
int save_object(FILE *file, int text, ModelObject *object);
// Saves the roots and everything they reference into file (opened by the caller: text mode for
// text, binary otherwise), choosing the encoding by the save version and the options; returns 1.
// 14009 when the file cannot be written or its header cannot be rewritten.
int save_object_list(FILE *file, int text, ObjectList *roots);
// Writes header, records and end through stream; returns 1.
int write_objects(ModelStream *stream, ObjectList *roots);

// The first root of the file, or null when no header was found; warning 28011 for several roots.
ModelObject *restore_object(FILE *file, int text);
// Recognises the encoding (tagged first, then binary; text when asked), reads the file and
// appends its roots to roots. 1 on success, 0 when no encoding's header was found. An error
// leaves roots and every object that existed before unchanged, and the objects read so far gone.
int restore_object_list(FILE *file, int text, ObjectList *roots);
// Reads one file through stream; 0 when its header is not there.
int read_objects(ModelStream *stream, ObjectList *roots);
// Hands an object that a class's restore code makes beside its own (a level that older files
// lack) to the restore under way, which frees it with the records' objects when the restore fails.
// Outside a restore the caller keeps it.
void restore_take_object(ModelObject *object);

// Deep copy of object and everything it references; the copy of object. Its steps:
// collect_object_closure, copy_listed_objects, fix_copied_pointers.
ModelObject *copy_object_graph(ModelObject *object);
// copies[i] becomes the copy of the list's i-th object, its references held as list indices.
void copy_listed_objects(ObjectList *list, ModelObject **copies);
// Turns the list indices every copy holds into the matching entries of copies.
void fix_copied_pointers(ModelObject **copies, int count);

// Writes the object's record number, adding it to the save list so the save walk reaches it; -1
// for null. Every class's save code writes its references through this.
void obj_write_ref(ModelObject *object, ObjectList *save_list);
// The record number of a reference; stored in the pointer field until the fix-up.
int obj_read_ref();

// The table of the fix-up pass and its extent: restore_ref_to_object gives null for an index at or
// beyond it. Set by the drivers while they fix pointers.
void restore_table_enter(ModelObject **table, int count);
void restore_table_leave();
// 1 when the table is the one entered and index lies within it (or the table is another one).
int restore_table_holds(ModelObject **table, int index);

// restore_ref_to_object, refusing (28007) an object that is not of class T: a damaged file must not
// make a loop point at a vertex.
template <class T>
T *restore_ref_checked(ModelObject **table, int index) {
  ModelObject *object = restore_ref_to_object(table, index);
  if (object != nullptr && object->type_code(T::k_depth) != *T::s_type_code) raise_error(MSG_MODEL_FILE_BAD_INDEX);
  return static_cast<T *>(object);
}
