#pragma once
// The matching of intersection points found more than once (from the two faces that share an
// edge, at the ends of two curves, at a vertex shared by several edges) so that each point gets
// one wire vertex and the wire edges leaving it are shared.
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/vector_types.h"

class CurveCurveHit;
class CurveSurfaceHit;
class Face;
class Vertex;
struct PointPairNode;

// The hit records of a curve end point, one for each body (index 0 for A, 1 for B), standing for
// the point where no edge of that body passes; kept on the point record that owns it.
class PointHitPair final : public EndPointAttachment {
 public:
  explicit PointHitPair(const Point3 *p);
  // Clears the records from the wire vertices that name them, then frees them.
  ~PointHitPair() override;
  PointHitPair(const PointHitPair &) = delete;
  PointHitPair &operator=(const PointHitPair &) = delete;

  CurveCurveHit *hits[2];
};

// The point's hit pair, made on first need.
PointHitPair *point_hit_pair_of(IntersectionEndPoint *point);

// Sets the matched record (aux) of each hit given: ha a hit on face fa of A, hb one on face fb of
// B. A record at a model vertex is replaced by the vertex's own hit against the other face; two
// records on model edges that match a known pair take the pair's records.
void bi_match_points(CurveSurfaceHit *ha, const Face *fa, CurveSurfaceHit *hb, const Face *fb);
// Shares the result edges of two records that lie on model edges (ra of A, rb of B) with an
// earlier pair at the same edge parameters.
void bi_match_points_2(CurveCurveHit *ra, CurveCurveHit *rb);
// The wire vertex of the point of the matched records of ha and hb (either may be null), made
// with its vertex attribute when the records have none yet. 4022 when neither has a record.
Vertex *bi_vertex_at_point(CurveSurfaceHit *ha, CurveSurfaceHit *hb);

// The list operations: a new pair at the head, and the first pair that stands for the same point
// (same model vertex, else same edge, and on B within g_resolution when neither lies at a model
// vertex); the second list's pairs lie at the same edges and edge parameters.
void bi_point_pair_add(CurveCurveHit *ra, CurveCurveHit *rb);
PointPairNode *bi_point_pair_find(const CurveCurveHit *ra, const CurveCurveHit *rb);
void bi_point_pair_add_2(CurveCurveHit *ra, CurveCurveHit *rb);
PointPairNode *bi_point_pair_find_2(const CurveCurveHit *ra, const CurveCurveHit *rb);
