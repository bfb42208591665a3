#include "model/objects/change_history.h"

#include "model/objects/change_log.h"
#include "model/objects/change_record.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

static constinit BlockPool g_change_history_pool("change history", sizeof(ChangeHistory));

void *ChangeHistory::operator new(std::size_t) { return g_change_history_pool.alloc(); }
void ChangeHistory::operator delete(void *memory) { g_change_history_pool.free(memory); }

ChangeHistory::~ChangeHistory() {
  // A record's current object belongs to the model, not to the record: the deletion record of
  // another log may already have freed it (a newer log of this history, another history destroyed
  // first, or a step kept by no history), so no record may read it here. Every record lets go of it
  // before any record frees one. Nothing is left to unlink: the logs of a history being destroyed
  // are committed, which cleared the live objects' links to their records, and a lost object is
  // linked only to the record that holds it and frees it.
  for (ChangeLog *log = first_log; log != nullptr; log = log->next) {
    for (ChangeRecord *record = log->first_record; record != nullptr; record = record->next) {
      record->current = nullptr;
    }
  }
  // Each log unlinks itself from the head as it goes.
  while (first_log != nullptr) delete first_log;
}

void ChangeHistory::add_log(ChangeLog *log) {
  log->next = first_log;
  log->history = this;
  first_log = log;
}

void ChangeHistory::remove_log(ChangeLog *log) {
  for (ChangeLog **link = &first_log; *link != nullptr; link = &(*link)->next) {
    if (*link == log) {
      *link = log->next;
      log->next = nullptr;
      log->history = nullptr;
      return;
    }
  }
  raise_error(MSG_LOG_NOT_IN_HISTORY);
}

void ChangeHistory::apply() {
  ChangeLog *reversed = nullptr;
  while (first_log != nullptr) {
    ChangeLog *log = first_log;
    log->undo();
    first_log = log->next;
    log->next = reversed;
    reversed = log;
  }
  first_log = reversed;
  int old_start = start_state;
  start_state = end_state;
  end_state = old_start;
}

void ChangeHistory::debug_print(FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, "change history ");
  debug_print_pointer(this, stream);
  std::fprintf(stream, " from state %d to state %d\n", start_state, end_state);
  if (first_log == nullptr) std::fprintf(stream, "no change logs\n");
  for (ChangeLog *log = first_log; log != nullptr; log = log->next) log->debug_print(stream);
}
