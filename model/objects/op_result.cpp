#include "model/objects/op_result.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/messages/message_codes.h"

// Longer journal words are cut; marks, names and numbers are far shorter.
constexpr int JOURNAL_WORD_SIZE = 80;

void OpResult::debug_print(FILE *stream) const {
  if (stream == nullptr) return;
  if (code == OP_SUCCESS) {
    std::fprintf(stream, "operation succeeded\n");
  } else {
    std::fprintf(stream, "operation failed with code %d\n", code);
  }
}

TextWriter *text_write_result(TextWriter *writer, const OpResult *result) { return text_write_int(writer, result->code); }

int journal_skip_group(TextReader *reader) {
  char word[JOURNAL_WORD_SIZE];
  int depth = 1;
  // Every pass consumes a word, so the end of the file ends the loop.
  while (text_read_word(reader, word, JOURNAL_WORD_SIZE)->ok() != 0) {
    if (word[0] == '(') ++depth;
    if (word[0] == ')' && --depth == 0) return 0;
  }
  return OP_WORKER_FAILED;
}

void journal_read_result(TextReader *reader, int *code) {
  // One byte more than a word may take, so that a longer word is seen to be longer: a code cut
  // to the buffer would read as another code.
  char word[JOURNAL_WORD_SIZE + 1];
  *code = 0;
  while (text_read_word(reader, word, JOURNAL_WORD_SIZE + 1)->ok() != 0) {
    if (word[0] != '(') {
      char *end = nullptr;
      errno = 0;
      const long value = std::strtol(word, &end, 10);
      if (end == word || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX ||
          std::strlen(word) >= static_cast<std::size_t>(JOURNAL_WORD_SIZE)) {
        reader->status = 0;
        return;
      }
      *code = static_cast<int>(value);
      return;
    }
    *code = journal_skip_group(reader);
    if (*code != 0) return;
  }
}
