#pragma once
// The stream facade: every model-object class writes and reads its fields through these functions,
// which forward to the current stream g_model_stream. While no stream is current a write does
// nothing and a read gives a default (0, -1 for a record index, null for texts and tokens,
// MS_DEFAULT_DOUBLE for reals and coordinates).

class ModelStream;
class StreamToken;
struct Point3;
struct Vector3;

// The current stream: set by the save, restore and copy drivers for one file.
extern ModelStream *g_model_stream;

// What the readers give while no stream is current.
constexpr double MS_DEFAULT_DOUBLE = 0.0;

void ms_set_current(ModelStream *stream);
ModelStream *ms_current();

void ms_write_logical(int value, const char *false_word, const char *true_word);
int ms_read_logical(const char *false_word, const char *true_word);
void ms_write_char(char c);
// The byte 0 to 255, or -1 at the end.
int ms_read_char();
void ms_write_int(int value);
int ms_read_int();
void ms_write_double(double value);
double ms_read_double();
void ms_write_string(const char *text);
void ms_write_string_n(const char *text, int length);
// At most size characters into buffer, which holds size + 1 bytes; a longer string raises 14001.
int ms_read_string_into(char *buffer, unsigned size);
// A new text (free with std::free), or null without a stream.
char *ms_read_string(int *length);
void ms_write_point(const Point3 *position);
Point3 *ms_read_point(Point3 *out);
void ms_write_vector(const Vector3 *vector);
Vector3 *ms_read_vector(Vector3 *out);
void ms_write_reference(int index);
int ms_read_reference();
int ms_write_header(int version, int object_count, int root_count, int reserved);
int ms_read_header(int *version, int *object_count, int *root_count, int *reserved);
void ms_write_name(const char *text);
void ms_write_name_more(const char *text);
void ms_write_name_part(const char *text, int flag);
int ms_read_name(char *buffer, int size);
void ms_write_record_index(int index);
int ms_read_record_index();
void ms_line_break();
void ms_end_record();
void ms_write_group_begin();
int ms_read_group_begin();
void ms_write_group_end();
int ms_read_group_end();
void ms_write_token(const StreamToken *token);
StreamToken *ms_read_token();
long ms_tell();
// 0 on success, -1 when the file cannot be positioned or no stream is current.
int ms_seek(long position);
int ms_is_self_describing();
