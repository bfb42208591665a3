#pragma once
// Copies of profile and path edges that a sweep moves or works on without touching the source.

class Edge;
class HalfEdge;
class Transform;

// A new edge with its own points and vertices (one shared vertex when the source has one) at the
// transformed ends, swapped with reverse set, and sense 0 on a copy of the curve that runs the
// way the copy does: lines and ellipses cloned, splines cloned or, with remake_spline, rebuilt as
// exact splines over a copy of their data. An edge without curve gets a copy without curve.
void sweep_edge_copy(Edge **out, const Edge *edge, const Transform *transform, int reverse, int remake_spline);

// A lone half-edge on a copy of the source's edge. along_use 0: the copy runs like the source's
// edge and the half-edge keeps the source's sense; 1: the edge runs the way the half-edge does and
// the half-edge has sense 0.
void sweep_half_edge_copy(HalfEdge **out, const HalfEdge *half_edge, const Transform *transform, int along_use);
