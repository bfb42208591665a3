#pragma once
// TaggedModelStream: the self-describing binary encoding. Every value is a kind byte (a
// StreamTokenKind) and its little-endian bytes, so any record can be cut into tokens without knowing
// its class. A word of a text file travels as a word item; typed reads take their values out of it
// through a StreamWordCursor. TaggedFileStream is the encoding over a runtime file.

#include <cstdio>
#include <memory>

#include "model/files/model_stream.h"
#include "model/files/stream_bytes.h"
#include "model/files/stream_word_cursor.h"

// The 15 bytes that open every tagged file.
constexpr int TAGGED_SIGNATURE_LENGTH = 15;
extern const unsigned char TAGGED_SIGNATURE[TAGGED_SIGNATURE_LENGTH];

class TaggedModelStream : public ModelStream {
 public:
  TaggedModelStream() = default;

  void write_logical(int value, const char *false_word, const char *true_word) override;
  int read_logical(const char *false_word, const char *true_word) override;
  void write_char(char c) override;
  int read_char() override;
  void write_short(short value) override;
  short read_short() override;
  void write_int(int value) override;
  int read_int() override;
  void write_float(float value) override;
  float read_float() override;
  void write_double(double value) override;
  double read_double() override;
  void write_string(const char *text, int length) override;
  int read_string_into(char *buffer, unsigned size) override;
  char *read_string(int *length) override;
  void write_word(const char *text, int length) override;
  void write_position(const Point3 *position) override;
  Point3 *read_position(Point3 *out) override;
  void write_vector(const Vector3 *vector) override;
  Vector3 *read_vector(Vector3 *out) override;
  void write_reference(int index) override;
  int read_reference() override;
  // The signature, then the four values as full 32-bit ints.
  void write_header(int version, int object_count, int root_count, int reserved) override;
  int read_header(int *version, int *object_count, int *root_count, int *reserved) override;
  void write_name_part(const char *text, int flag) override;
  int read_name(char *buffer, int size) override;
  void end_record() override;
  void write_group_begin() override;
  int read_group_begin() override;
  void write_group_end() override;
  int read_group_end() override;
  StreamToken *read_token() override;

  // The file access left to the subclass.
  virtual int read_bytes(char *buffer, int n) = 0;
  virtual void write_bytes(const char *data, int n) = 0;
  // The kind byte, then n bytes of data when data is set and n is not 0.
  void write_tagged(int kind, const char *data, int n);
  // The next kind, or 0 while a word still holds values.
  int read_tag();
  // The next byte as a kind, words not expanded; 14002 at the end of the file.
  int read_tag_byte();
  // read_tag, raising error unless the kind is kind (or kind is 0, or a word serves a value kind).
  int expect_tag(int kind, int error);
  // Exactly n bytes; fewer raise 14002.
  int read_exact(char *buffer, int n);
  // A string length in the width of the kind (7: one unsigned byte, 8: two signed, 9: four); 14004
  // for another kind. The length is checked against the bytes that remain (14001 when negative,
  // 14002 when beyond the file).
  int read_length(int kind);

  std::unique_ptr<StreamWordCursor> cursor;
  // A kind read ahead and handed back (by read_group_begin, where no group stands), or -1.
  int pending_kind = -1;

 private:
  static constexpr int TRIPLE_BYTES = 24;

  // n bytes of item data into a new terminated text, n checked against the file first.
  char *read_item_text(int n);
  // The value after a length kind in its width (as read_length), unchecked; 14004 for another kind.
  int read_length_value(int kind);
  // Three doubles as one item of kind (a position or a vector), and their bytes read back.
  void write_triple(int kind, double x, double y, double z);
  void read_triple(double xyz[3]);
  void read_number(unsigned char *bytes, int n) { read_exact(reinterpret_cast<char *>(bytes), n); }
};

class TaggedFileStream final : public TaggedModelStream {
 public:
  // file: opened by the caller in binary mode.
  explicit TaggedFileStream(FILE *file) : file_(file) {}

  int read_bytes(char *buffer, int n) override;
  void write_bytes(const char *data, int n) override;
  long tell() override { return file_.tell(); }
  int seek(long position, int origin) override { return file_.seek(position, origin); }
  long bytes_remaining() override { return file_.remaining_from(file_.tell()); }

 private:
  StreamFile file_;
};
