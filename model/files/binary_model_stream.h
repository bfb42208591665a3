#pragma once
// BinaryModelStream: the untagged binary encoding. Every value is its raw little-endian bytes with
// no mark of its type, so a reader must know every record's layout; it cannot keep the data of
// unknown classes (not self-describing, no tokens, no words).

#include <cstdio>

#include "model/files/model_stream.h"
#include "model/files/stream_bytes.h"

class BinaryModelStream final : public ModelStream {
 public:
  // file: opened by the caller in binary mode, kept open for the stream's life, closed by it.
  explicit BinaryModelStream(FILE *file) : file_(file) {}

  void write_logical(int value, const char *false_word, const char *true_word) override;
  // The stored int, not reduced to 0 or 1.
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
  void write_reference(int index) override;
  int read_reference() override;
  void write_header(int version, int object_count, int root_count, int reserved) override;
  int read_header(int *version, int *object_count, int *root_count, int *reserved) override;
  void write_name_part(const char *text, int flag) override;
  int read_name(char *buffer, int size) override;
  void end_record() override {}
  void write_group_begin() override {}
  int read_group_begin() override { return 0; }
  void write_group_end() override {}
  int read_group_end() override { return 0; }
  long tell() override { return file_.tell(); }
  int seek(long position, int origin) override { return file_.seek(position, origin); }
  int is_self_describing() const override { return 0; }
  long bytes_remaining() override { return file_.remaining_from(file_.tell()); }

 private:
  // Reads n bytes of a number; short reads raise 14002 at the end of the file, else bad_value.
  void read_number(unsigned char *bytes, std::size_t n, int bad_value);

  StreamFile file_;
};
