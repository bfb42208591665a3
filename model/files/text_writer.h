#pragma once
// TextWriter: the plain text stream the journal is written with. Each writer appends one value in
// its fixed text form, with nothing around it, and returns the writer so that calls chain; a
// closed writer writes nothing. Every form reads back through the TextReader of the same type.

#include <cstdio>

class JournalCommand;
class ModelObject;

class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter() { close(); }
  TextWriter(const TextWriter &) = delete;
  TextWriter &operator=(const TextWriter &) = delete;

  // Closes an open file first; 1 when the named file opened for writing.
  int open(const char *file_name);
  // Moves to the end of an open file, closes it and forgets it.
  void close();

  FILE *file = nullptr;
};

TextWriter *text_write_int(TextWriter *writer, int value);  // decimal
// Hexadecimal with a 0x prefix, 0 for null: the full width of the address.
TextWriter *text_write_pointer(TextWriter *writer, const void *address);
TextWriter *text_write_double(TextWriter *writer, double value);  // 17 significant digits
TextWriter *text_write_string(TextWriter *writer, const char *text);  // as it stands
// The object's journal id: its address, as text_write_pointer.
TextWriter *text_write_object(TextWriter *writer, const ModelObject *object);
TextWriter *text_write_command_name(TextWriter *writer, const JournalCommand *command);
