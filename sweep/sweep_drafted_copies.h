#pragma once
// The copies a drafted segment works on: the path copy, made straight and lengthened so that it
// crosses an oblique far surface, and the profile ring copied to the far end of the path, linked
// back to the profile for the drafted half-edges to find their sources.

#include "runtime/values/vector_types.h"

class Body;
class CurveDef;
class HalfEdge;
class Transform;

// The path copy (a line, or a spline with a straight polygon, made a line through its end point
// along its end tangent) and *path_def its curve: unless the piece is square and perpendicular,
// the copy is lengthened at its end by box_diagonal |n x end_normal| / (end_normal . tangent), on
// a new edge that replaces the old one. 300005 when the end normal is within the direction
// tolerance of perpendicular to the tangent. Returns 1.
int sweep_prepare_path_copy(HalfEdge **path_copy, CurveDef **path_def, double box_diagonal, int perpendicular,
                            const UnitVector3 &n, int square, const UnitVector3 &end_normal);

// *out: a wire body of copies of the swept_count half-edges from profile moved by transform,
// joined end to start, closed into a ring when the profile is (count equals swept_count). Every
// copy carries a SweepLinkAttribute (source half-edge, copy, null, null) and its end vertex one
// (null, null, source end vertex, copy end vertex). 300013, before anything is made, when the
// offset by draft_distance in the plane of offset_normal would pass an arc's centre.
void sweep_copy_far_profile(HalfEdge *profile, int count, int swept_count, Body **out, const Transform *transform,
                            double draft_distance, const UnitVector3 &offset_normal);
