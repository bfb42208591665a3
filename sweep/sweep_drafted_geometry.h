#pragma once
// The curves and surfaces of one drafted segment: laterals from the profile vertices to the
// drafted section, side surfaces between a profile half-edge and its drafted counterpart, corner
// faces over the pieces the offset added at a corner, and their far curves on the far surface.
// Every builder hands back new definitions that the caller destroys.

#include "runtime/values/box3.h"
#include "runtime/values/vector_types.h"

class CurveDef;
class HalfEdge;
class SurfaceDef;

// What every builder of one drafted segment reads. square_perpendicular: the path leaves the
// profile plane at right angles and ends square on a plane, so that the drafted section lies on
// the far surface and its curves are the far curves.
struct DraftedPiece {
  const HalfEdge *path_copy = nullptr;
  SurfaceDef *far_surface = nullptr;
  Box3 *box = nullptr;
  bool square_perpendicular = false;
  UnitVector3 end_tangent;  // the path copy's unit tangent at its end
};

// The first point where the unbounded curve meets the surface; 300007 where it does not.
int sweep_curve_hits_surface(const CurveDef *curve, const SurfaceDef *surface, Point3 *out);

// *out: the curve where the side surface meets the end surface within box, of several the first
// through the given point. 300008 when they do not meet, meet only in a point, or no curve passes
// through the point. Returns 1.
int sweep_surface_section(SurfaceDef *side, SurfaceDef *end, Box3 *box, const Point3 *through, CurveDef **out);

// The spline surface lofted through the curves of the count half-edges, reversed; with two the
// ruled surface between them. Null when the loft fails.
SurfaceDef *sweep_ruled_surface(int count, const HalfEdge *const half_edges[]);

// The normal of an ellipse, or of the plane of a spline's control polygon (negated for a reversed
// spline definition); the zero vector for anything else.
void sweep_curve_normal(UnitVector3 *out, const CurveDef *curve);

// 1 when offsetting the ellipse half-edge by distance in the plane of normal passes its centre of
// curvature at the start; 0 for every other half-edge.
int sweep_offset_inverts_arc(const HalfEdge *half_edge, double distance, const UnitVector3 &normal);

// The lateral of w's end vertex toward target (D's end point, the apex point, or the start of the
// next surviving drafted half-edge): a line, with *far where it meets the far surface (the target
// itself when the piece is square and perpendicular). 300023 for a path that is not a line.
CurveDef *sweep_drafted_lateral(const DraftedPiece &piece, const HalfEdge *w, const Point3 &target, Point3 *far);

// The side surface of profile half-edge p toward its drafted half-edge d, or toward the apex point
// when d is null: a plane, a cone or a ruled spline surface; null when no surface fits. 300023 for
// a path that is not a line.
SurfaceDef *sweep_drafted_side_surface(const DraftedPiece &piece, const HalfEdge *p, const HalfEdge *d,
                                       const Point3 &apex);

// A corner face over the corner piece c at the profile vertex point v: the laterals from v to the
// far ends a and b of c's start and end, the surface, and the far curve from b to a.
struct CornerGeometry {
  CurveDef *first_lateral = nullptr;
  CurveDef *second_lateral = nullptr;
  SurfaceDef *surface = nullptr;
  CurveDef *far_curve = nullptr;
  Point3 a{0.0, 0.0, 0.0}, b{0.0, 0.0, 0.0};
};
// 300023 for a path that is not straight, 300007 for a lateral that misses the far surface,
// 300028 when no surface is made.
void sweep_corner_face_geometry(const DraftedPiece &piece, const Point3 &v, const HalfEdge *c, CornerGeometry *out);
