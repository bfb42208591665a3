/*
 * Decides when points found separately are one point and gives that point a single vertex on the
 * wire. bi_match_points picks one record per body, swaps both for those of an equal listed pair,
 * and leaves them in aux; bi_vertex_at_point reads aux, so it has to be set first. The vertex is
 * kept in the records' result_vertex, where later hits that share a record find it.
 * bi_match_points_2 uses a second list to share links instead. Both lists hang from g_bi_run and
 * hold plain pointers, so a listed record has to stay alive as long as its list is searched.
 */
#include "operations/boolean/body_intersect/bi_point_match.h"

#include <cmath>
#include <new>

#include "geometry/curves/curve_def.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/boolean/body_intersect/bi_constants.h"
#include "operations/boolean/body_intersect/bi_edge_hits.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned TRACE_VERTICES = 30;

double distance(const Point3 &p, const Point3 &q) {
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

// The record that stands for a side of the hit: the one before it, else the one after; at a model
// vertex the vertex's own hit against the other face, so that every edge there leads to it.
CurveCurveHit *representative(const CurveSurfaceHit *hit, const Face *other_face) {
  if (hit == nullptr) return nullptr;
  CurveCurveHit *record = hit->side_a.hit != nullptr ? hit->side_a.hit : hit->side_b.hit;
  if (record != nullptr && record->vertex != nullptr) {
    IntersectionPointAttribute *at_vertex = vertex_hits_attribute(record->vertex, other_face);
    // Without such an attribute, or with an empty hit list in it, the edge's own record stands.
    if (at_vertex != nullptr && at_vertex->hits != nullptr) record = at_vertex->hits;
  }
  return record;
}

// The vertices must agree first, null included, and only without a vertex do the edges decide. Two
// records at one vertex thus match even from different edges, while a record inside an edge does
// not match one at that edge's end vertex.
bool same_place(const CurveCurveHit *listed, const CurveCurveHit *record) {
  if (listed->vertex != record->vertex) return false;
  return record->vertex != nullptr || listed->edge == record->edge;
}

// The parameter tolerance on the record's edge at its parameter.
double edge_param_tolerance(const CurveCurveHit *record) {
  const Edge *edge = static_cast<const Edge *>(record->edge);
  if (edge == nullptr || edge->curve == nullptr || edge->curve->definition() == nullptr) return g_resolution;
  // The record's parameter follows the edge, and an edge with its sense set runs against its
  // curve: 2.5 on such an edge is -2.5 on the curve, which is where the speed is wanted.
  const double t = edge->sense != 0 ? -record->point->parameter : record->point->parameter;
  const double speed = edge->curve->definition()->speed_at(t, 0, 0);
  // At speed 4 the tolerance is a quarter of g_resolution; where the speed vanishes the length
  // tolerance is used as it is, which avoids a division by zero.
  return speed > 0.0 ? g_resolution / speed : g_resolution;
}

// The tolerance is measured at record, not at the listed one. Both must lie on the same edge for
// the parameters to be comparable, which bi_point_pair_find_2 checks first.
bool params_agree(const CurveCurveHit *listed, const CurveCurveHit *record) {
  return std::fabs(listed->point->parameter - record->point->parameter) <= edge_param_tolerance(record);
}

// The vertex attribute's side for a record: its model vertex, else its edge with its parameter.
struct VertexSide {
  ModelObject *object = nullptr;
  // Keeps this value on a side that lies at a model vertex or names no object, where no edge
  // parameter applies.
  double param = k_bi_vertex_param;
};

VertexSide side_of(const CurveCurveHit *record) {
  VertexSide side;
  if (record == nullptr) return side;
  // The vertex wins when a record has both, so its edge and parameter are then left out of the
  // attribute.
  if (record->vertex != nullptr) {
    side.object = record->vertex;
  } else if (record->edge != nullptr) {
    side.object = record->edge;
    side.param = record->point->parameter;
  }
  return side;
}

// The record goes into its slot before its point is made, so that an undo finds it.
void make_end_record(CurveCurveHit **slot, const Point3 &at) {
  *slot = CurveCurveHit::new_hit(nullptr, nullptr, nullptr);
  (*slot)->point = new IntersectionPoint(nullptr, at, k_bi_hit_pair_param, CS_UNDECIDED, CS_UNDECIDED);
}

// Null is accepted because the constructor's undo also passes slots that were not filled yet.
void free_record(CurveCurveHit *record) {
  if (record == nullptr) return;
  record->release();
  CurveCurveHit::free_hit(record);
}

}  // namespace

