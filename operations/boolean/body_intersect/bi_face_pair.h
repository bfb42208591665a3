#pragma once
// The intersection of one pair of faces, a face of body A and a face of body B whose boxes
// overlap: the curves where their surfaces meet are bounded by both faces' boundaries and cut
// into the edges of the intersection wire body. Faces on one surface are recorded as a
// coincident pair instead, and only their edges that bound nothing else are intersected, as
// curves in their own right. After all pairs, the wire edges along both faces of a coincident
// pair take the pair's code.
class Edge;
class Face;
class HalfEdge;
class IntersectionCurveAttribute;
class SurfaceDef;
struct Box3;
struct CurveSurfaceHitHolder;
struct SurfaceIntersection;
struct Transform;

// The work for one pair, the faces placed by ta and tb in the wire body's frame (null: identity);
// box is the intersection of the two face boxes. Warning 4012 and nothing done when a face has
// no surface.
void bi_intersect_faces(Face *a, Transform *ta, Face *b, Transform *tb, Box3 *box);

// The first intersection curve attribute of face whose partner is partner, or null.
IntersectionCurveAttribute *face_pair_curve_attribute(Face *face, Face *partner);

// he belongs to face a (side 0) or b (side 1), and its edge lies in the surface both faces share;
// the stretch of the edge between its first and last hit against the other face is bounded by
// that face's boundary through the edge's wall surface and cut into wire edges. opposite is 1
// unless the faces lie on the surface with the same orientation. surf_a and surf_b are the
// faces' surfaces placed by ta and tb.
void bi_edge_against_face(HalfEdge *he, SurfaceDef *surf_a, Face *a, Transform *ta, SurfaceDef *surf_b, Face *b,
                          Transform *tb, int side, int opposite, Box3 *box);

// Files into slots (one holder per curve, in the curves' order) the points where the curves
// cross face's boundary (face placed by t, side 0 for A, 1 for B), then a hit at every curve end
// inside box that no crossing stands for.
void bi_bound_pair_curves(Face *face, Transform *t, Face *partner, SurfaceIntersection *curves,
                          CurveSurfaceHitHolder *slots, int side, Box3 *box);

// For a coincident pair (mode 3 opposite, 4 same orientation): every wire edge started by a hit
// on the edges of a or b takes the pair's code on its half-edges along both faces.
void bi_transfer_edge_hits(Face *a, Face *b, Transform *t, int mode);
// The half-edges of the wire edge along a and along b (placed by t and by nothing) get code mode
// and become each other's partners; 42 when a code on a face of no coincident pair would change.
void bi_transfer_pair_codes(Edge *wire_edge, Face *a, Face *b, Transform *t, int mode);
