#pragma once
// Where a sphere touches another surface at two points: the intersection is two circles through
// both, each of two arcs. The sphere-cone and sphere-torus routines share how those arcs are built.
#include <functional>

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/vector_types.h"

struct SurfaceDef;

// The four arcs through the touching points first and second, found where great (the sphere's
// great circle across first - second) meets other: the hits pair off as opposite points of the
// two circles, and each arc turns along tangent (the intersection direction nA x nB at a point).
// Raises 20002 unless great meets other four times. The records belong to the caller.
SurfaceIntersection *ssi_touching_point_circles(const EllipseDef &great, const SurfaceDef *other,
                                                const Point3 &first, const Point3 &second,
                                                const std::function<Vector3(const Point3 &)> &tangent);
