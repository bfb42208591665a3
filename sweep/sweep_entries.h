#pragma once
// The host's two sweeps, without journal record: a profile along a vector, and a profile wire
// revolved about an axis along an arc or a polygon about it. Each runs in one change step, so a
// raised error rolls everything back; sweep_last_error then gives its code.

#include "platform/kernel_export.h"
#include "runtime/values/vector_types.h"

KERNEL_EXPORT_BEGIN

class Body;
class HalfEdge;

// Polygon paths: segments per turn times this per radian of the revolve.
inline constexpr double k_sweep_turn_segments = 0.15915494309189533576888376337251;
// A revolve within this many direction tolerances (times a turn) of a full turn is one.
inline constexpr double k_sweep_turn_low = -6.283185307179586476925286766559;

// The most segments per turn a polygon revolve path may have; more is refused with 2039. Each
// segment sweeps a ring of faces, so the count bounds the size of the result.
inline constexpr int k_sweep_max_segments_per_turn = 16384;

// 1 on success; 0 when the sweep failed (its code in sweep_last_error) or made nothing. Argument
// faults: a null profile 2026 (2049 when it is not a half-edge); a null path vector, axis point,
// axis direction, angle or segments count 2024; a coordinate, component or angle (the draft
// angle included) or the profile body's placement not finite (check_finite) 2039; a zero axis
// direction 2038; segments per turn below 0 or above k_sweep_max_segments_per_turn 2039. The
// draft angle may be null (no draft). Every object passed must be live: a deleted one is not
// detected.
// In mode 0 the far face lies on the plane through the path's end normal to the path: along a
// vector slanted to the profile's plane the result is the oblique prism cut square at its end (a
// 2 x 2 square along (0.5, 0, 2) encloses 4 x 2 x 3.75 / 4.25), not a prism. Mode 1 moves the
// profile face bodily along the vector and gives the prism (volume 8 there).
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
// profile's farthest point; 300019 when the profile lies on both sides of the axis.
void sweep_make_circular_path(HalfEdge *profile, Body **path_body, const Point3 *axis_point,
                              const Vector3 *axis_direction, const double *angle, const int *segments_per_turn);

KERNEL_EXPORT_END
