#pragma once
// Stretches of one surface's boundary lying in the other surface: the boundary curve cut into
// the pieces between the points where the kind of contact changes.

#include "runtime/values/interval.h"

class CurveDef;
struct Point3;

// The part of the remaining boundary curve *rest (over range) before t. A spline is split at t
// (at: the exact meeting point, or null): *rest keeps the part after t; an empty part gives null
// and an empty rest is deleted with *rest set to null. Any other curve is not split: null when
// t lies within g_direction_tolerance after range's low end, the rest itself (*rest set to null)
// when t lies within it of the high end or beyond, else a clone, bounded by the parameters
// handed on with it.
CurveDef *split_off_piece(CurveDef **rest, const Interval &range, double t, const Point3 *at);
