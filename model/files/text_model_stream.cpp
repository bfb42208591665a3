/*
 * Encodes model values as readable text and parses them back over a stdio FILE. The reading
 * methods draw their characters from get(), which folds CR LF into LF, and may hand one back
 * through unget(); the number scanners do so with the character that stopped them. That held
 * character sits outside the FILE, so tell() and seek() correct for its width. Writers go straight
 * to the FILE, with put_text() adding the escape that get() undoes. The written form of logicals
 * and references depends on g_save_version, while their readers accept both forms.
 */
#include "model/files/text_model_stream.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "model/files/model_file_version.h"
#include "model/files/stream_token.h"

// Shared by all text streams in the process, so a change affects the doubles that any of them
// writes from then on.
int g_text_real_digits = 17;

// Returns the new setting, not the previous one; a caller that wants to restore the old precision
// has to fetch it with text_real_digits() first.
int text_set_real_digits(int digits) {
  g_text_real_digits = digits;
  return digits;
}
int text_real_digits() { return g_text_real_digits; }

namespace {

// The separator after every number and word of the text forms.
constexpr char TEXT_SEPARATOR = ' ';
constexpr const char *TEXT_LINE_BREAK = "\n";
constexpr const char *TEXT_END_RECORD = "#\n";
// Precision at which doubles are written in their shortest exact form.
constexpr int TEXT_EXACT_DIGITS = 17;
// The header line is first written with count 0 and rewritten with the real counts over the
// filler: the object count and (before version 105) the root count each grow from "0" to at most
// ten digits, so the filler leaves room for eighteen more characters before the line end.
constexpr const char *TEXT_HEADER_FILLER = "                  \n";
// Longest number text the readers accept ("-1.2345678901234567e-308" and the like).
constexpr int TEXT_NUMBER_MAX = 64;
// A word's buffer grows by at least this many characters.
constexpr std::size_t TEXT_WORD_GROWTH = 60;

bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
// Letters are let in for exponents and for inf and nan. A run such as 1.5abc is therefore gathered
// whole and refused by scan_real, not split after 1.5.
bool is_number_char(int c) {
  return is_digit(c) || c == '.' || c == '+' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// The unlocked stdio calls take no lock, so one thread at a time may use the FILE. last_width_
// records how many file bytes the returned character took: 2 for CR LF, 0 at the end of the file,
// otherwise 1.
int TextModelStream::get() {
  if (pending_ != NO_CHAR) {
    int c = pending_;
    pending_ = NO_CHAR;
    last_width_ = pending_width_;
    pending_width_ = 0;
    return c;
  }
  FILE *f = file_.file;
  int c = getc_unlocked(f);
  last_width_ = c == EOF ? 0 : 1;
  if (c == '\r') {
    int d = getc_unlocked(f);
    if (d == '\n') {
      last_width_ = 2;
      return '\n';
    }
    // A lone CR is returned as itself. The character after it goes back to the FILE and not into
    // pending_, which has to stay free for unget().
    if (d != EOF) ungetc(d, f);
  }
  return c;
}

void TextModelStream::unget(int c) {
  // Ignoring EOF lets the scanners hand back whatever stopped them without testing for the end of
  // the file.
  if (c == EOF) return;
  pending_ = c;
  pending_width_ = last_width_;
}

// The character returned is already consumed, so a caller that has no use for it must unget() it.
int TextModelStream::skip_white() {
  int c = get();
  while (is_white(c)) c = get();
  return c;
}

long TextModelStream::tell() {
  long position = file_.tell();
  // The FILE stands past the held character: after a CR LF at bytes 10 and 11 is handed back it is
  // at 12, and 12 - 2 gives 10.
  return position < 0 ? position : position - pending_width_;
}

int TextModelStream::seek(long position, int origin) {
  // A relative move counts from the position tell() reports, so the held width comes off first.
  // The held character is then dropped, since it would be stale after the move.
  if (origin == SEEK_FROM_CURRENT) position -= pending_width_;
  pending_ = NO_CHAR;
  pending_width_ = 0;
  return file_.seek(position, origin);
}

void TextModelStream::write_bytes(const char *text, int n) {
  if (n > 0) fwrite_unlocked(text, 1, static_cast<std::size_t>(n), file_.file);
}

void TextModelStream::put_text(const char *text, std::size_t n) {
  // A CR right before LF is doubled, so that reading CR LF as LF gives it back.
  const char *end = text + n;
  const char *start = text;
  const char *cr = static_cast<const char *>(std::memchr(start, '\r', n));
  // For a, CR, LF the first write sends a and CR, then a second CR goes out and LF starts the next
  // run. get() takes the first CR as a lone one and the following CR LF as LF, which restores the
  // three characters.
  while (cr != nullptr && cr + 1 < end) {
    if (cr[1] == '\n') {
      fwrite_unlocked(start, 1, static_cast<std::size_t>(cr + 1 - start), file_.file);
      putc_unlocked('\r', file_.file);
      start = cr + 1;
    }
    cr = static_cast<const char *>(std::memchr(cr + 1, '\r', static_cast<std::size_t>(end - cr - 1)));
  }
  if (end > start) fwrite_unlocked(start, 1, static_cast<std::size_t>(end - start), file_.file);
}

void TextModelStream::put_int(long long value) {
  // A long long needs at most 20 characters with its sign; one place is kept back from to_chars
  // for the separator.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *result.ptr++ = TEXT_SEPARATOR;
  fwrite_unlocked(buffer, 1, static_cast<std::size_t>(result.ptr - buffer), file_.file);
}

int TextModelStream::scan_int(long long low, long long high, long long *value) {
  int c = skip_white();
  if (c == EOF) return -1;
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = get();
  }
  if (!is_digit(c)) {
    unget(c);
    return 0;
  }
  // Digits beyond the range are read on, so that the whole number is consumed before the error.
  long long magnitude = 0;
  bool overflow = false;
  // For a short the bound is 32768 after a minus and 32767 otherwise, so -32768 is read while
  // 32768 gives status 2.
  const long long limit = negative ? -low : high;
  while (is_digit(c)) {
    // Accumulation stops at the first excess, so even a very long run of digits cannot overflow
    // magnitude itself.
    if (!overflow) {
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > limit) overflow = true;
    }
    c = get();
  }
  unget(c);
  if (overflow) return 2;
  *value = negative ? -magnitude : magnitude;
  return 1;
}

