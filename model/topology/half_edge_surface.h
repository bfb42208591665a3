#pragma once
// What point containment needs of a half-edge's face surface at a point of its edge. These belong
// to the modelling operations' half-edge surface evaluation; model/topology/pending_half_edge_surface.cpp
// stands in for them until then. t is a half-edge parameter (the edge's -t for a half-edge of
// sense 1); surface null means the face of the half-edge's loop, whose sense orients the normal.
#include "runtime/transform.h"
#include "runtime/vector_types.h"

class HalfEdge;
class SurfaceDef;

// The unit normal of the face at the edge point; 15001 when the owner is not a loop, 15002 when
// there is no face.
Vector3 *he_surface_normal_at(Vector3 *out, const HalfEdge *half_edge, double t, const Transform *tr,
                              const SurfaceDef *surface);
// The normal curvature of the face along the half-edge's direction of travel at the edge point;
// 15003 when the owner is not a loop of a face.
double he_normal_curvature_at(const HalfEdge *half_edge, double t, const Transform *tr, const SurfaceDef *surface);
