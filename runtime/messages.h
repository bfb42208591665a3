#pragma once
// The message table: every error and warning code with its built-in name and the text read from
// the message file beside the library; the host's message, report and checkpoint callbacks.

#include <cstdio>

struct MessageEntry {
  int code;
  const char *name;
  char *text;  // heap copy of the message-file text, filled at load
};

struct MessageCategory {
  const char *name;
  int category;
};

constexpr int MSG_TABLE_SIZE = 499;
constexpr int MSG_CATEGORY_COUNT = 52;

using MsgOutputCallback = void (*)(const char *format, ...);
using MsgReportCallback = int (*)(const char *format, int code);
using CheckpointCallback = int (*)();

// Fills the table once per process; 0 when the message file cannot be opened.
int msg_load_table(void *instance);

int msg_entry_code(const MessageEntry *entry);
const char *msg_category_name(const MessageEntry *entry);
const char *msg_entry_name(const MessageEntry *entry);
const char *msg_entry_text(const MessageEntry *entry);
MessageEntry *msg_find(int code);
const char *msg_text(int code);

// One line: prefix, category name, code name and text (and the number for an unknown code).
void msg_print(const char *prefix, int code, FILE *stream);
// Hands the code's texts to the host callbacks.
extern "C" void msg_report(int code);

extern "C" MsgOutputCallback msg_set_output_callback(MsgOutputCallback callback);
extern "C" MsgReportCallback msg_set_report_callback(MsgReportCallback callback);
extern "C" CheckpointCallback set_checkpoint_callback(CheckpointCallback callback);
void call_checkpoint_callback();
