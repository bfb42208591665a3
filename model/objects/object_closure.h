#pragma once
// The objects reachable from one object through the references each class reports.

class ModelObject;
class ObjectList;

// Adds object to list, then lets every entry from object's index on add what it references;
// entries added during the walk are visited in turn, so the list ends holding the whole closure.
// An object already listed keeps its index, so shared objects and reference cycles appear once.
void collect_object_closure(ModelObject *object, ObjectList *list);
