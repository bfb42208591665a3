/*
 * Supplies what an encoding inherits when it does not override it: points, vectors and headers are
 * broken into doubles and ints, while record indices and line breaks are dropped. write_token
 * sends a kept value back through the virtual typed writers, so each encoding gives it its own
 * form.
 */
#include "model/files/model_stream.h"

#include <cstring>

#include "model/files/model_stream_facade.h"
#include "model/files/stream_token.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/vector_types.h"

const char *const MS_KEPT_FALSE_WORD = "0";
const char *const MS_KEPT_TRUE_WORD = "1";

// A stream made current after this one stays in place, because only a match is cleared.
ModelStream::~ModelStream() {
  if (g_model_stream == this) g_model_stream = nullptr;
}

void ModelStream::write_word(const char *, int) { raise_error(MSG_STREAM_NO_FORM); }

void ModelStream::write_position(const Point3 *position) {
  write_double(position->x);
  write_double(position->y);
  write_double(position->z);
}

Point3 *ModelStream::read_position(Point3 *out) {
  out->x = read_double();
  out->y = read_double();
  out->z = read_double();
  return out;
}

void ModelStream::write_vector(const Vector3 *vector) {
  write_double(vector->x);
  write_double(vector->y);
  write_double(vector->z);
}

Vector3 *ModelStream::read_vector(Vector3 *out) {
  out->x = read_double();
  out->y = read_double();
  out->z = read_double();
  return out;
}

void ModelStream::write_header(int version, int object_count, int root_count, int reserved) {
  write_int(version);
  write_int(object_count);
  write_int(root_count);
  write_int(reserved);
}

// Reads in the order write_header writes and returns 1 without judging the values; read_objects
// checks the version and the counts.
int ModelStream::read_header(int *version, int *object_count, int *root_count, int *reserved) {
  *version = read_int();
  *object_count = read_int();
  *root_count = read_int();
  *reserved = read_int();
  return 1;
}

void ModelStream::write_record_index(int) {}
// On -1 read_objects numbers the record itself, one after the previous.
int ModelStream::read_record_index() { return -1; }
void ModelStream::line_break() {}

void ModelStream::write_token(const StreamToken *token) {
  switch (token->kind) {
    case TOKEN_UCHAR:
    case TOKEN_CHAR:
      // The mask keeps the low byte, so 255 and -1 both write the byte 0xff.
      write_char(static_cast<char>(token->value.integer & 0xff));
      break;
    case TOKEN_SHORT:
      write_short(static_cast<short>(token->value.integer));
      break;
    case TOKEN_INT:
      write_int(static_cast<int>(token->value.integer));
      break;
    case TOKEN_FLOAT:
      write_float(token->value.real32);
      break;
    case TOKEN_DOUBLE:
      write_double(token->value.real);
      break;
    case TOKEN_STRING8:
    case TOKEN_STRING16:
    case TOKEN_STRING32:
      // Length 0 makes the writer take the text up to its terminator.
      write_string(token->text(), 0);
      break;
    case TOKEN_TRUE:
      write_logical(1, MS_KEPT_FALSE_WORD, MS_KEPT_TRUE_WORD);
      break;
    case TOKEN_FALSE:
      write_logical(0, MS_KEPT_FALSE_WORD, MS_KEPT_TRUE_WORD);
      break;
    case TOKEN_REFERENCE:
      write_reference(token->reference_index());
      break;
    case TOKEN_NAME_LAST:
      write_name_part(token->text(), NAME_PART_LAST);
      break;
    case TOKEN_NAME_MORE:
      write_name_part(token->text(), NAME_PART_MORE);
      break;
    case TOKEN_GROUP_BEGIN:
      write_group_begin();
      break;
    case TOKEN_GROUP_END:
      write_group_end();
      break;
    case TOKEN_END_RECORD:
      end_record();
      break;
    case TOKEN_WORD:
      // Raises 14006 in an encoding that keeps the default write_word.
      write_word(token->text(), static_cast<int>(std::strlen(token->text())));
      break;
    case TOKEN_POSITION:
      write_position(token->position());
      break;
    case TOKEN_VECTOR:
      write_vector(token->vector());
      break;
    default:
      break;
  }
}

StreamToken *ModelStream::read_token() { return nullptr; }

int ModelStream::is_self_describing() const { return 1; }

// On -1 read_objects cannot check the header's count against the file, so it caps the table's
// first size and lets it grow with the records.
long ModelStream::bytes_remaining() { return -1; }
