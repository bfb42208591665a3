/*
 * Runs a save or a restore on a file opened by name, and makes and destroys heap arrays of object
 * lists. Both file calls go through named_file_run, which opens, runs the given operation and
 * closes, and leaves the outcome in the caller's OpResult. The array functions belong together:
 * lib_free_list_array steps back over the same header that object_list_array_new puts before the
 * lists, so it must only be given arrays made there.
 */
#include "model/files/named_file_operations.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "model/objects/object_list.h"
#include "model/objects/outside_operations.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

// What a named-file helper gives for a file it cannot open.
constexpr int NAMED_FILE_NOT_OPENED = 1;

using ObjectFileOperation = OpResult *(*)(OpResult *, FILE *, int, ObjectList *);

static OpResult *named_file_run(OpResult *result, const char *file_name, const char *mode,
                                ObjectFileOperation operation, int text, ObjectList *objects) {
  FILE *file = file_name != nullptr ? std::fopen(file_name, mode) : nullptr;
  if (file == nullptr) {
    *result = OpResult{NAMED_FILE_NOT_OPENED, nullptr};
    return result;
  }
  operation(result, file, text, objects);
  std::fclose(file);
  return result;
}

// A save that failed part-way leaves no file behind that could be taken for its result.
static OpResult *named_file_save(OpResult *result, const char *file_name, int text, ObjectList *objects) {
  named_file_run(result, file_name, text != 0 ? "w" : "wb", op_save_objects, text, objects);
  // A file that could not be opened is not removed. The second test also keeps a null file_name,
  // which gives NAMED_FILE_NOT_OPENED, away from std::remove.
  if (result->code != 0 && result->code != NAMED_FILE_NOT_OPENED) std::remove(file_name);
  return result;
}

extern "C" {

OpResult *restore_objects_from_named_file(OpResult *result, const char *file_name, int text, ObjectList *objects) {
  return named_file_run(result, file_name, text != 0 ? "r" : "rb", op_restore_objects, text, objects);
}

OpResult *save_objects_to_named_file(OpResult *result, const char *file_name, int text, ObjectList *objects) {
  return named_file_save(result, file_name, text, objects);
}

}  // extern "C"

// The count word sits in a header of the array's own alignment, so the lists stay aligned.
constexpr std::size_t LIST_ARRAY_HEADER = alignof(ObjectList) > sizeof(long) ? alignof(ObjectList) : sizeof(long);

ObjectList *object_list_array_new(int count) {
  if (count < 0) count = 0;
  // With a header of 8 bytes and lists of 24, say, three lists take 8 + 3 * 24 = 80 bytes. A count
  // of 0 still allocates the header, so the result is a real array to be freed like the others.
  void *block = std::malloc(LIST_ARRAY_HEADER + sizeof(ObjectList) * static_cast<std::size_t>(count));
  if (block == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  *static_cast<long *>(block) = count;
  auto *lists = reinterpret_cast<ObjectList *>(static_cast<char *>(block) + LIST_ARRAY_HEADER);
  for (int i = 0; i < count; ++i) new (&lists[i]) ObjectList();
  return lists;
}

extern "C" void lib_free_list_array(ObjectList **array) {
  if (array == nullptr) return;
  // The caller's pointer is cleared before any list is destroyed, so a second call with the same
  // variable finds null and returns.
  ObjectList *lists = *array;
  *array = nullptr;
  if (lists == nullptr) return;
  char *block = reinterpret_cast<char *>(lists) - LIST_ARRAY_HEADER;
  const long count = *reinterpret_cast<long *>(block);
  for (long i = count - 1; i >= 0; --i) lists[i].~ObjectList();
  std::free(block);
}
