#pragma once
// ModelStream: the interface of one model-file encoding. One stream object serves one file that the
// caller opened, both writing and reading it; it knows nothing of model objects. Classes never call
// a stream directly: they write and read their fields through the ms_* facade
// (model_stream_facade.h), which forwards to the current stream, so the same class code writes a
// text, a binary or a tagged file.
//
// While a stream lives, its file is reached only through it: the binary streams buffer what they
// read and write, and hand the file back positioned after the last byte they used.
//
// Errors: 14001 a text does not fit its buffer (or a name part is too long to write), 14002 the file
// ends early, 14003 a logical cannot be read, 14004 an integer (or, tagged, a kind byte) was
// expected and something else found, 14005 the same for a real, 14006 the encoding has no form for
// the value. A stream that raised is left where the error occurred.

#include <cstdio>
#include <cstring>

struct Point3;
struct Vector3;
class StreamToken;

// Flags of write_name_part.
constexpr int NAME_PART_LAST = 1;
constexpr int NAME_PART_MORE = 2;

// Origins of seek.
constexpr int SEEK_FROM_START = 0;
constexpr int SEEK_FROM_CURRENT = 1;
constexpr int SEEK_FROM_END = 2;

// The words written for kept logical tokens: digits, which every reader of a logical takes
// whatever the words of the class that reads it.
extern const char *const MS_KEPT_FALSE_WORD;
extern const char *const MS_KEPT_TRUE_WORD;

// The length write_string and write_word take of text: length when positive, else the text's own.
inline std::size_t model_stream_text_length(const char *text, int length) {
  return length > 0 ? static_cast<std::size_t>(length) : std::strlen(text);
}

// Calls piece (start, length, more) for each piece of a name part between '-', in order; more is
// set for every piece but the last, and for the last too unless flag is NAME_PART_LAST. The binary
// encodings store a name piece by piece.
template <class Piece>
void model_stream_name_pieces(const char *text, int flag, Piece piece) {
  // Each round steps past one '-', so the walk ends at the text's terminator.
  for (const char *start = text;;) {
    const char *dash = std::strchr(start, '-');
    const std::size_t length = dash != nullptr ? static_cast<std::size_t>(dash - start) : std::strlen(start);
    piece(start, length, dash != nullptr || flag != NAME_PART_LAST);
    if (dash == nullptr) return;
    start = dash + 1;
  }
}

class ModelStream {
 public:
  ModelStream() = default;
  // Clears g_model_stream when this stream is current, so the facade never reaches a freed stream.
  virtual ~ModelStream();
  ModelStream(const ModelStream &) = delete;
  ModelStream &operator=(const ModelStream &) = delete;

  virtual void write_logical(int value, const char *false_word, const char *true_word) = 0;
  virtual int read_logical(const char *false_word, const char *true_word) = 0;
  virtual void write_char(char c) = 0;
  // The byte (0 to 255), or -1 at the end of the file (binary and text) or of a word (tagged).
  virtual int read_char() = 0;
  virtual void write_short(short value) = 0;
  virtual short read_short() = 0;
  virtual void write_int(int value) = 0;
  virtual int read_int() = 0;
  virtual void write_float(float value) = 0;
  virtual float read_float() = 0;
  virtual void write_double(double value) = 0;
  virtual double read_double() = 0;
  // length 0 (or less): the text's own length up to its terminator.
  virtual void write_string(const char *text, int length) = 0;
  // Reads a string of at most size characters into buffer, which holds size + 1 bytes; a longer
  // (or negative) stored length raises 14001 before anything is read into the buffer. Returns the
  // length; the text is terminated.
  virtual int read_string_into(char *buffer, unsigned size) = 0;
  // A new terminated text (std::malloc; the caller frees it with std::free); *length its length.
  virtual char *read_string(int *length) = 0;
  // Raw text of the text encoding; 14006 where the encoding has no form for it.
  virtual void write_word(const char *text, int length);
  virtual void write_position(const Point3 *position);
  virtual Point3 *read_position(Point3 *out);
  virtual void write_vector(const Vector3 *vector);
  virtual Vector3 *read_vector(Vector3 *out);
  // An object's index in the save or restore list; -1 for none.
  virtual void write_reference(int index) = 0;
  virtual int read_reference() = 0;
  virtual void write_header(int version, int object_count, int root_count, int reserved);
  // 1 when a header of this encoding was read; 0 when not, the file then left where it was.
  virtual int read_header(int *version, int *object_count, int *root_count, int *reserved);
  // flag: NAME_PART_LAST or NAME_PART_MORE. A name of several parts reads back joined by '-'.
  virtual void write_name_part(const char *text, int flag) = 0;
  // Reads a whole name into buffer, which holds size bytes (terminator included); a name that does
  // not fit, or a size below 1, raises 14001. Returns the name's length.
  virtual int read_name(char *buffer, int size) = 0;
  virtual void write_record_index(int index);
  // The record's index, or -1 when the record has none.
  virtual int read_record_index();
  // Keeps text files readable; carries no data.
  virtual void line_break();
  virtual void end_record() = 0;
  virtual void write_group_begin() = 0;
  // 1 when a group begins (ends) here, else 0.
  virtual int read_group_begin() = 0;
  virtual void write_group_end() = 0;
  virtual int read_group_end() = 0;
  // Writes the token through the typed writers by its kind; a kind outside 1 to 20 writes nothing.
  virtual void write_token(const StreamToken *token);
  // A new token owned by the caller, or null at the end of the record.
  virtual StreamToken *read_token();
  virtual long tell() = 0;
  // origin: SEEK_FROM_START, SEEK_FROM_CURRENT or SEEK_FROM_END. 0 on success, -1 when the file
  // cannot be positioned (a pipe).
  virtual int seek(long position, int origin) = 0;
  // 1 when values can be read without knowing their class (text and tagged), 0 when not.
  virtual int is_self_describing() const;

  // Bytes between the read position and the end of the file, or -1 when the file cannot tell
  // (a pipe). Lengths and counts read from a file are checked against it.
  virtual long bytes_remaining();
};
