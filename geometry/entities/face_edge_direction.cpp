/*
 * Answers direction and shape questions about faces, half-edges and bodies from the stored model
 * geometry. Surface normals and line directions are flipped according to the senses of the face,
 * half-edge and edge. The plane and line queries cast without checking, so the kind must be known
 * first; half_edge_is_line settles it for lines.
 */
#include "geometry/entities/face_edge_direction.h"

#include <cmath>

#include "geometry/curves/line_def.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/body.h"
#include "model/topology/body_walks.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/settings/tolerance.h"

// The limit is on the dot product, so it is a limit on the cosine only for unit vectors; lengths
// 100 and 1 make it 100 times stricter. The bounds are exclusive.
int vectors_perpendicular(const Vector3 *a, const Vector3 *b) {
  const double dot = vec3_dot(*a, *b);
  return (-g_direction_tolerance < dot && dot < g_direction_tolerance) ? 1 : 0;
}

UnitVector3 *vec3_unit_sum(UnitVector3 *out, const Vector3 *a, const Vector3 *b) {
  Vector3 sum;
  vec3_add(sum, *a, *b);
  // Opposite vectors such as (1, 0, 0) and (-1, 0, 0) cancel and leave no direction to normalise.
  if (vec3_length(sum) < g_direction_tolerance) return &(*out = UnitVector3());
  return &vec3_normalise(*out, sum);
}

Vector3 *face_plane_normal(Vector3 *out, const Face *face) {
  const PlaneDef *plane = static_cast<const PlaneSurface *>(face->surface)->plane_definition();
  *out = plane->normal;
  if (face->sense() != 0) vec3_neg(*out, *out);
  return out;
}

Vector3 *face_normal_at(Vector3 *out, const Face *face, const Point3 *point) {
  UnitVector3 normal;
  face->surface->definition()->normal_at_point(&normal, point, nullptr);
  *out = normal;
  if (face->sense() != 0) vec3_neg(*out, *out);
  return out;
}

Vector3 *half_edge_line_direction(Vector3 *out, const HalfEdge *half_edge) {
  const Edge *edge = half_edge->edge;
  *out = static_cast<const LineCurve *>(edge->curve)->line_definition()->direction;
  // Two reversals cancel: senses 1 and 1 leave the line's direction as stored, 1 and 0 negate it.
  if (half_edge->sense != edge->sense) vec3_neg(*out, *out);
  return out;
}

// Takes the unit vector of chord x axis and, for a unit axis, turns it towards -axis by angle in
// radians. With chord (1, 0, 0) and axis (0, 0, 1), angle 0 gives (0, -1, 0) and pi/2 gives (0, 0,
// -1). The chord must not be parallel to the axis, or the cross product vanishes.
UnitVector3 *half_edge_tilted_direction(UnitVector3 *out, const HalfEdge *half_edge, const Vector3 *axis,
                                        double angle) {
  const Point3 &start = half_edge->start_vertex()->point->position;
  const Point3 &end = half_edge->end_vertex()->point->position;
  Vector3 chord, across;
  point3_diff(chord, end, start);
  vec3_cross(across, chord, *axis);
  UnitVector3 u;
  vec3_normalise(u, across);
  const Vector3 tilted(std::cos(angle) * u.x - std::sin(angle) * axis->x,
                       std::cos(angle) * u.y - std::sin(angle) * axis->y,
                       std::cos(angle) * u.z - std::sin(angle) * axis->z);
  return &vec3_normalise(*out, tilted);
}

// A missing edge or curve answers 0, since dynamic_cast of a null pointer is null.
int half_edge_is_line(const HalfEdge *half_edge) {
  const CurveEntity *curve = half_edge->edge != nullptr ? half_edge->edge->curve : nullptr;
  return dynamic_cast<const LineCurve *>(curve) != nullptr ? 1 : 0;
}

int half_edge_is_ellipse(const HalfEdge *half_edge) {
  const CurveEntity *curve = half_edge->edge != nullptr ? half_edge->edge->curve : nullptr;
  return dynamic_cast<const EllipseCurve *>(curve) != nullptr ? 1 : 0;
}

int body_face_count(const Body *body) {
  int count = 0;
  for_each_body_face(body, [&](const Face *) { ++count; });
  return count;
}

int body_has_two_faces(const Body *body) { return body_face_count(body) == 2 ? 1 : 0; }