PointHitPair::PointHitPair(const Point3 *p) : hits{nullptr, nullptr} {
  // A failed allocation raises: a record made before it must not be stranded.
  struct Undo {
    PointHitPair *pair;
    bool done = false;
    // A constructor that throws does not get its object's destructor run, so this local does the
    // work: if the second record fails, the first is freed here and both slots are null again.
    ~Undo() {
      if (done) return;
      for (CurveCurveHit *&record : pair->hits) {
        free_record(record);
        record = nullptr;
      }
    }
  } undo{this};
  make_end_record(&hits[0], *p);
  make_end_record(&hits[1], *p);
  undo.done = true;
}

PointHitPair::~PointHitPair() {
  for (int i = 0; i < 2; ++i) {
    CurveCurveHit *record = hits[i];
    if (record == nullptr) continue;
    IntersectionVertexAttribute *at_vertex =
        record->result_vertex != nullptr ? bi_vertex_attribute(record->result_vertex) : nullptr;
    // The attribute would otherwise keep a pointer to a freed record. Comparing with record leaves
    // a side alone that names some other hit.
    if (at_vertex != nullptr) {
      // The attribute's second side is body A (record 0), its first body B (record 1).
      if (i == 0 && at_vertex->side_b.hit == record) at_vertex->clear_hit_b();
      if (i == 1 && at_vertex->side_a.hit == record) at_vertex->clear_hit_a();
    }
    free_record(record);
  }
}

PointHitPair *point_hit_pair_of(IntersectionEndPoint *point) {
  if (point->attachment == nullptr) {
    // A point without its records would lose the match of every curve ending there.
    point->attachment = new (std::nothrow) PointHitPair(&point->position);
    if (point->attachment == nullptr) raise_error(MSG_POOL_NO_MEMORY);
  }
  // The cast is unchecked, so nothing but a PointHitPair may be attached to a point that comes
  // here.
  return static_cast<PointHitPair *>(point->attachment);
}

void bi_match_points(CurveSurfaceHit *ha, const Face *fa, CurveSurfaceHit *hb, const Face *fb) {
  // The faces go in crosswise: a hit on A's face is looked up at its vertex against B's face, and
  // the other way round.
  CurveCurveHit *ra = representative(ha, fb);
  CurveCurveHit *rb = representative(hb, fa);
  // If either side has no model edge, both records are kept as they are and the list is neither
  // searched nor extended.
  if (ra != nullptr && rb != nullptr && ra->edge != nullptr && rb->edge != nullptr) {
    if (const PointPairNode *pair = bi_point_pair_find(ra, rb); pair != nullptr) {
      // The listed records bring their result_vertex along, so the vertex made for the first
      // finding is found again for this one.
      ra = pair->hit_a;
      rb = pair->hit_b;
    } else {
      bi_point_pair_add(ra, rb);
    }
  }
  if (ha != nullptr) ha->aux = ra;
  if (hb != nullptr) hb->aux = rb;
}

void bi_point_pair_add(CurveCurveHit *ra, CurveCurveHit *rb) {
  g_bi_run.point_pairs = bi_point_pair_node(g_bi_run.point_pairs, ra, rb);
}

