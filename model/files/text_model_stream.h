#pragma once
// TextModelStream: the readable encoding. Values are text separated by white space, records end
// with '#', and the records of classes the reader does not know are cut into tokens and kept. Text
// is written and read the same whatever the process locale, and CR LF line ends read as LF.

#include <cstdio>

#include "model/files/model_stream.h"
#include "model/files/stream_bytes.h"

// Precision of written doubles; 17 or more writes the shortest text that reads back exactly.
extern int g_text_real_digits;
int text_set_real_digits(int digits);
int text_real_digits();

class TextModelStream final : public ModelStream {
 public:
  // file: opened by the caller (text or binary mode alike on this platform), kept open meanwhile.
  explicit TextModelStream(FILE *file) : file_(file) {}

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
  void write_reference(int index) override;
  int read_reference() override;
  void write_header(int version, int object_count, int root_count, int reserved) override;
  int read_header(int *version, int *object_count, int *root_count, int *reserved) override;
  void write_name_part(const char *text, int flag) override;
  int read_name(char *buffer, int size) override;
  void write_record_index(int index) override;
  int read_record_index() override;
  void line_break() override;
  void end_record() override;
  void write_group_begin() override;
  int read_group_begin() override;
  void write_group_end() override;
  int read_group_end() override;
  // The tokenizer: the rest of a record as words, references and group marks; null at its end.
  StreamToken *read_token() override;
  long tell() override;
  int seek(long position, int origin) override;
  long bytes_remaining() override { return file_.remaining_from(tell()); }

  // Writes n bytes as they are.
  void write_bytes(const char *text, int n);

 private:
  static constexpr int NO_CHAR = -2;

  // The next character with CR LF read as LF; EOF at the end.
  int get();
  // Gives back the character get returned last (one at most).
  void unget(int c);
  int skip_white();
  // Reads an int after white space into *value: 1 when read, 0 when no number stands there, -1 at
  // the end of the file, 2 when its digits overflow an int. Never raises.
  int scan_int(long long low, long long high, long long *value);
  double scan_real(bool single, float *single_out);
  // Text bytes with the escaping that keeps a CR before LF through the CR LF reading.
  void put_text(const char *text, std::size_t n);
  void put_int(long long value);
  char *read_counted(int n);

  StreamFile file_;
  int pending_ = NO_CHAR;
  int pending_width_ = 0;
  int last_width_ = 0;
};
