#pragma once
// Points, unit tangents and curvature vectors of edges and half-edges at their ends, their middle
// and at a parameter, in the direction of travel of the edge or half-edge. Edge parameters run
// along the edge (the negated curve parameters for an edge against its curve); a half-edge with
// sense 1 runs the edge backwards, so its parameter t is the edge's -t. Every query takes an
// optional transform (null: identity); tangents under a shearing transform raise the transform's
// error. The queries read both vertices' points and the curve where they need them.
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class Edge;
class HalfEdge;
class TraceOption;

extern TraceOption trace_edge_geometry;

Point3 *edge_start_point(Point3 *out, const Edge *edge, const Transform *tr);
Point3 *edge_end_point(Point3 *out, const Edge *edge, const Transform *tr);
Point3 *edge_mid_point(Point3 *out, Edge *edge, const Transform *tr);
// At exactly the edge's start (end) parameter, the vertex's own position.
Point3 *edge_point_at(Point3 *out, Edge *edge, double t, const Transform *tr);
Point3 *half_edge_start_point(Point3 *out, const HalfEdge *half_edge, const Transform *tr);
Point3 *half_edge_end_point(Point3 *out, const HalfEdge *half_edge, const Transform *tr);
Point3 *half_edge_mid_point(Point3 *out, const HalfEdge *half_edge, const Transform *tr);
Point3 *half_edge_point_at(Point3 *out, const HalfEdge *half_edge, double t, const Transform *tr);
// The half-edge's start (end) point, untransformed, by value.
Point3 half_edge_start(const HalfEdge *half_edge);
Point3 half_edge_end(const HalfEdge *half_edge);

UnitVector3 *edge_start_tangent(UnitVector3 *out, Edge *edge, const Transform *tr);
UnitVector3 *edge_end_tangent(UnitVector3 *out, Edge *edge, const Transform *tr);
UnitVector3 *edge_mid_tangent(UnitVector3 *out, Edge *edge, const Transform *tr);
UnitVector3 *edge_tangent_at(UnitVector3 *out, Edge *edge, double t, const Transform *tr);
UnitVector3 *half_edge_start_tangent(UnitVector3 *out, const HalfEdge *half_edge, const Transform *tr);
UnitVector3 *half_edge_end_tangent(UnitVector3 *out, const HalfEdge *half_edge, const Transform *tr);
UnitVector3 *half_edge_mid_tangent(UnitVector3 *out, const HalfEdge *half_edge, const Transform *tr);
UnitVector3 *half_edge_tangent_at(UnitVector3 *out, const HalfEdge *half_edge, double t, const Transform *tr);

// Curvature vectors do not depend on the direction of travel.
Vector3 *edge_curvature_at(Vector3 *out, Edge *edge, double t, const Transform *tr);
Vector3 *edge_start_curvature(Vector3 *out, Edge *edge, const Transform *tr);
Vector3 *edge_end_curvature(Vector3 *out, Edge *edge, const Transform *tr);
Vector3 *edge_mid_curvature(Vector3 *out, Edge *edge, const Transform *tr);
Vector3 *half_edge_start_curvature(Vector3 *out, const HalfEdge *half_edge, const Transform *tr);
Vector3 *half_edge_end_curvature(Vector3 *out, const HalfEdge *half_edge, const Transform *tr);
Vector3 *half_edge_mid_curvature(Vector3 *out, const HalfEdge *half_edge, const Transform *tr);
Vector3 *half_edge_curvature_at(Vector3 *out, const HalfEdge *half_edge, double t, const Transform *tr);
