/*
 * Finds where two edges coincide and cuts both so that each shared stretch is a whole edge on
 * either side. stitch_match_partial drives the work: it takes the meetings from an
 * EdgeContainment, adds those at closed edges' vertices, and sorts them along each edge in turn so
 * that consecutive points bound one piece. Each cutting pass writes its edges into the same
 * StitchPiecePoint records, which is how a piece of f finds its counterpart on g. Where no stretch
 * is shared, only coincident end vertices are reported.
 */
#include "operations/stitching/stitch_partial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/curves/curve_def.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "curveint/containment/edge_containment.h"
#include "operations/edges/edge_split.h"
#include "operations/stitching/stitch_bodies.h"
#include "operations/stitching/stitch_join.h"
#include "operations/tidying/topology_containers.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned STITCH_TRACE_STEPS = 30;

void trace(const char *text, const void *a, const void *b) {
  if (trace_stitch.at(STITCH_TRACE_STEPS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "stitch: %s %p %p\n", text, a, b);
}

// Keeps cut_pieces from splitting at an existing vertex; a missing end position simply does not
// match.
bool at_an_end(const Point3 &p, const Edge *edge) {
  const Point3 *s = edge->start_position();
  const Point3 *e = edge->end_position();
  return (s != nullptr && point3_within(p, *s, g_resolution) != 0) ||
         (e != nullptr && point3_within(p, *e, g_resolution) != 0);
}

// The edge's unit-free tangent along the edge at an edge parameter.
Vector3 edge_tangent(const Edge *edge, double edge_param) {
  // With sense 1 the edge runs against its curve: edge parameter 3 is evaluated at curve parameter
  // -3 and the derivative is negated.
  const double sign = edge->sense == 1 ? -1.0 : 1.0;
  Vector3 d;
  edge->curve->definition()->derivative_at(&d, sign * edge_param, 0, 0);
  return Vector3(sign * d.x, sign * d.y, sign * d.z);
}

// Cuts the edge at the ends of its pieces, walking from its end toward its start so that the edge
// itself keeps the part still to be cut; records in slot the edge holding each piece.
void cut_pieces(std::vector<StitchPiecePoint> &points, Edge *edge, Edge *StitchPiecePoint::*slot,
                ObjectList *candidates) {
  // f and g each get their own vertex at a cut, so the vertex goes on the new-vertex list for the
  // later merge; that list must exist here.
  auto cut_at = [&](const Point3 &at) {
    auto *vertex = new Vertex(new PointEntity(at));
    g_stitch_new_vertices->add(vertex);
    return stitch_split_edge(edge, vertex, candidates);
  };
  // With an edge over 0 to 10 and pieces 7 to 9 and 2 to 4, the points come as 9, 7, 4, 2. The
  // cuts split off 9-10, 7-9, 4-7 and 2-4, and edge is left with 0-2. A last point without a mate
  // is passed over.
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    StitchPiecePoint &start = points[i];
    StitchPiecePoint &end = points[i + 1];
    if (!at_an_end(start.position, edge)) cut_at(start.position);
    // Until the second cut, edge itself holds the piece; if the piece reaches edge's start no cut
    // follows and this stays.
    start.*slot = end.*slot = edge;
    if (!at_an_end(end.position, edge)) start.*slot = end.*slot = cut_at(end.position);
  }
}

void sort_along(std::vector<StitchPiecePoint> &points, int which) {
  // Descending edge parameters meet the pieces from the edge's end toward its start.
  std::stable_sort(points.begin(), points.end(), [which](const StitchPiecePoint &x, const StitchPiecePoint &y) {
    // The stable sort leaves equal parameters in their earlier order, which stitch_fix_tie_order
    // then settles.
    return which == 0 ? x.param_a > y.param_a : x.param_b > y.param_b;
  });
}

}  // namespace

