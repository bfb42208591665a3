/*
 * Writes values through a TextModelStream and reads text back, checking the bytes, the values, the
 * stopping positions and the raised codes. text_written collects what a callback writes, and
 * TextFile opens a stream at the start of given text, so a round trip hands the result of the
 * first to the second. raised_code turns a raise into a number, with 0 for none. The written form
 * depends on the global g_save_version, which the fixture puts back after each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/stream_token.h"
#include "model/files/text_model_stream.h"
#include "model/objects/object_list.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/files/model_file_test_fixture.h"

namespace {

// A text stream over a file holding text, at its start.
struct TextFile {
  explicit TextFile(const std::string &text) : file(file_with_bytes(text)), stream(file) {}
  // Must stay declared before stream: members are initialised in declaration order, and the stream
  // is built from this file.
  ScopedFile file;
  TextModelStream stream;
};

// The inner block destroys the stream before the bytes are fetched, so nothing it does on
// destruction is missed.
std::string text_written(const std::function<void(TextModelStream &)> &write) {
  FILE *file = std::tmpfile();
  {
    TextModelStream stream(file);
    write(stream);
  }
  std::string bytes = file_bytes(file);
  std::fclose(file);
  return bytes;
}

class TextModelStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_version_ = g_save_version; }
  void TearDown() override { g_save_version = saved_version_; }
  int saved_version_ = 0;
};

// At 104 the number goes out unchanged, so 7 gives "7 ". It reads back as 1, because a number
// other than zero counts as true.
TEST_F(TextModelStreamTest, LogicalsAreWordsFromVersion105AndNumbersBefore) {
  g_save_version = 105;
  EXPECT_EQ(text_written([](TextModelStream &s) { s.write_logical(1, "no", "yes"); }), "yes ");
  g_save_version = 104;
  const std::string old_form = text_written([](TextModelStream &s) { s.write_logical(7, "no", "yes"); });
  EXPECT_EQ(old_form, "7 ");
  TextFile old_file(old_form);
  EXPECT_EQ(old_file.stream.read_logical("no", "yes"), 1);

  struct Case {
    const char *text;
    const char *false_word;
    const char *true_word;
    int value;
    int code;
  } cases[] = {
      {"yes no", "no", "yes", 1, 0},   {"  no yes", "no", "yes", 0, 0},  {"0 ", "no", "yes", 0, 0},
      {"up ", "up", "uphill", 0, 0},  // equal first letters read as false
      {"maybe ", "no", "yes", 0, MSG_STREAM_BAD_LOGICAL}, {"   ", "no", "yes", 0, MSG_STREAM_SHORT_READ},
  };
  // The save version is still 104 here, yet words are read: reading goes by the text it finds, not
  // by that setting.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TextFile file(c.text);
    int value = -1;
    EXPECT_EQ(raised_code([&] { value = file.stream.read_logical(c.false_word, c.true_word); }), c.code);
    if (c.code == 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The 5 written behind each string shows that read_string stops exactly at its end, even when the
// string is empty or ends in a carriage return.
TEST_F(TextModelStreamTest, StringsKeepLeadingBlanksAndLineEnds) {
  const char *texts[] = {"  two blanks first", "", "line\nbreak", "carriage\r\nreturn", "\r\n", "ends with cr\r"};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    TextFile file(text_written([&](TextModelStream &s) {
      s.write_string(text, 0);
      s.write_int(5);
    }));
    int length = -1;
    char *read = file.stream.read_string(&length);
    EXPECT_STREQ(read, text);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
    std::free(read);
    EXPECT_EQ(file.stream.read_int(), 5);
  }
}

TEST_F(TextModelStreamTest, NumbersReadBackExactly) {
  // Hard cases for decimal text: 1/3 has no finite decimal form, 4.9e-324 is the smallest positive
  // double and 1.7976931348623157e308 the largest.
  const double doubles[] = {0.0, -0.0, 1.0 / 3.0, 1e-308, 4.9e-324, 1.7976931348623157e308, -123456789.125};
  const std::string text = text_written([&](TextModelStream &s) {
    for (double d : doubles) s.write_double(d);
    s.write_int(INT_MIN);
    s.write_int(INT_MAX);
    s.write_short(-32768);
    s.write_float(0.1f);
  });
  TextFile file(text);
  for (double d : doubles) {
    double read = file.stream.read_double();
    EXPECT_EQ(read, d);
    // Comparing with == takes 0.0 and -0.0 as equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(read), std::signbit(d));
  }
  EXPECT_EQ(file.stream.read_int(), INT_MIN);
  EXPECT_EQ(file.stream.read_int(), INT_MAX);
  EXPECT_EQ(file.stream.read_short(), -32768);
  EXPECT_EQ(file.stream.read_float(), 0.1f);
}

// 2147483648 is INT_MAX + 1, and 40000 fits an int but not a short, which ends at 32767. "1.5x"
// raises as a whole instead of giving 1.5. Blanks or no text at all count as a short read, not as
// a bad number.
TEST_F(TextModelStreamTest, BadNumbersGiveTheirCodes) {
  struct Case {
    const char *text;
    int read;  // 0 int, 1 short, 2 double
    int code;
  } cases[] = {
      {"2147483648 ", 0, MSG_STREAM_BAD_INTEGER},  {"-99999999999999999999 ", 0, MSG_STREAM_BAD_INTEGER},
      {"40000 ", 1, MSG_STREAM_BAD_INTEGER},       {"abc ", 0, MSG_STREAM_BAD_INTEGER},
      {"  ", 0, MSG_STREAM_SHORT_READ},            {"1.5x ", 2, MSG_STREAM_BAD_REAL},
      {"# ", 2, MSG_STREAM_BAD_REAL},              {"", 2, MSG_STREAM_SHORT_READ},
      {"+17 ", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TextFile file(c.text);
    EXPECT_EQ(raised_code([&] {
                if (c.read == 0) file.stream.read_int();
                if (c.read == 1) file.stream.read_short();
                if (c.read == 2) file.stream.read_double();
              }),
              c.code);
  }
}

// read_int leaves the blank after the number unread, so a caller that goes on with read_char gets
// it first. The end of the file gives -1 and does not raise.
TEST_F(TextModelStreamTest, CharAfterAnIntIsItsSeparator) {
  TextFile file(text_written([](TextModelStream &s) { s.write_int(12); }));
  EXPECT_EQ(file.stream.read_int(), 12);
  EXPECT_EQ(file.stream.read_char(), ' ');
  EXPECT_EQ(file.stream.read_char(), -1);
}

// An index is a minus sign and digits, so "-5" gives 5. Without one the result is -1 and nothing
// is consumed.
TEST_F(TextModelStreamTest, RecordIndexOnlyAtTheVeryStartOfARecord) {
  TextFile indexed("-5 Name ");
  EXPECT_EQ(indexed.stream.read_record_index(), 5);
  TextFile plain("Name ");
  EXPECT_EQ(plain.stream.read_record_index(), -1);
  char name[8];
  plain.stream.read_name(name, sizeof name);
  EXPECT_STREQ(name, "Name") << "the first letter stays for the name";
}

// NAME_PART_MORE joins a part to the next with a hyphen. The count returned leaves out the
// terminating zero, so nine characters fill a buffer of ten, and a tenth raises instead of being
// cut off.
TEST_F(TextModelStreamTest, NamesJoinTheirPartsAndMustFit) {
  TextFile chain(text_written([](TextModelStream &s) {
    s.write_name_part("Leaf", NAME_PART_MORE);
    s.write_name_part("Node", NAME_PART_LAST);
  }));
  char name[16];
  EXPECT_EQ(chain.stream.read_name(name, sizeof name), 9);
  EXPECT_STREQ(name, "Leaf-Node");

  TextFile fits("123456789 ");
  char ten[10];
  EXPECT_EQ(fits.stream.read_name(ten, 10), 9);
  TextFile too_long("1234567890 ");
  EXPECT_EQ(raised_code([&] { too_long.stream.read_name(ten, 10); }), MSG_STREAM_TEXT_TOO_LONG);
  TextFile empty("   ");
  EXPECT_EQ(raised_code([&] { empty.stream.read_name(ten, 10); }), MSG_STREAM_SHORT_READ);
}

// A word token runs on over blanks and line ends until a reference, a brace or the # comes, so "1
// 2.5  yes\n  text " is one token. The # itself gives null, and end_record writes it back.
TEST_F(TextModelStreamTest, TokenizerKeepsWordsWithTheirSpacingAndWritesThemBack) {
  const std::string record = "1 2.5  yes\n  text $3 { DefX 4 } $-1 #\n";
  TextFile file(record);
  std::vector<std::unique_ptr<StreamToken>> tokens;
  while (StreamToken *token = file.stream.read_token()) tokens.emplace_back(token);
  ASSERT_EQ(tokens.size(), 6u);
  const int kinds[] = {TOKEN_WORD, TOKEN_REFERENCE, TOKEN_GROUP_BEGIN, TOKEN_WORD, TOKEN_GROUP_END, TOKEN_REFERENCE};
  for (std::size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i]->kind, kinds[i]) << i;
  EXPECT_STREQ(tokens[0]->text(), "1 2.5  yes\n  text ");
  EXPECT_EQ(tokens[1]->reference_index(), 3);
  g_save_version = 105;
  const std::string back = text_written([&](TextModelStream &s) {
    for (auto &token : tokens) s.write_token(token.get());
    s.end_record();
  });
  EXPECT_EQ(back, record);
}

// The # needs a line end behind it. A file cut off there raises, so it cannot be taken for a
// record that ended properly, which gives null.
TEST_F(TextModelStreamTest, RecordEndWithoutLineEndIsAShortRead) {
  TextFile file("word #");
  std::unique_ptr<StreamToken> word(file.stream.read_token());
  EXPECT_EQ(raised_code([&] { file.stream.read_token(); }), MSG_STREAM_SHORT_READ);
  TextFile ended("");
  EXPECT_EQ(raised_code([&] { ended.stream.read_token(); }), MSG_STREAM_SHORT_READ);
}

// In a signed char 0xFF is -1, the usual value of EOF, so a stream that mixed them up would stop
// at the first byte.
TEST_F(TextModelStreamTest, ByteOf255IsAnOrdinaryCharacter) {
  TextFile file(std::string("\xff\xff #\n"));
  std::unique_ptr<StreamToken> word(file.stream.read_token());
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->kind, TOKEN_WORD);
  EXPECT_EQ(std::string(word->text()), "\xff\xff ");
}

TEST_F(TextModelStreamTest, HeaderOfAnotherEncodingIsNoHeader) {
  const char *texts[] = {"105 3 1\n", "105 3 1 0", "\x69\0\0\0"};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    TextFile file(text);
    int v, n, r, x;
    EXPECT_EQ(file.stream.read_header(&v, &n, &r, &x), 0);
    // A refused header leaves the position at the start, so the same bytes can be read again in
    // another way.
    EXPECT_EQ(file.stream.tell(), 0);
  }
}

// The header is written with zero counts and rewritten once they are known. Each count grows here
// from one digit to ten, so the first header must reserve that room or the rewrite would run into
// the name behind it.
TEST_F(TextModelStreamTest, HeaderFillerHoldsTheLargestCountsOfTheRewrite) {
  FILE *file = std::tmpfile();
  {
    TextModelStream stream(file);
    stream.write_header(104, 0, 0, 0);
    stream.write_name_part("Next", NAME_PART_LAST);
    long end = stream.tell();
    stream.seek(0, SEEK_FROM_START);
    stream.write_header(104, INT_MAX, INT_MAX, 0);
    stream.seek(end, SEEK_FROM_START);
  }
  std::rewind(file);
  TextModelStream stream(file);
  int v, n, r, x;
  ASSERT_EQ(stream.read_header(&v, &n, &r, &x), 1);
  EXPECT_EQ(n, INT_MAX);
  EXPECT_EQ(r, INT_MAX);
  char name[8];
  stream.read_name(name, sizeof name);
  EXPECT_STREQ(name, "Next") << "the rewritten header stays on its own line";
  std::fclose(file);
}

TEST_F(TextModelStreamTest, CrLfLineEndsReadAsLf) {
  TextFile file("7\r\n-2 Name\r\nword\r\n more $1 #\r\n");
  EXPECT_EQ(file.stream.read_int(), 7);
  // One character stands for both bytes of the line end, so the record index that follows starts
  // right at its minus sign.
  EXPECT_EQ(file.stream.read_char(), '\n');
  EXPECT_EQ(file.stream.read_record_index(), 2);
  char name[8];
  file.stream.read_name(name, sizeof name);
  std::unique_ptr<StreamToken> word(file.stream.read_token());
  EXPECT_STREQ(word->text(), "word\n more ");
  std::unique_ptr<StreamToken> reference(file.stream.read_token());
  EXPECT_EQ(file.stream.read_token(), nullptr);
}

// A decimal-comma locale made for the test; empty when the system cannot make one.
std::string decimal_comma_locale() {
  const char *dir = "/tmp/kernel_test_locales";
  std::string command = std::string("test -d ") + dir + "/de_DE.UTF-8 || mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir +
                        "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  // glibc looks for locales in LOCPATH, so it must be set before setlocale is called. It stays set
  // afterwards.
  setenv("LOCPATH", dir, 1);
  return "de_DE.UTF-8";
}

// Numbers must keep their decimal point, or a file saved under one locale could not be read under
// another. Writing and reading both run while the comma locale is active.
TEST_F(TextModelStreamTest, TextIsTheSameUnderADecimalCommaLocale) {
  const std::string name = decimal_comma_locale();
  if (name.empty() || std::setlocale(LC_ALL, name.c_str()) == nullptr) GTEST_SKIP() << "no decimal-comma locale";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5") << "the locale really uses a decimal comma";
  const std::string text = text_written([](TextModelStream &s) {
    s.write_double(1.5);
    s.write_float(-2.25f);
  });
  TextFile file("0.125 -3.5e-3 ");
  double a = file.stream.read_double();
  double b = file.stream.read_double();
  // The locale belongs to the whole process and would otherwise reach later tests.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(text, "1.5 -2.25 ");
  EXPECT_EQ(a, 0.125);
  EXPECT_EQ(b, -3.5e-3);
}

class TextModelFileTest : public ModelFileTest {};

// Puts a carriage return before each line end of a saved file. The graph must come back the same,
// including the label with a line end of its own, and saving it again must give the bytes from
// before the conversion.
TEST_F(TextModelFileTest, CrLfFileRestoresTheSameGraphAndSavesBackWithLf) {
  FileNode *a = file_node_make(3);
  FileNode *b = file_node_make(4);
  a->set_next(b);
  std::snprintf(b->label, sizeof b->label, "two\nlines");
  a->set_shape(new DefTestCircle(1.0));
  FILE *file = std::tmpfile();
  save_object(file, 1, a);
  const std::string lf = file_bytes(file);
  std::fclose(file);
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  FILE *converted = file_with_bytes(crlf);
  ModelObject *restored = restore_object(converted, 1);
  std::fclose(converted);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(model_file_dump({restored}), model_file_dump({a}));
  FILE *again = std::tmpfile();
  save_object(again, 1, restored);
  EXPECT_EQ(file_bytes(again), lf);
  std::fclose(again);
}

}  // namespace
