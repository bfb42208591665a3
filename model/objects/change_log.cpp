/*
 * Keeps change records in a doubly linked list, oldest first, and deletes them with the log.
 * Undoing walks the list backwards, so later changes are reversed before the earlier ones they may
 * build on. commit and relink leave the list alone and only clear or restore the links that
 * objects hold to their records. A log may also belong to a history, which it leaves when
 * destroyed.
 */
#include "model/objects/change_log.h"

#include "model/objects/change_history.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/objects/model_object.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

static constinit BlockPool g_change_log_pool("change log", sizeof(ChangeLog));

void *ChangeLog::operator new(std::size_t) { return g_change_log_pool.alloc(); }
void ChangeLog::operator delete(void *memory) { g_change_log_pool.free(memory); }

ChangeLog::ChangeLog(int link) {
  // With link 0 the log stays outside any history; otherwise it becomes the newest log of the
  // current one, which must exist.
  if (link == 0) return;
  if (g_change_history == nullptr) raise_error(MSG_LOG_NO_CURRENT_HISTORY);
  g_change_history->add_log(this);
}

ChangeLog::~ChangeLog() {
  // Must come first: the history would otherwise keep a pointer to freed memory. ChangeHistory's
  // destructor also counts on this to advance first_log.
  if (history != nullptr) history->remove_log(this);
  while (first_record != nullptr) {
    ChangeRecord *record = first_record;
    // The next pointer is read before the record is deleted.
    first_record = record->next;
    delete record;
  }
  last_record = nullptr;
}

void ChangeLog::append_record(ChangeRecord *record) {
  record->next = nullptr;
  record->previous = last_record;
  if (last_record != nullptr) {
    last_record->next = record;
  } else {
    first_record = record;
  }
  last_record = record;
}

void ChangeLog::unlink_record(ChangeRecord *record) {
  // Both ends are moved while the record's own links are still intact. The record is only
  // detached, not deleted, so the caller must dispose of it.
  if (first_record == record) first_record = record->next;
  if (last_record == record) last_record = record->previous;
  if (record->previous != nullptr) record->previous->next = record->next;
  if (record->next != nullptr) record->next->previous = record->previous;
  record->next = nullptr;
  record->previous = nullptr;
}

void ChangeLog::undo() {
  if (trace_change_log.at(30) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "change log: undoing ");
    debug_print_pointer(this, g_debug_file);
    std::fprintf(g_debug_file, "\n");
  }
  // A record's swap raises only from its notice, before it changes anything.
  for (ChangeRecord *record = undo_from != nullptr ? undo_from : last_record; record != nullptr;
       record = record->previous) {
    // Marks the record about to be swapped. If its swap raises, the next undo resumes here instead
    // of swapping the newer records a second time.
    undo_from = record;
    record->swap();
  }
  undo_from = nullptr;
}

void ChangeLog::commit() {
  for (ChangeRecord *record = last_record; record != nullptr; record = record->previous) {
    if (record->current != nullptr) record->current->change_record = nullptr;
    // A lost object stays linked to the record that holds it, so that losing it again in a later
    // step is refused rather than recorded a second time (both records would free it).
    if (record->backup != nullptr && record->current != nullptr) record->backup->change_record = nullptr;
  }
}

// Sets the links that commit cleared, on both the current object and the backup, where present.
void ChangeLog::relink() {
  for (ChangeRecord *record = last_record; record != nullptr; record = record->previous) {
    if (record->current != nullptr) record->current->change_record = record;
    if (record->backup != nullptr) record->backup->change_record = record;
  }
}

static const char *change_log_state_name(int state) {
  switch (state) {
    case LOG_OPEN:
      return "open";
    case LOG_OPEN_SEPARATE:
      return "open separately";
    case LOG_SUCCEEDED:
      return "succeeded";
    case LOG_FAILED:
      return "failed";
    default:
      return "unknown";
  }
}

void ChangeLog::debug_print(FILE *stream) const {
  if (stream == nullptr) return;
  std::fprintf(stream, "change log ");
  debug_print_pointer(this, stream);
  std::fprintf(stream, " %s\n", change_log_state_name(state));
  // Prints oldest first, the opposite of the order undo takes.
  for (ChangeRecord *record = first_record; record != nullptr; record = record->next) record->debug_print(stream);
}
