#pragma once
// What point containment needs of a half-edge's face surface at a point of its edge. The modelling
// operations' half-edge surface evaluation (operations/half_edge_surface_eval.h) answers these and
// installs itself in the two hooks at load; while a hook is unset, point containment reports 2001.
// t is a half-edge parameter (the edge's -t for a half-edge of sense 1); placement moves the edge
// and the surface, surface_placement the surface before it (null: identity); face null means the
// face of the half-edge's loop, whose sense orients the surface.
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class Face;
class HalfEdge;

// The normal of the face at the edge point; 15001 when the owner is not a loop, 15002 when there
// is no face.
using HalfEdgeSurfaceNormal = Vector3 *(*)(Vector3 *out, const HalfEdge *half_edge, double t,
                                           const Transform *placement, const Face *face,
                                           const Transform *surface_placement);
extern HalfEdgeSurfaceNormal g_he_surface_normal_at;
// The normal curvature of the face along the half-edge's edge at the edge point; 15003 when the
// owner is not a loop of a face.
using HalfEdgeNormalCurvature = double (*)(const HalfEdge *half_edge, double t, const Transform *placement,
                                           const Face *face, const Transform *surface_placement);
extern HalfEdgeNormalCurvature g_he_normal_curvature_at;
