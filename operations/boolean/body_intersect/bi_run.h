#pragma once
// The state of one body intersection run, shared by its stages: the coincident face pairs, the
// two lists of matched point pairs, the placement of the first body (A) in the second's (B)
// frame and the intersection wire body under construction. One run at a time: the stages are
// not re-entrant. The lists' nodes come from pools of their own, so a failed allocation raises
// rather than dropping a pair.
//
// The CurveCurveHit fields as the run uses them: edge is the model edge whose intersection gave
// the hit (null for a curve end's record), vertex the model vertex when the hit lies at an end of
// that edge, face the Body of the edge, relation the hit's state (0 unset; 1 the point lies where
// a face of the other body is outside; 2 inside it or on one of its edges), result_vertex the wire
// vertex made at the point, link the wire edge that starts at the hit and link_flag its flag.
#include "runtime/values/transform.h"

class Body;
class CurveCurveHit;
class Face;
class IntersectionVertexAttribute;
class ModelObject;
class PairAttribute;
class RingAttribute;
class TraceOption;

// The run's trace: 20 the face pairs, 30 lists, hits and vertices, 35 the wire body graph.
extern TraceOption trace_body_intersect;

// The coincidence modes of a face pair (and the codes of its half-edges).
constexpr int BI_COINCIDENT_OPPOSITE = 3;
constexpr int BI_COINCIDENT_SAME = 4;

// Two faces that lie on one surface: mode BI_COINCIDENT_SAME with the same orientation,
// BI_COINCIDENT_OPPOSITE with opposite ones.
struct FacePairNode {
  FacePairNode *next;
  Face *face_a;
  Face *face_b;
  int mode;
};

// Two hit records, one on each body, that stand for the same intersection point. The records
// belong to the hit attributes and point records; a node owns nothing.
struct PointPairNode {
  PointPairNode *next;
  CurveCurveHit *hit_a;
  CurveCurveHit *hit_b;
};

struct BodyIntersectRun {
  FacePairNode *face_pairs = nullptr;      // newest first
  PointPairNode *point_pairs = nullptr;    // the pairs of the point matching, newest first
  PointPairNode *point_pairs_2 = nullptr;  // the pairs that share wire edges, newest first
  Transform relative_transform;            // A's frame into B's; the identity at load
  Body *result_body = nullptr;             // the wire body being built; owned by the caller
};

extern BodyIntersectRun g_bi_run;

// A new node {a, b, mode} at the head of the face-pair list.
void bi_face_pair_push(Face *a, Face *b, int mode);
// Frees every node of the face-pair list.
void bi_face_pairs_clear();
// Frees every node of both point-pair lists.
void bi_point_pairs_clear();
// A node from the point-pair pool, the fields given; the caller links it.
PointPairNode *bi_point_pair_node(PointPairNode *next, CurveCurveHit *a, CurveCurveHit *b);

// Holds the run's lists for the extent of one run: empties them when made and again when
// destroyed, so that an error unwinding through the run frees them too. The result body pointer
// is cleared on both occasions; the wire body itself is the caller's.
class BodyIntersectRunScope {
 public:
  BodyIntersectRunScope();
  ~BodyIntersectRunScope();
  BodyIntersectRunScope(const BodyIntersectRunScope &) = delete;
  BodyIntersectRunScope &operator=(const BodyIntersectRunScope &) = delete;
};

// The run's attributes on a wire object, or null: the pair attribute of a wire half-edge, the
// ring attribute of a wire edge and the vertex attribute of a wire vertex (its first side is
// body B, its second body A).
PairAttribute *bi_pair_attribute(const ModelObject *object);
RingAttribute *bi_ring_attribute(const ModelObject *object);
IntersectionVertexAttribute *bi_vertex_attribute(const ModelObject *object);