double TextModelStream::scan_real(bool single, float *single_out) {
  int c = skip_white();
  if (c == EOF) raise_error(MSG_STREAM_SHORT_READ);
  char text[TEXT_NUMBER_MAX + 1];
  int n = 0;
  while (is_number_char(c)) {
    if (n == TEXT_NUMBER_MAX) raise_error(MSG_STREAM_BAD_REAL);
    text[n++] = static_cast<char>(c);
    c = get();
  }
  unget(c);
  const char *start = text;
  // std::from_chars takes a minus sign but no leading plus.
  if (n > 0 && text[0] == '+') ++start;
  double value = 0.0;
  std::from_chars_result result;
  if (single) {
    // Parsed straight to float, because going through double could round twice. The result is left
    // in *single_out and the return value stays 0.
    result = std::from_chars(start, text + n, *single_out);
  } else {
    result = std::from_chars(start, text + n, value);
  }
  // The error code also catches values out of range, such as 1e999 for a double.
  if (n == 0 || result.ec != std::errc() || result.ptr != text + n) raise_error(MSG_STREAM_BAD_REAL);
  return value;
}

void TextModelStream::write_logical(int value, const char *false_word, const char *true_word) {
  if (g_save_version >= MODEL_FILE_VERSION_ROOT_COUNT) {
    const char *word = value != 0 ? true_word : false_word;
    put_text(word, std::strlen(word));
    putc_unlocked(TEXT_SEPARATOR, file_.file);
  } else {
    put_int(value);
  }
}

int TextModelStream::read_logical(const char *false_word, const char *true_word) {
  int c = skip_white();
  if (c == EOF) raise_error(MSG_STREAM_SHORT_READ);
  // A digit means the numeric form, in which any nonzero number reads as 1.
  if (is_digit(c)) {
    unget(c);
    return read_int() != 0 ? 1 : 0;
  }
  int result;
  // The first character alone decides, and false_word is tried first, so the two words must begin
  // differently.
  if (c == static_cast<unsigned char>(false_word[0])) {
    result = 0;
  } else if (c == static_cast<unsigned char>(true_word[0])) {
    result = 1;
  } else {
    raise_error(MSG_STREAM_BAD_LOGICAL);
  }
  // The rest of the word and the white space that ends it.
  do {
    c = get();
  } while (c != EOF && !is_white(c));
  return result;
}

void TextModelStream::write_char(char c) {
  putc_unlocked(static_cast<unsigned char>(c), file_.file);
  putc_unlocked(TEXT_SEPARATOR, file_.file);
}

// Takes the very next character, white space included, and returns EOF at the end instead of
// raising.
int TextModelStream::read_char() { return get(); }

void TextModelStream::write_short(short value) { put_int(value); }

short TextModelStream::read_short() {
  long long value = 0;
  int status = scan_int(-32768, 32767, &value);
  if (status < 0) raise_error(MSG_STREAM_SHORT_READ);
  // Status 0 (no digits) and status 2 (out of range) end in the same error.
  if (status != 1) raise_error(MSG_STREAM_BAD_INTEGER);
  return static_cast<short>(value);
}

