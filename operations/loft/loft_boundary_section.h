#pragma once
// Boundary sections of half-edges: the half-edge's curve as a loft section running along the
// half-edge, parameterised by arc length, and (row -1) at every control point a vector in the
// tangent plane of the half-edge's face, across the edge and into the face. Exact for a side of a
// spline face's parameter rectangle and for circles on spheres, cones and tori; span by span
// from the surface normals otherwise.

#include "operations/loft/loft_section.h"
#include "runtime/values/vector_types.h"

class Edge;
class HalfEdge;
class SurfaceDef;
class TransformEntity;

enum LoftTangencyKind {
  LOFT_TANGENCY_NONE = 0,            // no derivative wanted, no owner, or a wire's half-edge
  LOFT_TANGENCY_SPLINE_SIDE = 1,     // along a side of a spline face's parameter rectangle
  LOFT_TANGENCY_SPHERE_CIRCLE = 2,   // sphere face, ellipse edge
  LOFT_TANGENCY_CONE_CIRCLE = 3,     // cone face, ellipse edge
  LOFT_TANGENCY_TORUS_MERIDIAN = 4,  // torus face, ellipse whose normal is across the axis
  LOFT_TANGENCY_TORUS_PARALLEL = 5,  // torus face, ellipse whose normal is along the axis
  LOFT_TANGENCY_GENERAL = 6,
};

// The boundary section of a half-edge in its body's coordinates; without derivative row when
// no_tangency is set.
LoftSection &loft_boundary_section(LoftSection &out, HalfEdge *half_edge, int no_tangency);
LoftTangencyKind loft_half_edge_tangency_kind(HalfEdge *half_edge, int no_tangency);
// The position row only, running along the half-edge.
LoftSection &loft_section_of_half_edge(LoftSection &out, HalfEdge *half_edge);
// The sections of the kinds above.
LoftSection &loft_section_from_spline_side(LoftSection &out, HalfEdge *half_edge);
LoftSection &loft_section_sphere_circle(LoftSection &out, HalfEdge *half_edge);
LoftSection &loft_section_cone_circle(LoftSection &out, HalfEdge *half_edge);
LoftSection &loft_section_torus_meridian(LoftSection &out, HalfEdge *half_edge);
LoftSection &loft_section_generic(LoftSection &out, HalfEdge *half_edge);

// The half-edge's edge, or its partner's when it has none.
Edge *loft_half_edge_edge(HalfEdge *half_edge);
// The unit tangent of the edge curve at the half-edge's start, in the half-edge's direction.
UnitVector3 &loft_half_edge_start_tangent(UnitVector3 &out, HalfEdge *half_edge);
// The side (1 to 4, side k + 1 from corner k to corner k + 1) of the spline face's parameter
// rectangle that the half-edge's exact straight parameter curve runs along, negative when it runs
// from corner k + 1 to corner k; 0 for none.
int loft_half_edge_spline_side(HalfEdge *half_edge);
// 1 when the edge's two vertices coincide and its curve is periodic (closed).
int loft_half_edge_closed_periodic(HalfEdge *half_edge);
int loft_half_edge_closed_closed(HalfEdge *half_edge);
// The owning body's transform entity, or null.
TransformEntity *loft_half_edge_body_transform(HalfEdge *half_edge);

// For a section in Bezier form (every distinct knot of multiplicity degree): a row of unit
// vectors, surface normal times curve tangent as a Bezier product over each segment, the joints
// (and the ends of a closed section) averaged.
GenericArray &loft_cross_direction_row(GenericArray &out, LoftSection &section, const SurfaceDef *surface, int closed);
