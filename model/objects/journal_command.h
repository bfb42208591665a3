#pragma once
// JournalCommand: the static registration record of one journaled operation: its name, its replay
// handler and the kinds of its input and output arguments, the inputs first. All records form one
// list, the most recently registered first.

#include <initializer_list>

class JournalArgType;
struct OpResult;

// Runs the operation on the arguments in the block, fills result and returns it.
using JournalReplayHandler = OpResult *(*)(OpResult *result, void *arguments);

constexpr int JOURNAL_MAX_ARGUMENTS = 20;

class JournalCommand {
 public:
  // A command with more than JOURNAL_MAX_ARGUMENTS arguments, with fewer kinds than arguments, with
  // a null kind, or whose aligned arguments do not fit the replay's argument block is refused: a
  // message naming it goes to standard error and the record stays unregistered.
  JournalCommand(const char *name, JournalReplayHandler handler, int inputs, int outputs,
                 std::initializer_list<JournalArgType *> kinds);
  ~JournalCommand();
  JournalCommand(const JournalCommand &) = delete;
  JournalCommand &operator=(const JournalCommand &) = delete;

  bool is_registered() const { return kinds != nullptr; }

  JournalCommand *next = nullptr;
  const char *name = nullptr;
  JournalReplayHandler handler = nullptr;
  int input_count = 0;
  int output_count = 0;
  JournalArgType **kinds = nullptr;  // input_count + output_count entries; null when refused
};

extern JournalCommand *g_journal_commands;

// The registered record whose name equals name byte for byte, or null.
JournalCommand *journal_find_command(const char *name);
