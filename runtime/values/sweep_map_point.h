#pragma once
// The sweep's mapping of a profile point onto an end plane: the point travels along the sweep
// direction until it meets the plane. Applied to every control point of a curve, it carries a
// profile curve onto the end plane exactly (the mapping is affine).

#include "runtime/values/vector_types.h"

// The end surface of one sweep step: a plane through point with the unit normal.
struct SweepSurfaceRecord {
  Point3 point;
  UnitVector3 normal;
};

// The direction of one sweep step (any length; only its direction counts).
struct SweepDirectionRecord {
  Vector3 direction;
};

// out := point + s direction with (out - plane point) . normal = 0. A direction parallel to the
// plane (its part along the normal below g_direction_tolerance times its length) never reaches
// it: out is then the point unchanged. out may be the point. Returns out.
Point3 &sweep_map_point(Point3 &out, const Point3 &point, const SweepSurfaceRecord &surface,
                        const SweepDirectionRecord &direction);
