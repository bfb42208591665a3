#pragma once
// Cutting one intersection curve by the boundaries of both faces of a pair: the two hit lists are
// prepared (periodic curves closed, pieces cut at the curve's split parameters), the inside or
// outside code of every stretch between hits is completed, and each piece goes to the merge that
// makes the wire edges.
struct Box3;
class CurveSurfaceHit;
class Face;
struct Transform;
struct BoundarySide;
struct SurfaceIntersection;

// Takes over both lists (their nodes are freed by the merge). box is the pair's box; ta and tb
// place the faces in the wire body's frame (null: identity).
void bi_cut_curve_by_faces(Face *a, const Transform *ta, Face *b, const Transform *tb, const Box3 *box,
                           SurfaceIntersection *curve, CurveSurfaceHit *hits_a, CurveSurfaceHit *hits_b);

// Completes the codes of one piece and leaves each side's starting code in its BoundarySide.
void bi_fill_hit_codes(BoundarySide *side_a, CurveSurfaceHit *hits_a, BoundarySide *side_b, CurveSurfaceHit *hits_b,
                       SurfaceIntersection *curve);

// The code of side's face (0 for A, 1 for B) on the stretch between two hits (either may be null)
// from the states of the other side's hits inside it: 0 inside, 2 outside, 3 undecided.
int bi_code_between_hits(int side, CurveSurfaceHit *before, CurveSurfaceHit *after, CurveSurfaceHit *other_side_hits,
                         Face *a, Face *b, SurfaceIntersection *curve);
