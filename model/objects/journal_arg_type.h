#pragma once
// JournalArgType: the kind of one journal argument. A replay reads a command's input values into
// an argument block by their kinds, one after another in argument order, each at the next
// position rounded up to its kind's alignment; the replay handler reads its inputs from the same
// positions (JournalArgCursor) and stores its outputs at the positions that follow.
//
// The kinds are constant-initialised objects, so commands registered by any module's load-time
// initialiser can measure their block.

#include <cstdint>
#include <cstdio>

#include "model/files/text_reader.h"

class ModelObject;
class TraceOption;

extern TraceOption trace_journal_replay;

// The argument block of one replayed call; a command's aligned inputs and outputs must fit.
constexpr int JOURNAL_ARGUMENT_BLOCK_SIZE = 256;
constexpr int JOURNAL_ARG_KIND_COUNT = 24;

// The value of a counted-array kind in the block: the count, then the elements on the heap
// (null for none), allocated with journal_array_allocate.
struct JournalArray {
  int count;
  void *elements;
};

class JournalArgType {
 public:
  constexpr JournalArgType() = default;

  // Bytes the value takes in the block, and the multiple its position is rounded up to.
  virtual int size() const = 0;
  virtual int alignment() const = 0;
  // Reads the value from the journal into the block at the aligned position; the position after
  // it. The reader's status tells whether the value could be read.
  virtual char *read_input(TextReader *reader, char *position) const = 0;
  // Reads the recorded value; the value at the aligned position (when there is one) is the
  // replayed one. The position after the value, or null for a null position.
  virtual char *read_output(TextReader *reader, char *position) const = 0;
  // Frees what the value at the aligned position holds on the heap and clears it; the position
  // after the value.
  virtual char *release(char *position) const;
  // Writes the value at a position, for the trace.
  virtual void print(const char *position, FILE *stream) const = 0;
};

// The 24 kinds: 0 int, 1 double, 2 char, 3 Vector3, 4 UnitVector3, 5 Point3, 6 Matrix3,
// 7 Matrix3 (second printing form), 8 Transform, 9 CurveDef*, 10 SurfaceDef*, 11 ModelObject*,
// and 12 to 23 a counted array of kind k - 12 (a string is a counted array of char).
extern JournalArgType *const g_journal_arg_types[JOURNAL_ARG_KIND_COUNT];

enum JournalArgKind : int {
  JOURNAL_ARG_INT = 0,
  JOURNAL_ARG_DOUBLE = 1,
  JOURNAL_ARG_CHAR = 2,
  JOURNAL_ARG_VECTOR = 3,
  JOURNAL_ARG_UNIT_VECTOR = 4,
  JOURNAL_ARG_POINT = 5,
  JOURNAL_ARG_MATRIX = 6,
  JOURNAL_ARG_MATRIX_ALT = 7,
  JOURNAL_ARG_TRANSFORM = 8,
  JOURNAL_ARG_CURVE_DEF = 9,
  JOURNAL_ARG_SURFACE_DEF = 10,
  JOURNAL_ARG_OBJECT = 11,
  JOURNAL_ARG_ARRAY_FIRST = 12,
  JOURNAL_ARG_STRING = JOURNAL_ARG_ARRAY_FIRST + JOURNAL_ARG_CHAR,
  JOURNAL_ARG_OBJECT_ARRAY = JOURNAL_ARG_ARRAY_FIRST + JOURNAL_ARG_OBJECT,
};

inline JournalArgType *journal_arg_type(int kind) { return g_journal_arg_types[kind]; }

// position rounded up to a multiple of n; a negative position (or n below 1) unchanged.
std::intptr_t journal_align(std::intptr_t position, int n);
inline char *journal_align(char *position, int n) {
  return reinterpret_cast<char *>(journal_align(reinterpret_cast<std::intptr_t>(position), n));
}
// Bytes the aligned values of kinds[0..count) take from a block's start; -1 for a null kind.
int journal_block_size(JournalArgType *const *kinds, int count);

// Element storage of a counted array: zeroed, null for a count of 0; raises 16005 when the memory
// cannot be had. journal_array_free takes null.
void *journal_array_allocate(int count, int element_size);
void journal_array_free(void *elements);

// The definition kinds (curves and surfaces), installed by the layer that defines them, since the
// classes lie above this one. A reader gives the definition read from the journal (null for the
// null marker), raising or setting the reader's status to 0 when none could be read; a releaser
// frees a definition the replay read and no handler took (a handler that keeps one nulls its
// slot). Without a reader a definition argument cannot be read.
struct JournalDefinitionHooks {
  void *(*read)(TextReader *reader);
  void (*release)(void *definition);
};
extern JournalDefinitionHooks g_journal_curve_def_hooks;
extern JournalDefinitionHooks g_journal_surface_def_hooks;

// Reads the handler's arguments from a block in argument order: each take aligns to the type as
// the kind of the same position does.
class JournalArgCursor {
 public:
  explicit JournalArgCursor(void *block) : position_(static_cast<char *>(block)) {}
  template <class T>
  T &take() {
    position_ = journal_align(position_, static_cast<int>(alignof(T)));
    T *value = reinterpret_cast<T *>(position_);
    position_ += sizeof(T);
    return *value;
  }

 private:
  char *position_;
};
