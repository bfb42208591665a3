#pragma once
// The check that a revolve axis does not cross the profile, with the small edits it makes where the
// axis only touches it: a curved edge split at the touching point, or a short chord in place of a
// circle's touching stretch.

#include "runtime/values/vector_types.h"

class HalfEdge;

// The boolean option, looked up and not registered, that makes the vertex of a circle touching the
// axis at its vertex keep the far chord as its recorded edge.
inline constexpr const char *SWEEP_CHORD_KEEPS_FAR_EDGE_OPTION_NAME = "sweep_chord_keeps_far_edge";

// 1 when the axis (in model coordinates) does not cross the profile's edges, after the touching
// edits; a crossing raises 300019.
int sweep_check_axis(HalfEdge *profile, const Point3 *axis_point, const Vector3 *axis_direction);

// The half-edge's edge split at the point, the new half-edges taking the owners of theirs.
void sweep_split_edge_at_point(Point3 point, HalfEdge *half_edge);
// The circle of the half-edge touches the axis at the point: the stretch about it becomes a chord.
void sweep_chord_at_touch_point(Point3 point, HalfEdge *half_edge);
// The circle touches the axis at an end of the half-edge (or both): the stretch next to each
// touching end becomes a chord.
void sweep_chord_at_touch_end(Point3 point, HalfEdge *half_edge, int at_start, int at_end);
