#pragma once
// The list services for the meetings of two curves (CurvePairPoint) and of a curve with a surface
// (IntersectionPoint): sorting, exchanging the curves, undoing a reversal, freeing and printing.
// A list argument given by the address of its head may have its head changed.
#include <cstdio>

#include "runtime/values/curve_pair_point.h"
#include "runtime/values/intersection_point.h"

// Sorts by param_a (which 0) or param_b (which non-zero), ascending, or descending when
// descending is non-zero; not stable. Raises 16005 when the sort's pointer array cannot be had.
void intersection_list_sort(CurvePairPoint **list, int descending, int which);
// Exchanges param_a and param_b in every record (the relations stay), then sorts by param_a
// ascending when there are two records or more: the list of a pair solved in the other order.
void intersection_list_swap_curves(CurvePairPoint **list);
// Turns the parameters of the spline data behind reversed curve definitions into the
// definitions': a reversed first curve negates param_a and exchanges the two relations (they walk
// along the first curve); a reversed second curve negates param_b.
void curve_pair_list_unreverse(CurvePairPoint *list, int reversed_a, int reversed_b);
// The same print as intersection_list_print, under the name the curve-pair callers use.
void curve_pair_list_print(const CurvePairPoint *list, FILE *stream, const char *title);

// Sorts by the curve parameter, ascending; raises 16005 as intersection_list_sort does.
void csi_point_list_sort(IntersectionPoint **list);
// Returns every record to the pool and sets the head to null.
void csi_point_list_free(IntersectionPoint **list);
// A header line with the title, then per record the position and its states' names. Nothing for
// a null stream.
void csi_point_list_print(const IntersectionPoint *list, FILE *stream, const char *title);
