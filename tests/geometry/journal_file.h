#pragma once
// JournalFile: a temporary file written through a TextWriter and read back through a TextReader,
// for the journal tests of the geometry definitions.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "model/files/text_reader.h"
#include "model/files/text_writer.h"

class JournalFile {
 public:
  JournalFile() {
    char name[] = "/tmp/geometry_journal_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
  }
  ~JournalFile() { std::remove(path_.c_str()); }
  JournalFile(const JournalFile &) = delete;
  JournalFile &operator=(const JournalFile &) = delete;

  TextWriter *writer() {
    writer_.open(path_.c_str());
    return &writer_;
  }
  TextReader *reader() {
    writer_.close();
    reader_.open(path_.c_str());
    return &reader_;
  }
  // Writes raw text, for inputs no writer makes.
  TextReader *reader_of(const std::string &text) {
    text_write_string(writer(), text.c_str());
    return reader();
  }

 private:
  std::string path_;
  TextWriter writer_;
  TextReader reader_;
};
