#pragma once
// StreamWordCursor: reads typed values, in the text forms of the text encoding, out of a word that a
// text file held and a tagged file carried on (the raw text of a record of a class the writer did
// not know). Locale-independent like the text encoding.

#include <cstddef>

struct Point3;
struct Vector3;

class StreamWordCursor {
 public:
  // Takes over text (std::malloc) of length bytes; white space at the start is skipped.
  StreamWordCursor(char *text, std::size_t length);
  ~StreamWordCursor();
  StreamWordCursor(const StreamWordCursor &) = delete;
  StreamWordCursor &operator=(const StreamWordCursor &) = delete;

  // True when no text is left but white space (which is skipped).
  bool at_end();
  // The next character, or -1 at the end of the text.
  int next_char();
  // 14002 when nothing is left, 14004 when no int stands there or its digits overflow.
  int read_int();
  // 14002 when nothing is left, 14005 when no real stands there.
  double read_double();
  // A digit reads an int (non-zero is 1); else the first letters of the words decide; 14003.
  int read_logical(const char *false_word, const char *true_word);
  // The count, one separator, then that many characters (14002 when fewer are left).
  char *read_string(int *length);
  // At most size characters into buffer (size + 1 bytes); a longer count raises 14001.
  int read_string_into(char *buffer, unsigned size);
  // The next item up to white space, as the text encoding reads a name: at most size - 1
  // characters into buffer (14001 for more), 14002 when nothing is left.
  int read_name(char *buffer, int size);
  Point3 *read_position(Point3 *out);
  Vector3 *read_vector(Vector3 *out);

  char *start;
  const char *cursor;
  const char *end;

 private:
  void skip_white();
  // The rest of the item up to white space, and the white space after it.
  void skip_item();
  // The count of a string and its one separator.
  int read_count();
};