void TextModelStream::write_int(int value) { put_int(value); }

int TextModelStream::read_int() {
  long long value = 0;
  int status = scan_int(-2147483648LL, 2147483647LL, &value);
  if (status < 0) raise_error(MSG_STREAM_SHORT_READ);
  if (status != 1) raise_error(MSG_STREAM_BAD_INTEGER);
  return static_cast<int>(value);
}

void TextModelStream::write_float(float value) {
  char buffer[40];
  auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *result.ptr++ = TEXT_SEPARATOR;
  fwrite_unlocked(buffer, 1, static_cast<std::size_t>(result.ptr - buffer), file_.file);
}

float TextModelStream::read_float() {
  float value = 0.0f;
  scan_real(true, &value);
  return value;
}

void TextModelStream::write_double(double value) {
  char buffer[TEXT_NUMBER_MAX + 8];
  std::to_chars_result result;
  if (g_text_real_digits >= TEXT_EXACT_DIGITS || g_text_real_digits <= 0) {
    // The TEXT_NUMBER_MAX bound keeps the text within the length scan_real accepts; the extra
    // places in the buffer leave room for the separator.
    result = std::to_chars(buffer, buffer + TEXT_NUMBER_MAX, value);
  } else {
    // With 3 digits 0.123456 is written as 0.123, so this form can lose precision.
    result = std::to_chars(buffer, buffer + TEXT_NUMBER_MAX, value, std::chars_format::general, g_text_real_digits);
  }
  *result.ptr++ = TEXT_SEPARATOR;
  fwrite_unlocked(buffer, 1, static_cast<std::size_t>(result.ptr - buffer), file_.file);
}

double TextModelStream::read_double() { return scan_real(false, nullptr); }

void TextModelStream::write_string(const char *text, int length) {
  std::size_t n = model_stream_text_length(text, length);
  // n counts characters before put_text() escapes them, which suits the readers because they count
  // what get() returns. The text abc becomes "3 abc" with nothing after it: the count alone marks
  // its end.
  put_int(static_cast<long long>(n));
  put_text(text, n);
}

// The length is checked before anything is allocated. The terminated block passes to the caller;
// if the file ends early it is freed before the error is raised.
char *TextModelStream::read_counted(int n) {
  stream_check_length(n, bytes_remaining());
  // This is the separator put_int() wrote after the length, not part of the text.
  if (get() == EOF) raise_error(MSG_STREAM_SHORT_READ);
  std::size_t wanted = static_cast<std::size_t>(n);
  // Where the size is unknown the block grows with the characters that come.
  std::size_t capacity = bytes_remaining() >= 0 || wanted < TEXT_WORD_GROWTH ? wanted : TEXT_WORD_GROWTH;
  char *text = stream_text_alloc(capacity + 1);
  for (std::size_t i = 0; i < wanted; ++i) {
    int c = get();
    if (c == EOF) {
      std::free(text);
      raise_error(MSG_STREAM_SHORT_READ);
    }
    if (i == capacity) {
      // With 200 characters wanted and the size unknown, the capacity runs 60, 120, 200; the last
      // step is held to wanted.
      capacity = capacity * 2 < wanted ? capacity * 2 : wanted;
      text = stream_text_resize(text, capacity + 1);
    }
    text[i] = static_cast<char>(c);
  }
  text[wanted] = '\0';
  return text;
}

int TextModelStream::read_string_into(char *buffer, unsigned size) {
  int n = read_int();
  if (static_cast<unsigned>(n) > size) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  if (get() == EOF) raise_error(MSG_STREAM_SHORT_READ);
  for (int i = 0; i < n; ++i) {
    int c = get();
    if (c == EOF) raise_error(MSG_STREAM_SHORT_READ);
    buffer[i] = static_cast<char>(c);
  }
  buffer[n] = '\0';
  return n;
}

char *TextModelStream::read_string(int *length) {
  int n = read_int();
  char *text = read_counted(n);
  *length = n;
  return text;
}

// Neither a count nor a separator is written, so anything that must stay apart from the word needs
// white space from the caller.
void TextModelStream::write_word(const char *text, int length) {
  std::size_t n = model_stream_text_length(text, length);
  put_text(text, n);
}

void TextModelStream::write_reference(int index) {
  if (g_save_version >= MODEL_FILE_VERSION_NAMED_DEFS) putc_unlocked('$', file_.file);
  put_int(index);
}

int TextModelStream::read_reference() {
  int c = skip_white();
  // Numbers without the mark are accepted too. The mark is what lets read_token() tell a reference
  // from a word.
  if (c != '$') unget(c);
  return read_int();
}

