/*
 * Turns an object list into its two journal forms, text and a counted heap array. Both put the
 * live count ahead of the elements, so the list is walked once to count and again to emit.
 */
#include "model/objects/operation_journal_values.h"

#include "model/files/text_writer.h"
#include "model/objects/journal.h"
#include "model/objects/journal_arg_type.h"
#include "model/objects/object_list.h"

static int object_list_live_count(ObjectList *list) {
  int live = 0;
  const int n = object_list_count(list);
  for (int i = 0; i < n; ++i) {
    if (list->get(i) != OBJECT_LIST_REMOVED) ++live;
  }
  return live;
}

TextWriter *journal_write_object_array(TextWriter *writer, ObjectList *list) {
  // Entries A, removed, B give 2, then A and B; a null list gives just 0.
  text_write_int(writer, object_list_live_count(list));
  const int n = object_list_count(list);
  for (int i = 0; i < n; ++i) {
    ModelObject *object = list->get(i);
    if (object != OBJECT_LIST_REMOVED) text_write_object(text_write_string(writer, JOURNAL_SEPARATOR), object);
  }
  return writer;
}

void journal_store_object_array(JournalArray *array, ObjectList *list) {
  const int live = object_list_live_count(list);
  auto **elements = static_cast<ModelObject **>(journal_array_allocate(live, sizeof(ModelObject *)));
  const int n = object_list_count(list);
  int stored = 0;
  for (int i = 0; i < n && stored < live; ++i) {
    ModelObject *object = list->get(i);
    if (object != OBJECT_LIST_REMOVED) elements[stored++] = object;
  }
  // Freed only once the new elements are filled, so an exception from the allocation leaves the
  // array unchanged.
  journal_array_free(array->elements);
  *array = JournalArray{live, elements};
}
