/*
 * Writes a C string as numbers, so "AB" gives 2 65 66, and null gives 0 just as an empty string
 * does.
 */
#include "model/objects/journal_value_text.h"

#include <cstring>

#include "model/files/text_writer.h"

TextWriter *text_write_char_array(TextWriter *writer, const char *text) {
  const int length = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
  text_write_int(writer, length);
  for (int i = 0; i < length; ++i) {
    // The cast keeps bytes above 127 positive where char is signed: 0xE9 gives 233, not -23.
    text_write_int(text_write_string(writer, " "), static_cast<unsigned char>(text[i]));
  }
  return writer;
}
