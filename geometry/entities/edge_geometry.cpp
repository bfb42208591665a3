/*
 * Turns an edge's curve, sense, parameter range and vertices into points, tangents and curvatures.
 * Half-edge queries reduce to edge queries by swapping the ends, negating the parameter or
 * negating the tangent when the half-edge's sense is non-zero; edge queries negate the parameter
 * again when the edge runs against its curve. The two reversals are applied separately, so a
 * reversed half-edge on a reversed edge travels along the curve's own direction. End points come
 * from the vertices, middle points from the curve.
 */
#include "geometry/entities/edge_geometry.h"

#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/curve_evaluator.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_edge_geometry("trace_edge_geometry");

namespace {

// Both the vertex and its point have to exist; the reference is to the point's stored position,
// not to a copy.
const Point3 &edge_geometry_vertex_position(const Vertex *vertex) { return vertex->point->position; }

// Edge parameter to curve parameter: negated for an edge against its curve.
double edge_geometry_curve_param(const Edge *edge, double t) { return edge->sense == 1 ? -t : t; }

// The sign is applied after the transform, to the result already in out. A curve tangent (1, 0, 0)
// with a null transform gives (-1, 0, 0) for an edge of sense 1.
UnitVector3 *edge_geometry_orient(UnitVector3 *out, const UnitVector3 &curve_tangent, const Edge *edge,
                                  const Transform *tr) {
  unit3_transform(*out, curve_tangent, tr);
  if (edge->sense != 0) unit3_neg(*out, *out);
  return out;
}

// Averages the edge's own parameters, not the curve's: a range of 2 to 6 gives 4, which an edge
// against its curve then looks up at curve parameter -4.
double edge_geometry_mid_param(Edge *edge) {
  double start = 0.0, end = 0.0;
  edge->start_param(&start);
  edge->end_param(&end);
  return (start + end) / 2.0;
}

// Hands the curve both the vertex position and the matching curve parameter, so t has to be the
// edge parameter of that same vertex. The vertex must not be null.
UnitVector3 *edge_geometry_end_tangent(UnitVector3 *out, Edge *edge, const Vertex *vertex, double t,
                                       const Transform *tr) {
  const double curve_t = edge_geometry_curve_param(edge, t);
  UnitVector3 tangent;
  edge->curve->definition()->unit_tangent_at_point(&tangent, &edge_geometry_vertex_position(vertex), &curve_t);
  return edge_geometry_orient(out, tangent, edge, tr);
}

}  // namespace

Point3 *edge_start_point(Point3 *out, const Edge *edge, const Transform *tr) {
  return &point3_transform(*out, edge_geometry_vertex_position(edge->start_vertex), tr);
}

Point3 *edge_end_point(Point3 *out, const Edge *edge, const Transform *tr) {
  return &point3_transform(*out, edge_geometry_vertex_position(edge->end_vertex), tr);
}

Point3 *edge_mid_point(Point3 *out, Edge *edge, const Transform *tr) {
  Point3 p;
  edge->curve->definition()->position_at(&p, edge_geometry_curve_param(edge, edge_geometry_mid_param(edge)));
  return &point3_transform(*out, p, tr);
}

Point3 *edge_point_at(Point3 *out, Edge *edge, double t, const Transform *tr) {
  double start = 0.0, end = 0.0;
  edge->start_param(&start);
  edge->end_param(&end);
  // The vertices are where the edge ends, whatever the curve says within the resolution.
  if (edge->start_vertex != nullptr && t == start) return edge_start_point(out, edge, tr);
  // The comparison is exact, so a t that differs from end by a rounding error is evaluated on the
  // curve. Without an end vertex the curve answers here too.
  if (edge->end_vertex != nullptr && t == end) return edge_end_point(out, edge, tr);
  Point3 p;
  edge->curve->definition()->position_at(&p, edge_geometry_curve_param(edge, t));
  return &point3_transform(*out, p, tr);
}

Point3 *half_edge_start_point(Point3 *out, const HalfEdge *half_edge, const Transform *tr) {
  return half_edge->sense != 0 ? edge_end_point(out, half_edge->edge, tr) : edge_start_point(out, half_edge->edge, tr);
}

Point3 *half_edge_end_point(Point3 *out, const HalfEdge *half_edge, const Transform *tr) {
  return half_edge->sense != 0 ? edge_start_point(out, half_edge->edge, tr) : edge_end_point(out, half_edge->edge, tr);
}

// The sense plays no part: over an edge range of 2 to 6 a reversed half-edge runs from -6 to -2,
// and its middle -4 is the edge's 4.
Point3 *half_edge_mid_point(Point3 *out, const HalfEdge *half_edge, const Transform *tr) {
  return edge_mid_point(out, half_edge->edge, tr);
}

Point3 *half_edge_point_at(Point3 *out, const HalfEdge *half_edge, double t, const Transform *tr) {
  return edge_point_at(out, half_edge->edge, half_edge->sense != 0 ? -t : t, tr);
}

