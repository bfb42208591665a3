/*
 * Builds, copies, frees and prints single typed values, with kind deciding which member of the
 * union is in use. Texts, positions and vectors are heap blocks owned by the token, so copy() and
 * free_value() branch on the same groups of kinds and must stay in step. Objects and shared
 * definitions are plain pointers here, and their lifetime is left to the holder of the token. The
 * text helpers hand out std::malloc blocks, which free_value() gives to std::free.
 */
#include "model/files/stream_token.h"

#include <cstdlib>
#include <cstring>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/vector_types.h"

namespace {

constexpr const char *TOKEN_DEFAULT_LABEL = "token";

void print_label(const char *label, FILE *stream) {
  std::fprintf(stream, "%s ", label != nullptr ? label : TOKEN_DEFAULT_LABEL);
}

void print_triple(double x, double y, double z, FILE *stream) {
  std::fputc('(', stream);
  debug_print_double(x, stream);
  std::fputs(", ", stream);
  debug_print_double(y, stream);
  std::fputs(", ", stream);
  debug_print_double(z, stream);
  std::fputc(')', stream);
}

}  // namespace

char *stream_text_alloc(std::size_t size) {
  // std::malloc(0) may return null, which would pass for running out of memory, so an empty
  // request takes one byte.
  char *text = static_cast<char *>(std::malloc(size == 0 ? 1 : size));
  if (text == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  return text;
}

char *stream_text_resize(char *text, std::size_t size) {
  char *resized = static_cast<char *>(std::realloc(text, size == 0 ? 1 : size));
  if (resized == nullptr) {
    // A failed std::realloc leaves the old block allocated, so it is freed before the error is
    // raised; the caller must not touch text again.
    std::free(text);
    raise_error(MSG_POOL_NO_MEMORY);
  }
  return resized;
}

char *stream_text_copy(const char *text, std::size_t length) {
  char *copy = stream_text_alloc(length + 1);
  // With length 0 text may be null, and std::memcpy must not get a null pointer even for no bytes.
  if (length != 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Kinds 7 to 9, 13, 14 and 18. References (12) and groups (15) can hold pointers too but stay out,
// as std::free must not run on them.
bool token_kind_has_text(int kind) {
  return (kind >= TOKEN_STRING8 && kind <= TOKEN_STRING32) || kind == TOKEN_NAME_LAST ||
         kind == TOKEN_NAME_MORE || kind == TOKEN_WORD;
}

StreamToken::StreamToken() : kind(0) { value.integer = 0; }
StreamToken::StreamToken(unsigned char v) : kind(TOKEN_UCHAR) { value.integer = v; }
// Going through signed char makes the byte 0xFF read as -1 whether or not the platform's char is
// signed.
StreamToken::StreamToken(char v) : kind(TOKEN_CHAR) { value.integer = static_cast<signed char>(v); }
StreamToken::StreamToken(short v) : kind(TOKEN_SHORT) { value.integer = v; }
StreamToken::StreamToken(int v) : kind(TOKEN_INT) { value.integer = v; }
StreamToken::StreamToken(float v) : kind(TOKEN_FLOAT) {
  // A float fills four of the union's eight bytes; the others are zeroed first because copy()
  // takes the union whole.
  value.integer = 0;
  value.real32 = v;
}
StreamToken::StreamToken(double v) : kind(TOKEN_DOUBLE) { value.real = v; }
StreamToken::StreamToken(char *text) : kind(TOKEN_STRING16) { value.pointer = text; }
StreamToken::StreamToken(int k, void *pointer) : kind(k) { value.pointer = pointer; }
StreamToken::StreamToken(int k, std::int64_t integer) : kind(k) { value.integer = integer; }

StreamToken::StreamToken(const Point3 &position) : kind(TOKEN_POSITION) {
  value.pointer = nullptr;
  value.pointer = new Point3(position);
}

StreamToken::StreamToken(const Vector3 &vector) : kind(TOKEN_VECTOR) {
  value.pointer = nullptr;
  value.pointer = new Vector3(vector);
}

void StreamToken::copy(const StreamToken &other) {
  free_value();
  if (token_kind_has_text(other.kind)) {
    const char *source = other.text();
    value.pointer = source == nullptr ? nullptr : stream_text_copy(source, std::strlen(source));
  } else if (other.kind == TOKEN_POSITION) {
    value.pointer = new Point3(*other.position());
  } else if (other.kind == TOKEN_VECTOR) {
    value.pointer = new Vector3(*other.vector());
  } else {
    value = other.value;
  }
  // The kind changes last: if an allocation above throws, an old heap kind still stands with a
  // null pointer, so the destructor frees nothing twice.
  kind = other.kind;
}

void StreamToken::free_value() {
  if (token_kind_has_text(kind)) {
    std::free(value.pointer);
  } else if (kind == TOKEN_POSITION) {
    delete static_cast<Point3 *>(value.pointer);
  } else if (kind == TOKEN_VECTOR) {
    delete static_cast<Vector3 *>(value.pointer);
  } else {
    // Numbers, references and group definitions are not owned here, so their value is left as it
    // is.
    return;
  }
  // Cleared so that a later call, such as the destructor's, finds nothing to free; kind stays
  // unchanged.
  value.pointer = nullptr;
}

void StreamToken::debug_print(const char *label, FILE *stream) const {
  if (stream == nullptr || kind < TOKEN_KIND_FIRST || kind > TOKEN_KIND_LAST) return;
  print_label(label, stream);
  switch (kind) {
    case TOKEN_UCHAR:
    case TOKEN_CHAR:
    case TOKEN_SHORT:
    case TOKEN_INT:
    case TOKEN_REFERENCE:
      std::fprintf(stream, "%d", static_cast<int>(value.integer));
      break;
    case TOKEN_FLOAT:
      debug_print_double(static_cast<double>(value.real32), stream);
      break;
    case TOKEN_DOUBLE:
      debug_print_double(value.real, stream);
      break;
    case TOKEN_TRUE:
      std::fputs("1", stream);
      break;
    case TOKEN_FALSE:
      std::fputs("0", stream);
      break;
    case TOKEN_GROUP_BEGIN:
      std::fputs("group begin", stream);
      break;
    case TOKEN_GROUP_END:
      std::fputs("group end", stream);
      break;
    case TOKEN_END_RECORD:
      std::fputs("end of record", stream);
      break;
    case TOKEN_POSITION:
      print_triple(position()->x, position()->y, position()->z, stream);
      break;
    case TOKEN_VECTOR:
      print_triple(vector()->x, vector()->y, vector()->z, stream);
      break;
    default:
      std::fprintf(stream, "\"%s\"", text() != nullptr ? text() : "");
      break;
  }
  std::fputc('\n', stream);
}
