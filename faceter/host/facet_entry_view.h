#pragma once
// The entry layer's view settings: forwarded to the faceter's view state, exported with C linkage.

#include "runtime/values/box3.h"
#include "runtime/values/vector_types.h"

extern "C" {
// The setters store nothing given a coordinate, size, distance or aspect that is not a number,
// infinite or beyond k_check_largest_value; facet_last_error then says 2039, else 0.
void facet_set_view(Point3 eye, Point3 target, Vector3 up, int kind, double size);
void facet_get_view(Point3 *eye, Point3 *target, Vector3 *up, int *kind, double *size);
void facet_set_depth_range(double near_distance, double far_distance);
void facet_get_depth_range(double *near_distance, double *far_distance);
// The depth range fitted around the box; 0 (the view unchanged) for a box whose low corner lies
// above its high corner in any coordinate, or (facet_last_error 2039) with a corner not finite;
// else 1.
int facet_fit_depth_range(Box3 box);
void facet_set_viewport(int width, int height, double pixel_aspect, double extra);
void facet_get_viewport(int *width, int *height, double *pixel_aspect, double *extra);
void facet_set_window(int x0, int x1, int y0, int y1);
void facet_get_window(int *x0, int *x1, int *y0, int *y1);
}
