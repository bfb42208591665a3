#pragma once
// Change-log steps: the process-wide state of the change log and the operations that open and
// close steps, roll failed steps back and hand histories to the host. Every change to a model
// object happens inside a step; a failed outermost step is rolled back when the next step begins
// or the history is closed.

#include <cstdio>

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class ChangeHistory;
class ChangeLog;
class NamedOption;
class TraceOption;

extern ChangeHistory *g_change_history;
extern int g_change_step_depth;
extern int g_change_state_id;
extern int g_change_last_state_id;
// 1 at load; off only while a backup copy is made, and while a spline face's parameter-plane
// image (objects no step may name) is made, read or lost.
extern int g_change_logging_on;
extern int g_change_guard_depth;
// Set by a signal handler while a change guard is entered; dispatched when the guard is left.
extern int g_change_pending_signal;
extern NamedOption opt_keep_history;
extern TraceOption trace_change_log;

// The newest log of the current history, or null.
ChangeLog *change_log_current();
// Opens a step; at the outermost level it first commits or rolls back the previous log. Returns the
// new log, or null when the step nests inside an open one.
ChangeLog *change_step_begin(int separate);
// Closes a step; the outermost close marks the log succeeded or failed and returns it while
// opt_keep_history is on. With discard set the log is rolled back at once. 5001 with no open step.
ChangeLog *change_step_end(int success, int discard);
int change_step_depth();
// Ends the newest log: a succeeded one is committed, any other rolled back.
void change_step_finish();
// Rolls back every newest log while it is neither succeeded nor failed, then sets the depth to 0.
ChangeLog *change_abort_open_steps();
// Finishes the current step and hands the history out (opt_keep_history on) or destroys it.
ChangeHistory *change_history_close();
// Moves the model from the history's end state to its start state (5007, 5006). 1, also for null.
int change_history_restore(ChangeHistory *history);
// Forgets the current history without undoing, committing or freeing its logs; the live objects
// lose their links to the logs' records, while a lost object stays linked to the deletion record
// that holds it (so that losing it again raises 8002).
void change_history_forget();
// Finishes the current step, then drops every record of the current history so that no object is
// deleted or restored, and destroys the history.
void change_history_discard();
// Undoes a log and destroys it, and the history when that was its last log.
void change_log_roll_back(ChangeLog *log);
int change_state_next_id();
void change_state_set(int id);
void set_change_logging(int on);
int change_logging_on();
int keep_history_on();
void set_keep_history(int on);
// Raises 5003 while change logging is on and no step is open.
void change_require_open_step();
void change_guard_enter();
void change_guard_leave();
// What a signal becomes: 2 (interrupt) returns, the other standard signals raise their error code,
// an unknown one ends the process.
void change_signal_dispatch(int signal);
// Prints history, else the current one, else a fixed text.
void change_history_debug_print(ChangeHistory *history, FILE *stream);

KERNEL_EXPORT_END
