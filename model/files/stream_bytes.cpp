/*
 * Moves bytes between callers and a FILE through one buffer that serves reading or writing, as
 * mode_ says. While reading, the FILE stands ahead of the logical position by the bytes not yet
 * consumed; while writing, it stands behind by the bytes not yet handed over. The inline read and
 * write serve what the buffer can and leave the rest to read_slow and write_slow, which change
 * mode through sync.
 */
#include "model/files/stream_bytes.h"

#include <cstdlib>

StreamFile::~StreamFile() { sync(); }

void StreamFile::sync() {
  if (mode_ == MODE_WRITING && write_length_ != 0) fwrite_unlocked(buffer_, 1, write_length_, file);
  // With 8192 bytes read ahead and 100 of them consumed, this moves the file back by 8092.
  if (mode_ == MODE_READING && read_end_ != read_at_) std::fseek(file, -static_cast<long>(read_end_ - read_at_), SEEK_CUR);
  write_length_ = 0;
  read_at_ = read_end_ = buffer_;
  mode_ = MODE_IDLE;
}

long StreamFile::tell() {
  long position = std::ftell(file);
  if (position < 0) return position;
  if (mode_ == MODE_WRITING) return position + static_cast<long>(write_length_);
  if (mode_ == MODE_READING) return position - static_cast<long>(read_end_ - read_at_);
  return position;
}

int StreamFile::seek(long position, int origin) {
  // A relative move is turned into an absolute one first, while mode_ and the buffer pointers tell
  // still needs are intact.
  if (origin == 1) position = tell() + position;
  int whence = origin == 2 ? SEEK_END : SEEK_SET;
  // What was read ahead is dropped, not given back: the file is positioned anew.
  if (mode_ == MODE_WRITING && write_length_ != 0) fwrite_unlocked(buffer_, 1, write_length_, file);
  write_length_ = 0;
  read_at_ = read_end_ = buffer_;
  mode_ = MODE_IDLE;
  if (origin == 1 && position < 0) return -1;
  return std::fseek(file, position, whence) == 0 ? 0 : -1;
}

std::size_t StreamFile::read_slow(void *buffer, std::size_t n) {
  if (mode_ != MODE_READING) {
    sync();
    mode_ = MODE_READING;
  }
  auto *out = static_cast<unsigned char *>(buffer);
  std::size_t have = static_cast<std::size_t>(read_end_ - read_at_);
  // What is left in the buffer comes first in the file, so it goes out before anything new is
  // read.
  std::memcpy(out, read_at_, have);
  read_at_ = read_end_ = buffer_;
  // A large remainder skips the buffer: with n = 10000 and 200 bytes in hand, the other 9800 are
  // read straight into the caller's memory.
  if (n - have >= BUFFER_SIZE) return have + fread_unlocked(out + have, 1, n - have, file);
  std::size_t got = fread_unlocked(buffer_, 1, BUFFER_SIZE, file);
  read_end_ = buffer_ + got;
  std::size_t more = n - have < got ? n - have : got;
  std::memcpy(out + have, buffer_, more);
  read_at_ = buffer_ + more;
  return have + more;
}

void StreamFile::write_slow(const void *data, std::size_t n) {
  if (mode_ != MODE_WRITING) {
    sync();
    mode_ = MODE_WRITING;
  }
  // Earlier bytes must reach the file before these, whether these are then buffered or written
  // directly.
  if (write_length_ != 0 && n > BUFFER_SIZE - write_length_) {
    fwrite_unlocked(buffer_, 1, write_length_, file);
    write_length_ = 0;
  }
  if (n >= BUFFER_SIZE) {
    fwrite_unlocked(data, 1, n, file);
    return;
  }
  std::memcpy(buffer_ + write_length_, data, n);
  write_length_ += n;
}

long StreamFile::remaining_from(long position) {
  if (end_position_ == END_UNKNOWN) {
    // Set before measuring, so a failed attempt is remembered and not repeated on the next call.
    end_position_ = END_UNAVAILABLE;
    // Measured at the file's own position, which the buffered bytes are relative to.
    long here = std::ftell(file);
    if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
      end_position_ = std::ftell(file);
      if (std::fseek(file, here, SEEK_SET) != 0) end_position_ = END_UNAVAILABLE;
    }
    if (end_position_ < 0) end_position_ = END_UNAVAILABLE;
  }
  if (end_position_ == END_UNAVAILABLE || position < 0) return -1;
  // A position at or past the end gives 0, since a negative answer would mean that the size is
  // unknown.
  return end_position_ > position ? end_position_ - position : 0;
}

char *StreamFile::read_text(long n) {
  stream_check_length(n, remaining_from(tell()));
  return stream_read_text_block([this](char *buffer, std::size_t count) { return read(buffer, count); },
                                static_cast<std::size_t>(n), remaining_from(tell()) >= 0);
}
