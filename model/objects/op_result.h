#pragma once
// OpResult: what every outside operation hands back: 0 on success, 2001 when the worker reported
// failure, else the code of the error raised below the frame; and the log of the completed
// outermost step while opt_keep_history is on (null otherwise and for nested operations).

#include <cstdio>

#include "runtime/messages/message_codes.h"

class ChangeLog;
class TextReader;
class TextWriter;

constexpr int OP_SUCCESS = 0;
constexpr int OP_WORKER_FAILED = MSG_OPERATION_FAILED;

struct OpResult {
  int code = 0;
  ChangeLog *change_log = nullptr;

  void debug_print(FILE *stream) const;
};

// The outcome code of a journal record.
TextWriter *text_write_result(TextWriter *writer, const OpResult *result);
// Reads the recorded outcome of a call: skips the nested parts that open with a word beginning
// with '(' and reads the word after them as the code. The reader's status tells whether it could.
void journal_read_result(TextReader *reader, int *code);
// Skips words up to the ')' that closes a nested part already opened; 0 when it closed, 2001 when
// the words ran out first.
int journal_skip_group(TextReader *reader);
