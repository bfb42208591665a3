#include "model/objects/change_savepoint.h"

#include <unordered_map>
#include <vector>

#include "model/objects/change_log.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/objects/model_object.h"

namespace {

// A lost object stays linked to the record that holds it, so that losing it again is refused; only
// live objects are unlinked.
bool holds_live_object(const ChangeRecord *record) {
  const ChangeKind kind = record->kind();
  return kind == CHANGE_CREATED || kind == CHANGE_CHANGED;
}

// The records after the mark, oldest first.
std::vector<ChangeRecord *> records_after(const ChangeSavepoint &savepoint) {
  std::vector<ChangeRecord *> records;
  ChangeRecord *first = savepoint.mark != nullptr ? savepoint.mark->next : savepoint.log->first_record;
  for (ChangeRecord *record = first; record != nullptr; record = record->next) records.push_back(record);
  return records;
}

// The savepoint's log is still the newest: a separate step opened after the mark and left open
// would have replaced it.
bool still_current(const ChangeSavepoint &savepoint) {
  return savepoint.log != nullptr && savepoint.log == change_log_current();
}

}  // namespace

ChangeSavepoint change_savepoint_begin() {
  ChangeSavepoint savepoint;
  ChangeLog *log = change_log_current();
  if (log == nullptr || change_logging_on() == 0 || change_step_depth() == 0) return savepoint;
  savepoint.log = log;
  savepoint.mark = log->last_record;
  for (ChangeRecord *record = log->last_record; record != nullptr; record = record->previous)
    if (holds_live_object(record) && record->current->change_record == record) record->current->change_record = nullptr;
  return savepoint;
}

void change_savepoint_roll_back(ChangeSavepoint *savepoint) {
  if (!still_current(*savepoint)) return;
  const std::vector<ChangeRecord *> records = records_after(*savepoint);
  change_guard_enter();
  // As a whole log's roll-back: every record swapped, newest first, before any is destroyed (a
  // record now of kind deleted frees its object).
  for (auto it = records.rbegin(); it != records.rend(); ++it) (*it)->swap();
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    savepoint->log->unlink_record(*it);
    delete *it;
  }
  savepoint->log->relink();
  change_guard_leave();
  *savepoint = ChangeSavepoint{};
}

void change_savepoint_keep(ChangeSavepoint *savepoint) {
  if (!still_current(*savepoint)) return;
  ChangeLog *log = savepoint->log;
  std::unordered_map<ModelObject *, ChangeRecord *> enclosing;
  for (ChangeRecord *record = savepoint->mark; record != nullptr; record = record->previous)
    if (holds_live_object(record)) enclosing.emplace(record->current, record);
  const std::vector<ChangeRecord *> records = records_after(*savepoint);
  change_guard_enter();
  for (ChangeRecord *record : records) {
    const ChangeKind kind = record->kind();
    ModelObject *object = kind == CHANGE_DELETED ? record->backup : record->current;
    const auto found = enclosing.find(object);
    if (found == enclosing.end() || (kind != CHANGE_CHANGED && kind != CHANGE_DELETED)) continue;
    ChangeRecord *older = found->second;
    log->unlink_record(record);
    if (kind == CHANGE_CHANGED) {
      // The backup from the mark's time goes with the record; the older backup stays.
      record->current = nullptr;
      delete record;
      object->change_record = older;
    } else {
      // Lost after the mark: lost now through its older record, as if it had been linked to it.
      record->backup = nullptr;
      delete record;
      object->change_record = older;
      older->make_deletion();
    }
  }
  log->relink();
  change_guard_leave();
  *savepoint = ChangeSavepoint{};
}
