/*
 * Checks the tagged binary encoding, where each item of a record starts with a kind byte that
 * tells a reader what follows. Tests write through a stream into a temporary file and compare the
 * bytes, or put them into a fresh file and read them back with typed reads or as tokens. Others
 * start from bytes made by hand, to reach word items, kinds the writer replaces and damaged input,
 * which must raise a given code. Streams buffer their output, so the bytes are looked at only
 * after the writing stream has ended.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "model/files/stream_token.h"
#include "model/files/tagged_model_stream.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/vector_types.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

// The order of the members matters: file is built before the stream that uses it and destroyed
// after it, so the stream never outlives its open file.
struct TaggedFile {
  explicit TaggedFile(const std::string &bytes) : file(file_with_bytes(bytes)), stream(file) {}
  ScopedFile file;
  TaggedFileStream stream;
};

// The inner block ends the stream, which brings its buffered bytes into the file before they are
// read.
std::string tagged_written(const std::function<void(TaggedFileStream &)> &write) {
  FILE *file = std::tmpfile();
  {
    TaggedFileStream stream(file);
    write(stream);
  }
  std::string bytes = file_bytes(file);
  std::fclose(file);
  return bytes;
}

// Builds a word item by hand: the kind byte, a four-byte length, then the characters. "12 " has
// length 3 and takes 8 bytes in all.
std::string word_item(const std::string &text) { return std::string(1, TOKEN_WORD) + le32(static_cast<int>(text.size())) + text; }

// The lengths stand on both sides of each change of kind. One-byte lengths stop at 254, and 255
// already takes the two-byte form; that form is signed, so it ends at 32767. head is the kind byte
// plus the length field: 1 + 1, 1 + 2 or 1 + 4.
TEST(TaggedModelStream, StringKindFollowsTheLength) {
  struct Case {
    int length;
    int kind;
    std::size_t head;
  } cases[] = {{0, TOKEN_STRING8, 2}, {254, TOKEN_STRING8, 2}, {255, TOKEN_STRING16, 3}, {32767, TOKEN_STRING16, 3},
               {32768, TOKEN_STRING32, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(static_cast<std::size_t>(c.length), 'x');
    const std::string bytes = tagged_written([&](TaggedFileStream &s) { s.write_string(text.c_str(), 0); });
    EXPECT_EQ(bytes[0], static_cast<char>(c.kind));
    EXPECT_EQ(bytes.size(), c.head + text.size());
    TaggedFile file(bytes);
    int length = -1;
    char *read = file.stream.read_string(&length);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(std::string(read), text);
    std::free(read);
  }
}

// The int read takes the kind byte and the length field, so the three characters are still next in
// the stream. The zeroed fourth byte of the buffer ends the text for the comparison.
TEST(TaggedModelStream, IntOnAStringItemGivesItsLengthAndLeavesTheBytes) {
  TaggedFile file(tagged_written([](TaggedFileStream &s) { s.write_string("abc", 0); }));
  EXPECT_EQ(file.stream.read_int(), 3);
  char bytes[4] = {};
  file.stream.read_exact(bytes, 3);
  EXPECT_STREQ(bytes, "abc");
}

TEST(TaggedModelStream, ValuesReadBackAsWritten) {
  // A float would turn 1e-300 into 0, and 1.0 / 7.0 would lose digits; the exact comparisons show
  // that doubles keep their full precision.
  const Point3 p(1.0, -2.0, 1e-300);
  const Vector3 v(0.5, 0.25, -8.0);
  TaggedFile file(tagged_written([&](TaggedFileStream &s) {
    s.write_char('z');
    s.write_short(-7);
    s.write_int(-123456);
    s.write_float(0.5f);
    s.write_double(1.0 / 7.0);
    s.write_logical(1, "no", "yes");
    s.write_logical(0, "no", "yes");
    s.write_reference(42);
    s.write_position(&p);
    s.write_vector(&v);
    s.write_name_part("Leaf-Node", NAME_PART_MORE);
    s.write_name_part("Base", NAME_PART_LAST);
    s.write_group_begin();
    s.write_group_end();
  }));
  TaggedModelStream &s = file.stream;
  EXPECT_EQ(s.read_char(), 'z');
  EXPECT_EQ(s.read_short(), -7);
  EXPECT_EQ(s.read_int(), -123456);
  EXPECT_EQ(s.read_float(), 0.5f);
  EXPECT_EQ(s.read_double(), 1.0 / 7.0);
  EXPECT_EQ(s.read_logical("no", "yes"), 1);
  EXPECT_EQ(s.read_logical("no", "yes"), 0);
  EXPECT_EQ(s.read_reference(), 42);
  Point3 rp;
  s.read_position(&rp);
  EXPECT_EQ(rp.z, 1e-300);
  Vector3 rv;
  s.read_vector(&rv);
  EXPECT_EQ(rv.z, -8.0);
  char name[32];
  // The parts are joined by a hyphen until the one marked as last: 9 characters, 1 hyphen and 4
  // characters make 14.
  EXPECT_EQ(s.read_name(name, sizeof name), 14);
  EXPECT_STREQ(name, "Leaf-Node-Base");
  EXPECT_EQ(s.read_group_begin(), 1);
  EXPECT_EQ(s.read_group_end(), 1);
}

// A word item holds text that typed reads use up piece by piece. The second item serves three
// ints, the last one a double, a logical and a string, and blank or empty items are passed over.
// In "6  hello" the count is 6 and one blank separates, so the second blank belongs to the string.
TEST(TaggedModelStream, WordItemsServeTypedReadsUntilTheyAreUsedUp) {
  TaggedFile file(word_item("   ") + word_item("3 -4 5 ") + word_item("") + word_item("2.5 yes 6  hello") +
                  tagged_written([](TaggedFileStream &s) { s.write_int(9); }));
  TaggedModelStream &s = file.stream;
  EXPECT_EQ(s.read_int(), 3) << "a blank word is skipped";
  EXPECT_EQ(s.read_int(), -4);
  EXPECT_EQ(s.read_int(), 5);
  EXPECT_EQ(s.read_double(), 2.5) << "the empty word is skipped";
  EXPECT_EQ(s.read_logical("no", "yes"), 1);
  char text[8];
  EXPECT_EQ(s.read_string_into(text, 7), 6) << "a count, one separator, then the characters";
  EXPECT_STREQ(text, " hello");
  EXPECT_EQ(s.read_int(), 9) << "the next read goes on with the next kind byte";
}

// The text would do for an int, but a reference must have its own kind, so a number in a word is
// refused.
TEST(TaggedModelStream, WordNeverServesAReference) {
  TaggedFile file(word_item("12 "));
  EXPECT_EQ(raised_code([&] { file.stream.read_reference(); }), MSG_STREAM_BAD_INTEGER);
}

// The byte fe is 254 when read unsigned and would be -2 as a signed char. The token keeps 254, and
// writing it changes the kind byte but not the value byte.
TEST(TaggedModelStream, UnsignedCharTokenWritesBackAsChar) {
  TaggedFile file(std::string("\x01\xfe", 2));
  std::unique_ptr<StreamToken> token(file.stream.read_token());
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->kind, TOKEN_UCHAR);
  EXPECT_EQ(token->value.integer, 254);
  EXPECT_EQ(tagged_written([&](TaggedFileStream &s) { s.write_token(token.get()); }), std::string("\x02\xfe", 2));
}

TEST(TaggedModelStream, TokensOfEveryKindComeBack) {
  const Point3 p(1, 2, 3);
  const std::string bytes = tagged_written([&](TaggedFileStream &s) {
    s.write_short(3);
    s.write_string("text", 0);
    s.write_logical(1, "n", "y");
    s.write_reference(5);
    s.write_word("w 1", 0);
    s.write_position(&p);
    s.write_group_begin();
    s.write_group_end();
    s.end_record();
  });
  TaggedFile file(bytes);
  // The text of four characters is stored with a one-byte length, yet its token is expected as
  // TOKEN_STRING16, so a token does not tell which length form the file used.
  const int kinds[] = {TOKEN_SHORT, TOKEN_STRING16, TOKEN_TRUE, TOKEN_REFERENCE, TOKEN_WORD, TOKEN_POSITION,
                       TOKEN_GROUP_BEGIN, TOKEN_GROUP_END};
  for (int kind : kinds) {
    std::unique_ptr<StreamToken> token(file.stream.read_token());
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->kind, kind);
  }
  // A finished record gives null, whereas a file that ends without the end mark raises a short
  // read, as the table of damaged input shows.
  EXPECT_EQ(file.stream.read_token(), nullptr) << "the end of the record";
}

// The explicit sizes keep zero bytes that would otherwise cut the strings short. Bytes ff ff are
// -1 as a signed two-byte length and are refused as a length; ff ff ff 7f is 2147483647, a valid
// length that the file cannot fill, so it ends as a short read.
TEST(TaggedModelStream, DamagedKindsAreRefused) {
  struct Case {
    const char *what;
    std::string bytes;
    int read;  // 0 token, 1 group begin, 2 group end, 3 int, 4 name
    int code;
  } cases[] = {
      {"unknown kind in a record", std::string("\x15", 1), 0, MSG_STREAM_BAD_INTEGER},
      {"kind 0 in a record", std::string("\x00", 1), 0, MSG_STREAM_BAD_INTEGER},
      {"kind 0 where an int stands", std::string("\x00\x01", 2), 3, MSG_STREAM_BAD_INTEGER},
      {"no group where one begins", std::string("\x04\0\0\0\0", 5), 1, MSG_STREAM_BAD_INTEGER},
      {"no group end", std::string("\x11", 1), 2, MSG_STREAM_BAD_INTEGER},
      {"double where an int stands", std::string("\x06", 1), 3, MSG_STREAM_BAD_INTEGER},
      {"negative two-byte length", std::string("\x08\xff\xff", 3), 0, MSG_STREAM_TEXT_TOO_LONG},
      {"length beyond the file", std::string("\x09\xff\xff\xff\x7f", 5), 0, MSG_STREAM_SHORT_READ},
      {"negative word length", std::string("\x12\xff\xff\xff\xff", 5), 3, MSG_STREAM_TEXT_TOO_LONG},
      {"name of a wrong kind", std::string("\x07\x01x", 3), 4, MSG_STREAM_BAD_INTEGER},
      {"end of the file", "", 0, MSG_STREAM_SHORT_READ},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TaggedFile file(c.bytes);
    char name[16];
    EXPECT_EQ(raised_code([&] {
                // The token is deleted in case a read wrongly succeeds, so that a failing check
                // does not also leak.
                if (c.read == 0) delete file.stream.read_token();
                if (c.read == 1) file.stream.read_group_begin();
                if (c.read == 2) file.stream.read_group_end();
                if (c.read == 3) file.stream.read_int();
                if (c.read == 4) file.stream.read_name(name, sizeof name);
              }),
              c.code);
  }
}

TEST(TaggedModelStream, NamePiecesUpTo255Bytes) {
  const std::string longest(255, 'n');
  TaggedFile file(tagged_written([&](TaggedFileStream &s) { s.write_name_part(longest.c_str(), NAME_PART_LAST); }));
  char name[300];
  EXPECT_EQ(file.stream.read_name(name, sizeof name), 255);
  EXPECT_EQ(std::string(name), longest);

  // The hyphen parts a short piece that fits from one of 256 bytes, one over the limit. The name
  // has to be measured to its end before the first byte goes out, or half a name would stay in the
  // file.
  const std::string too_long = "Short-" + std::string(256, 'n');
  std::string written;
  EXPECT_EQ(raised_code([&] {
              written = tagged_written([&](TaggedFileStream &s) { s.write_name_part(too_long.c_str(), NAME_PART_LAST); });
            }),
            MSG_STREAM_TEXT_TOO_LONG);
  // The helper returns no bytes when the write raises, so this file is opened by hand and can be
  // examined afterwards.
  FILE *check = std::tmpfile();
  {
    TaggedFileStream s(check);
    raised_code([&] { s.write_name_part(too_long.c_str(), NAME_PART_LAST); });
  }
  EXPECT_EQ(file_bytes(check), "") << "nothing of a refused name is written";
  std::fclose(check);
}

TEST(TaggedModelStream, HeaderCarriesFull32BitValues) {
  const std::string small = tagged_written([](TaggedFileStream &s) { s.write_header(105, 32767, 2, 0); });
  // The header is the signature and four ints of four bytes each, without kind bytes, hence the
  // 16.
  ASSERT_EQ(small.size(), static_cast<std::size_t>(TAGGED_SIGNATURE_LENGTH + 16));
  EXPECT_EQ(small.substr(TAGGED_SIGNATURE_LENGTH), le32(105) + le32(32767) + le32(2) + le32(0))
      << "small values keep the bytes of the sign-extended 16-bit form";
  // Both counts are above 32767: cut to signed 16 bits, 100000 would come back as -31072 and 40000
  // as -25536.
  TaggedFile file(tagged_written([](TaggedFileStream &s) { s.write_header(105, 100000, 40000, 0); }));
  int v, n, r, x;
  ASSERT_EQ(file.stream.read_header(&v, &n, &r, &x), 1);
  EXPECT_EQ(n, 100000);
  EXPECT_EQ(r, 40000);
}

TEST(TaggedModelStream, OtherBytesThanTheSignatureAreNoHeader) {
  std::string bytes = tagged_written([](TaggedFileStream &s) { s.write_header(105, 1, 1, 0); });
  bytes[3] = 'X';
  TaggedFile file(bytes);
  int v, n, r, x;
  EXPECT_EQ(file.stream.read_header(&v, &n, &r, &x), 0);
  // A refused header answers 0 without raising and puts the position back to the start, so the
  // same bytes can still be read in another way.
  EXPECT_EQ(file.stream.tell(), 0);
  TaggedFile short_file(bytes.substr(0, 20));
  EXPECT_EQ(short_file.stream.read_header(&v, &n, &r, &x), 0);
  EXPECT_EQ(short_file.stream.tell(), 0);
}

}  // namespace
