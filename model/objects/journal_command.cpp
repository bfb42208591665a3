#include "model/objects/journal_command.h"

#include <cstdio>
#include <cstring>

#include "model/objects/journal_arg_type.h"

JournalCommand *g_journal_commands = nullptr;

JournalCommand::JournalCommand(const char *command_name, JournalReplayHandler replay, int inputs, int outputs,
                               std::initializer_list<JournalArgType *> given_kinds)
    : name(command_name), handler(replay), input_count(inputs), output_count(outputs) {
  const int total = inputs + outputs;
  const char *shown_name = command_name == nullptr ? "(unnamed)" : command_name;
  // Registration runs at load, before any operation frame could catch an error: a bad record is
  // refused, so that replaying it gives "no such command" instead of reading past its kinds or
  // past its argument block.
  if (inputs < 0 || outputs < 0 || total > JOURNAL_MAX_ARGUMENTS || total > static_cast<int>(given_kinds.size())) {
    std::fprintf(stderr, "journal command %s refused: %d arguments, %d kinds, at most %d allowed\n", shown_name, total,
                 static_cast<int>(given_kinds.size()), JOURNAL_MAX_ARGUMENTS);
    return;
  }
  const int block_size = journal_block_size(given_kinds.begin(), total);
  if (block_size < 0 || block_size > JOURNAL_ARGUMENT_BLOCK_SIZE) {
    std::fprintf(stderr, "journal command %s refused: its arguments need %d bytes, at most %d allowed\n", shown_name,
                 block_size, JOURNAL_ARGUMENT_BLOCK_SIZE);
    return;
  }
  // At least one slot, so that a command without arguments still counts as registered.
  kinds = new JournalArgType *[total > 0 ? total : 1]();
  int i = 0;
  for (JournalArgType *kind : given_kinds) {
    if (i == total) break;
    kinds[i++] = kind;
  }
  next = g_journal_commands;
  g_journal_commands = this;
}

JournalCommand::~JournalCommand() {
  if (kinds == nullptr) return;
  for (JournalCommand **link = &g_journal_commands; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
  delete[] kinds;
  kinds = nullptr;
}

JournalCommand *journal_find_command(const char *wanted) {
  if (wanted == nullptr) return nullptr;
  for (JournalCommand *command = g_journal_commands; command != nullptr; command = command->next) {
    if (command->name != nullptr && std::strcmp(command->name, wanted) == 0) return command;
  }
  return nullptr;
}
