#pragma once
// The message table: every error and warning code with its built-in name and the text read from
// the message file beside the library; the host's message, report and checkpoint callbacks.
// The codes, names, categories and texts all come from one list, runtime/messages/messages.def.

#include <cstddef>
#include <cstdio>

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct MessageEntry {
  int code;
  const char *name;
  char *text;  // copy of the message-file text, filled at load; owned by the table
};

struct MessageCategory {
  const char *name;
  int category;
};

constexpr int MSG_TABLE_SIZE = 499;
constexpr int MSG_CATEGORY_COUNT = 52;

// Message-file numbers of the two headings that msg_report hands to the host callbacks.
constexpr int MSG_HEADING_KNOWN = 500;
constexpr int MSG_HEADING_UNKNOWN = 501;

// The message file's fixed name; it lies in the library's own directory.
constexpr const char *MSG_FILE_NAME = "kernel.msg";
// Capacity of the message file's path, terminator included. A longer path fails the load.
constexpr std::size_t MSG_PATH_CAPACITY = 1024;

// The module probe: a host that exports a function of this name gets start-up errors on standard
// output instead of the message box.
constexpr const char *MSG_CONSOLE_PROBE = "kernel_console_host";

extern MessageEntry g_message_table[MSG_TABLE_SIZE];
extern const MessageCategory g_message_categories[MSG_CATEGORY_COUNT];

using MsgOutputCallback = void (*)(const char *format, ...);
using MsgReportCallback = int (*)(const char *format, int code);
using CheckpointCallback = int (*)();

// Fills the table once per process; 1 on success or when already filled, 0 when the message file
// cannot be found or opened (the path is reported and the library must not load).
int msg_load_table(void *instance);

int msg_entry_code(const MessageEntry *entry);
const char *msg_category_name(const MessageEntry *entry);
const char *msg_entry_name(const MessageEntry *entry);
const char *msg_entry_text(const MessageEntry *entry);
MessageEntry *msg_find(int code);
const char *msg_text(int code);

// One line: prefix, category name, code name and text (and the number for an unknown code).
// A null stream writes nothing.
extern "C" void msg_print(const char *prefix, int code, FILE *stream);
// Hands the code's texts to the host callbacks.
extern "C" void msg_report(int code);

extern "C" MsgOutputCallback msg_set_output_callback(MsgOutputCallback callback);
extern "C" MsgReportCallback msg_set_report_callback(MsgReportCallback callback);
extern "C" CheckpointCallback set_checkpoint_callback(CheckpointCallback callback);
// The host's checkpoint callback, null when none is set. Read inline: long computations and every
// curve-surface question call it, and the call must cost nothing when no host listens.
extern CheckpointCallback g_checkpoint_callback;
inline void call_checkpoint_callback() {
  if (g_checkpoint_callback != nullptr) g_checkpoint_callback();
}

// Writes the message file's path for a library at module_path (null when unknown) into buffer:
// the fixed name replaces everything after the last '/', '\' or ':', or the whole name when there
// is none. Returns the length, or 0 (buffer left empty) when it does not fit in capacity bytes.
std::size_t msg_file_path_for_module(const char *module_path, char *buffer, std::size_t capacity);

// True when format holds exactly one conversion, an int one (d, i, o, u, x, X, with flags, width
// and precision digits but no '*' and no length modifier), besides any "%%".
bool msg_format_takes_one_int(const char *format);

// Heading number (500 or 501) as handed to the callbacks: the message file's text when it is a
// safe format for one int, else the built-in heading.
const char *msg_heading(int number);

KERNEL_EXPORT_END