Point3 half_edge_start(const HalfEdge *half_edge) {
  // The helper returns the address of p, and the result is copied out of it before p goes out of
  // scope.
  Point3 p;
  return *half_edge_start_point(&p, half_edge, nullptr);
}

Point3 half_edge_end(const HalfEdge *half_edge) {
  Point3 p;
  return *half_edge_end_point(&p, half_edge, nullptr);
}

UnitVector3 *edge_start_tangent(UnitVector3 *out, Edge *edge, const Transform *tr) {
  double start = 0.0;
  edge->start_param(&start);
  return edge_geometry_end_tangent(out, edge, edge->start_vertex, start, tr);
}

UnitVector3 *edge_end_tangent(UnitVector3 *out, Edge *edge, const Transform *tr) {
  double end = 0.0;
  edge->end_param(&end);
  return edge_geometry_end_tangent(out, edge, edge->end_vertex, end, tr);
}

UnitVector3 *edge_mid_tangent(UnitVector3 *out, Edge *edge, const Transform *tr) {
  return edge_tangent_at(out, edge, edge_geometry_mid_param(edge), tr);
}

UnitVector3 *edge_tangent_at(UnitVector3 *out, Edge *edge, double t, const Transform *tr) {
  UnitVector3 tangent;
  edge->curve->definition()->unit_tangent_at(&tangent, edge_geometry_curve_param(edge, t));
  return edge_geometry_orient(out, tangent, edge, tr);
}

// Reversal changes both the end that is asked and the sign: an edge leaving along (1, 0, 0) and
// arriving along (0, 1, 0) gives its reversed half-edge the start tangent (0, -1, 0).
UnitVector3 *half_edge_start_tangent(UnitVector3 *out, const HalfEdge *half_edge, const Transform *tr) {
  if (half_edge->sense == 0) return edge_start_tangent(out, half_edge->edge, tr);
  edge_end_tangent(out, half_edge->edge, tr);
  return &unit3_neg(*out, *out);
}

UnitVector3 *half_edge_end_tangent(UnitVector3 *out, const HalfEdge *half_edge, const Transform *tr) {
  if (half_edge->sense == 0) return edge_end_tangent(out, half_edge->edge, tr);
  edge_start_tangent(out, half_edge->edge, tr);
  return &unit3_neg(*out, *out);
}

UnitVector3 *half_edge_mid_tangent(UnitVector3 *out, const HalfEdge *half_edge, const Transform *tr) {
  edge_mid_tangent(out, half_edge->edge, tr);
  if (half_edge->sense != 0) unit3_neg(*out, *out);
  return out;
}

UnitVector3 *half_edge_tangent_at(UnitVector3 *out, const HalfEdge *half_edge, double t, const Transform *tr) {
  if (half_edge->sense == 0) return edge_tangent_at(out, half_edge->edge, t, tr);
  edge_tangent_at(out, half_edge->edge, -t, tr);
  return &unit3_neg(*out, *out);
}

// The transform and the reversal are built into the evaluator, so it is given the transformed
// point and the edge parameter t as it stands; negating t here as well would reverse it twice. The
// evaluator belongs to this call and is freed on return.
Vector3 *edge_curvature_at(Vector3 *out, Edge *edge, double t, const Transform *tr) {
  std::unique_ptr<CurveEvaluator> evaluator(edge->curve->make_evaluator(tr, edge->sense != 0));
  Point3 p;
  edge_point_at(&p, edge, t, tr);
  return evaluator->curvature(out, &p, &t);
}

Vector3 *edge_start_curvature(Vector3 *out, Edge *edge, const Transform *tr) {
  double start = 0.0;
  edge->start_param(&start);
  return edge_curvature_at(out, edge, start, tr);
}

Vector3 *edge_end_curvature(Vector3 *out, Edge *edge, const Transform *tr) {
  double end = 0.0;
  edge->end_param(&end);
  return edge_curvature_at(out, edge, end, tr);
}

Vector3 *edge_mid_curvature(Vector3 *out, Edge *edge, const Transform *tr) {
  return edge_curvature_at(out, edge, edge_geometry_mid_param(edge), tr);
}

// Only the end is swapped; unlike the tangents, the vector is not negated.
Vector3 *half_edge_start_curvature(Vector3 *out, const HalfEdge *half_edge, const Transform *tr) {
  return half_edge->sense != 0 ? edge_end_curvature(out, half_edge->edge, tr)
                               : edge_start_curvature(out, half_edge->edge, tr);
}

Vector3 *half_edge_end_curvature(Vector3 *out, const HalfEdge *half_edge, const Transform *tr) {
  return half_edge->sense != 0 ? edge_start_curvature(out, half_edge->edge, tr)
                               : edge_end_curvature(out, half_edge->edge, tr);
}

Vector3 *half_edge_mid_curvature(Vector3 *out, const HalfEdge *half_edge, const Transform *tr) {
  return edge_mid_curvature(out, half_edge->edge, tr);
}

Vector3 *half_edge_curvature_at(Vector3 *out, const HalfEdge *half_edge, double t, const Transform *tr) {
  return edge_curvature_at(out, half_edge->edge, half_edge->sense != 0 ? -t : t, tr);
}
