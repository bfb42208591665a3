/*
 * Writes numbers as fixed-width little-endian bytes, and strings and name pieces as an int count
 * followed by their bytes. Nothing marks a value's type, so reads must follow the exact order and
 * widths of the writes. Number reads go through read_number, which raises when bytes are lacking;
 * read_char and read_header report that through their return value instead.
 */
#include "model/files/binary_model_stream.h"

#include <climits>
#include <cstring>

namespace {

// The header's four ints (version, object count, root count, reserved) make 16 bytes.
constexpr std::size_t HEADER_VALUES = 4;

}  // namespace

void BinaryModelStream::read_number(unsigned char *bytes, std::size_t n, int bad_value) {
  if (file_.read(bytes, n) == n) return;
  raise_error(std::ferror(file_.file) ? bad_value : MSG_STREAM_SHORT_READ);
}

void BinaryModelStream::write_logical(int value, const char *, const char *) { write_int(value); }
int BinaryModelStream::read_logical(const char *, const char *) { return read_int(); }

void BinaryModelStream::write_char(char c) { file_.write(&c, 1); }

int BinaryModelStream::read_char() {
  unsigned char byte;
  // A byte comes back as 0 to 255, so a stored 0xFF reads as 255 and stays distinct from the -1
  // that means nothing could be read.
  return file_.read(&byte, 1) == 1 ? byte : -1;
}

void BinaryModelStream::write_short(short value) {
  unsigned char bytes[2];
  // The unsigned cast keeps the bit pattern of negative values: -2 becomes 0xFFFE, stored as FE
  // FF, and read_short casts it back to -2.
  le_put16(bytes, static_cast<std::uint16_t>(value));
  file_.write(bytes, sizeof bytes);
}

short BinaryModelStream::read_short() {
  unsigned char bytes[2];
  read_number(bytes, sizeof bytes, MSG_STREAM_BAD_INTEGER);
  return static_cast<short>(le_get16(bytes));
}

void BinaryModelStream::write_int(int value) {
  unsigned char bytes[4];
  le_put32(bytes, static_cast<std::uint32_t>(value));
  file_.write(bytes, sizeof bytes);
}

int BinaryModelStream::read_int() {
  unsigned char bytes[4];
  read_number(bytes, sizeof bytes, MSG_STREAM_BAD_INTEGER);
  return static_cast<int>(le_get32(bytes));
}

void BinaryModelStream::write_float(float value) {
  unsigned char bytes[4];
  le_put_float(bytes, value);
  file_.write(bytes, sizeof bytes);
}

float BinaryModelStream::read_float() {
  unsigned char bytes[4];
  read_number(bytes, sizeof bytes, MSG_STREAM_BAD_REAL);
  return le_get_float(bytes);
}

void BinaryModelStream::write_double(double value) {
  unsigned char bytes[8];
  le_put_double(bytes, value);
  file_.write(bytes, sizeof bytes);
}

double BinaryModelStream::read_double() {
  unsigned char bytes[8];
  read_number(bytes, sizeof bytes, MSG_STREAM_BAD_REAL);
  return le_get_double(bytes);
}

void BinaryModelStream::write_string(const char *text, int length) {
  int n = static_cast<int>(model_stream_text_length(text, length));
  // The count goes first and no terminator is written; the readers learn the length from the count
  // alone.
  write_int(n);
  file_.write(text, static_cast<std::size_t>(n));
}

int BinaryModelStream::read_string_into(char *buffer, unsigned size) {
  int n = read_int();
  if (static_cast<unsigned>(n) > size) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  file_.read_exact(buffer, static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

char *BinaryModelStream::read_string(int *length) {
  int n = read_int();
  char *text = file_.read_text(n);
  *length = n;
  return text;
}

void BinaryModelStream::write_reference(int index) { write_int(index); }
int BinaryModelStream::read_reference() { return read_int(); }

void BinaryModelStream::write_header(int version, int object_count, int root_count, int reserved) {
  write_int(version);
  write_int(object_count);
  write_int(root_count);
  write_int(reserved);
}

int BinaryModelStream::read_header(int *version, int *object_count, int *root_count, int *reserved) {
  // The start is remembered so that a short read can put the position back, leaving the file as it
  // was for whoever tries it next. In that case the four outputs are not touched. The contents are
  // not checked here: any 16 bytes count as a header.
  long start = file_.tell();
  unsigned char bytes[4 * HEADER_VALUES];
  if (file_.read(bytes, sizeof bytes) != sizeof bytes) {
    file_.seek(start, SEEK_FROM_START);
    return 0;
  }
  *version = static_cast<int>(le_get32(bytes));
  *object_count = static_cast<int>(le_get32(bytes + 4));
  *root_count = static_cast<int>(le_get32(bytes + 8));
  *reserved = static_cast<int>(le_get32(bytes + 12));
  return 1;
}

void BinaryModelStream::write_name_part(const char *text, int flag) {
  // Each piece is one count and its bytes; a negative count says more pieces follow.
  model_stream_name_pieces(text, flag, [this](const char *piece, std::size_t length, bool more) {
    const int count = static_cast<int>(length);
    write_int(more ? -count : count);
    file_.write(piece, length);
  });
}

// Joins the pieces of a name with '-' until a count that is not negative marks the last one.
// Counts -3 and 2 with the bytes abc and de give abc-de and return 6.
int BinaryModelStream::read_name(char *buffer, int size) {
  if (size < 1) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  int total = 0;
  // Each piece adds at least its '-' to total, so the loop ends within size pieces.
  for (;;) {
    int count = read_int();
    // INT_MIN has no positive counterpart in an int, so negating it on the next line would
    // overflow.
    if (count == INT_MIN) raise_error(MSG_STREAM_TEXT_TOO_LONG);
    int n = count < 0 ? -count : count;
    // Using >= keeps one byte free after the piece, for its '-' or for the final null. The example
    // abc-de therefore needs a size of 7; with 6, the second piece has 2 bytes left for its 2
    // characters and raises.
    if (n >= size - total) raise_error(MSG_STREAM_TEXT_TOO_LONG);
    file_.read_exact(buffer + total, static_cast<std::size_t>(n));
    total += n;
    if (count >= 0) break;
    buffer[total++] = '-';
  }
  buffer[total] = '\0';
  return total;
}
