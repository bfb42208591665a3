/*
 * Writes each value as a kind byte followed by its payload, and reads it back by checking that
 * byte. Typed readers start with read_tag(), which also opens word items: while a word has text
 * left it returns 0, and the value is then parsed from the word cursor instead of the file.
 * read_token() takes the other way and returns the next item whole, whatever its kind, so that
 * records of unknown classes can be carried along. Lengths are checked against the bytes remaining
 * before a text is read.
 */
#include "model/files/tagged_model_stream.h"

#include <cstdlib>
#include <cstring>

#include "model/files/stream_token.h"
#include "runtime/values/vector_types.h"

// Opens with a byte above 127 and a CR LF, so that a file mangled by a text-mode copy is not taken
// for a tagged one.
const unsigned char TAGGED_SIGNATURE[TAGGED_SIGNATURE_LENGTH] = {0x89, 'K', 'M', 'F', '-', 'T', 'A', 'G',
                                                                 'G', 'E', 'D', '\r', '\n', 0x1a, '\n'};

namespace {

// Longest text that write_string() gives a one-byte length; 255 already takes the two-byte form.
constexpr int STRING8_MAX = 254;
// The two-byte length is read back as a signed short, so 32768 would return as -32768; longer
// texts take four bytes.
constexpr int STRING16_MAX = 32767;
// The length of a name piece is stored in one byte.
constexpr int NAME_PIECE_MAX = 255;
// Longest name read when the caller gives no buffer size.
constexpr int NAME_LIMIT_UNSIZED = 32767;

// Kinds 2 to 11, 19 and 20 may be parsed from a word. References, names and group marks may not,
// and expect_tag() refuses them there.
bool word_serves(int kind) {
  return (kind >= TOKEN_CHAR && kind <= TOKEN_FALSE) || kind == TOKEN_POSITION || kind == TOKEN_VECTOR;
}

}  // namespace

int TaggedFileStream::read_bytes(char *buffer, int n) {
  // A negative n would turn into a huge std::size_t, so it reads nothing. The result may be less
  // than n; read_exact() turns that into an error.
  return n <= 0 ? 0 : static_cast<int>(file_.read(buffer, static_cast<std::size_t>(n)));
}

void TaggedFileStream::write_bytes(const char *data, int n) {
  if (n > 0) file_.write(data, static_cast<std::size_t>(n));
}

// Kinds that say everything by themselves, such as TOKEN_TRUE or TOKEN_GROUP_END, pass null data
// and take up a single byte.
void TaggedModelStream::write_tagged(int kind, const char *data, int n) {
  char byte = static_cast<char>(kind);
  write_bytes(&byte, 1);
  if (data != nullptr && n != 0) write_bytes(data, n);
}

int TaggedModelStream::read_exact(char *buffer, int n) {
  if (n > 0 && read_bytes(buffer, n) != n) raise_error(MSG_STREAM_SHORT_READ);
  return n;
}

int TaggedModelStream::read_tag_byte() {
  // Unsigned, so that a damaged byte above 127 arrives as a positive kind and falls into the
  // callers' error branches.
  unsigned char byte = 0;
  if (read_bytes(reinterpret_cast<char *>(&byte), 1) != 1) raise_error(MSG_STREAM_SHORT_READ);
  return byte;
}

// Returns a text block that the caller must hand to an owner: a StreamToken, a StreamWordCursor or
// its own caller. The length is checked before the block is read, because a damaged one could ask
// for far more than the file holds.
char *TaggedModelStream::read_item_text(int n) {
  long remaining = bytes_remaining();
  stream_check_length(n, remaining);
  auto read = [this](char *buffer, std::size_t count) {
    return static_cast<std::size_t>(read_bytes(buffer, static_cast<int>(count)));
  };
  // The last argument tells the helper whether bytes_remaining() gave a usable, non-negative
  // count.
  return stream_read_text_block(read, static_cast<std::size_t>(n), remaining >= 0);
}

