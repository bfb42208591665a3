/*
 * Reads length-prefixed text from a stdio file without trusting the length. read_text hands the
 * length and the bytes left to stream_check_length before allocating, then reads in one go when
 * the text is small or the file size is known, and piecewise otherwise. remaining_from measures
 * the file end once and keeps it in end_position_.
 */
#include "model/stream_bytes.h"

#include <cstdlib>

namespace {

// Where the size is unknown, a long text is read in pieces of this size, so that a corrupt length
// costs no more memory than the bytes that really follow.
constexpr std::size_t TEXT_READ_PIECE = 1 << 20;

}  // namespace

int StreamFile::seek(long position, int origin) {
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  return std::fseek(file, position, whence) == 0 ? 0 : -1;
}

long StreamFile::remaining_from(long position) {
  if (end_position_ == END_UNKNOWN) {
    // Marked unavailable before measuring, so a stream that cannot seek is tried once and answers
    // -1 from then on.
    end_position_ = END_UNAVAILABLE;
    long here = std::ftell(file);
    if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
      end_position_ = std::ftell(file);
      if (std::fseek(file, here, SEEK_SET) != 0) end_position_ = END_UNAVAILABLE;
    }
    if (end_position_ < 0) end_position_ = END_UNAVAILABLE;
  }
  if (end_position_ == END_UNAVAILABLE || position < 0) return -1;
  return end_position_ > position ? end_position_ - position : 0;
}

char *StreamFile::read_text(long n) {
  stream_check_length(n, remaining_from(tell()));
  std::size_t wanted = static_cast<std::size_t>(n);
  if (wanted <= TEXT_READ_PIECE || remaining_from(tell()) >= 0) {
    char *text = stream_text_alloc(wanted + 1);
    if (read(text, wanted) != wanted) {
      std::free(text);
      raise_error(MSG_STREAM_SHORT_READ);
    }
    text[wanted] = '\0';
    return text;
  }
  std::size_t have = 0;
  std::size_t capacity = TEXT_READ_PIECE;
  char *text = stream_text_alloc(capacity + 1);
  while (have < wanted) {
    if (have == capacity) {
      // The buffer doubles but stops at the wanted size: a text of 3000000 bytes goes from 1048576
      // to 2097152 to 3000000.
      capacity = capacity * 2 < wanted ? capacity * 2 : wanted;
      char *grown = static_cast<char *>(std::realloc(text, capacity + 1));
      if (grown == nullptr) {
        std::free(text);
        raise_error(MSG_POOL_NO_MEMORY);
      }
      text = grown;
    }
    std::size_t piece = capacity - have;
    std::size_t got = read(text + have, piece);
    have += got;
    if (got != piece) {
      std::free(text);
      raise_error(MSG_STREAM_SHORT_READ);
    }
  }
  text[wanted] = '\0';
  return text;
}
