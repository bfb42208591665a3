#include "sweep/sweep_build_faces.h"

#include <cmath>
#include <deque>
#include <memory>
#include <unordered_set>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/building/edge_from_geometry.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "sweep/sweep_queries.h"

namespace {

void lose_unused(ModelObject *entity) {
  if (entity != nullptr) entity->lose();
}

double gap(const Vertex *a, const Vertex *b) { return point_distance(a->point->position, b->point->position); }

// A closed edge at one vertex: a long enough spline, or a curve of another kind (an ellipse) whose
// ends meet.
bool is_ring_edge(const HalfEdge *first, const HalfEdge *second, const CurveEntity *curve) {
  const CurveDef *def = curve != nullptr ? curve->definition() : nullptr;
  if (def == nullptr || first->end_vertex() != second->start_vertex()) return false;
  if (def->kind() == CURVE_SPLINE) {
    Interval range;
    def->param_range(&range, nullptr);
    return range.length() >= g_resolution;
  }
  return def->kind() != CURVE_LINE && gap(first->start_vertex(), second->end_vertex()) < g_resolution;
}

// The curve's stretch from the first point to the second as a new entity in place of curve; the
// curve itself where its kind does not split.
CurveEntity *trimmed(CurveEntity *curve, const Point3 &from, const Point3 &to) {
  const CurveDef *def = curve->definition();
  const double t1 = def->param_of_point(&from, nullptr);
  double t2 = def->param_of_point(&to, nullptr);
  if (def->is_closed() != 0 && t2 <= t1 + g_direction_tolerance) {
    Interval range;
    def->param_range(&range, nullptr);
    t2 = def->is_periodic() != 0 ? t2 + def->period() : range.high;
  }
  std::unique_ptr<CurveDef> after(def->clone());
  std::unique_ptr<CurveDef> before(after->split_at(t1, &from));
  if (before == nullptr) return curve;
  std::unique_ptr<CurveDef> piece(after->split_at(t2, &to));
  if (piece == nullptr) return curve;
  CurveEntity *entity = curve_def_make_entity(piece.get());
  lose_unused(curve);
  return entity;
}

}  // namespace

HalfEdge *sweep_build_faces(HalfEdge *first, HalfEdge *second, CurveEntity *curve, SurfaceEntity *surface,
                            ParamCurveEntity *forward, ParamCurveEntity *backward) {
  if (first->loop() == nullptr || second->loop() == nullptr) raise_error(MSG_JOIN_HALF_EDGE_NOT_IN_LOOP);
  Vertex *from = first->end_vertex();
  Vertex *to = second->start_vertex();
  const bool ring = is_ring_edge(first, second, curve);
  const bool coincident = !ring && (from == to || gap(from, to) < g_resolution);
  lose_unused(backward);
  if (coincident) {
    lose_unused(curve);
    lose_unused(forward);
    if (from == to) {
      // No edge and no vertex to merge: the sweeps ask this only where second already follows.
      if (first->next != second) raise_error(MSG_JOIN_SAME_HALF_EDGE);
      return first;
    }
    return join_half_edges(first, second, nullptr, surface, nullptr, nullptr, 0);
  }
  if (curve != nullptr && !ring) curve = trimmed(curve, from->point->position, to->point->position);
  const SurfaceDef *surface_def = surface != nullptr ? surface->definition() : nullptr;
  if (forward != nullptr && (surface_def == nullptr || surface_def->needs_param_curves() == 0)) {
    lose_unused(forward);
    forward = nullptr;
  }
  return join_half_edges(first, second, curve, surface, forward, nullptr, 0);
}

namespace {

// The half-edge next to half_edge about vertex: the one before it when it starts there.
HalfEdge *neighbour_at(const HalfEdge *half_edge, const Vertex *vertex) {
  return half_edge->start_vertex() == vertex ? half_edge->previous : half_edge->next;
}

}  // namespace

void vertex_repair_edge_list(Vertex *vertex, HalfEdge *half_edge) {
  HalfEdge *neighbour = neighbour_at(half_edge, vertex);
  Edge *e1 = half_edge->edge;
  Edge *e2 = neighbour != nullptr ? neighbour->edge : nullptr;
  // Every edge reached from the listed ones through the fans about the vertex, not passing the
  // two half-edges that moved.
  std::unordered_set<const Edge *> reached;
  std::deque<Edge *> queue;
  for (int i = 0; i < vertex->edge_count(); ++i) {
    if (reached.insert(vertex->edge(i)).second) queue.push_back(vertex->edge(i));
  }
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  while (!queue.empty() && !((e1 == nullptr || reached.count(e1) != 0) && (e2 == nullptr || reached.count(e2) != 0))) {
    Edge *edge = queue.front();
    queue.pop_front();
    HalfEdge *member = edge->half_edge;
    do {
      walk.step();
      if (member != half_edge && member != neighbour) {
        HalfEdge *next = neighbour_at(member, vertex);
        if (next != nullptr && next->edge != nullptr && reached.insert(next->edge).second) queue.push_back(next->edge);
      }
      member = member->partner;
    } while (member != nullptr && member != edge->half_edge);
  }
  for (Edge *edge : {e1, e2}) {
    if (edge != nullptr && reached.count(edge) == 0 && vertex->has_edge(edge) == 0) vertex->add_edge(edge);
  }
}