// Returns the kind of the next item with its payload still unread, or 0 when the value must come
// from cursor. With a word "12 7" in the file, the first two calls to read_int() get 0 and parse
// 12 and 7; the third finds the word used up, drops it and reads a new kind byte.
int TaggedModelStream::read_tag() {
  if (cursor != nullptr) {
    // at_end() also skips white space, so blanks left at the end of a word do not count as a
    // value.
    if (!cursor->at_end()) return 0;
    cursor.reset();
  }
  // Each pass reads a word item of at least five bytes, so the loop ends with the file.
  for (;;) {
    int kind = read_tag_byte();
    // 0 stands for a value out of a word here: a kind byte 0 is damage, not a word.
    if (kind == 0) raise_error(MSG_STREAM_BAD_INTEGER);
    if (kind != TOKEN_WORD) return kind;
    unsigned char bytes[4];
    read_number(bytes, 4);
    int n = static_cast<int>(le_get32(bytes));
    char *text = read_item_text(n);
    // The cursor takes over text and frees it when it is reset.
    cursor = std::make_unique<StreamWordCursor>(text, static_cast<std::size_t>(n));
    // A word that is empty or all white space holds no value, so it is dropped and the next item
    // is tried.
    if (!cursor->at_end()) return 0;
    cursor.reset();
  }
}

// Returns the tag if it is the wanted kind, or 0 if a word can supply that kind; otherwise raises
// error. A kind of 0 accepts whatever comes. Callers compare the result with 0 to choose between
// cursor and file.
int TaggedModelStream::expect_tag(int kind, int error) {
  int tag = read_tag();
  if (tag == kind || kind == 0 || (cursor != nullptr && tag == 0 && word_serves(kind))) return tag;
  raise_error(error);
}

// For lengths of texts. read_int() uses read_length_value() directly, since an ordinary int may be
// negative or larger than the file.
int TaggedModelStream::read_length(int kind) {
  int n = read_length_value(kind);
  stream_check_length(n, bytes_remaining());
  return n;
}

int TaggedModelStream::read_length_value(int kind) {
  unsigned char bytes[4];
  switch (kind) {
    case TOKEN_STRING8:
      read_number(bytes, 1);
      return bytes[0];
    case TOKEN_STRING16:
      read_number(bytes, 2);
      // The sign is kept: the bytes FF FF give -1, not 65535.
      return static_cast<short>(le_get16(bytes));
    case TOKEN_STRING32:
      read_number(bytes, 4);
      return static_cast<int>(le_get32(bytes));
    default:
      // Reached when the item is no string, for instance a float where a text or an int was asked
      // for.
      raise_error(MSG_STREAM_BAD_INTEGER);
  }
}

// The kind byte is the value, so the two words are not stored; they matter in read_logical() when
// the value comes from a word.
void TaggedModelStream::write_logical(int value, const char *, const char *) {
  write_tagged(value != 0 ? TOKEN_TRUE : TOKEN_FALSE, nullptr, 0);
}

int TaggedModelStream::read_logical(const char *false_word, const char *true_word) {
  int tag = read_tag();
  if (tag == 0) return cursor->read_logical(false_word, true_word);
  if (tag == TOKEN_TRUE) return 1;
  if (tag == TOKEN_FALSE) return 0;
  raise_error(MSG_STREAM_BAD_LOGICAL);
}

void TaggedModelStream::write_char(char c) { write_tagged(TOKEN_CHAR, &c, 1); }

int TaggedModelStream::read_char() {
  // next_char() cannot return -1 here, because read_tag() gives 0 only while the word has text
  // left.
  if (expect_tag(TOKEN_CHAR, MSG_STREAM_BAD_INTEGER) == 0) return cursor->next_char();
  unsigned char byte;
  read_number(&byte, 1);
  return byte;
}

void TaggedModelStream::write_short(short value) {
  unsigned char bytes[2];
  le_put16(bytes, static_cast<std::uint16_t>(value));
  write_tagged(TOKEN_SHORT, reinterpret_cast<char *>(bytes), 2);
}

