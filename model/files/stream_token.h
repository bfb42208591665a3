#pragma once
// StreamToken: one typed value of a model file taken out of its record without knowing the class
// that wrote it. The self-describing encodings hand records of unknown classes out as tokens, and
// write them back from tokens unchanged.

#include <cstdint>
#include <cstdio>

struct Point3;
struct Vector3;
class ModelObject;
class SharedDef;

// The kind of a token; also the kind byte of the tagged encoding.
enum StreamTokenKind : int {
  TOKEN_UCHAR = 1,
  TOKEN_CHAR = 2,
  TOKEN_SHORT = 3,
  TOKEN_INT = 4,
  TOKEN_FLOAT = 5,
  TOKEN_DOUBLE = 6,
  TOKEN_STRING8 = 7,
  TOKEN_STRING16 = 8,  // every string token read from a tagged file
  TOKEN_STRING32 = 9,
  TOKEN_TRUE = 10,
  TOKEN_FALSE = 11,
  TOKEN_REFERENCE = 12,  // an index while in a file or before the fix-up, else a ModelObject*
  TOKEN_NAME_LAST = 13,
  TOKEN_NAME_MORE = 14,
  TOKEN_GROUP_BEGIN = 15,  // in a list: the SharedDef the group holds (the list's reference)
  TOKEN_GROUP_END = 16,
  TOKEN_END_RECORD = 17,  // never held: reading it gives null
  TOKEN_WORD = 18,        // raw text of the text encoding
  TOKEN_POSITION = 19,
  TOKEN_VECTOR = 20,
};

constexpr int TOKEN_KIND_FIRST = TOKEN_UCHAR;
constexpr int TOKEN_KIND_LAST = TOKEN_VECTOR;

// True for the kinds whose value is a heap text owned by the token.
bool token_kind_has_text(int kind);

class StreamToken {
 public:
  explicit StreamToken(unsigned char value);
  explicit StreamToken(char value);
  explicit StreamToken(short value);
  explicit StreamToken(int value);
  explicit StreamToken(float value);
  explicit StreamToken(double value);
  // A TOKEN_STRING16 token taking over text (allocated with std::malloc).
  explicit StreamToken(char *text);
  // The general form for kinds 7 to 18: pointer is taken over as the value (a text for the text
  // kinds, the definition of a group, an object of a reference), integer for the integer kinds.
  StreamToken(int kind, void *pointer);
  StreamToken(int kind, std::int64_t integer);
  // Copies the value to the heap.
  explicit StreamToken(const Point3 &position);
  explicit StreamToken(const Vector3 &vector);
  // An empty token of kind 0, for copy.
  StreamToken();
  ~StreamToken() { free_value(); }
  StreamToken(const StreamToken &) = delete;
  StreamToken &operator=(const StreamToken &) = delete;

  // Makes this token (empty or not) a copy of other: texts and the 24 bytes of positions and
  // vectors are duplicated; a group's definition pointer is copied unchanged.
  void copy(const StreamToken &other);
  // Frees the heap payload of the text, position and vector kinds; the token then holds nothing.
  void free_value();
  // A labelled line on stream; a kind outside 1 to 20 prints nothing.
  void debug_print(const char *label, FILE *stream) const;

  int kind;
  union Value {
    std::int64_t integer;  // kinds 1 to 4 and the index of kind 12
    float real32;          // kind 5
    double real;           // kind 6
    void *pointer;         // the other kinds
  } value;

  std::int64_t as_integer() const { return value.integer; }
  const char *text() const { return static_cast<const char *>(value.pointer); }
  const Point3 *position() const { return static_cast<const Point3 *>(value.pointer); }
  const Vector3 *vector() const { return static_cast<const Vector3 *>(value.pointer); }
  SharedDef *definition() const { return static_cast<SharedDef *>(value.pointer); }
  ModelObject *object() const { return static_cast<ModelObject *>(value.pointer); }
  // A reference token's index (before the fix-up, or in a file).
  int reference_index() const { return static_cast<int>(value.integer); }
};

// A heap copy of length bytes of text, terminated; raises the pool's out-of-memory error.
char *stream_text_copy(const char *text, std::size_t length);
// A heap block of size bytes (std::malloc); raises the pool's out-of-memory error.
char *stream_text_alloc(std::size_t size);
// text (from stream_text_alloc) grown or shrunk to size bytes; when memory runs out text is freed
// and the pool's out-of-memory error raised, so a reader that grows a block strands nothing.
char *stream_text_resize(char *text, std::size_t size);
