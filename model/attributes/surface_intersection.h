#pragma once
// What the intersection attributes need of the surface intersection layer's records: one curve or
// isolated point where two surfaces meet, linked through the record's first field. The layer sits
// above this one and installs the release and print of its records in g_surface_intersection_ops
// at load. Until it does, no record can hold data: release has nothing to free and print shows
// the record's address.
#include <cstdio>

struct SurfaceIntersection;

struct SurfaceIntersectionOps {
  void (*destroy)(SurfaceIntersection *record);
  void (*print)(const SurfaceIntersection *record, FILE *stream);
};
extern SurfaceIntersectionOps g_surface_intersection_ops;

// The following record of a list, read from the record's first field.
SurfaceIntersection *surface_intersection_next(const SurfaceIntersection *record);
// Releases the curve, point and parameter data the record holds; the caller then frees the record
// with the runtime heap's free.
void surface_intersection_destroy(SurfaceIntersection *record);
void surface_intersection_print(const SurfaceIntersection *record, FILE *stream);