Edge *stitch_split_edge(Edge *edge, Vertex *vertex, ObjectList *candidates) {
  Edge *piece = edge_split_at_vertex(edge, vertex);
  trace("split", edge, piece);
  candidates->add(piece);
  // The two rings are stepped together, which pairs each half-edge of edge with its counterpart on
  // piece; the walk stops at a null partner or when either ring closes.
  HalfEdge *from = edge->half_edge;
  HalfEdge *to = piece->half_edge;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (from != nullptr && to != nullptr) {
    walk.step();
    // Sharing is enough here, because stitch_remap_param_curve makes a copy before it changes a
    // shared curve.
    if (to->param_curve == nullptr && from->param_curve != nullptr) to->set_param_curve(from->param_curve);
    from = from->partner;
    to = to->partner;
    if (from == edge->half_edge || to == piece->half_edge) break;
  }
  // A half-edge that is its own partner is put into the null form of being alone.
  for (Edge *cut : {piece, edge})
    if (cut->half_edge != nullptr && cut->half_edge->partner == cut->half_edge) cut->half_edge->set_partner(nullptr);
  return piece;
}

// The vertex of a closed edge can fall inside a shared stretch, where one piece ends and the next
// begins. Two meetings at the same place give each of those pieces its bound.
void stitch_closed_edge_points(EdgeContainment *containment, Edge *tested, Edge *other, int first) {
  if (tested->start_vertex == nullptr || tested->start_vertex != tested->end_vertex || other->curve == nullptr) return;
  const Point3 *at = tested->start_position();
  if (at == nullptr) return;
  const CurveDef *curve = other->curve->definition();
  Point3 foot;
  UnitVector3 tangent;
  Vector3 curvature;
  double t = 0.0;
  curve->project_point(at, &foot, &tangent, &curvature, nullptr, &t);
  if (point3_within(foot, *at, g_resolution) == 0) return;
  // The projection yields a curve parameter; an edge of sense 1 counts the other way.
  if (other->sense == 1) t = -t;
  Interval range;
  other->param_range(&range);
  if (curve->is_periodic() != 0) {
    // Whole periods into the range, so that a meeting across the curve's seam is compared.
    const double period = curve->period();
    // With low 0 and period 6, u = -1 gives floor(-1/6) = -1 and so becomes 5.
    auto into_range = [&](double u) { return u - period * std::floor((u - range.low) / period); };
    t = into_range(t);
    // The listed meetings are shifted in the same way, since the later sorts compare their
    // parameters with t.
    for (CurvePairPoint *p = containment->pair_points; p != nullptr; p = p->next) {
      double &on_other = first != 0 ? p->param_b : p->param_a;
      on_other = into_range(on_other);
    }
  }
  if (t < range.low - g_direction_tolerance || t > range.high + g_direction_tolerance) return;
  // This also stops the second call in stitch_match_partial from repeating a vertex that the first
  // one added.
  for (const CurvePairPoint *p = containment->pair_points; p != nullptr; p = p->next)
    if (point3_within(p->position, *at, g_resolution) != 0) return;
  double s0 = 0.0, s1 = 0.0;
  tested->start_param(&s0);
  tested->end_param(&s1);
  auto point_for = [&](CurvePairPoint *next, double s) {
    return first != 0 ? new CurvePairPoint(next, *at, s, t) : new CurvePairPoint(next, *at, t, s);
  };
  // The inner call puts s0 in the list and the outer one puts s1 before it; both carry the same t
  // and so tie along the other edge.
  containment->pair_points = point_for(point_for(containment->pair_points, s0), s1);
  trace("closed edge meets", tested, other);
}

// Expects the points already sorted in descending order along the chosen edge; both edges need a
// curve for the tangents.
void stitch_fix_tie_order(std::vector<StitchPiecePoint> &points, int which, Edge *f, Edge *g) {
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    StitchPiecePoint &one = points[i];
    StitchPiecePoint &two = points[i + 1];
    const double sorted_gap = which == 0 ? one.param_a - two.param_a : one.param_b - two.param_b;
    if (std::fabs(sorted_gap) >= g_direction_tolerance) continue;
    const bool same_way =
        vec3_dot(edge_tangent(f, one.param_a), edge_tangent(g, one.param_b)) >= STITCH_TIE_SAME_DIRECTION_DOT;
    const double first_other = which == 0 ? one.param_b : one.param_a;
    const double second_other = which == 0 ? two.param_b : two.param_a;
    // Take closed f over 2 to 8 and g over 0 to 6 running the same way, with g's vertex at f = 5.
    // Sorted along f the points are 8, 5, 5, 2, and just above 5 g starts again at 0. So g = 0
    // must come first to pair with 8, and g = 6 pairs with 2; running oppositely, the order is
    // reversed.
    if (same_way ? second_other < first_other : second_other > first_other) std::swap(one, two);
    return;
  }
}

