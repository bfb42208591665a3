#include "model/topology/topology_refs.h"

#include "model/objects/debug_list.h"

void topology_print_ref(FILE *stream, const char *label, ModelObject *object, int queue) {
  // Numbered before anything is printed, so that counting a graph without a stream reaches what
  // printing it does; a link that is not queued still numbers its object while a whole graph is
  // printed, so the graph's neighbours (the next face of a shell) are reached too.
  const int number = object == nullptr ? -1 : object->debug_index(queue != 0 ? 1 : g_debug_follow);
  if (stream == nullptr) return;
  if (object == nullptr) {
    std::fprintf(stream, "  %s none\n", label);
  } else {
    std::fprintf(stream, "  %s %s %d\n", label, object->type_name(), number);
  }
}
