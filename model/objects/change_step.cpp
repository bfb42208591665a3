#include "model/objects/change_step.h"

#include <csignal>
#include <cstdlib>

#include "model/objects/change_history.h"
#include "model/objects/change_log.h"
#include "model/objects/change_record.h"
#include "model/objects/model_object.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"

ChangeHistory *g_change_history = nullptr;
int g_change_step_depth = 0;
int g_change_state_id = 0;
int g_change_last_state_id = 0;
int g_change_logging_on = 1;
int g_change_guard_depth = 0;
int g_change_pending_signal = 0;
NamedOption opt_keep_history("keep_hist#ory", 1);
TraceOption trace_change_log("change_log");

ChangeLog *change_log_current() { return g_change_history == nullptr ? nullptr : g_change_history->first_log; }

int change_step_depth() { return g_change_step_depth; }

void change_require_open_step() {
  if (g_change_logging_on != 0 && (g_change_step_depth == 0 || change_log_current() == nullptr)) {
    raise_error(MSG_LOG_CHANGE_OUTSIDE_STEP);
  }
}

void change_log_roll_back(ChangeLog *log) {
  log->undo();
  ChangeHistory *history = log->history;
  delete log;
  if (history != nullptr && history->first_log == nullptr) {
    if (g_change_history == history) g_change_history = nullptr;
    delete history;
  }
}

ChangeLog *change_step_begin(int separate) {
  if (trace_change_log.at(30) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "change log: step begins at depth %d%s\n", g_change_step_depth,
                 separate != 0 ? " (separate)" : "");
  }
  ChangeLog *log = nullptr;
  if (separate != 0 || g_change_step_depth == 0) {
    ChangeLog *newest = change_log_current();
    if (newest != nullptr) {
      if (g_change_step_depth > 0 || newest->state == LOG_SUCCEEDED) {
        newest->commit();
      } else {
        change_log_roll_back(newest);
      }
    }
    if (!keep_history_on() && g_change_step_depth == 0 && g_change_history != nullptr) {
      delete g_change_history;
      g_change_history = nullptr;
    }
    if (g_change_history == nullptr) {
      g_change_history = new ChangeHistory;
      g_change_history->start_state = g_change_state_id;
    }
    log = new ChangeLog(1);
    log->state = separate != 0 ? LOG_OPEN_SEPARATE : LOG_OPEN;
  }
  ++g_change_step_depth;
  return log;
}

ChangeLog *change_step_end(int success, int discard) {
  if (g_change_step_depth == 0) raise_error(MSG_LOG_NO_OPEN_STEP);
  --g_change_step_depth;
  ChangeLog *log = change_log_current();
  if (log == nullptr) return nullptr;
  if (discard != 0) {
    change_log_roll_back(log);
    ChangeLog *enclosing = change_log_current();
    if (g_change_step_depth > 0 && enclosing != nullptr) enclosing->relink();
    return nullptr;
  }
  if (g_change_step_depth == 0) {
    log->state = success != 0 ? LOG_SUCCEEDED : LOG_FAILED;
    if (keep_history_on()) return log;
  }
  return nullptr;
}

void change_step_finish() {
  ChangeLog *newest = change_log_current();
  if (newest == nullptr) return;
  if (newest->state == LOG_SUCCEEDED) {
    newest->commit();
  } else {
    change_log_roll_back(newest);
  }
}

ChangeLog *change_abort_open_steps() {
  ChangeLog *log = change_log_current();
  // Each pass destroys one log, so the walk ends with the history.
  while (log != nullptr && log->state != LOG_SUCCEEDED && log->state != LOG_FAILED) {
    change_log_roll_back(log);
    log = change_log_current();
  }
  g_change_step_depth = 0;
  return log;
}

ChangeHistory *change_history_close() {
  if (g_change_history == nullptr) return nullptr;
  change_step_finish();
  ChangeHistory *history = g_change_history;
  if (history == nullptr) return nullptr;
  history->end_state = change_state_next_id();
  g_change_history = nullptr;
  if (keep_history_on()) return history;
  delete history;
  return nullptr;
}

