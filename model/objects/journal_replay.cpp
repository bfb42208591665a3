#include "model/objects/journal_replay.h"

#include <cstring>
#include <new>

#include "model/objects/journal_arg_type.h"
#include "model/objects/journal_command.h"
#include "model/objects/journal_object_map.h"
#include "model/objects/op_result.h"
#include "platform/structured_exception.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TextReader g_journal_reader;

// The name read ahead by journal_peek_command; one more byte than a name may take, so that a
// longer word is seen to be longer.
static char g_journal_pending_name[JOURNAL_NAME_SIZE + 1];
static bool g_journal_name_pending = false;

extern "C" {

int journal_replay_open(const char *file_name) {
  g_journal_name_pending = false;
  if (g_journal_reader.open(file_name) == 0) return 0;
  journal_map_clear(&g_journal_object_map);
  return 1;
}

void journal_replay_close() {
  g_journal_name_pending = false;
  g_journal_reader.close();
}

int journal_replay_read_int() {
  g_journal_name_pending = false;
  int value = -1;
  if (text_read_int(&g_journal_reader, &value)->ok() == 0) return -1;
  return value;
}

int journal_peek_command(char **name) {
  if (!g_journal_name_pending) {
    char mark = 0;
    // Every pass consumes at least the mark character, so the end of the file ends the loop.
    do {
      if (text_read_char(&g_journal_reader, &mark)->ok() == 0) return MSG_REPLAY_END_OF_JOURNAL;
      text_read_word(&g_journal_reader, g_journal_pending_name, JOURNAL_NAME_SIZE + 1);
      if (g_journal_reader.status == -1) return MSG_REPLAY_END_OF_JOURNAL;
      if (g_journal_reader.ok() == 0) return MSG_REPLAY_BAD_COMMAND_NAME;
    } while (g_journal_pending_name[0] == '(' || g_journal_pending_name[0] == ')');
    // A word longer than a name may be was cut by the reader: it names no command.
    if (std::strlen(g_journal_pending_name) >= static_cast<std::size_t>(JOURNAL_NAME_SIZE)) {
      return MSG_REPLAY_BAD_COMMAND_NAME;
    }
    g_journal_name_pending = true;
  }
  if (name != nullptr) *name = g_journal_pending_name;
  return 0;
}

}  // extern "C"

namespace {

// The argument block of one call. It owns what its values hold on the heap, so that a replay
// ended by an error, or by a bad value, strands nothing.
class JournalArgumentBlock {
 public:
  explicit JournalArgumentBlock(const JournalCommand *command) : command_(command) {}
  ~JournalArgumentBlock() {
    char *position = bytes;
    const int total = command_->input_count + command_->output_count;
    for (int i = 0; i < total; ++i) position = command_->kinds[i]->release(position);
  }
  JournalArgumentBlock(const JournalArgumentBlock &) = delete;
  JournalArgumentBlock &operator=(const JournalArgumentBlock &) = delete;

  alignas(16) char bytes[JOURNAL_ARGUMENT_BLOCK_SIZE] = {};

 private:
  const JournalCommand *command_;
};

bool journal_replay_tracing() { return trace_journal_replay.at(30) && g_debug_file != nullptr; }

int journal_replay_call(const JournalCommand *command) {
  TextReader *reader = &g_journal_reader;
  if (journal_replay_tracing()) {
    std::fprintf(g_debug_file, "replaying %s: %d inputs, %d outputs\n", command->name, command->input_count,
                 command->output_count);
  }
  JournalArgumentBlock block(command);
  char *position = block.bytes;
  for (int i = 0; i < command->input_count; ++i) {
    position = command->kinds[i]->read_input(reader, position);
    if (reader->ok() == 0) return MSG_REPLAY_BAD_INPUT;
  }

  int recorded_code = 0;
  journal_read_result(reader, &recorded_code);
  if (reader->ok() == 0) return MSG_REPLAY_BAD_RESULT;

  OpResult result;
  command->handler(&result, block.bytes);
  const int new_code = result.code;
  if (journal_replay_tracing()) {
    std::fprintf(g_debug_file, "replayed %s: code %d, recorded %d\n", command->name, new_code, recorded_code);
  }
  if (recorded_code != 0) return new_code;

  // A call that fails this time gave no outputs: the recorded ones are read and dropped.
  char *output = new_code == OP_SUCCESS ? position : nullptr;
  for (int i = 0; i < command->output_count; ++i) {
    output = command->kinds[command->input_count + i]->read_output(reader, output);
    if (reader->ok() == 0) return MSG_REPLAY_BAD_OUTPUT;
  }
  return new_code;
}

}  // namespace

extern "C" int journal_replay_next() {
  char *name = nullptr;
  const int peeked = journal_peek_command(&name);
  if (peeked != 0) return peeked;
  g_journal_name_pending = false;
  const JournalCommand *command = journal_find_command(name);
  if (command == nullptr || !command->is_registered() || command->handler == nullptr) {
    return MSG_REPLAY_UNKNOWN_COMMAND;
  }
  // The host's boundary: an error raised while the values are read (an unmapped object, a
  // definition that cannot be made) comes back as its code. The handler runs its own frame.
  try {
    return journal_replay_call(command);
  } catch (const PlatformException &error) {
    return error.code();
  } catch (const std::bad_alloc &) {
    return MSG_POOL_NO_MEMORY;
  }
}
