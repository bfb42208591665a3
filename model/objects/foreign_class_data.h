#pragma once
// ForeignClassData: the names and field values of derived classes that a model file named but the
// kernel does not register, kept on the object of the first known class (or on a plain ModelObject
// when no class of the chain is known) so that saving writes the record back as it was read.
// Shared by reference count between an object and its backups. Every operation accepts a null
// record and then does nothing (or gives null).

#include <cstdio>

class ModelObject;
class ObjectList;
class StreamTokenList;

// The layout kept values take in a file of version: references unmarked in text before 103,
// definitions by name without a group at 103, definitions in groups from 104. Within one layout the
// token writers give each value the form of the save version.
int kept_data_layout(int version);

class ForeignClassData {
 public:
  // names: the unresolved leading parts of the class chain joined by '-', or null; copied.
  explicit ForeignClassData(const char *names);
  ~ForeignClassData();
  ForeignClassData(const ForeignClassData &) = delete;
  ForeignClassData &operator=(const ForeignClassData &) = delete;

  void retain() { ++reference_count; }
  // Destroys the record when the count drops to 0 or below.
  void release();

  // Called by the restore driver for every record after the registered fields were read. Null when
  // the current stream is not self-describing (nothing is read), or when the record holds neither
  // names nor further values; otherwise a record holding the rest of the record as tokens, which
  // consumes its end.
  static ForeignClassData *from_record(const char *names);

  // The kept names as name parts, the last marked last when last is set (a plain ModelObject, whose
  // kept names are its whole chain). Raises 14006 before writing anything when kept values are in
  // another layout than the save version's (kept_data_layout): they would not read back.
  static void write_names(const ForeignClassData *data, int last);
  // The kept values (references with their new indices, groups through the definition writer).
  static void write_data(const ForeignClassData *data, ObjectList *save_list);
  // Adds the object of every reference token to list.
  static void collect_references(const ForeignClassData *data, ObjectList *list);
  // A new record with the same names and a copy of the tokens, references as indices in list.
  static ForeignClassData *copy(const ForeignClassData *data, ObjectList *list);
  // Every reference token's index becomes the object of table.
  static void fix_pointers(ForeignClassData *data, ModelObject **table);
  static void debug_print(const ForeignClassData *data, FILE *stream);

  int reference_count = 0;
  // The version of the file the values were read from; the kernel's own for a record made in
  // memory.
  int version;
  char *names = nullptr;
  StreamTokenList *tokens;  // owned, never null
};
