#pragma once
// The straight sweep of one profile loop along one path segment, and its small routines.

#include "runtime/values/vector_types.h"

class CurveDef;
class HalfEdge;
class ObjectList;
class SurfaceDef;
class Transform;

// Sweeps the count half-edges of the profile ring (swept_count of them for an open profile) along
// the path half-edge, moved into the profile's frame by path_to_profile: laterals from every
// moving vertex, a side face and a far edge for every profile half-edge, the profile face carried
// to the end plane (or on the last segment to end_surface, when given). next_profile receives the
// profile of the next segment; edges and vertices gather what the final merge may merge, and
// param_curve_half_edges the half-edges of side faces on spline surfaces. Returns 1; every
// failure raises (300001-300009, 300024, 300028, 300029).
int sweep_segment(HalfEdge *profile, HalfEdge *path, HalfEdge *first_path, HalfEdge *last_path,
                  const Transform *path_to_profile, int count, int swept_count, SurfaceDef *end_surface,
                  int path_closed, HalfEdge **next_profile, ObjectList *edges, ObjectList *vertices,
                  ObjectList *param_curve_half_edges, int last_loop, double measure);

// The point where the path's copy through corner meets the end surface; the origin where it does
// not.
Point3 *sweep_point_to_end_surface(Point3 *out, const Point3 *corner, const CurveDef *path, const SurfaceDef *end);

// 1 unless the lateral collapses: its far point is its start and it does not close on itself.
int sweep_lateral_nondegenerate(const Point3 *vertex, const Point3 *far, const CurveDef *lateral);
