#pragma once
// Copies and listings of the objects an object reaches through its references.

#include "model/files/model_file.h"

class ModelObject;
class ObjectList;

// Deep copy of object and everything it references, the copies referencing each other; shared
// objects are copied once and reference cycles (half-edge and partner rings) stay cycles.
inline ModelObject *copy_object_tree(ModelObject *object) { return copy_object_graph(object); }

// Appends to out, in reach order, object and every topology object reachable from it: points,
// attributes, transforms, curves, parameter curves and surfaces are walked through but not listed.
void collect_referenced_objects(ModelObject *object, ObjectList *out);
