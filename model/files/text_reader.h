#pragma once
// TextReader: the plain text stream a journal is read back with. Each reader stores the result of
// its read in status (items read, -1 at the end of the file, -2 after a character was read) and
// returns the reader, so that calls chain and the caller tests ok() once.

#include <cstdint>
#include <cstdio>

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

// How a journal names an object: its address when it was written, kept at full width so that ids
// of distinct live objects never collide.
using JournalObjectId = std::uint64_t;

class TextReader {
 public:
  TextReader() = default;
  ~TextReader() { close(); }
  TextReader(const TextReader &) = delete;
  TextReader &operator=(const TextReader &) = delete;

  // Closes an open file first; 1 when the named file opened for reading.
  int open(const char *file_name);
  void close();
  // 1 when the last read neither failed (0) nor met the end of the file (-1).
  int ok() const { return status != -1 && status != 0 ? 1 : 0; }

  int status = 0;
  FILE *file = nullptr;
};

TextReader *text_read_int(TextReader *reader, int *value);
TextReader *text_read_id(TextReader *reader, JournalObjectId *id);  // the form of text_write_pointer
TextReader *text_read_double(TextReader *reader, double *value);
// The next run of characters up to white space, cut to size - 1 characters (the rest of a longer
// word is skipped) and ended with a zero.
TextReader *text_read_word(TextReader *reader, char *buffer, int size);
// One character; status -1 at the end of the file, else -2.
TextReader *text_read_char(TextReader *reader, char *value);

KERNEL_EXPORT_END
