/*
 * Pins the byte layout of the binary model stream and how it answers damaged or short input.
 * Layout tests compare the bytes a callback writes with strings built by hand; reading tests
 * rewind a stream after writing or start from a file of prepared bytes. Errors are compared by the
 * code that raised_code gives. A class name is stored as a chain of parts, each a 32-bit count and
 * its letters, with the count negative while more parts follow.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "model/files/binary_model_stream.h"
#include "model/files/model_stream_facade.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

// Runs write on a binary stream over a fresh file and gives the bytes written.
std::string written(const std::function<void(BinaryModelStream &)> &write) {
  FILE *file = std::tmpfile();
  {
    // The inner scope destroys the stream before the bytes are collected, while the file itself
    // stays open until it is closed below.
    BinaryModelStream stream(file);
    write(stream);
  }
  std::string bytes = file_bytes(file);
  std::fclose(file);
  return bytes;
}

struct ByteCase {
  const char *what;
  std::function<void(BinaryModelStream &)> write;
  std::string bytes;
};

TEST(BinaryModelStream, ValuesAreLittleEndianIeeeWithoutMarks) {
  // Literals containing zero bytes are given an explicit length, since std::string would otherwise
  // stop at the first zero. For example, 1.0f is 0x3f800000, stored as 00 00 80 3f.
  const ByteCase cases[] = {
      {"int", [](BinaryModelStream &s) { s.write_int(-2); }, le32(-2)},
      {"short", [](BinaryModelStream &s) { s.write_short(0x1234); }, std::string("\x34\x12", 2)},
      {"char", [](BinaryModelStream &s) { s.write_char('q'); }, "q"},
      {"float", [](BinaryModelStream &s) { s.write_float(1.0f); }, std::string("\x00\x00\x80\x3f", 4)},
      {"double", [](BinaryModelStream &s) { s.write_double(-2.0); }, std::string("\0\0\0\0\0\0\0\xc0", 8)},
      {"logical keeps the int", [](BinaryModelStream &s) { s.write_logical(7, "no", "yes"); }, le32(7)},
      {"string", [](BinaryModelStream &s) { s.write_string("abc", 0); }, le32(3) + "abc"},
      {"empty string", [](BinaryModelStream &s) { s.write_string("", 0); }, le32(0)},
      {"reference", [](BinaryModelStream &s) { s.write_reference(-1); }, le32(-1)},
      {"chain part by part",
       [](BinaryModelStream &s) {
         // C and B carry the count -1 and A carries 1. The single call with C-B-A must split at
         // the hyphens and give the same bytes.
         s.write_name_part("C", NAME_PART_MORE);
         s.write_name_part("B", NAME_PART_MORE);
         s.write_name_part("A", NAME_PART_LAST);
       },
       le32(-1) + "C" + le32(-1) + "B" + le32(1) + "A"},
      {"chain in one call", [](BinaryModelStream &s) { s.write_name_part("C-B-A", NAME_PART_LAST); },
       le32(-1) + "C" + le32(-1) + "B" + le32(1) + "A"},
      {"marks write nothing",
       [](BinaryModelStream &s) {
         s.write_record_index(3);
         s.line_break();
         s.end_record();
         s.write_group_begin();
         s.write_group_end();
       },
       ""},
      {"header", [](BinaryModelStream &s) { s.write_header(105, 3, 1, 0); }, le32(105) + le32(3) + le32(1) + le32(0)},
  };
  for (const ByteCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(written(c.write), c.bytes);
  }
}

TEST(BinaryModelStream, ValuesReadBackAsWritten) {
  ScopedFile file(std::tmpfile());
  BinaryModelStream stream(file);
  stream.write_int(INT_MIN);
  stream.write_short(-32768);
  stream.write_double(1.0 / 3.0);
  stream.write_float(0.1f);
  stream.write_string("", 0);
  // The second argument limits the length: 2 stores just "ta", whereas 0 stores the whole text.
  stream.write_string("tail", 2);
  stream.write_name_part("Most-Derived", NAME_PART_MORE);
  stream.write_name_part("Base", NAME_PART_LAST);
  // Nothing in the file marks a value's type, so the reads below must follow the order of the
  // writes exactly.
  stream.seek(0, SEEK_FROM_START);
  EXPECT_EQ(stream.read_int(), INT_MIN);
  EXPECT_EQ(stream.read_short(), -32768);
  EXPECT_EQ(stream.read_double(), 1.0 / 3.0);
  EXPECT_EQ(stream.read_float(), 0.1f);
  int length = -1;
  char *empty = stream.read_string(&length);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(empty, "");
  // The caller owns the returned text and must release it with free, even when its length is 0.
  std::free(empty);
  char buffer[8];
  // The limit is one less than the buffer's size, which leaves room for the terminating zero.
  EXPECT_EQ(stream.read_string_into(buffer, 7), 2);
  EXPECT_STREQ(buffer, "ta");
  char name[32];
  // The result counts letters and hyphens without the terminating zero: 12 + 1 + 4 = 17.
  EXPECT_EQ(stream.read_name(name, sizeof name), 17);
  EXPECT_STREQ(name, "Most-Derived-Base");
  EXPECT_EQ(stream.read_char(), -1) << "the end of the file is no error for a char";
  EXPECT_EQ(raised_code([&] { stream.read_int(); }), MSG_STREAM_SHORT_READ);
}

TEST(BinaryModelStream, EmptyNamePartsDoNotReadBackAsWritten) {
  // The pieces are A, an empty one and B. Negating the empty piece's count still gives 0, so its
  // sign cannot say that more follows, and B is left unread.
  ScopedFile file(file_with_bytes(written([](BinaryModelStream &s) { s.write_name_part("A--B", NAME_PART_LAST); })));
  BinaryModelStream stream(file);
  char name[16];
  stream.read_name(name, sizeof name);
  EXPECT_STREQ(name, "A-") << "the empty piece's count 0 reads as the last part";
}

TEST(BinaryModelStream, NameOfSizeMinusOneFitsAndOneMoreIsRefused) {
  struct Case {
    const char *name;
    int code;
  } cases[] = {{"ABCD-EFGH", 0}, {"ABCDE-FGHI", MSG_STREAM_TEXT_TOO_LONG}, {"ABCDEFGHIJ", MSG_STREAM_TEXT_TOO_LONG}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFile file(file_with_bytes(written([&](BinaryModelStream &s) { s.write_name_part(c.name, NAME_PART_LAST); })));
    BinaryModelStream stream(file);
    // Here the size includes the terminating zero: ABCD-EFGH has nine characters and fills the
    // buffer exactly, while the ten characters of the other names are one too many, with or
    // without a hyphen.
    char name[10];
    EXPECT_EQ(raised_code([&] { stream.read_name(name, 10); }), c.code);
    if (c.code == 0) {
      EXPECT_STREQ(name, c.name);
    }
  }
}

TEST(BinaryModelStream, LengthsFromTheFileAreCheckedBeforeTheyAreTrusted) {
  // A negative count is valid for a name part but not for a string. INT_MIN is a case of its own,
  // because its negation does not fit in an int. The length 0x7fffffff passes a check of the sign
  // alone and must still end as a short read.
  struct Case {
    const char *what;
    std::string bytes;
    int read;  // 0 read_string, 1 read_string_into, 2 read_name
    int code;
  } cases[] = {
      {"negative string length", le32(-5) + "abcde", 0, MSG_STREAM_TEXT_TOO_LONG},
      {"negative length into a buffer", le32(-1) + "abc", 1, MSG_STREAM_TEXT_TOO_LONG},
      {"length beyond the file", le32(0x7fffffff) + "abc", 0, MSG_STREAM_SHORT_READ},
      {"length beyond the buffer", le32(40) + std::string(40, 'x'), 1, MSG_STREAM_TEXT_TOO_LONG},
      {"bytes fewer than the length", le32(4) + "ab", 1, MSG_STREAM_SHORT_READ},
      {"most negative name count", le32(INT_MIN) + "a", 2, MSG_STREAM_TEXT_TOO_LONG},
      {"name count beyond the buffer", le32(1000) + "a", 2, MSG_STREAM_TEXT_TOO_LONG},
      {"name cut short", le32(-3) + "ab", 2, MSG_STREAM_SHORT_READ},
      {"size of no buffer", le32(1) + "a", 3, MSG_STREAM_TEXT_TOO_LONG},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScopedFile file(file_with_bytes(c.bytes));
    BinaryModelStream stream(file);
    char buffer[33];
    int length = 0;
    int code = raised_code([&] {
      // The text is freed when the read succeeds; if it raises, control leaves the lambda before
      // free is reached.
      if (c.read == 0) std::free(stream.read_string(&length));
      if (c.read == 1) stream.read_string_into(buffer, 32);
      if (c.read == 2) stream.read_name(buffer, 32);
      // Kind 3 claims a buffer of size 0, which has no room even for the terminating zero, so a
      // one-letter name is refused.
      if (c.read == 3) stream.read_name(buffer, 0);
    });
    EXPECT_EQ(code, c.code);
  }
}

TEST(BinaryModelStream, ShortFileHasNoHeaderAndStaysAtItsStart) {
  // A header is four 32-bit values, 16 bytes. Three values and three letters make 15, one byte
  // short, and the position must return to 0 so that the bytes can still be read another way.
  ScopedFile file(file_with_bytes(le32(105) + le32(1) + le32(1) + "xyz"));
  BinaryModelStream stream(file);
  int v = 0, n = 0, r = 0, x = 0;
  EXPECT_EQ(stream.read_header(&v, &n, &r, &x), 0);
  EXPECT_EQ(stream.tell(), 0);
}

TEST(BinaryModelStream, HasNoFormForWordsAndIsNotSelfDescribing) {
  ScopedFile file(std::tmpfile());
  BinaryModelStream stream(file);
  EXPECT_EQ(raised_code([&] { stream.write_word("raw text", 0); }), MSG_STREAM_NO_FORM);
  EXPECT_EQ(stream.is_self_describing(), 0);
  // These queries answer with null, 0 and -1 instead of raising, although there is nothing left in
  // the file to read.
  EXPECT_EQ(stream.read_token(), nullptr);
  EXPECT_EQ(stream.read_group_begin(), 0);
  EXPECT_EQ(stream.read_record_index(), -1);
}

}  // namespace
