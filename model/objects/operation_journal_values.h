#pragma once
// Journal forms of the object lists the outside operations take and give: an array of objects,
// written as the number of live entries and then each object, single spaces between them.

struct JournalArray;
class ObjectList;
class TextWriter;

TextWriter *journal_write_object_array(TextWriter *writer, ObjectList *list);
// The list's live entries as a counted array of ModelObject* on the heap, in index order.
void journal_store_object_array(JournalArray *array, ObjectList *list);
