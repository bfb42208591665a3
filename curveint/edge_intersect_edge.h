#pragma once
// Where the curves of two edges meet within the edges' ranges: isolated points and coincident
// pieces as CurvePairPoint lists, param_a on the first edge's curve and param_b on the second's.
// The parameters are the curve definitions', not the edges': a caller that wants edge parameters
// negates them for an edge of sense 1. Every routine raises the distance tolerance and the
// parameter tolerance it is given to at least g_numeric_tolerance.
#include "runtime/values/curve_pair_point.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"

class CurveDef;
class Edge;
class ObjectList;
class SplineCurveDef;
class SurfaceDef;
struct Interval;

// Levels: 20 the entry, 30 the case chosen and the results, 40 intermediate values.
extern TraceOption trace_edge_intersection;

// 1, leaving *out alone, when either edge is null or has no curve; else 0 with *out the list of
// curve_pair_intersect (null when they do not meet), each periodic curve's parameters brought
// into its edge's range.
int edge_intersect_edge(Edge *a, Edge *b, CurvePairPoint **out, double tol_d, double tol_p);
// A new list of the meetings of the two edges' curves within their ranges, ascending in param_a,
// or null. Both edges must have curves.
CurvePairPoint *curve_pair_intersect(Edge *a, Edge *b, double tol_d, double tol_p);
// The meetings of a line edge and an ellipse edge in closed form, param_a on the line.
CurvePairPoint *line_ellipse_intersect(Edge *line, Edge *ellipse, double tol_d, double tol_p);
// 1 when the point lies on curve within tol_d (curve is the edge's curve definition, or a copy
// of it) and inside the edge's range within tol_p (a point at a vertex always); *param receives
// the point's curve parameter whenever the point lies on the curve.
int point_on_edge_param(const Point3 &point, Edge *edge, const CurveDef *curve, double *param, double tol_d,
                        double tol_p);
// 1 when low - tol <= t <= high + tol.
int param_in_range(double low, double high, double t, double tol);
// The records of one coincident piece that the curve-surface route found, starting at record
// (its end the next record): a piece, two touching points or one, put at the head of *list.
// Non-zero when it added any.
int coincident_piece_pair(const IntersectionPoint *record, const CurveDef *curve_a, Edge *a,
                          const CurveDef *curve_b, Edge *b, double tol_d, double tol_p, CurvePairPoint **list);
// A new copy of the simpler of the surfaces the fitted spline lies on, or null without any.
SurfaceDef *spline_curve_support_surface(const SplineCurveDef *curve);
// Brings param_a (which 0) or param_b (which non-zero) of every record within
// g_direction_tolerance of the range of a curve of the period, by whole periods in one step; a
// record that starts a coincident piece moves together with the piece's end, keeping its length.
void curve_pair_list_align_periodic(CurvePairPoint *list, const Interval &range, double period, int which);
// Deletes every record of the list from its head.
void intersection_list_delete(CurvePairPoint *head);

// New topology for a list made against edge: an edge from two new vertices for each coincident
// piece, on a new curve entity of the edge's curve and with the edge's sense, and a new vertex
// for every other record; each added to out. 1 when edge or out is null, else 0.
int intersections_to_topology(Edge *edge, const CurvePairPoint *list, ObjectList *out);
