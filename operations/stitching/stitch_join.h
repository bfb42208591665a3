#pragma once
// Joining two coincident edges into one: the second edge's half-edges move onto the first, its
// vertices merge into the first's, the two partner rings become one in radial order, moved
// parameter curves are re-mapped onto the surviving edge's range, and the second edge is lost.
// Every change goes through the logged setters, so a failing step rolls it back.

class Edge;
class HalfEdge;
class ObjectList;
class ParamCurveEntity;
class Vertex;

// The work lists of a body stitching call; null outside one (stitching is not re-entrant).
// Touched: vertices that took part in a join or merge. New: vertices still to be merged at the
// end. Double-sided: faces to be marked double-sided once the stitch is done.
extern ObjectList *g_stitch_touched;
extern ObjectList *g_stitch_new_vertices;
extern ObjectList *g_stitch_double_sided;

// Where along keep's range the direction test of two closed edges is made.
constexpr double STITCH_CLOSED_TEST_FRACTION = 0.5;
// Tangents whose dot product exceeds this run the same way.
constexpr double STITCH_SAME_DIRECTION_DOT = 0.0;

// 1 when join's edge was joined into keep's edge, 0 when refused with the model unchanged: keep's
// edge has no curve, or both are free boundaries of single-sided faces running the same way
// (closed edges) or with keep's start away from join's end (open edges). unused is not read.
// With external 0 the work lists of the stitching call are kept up to date; with 1 they are left
// alone.
int body_stitch_join_edges(HalfEdge *keep, HalfEdge *join, void *unused, int external);

// Every edge of from becomes an edge of into and from is lost; edge (or null) is one about to be
// joined whose half-edges are walked too. Uses the touched and new lists when they exist. 0.
int stitch_merge_vertices(Vertex *from, Vertex *into, Edge *edge);

// Re-parameterises moved's parameter curve (given as curve) from its current edge's range to
// keep's edge range; same is 0 when moved runs against keep's edge. A curve shared with another
// half-edge is copied for moved first.
void stitch_remap_param_curve(ParamCurveEntity *curve, HalfEdge *moved, HalfEdge *keep, int same);

// Puts on the double-sided list the faces of edge's ring that meet, across the join, a face seen
// from its other side: keep's side when join was not alone, join's side when keep was not.
void stitch_double_sided_candidates(Edge *edge, ObjectList *moved, int keep_alone, int join_alone);
