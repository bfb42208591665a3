#pragma once
// The radial order of an edge's partner ring: the half-edges of an edge used by more than two
// faces follow their faces in the order in which they turn about the edge (right-handed about the
// edge's direction of travel), from the face of the edge's first half-edge.

#include "runtime/values/vector_types.h"

class Edge;
class HalfEdge;
class TraceOption;

extern TraceOption trace_radial_order;

// Reorders the edge's partner ring by radial_angle from its first half-edge, ties broken by the
// smaller side curvature and then sense 0 first. Leaves the ring as it is unless the first
// half-edge is in a loop of a face and the ring has more than two members; also when the ring does
// not close or a member cannot be measured (no loop face or surface, an edge without a curve).
void edge_update_param_curves(Edge *edge);

// The angle in [0, 2 pi) about the edge's travel direction from the reference's side direction
// to h's, measured at the middle of the edge; an angle within g_direction_tolerance of a full
// turn counts as zero. Stores h's side curvature there. Both must use the same edge.
// Errors: 15004 no edge, 15005 the edge has no curve, 15001 an owner that is not a loop, 15002 a
// loop without a face or a face without a surface.
double radial_angle(HalfEdge *reference, HalfEdge *h, double *curvature);

// The unit vector of normal cross tangent, normal negated for a reversed face of h, tangent for a
// reversed h: the direction in which h's face leaves the edge. normal is the surface's normal and
// tangent the edge's travel direction.
Vector3 *side_direction(Vector3 *out, HalfEdge *h, Vector3 normal, Vector3 tangent);

// Minus the normal curvature of h's face surface at point along tangent (the edge's travel
// direction), negated once more for a reversed face and once more for a reversed h.
double side_curvature(HalfEdge *h, Point3 point, Vector3 tangent);
