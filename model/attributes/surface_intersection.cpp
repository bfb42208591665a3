/*
 * Passes release and printing on through g_surface_intersection_ops, testing each pointer
 * separately, so either may be null.
 */
#include "model/attributes/surface_intersection.h"

#include "runtime/messages/debug_print.h"

SurfaceIntersectionOps g_surface_intersection_ops = {};

SurfaceIntersection *surface_intersection_next(const SurfaceIntersection *record) {
  // The record type is incomplete here, so the link is read through the record's own address;
  // record must not be null.
  return *reinterpret_cast<SurfaceIntersection *const *>(record);
}

void surface_intersection_destroy(SurfaceIntersection *record) {
  if (g_surface_intersection_ops.destroy != nullptr) g_surface_intersection_ops.destroy(record);
}

void surface_intersection_print(const SurfaceIntersection *record, FILE *stream) {
  if (g_surface_intersection_ops.print != nullptr) {
    g_surface_intersection_ops.print(record, stream);
    return;
  }
  std::fputs("surface intersection ", stream);
  debug_print_pointer(record, stream);
  std::fputc('\n', stream);
}