int stitch_match_partial(Edge *f, Edge *g, ObjectList *cand_a, ObjectList *cand_b, ObjectList *matched_a,
                         ObjectList *matched_b, StitchVertexPairs *vertex_pairs) {
  if (f == g) return 0;
  Box3 box_f, box_g;
  if (box3_overlap(edge_box(&box_f, f, nullptr), edge_box(&box_g, g, nullptr)) == 0) return 0;
  // The destructor releases the record on each return and also when an exception leaves the
  // function.
  struct Holder {
    EdgeContainment *record = nullptr;
    ~Holder() { edge_containment_destroy(record); }
  } c;
  // Edges without a curve are not joined; they may still meet at their ends.
  if (f->curve != nullptr && g->curve != nullptr) c.record = new EdgeContainment(f, g, nullptr, nullptr, nullptr);
  EdgeContainment *containment = c.record;
  if (containment != nullptr && trace_stitch.at(STITCH_TRACE_STEPS) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "stitch: partial test %p %p: outside %d kind %d\n", static_cast<void *>(f),
                 static_cast<void *>(g), containment->outside, containment->kind);
    intersection_list_print(containment->pair_points, g_debug_file, "stitch: meetings");
  }

  if (containment == nullptr || containment->outside != 0 || containment->kind == EDGES_MEET) {
    // No coinciding piece: ends that lie together are still vertex pairs (a closed edge's one
    // vertex once).
    Vertex *const f_ends[2] = {f->start_vertex, f->end_vertex != f->start_vertex ? f->end_vertex : nullptr};
    // A closed edge's second entry stays null, which the loop skips.
    Vertex *const g_ends[2] = {g->start_vertex, g->end_vertex != g->start_vertex ? g->end_vertex : nullptr};
    for (Vertex *x : f_ends)
      for (Vertex *y : g_ends) {
        if (x == nullptr || y == nullptr || x->point == nullptr || y->point == nullptr) continue;
        if (point3_within(x->point->position, y->point->position, g_resolution) == 0) continue;
        stitch_add_vertex_pair(vertex_pairs, x, y);
      }
    return 0;
  }

  // Runs before the points are copied out, so that the added meetings take part in both sorts.
  stitch_closed_edge_points(containment, f, g, 1);
  stitch_closed_edge_points(containment, g, f, 0);
  std::vector<StitchPiecePoint> points;
  for (const CurvePairPoint *p = containment->pair_points; p != nullptr; p = p->next)
    points.push_back(StitchPiecePoint{p->position, p->param_a, p->param_b, nullptr, nullptr});
  trace("pieces", f, g);

  sort_along(points, 0);
  stitch_fix_tie_order(points, 0, f, g);
  cut_pieces(points, f, &StitchPiecePoint::edge_a, cand_a);
  // Sorting again moves whole records, so each point keeps the edge_a found in the first pass
  // while g is being cut.
  sort_along(points, 1);
  stitch_fix_tie_order(points, 1, f, g);
  cut_pieces(points, g, &StitchPiecePoint::edge_b, cand_b);

  int matched_f = 0;
  // Consecutive points still bound one piece, now in g's order, so the first of each two names
  // both edges.
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    Edge *piece_a = points[i].edge_a;
    Edge *piece_b = points[i].edge_b;
    if (piece_a == nullptr || piece_b == nullptr) continue;
    trace("piece pair", piece_a, piece_b);
    matched_a->add(piece_a);
    matched_b->add(piece_b);
    // A matched piece must not be tried again as a candidate; this covers f and g themselves when
    // they hold a piece.
    cand_a->remove(piece_a);
    cand_b->remove(piece_b);
    // The cuts leave f with the part nearest its start, so f is matched only when a piece reaches
    // that far.
    if (piece_a == f) matched_f = 1;
  }
  return matched_f;
}