short TaggedModelStream::read_short() {
  if (expect_tag(TOKEN_SHORT, MSG_STREAM_BAD_INTEGER) == 0) {
    int value = cursor->read_int();
    // A word can hold any int, and the cast below would wrap 32768 to -32768, so values outside
    // the range are refused.
    if (value < -32768 || value > 32767) raise_error(MSG_STREAM_BAD_INTEGER);
    return static_cast<short>(value);
  }
  unsigned char bytes[2];
  read_number(bytes, 2);
  return static_cast<short>(le_get16(bytes));
}

void TaggedModelStream::write_int(int value) {
  unsigned char bytes[4];
  le_put32(bytes, static_cast<std::uint32_t>(value));
  write_tagged(TOKEN_INT, reinterpret_cast<char *>(bytes), 4);
}

int TaggedModelStream::read_int() {
  int tag = read_tag();
  if (tag == 0) return cursor->read_int();
  // An int also reads as a string length of any width.
  return read_length_value(tag == TOKEN_INT ? TOKEN_STRING32 : tag);
}

void TaggedModelStream::write_float(float value) {
  unsigned char bytes[4];
  le_put_float(bytes, value);
  write_tagged(TOKEN_FLOAT, reinterpret_cast<char *>(bytes), 4);
}

float TaggedModelStream::read_float() {
  // A word is parsed as a double and then narrowed, so digits beyond float precision are lost.
  if (expect_tag(TOKEN_FLOAT, MSG_STREAM_BAD_REAL) == 0) return static_cast<float>(cursor->read_double());
  unsigned char bytes[4];
  read_number(bytes, 4);
  return le_get_float(bytes);
}

void TaggedModelStream::write_double(double value) {
  unsigned char bytes[8];
  le_put_double(bytes, value);
  write_tagged(TOKEN_DOUBLE, reinterpret_cast<char *>(bytes), 8);
}

double TaggedModelStream::read_double() {
  if (expect_tag(TOKEN_DOUBLE, MSG_STREAM_BAD_REAL) == 0) return cursor->read_double();
  unsigned char bytes[8];
  read_number(bytes, 8);
  return le_get_double(bytes);
}

// Picks the shortest head that holds the length. A text of 300 bytes gets kind 8 and a two-byte
// length, then its 300 bytes; no terminator is written, and the readers add their own.
void TaggedModelStream::write_string(const char *text, int length) {
  int n = static_cast<int>(model_stream_text_length(text, length));
  unsigned char bytes[5];
  if (n <= STRING8_MAX) {
    bytes[0] = TOKEN_STRING8;
    bytes[1] = static_cast<unsigned char>(n);
    write_bytes(reinterpret_cast<char *>(bytes), 2);
  } else if (n <= STRING16_MAX) {
    bytes[0] = TOKEN_STRING16;
    le_put16(bytes + 1, static_cast<std::uint16_t>(n));
    write_bytes(reinterpret_cast<char *>(bytes), 3);
  } else {
    bytes[0] = TOKEN_STRING32;
    le_put32(bytes + 1, static_cast<std::uint32_t>(n));
    write_bytes(reinterpret_cast<char *>(bytes), 5);
  }
  write_bytes(text, n);
}

int TaggedModelStream::read_string_into(char *buffer, unsigned size) {
  int tag = read_tag();
  if (tag == 0) return cursor->read_string_into(buffer, size);
  // Any tag that is not a string kind raises an error in here, before buffer is touched.
  int n = read_length(tag);
  // buffer needs size + 1 bytes, since a text of exactly size bytes passes and is then terminated.
  // As unsigned, a negative length would be too large as well.
  if (static_cast<unsigned>(n) > size) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  read_exact(buffer, n);
  buffer[n] = '\0';
  return n;
}

char *TaggedModelStream::read_string(int *length) {
  int tag = read_tag();
  if (tag == 0) return cursor->read_string(length);
  int n = read_length(tag);
  // The block is the caller's to free, just as when the word cursor supplies it.
  char *text = read_item_text(n);
  *length = n;
  return text;
}

