#pragma once
// ChangeLog: the records of one step, oldest first, and the step's outcome.

#include <cstddef>
#include <cstdio>

class ChangeHistory;
class ChangeRecord;

enum ChangeLogState : int {
  LOG_OPEN = 0,           // begun by an operation
  LOG_OPEN_SEPARATE = 1,  // begun as a separate step
  LOG_SUCCEEDED = 2,
  LOG_FAILED = 3,
};

class ChangeLog {
 public:
  // With link set the log becomes the newest of the current history (5004 when there is none).
  explicit ChangeLog(int link);
  // Unlinks the log from its history and destroys its records (a deletion record frees its object).
  ~ChangeLog();
  ChangeLog(const ChangeLog &) = delete;
  ChangeLog &operator=(const ChangeLog &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  void append_record(ChangeRecord *record);
  void unlink_record(ChangeRecord *record);
  // Swaps every record, newest first. When an object's roll-back notice raises, the undo stops
  // before that record and the next undo of the log resumes there.
  void undo();
  // Clears the objects' links to the records; the records stay.
  void commit();
  // Points the objects at the records again.
  void relink();
  void debug_print(FILE *stream) const;

  ChangeRecord *first_record = nullptr;
  ChangeRecord *last_record = nullptr;
  ChangeLog *next = nullptr;  // next older log of the history
  ChangeHistory *history = nullptr;
  int state = LOG_OPEN;
  ChangeRecord *undo_from = nullptr;  // where an interrupted undo resumes; null: the newest record
};
