/*
 * Converts journal text into argument blocks for replay, and reads recorded outputs beside the
 * replayed ones. A block is a run of aligned values: each kind's method aligns the position it is
 * given and returns the position after its value, so a caller walks a block by passing each result
 * to the next kind. Object ids read as outputs enter g_journal_object_map, from which later inputs
 * are resolved. Text that cannot be read leaves the reader's status at 0. The array kinds wrap the
 * single kinds and reuse their methods for each element.
 */
#include "model/objects/journal_arg_type.h"

#include <cstdlib>
#include <cstring>

#include "model/objects/journal_object_map.h"
#include "model/objects/model_object.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/matrix3.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

TraceOption trace_journal_replay("journal_replay");

// Null until the layer that knows the definitions fills them in. The kinds below keep the address
// of these structures, so hooks installed later are still seen.
JournalDefinitionHooks g_journal_curve_def_hooks = {nullptr, nullptr};
JournalDefinitionHooks g_journal_surface_def_hooks = {nullptr, nullptr};

// No counted array may claim more element storage than this, whatever its count.
constexpr long long JOURNAL_ARRAY_MAX_BYTES = 64LL * 1024 * 1024;

// Rounds up to the next multiple of n: position 12 with n 8 has rest 4 and gives 16, while 16
// stays 16. A negative position or an n below 1 comes back unchanged.
std::intptr_t journal_align(std::intptr_t position, int n) {
  if (position < 0 || n < 1) return position;
  const std::intptr_t rest = position % n;
  return rest == 0 ? position : position + (n - rest);
}

// Follows the same align and step rule as the read methods, so the size matches what they fill.
// With sizes 4, 8 and 1, an int ends at 4, a double is moved to 8 and ends at 16, and a char ends
// at 17. No padding is added at the end. A null kind gives -1, and a count of 0 gives 0.
int journal_block_size(JournalArgType *const *kinds, int count) {
  std::intptr_t end = 0;
  for (int i = 0; i < count; ++i) {
    if (kinds[i] == nullptr) return -1;
    end = journal_align(end, kinds[i]->alignment()) + kinds[i]->size();
  }
  return static_cast<int>(end);
}

