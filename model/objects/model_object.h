#pragma once
// ModelObject: the base of every persistent object of a model. It carries the link to its record in
// the current step's change log, the head of its attribute list and the kept data of derived
// classes a model file named but the kernel does not know, and declares the thirteen operations
// that the change log, the model-file drivers, copying and the debug listing rely on. Classes
// derive through ModelClass (model_class.h), which supplies every operation that follows from a
// class's identity and layout.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class ChangeRecord;
class DebugList;
class ForeignClassData;
class ObjectList;
class TraceOption;

extern TraceOption trace_model_object;

// The code ModelObject answers for level 0; registered classes get the codes after it.
constexpr int MODEL_OBJECT_TYPE_CODE = 0;
// What a class's type-code cell holds until its registration writes it.
constexpr int TYPE_CODE_UNREGISTERED = -1;

// What notify_rollback is told about the record being undone or redone.
enum RollbackKind : int {
  ROLLBACK_CREATED = 1,  // made in the step; other is null
  ROLLBACK_CHANGED = 2,  // changed; other is the backup copy
  ROLLBACK_DELETED = 3,  // lost in the step; other is null
};

// destroy flag: give the memory back to the class's pool after the destructor.
constexpr unsigned DESTROY_FREE_MEMORY = 1;

template <class T, class Parent, class Fields>
class ModelClass;

// Only ModelObject itself and ModelClass can make one, so every class derives through ModelClass
// and its layout checks.
class ModelObjectKey {
  ModelObjectKey() = default;
  friend class ModelObject;
  template <class T, class Parent, class Fields>
  friend class ModelClass;
};

class ModelObject {
 public:
  // Derivation depth: 0 for ModelObject, one more for each class below it.
  static constexpr int k_depth = 0;

  // Records the object as created in the current step while change logging is on; raises 5003
  // when no step is open.
  explicit ModelObject(ModelObjectKey);
  ModelObject(const ModelObject &) = delete;
  ModelObject &operator=(const ModelObject &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  // The thirteen operations, in slot order.
  virtual void notify_rollback(int kind, ModelObject *other);
  // A new object of the same class holding a plain copy of every field; made while logging is off.
  virtual ModelObject *make_backup() const;
  // The destructor, then (DESTROY_FREE_MEMORY) the memory back to the class's pool.
  virtual void destroy(unsigned flags);
  virtual ~ModelObject();
  virtual int type_code(int level) const;
  virtual const char *type_name() const;
  // Bytes the change log exchanges between an object and its backup.
  virtual int object_size() const;
  virtual void debug_print(FILE *stream) const;
  virtual void save(ObjectList *saved) const;
  // Adds every object this one refers to.
  virtual void collect_references(ObjectList *list) const;
  // A new object whose reference fields hold the list indices of the referenced objects.
  virtual ModelObject *copy(ObjectList *index) const;
  // Turns the indices left by copy or restore into the objects of table.
  virtual void fix_pointers(ModelObject **table);
  // Deletes the object with change recording.
  virtual void lose();
  // The object's number in its class's debug list, or -1.
  virtual int debug_index(int add);

  // Building blocks every class calls from its own operations.

  // Called by every setter before it writes: the first change of the object in a step makes its
  // backup. Returns the backup made, or null. Raises 5003 while logging is on and no step is open.
  ModelObject *backup();
  void on_destroy() {}
  void set_first_attribute(ModelObject *attribute);
  void save_unknown_class_names(int last) const;
  void save_data(ObjectList *saved) const;
  void save_unknown_class_data(ObjectList *saved) const;
  void restore_data();
  void copy_data(ObjectList *index, const ModelObject &source);
  void fix_pointers_data(ModelObject **table);

  // type_code of the class itself, answered without an object.
  static int class_type_code_at(int level);
  // The restore callback of objects of no registered class.
  static ModelObject *make_new();

  // Written only by the change log.
  ChangeRecord *change_record = nullptr;
  // Head of the object's attribute list (an Attribute), or null.
  ModelObject *first_attribute = nullptr;
  // Reference-counted; null unless restored from a record of unknown derived classes.
  ForeignClassData *foreign_data = nullptr;

 protected:
  // The base part of make_backup: the change record as it is, the first attribute, and the foreign
  // data by counted assignment.
  void copy_fields_for_backup(const ModelObject &source);
};

// Reference-counted assignment: when the value differs, release the old one, store the new one and
// take a reference to it.
void foreign_data_assign(ForeignClassData **destination, ForeignClassData *const *source);
void foreign_data_set(ForeignClassData **destination, ForeignClassData *value);

// Exchanges the contents of two objects of one class (an object and its backup) byte by byte over
// their object_size: the change log's undo and redo. Sound because every class keeps its data in
// a trivially copyable fields struct, which ModelClass checks at compile time.
void model_object_swap_contents(ModelObject *a, ModelObject *b);

// Destroys an object that an error stranded before anyone held it. One made in the current step
// takes its creation record with it, so that no record is left pointing at freed memory.
void model_object_discard(ModelObject *object);

// Destroys a model object (model_object_discard) when an error unwinds past it.
struct ModelObjectDestroyer {
  void operator()(ModelObject *object) const { model_object_discard(object); }
};
template <class T>
using ModelObjectHolder = std::unique_ptr<T, ModelObjectDestroyer>;

// Between copy or restore and fix_pointers, a reference field holds the referenced object's list
// index (-1 for none) in place of its address.
template <class T>
T *model_index_as_ref(int index) {
  return reinterpret_cast<T *>(static_cast<std::intptr_t>(index));
}
inline int model_ref_as_index(const void *reference) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(reference));
}
// The object a stored index names in table; null for a negative index, and for one beyond the
// table the restore or copy driver has entered (restore_table_enter, model_file.h).
ModelObject *restore_ref_to_object(ModelObject **table, int index);

// The numbering of one class's debug list (the list made on first use when add is set).
int debug_list_index(DebugList **cell, const char *class_name, ModelObject *object, int add);

KERNEL_EXPORT_END
