#pragma once
// Saving and restoring objects to and from a file given by name, and freeing the arrays of object
// lists operations hand to a host: exported helpers over the outside operations.

#include "model/objects/op_result.h"
#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class ObjectList;

extern "C" {
// Opens the file (text or binary mode by text) and runs op_restore_objects on it; {1, null}
// without running any frame when the file cannot be opened.
OpResult *restore_objects_from_named_file(OpResult *result, const char *file_name, int text, ObjectList *objects);
// The same for writing with op_save_objects.
OpResult *save_objects_to_named_file(OpResult *result, const char *file_name, int text, ObjectList *objects);
// Destroys a heap array of lists made by object_list_array_new, last list first, and sets *array
// to null.
void lib_free_list_array(ObjectList **array);
}

// A heap array of count empty lists, its count kept in the word before it.
ObjectList *object_list_array_new(int count);

KERNEL_EXPORT_END
