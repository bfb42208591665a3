#pragma once
// Small geometric services of the split-tree searches: box tests with a tolerance slack, box
// centre and clamping, angles between vectors, and the turning of a spline surface's control
// net along its boundary rows and columns.

#include "runtime/values/box3.h"
#include "runtime/values/vector_types.h"

struct SplineSurfaceData;

// The angle given for a direction that is not there (a zero vector): a quarter turn, neither
// parallel nor opposed.
constexpr double UNKNOWN_DIRECTION_ANGLE = 1.57079632679489661923;

// 1 when the boxes overlap on every axis with tol of slack.
int box3_overlap_within(const Box3 *a, const Box3 *b, double tol);
// 1 when p lies in the box grown by tol on every side.
int box3_contains_point_within(const Box3 *box, const Point3 *p, double tol);
// p moved onto the box along each axis where it lies outside.
Point3 *box3_clamp_point(Point3 *out, const Box3 *box, const Point3 *p);
Point3 *box3_centre(Point3 *out, const Box3 *box);
// The angle between a and b in [0, pi]; both non-zero.
double vec3_angle(const Vector3 &a, const Vector3 &b);
// As vec3_angle; UNKNOWN_DIRECTION_ANGLE when either vector is shorter than
// g_direction_tolerance.
double vec3_angle_or_default(const Vector3 &a, const Vector3 &b);
// 1 when a and b are parallel within g_resolution of the sine of their angle.
int vec3_nearly_parallel(const Vector3 &a, const Vector3 &b);
// The turning of the control net: turn_u the larger sum of the angles between consecutive legs
// along the first and last rows (u varying), turn_v the same along the first and last columns;
// a collapsed row or column counts 0, and a closed direction counts a full turn.
void spline_net_turning(const SplineSurfaceData *surface, double *turn_u, double *turn_v);
