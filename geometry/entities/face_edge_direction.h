#pragma once
// Small direction queries the modelling operations ask of faces, half-edges and bodies: outward
// normals, straight half-edge directions, a direction tilted off an axis, vector tests and face
// counts. None changes the model.
#include "runtime/values/vector_types.h"

class Body;
class Face;
class HalfEdge;

// 1 when |a . b| < g_direction_tolerance.
int vectors_perpendicular(const Vector3 *a, const Vector3 *b);
// a + b normalised; the zero vector when the sum is shorter than g_direction_tolerance.
UnitVector3 *vec3_unit_sum(UnitVector3 *out, const Vector3 *a, const Vector3 *b);
// The plane normal of a face on a PlaneSurface, negated for a face of sense non-zero.
Vector3 *face_plane_normal(Vector3 *out, const Face *face);
// The surface normal at the point, negated for a face of sense non-zero.
Vector3 *face_normal_at(Vector3 *out, const Face *face, const Point3 *point);
// The line direction of a half-edge's LineCurve, negated when its sense differs from the edge's.
Vector3 *half_edge_line_direction(Vector3 *out, const HalfEdge *half_edge);
// cos(angle) u - sin(angle) axis normalised, u = (chord x axis) normalised, chord from the
// half-edge's start vertex to its end vertex.
UnitVector3 *half_edge_tilted_direction(UnitVector3 *out, const HalfEdge *half_edge, const Vector3 *axis, double angle);
int half_edge_is_line(const HalfEdge *half_edge);
int half_edge_is_ellipse(const HalfEdge *half_edge);
// The faces of every shell of every region; wires do not count.
int body_face_count(const Body *body);
int body_has_two_faces(const Body *body);
