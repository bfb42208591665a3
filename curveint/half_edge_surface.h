#pragma once
// What point containment needs of a half-edge's face surface at a point of its edge. The modelling
// operations' half-edge surface evaluation answers these, with the half-edge's parameter curve as a
// hint on spline faces; it lives above this layer and installs itself in the two hooks at load.
// Until it does, the hooks hold the answers of the face's surface alone (half_edge_surface.cpp),
// which are the same wherever a surface's normal needs no hint. t is a half-edge parameter (the
// edge's -t for a half-edge of sense 1); surface null means the face of the half-edge's loop,
// whose sense orients the normal.
#include "runtime/transform.h"
#include "runtime/vector_types.h"

class HalfEdge;
class SurfaceDef;

// The unit normal of the face at the edge point; 15001 when the owner is not a loop, 15002 when
// there is no face.
using HalfEdgeSurfaceNormal = Vector3 *(*)(Vector3 *out, const HalfEdge *half_edge, double t, const Transform *tr,
                                           const SurfaceDef *surface);
extern HalfEdgeSurfaceNormal g_he_surface_normal_at;
// The normal curvature of the face along the half-edge's direction of travel at the edge point;
// 15003 when the owner is not a loop of a face.
using HalfEdgeNormalCurvature = double (*)(const HalfEdge *half_edge, double t, const Transform *tr,
                                           const SurfaceDef *surface);
extern HalfEdgeNormalCurvature g_he_normal_curvature_at;