void TextModelStream::write_header(int version, int object_count, int root_count, int reserved) {
  put_int(version);
  put_int(object_count);
  put_int(root_count);
  put_int(reserved);
  // Only a header with count 0 gets a line end here; a rewrite relies on the one already in the
  // file.
  if (object_count == 0) std::fputs(TEXT_HEADER_FILLER, file_.file);
}

// On failure the stream returns to where it started, but values scanned before the failure have
// already been stored. On success the rest of the line, filler included, is skipped.
int TextModelStream::read_header(int *version, int *object_count, int *root_count, int *reserved) {
  long start = tell();
  int *values[] = {version, object_count, root_count, reserved};
  for (int *value : values) {
    long long read = 0;
    if (scan_int(-2147483648LL, 2147483647LL, &read) != 1) {
      seek(start, SEEK_FROM_START);
      return 0;
    }
    *value = static_cast<int>(read);
  }
  for (;;) {
    int c = get();
    if (c == '\n') return 1;
    if (c == EOF) {
      seek(start, SEEK_FROM_START);
      return 0;
    }
  }
}

void TextModelStream::write_name_part(const char *text, int flag) {
  put_text(text, std::strlen(text));
  // The parts box and lid come out as "box-lid "; read_name() returns them as one string with the
  // dash still in it.
  putc_unlocked(flag == NAME_PART_LAST ? ' ' : '-', file_.file);
}

int TextModelStream::read_name(char *buffer, int size) {
  if (size < 1) raise_error(MSG_STREAM_TEXT_TOO_LONG);
  buffer[0] = '\0';
  int c = skip_white();
  if (c == EOF) raise_error(MSG_STREAM_SHORT_READ);
  int n = 0;
  while (c != EOF && !is_white(c)) {
    if (n == size - 1) {
      buffer[n] = '\0';
      raise_error(MSG_STREAM_TEXT_TOO_LONG);
    }
    buffer[n++] = static_cast<char>(c);
    c = get();
  }
  buffer[n] = '\0';
  return n;
}

void TextModelStream::write_record_index(int index) {
  putc_unlocked('-', file_.file);
  put_int(index);
}

int TextModelStream::read_record_index() {
  // No white space is skipped: an index stands right after the previous record's end.
  int c = get();
  // The dash is a mark and not a sign: "-12 " gives 12. Without it the character is handed back
  // and -1 means no index.
  if (c == '-') return read_int();
  unget(c);
  return -1;
}

void TextModelStream::line_break() { std::fputs(TEXT_LINE_BREAK, file_.file); }
void TextModelStream::end_record() { std::fputs(TEXT_END_RECORD, file_.file); }
void TextModelStream::write_group_begin() { write_bytes("{ ", 2); }
void TextModelStream::write_group_end() { write_bytes("} ", 2); }

// When no group begins here the character is handed back, but white space before it stays
// consumed.
int TextModelStream::read_group_begin() {
  int c = skip_white();
  if (c == '{') return 1;
  unget(c);
  return 0;
}

int TextModelStream::read_group_end() {
  int c = skip_white();
  if (c == '}') return 1;
  unget(c);
  return 0;
}

// Repeated calls cut up the rest of a record: "ab 12 $5 #" gives the word "ab 12 " with its last
// blank, the reference 5, then null.
StreamToken *TextModelStream::read_token() {
  int c = get();
  while (c == ' ' || c == '\t' || c == '\n') c = get();
  switch (c) {
    case '$':
      return new StreamToken(TOKEN_REFERENCE, static_cast<std::int64_t>(read_int()));
    case '{':
      return new StreamToken(TOKEN_GROUP_BEGIN, static_cast<void *>(nullptr));
    case '}':
      return new StreamToken(TOKEN_GROUP_END, static_cast<void *>(nullptr));
    case '#':
      // The line end after the mark is consumed as well, so that read_record_index() finds the
      // next record's dash as its very first character.
      for (;;) {
        c = get();
        if (c == '\n') return nullptr;
        if (c == EOF) raise_error(MSG_STREAM_SHORT_READ);
      }
    case EOF:
      raise_error(MSG_STREAM_SHORT_READ);
    default:
      break;
  }
  // A word: everything, blanks and line ends included, up to the next mark.
  std::size_t capacity = TEXT_WORD_GROWTH;
  std::size_t n = 0;
  char *word = stream_text_alloc(capacity + 1);
  while (c != EOF && c != '$' && c != '#' && c != '{' && c != '}') {
    if (n == capacity) {
      capacity += capacity > TEXT_WORD_GROWTH ? capacity : TEXT_WORD_GROWTH;
      word = stream_text_resize(word, capacity + 1);
    }
    word[n++] = static_cast<char>(c);
    c = get();
  }
  // The mark that ended the word is left for the next call. At the end of the file nothing is
  // held, and the next call raises.
  unget(c);
  word[n] = '\0';
  return new StreamToken(TOKEN_WORD, static_cast<void *>(word));
}
