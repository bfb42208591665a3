/*
 * Forwards each ms_* call to the one stream held in g_model_stream, so class save and restore code
 * needs no stream argument. The drivers call ms_set_current before the first read or write, and
 * the stream's destructor clears the pointer again. The pointer is borrowed: nothing here frees a
 * stream. With no current stream, writes are dropped and reads return a fixed fallback, without an
 * error.
 */
#include "model/files/model_stream_facade.h"

#include "model/files/model_stream.h"
#include "runtime/values/vector_types.h"

ModelStream *g_model_stream = nullptr;

// The former stream is neither flushed nor remembered; a caller that switches for a while has to
// keep the result of ms_current and set it back.
void ms_set_current(ModelStream *stream) { g_model_stream = stream; }
ModelStream *ms_current() { return g_model_stream; }

void ms_write_logical(int value, const char *false_word, const char *true_word) {
  if (g_model_stream != nullptr) g_model_stream->write_logical(value, false_word, true_word);
}
int ms_read_logical(const char *false_word, const char *true_word) {
  return g_model_stream != nullptr ? g_model_stream->read_logical(false_word, true_word) : 0;
}
void ms_write_char(char c) {
  if (g_model_stream != nullptr) g_model_stream->write_char(c);
}
int ms_read_char() { return g_model_stream != nullptr ? g_model_stream->read_char() : 0; }
void ms_write_int(int value) {
  if (g_model_stream != nullptr) g_model_stream->write_int(value);
}
int ms_read_int() { return g_model_stream != nullptr ? g_model_stream->read_int() : 0; }
void ms_write_double(double value) {
  if (g_model_stream != nullptr) g_model_stream->write_double(value);
}
// The fallback is the same value that ms_read_point and ms_read_vector put in all three
// coordinates.
double ms_read_double() { return g_model_stream != nullptr ? g_model_stream->read_double() : MS_DEFAULT_DOUBLE; }
void ms_write_string(const char *text) {
  if (g_model_stream != nullptr) g_model_stream->write_string(text, 0);
}
// A length of 0 or less means the whole text, not none of it: "abc" with 2 writes "ab", with 0 it
// writes "abc".
void ms_write_string_n(const char *text, int length) {
  if (g_model_stream != nullptr) g_model_stream->write_string(text, length);
}
int ms_read_string_into(char *buffer, unsigned size) {
  return g_model_stream != nullptr ? g_model_stream->read_string_into(buffer, size) : 0;
}
// Without a stream the result is null and *length is left as it was.
char *ms_read_string(int *length) {
  return g_model_stream != nullptr ? g_model_stream->read_string(length) : nullptr;
}
void ms_write_point(const Point3 *position) {
  if (g_model_stream != nullptr) g_model_stream->write_position(position);
}
Point3 *ms_read_point(Point3 *out) {
  if (g_model_stream != nullptr) return g_model_stream->read_position(out);
  *out = Point3(MS_DEFAULT_DOUBLE, MS_DEFAULT_DOUBLE, MS_DEFAULT_DOUBLE);
  return out;
}
void ms_write_vector(const Vector3 *vector) {
  if (g_model_stream != nullptr) g_model_stream->write_vector(vector);
}
Vector3 *ms_read_vector(Vector3 *out) {
  if (g_model_stream != nullptr) return g_model_stream->read_vector(out);
  *out = Vector3(MS_DEFAULT_DOUBLE, MS_DEFAULT_DOUBLE, MS_DEFAULT_DOUBLE);
  return out;
}
void ms_write_reference(int index) {
  if (g_model_stream != nullptr) g_model_stream->write_reference(index);
}
int ms_read_reference() { return g_model_stream != nullptr ? g_model_stream->read_reference() : 0; }
// The 1 says that a stream took the header, not that it reached the file; save_object_list finds
// write failures when it flushes.
int ms_write_header(int version, int object_count, int root_count, int reserved) {
  if (g_model_stream == nullptr) return 0;
  g_model_stream->write_header(version, object_count, root_count, reserved);
  return 1;
}
// restore_object_list relies on the 0 to go from the tagged encoding to the binary one.
int ms_read_header(int *version, int *object_count, int *root_count, int *reserved) {
  return g_model_stream != nullptr ? g_model_stream->read_header(version, object_count, root_count, reserved) : 0;
}
void ms_write_name(const char *text) {
  if (g_model_stream != nullptr) g_model_stream->write_name_part(text, NAME_PART_LAST);
}
// Leaves the name open for a further part: "a" written here and then "b" through ms_write_name
// read back as "a-b".
void ms_write_name_more(const char *text) {
  if (g_model_stream != nullptr) g_model_stream->write_name_part(text, NAME_PART_MORE);
}
void ms_write_name_part(const char *text, int flag) {
  if (g_model_stream != nullptr) g_model_stream->write_name_part(text, flag);
}
// Without a stream the buffer is not touched, so it is not terminated either.
int ms_read_name(char *buffer, int size) {
  return g_model_stream != nullptr ? g_model_stream->read_name(buffer, size) : 0;
}
void ms_write_record_index(int index) {
  if (g_model_stream != nullptr) g_model_stream->write_record_index(index);
}
int ms_read_record_index() { return g_model_stream != nullptr ? g_model_stream->read_record_index() : -1; }
void ms_line_break() {
  if (g_model_stream != nullptr) g_model_stream->line_break();
}
void ms_end_record() {
  if (g_model_stream != nullptr) g_model_stream->end_record();
}
void ms_write_group_begin() {
  if (g_model_stream != nullptr) g_model_stream->write_group_begin();
}
int ms_read_group_begin() { return g_model_stream != nullptr ? g_model_stream->read_group_begin() : 0; }
void ms_write_group_end() {
  if (g_model_stream != nullptr) g_model_stream->write_group_end();
}
int ms_read_group_end() { return g_model_stream != nullptr ? g_model_stream->read_group_end() : 0; }
void ms_write_token(const StreamToken *token) {
  if (g_model_stream != nullptr) g_model_stream->write_token(token);
}
StreamToken *ms_read_token() { return g_model_stream != nullptr ? g_model_stream->read_token() : nullptr; }
long ms_tell() { return g_model_stream != nullptr ? g_model_stream->tell() : 0; }
// Takes an absolute position, as ms_tell gives it. write_objects goes back to the header this way
// and then returns to the end; on -1 for the first move it closes a file of a recent enough
// version with the end name instead.
int ms_seek(long position) {
  return g_model_stream != nullptr ? g_model_stream->seek(position, SEEK_FROM_START) : -1;
}
// Decides how read_objects treats a class it does not fully know: 0 makes it an error, 1 a
// warning.
int ms_is_self_describing() { return g_model_stream != nullptr ? g_model_stream->is_self_describing() : 0; }
