#pragma once
// Wire edges from the merged boundary hits of one piece of intersection curve: the two faces' hit
// lists are walked together in curve-parameter order and every stretch that lies outside neither
// face becomes an edge of the intersection wire body, with a ring of half-edges for each body, the
// codes of those half-edges and its place in a wire. A stretch found again from another face pair
// only sets codes on the edge already made.
class CurveCurveHit;
class CurveDef;
class CurveSurfaceHit;
class Edge;
class Face;
class HalfEdge;
class IntersectionPointAttribute;
class ModelObject;
class ParamCurveDef;
struct Transform;
struct SurfaceIntersection;

// One face's view of the curve while the hit lists are walked. Made by the curve cutting, updated
// by the merge.
struct BoundarySide {
  Face *face = nullptr;
  const Transform *transform = nullptr;
  int side = 0;  // 1 for face A, 2 for face B
  int code = 3;  // a CurveSurfaceHitRelation: the stretch being walked
  int flag = 0;  // 1: the code was set by a rule
  HalfEdge *half_edge = nullptr;  // the model half-edge followed while code is 1
  int which = 0;                  // the which word of the hit the half-edge came from
  Edge *edge = nullptr;           // half_edge's edge
  int sense = 0;                  // 1: the curve runs against edge
  CurveDef *edge_curve = nullptr;  // owned: edge's curve in the side's frame, made on need
  CurveSurfaceHit *previous = nullptr;
  CurveSurfaceHit *current = nullptr;
};

// Returns every node of a hit list to its pool.
void curve_surface_hit_list_free(CurveSurfaceHit *list);

// Holds a hit list so that an error unwinding through its holder strands no node.
struct HitListOwner {
  explicit HitListOwner(CurveSurfaceHit *list) : head(list) {}
  HitListOwner(const HitListOwner &) = delete;
  HitListOwner &operator=(const HitListOwner &) = delete;
  ~HitListOwner() { curve_surface_hit_list_free(head); }
  // Hands the list on; the holder keeps nothing.
  CurveSurfaceHit *release() {
    CurveSurfaceHit *list = head;
    head = nullptr;
    return list;
  }
  CurveSurfaceHit *head;
};

// Deletes the side's kept edge curve.
void boundary_side_drop_curve(BoundarySide *side);

// Consumes both lists (every node is returned to its pool) and makes the wire edges of the piece
// in the wire body under construction. 4002 when a hit does not continue its side's code, or a
// side along a model edge has no edge curve to follow.
void bi_merge_hit_lists(Face *a, const Transform *ta, BoundarySide *sa, Face *b, const Transform *tb,
                        BoundarySide *sb, SurfaceIntersection *c, CurveSurfaceHit *hits_a, CurveSurfaceHit *hits_b);

// The half-edge code for one of the intersection's left or right codes against the other face.
int bi_side_code(int code, int kind, const Face *other);

// A hit for a side that runs along a model edge, at the point of the other side's hit: the edge's
// hit record there (made and inserted when none lies within the tolerance). 4029 when the point
// lies beyond the edge's ends.
CurveSurfaceHit *bi_make_side_hit(BoundarySide *side, CurveSurfaceHit *other_hit, Face *other_face);
// Puts r into the attribute's hit list in parameter order.
void bi_insert_hit_by_param(CurveCurveHit *r, IntersectionPointAttribute *attribute);

// Two half-edges on the wire edge for the inside of face, one of each sense, with their pair
// attributes and parameter curves (own copies of pcurve, or else references to parameter curve
// pcurve_index of the wire edge's curve; none with neither). Returns the sense-0 half-edge.
HalfEdge *bi_make_face_half_edges(Edge *wire_edge, Face *face, int left, int right, const ParamCurveDef *pcurve,
                                  int pcurve_index, ModelObject *attachment_left, ModelObject *attachment_right);
// One half-edge on the wire edge per half-edge of model_edge's ring (sense inverted with flip),
// plus a filler of the lacking sense when one sense is missing. Returns the first.
HalfEdge *bi_make_edge_half_edges(Edge *wire_edge, Face *face, int left, int right, Edge *model_edge, int flip);

// Codes of the ring's half-edges on face: l or r as flip and sense say; a code already set that
// disagrees is decided by the side test against other.
void bi_set_ring_codes(HalfEdge *ring, const Transform *t, Face *face, int left, int right, int flip, HalfEdge *other,
                       const Transform *other_t);
void bi_resolve_ring_codes(HalfEdge *ring, const Transform *t, HalfEdge *other, const Transform *other_t);
void bi_mark_selected_half_edge(HalfEdge *ring, const Transform *t, HalfEdge *other, const Transform *other_t);
void bi_mark_opposed_rings(HalfEdge *ring, const Transform *t, HalfEdge *other);

// How the faces around a model edge lie: 0 ordinary, 1 back to back (or one double-sided face),
// 2 a lone single-sided face.
int bi_ring_tangency(Edge *model_edge);

// Links new_he, which starts where existing's edge meets it, and its opposite partner into the
// chains of existing's ring. 4001 when a ring lacks a half-edge of the opposite sense.
void bi_link_wire_ends(HalfEdge *new_he, HalfEdge *existing);
// A closed one-edge wire: the first half-edge of each sense becomes its own previous and next.
void bi_close_ring_self(HalfEdge *ring);
