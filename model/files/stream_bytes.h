#pragma once
// Little-endian IEEE 754 byte forms of the binary encodings, composed byte by byte so that files
// are the same whatever the host's byte order, and the file access shared by the file streams.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/files/stream_token.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

inline void le_put16(unsigned char *out, std::uint16_t v) {
  out[0] = static_cast<unsigned char>(v);
  out[1] = static_cast<unsigned char>(v >> 8);
}
inline void le_put32(unsigned char *out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void le_put64(unsigned char *out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::uint16_t le_get16(const unsigned char *in) {
  return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}
inline std::uint32_t le_get32(const unsigned char *in) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}
inline std::uint64_t le_get64(const unsigned char *in) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | in[i];
  return v;
}
inline void le_put_float(unsigned char *out, float v) { le_put32(out, std::bit_cast<std::uint32_t>(v)); }
inline void le_put_double(unsigned char *out, double v) { le_put64(out, std::bit_cast<std::uint64_t>(v)); }
inline float le_get_float(const unsigned char *in) { return std::bit_cast<float>(le_get32(in)); }
inline double le_get_double(const unsigned char *in) { return std::bit_cast<double>(le_get64(in)); }

// The runtime file under a stream: buffered reading and writing, positions, and the size, which
// bounds every length read. A stream reads or writes one value of a few bytes at a time, so the
// bytes pass through a buffer of its own; the file is positioned at the stream's logical position
// whenever it is told or sought, and again when the StreamFile goes.
class StreamFile {
 public:
  explicit StreamFile(FILE *file_) : file(file_) {}
  ~StreamFile();
  StreamFile(const StreamFile &) = delete;
  StreamFile &operator=(const StreamFile &) = delete;

  // The logical position: what has been read or written through this StreamFile.
  long tell();
  // 0 on success, -1 when the file cannot be positioned.
  int seek(long position, int origin);
  // Bytes from position to the end of the file, or -1 when the file cannot tell (a pipe). The end
  // is measured once: a stream only reads a file that no one writes meanwhile.
  long remaining_from(long position);
  // The bytes that came, fewer only at the end of the file or on a read error.
  std::size_t read(void *buffer, std::size_t n) {
    if (n <= static_cast<std::size_t>(read_end_ - read_at_)) {
      std::memcpy(buffer, read_at_, n);
      read_at_ += n;
      return n;
    }
    return read_slow(buffer, n);
  }
  void write(const void *data, std::size_t n) {
    if (mode_ == MODE_WRITING && n <= BUFFER_SIZE - write_length_) {
      std::memcpy(buffer_ + write_length_, data, n);
      write_length_ += n;
      return;
    }
    write_slow(data, n);
  }
  // Reads exactly n bytes; fewer raise 14002.
  void read_exact(void *buffer, std::size_t n) {
    if (read(buffer, n) != n) raise_error(MSG_STREAM_SHORT_READ);
  }
  // n bytes of text into a new terminated heap block (std::malloc). A negative n raises 14001; more
  // than the file holds 14002, before anything is allocated; where the file cannot tell its size
  // the block grows with the bytes that actually come.
  char *read_text(long n);
  // Hands every buffered byte to the file, and gives back to it what was read ahead.
  void sync();

  FILE *file;

 private:
  static constexpr std::size_t BUFFER_SIZE = 8192;
  static constexpr long END_UNKNOWN = -2;
  static constexpr long END_UNAVAILABLE = -1;
  enum Mode { MODE_IDLE, MODE_READING, MODE_WRITING };

  std::size_t read_slow(void *buffer, std::size_t n);
  void write_slow(const void *data, std::size_t n);

  long end_position_ = END_UNKNOWN;
  Mode mode_ = MODE_IDLE;
  unsigned char buffer_[BUFFER_SIZE];
  const unsigned char *read_at_ = buffer_;
  const unsigned char *read_end_ = buffer_;
  std::size_t write_length_ = 0;
};

// Above this many bytes a text whose length the file's size cannot vouch for is read in growing
// pieces.
constexpr std::size_t STREAM_TEXT_READ_PIECE = std::size_t{1} << 20;

// n bytes of text into a new terminated heap block (std::malloc), read through read (buffer,
// count), which answers the bytes that came; fewer raise 14002. size_known: the file's size has
// already bounded n, so the block is allocated whole; otherwise a long block grows with the bytes
// that actually come, so a damaged length read from a pipe costs no more memory than the data.
template <class Read>
char *stream_read_text_block(Read read, std::size_t n, bool size_known) {
  const bool whole = size_known || n <= STREAM_TEXT_READ_PIECE;
  std::size_t capacity = whole ? n : STREAM_TEXT_READ_PIECE;
  char *text = stream_text_alloc(capacity + 1);
  // Each round reads a piece or raises, so the loop ends within the doublings up to n.
  for (std::size_t have = 0; have < n;) {
    if (have == capacity) {
      capacity = capacity < n / 2 ? capacity * 2 : n;
      text = stream_text_resize(text, capacity + 1);
    }
    const std::size_t piece = capacity - have;
    if (read(text + have, piece) != piece) {
      std::free(text);
      raise_error(MSG_STREAM_SHORT_READ);
    }
    have += piece;
  }
  text[n] = '\0';
  return text;
}

// The same check for a length read from a file whose reader supplies its own remaining count.
inline void stream_check_length(long n, long remaining) {
  if (n < 0) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  if (remaining >= 0 && n > remaining) raise_error(MSG_STREAM_SHORT_READ);
}