// The length takes four bytes even for a short text, because read_tag() and read_token() read it
// at that one width. An empty word is five bytes, which read_tag() skips.
void TaggedModelStream::write_word(const char *text, int length) {
  int n = static_cast<int>(model_stream_text_length(text, length));
  unsigned char bytes[5];
  bytes[0] = TOKEN_WORD;
  le_put32(bytes + 1, static_cast<std::uint32_t>(n));
  write_bytes(reinterpret_cast<char *>(bytes), 5);
  write_bytes(text, n);
}

// The three doubles lie back to back at offsets 0, 8 and 16 behind a single kind byte;
// read_triple() and read_token() rely on that layout.
void TaggedModelStream::write_triple(int kind, double x, double y, double z) {
  unsigned char bytes[TRIPLE_BYTES];
  le_put_double(bytes, x);
  le_put_double(bytes + 8, y);
  le_put_double(bytes + 16, z);
  write_tagged(kind, reinterpret_cast<char *>(bytes), TRIPLE_BYTES);
}

void TaggedModelStream::read_triple(double xyz[3]) {
  unsigned char bytes[TRIPLE_BYTES];
  read_number(bytes, TRIPLE_BYTES);
  for (int i = 0; i < 3; ++i) xyz[i] = le_get_double(bytes + 8 * i);
}

void TaggedModelStream::write_position(const Point3 *position) {
  write_triple(TOKEN_POSITION, position->x, position->y, position->z);
}

Point3 *TaggedModelStream::read_position(Point3 *out) {
  if (expect_tag(TOKEN_POSITION, MSG_STREAM_BAD_REAL) == 0) return cursor->read_position(out);
  double xyz[3];
  // The whole triple is read before out is set, so a short read leaves out unchanged. The word
  // path above stores part by part.
  read_triple(xyz);
  *out = Point3(xyz[0], xyz[1], xyz[2]);
  return out;
}

void TaggedModelStream::write_vector(const Vector3 *vector) {
  write_triple(TOKEN_VECTOR, vector->x, vector->y, vector->z);
}

Vector3 *TaggedModelStream::read_vector(Vector3 *out) {
  if (expect_tag(TOKEN_VECTOR, MSG_STREAM_BAD_REAL) == 0) return cursor->read_vector(out);
  double xyz[3];
  read_triple(xyz);
  *out = Vector3(xyz[0], xyz[1], xyz[2]);
  return out;
}

void TaggedModelStream::write_reference(int index) {
  unsigned char bytes[4];
  le_put32(bytes, static_cast<std::uint32_t>(index));
  write_tagged(TOKEN_REFERENCE, reinterpret_cast<char *>(bytes), 4);
}

int TaggedModelStream::read_reference() {
  // The result needs no check: a word cannot supply a reference, so this either finds the tag or
  // raises the error.
  expect_tag(TOKEN_REFERENCE, MSG_STREAM_BAD_INTEGER);
  unsigned char bytes[4];
  read_number(bytes, 4);
  return static_cast<int>(le_get32(bytes));
}

// Puts the four numbers straight after the signature, at offsets 0, 4, 8 and 12 from its end and
// without kind bytes; read_header() takes them from the same places.
void TaggedModelStream::write_header(int version, int object_count, int root_count, int reserved) {
  // Full 32-bit values: for up to 32767 objects these are the bytes of the older 16-bit form.
  unsigned char bytes[TAGGED_SIGNATURE_LENGTH + 16];
  std::memcpy(bytes, TAGGED_SIGNATURE, TAGGED_SIGNATURE_LENGTH);
  le_put32(bytes + TAGGED_SIGNATURE_LENGTH, static_cast<std::uint32_t>(version));
  le_put32(bytes + TAGGED_SIGNATURE_LENGTH + 4, static_cast<std::uint32_t>(object_count));
  le_put32(bytes + TAGGED_SIGNATURE_LENGTH + 8, static_cast<std::uint32_t>(root_count));
  le_put32(bytes + TAGGED_SIGNATURE_LENGTH + 12, static_cast<std::uint32_t>(reserved));
  write_bytes(reinterpret_cast<char *>(bytes), static_cast<int>(sizeof bytes));
}

