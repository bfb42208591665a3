/*
 * Prints one reference line of a debug listing; without a stream it returns before the object is
 * numbered.
 */
#include "model/topology_refs.h"

void topology_print_ref(FILE *stream, const char *label, ModelObject *object, int queue) {
  if (stream == nullptr) return;
  if (object == nullptr) {
    std::fprintf(stream, "  %s none\n", label);
  } else {
    std::fprintf(stream, "  %s %s %d\n", label, object->type_name(), object->debug_index(queue));
  }
}
