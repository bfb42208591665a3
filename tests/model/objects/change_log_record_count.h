#pragma once
// The number of records a change log holds, for tests of what a change writes.

#include "model/objects/change_log.h"
#include "model/objects/change_record.h"

inline int record_count(const ChangeLog *log) {
  int count = 0;
  for (ChangeRecord *record = log->first_record; record != nullptr; record = record->next) ++count;
  return count;
}