PointPairNode *bi_point_pair_find(const CurveCurveHit *ra, const CurveCurveHit *rb) {
  for (PointPairNode *node = g_bi_run.point_pairs; node != nullptr; node = node->next) {
    if (!same_place(node->hit_a, ra) || !same_place(node->hit_b, rb)) continue;
    // The same two edges can yield more than one point, so away from vertices the place on B has
    // to agree too: two points further apart than g_resolution stay separate.
    if (ra->vertex == nullptr && rb->vertex == nullptr &&
        distance(node->hit_b->point->position, rb->point->position) > g_resolution)
      continue;
    return node;
  }
  return nullptr;
}

void bi_match_points_2(CurveCurveHit *ra, CurveCurveHit *rb) {
  PointPairNode *pair = bi_point_pair_find_2(ra, rb);
  if (pair == nullptr) {
    bi_point_pair_add_2(ra, rb);
    return;
  }
  // Rows are the bodies, A then B; columns are the given record and the listed one.
  CurveCurveHit *records[2][2] = {{ra, pair->hit_a}, {rb, pair->hit_b}};
  for (auto &side : records) {
    CurveCurveHit *given = side[0], *listed = side[1];
    // Whichever record has no link takes the other's together with its flag. If both already have
    // one, neither is changed.
    if (given->link == nullptr) {
      given->link = listed->link;
      given->link_flag = listed->link_flag;
    } else if (listed->link == nullptr) {
      // A matched pair is not added to the list, so the listed record must carry the link for
      // later records at this point to find it.
      listed->link = given->link;
      listed->link_flag = given->link_flag;
    }
  }
}

void bi_point_pair_add_2(CurveCurveHit *ra, CurveCurveHit *rb) {
  g_bi_run.point_pairs_2 = bi_point_pair_node(g_bi_run.point_pairs_2, ra, rb);
}

PointPairNode *bi_point_pair_find_2(const CurveCurveHit *ra, const CurveCurveHit *rb) {
  for (PointPairNode *node = g_bi_run.point_pairs_2; node != nullptr; node = node->next) {
    if (node->hit_a->edge != ra->edge || node->hit_b->edge != rb->edge) continue;
    if (params_agree(node->hit_a, ra) && params_agree(node->hit_b, rb)) return node;
  }
  return nullptr;
}

Vertex *bi_vertex_at_point(CurveSurfaceHit *ha, CurveSurfaceHit *hb) {
  CurveCurveHit *pa = ha != nullptr ? ha->aux : nullptr;
  CurveCurveHit *pb = hb != nullptr ? hb->aux : nullptr;
  if (pa == nullptr && pb == nullptr) raise_error(MSG_BOOL_VERTEX_WITHOUT_MATCH);
  // A's vertex is taken first and B's only when A has none, so one known record is enough to avoid
  // a second vertex.
  Vertex *vertex = pa != nullptr && pa->result_vertex != nullptr ? pa->result_vertex
                   : pb != nullptr                              ? pb->result_vertex
                                                                : nullptr;
  const bool found = vertex != nullptr;
  if (!found) {
    const Point3 &at = pa != nullptr ? pa->point->position : pb->point->position;
    vertex = new Vertex(new PointEntity(at));
    const VertexSide side_b = side_of(pb), side_a = side_of(pa);
    // B's side goes first and A's second; ~PointHitPair relies on this order when it clears its
    // records.
    new IntersectionVertexAttribute(vertex, side_b.object, side_b.param, pb, side_a.object, side_a.param, pa);
  }
  // Both records are set even for a found vertex, so that it can be reached from either body
  // afterwards. If B's record named a different one, A's replaces it.
  if (pb != nullptr) pb->result_vertex = vertex;
  if (pa != nullptr) pa->result_vertex = vertex;
  if (trace_body_intersect.at(TRACE_VERTICES) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "bi vertex %s at ", found ? "found" : "made");
    point3_debug_print((pa != nullptr ? pa : pb)->point->position, g_debug_file);
    std::fputc('\n', g_debug_file);
  }
  return vertex;
}
