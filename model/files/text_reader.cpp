/*
 * Reads white-space separated values from a text file with stdio. The read functions return the
 * reader, so calls can be chained, and leave their outcome in status. A later read overwrites it,
 * so a chain shows only the last outcome.
 */
#include "model/files/text_reader.h"

#include <cctype>
#include <cinttypes>

// A file already open is closed first, even when file_name is null and the call returns 0.
int TextReader::open(const char *file_name) {
  close();
  status = 0;
  if (file_name == nullptr) return 0;
  file = std::fopen(file_name, "r");
  return file != nullptr ? 1 : 0;
}

void TextReader::close() {
  if (file == nullptr) return;
  std::fseek(file, 0, SEEK_END);
  std::fclose(file);
  file = nullptr;
}

// A reader without a file reads nothing: status 0.
static bool text_reader_usable(TextReader *reader) {
  if (reader->file != nullptr) return true;
  reader->status = 0;
  return false;
}

// status takes the fscanf result: 1 when read, 0 when no number stands there, EOF at the end.
TextReader *text_read_int(TextReader *reader, int *value) {
  if (text_reader_usable(reader)) reader->status = std::fscanf(reader->file, "%d", value);
  return reader;
}

TextReader *text_read_id(TextReader *reader, JournalObjectId *id) {
  // The id is hexadecimal: 1f reads as 31.
  if (text_reader_usable(reader)) reader->status = std::fscanf(reader->file, "%" SCNx64, id);
  return reader;
}

TextReader *text_read_double(TextReader *reader, double *value) {
  // The decimal point fscanf expects follows the process locale.
  if (text_reader_usable(reader)) reader->status = std::fscanf(reader->file, "%lf", value);
  return reader;
}

TextReader *text_read_word(TextReader *reader, char *buffer, int size) {
  if (size > 0) buffer[0] = '\0';
  if (!text_reader_usable(reader) || size <= 0) return reader;
  int c = std::fgetc(reader->file);
  while (c != EOF && std::isspace(c)) c = std::fgetc(reader->file);
  if (c == EOF) {
    reader->status = -1;
    return reader;
  }
  int length = 0;
  // The word ends at white space or at the end of the file; the file bounds the loop.
  while (c != EOF && !std::isspace(c)) {
    // Excess characters are consumed but dropped: with size 4, abcdef gives abc and the next read
    // starts after the whole word.
    if (length < size - 1) buffer[length++] = static_cast<char>(c);
    c = std::fgetc(reader->file);
  }
  if (c != EOF) std::ungetc(c, reader->file);
  buffer[length] = '\0';
  reader->status = 1;
  return reader;
}

TextReader *text_read_char(TextReader *reader, char *value) {
  if (!text_reader_usable(reader)) return reader;
  int c = std::fgetc(reader->file);
  if (c == EOF) {
    reader->status = -1;
    return reader;
  }
  *value = static_cast<char>(c);
  reader->status = -2;
  return reader;
}