// The storage is zeroed, so elements that are never read, after an early stop, hold zero bytes and
// not leftovers. An empty array gets null, which journal_array_free accepts.
void *journal_array_allocate(int count, int element_size) {
  if (count <= 0 || element_size <= 0) return nullptr;
  void *elements = std::calloc(static_cast<std::size_t>(count), static_cast<std::size_t>(element_size));
  if (elements == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  return elements;
}

void journal_array_free(void *elements) { std::free(elements); }

// For kinds that own nothing: the value is only stepped over, so a walk that releases a block
// stays in step.
char *JournalArgType::release(char *position) const { return journal_align(position, alignment()) + size(); }

static bool journal_tracing() { return trace_journal_replay.at(30) && g_debug_file != nullptr; }

// --- plain values ----------------------------------------------------------------------------

// The reading and printing of one value type T.
template <class T>
struct JournalValueText;

template <>
struct JournalValueText<int> {
  static void read(TextReader *reader, int *value) { text_read_int(reader, value); }
  static void print(const int &value, FILE *stream) { std::fprintf(stream, "%d", value); }
};

template <>
struct JournalValueText<double> {
  static void read(TextReader *reader, double *value) { text_read_double(reader, value); }
  static void print(const double &value, FILE *stream) { debug_print_double(value, stream); }
};

template <>
struct JournalValueText<char> {
  // A char is journaled as its integer code, and the target keeps its value when the read fails.
  static void read(TextReader *reader, char *value) {
    int code = 0;
    if (text_read_int(reader, &code)->ok() != 0) *value = static_cast<char>(code);
  }
  // Goes through unsigned char so that the code prints as 0 to 255; a char of -1 shows as 255.
  static void print(const char &value, FILE *stream) { std::fprintf(stream, "%d", static_cast<unsigned char>(value)); }
};

template <>
struct JournalValueText<Vector3> {
  static void read(TextReader *reader, Vector3 *value) { text_read_vec3(reader, value); }
  static void print(const Vector3 &value, FILE *stream) { vec3_debug_print(value, stream); }
};

template <>
struct JournalValueText<UnitVector3> {
  static void read(TextReader *reader, UnitVector3 *value) { text_read_unit3(reader, value); }
  static void print(const UnitVector3 &value, FILE *stream) { vec3_debug_print(value, stream); }
};

template <>
struct JournalValueText<Point3> {
  static void read(TextReader *reader, Point3 *value) { text_read_point3(reader, value); }
  static void print(const Point3 &value, FILE *stream) { point3_debug_print(value, stream); }
};

template <>
struct JournalValueText<Matrix3> {
  static void read(TextReader *reader, Matrix3 *value) { matrix3_journal_read(reader, value); }
  static void print(const Matrix3 &value, FILE *stream) { matrix3_print(value, "matrix", stream); }
};

// The second printing form of a matrix: the label before the first row.
struct JournalMatrixAlt {
  // A type of its own, because the specialisation of JournalValueText, and with it the printing
  // form, is chosen by type.
  Matrix3 matrix;
};
template <>
struct JournalValueText<JournalMatrixAlt> {
  static void read(TextReader *reader, JournalMatrixAlt *value) { matrix3_journal_read(reader, &value->matrix); }
  static void print(const JournalMatrixAlt &value, FILE *stream) {
    std::fprintf(stream, "matrix ");
    matrix3_debug_print(value.matrix, "       ", stream);
  }
};
// Keeps both matrix kinds interchangeable in a block: an operation can take a Matrix3 whichever of
// the two read it.
static_assert(sizeof(JournalMatrixAlt) == sizeof(Matrix3) && alignof(JournalMatrixAlt) == alignof(Matrix3));

template <>
struct JournalValueText<Transform> {
  static void read(TextReader *reader, Transform *value) { text_read_transform(reader, value); }
  static void print(const Transform &value, FILE *stream) { value.debug_print("  ", stream); }
};

// The kind for a plain value type T. Values move in and out of the block by memcpy, so T must be
// trivially copyable. Nothing is owned, so the inherited release is enough.
template <class T>
class JournalValueKind final : public JournalArgType {
 public:
  constexpr JournalValueKind() = default;
  int size() const override { return static_cast<int>(sizeof(T)); }
  int alignment() const override { return static_cast<int>(alignof(T)); }

  char *read_input(TextReader *reader, char *position) const override {
    position = journal_align(position, alignment());
    // Initialised so that a failed read stores a defined value in the block.
    T value{};
    JournalValueText<T>::read(reader, &value);
    std::memcpy(position, &value, sizeof(T));
    if (journal_tracing()) {
      std::fprintf(g_debug_file, "  input ");
      print(position, g_debug_file);
      std::fprintf(g_debug_file, "\n");
    }
    return position + sizeof(T);
  }

  char *read_output(TextReader *reader, char *position) const override {
    T recorded{};
    // The recorded value is read even when position is null, because the reader must move past it
    // to reach the next word. The replayed value is left as it is; the two are only shown side by
    // side in the trace.
    JournalValueText<T>::read(reader, &recorded);
    if (position != nullptr) position = journal_align(position, alignment());
    if (journal_tracing()) {
      std::fprintf(g_debug_file, "  output ");
      if (position != nullptr) {
        print(position, g_debug_file);
        std::fprintf(g_debug_file, " recorded ");
      }
      JournalValueText<T>::print(recorded, g_debug_file);
      std::fprintf(g_debug_file, "\n");
    }
    // Null stays null, so a caller without a block can pass the result on to the next kind.
    return position != nullptr ? position + sizeof(T) : nullptr;
  }

  void print(const char *position, FILE *stream) const override {
    T value;
    std::memcpy(&value, position, sizeof(T));
    JournalValueText<T>::print(value, stream);
  }
};

// --- references --------------------------------------------------------------------------------

// A definition (curve or surface) read through the hooks its layer installed.
class JournalDefinitionKind final : public JournalArgType {
 public:
  constexpr explicit JournalDefinitionKind(const JournalDefinitionHooks *hooks) : hooks_(hooks) {}
  int size() const override { return static_cast<int>(sizeof(void *)); }
  int alignment() const override { return static_cast<int>(alignof(void *)); }

  char *read_input(TextReader *reader, char *position) const override {
    position = journal_align(position, alignment());
    // The block holds the definition from here on, until release gives it back through the hook.
    void *definition = read_definition(reader);
    std::memcpy(position, &definition, sizeof definition);
    return position + sizeof definition;
  }

  char *read_output(TextReader *reader, char *position) const override {
    void *recorded = read_definition(reader);
    // The recorded definition is read only to move the reader past it, so it is given back at
    // once. It is not compared with the replayed one.
    if (recorded != nullptr && hooks_->release != nullptr) hooks_->release(recorded);
    if (position == nullptr) return nullptr;
    return journal_align(position, alignment()) + sizeof(void *);
  }

  char *release(char *position) const override {
    position = journal_align(position, alignment());
    void *definition;
    std::memcpy(&definition, position, sizeof definition);
    if (definition != nullptr && hooks_->release != nullptr) hooks_->release(definition);
    // Nulled in the block so that a second release finds nothing to give back.
    definition = nullptr;
    std::memcpy(position, &definition, sizeof definition);
    return position + sizeof definition;
  }

  void print(const char *position, FILE *stream) const override {
    void *definition;
    std::memcpy(&definition, position, sizeof definition);
    debug_print_pointer(definition, stream);
  }

 private:
  void *read_definition(TextReader *reader) const {
    if (hooks_->read == nullptr) {
      // Without a reading hook the length of the definition's text is unknown, so the reader
      // cannot go on and is marked as failed.
      reader->status = 0;
      return nullptr;
    }
    return hooks_->read(reader);
  }
  const JournalDefinitionHooks *hooks_;
};

// Objects are journaled as ids, since a pointer from the recorded run means nothing in the
// replaying one. The map ties each recorded id to its replayed object.
class JournalObjectKind final : public JournalArgType {
 public:
  constexpr JournalObjectKind() = default;
  int size() const override { return static_cast<int>(sizeof(ModelObject *)); }
  int alignment() const override { return static_cast<int>(alignof(ModelObject *)); }

  char *read_input(TextReader *reader, char *position) const override {
    position = journal_align(position, alignment());
    JournalObjectId id = 0;
    ModelObject *object = nullptr;
    // Id 0 stands for a null reference and needs no mapping. Any other id must have been mapped
    // before this input, or the error is raised. After a failed read the object is null and
    // nothing is raised.
    if (text_read_id(reader, &id)->ok() != 0 && id != 0) {
      object = journal_map_object(&g_journal_object_map, id, nullptr);
      if (object == nullptr) raise_error(MSG_REPLAY_UNMAPPED_OBJECT);
    }
    std::memcpy(position, &object, sizeof object);
    if (journal_tracing()) {
      std::fprintf(g_debug_file, "  input object %#llx ", static_cast<unsigned long long>(id));
      print(position, g_debug_file);
      std::fprintf(g_debug_file, "\n");
    }
    return position + sizeof object;
  }

  char *read_output(TextReader *reader, char *position) const override {
    JournalObjectId recorded = 0;
    text_read_id(reader, &recorded);
    // The id has been consumed, but without a replayed object there is nothing to map it to.
    if (position == nullptr) return nullptr;
    position = journal_align(position, alignment());
    ModelObject *replayed;
    std::memcpy(&replayed, position, sizeof replayed);
    // Passing an object stores the pair, where read_input passes null to look one up. If the
    // record says 0x51 and the replay made object B, a later input of 0x51 gives B. A failed read
    // stores nothing.
    if (reader->ok() != 0) journal_map_object(&g_journal_object_map, recorded, replayed);
    if (journal_tracing()) {
      std::fprintf(g_debug_file, "  output object ");
      print(position, g_debug_file);
      std::fprintf(g_debug_file, " recorded %#llx\n", static_cast<unsigned long long>(recorded));
    }
    return position + sizeof replayed;
  }

  void print(const char *position, FILE *stream) const override {
    ModelObject *object;
    std::memcpy(&object, position, sizeof object);
    if (object != nullptr) std::fprintf(stream, "%s ", object->type_name());
    debug_print_pointer(object, stream);
  }
};

// --- counted arrays --------------------------------------------------------------------------

// Bytes left in the reader's file after its position; a count above this cannot be backed by the
// journal, since every element takes at least one character.
static long journal_bytes_left(TextReader *reader) {
  FILE *file = reader->file;
  if (file == nullptr) return 0;
  // The size is found by seeking to the end, so the reading position is saved first and put back
  // afterwards. A failure here gives 0, which lets only an empty array through.
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return end > here ? end - here : 0;
}

// A count read from the journal that can stand: not negative, backed by the rest of the file and
// within the storage bound. Otherwise the reader's status is set to 0 (the value cannot be read).
static bool journal_count_acceptable(TextReader *reader, int count, int element_size) {
  // The product is formed in long long because count * element_size could overflow an int. For
  // 8-byte elements the bound allows 8388608 of them and refuses one more. A count of 500 with 300
  // bytes left in the file is refused whatever the element size.
  if (count < 0 || count > journal_bytes_left(reader) ||
      static_cast<long long>(count) * element_size > JOURNAL_ARRAY_MAX_BYTES) {
    reader->status = 0;
    return false;
  }
  return true;
}

// The block holds only a count and a pointer; the elements live in storage from
// journal_array_allocate, and the element kind handles each one.
class JournalArrayKind final : public JournalArgType {
 public:
  constexpr explicit JournalArrayKind(const JournalArgType *element) : element_(element) {}
  int size() const override { return static_cast<int>(sizeof(JournalArray)); }
  int alignment() const override { return static_cast<int>(alignof(JournalArray)); }

  char *read_input(TextReader *reader, char *position) const override {
    position = journal_align(position, alignment());
    // Set to empty before anything is read, so that the early returns below leave an array that
    // release can handle.
    auto *array = reinterpret_cast<JournalArray *>(position);
    *array = JournalArray{0, nullptr};
    int count = 0;
    if (text_read_int(reader, &count)->ok() == 0) return position + sizeof(JournalArray);
    if (!journal_count_acceptable(reader, count, element_->size())) return position + sizeof(JournalArray);
    if (journal_tracing()) std::fprintf(g_debug_file, "  input array of %d\n", count);
    // The block owns the storage from here on, so an element that raises strands nothing.
    array->elements = journal_array_allocate(count, element_->size());
    // The full count is kept even if the loop stops early, and the remaining elements stay zeroed.
    array->count = count;
    char *element = static_cast<char *>(array->elements);
    // An element's size is a multiple of its alignment, so aligning between elements adds no gaps
    // and the walk ends exactly at count times size.
    for (int i = 0; i < count; ++i) {
      element = element_->read_input(reader, element);
      if (reader->ok() == 0) break;
    }
    return position + sizeof(JournalArray);
  }

  char *read_output(TextReader *reader, char *position) const override {
    int recorded_count = 0;
    text_read_int(reader, &recorded_count);
    // Called for its effect on the reader's status, which stops the loop below. The size is 0
    // because recorded elements are not stored, so only the sign and the bytes left in the file
    // count.
    if (reader->ok() != 0) journal_count_acceptable(reader, recorded_count, 0);
    JournalArray *array = nullptr;
    if (position != nullptr) {
      position = journal_align(position, alignment());
      array = reinterpret_cast<JournalArray *>(position);
    }
    const int replayed_count = array != nullptr ? array->count : 0;
    if (journal_tracing()) {
      std::fprintf(g_debug_file, "  output array of %d recorded %d\n", replayed_count, recorded_count);
    }
    char *element = array != nullptr ? static_cast<char *>(array->elements) : nullptr;
    for (int i = 0; reader->ok() != 0 && i < recorded_count; ++i) {
      // All recorded elements are read, with or without a replayed partner. With 5 recorded and 3
      // replayed, the first three get a position and the last two get null. With 2 recorded and 3
      // replayed, the third is not visited.
      char *at = i < replayed_count ? element : nullptr;
      char *after = element_->read_output(reader, at);
      // For a null position read_output returns null, so the walk advances only on real elements.
      if (at != nullptr) element = after;
    }
    if (array == nullptr) return nullptr;
    // Reading the output ends the life of the replayed array, so the operation must have allocated
    // its elements with journal_array_allocate. The array is then empty, and releasing the block
    // later frees nothing twice.
    journal_array_free(array->elements);
    *array = JournalArray{0, nullptr};
    return position + sizeof(JournalArray);
  }

  char *release(char *position) const override {
    position = journal_align(position, alignment());
    auto *array = reinterpret_cast<JournalArray *>(position);
    journal_array_free(array->elements);
    *array = JournalArray{0, nullptr};
    return position + sizeof(JournalArray);
  }

  void print(const char *position, FILE *stream) const override {
    JournalArray array;
    std::memcpy(&array, position, sizeof array);
    std::fprintf(stream, "array of %d", array.count);
  }

 private:
  const JournalArgType *element_;
};

// The kinds are constant-initialised, so they are ready before any dynamic initialiser runs.
// Commands built while the program loads, such as the one for delete_object, can therefore refer
// to them in any file order.
static constinit JournalValueKind<int> g_kind_int;
static constinit JournalValueKind<double> g_kind_double;
static constinit JournalValueKind<char> g_kind_char;
static constinit JournalValueKind<Vector3> g_kind_vector;
static constinit JournalValueKind<UnitVector3> g_kind_unit_vector;
static constinit JournalValueKind<Point3> g_kind_point;
static constinit JournalValueKind<Matrix3> g_kind_matrix;
static constinit JournalValueKind<JournalMatrixAlt> g_kind_matrix_alt;
static constinit JournalValueKind<Transform> g_kind_transform;
static constinit JournalDefinitionKind g_kind_curve_def(&g_journal_curve_def_hooks);
static constinit JournalDefinitionKind g_kind_surface_def(&g_journal_surface_def_hooks);
static constinit JournalObjectKind g_kind_object;

// One array kind for each single kind, in the same order as the first twelve entries of
// g_journal_arg_types.
static constinit JournalArrayKind g_kind_arrays[JOURNAL_ARG_ARRAY_FIRST] = {
    JournalArrayKind(&g_kind_int),        JournalArrayKind(&g_kind_double),
    JournalArrayKind(&g_kind_char),       JournalArrayKind(&g_kind_vector),
    JournalArrayKind(&g_kind_unit_vector), JournalArrayKind(&g_kind_point),
    JournalArrayKind(&g_kind_matrix),     JournalArrayKind(&g_kind_matrix_alt),
    JournalArrayKind(&g_kind_transform),  JournalArrayKind(&g_kind_curve_def),
    JournalArrayKind(&g_kind_surface_def), JournalArrayKind(&g_kind_object),
};

// Entries are found by position, so a new single kind shifts the arrays and must be added to both
// tables. The single kinds take 0 to 11 and the array of kind k is at 12 + k: double is at 1 and
// its array at 13, object at 11 and its array at 23.
constinit JournalArgType *const g_journal_arg_types[JOURNAL_ARG_KIND_COUNT] = {
    &g_kind_int,       &g_kind_double,       &g_kind_char,          &g_kind_vector,    &g_kind_unit_vector,
    &g_kind_point,     &g_kind_matrix,       &g_kind_matrix_alt,    &g_kind_transform, &g_kind_curve_def,
    &g_kind_surface_def, &g_kind_object,     &g_kind_arrays[0],     &g_kind_arrays[1], &g_kind_arrays[2],
    &g_kind_arrays[3], &g_kind_arrays[4],    &g_kind_arrays[5],     &g_kind_arrays[6], &g_kind_arrays[7],
    &g_kind_arrays[8], &g_kind_arrays[9],    &g_kind_arrays[10],    &g_kind_arrays[11],
};
