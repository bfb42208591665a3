#include "model/objects/operation_frame.h"

#include <new>

#include "model/files/text_writer.h"
#include "model/objects/change_savepoint.h"
#include "model/objects/change_step.h"
#include "model/objects/journal.h"
#include "model/objects/journal_command.h"
#include "platform/structured_exception.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/named_option.h"

int g_api_call_depth = 0;
int g_api_frame_depth = 0;
NamedOption opt_check_arguments("check_arg#uments", 1);
NamedOption opt_journal("jour#nal", 1);
StepDoneHook g_step_done_hook = nullptr;

extern "C" StepDoneHook set_step_done_hook(StepDoneHook hook) {
  StepDoneHook previous = g_step_done_hook;
  g_step_done_hook = hook;
  return previous;
}

void opframe_step_begin(int keep) { change_step_begin(keep == 0 ? 1 : 0); }

void opframe_step_end(OpResult *result, int keep) {
  result->change_log = change_step_end(result->code == OP_SUCCESS ? 1 : 0, keep == 0 ? 1 : 0);
}

void opframe_call_enter() { ++g_api_call_depth; }
void opframe_call_leave() { --g_api_call_depth; }

void opframe_frame_enter() {
  if (g_api_frame_depth == 0) {
    g_change_guard_depth = 0;
    g_change_pending_signal = 0;
    clear_warnings();
  }
  ++g_api_frame_depth;
}

void opframe_frame_leave() { --g_api_frame_depth; }

void opframe_step_done() {
  if (change_step_depth() == 1 && g_step_done_hook != nullptr) g_step_done_hook();
}


int check_arguments_on() { return opt_check_arguments.is_on() ? 1 : 0; }
void set_check_arguments(int on) { opt_check_arguments.set_int(on); }
int journal_is_on() { return opt_journal.is_on() && g_journal->file != nullptr ? 1 : 0; }
void set_journal(int on) { opt_journal.set_int(on); }

// The frame's filter: runs work and gives the code of whatever it raised, 0 when it raised nothing.
// Kernel errors carry their code; running out of memory anywhere is 16005, and so is any other
// exception of the standard library, which can come only from a failed allocation or a container
// limit.
template <class Work>
static int opframe_protected(Work &&work) noexcept {
  try {
    work();
    return 0;
  } catch (const PlatformException &error) {
    return error.code();
  } catch (...) {
    return MSG_POOL_NO_MEMORY;
  }
}

// The frame; a replay writes no call or outcome records (the replay is reading them) and always
// checks the arguments: they come from a file, which may name an object of another class than
// the operation takes.
static OpResult *opframe_run_as(OpResult *result, const JournalCommand *command, OperationCall &call,
                                bool replaying) noexcept {
  *result = OpResult{};
  const bool journaling = !replaying;
  const char *name = command != nullptr ? command->name : nullptr;

  int code = opframe_protected([&] {
    if (journaling && journal_is_on() != 0) {
      text_write_string(text_write_command_name(g_journal, command), JOURNAL_SEPARATOR);
      call.write_inputs(g_journal);
    }
    opframe_step_begin(1);
  });

  if (code == 0) {
    opframe_call_enter();
    opframe_frame_enter();
    bool nested_part_open = false;
    int worker_code = OP_SUCCESS;
    // Nested in another step: the mark lets a failure undo this operation's changes alone.
    const bool own_undo = call.undoes_own_failure() && change_step_depth() > 1;
    ChangeSavepoint savepoint;
    if (own_undo) savepoint = change_savepoint_begin();
    code = opframe_protected([&] {
      if (journaling && journal_is_on() != 0) {
        journal_write_begin_mark();
        nested_part_open = true;
      }
      checkpoint(name);
      if (replaying || check_arguments_on() != 0) call.check_arguments();
      worker_code = call.run();
      if (worker_code == OP_SUCCESS) opframe_step_done();
      if (nested_part_open) {
        journal_write_end_mark();
        nested_part_open = false;
      }
    });
    result->code = code != 0 ? code : worker_code;
    if (own_undo) {
      const int undo_code = opframe_protected([&] {
        if (result->code != OP_SUCCESS) {
          change_savepoint_roll_back(&savepoint);
        } else {
          change_savepoint_keep(&savepoint);
        }
      });
      if (undo_code != 0 && result->code == OP_SUCCESS) result->code = undo_code;
    }
    // The nested part is closed after an error too, or the journal could not be read past it.
    if (nested_part_open) opframe_protected([] { journal_write_end_mark(); });
    opframe_frame_leave();
    opframe_call_leave();

    code = opframe_protected([&] { opframe_step_end(result, 1); });
    if (code != 0) {
      if (result->code == OP_SUCCESS) result->code = code;
      result->change_log = nullptr;
    }
  } else {
    // The step never opened: nothing was run and there is no log.
    result->code = code;
  }

  opframe_protected([&] {
    if (!journaling || journal_is_on() == 0) return;
    text_write_result(g_journal, result);
    if (result->code == OP_SUCCESS) call.write_outputs(g_journal);
    text_write_string(g_journal, JOURNAL_RECORD_END);
  });
  return result;
}

OpResult *opframe_run(OpResult *result, const JournalCommand *command, OperationCall &call) noexcept {
  return opframe_run_as(result, command, call, false);
}

OpResult *opframe_replay(OpResult *result, const JournalCommand *command, OperationCall &call) noexcept {
  return opframe_run_as(result, command, call, true);
}
