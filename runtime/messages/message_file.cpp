#include "runtime/messages/message_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct MessageFileState {
  std::string texts[MSG_FILE_TEXT_COUNT + 1];  // index 0 unused
  int skipped_lines = 0;
};

// Created on first use, so that a registration running before this file's statics still finds it.
MessageFileState &message_file_state() {
  static MessageFileState state;
  return state;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Reads one line into line without its end (LF or CRLF). False at the end of the file. A line
// longer than the limit is read to its end and marked too long, so that it cannot spill into the
// next line.
bool read_line(FILE *file, std::string &line, bool &too_long) {
  line.clear();
  too_long = false;
  int c = std::fgetc(file);
  if (c == EOF) return false;
  // Room for the number, its separator and the longest text.
  const std::size_t limit = MSG_FILE_MAX_TEXT + 16;
  while (c != EOF && c != '\n') {
    if (line.size() < limit)
      line.push_back(static_cast<char>(c));
    else
      too_long = true;
    c = std::fgetc(file);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

void msg_file_skip_line(const char *, int) { message_file_state().skipped_lines += 1; }

int msg_file_skipped_lines() { return message_file_state().skipped_lines; }

int msg_file_open(const char *path, MsgFileLineRoutine routine) {
  if (path == nullptr) return 0;
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return 0;

  MessageFileState &state = message_file_state();
  for (std::string &text : state.texts) text.clear();
  state.skipped_lines = 0;
  bool given[MSG_FILE_TEXT_COUNT + 1] = {};

  std::string line;
  bool too_long = false;
  for (int line_number = 1; read_line(file, line, too_long); ++line_number) {
    std::size_t at = 0;
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at == line.size() || line[at] == '#') continue;

    int number = 0;
    std::size_t digits = 0;
    // Four digits cover every number; more is malformed, which also keeps number from overflowing.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 5) {
      number = number * 10 + (line[at] - '0');
      ++at;
      ++digits;
    }
    bool separated = at == line.size() || is_blank(line[at]);
    if (too_long || digits == 0 || digits > 4 || !separated || number < 1 ||
        number > MSG_FILE_TEXT_COUNT || given[number]) {
      if (routine != nullptr) routine(path, line_number);
      continue;
    }
    // One blank separates the number from the text; the rest of the line is the text as it stands.
    if (at < line.size()) ++at;
    if (line.size() - at > static_cast<std::size_t>(MSG_FILE_MAX_TEXT)) {
      if (routine != nullptr) routine(path, line_number);
      continue;
    }
    state.texts[number].assign(line, at, std::string::npos);
    given[number] = true;
  }
  std::fclose(file);
  return 1;
}

const char *msg_file_text(int number) {
  if (number < 1 || number > MSG_FILE_TEXT_COUNT) return "";
  return message_file_state().texts[number].c_str();
}