int TaggedModelStream::read_header(int *version, int *object_count, int *root_count, int *reserved) {
  // Remembered so that a file of another encoding can be read again from where it stood.
  long start = tell();
  unsigned char bytes[TAGGED_SIGNATURE_LENGTH + 16];
  if (read_bytes(reinterpret_cast<char *>(bytes), TAGGED_SIGNATURE_LENGTH) != TAGGED_SIGNATURE_LENGTH ||
      std::memcmp(bytes, TAGGED_SIGNATURE, TAGGED_SIGNATURE_LENGTH) != 0) {
    // Also taken when the file is shorter than the signature. The four results stay unset, and 0
    // tells the caller that nothing was consumed.
    seek(start, SEEK_FROM_START);
    return 0;
  }
  // After a whole signature a short header is a cut file: read as untagged, the signature's bytes
  // would pass for a version.
  read_exact(reinterpret_cast<char *>(bytes) + TAGGED_SIGNATURE_LENGTH, 16);
  *version = static_cast<int>(le_get32(bytes + TAGGED_SIGNATURE_LENGTH));
  *object_count = static_cast<int>(le_get32(bytes + TAGGED_SIGNATURE_LENGTH + 4));
  *root_count = static_cast<int>(le_get32(bytes + TAGGED_SIGNATURE_LENGTH + 8));
  *reserved = static_cast<int>(le_get32(bytes + TAGGED_SIGNATURE_LENGTH + 12));
  return 1;
}

void TaggedModelStream::write_name_part(const char *text, int flag) {
  // Every piece is checked before any is written, so a refused name leaves no partial item.
  model_stream_name_pieces(text, flag, [](const char *, std::size_t length, bool) {
    if (length > NAME_PIECE_MAX) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  });
  // Each piece is its own item, and its kind tells the reader whether another follows. The length
  // fits in its byte because the first pass has refused longer pieces.
  model_stream_name_pieces(text, flag, [this](const char *piece, std::size_t length, bool more) {
    unsigned char head[2] = {static_cast<unsigned char>(more ? TOKEN_NAME_MORE : TOKEN_NAME_LAST),
                             static_cast<unsigned char>(length)};
    write_bytes(reinterpret_cast<char *>(head), 2);
    write_bytes(piece, static_cast<int>(length));
  });
}

// Joins the pieces of a name again: a TOKEN_NAME_MORE item "ab" and a TOKEN_NAME_LAST item "cd"
// give "ab-cd" and the result 5.
int TaggedModelStream::read_name(char *buffer, int size) {
  if (size < 1) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  int limit = size > 0 ? size - 1 : NAME_LIMIT_UNSIZED;
  int total = 0;
  // Each piece adds its length and a '-' to total, so the loop ends before limit pieces.
  for (;;) {
    int kind = read_tag();
    // Also refuses the 0 of a word, so names are not parsed from word text.
    if (kind != TOKEN_NAME_LAST && kind != TOKEN_NAME_MORE) raise_error(MSG_STREAM_BAD_INTEGER);
    unsigned char length;
    read_number(&length, 1);
    int n = length;
    if (total + n >= limit) raise_error(MSG_STREAM_TEXT_TOO_LONG);
    read_exact(buffer + total, n);
    total += n;
    if (kind == TOKEN_NAME_LAST) break;
    // The dash between two pieces is not stored in the file; TOKEN_NAME_MORE stands for it.
    buffer[total++] = '-';
  }
  buffer[total] = '\0';
  return total;
}

// These three marks are bare kind bytes. Readers find the end of a record or group by them, so
// nothing may follow the byte as payload.
void TaggedModelStream::end_record() { write_tagged(TOKEN_END_RECORD, nullptr, 0); }
void TaggedModelStream::write_group_begin() { write_tagged(TOKEN_GROUP_BEGIN, nullptr, 0); }
void TaggedModelStream::write_group_end() { write_tagged(TOKEN_GROUP_END, nullptr, 0); }

// Groups stand wherever the definition writer puts them; any other kind here means the file is
// damaged, and reading on from it would take the kind's bytes for the next value.
int TaggedModelStream::read_group_begin() {
  if (read_tag() != TOKEN_GROUP_BEGIN) raise_error(MSG_STREAM_BAD_INTEGER);
  return 1;
}

