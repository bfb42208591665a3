// Stand-in for the surface intersection layer's record operations, which replaces this file.
// Records link through their first field, so the list can be walked without the layout; no
// record holds data before the layer exists, so there is nothing to release.
#include "model/topology/surface_intersection.h"
#include "runtime/debug_print.h"

SurfaceIntersection *surface_intersection_next(const SurfaceIntersection *record) {
  return *reinterpret_cast<SurfaceIntersection *const *>(record);
}

void surface_intersection_destroy(SurfaceIntersection *) {}

void surface_intersection_print(const SurfaceIntersection *record, FILE *stream) {
  std::fputs("surface intersection ", stream);
  debug_print_pointer(record, stream);
  std::fputc('\n', stream);
}
