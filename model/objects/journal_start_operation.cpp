/*
 * Switches journaling on or off and records the start as a journal command of its own. The command
 * is registered at load, so a replay finds its name and reads its three inputs, but its handler
 * runs nothing. op_journal_start turns the journal off, turns it on again only after a successful
 * open, then writes the header, the marks inside the operation frame and last the result. Each
 * writing step first checks journal_is_on.
 */
#include <cstdio>
#include <new>

#include "model/files/text_writer.h"
#include "model/objects/journal.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/journal_value_text.h"
#include "model/objects/operation_frame.h"
#include "model/objects/outside_operations.h"
#include "platform/structured_exception.h"
#include "runtime/messages/message_codes.h"
#include "runtime/startup/version_report.h"

int g_journal_start_ready = 0;

// A journal is never started by a replay: the handler runs nothing.
static OpResult *journal_start_command(OpResult *result, void *) {
  *result = OpResult{};
  return result;
}

JournalCommand &register_journal_start_command() {
  // These kinds must match the order in which op_journal_start writes open, file_name and extra,
  // or a replay misreads the record.
  static JournalCommand command("journal_start", journal_start_command, 3, 0,
                                {journal_arg_type(JOURNAL_ARG_INT), journal_arg_type(JOURNAL_ARG_STRING),
                                 journal_arg_type(JOURNAL_ARG_INT)});
  g_journal_start_ready = command.is_registered() ? 1 : 0;
  return command;
}

// Binding this reference forces registration at load; an earlier caller gets the same
// function-local static.
static JournalCommand &g_journal_start_command = register_journal_start_command();

// Writing the journal is the only thing here that can fail; a failed write must not escape.
template <class Work>
static void journal_start_protected(Work &&work) noexcept {
  // Any other exception type would end the program, because the function is noexcept.
  try {
    work();
  } catch (const PlatformException &) {
  } catch (const std::bad_alloc &) {
  }
}

extern "C" OpResult *op_journal_start(OpResult *result, int open, const char *file_name, int extra) {
  *result = OpResult{};
  set_journal(0);
  bool failed = false;
  if (open != 0) {
    if (file_name == nullptr || journal_open(file_name) == 0) {
      failed = true;
    } else {
      set_journal(1);
    }
  } else if (g_journal->file != nullptr) {
    // With open 0 the journal stays off; buffered text is flushed, but the file is not closed
    // here.
    std::fflush(g_journal->file);
  }

  journal_start_protected([&] {
    if (journal_is_on() == 0) return;
    text_write_string(text_write_int(g_journal, version_file_number()), JOURNAL_SEPARATOR);
    text_write_string(text_write_command_name(g_journal, &g_journal_start_command), JOURNAL_SEPARATOR);
    text_write_string(text_write_int(g_journal, open), JOURNAL_SEPARATOR);
    text_write_string(text_write_char_array(g_journal, file_name), JOURNAL_SEPARATOR);
    text_write_string(text_write_int(g_journal, extra), JOURNAL_SEPARATOR);
  });

  opframe_call_enter();
  opframe_frame_enter();
  journal_start_protected([] {
    if (journal_is_on() != 0) journal_write_begin_mark();
  });
  // An unregistered command takes precedence over a failed open.
  if (g_journal_start_ready == 0) {
    result->code = MSG_JOURNAL_START_NOT_READY;
  } else if (failed) {
    result->code = MSG_JOURNAL_NOT_STARTED;
  }
  journal_start_protected([] {
    if (journal_is_on() != 0) journal_write_end_mark();
  });
  opframe_frame_leave();
  opframe_call_leave();
  journal_start_protected([&] {
    if (journal_is_on() == 0) return;
    text_write_string(text_write_result(g_journal, result), JOURNAL_RECORD_END);
    std::fflush(g_journal->file);
  });
  return result;
}