int change_history_restore(ChangeHistory *history) {
  if (history == nullptr) return 1;
  if (g_change_state_id != history->end_state) raise_error(MSG_LOG_HISTORY_STATE_MISMATCH);
  change_step_finish();
  if (change_log_current() != nullptr) raise_error(MSG_LOG_STEP_STILL_OPEN);
  if (trace_change_log.at(30) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "change log: restoring state %d from state %d\n", history->start_state,
                 history->end_state);
  }
  history->apply();
  // apply exchanged the two ids: the end state is now the state the model returned to.
  g_change_state_id = history->end_state;
  return 1;
}

// Clears the links between the records of every log of history and their objects; with
// drop_objects the records also forget their objects, so that destroying them frees nothing.
// Without it, a lost object stays linked to the deletion record that still holds it, so that
// losing it again is refused rather than recorded a second time (both records would free it).
static void change_history_unlink_records(ChangeHistory *history, bool drop_objects) {
  for (ChangeLog *log = history->first_log; log != nullptr; log = log->next) {
    for (ChangeRecord *record = log->first_record; record != nullptr; record = record->next) {
      if (record->current != nullptr && record->current->change_record == record) {
        record->current->change_record = nullptr;
      }
      const bool holds_lost_object = record->kind() == CHANGE_DELETED && !drop_objects;
      if (record->backup != nullptr && !holds_lost_object && record->backup->change_record == record) {
        record->backup->change_record = nullptr;
      }
      if (drop_objects) {
        record->current = nullptr;
        record->backup = nullptr;
      }
    }
  }
}

void change_history_forget() {
  ChangeHistory *history = g_change_history;
  if (history == nullptr) return;
  // The logs live on unowned; live objects must not keep pointing at records nobody manages, or a
  // later change would reach them. A lost object stays with the record that holds it.
  change_history_unlink_records(history, false);
  while (history->first_log != nullptr) history->remove_log(history->first_log);
  g_change_history = nullptr;
  delete history;
}

void change_history_discard() {
  change_step_finish();
  ChangeHistory *history = g_change_history;
  if (history == nullptr) return;
  change_history_unlink_records(history, true);
  g_change_history = nullptr;
  delete history;
}

int change_state_next_id() {
  ++g_change_last_state_id;
  g_change_state_id = g_change_last_state_id;
  return g_change_state_id;
}

void change_state_set(int id) { g_change_state_id = id; }

void set_change_logging(int on) { g_change_logging_on = on; }
int change_logging_on() { return g_change_logging_on; }
int keep_history_on() { return opt_keep_history.is_on() ? 1 : 0; }
void set_keep_history(int on) { opt_keep_history.set_int(on); }

void change_guard_enter() { ++g_change_guard_depth; }

void change_guard_leave() {
  if (g_change_guard_depth <= 0) return;
  --g_change_guard_depth;
  if (g_change_pending_signal != 0) change_signal_dispatch(SIGINT);
}

struct ChangeSignalRow {
  int signal;
  int code;  // 0: the signal returns to the interrupted code
};

// Errors raised for the standard signals noticed inside a change guard: the change in progress
// could not complete, so its step cannot be trusted to roll back.
static const ChangeSignalRow g_change_signal_table[] = {
    {SIGABRT, MSG_LOG_ROLLBACK_FAILED}, {SIGFPE, MSG_LOG_ROLLBACK_FAILED},  {SIGILL, MSG_LOG_ROLLBACK_FAILED},
    {SIGINT, 0},                        {SIGSEGV, MSG_LOG_ROLLBACK_FAILED}, {SIGTERM, MSG_LOG_ROLLBACK_FAILED},
};

void change_signal_dispatch(int signal) {
  for (const ChangeSignalRow &row : g_change_signal_table) {
    if (row.signal != signal) continue;
    if (row.code == 0) return;
    raise_error(row.code);
  }
  std::printf("change log: unexpected signal %d\n", signal);
  std::fflush(stdout);
  std::abort();
}

void change_history_debug_print(ChangeHistory *history, FILE *stream) {
  if (stream == nullptr) return;
  if (history == nullptr) history = g_change_history;
  if (history == nullptr) {
    std::fprintf(stream, "no change history\n");
    return;
  }
  history->debug_print(stream);
}
