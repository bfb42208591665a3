#pragma once
// The contact curves along the edges of a face on a supported surface (a spline surface built
// along a curve that lies on two supports and runs tangentially into them), answered from the
// topology: where the other face lies on one of the supports, the two surfaces touch along the
// shared edges, and a numerical intersection of them would be ill-conditioned.

#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/transform.h"

class Face;

// One contact record per half-edge of the supported face whose edge has a use on a face lying on
// the other face's surface (either sense), the edge found last first; records describe A = the
// surface of face_a and B = the surface of face_b, each placed by its transform (null: none) and
// taken with its face's sense. Null when neither or both faces lie on supported surfaces, when
// the other face's surface is neither support, or when no such edge exists. The caller owns the
// list.
SurfaceIntersection *ssi_support_edge_curves(Face *face_a, Face *face_b, Transform *transform_a,
                                             Transform *transform_b);
