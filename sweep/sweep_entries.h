#pragma once
// The host's two sweeps, without journal record: a profile along a vector, and a profile wire
// revolved about an axis along an arc or a polygon about it. Each runs in one change step, so a
// raised error rolls everything back; sweep_last_error then gives its code.

#include "runtime/values/vector_types.h"

class Body;
class HalfEdge;

// Polygon paths: segments per turn times this per radian of the revolve.
inline constexpr double k_sweep_turn_segments = 0.15915494309189533576888376337251;
// A revolve within this many direction tolerances (times a turn) of a full turn is one.
inline constexpr double k_sweep_turn_low = -6.283185307179586476925286766559;

// 1 on success; 0 when the sweep failed (its code in sweep_last_error) or made nothing.
extern "C" int sweep_along_vector(HalfEdge *profile, int side, const Vector3 *path_vector, const double *draft_angle,
                                  int draft_option, int mode);
extern "C" int sweep_about_axis(HalfEdge *profile, const Point3 *axis_point, const Vector3 *axis_direction,
                                const double *angle, const int *segments_per_turn, const double *draft_angle,
                                int draft_option, int mode);
// The code of the error the last sweep raised; 0 after a sweep that raised nothing.
extern "C" int sweep_last_error();

// The workers, inside the step: they raise.
int sweep_along_vector_in_step(HalfEdge *profile, int side, const Vector3 *path_vector, const double *draft_angle,
                               int draft_option, int mode);
int sweep_about_axis_in_step(HalfEdge *profile, const Point3 *axis_point, const Vector3 *axis_direction,
                             const double *angle, const int *segments_per_turn, const double *draft_angle,
                             int draft_option, int mode);
// The checks and the path of a revolve of a face profile (axis in model coordinates).
int sweep_about_axis_path(HalfEdge *profile, int side, const Point3 *axis_point, const Vector3 *axis_direction,
                          const double *angle, const int *segments_per_turn, const double *draft_angle,
                          int draft_option, int mode);
// The path of a revolve: an arc (segments per turn 0) or a polygon about the axis through the
// profile's farthest point; *path_body null when the profile turns back across the axis.
void sweep_make_circular_path(HalfEdge *profile, Body **path_body, const Point3 *axis_point,
                              const Vector3 *axis_direction, const double *angle, const int *segments_per_turn);
