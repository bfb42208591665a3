#pragma once
// Test helpers: collect what a piece of code writes to a FILE stream or to standard output, and
// restore process-wide settings when a test ends.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// A temporary stream whose whole content can be read back.
class CapturedStream {
 public:
  CapturedStream() : file_(std::tmpfile()) {}
  ~CapturedStream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  CapturedStream(const CapturedStream &) = delete;
  CapturedStream &operator=(const CapturedStream &) = delete;

  FILE *file() const { return file_; }
  std::string text() const {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string content(static_cast<std::size_t>(end > 0 ? end : 0), '\0');
    std::rewind(file_);
    std::size_t got = std::fread(content.data(), 1, content.size(), file_);
    content.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return content;
  }

 private:
  FILE *file_;
};

// Redirects standard output (the descriptor under stdout) into a temporary file while alive.
class CapturedStdout {
 public:
  CapturedStdout() {
    std::fflush(stdout);
    saved_ = dup(fileno(stdout));
    dup2(fileno(sink_.file()), fileno(stdout));
  }
  ~CapturedStdout() { restore(); }
  CapturedStdout(const CapturedStdout &) = delete;
  CapturedStdout &operator=(const CapturedStdout &) = delete;

  // Ends the capture and returns what was written.
  std::string text() {
    restore();
    return sink_.text();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, fileno(stdout));
    close(saved_);
    saved_ = -1;
  }

  CapturedStream sink_;
  int saved_ = -1;
};

// Everything in stream from its start, after flushing what is buffered; the position is left at
// the end.
inline std::string test_stream_contents(FILE *stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string content;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) content.append(buffer, n);
  return content;
}

// The whole content of the file at path; empty when it cannot be read.
inline std::string test_file_contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Sets a process-wide value for the rest of the scope.
template <typename T>
class ScopedValue {
 public:
  ScopedValue(T &target, T value) : target_(target), saved_(target) { target_ = value; }
  ~ScopedValue() { target_ = saved_; }
  ScopedValue(const ScopedValue &) = delete;
  ScopedValue &operator=(const ScopedValue &) = delete;

 private:
  T &target_;
  T saved_;
};

inline int count_occurrences(const std::string &text, const std::string &piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}
