#pragma once
// ForeignClassData: the names and field values of derived classes that a model file named but the
// kernel does not register, kept on the object of the first known class so that saving writes the
// record back as it was read. Shared by reference count between an object and its backups and
// copies. The name and token parts are filled by the model-file reader.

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

  int reference_count = 0;
  char *names = nullptr;
};
