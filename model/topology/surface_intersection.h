#pragma once
// What the intersection attributes need of the surface intersection layer's records: one curve or
// isolated point where two surfaces meet, linked through the record's first field. The layer
// defines the record and these operations; model/topology/pending_surface_intersection.cpp stands in until
// it lands.
#include <cstdio>

struct SurfaceIntersection;

// The following record of a list, read from the record's first field.
SurfaceIntersection *surface_intersection_next(const SurfaceIntersection *record);
// Releases the curve, point and parameter data the record holds; the caller then frees the record
// with the runtime heap's free.
void surface_intersection_destroy(SurfaceIntersection *record);
void surface_intersection_print(const SurfaceIntersection *record, FILE *stream);
