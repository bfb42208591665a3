/*
 * Parses numbers, logicals, counted strings and triples from one block of text that the cursor
 * owns and frees. The position moves forward from start to end, and the readers raise an error
 * when the text is used up or does not fit the type. Numbers and logicals swallow the rest of
 * their item and the white space behind it, while strings and single characters stop right after
 * their last character.
 */
#include "model/files/stream_word_cursor.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "model/files/stream_token.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/vector_types.h"

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

StreamWordCursor::StreamWordCursor(char *text, std::size_t length)
    : start(text), cursor(text), end(text + length) {
  skip_white();
}

StreamWordCursor::~StreamWordCursor() { std::free(start); }

void StreamWordCursor::skip_white() {
  while (cursor < end && is_white(*cursor)) ++cursor;
}

// Whatever a number leaves of its item is dropped: reading an int from "12.5 7" gives 12, skips
// ".5" and stops at the 7.
void StreamWordCursor::skip_item() {
  while (cursor < end && !is_white(*cursor)) ++cursor;
  skip_white();
}

bool StreamWordCursor::at_end() {
  if (start == nullptr) return true;
  skip_white();
  return cursor >= end;
}

int StreamWordCursor::next_char() {
  if (cursor >= end) return -1;
  // The cast keeps a byte such as 0xFF at 255, apart from the -1 that means the end.
  return static_cast<unsigned char>(*cursor++);
}

int StreamWordCursor::read_int() {
  skip_white();
  if (cursor >= end) raise_error(MSG_STREAM_SHORT_READ);
  const char *first = cursor;
  // std::from_chars refuses a leading plus, so it is stepped over; a plus that ends the text stays
  // and raises the error.
  if (*first == '+' && first + 1 < end) ++first;
  int value = 0;
  auto result = std::from_chars(first, end, value);
  if (result.ec != std::errc()) raise_error(MSG_STREAM_BAD_INTEGER);
  cursor = result.ptr;
  skip_item();
  return value;
}

double StreamWordCursor::read_double() {
  skip_white();
  if (cursor >= end) raise_error(MSG_STREAM_SHORT_READ);
  const char *first = cursor;
  if (*first == '+' && first + 1 < end) ++first;
  double value = 0.0;
  auto result = std::from_chars(first, end, value);
  // Covers text that is no number as well as a value out of range for a double.
  if (result.ec != std::errc()) raise_error(MSG_STREAM_BAD_REAL);
  cursor = result.ptr;
  skip_item();
  return value;
}

int StreamWordCursor::read_logical(const char *false_word, const char *true_word) {
  skip_white();
  if (cursor >= end) raise_error(MSG_STREAM_SHORT_READ);
  char c = *cursor;
  // The digit is still unread, so read_int() takes the whole number: "10" gives 1 and "0" gives 0.
  if (c >= '0' && c <= '9') return read_int() != 0 ? 1 : 0;
  int result;
  // One letter decides, case included, so the two words must not be empty and must differ in their
  // first letter.
  if (c == false_word[0]) {
    result = 0;
  } else if (c == true_word[0]) {
    result = 1;
  } else {
    raise_error(MSG_STREAM_BAD_LOGICAL);
  }
  skip_item();
  return result;
}

// Leaves the cursor on the first character of the string. In "3  ab x" the count is 3, one blank
// is the separator, and the string is " ab" with its own blank. A negative count is passed on for
// the callers to refuse.
int StreamWordCursor::read_count() {
  skip_white();
  if (cursor >= end) raise_error(MSG_STREAM_SHORT_READ);
  int n = 0;
  auto result = std::from_chars(cursor, end, n);
  if (result.ec != std::errc()) raise_error(MSG_STREAM_BAD_INTEGER);
  cursor = result.ptr;
  // Exactly one separator, as the text encoding writes it: a text may begin with blanks.
  if (cursor < end) ++cursor;
  return n;
}

char *StreamWordCursor::read_string(int *length) {
  int n = read_count();
  if (n < 0) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  if (static_cast<std::size_t>(n) > static_cast<std::size_t>(end - cursor)) raise_error(MSG_STREAM_SHORT_READ);
  char *text = stream_text_copy(cursor, static_cast<std::size_t>(n));
  cursor += n;
  *length = n;
  return text;
}

int StreamWordCursor::read_string_into(char *buffer, unsigned size) {
  int n = read_count();
  // A negative count is refused here too: -1 turns into 4294967295. Both checks come before the
  // copy, so an error leaves buffer untouched.
  if (static_cast<unsigned>(n) > size) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  if (static_cast<std::size_t>(n) > static_cast<std::size_t>(end - cursor)) raise_error(MSG_STREAM_SHORT_READ);
  std::memcpy(buffer, cursor, static_cast<std::size_t>(n));
  buffer[n] = '\0';
  cursor += n;
  return n;
}

Point3 *StreamWordCursor::read_position(Point3 *out) {
  // The parts are stored as they are read, so an error in a later one leaves the earlier ones
  // changed.
  out->x = read_double();
  out->y = read_double();
  out->z = read_double();
  return out;
}

Vector3 *StreamWordCursor::read_vector(Vector3 *out) {
  out->x = read_double();
  out->y = read_double();
  out->z = read_double();
  return out;
}
