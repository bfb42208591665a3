/*
 * Writes journal values to a C file stream as plain text. Each write function first tests for a
 * writer with an open file, so a chain of calls needs no checks of its own. Separators are left to
 * the caller.
 */
#include "model/files/text_writer.h"

#include <cinttypes>
#include <cstdint>

#include "model/objects/journal_command.h"

int TextWriter::open(const char *file_name) {
  // Runs before the null test, so a null name still closes the previous file.
  close();
  if (file_name == nullptr) return 0;
  file = std::fopen(file_name, "w");
  return file != nullptr ? 1 : 0;
}

void TextWriter::close() {
  if (file == nullptr) return;
  std::fseek(file, 0, SEEK_END);
  std::fclose(file);
  file = nullptr;
}

TextWriter *text_write_int(TextWriter *writer, int value) {
  if (writer != nullptr && writer->file != nullptr) std::fprintf(writer->file, "%d", value);
  return writer;
}

TextWriter *text_write_pointer(TextWriter *writer, const void *address) {
  if (writer != nullptr && writer->file != nullptr) {
    // The # flag adds 0x only to a nonzero value, so null comes out as a bare 0.
    std::fprintf(writer->file, "%#" PRIxPTR, reinterpret_cast<std::uintptr_t>(address));
  }
  return writer;
}

TextWriter *text_write_double(TextWriter *writer, double value) {
  // Seventeen significant digits identify a double exactly: 0.1 is written as 0.10000000000000001.
  if (writer != nullptr && writer->file != nullptr) std::fprintf(writer->file, "%.17g", value);
  return writer;
}

TextWriter *text_write_string(TextWriter *writer, const char *text) {
  if (writer != nullptr && writer->file != nullptr && text != nullptr) std::fputs(text, writer->file);
  return writer;
}

TextWriter *text_write_object(TextWriter *writer, const ModelObject *object) {
  return text_write_pointer(writer, object);
}

TextWriter *text_write_command_name(TextWriter *writer, const JournalCommand *command) {
  return text_write_string(writer, command == nullptr ? nullptr : command->name);
}
