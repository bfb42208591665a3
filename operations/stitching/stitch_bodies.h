#pragma once
// Stitching two bodies together along their coincident edges: the second body is brought into the
// first's frame, coincident edge pairs are found (lines by their end vertices, other curves by edge
// containment; in partial mode every pair through edge containment, pieces cut into whole edges), each pair is joined into one edge, coincident end vertices that no join merged are
// merged, the containers that now touch are merged, and faces whose sides disagree across a join
// become double-sided. The work lists are process-wide for the length of one call: stitching is not
// re-entrant.

#include <utility>
#include <vector>

#include "runtime/values/transform.h"

class Body;
class Edge;
class ObjectList;
class TraceOption;
class Vertex;

// Coincident end vertices found while matching, the first body's with the second's. A vertex may
// pair with several, so the pairs are kept together rather than in two lists kept in step.
using StitchVertexPairs = std::vector<std::pair<Vertex *, Vertex *>>;
// Adds the pair unless it is listed already.
void stitch_add_vertex_pair(StitchVertexPairs *pairs, Vertex *a, Vertex *b);

// Level 20: entry and exit of stitch_bodies; 30: every pair found, join and merge.
extern TraceOption trace_stitch;
// The transform that brings the second body into the first body's frame.
extern Transform g_stitch_transform;

// g_stitch_transform set to b's placement followed by the inverse of a's (only one of them when the
// other body has none); null when neither has a placement.
Transform *stitch_relative_transform(Body *b, Body *a);

// 1 when f and g coincide over their whole lengths with both ends meeting (the same vertex or
// within the resolution); every pair of end vertices found within the resolution goes on pairs.
int stitch_edges_match(Edge *f, Edge *g, StitchVertexPairs *pairs);

extern "C" {
// 1 when at least one edge pair was joined or one vertex pair merged, else 0 with b standing
// where it stood. A body null, of another class or placed at a non-number: 0 with nothing changed
// and its argument-check code in stitch_last_error (0 after every call that passed the checks). partial: edges that coincide over part of their lengths are cut so that the
// coinciding pieces become whole edges, which are joined; the new vertices are merged at the end.
int stitch_bodies(Body *a, Body *b, int partial);
// Joins the named pairs (index i of one list with index i of the other); both bodies lose their
// placements with their geometry moved by them. When nothing stitched, b's regions move into a
// and b is lost. 1. Refused with 0 and the code in stitch_last_error, nothing changed, as
// stitch_bodies, and for a null list (2024), lists of different lengths (2027) or a listed object
// that is not an edge (2028 null, 2019).
int stitch_bodies_at_edges(Body *a, Body *b, ObjectList *edges_a, ObjectList *edges_b);
// The argument-check code of the last stitch_bodies or stitch_bodies_at_edges call; 0 when it passed.
int stitch_last_error();
}
