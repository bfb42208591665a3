#pragma once
// The plane of a profile whose face has no surface, from the normals its half-edges give.

#include "runtime/values/vector_types.h"

class HalfEdge;
class PlaneSurface;

// What one profile half-edge says of the profile's plane.
enum SweepEdgeNormal : int {
  EDGE_NORMAL_NOT_PLANAR = 0,  // the profile has no plane
  EDGE_NORMAL_GIVEN = 1,       // normal set (zero for a curve that says nothing)
  EDGE_NORMAL_NONE = -1,       // a straight piece in line with its successor
};

// The normal the half-edge contributes: a line's with its successor's start tangent, an ellipse's
// or a spline's plane normal in the half-edge's direction of use. single_open: the profile is one
// open half-edge.
SweepEdgeNormal sweep_edge_plane_normal(const HalfEdge *half_edge, Vector3 *normal, int single_open);

// 1 with a new plane surface through the profile half-edge's end vertex, its normal the common
// normal of the count half-edges from it (the path's start tangent where they say nothing); 0 when
// the profile is not planar.
int sweep_profile_plane(const HalfEdge *profile, PlaneSurface **out, int count, const UnitVector3 *path_tangent,
                        int open);
