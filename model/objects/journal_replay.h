#pragma once
// Journal replay: runs a journal's recorded calls again, one at a time, with the recorded
// arguments, mapping the objects the journal recorded to the objects the replay makes. Every
// replay error comes back as a code; none escapes to the host.
//   27001 the journal ends where a command was expected
//   27002 an input value cannot be read (a garbled value, a negative or oversized count)
//   27003 the recorded result cannot be read
//   27004 a recorded output value cannot be read
//   27005 the command name cannot be read (longer than JOURNAL_NAME_SIZE - 1 characters)
//   27006 no command of that name is registered
//   27008 an input names an object that no earlier output mapped
// A failure of the replayed operation itself is returned like a success's code.

#include "model/files/text_reader.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

extern TextReader g_journal_reader;

// Room for a command name and its terminator.
constexpr int JOURNAL_NAME_SIZE = 80;

extern "C" {
// Opens the journal for replay and empties the object map; 0 when it cannot be opened.
int journal_replay_open(const char *file_name);
void journal_replay_close();
// One int from the journal (the version a journal begins with), -1 when none could be read;
// forgets a pending command name.
int journal_replay_read_int();
// The next command name, kept pending until it is replayed: 0 (with *name set when name is not
// null), 27001 at the end of the journal, 27005 when the name cannot be read.
int journal_peek_command(char **name);
// Replays one call: its new result code, or a replay error.
int journal_replay_next();
}

KERNEL_EXPORT_END
