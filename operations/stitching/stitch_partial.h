#pragma once
// Stitching edges that coincide over part of their lengths: both edges are cut at the ends of
// every coinciding piece, so that each piece becomes a whole edge of each body, and the piece
// pairs go on the matched lists to be joined like whole edges. Runs inside a stitching call and
// uses its work lists (new vertices made by the cuts are merged at the end of the call).

#include <vector>

#include "operations/stitching/stitch_bodies.h"
#include "runtime/values/vector_types.h"

class Edge;
class ObjectList;
class Vertex;
struct EdgeContainment;

// The tangent test of stitch_fix_tie_order: tangents whose dot product is at least this run the
// same way.
constexpr double STITCH_TIE_SAME_DIRECTION_DOT = 0.0;

// One end of a coinciding piece: a meeting of the two edges (edge parameters of the first and the
// second edge) with the edge of each body that holds the piece once the edges are cut.
struct StitchPiecePoint {
  Point3 position;
  double param_a;
  double param_b;
  Edge *edge_a;
  Edge *edge_b;
};

// 1 when f itself (what is left of it from its start) was matched. When f and g coincide over
// their whole lengths or in pieces, both are cut at the pieces' ends (new vertices go on the
// stitching call's new-vertex list, new edges on cand_a and cand_b) and every piece pair goes on
// matched_a and matched_b and leaves the candidate lists; otherwise every pair of ends within the
// resolution goes on the vertex pairs.
int stitch_match_partial(Edge *f, Edge *g, ObjectList *cand_a, ObjectList *cand_b, ObjectList *matched_a,
                         ObjectList *matched_b, StitchVertexPairs *vertex_pairs);

// Cuts edge at vertex (edge keeps the part up to vertex) and returns the new edge, which goes on
// candidates; the new half-edges without a parameter curve share their counterparts'.
Edge *stitch_split_edge(Edge *edge, Vertex *vertex, ObjectList *candidates);

// For a closed tested edge whose vertex lies on the other edge away from every meeting already
// listed: two meetings at that vertex, holding the tested edge's end and start parameters, in
// front of the containment's list. first: the tested edge is the containment's first edge.
void stitch_closed_edge_points(EdgeContainment *containment, Edge *tested, Edge *other, int first);

// Points sorted along one edge (which 0: f, by param_a; else g, by param_b): at the first two
// consecutive points that tie on that edge, orders them on the other edge by whether f and g run
// the same way there.
void stitch_fix_tie_order(std::vector<StitchPiecePoint> &points, int which, Edge *f, Edge *g);
