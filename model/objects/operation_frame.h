#pragma once
// The operation frame: every outside operation runs inside it. The frame writes the call to the
// journal, opens a change-log step, calls the host's checkpoint callback, checks the arguments,
// runs the worker, turns every error raised anywhere in it (opening and closing the step and the
// roll-back of the previous failed step included) into the code of an OpResult, closes the step
// and writes the outcome. No exception leaves the frame.

#include "model/objects/op_result.h"
#include "runtime/messages/message_codes.h"
#include "runtime/messages/messages.h"

class JournalCommand;
class NamedOption;
class TextWriter;

extern int g_api_call_depth;
extern int g_api_frame_depth;
extern NamedOption opt_check_arguments;
extern NamedOption opt_journal;

using StepDoneHook = void (*)();
// Called when an outermost step's worker has succeeded.
extern StepDoneHook g_step_done_hook;
// Sets the hook (null stops it) and returns the previous one.
extern "C" StepDoneHook set_step_done_hook(StepDoneHook hook);

// What one outside operation tells its frame.
class OperationCall {
 public:
  virtual ~OperationCall() = default;
  // The journal inputs, each followed by JOURNAL_SEPARATOR.
  virtual void write_inputs(TextWriter *) const {}
  // Raises the code of the first bad argument.
  virtual void check_arguments() const {}
  // The worker: OP_SUCCESS, OP_WORKER_FAILED, or a code of its own that the operation documents.
  virtual int run() = 0;
  // True for an operation that, called inside another's step, undoes its own changes when it
  // fails, so that its inputs are as they were and the enclosing step's earlier work stays.
  virtual bool undoes_own_failure() const { return false; }
  // The journal outputs of a successful call, each preceded by JOURNAL_SEPARATOR.
  virtual void write_outputs(TextWriter *) const {}
};

inline int opframe_worker_code(bool succeeded) { return succeeded ? OP_SUCCESS : OP_WORKER_FAILED; }

// Runs call inside the frame under command's name; fills result and returns it.
OpResult *opframe_run(OpResult *result, const JournalCommand *command, OperationCall &call) noexcept;
// The same frame for a replay handler: no call or outcome records, and the arguments checked
// whatever opt_check_arguments says, since a journal is read from a file.
OpResult *opframe_replay(OpResult *result, const JournalCommand *command, OperationCall &call) noexcept;

// The frame of an operation that keeps no journal record: its step (rolled back when the worker
// raises), argument checks and error codes are those of opframe_replay.
inline OpResult *opframe_run_unjournaled(OpResult *result, OperationCall &call) noexcept {
  return opframe_replay(result, nullptr, call);
}

// The frame's steps, for operations whose frame differs (the journal start).
void opframe_step_begin(int keep);  // change_step_begin (0) for keep 1
void opframe_step_end(OpResult *result, int keep);
void opframe_call_enter();
void opframe_call_leave();
// The outermost entry clears the change guards, the pending signal and the warnings.
void opframe_frame_enter();
void opframe_frame_leave();
// Calls g_step_done_hook when exactly one step is open.
void opframe_step_done();
inline void checkpoint(const char *) { call_checkpoint_callback(); }

int check_arguments_on();
void set_check_arguments(int on);
// True only while opt_journal is on and the journal has an open file.
int journal_is_on();
void set_journal(int on);