int TaggedModelStream::read_group_end() {
  // Text left over in a word makes read_tag() return 0, which is refused too, so the values of a
  // group must be used up before its end is read.
  if (read_tag() != TOKEN_GROUP_END) raise_error(MSG_STREAM_BAD_INTEGER);
  return 1;
}

// Returns a new token owned by the caller, or null at the end of the record. It reads the kind
// byte directly and not through read_tag(), so a word comes out whole as a TOKEN_WORD and an open
// word cursor is not looked at. The kind byte 0 ends in the default branch.
StreamToken *TaggedModelStream::read_token() {
  int kind = read_tag_byte();
  // Holds the largest fixed payload, the three doubles of a position or vector. Texts get a block
  // of their own.
  unsigned char bytes[24];
  switch (kind) {
    case TOKEN_UCHAR:
      read_number(bytes, 1);
      return new StreamToken(bytes[0]);
    case TOKEN_CHAR:
      read_number(bytes, 1);
      return new StreamToken(static_cast<char>(bytes[0]));
    case TOKEN_SHORT:
      read_number(bytes, 2);
      return new StreamToken(static_cast<short>(le_get16(bytes)));
    case TOKEN_INT:
      read_number(bytes, 4);
      return new StreamToken(static_cast<int>(le_get32(bytes)));
    case TOKEN_FLOAT:
      read_number(bytes, 4);
      return new StreamToken(le_get_float(bytes));
    case TOKEN_DOUBLE:
      read_number(bytes, 8);
      return new StreamToken(le_get_double(bytes));
    case TOKEN_STRING8:
    case TOKEN_STRING16:
    case TOKEN_STRING32: {
      int n = read_length(kind);
      // This constructor sets TOKEN_STRING16 whatever the width in the file was; the width said
      // nothing about the text but its length.
      return new StreamToken(read_item_text(n));
    }
    case TOKEN_TRUE:
    case TOKEN_FALSE:
    case TOKEN_GROUP_BEGIN:
    case TOKEN_GROUP_END:
      // True and false are told by the kind alone. A group starts without a definition, and
      // StreamTokenList::read() fills it in.
      return new StreamToken(kind, static_cast<void *>(nullptr));
    case TOKEN_REFERENCE:
      read_number(bytes, 4);
      // The value is an index here, not yet an object. The inner cast to int keeps its sign, so
      // the bytes FF FF FF FF give -1 and not 4294967295.
      return new StreamToken(TOKEN_REFERENCE, static_cast<std::int64_t>(static_cast<int>(le_get32(bytes))));
    case TOKEN_NAME_LAST:
    case TOKEN_NAME_MORE: {
      read_number(bytes, 1);
      // Pieces are not joined as in read_name(): each keeps its kind, so the division of the name
      // survives in the tokens.
      return new StreamToken(kind, static_cast<void *>(read_item_text(bytes[0])));
    }
    case TOKEN_END_RECORD:
      // StreamTokenList::read() stops on this null.
      return nullptr;
    case TOKEN_WORD: {
      read_number(bytes, 4);
      // The word is not parsed, as its types are unknown here; its text goes into the token
      // unchanged.
      return new StreamToken(TOKEN_WORD, static_cast<void *>(read_item_text(static_cast<int>(le_get32(bytes)))));
    }
    case TOKEN_POSITION:
      read_number(bytes, 24);
      // The Point3 is a temporary, and the token makes its own heap copy of it.
      return new StreamToken(Point3(le_get_double(bytes), le_get_double(bytes + 8), le_get_double(bytes + 16)));
    case TOKEN_VECTOR:
      read_number(bytes, 24);
      return new StreamToken(Vector3(le_get_double(bytes), le_get_double(bytes + 8), le_get_double(bytes + 16)));
    default:
      // Taking an unknown kind for the end of the record would read the rest as the next record.
      raise_error(MSG_STREAM_BAD_INTEGER);
  }
}
