/*
 * Answers short geometric questions about half-edges, splines and surfaces for the other sweep
 * code. Directions and normals are given as the half-edge uses its curve, not as the curve itself
 * runs. The casts to a particular curve class rest on the curve's kind, which the caller or the
 * function has to establish first.
 */
#include "sweep/sweep_queries.h"

#include <cmath>

#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/spline_curve_data.h"
#include "sweep/sweep_splines.h"

CurveKind half_edge_curve_kind(const HalfEdge *half_edge) {
  const CurveDef *curve = half_edge_definition(half_edge);
  return curve != nullptr ? curve->kind() : CurveKind{};
}

void sweep_check_curve_kind(const HalfEdge *half_edge) {
  const CurveKind kind = half_edge_curve_kind(half_edge);
  // A half-edge without a curve has kind 0 and passes.
  if (kind != CurveKind{} && kind != CURVE_LINE && kind != CURVE_ELLIPSE && kind != CURVE_SPLINE)
    raise_error(MSG_ARG_CONDITION_NOT_MET);
}

const EllipseDef *half_edge_ellipse(const HalfEdge *half_edge) {
  return static_cast<const EllipseDef *>(half_edge_definition(half_edge));
}

UnitVector3 half_edge_ellipse_normal(const HalfEdge *half_edge) {
  UnitVector3 normal = half_edge_ellipse(half_edge)->normal;
  // Used against its curve, the half-edge turns the other way, so the normal is negated to keep
  // the same sense of turn about it.
  if (half_edge_against_curve(half_edge) != 0) unit3_neg(normal, normal);
  return normal;
}

std::vector<HalfEdge *> sweep_ring_half_edges(HalfEdge *first) {
  return half_edge_next_ring(first, MSG_TOPOLOGY_RING_BROKEN);
}

double point_distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

Point3 foot_on_axis(const Point3 &p, const Point3 &axis_point, const UnitVector3 &axis) {
  Vector3 from, along;
  point3_diff(from, p, axis_point);
  Point3 foot;
  // With the axis along z through the origin, p = (3, 4, 5) gives a dot product of 5 and the foot
  // (0, 0, 5).
  return point3_add_vec(foot, axis_point, vec3_scale(along, vec3_dot(from, axis), axis));
}

UnitVector3 half_edge_start_direction(const HalfEdge *half_edge) {
  UnitVector3 t;
  return *half_edge_start_tangent(&t, half_edge, nullptr);
}

UnitVector3 half_edge_end_direction(const HalfEdge *half_edge) {
  UnitVector3 t;
  return *half_edge_end_tangent(&t, half_edge, nullptr);
}

Vector3 *sweep_radial_component(Vector3 *out, const Vector3 *v, const Vector3 *axis) {
  Vector3 v_cross, back;
  // For v = (3, 0, 4) and axis z the two cross products give (3, 0, 0), so u is x and the result
  // (3, 0, 0). The axis need not have unit length, because u is normalised.
  vec3_cross(back, *axis, vec3_cross(v_cross, *v, *axis));
  const UnitVector3 u(back);
  return &vec3_scale(*out, vec3_dot(*v, u), u);
}

SweepPolygonShape spline_polygon_shape(const SplineCurveData *spline, UnitVector3 *normal) {
  // The query takes the holder's address but leaves the holder as it is.
  auto *holder = const_cast<SplineCurveData *>(spline);
  return static_cast<SweepPolygonShape>(SplineCurveData::polygon_plane(&holder, normal));
}

bool half_edge_is_straight(const HalfEdge *half_edge) {
  switch (half_edge_curve_kind(half_edge)) {
    case CURVE_LINE:
      return true;
    case CURVE_SPLINE: {
      UnitVector3 n;
      // The kind tested by the switch makes this cast valid.
      const auto *spline = static_cast<const SplineCurveDef *>(half_edge_definition(half_edge));
      return spline_polygon_shape(spline->spline(), &n) == POLYGON_STRAIGHT;
    }
    default:
      return false;
  }
}

UnitVector3 surface_normal_at(const SurfaceDef *surface, const Point3 &p) {
  UnitVector3 n;
  surface->normal_at_point(&n, &p, nullptr);
  return n;
}
