#pragma once
// Corrections of the intersection wire body while face pairs are worked one after another: a curve
// end falling inside a stretch where a model edge lies on the other body's face gets a hit of its
// own on that edge (splitting the wire edge that already covers the stretch), and a connected piece
// of wire found to lie where the other face is outside is removed again.
struct Box3;
class CurveCurveHit;
class Edge;
class IntersectionPointAttribute;
struct Transform;
class Vertex;
struct IntersectionEndPoint;
struct SurfaceIntersection;

// t moved by whole periods, in one step, so that it is not above high and not below low (when
// the interval is at least a period wide; else the upper bound wins).
double bi_param_into_range(double t, double low, double high, double period);

// For every distinct end point of the curves that lies inside a coincident stretch of model_edge
// (hits with relations 5 or 6), inserts a hit on the edge at it unless one is there within the
// parameter tolerance. side: 0 when model_edge belongs to body A, 1 for body B; t places the edge
// in the wire body's frame (null: identity). hits may be null. 4018 when the hit list ends before
// a curve end inside the edge's range.
void bi_bound_curves(Edge *model_edge, IntersectionPointAttribute *hits, const Transform *t, int side,
                     SurfaceIntersection *curves, const Box3 *box);

// inserted was put behind before on a model edge at end_point; the wire edge that before starts
// is split there (or the wire vertex already at the point is shared), so that a curve ending at
// the point can join the wire.
void bi_split_result_edge(CurveCurveHit *before, CurveCurveHit *inserted, int side, IntersectionEndPoint *end_point);

// Records on each given hit record whether the other face is outside (1) or inside (2) at its
// point; 4018 when a record would change between the two. When a record that already has a wire
// vertex is found outside, the piece of wire at that vertex is removed.
void bi_mark_hit_states(CurveCurveHit *ra, int state_a, CurveCurveHit *rb, int state_b);

// Loses the connected piece of wire at v with its vertices, marking the hits of its vertices
// outside on the sides whose state is 1. 4011 when the piece touches a model edge of the body on
// whose outside it was found, 4018 when a vertex was found inside, 4020 when a second vertex of the
// piece was already marked outside.
void bi_remove_inner_piece(Vertex *v, int state_a, int state_b);
