#pragma once
// ChangeRecord: one object's entry in a step's change log. Its kind follows from which of its two
// objects are set; while it is alive, its objects' change_record fields point at it.

#include <cstddef>
#include <cstdio>

class ModelObject;

enum ChangeKind : int {
  CHANGE_NONE = 0,
  CHANGE_CREATED = 1,  // current only: made in the step
  CHANGE_CHANGED = 2,  // both: backup is the copy made before the first change
  CHANGE_DELETED = 3,  // backup only: the lost object itself, still in memory
};

class ChangeRecord {
 public:
  // Appends the record to the current log and points both objects at it; raises 5003 when no
  // step is open.
  ChangeRecord(ModelObject *backup, ModelObject *current);
  // Unlinks the record from its neighbours, destroys the backup and clears the current object's
  // link to it.
  ~ChangeRecord();
  ChangeRecord(const ChangeRecord &) = delete;
  ChangeRecord &operator=(const ChangeRecord &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  ChangeKind kind() const;
  // The object is lost in the step that recorded it: a creation vanishes with the object, a change
  // becomes a deletion of the object holding its contents from before the step.
  void make_deletion();
  // Undoes or redoes the record; the object concerned is told first.
  void swap();
  void debug_print(FILE *stream) const;

  ChangeRecord *next = nullptr;
  ChangeRecord *previous = nullptr;
  ModelObject *backup = nullptr;
  ModelObject *current = nullptr;
};
