#pragma once
// Euler-style growth of a face or wire boundary by one edge on a curve the caller has made: a spur
// out of a vertex, or a join of two half-edges' ends that splits a face, joins two loops or, for
// vertices closer than g_resolution, merges them without an edge. Both finish with
// edge_align_param_curves unless no_align is set, which only drops the edge's cached parameter
// range; the given parameter curves are then taken as final.

class CurveEntity;
class HalfEdge;
class ModelObject;
class ParamCurveEntity;
class PointEntity;
class SurfaceEntity;
class TraceOption;

// Level 10: the arguments; level 30: the case taken and the half-edges made; level 40: the
// curves and parameter ranges of the edges touched.
extern TraceOption trace_edge_from_geometry;

// A new edge on curve from the end vertex of after out to a new vertex on point, used both ways
// by after's loop or wire between after and its old next; a point's edge (no curve, one vertex)
// is reused. traced is only printed. Returns the half-edge that runs out.
HalfEdge *make_edge_from_geometry(HalfEdge *after, PointEntity *point, CurveEntity *curve, ModelObject *traced,
                                  ParamCurveEntity *forward_curve, ParamCurveEntity *backward_curve, int no_align);
// Joins the end vertex of first to the start vertex of second, both in loops (else 11002), by a
// new edge on curve; within one loop the face splits and the part through the new half-edge
// becomes a new face on surface at the head of the shell's faces; across loops they become one.
// Vertices closer than g_resolution are merged instead (first is returned). Two different loops
// meeting at one vertex are refused with 11001 before anything changes. Returns the half-edge
// from first to second.
HalfEdge *join_half_edges(HalfEdge *first, HalfEdge *second, CurveEntity *curve, SurfaceEntity *surface,
                          ParamCurveEntity *forward_curve, ParamCurveEntity *backward_curve, int no_align);
