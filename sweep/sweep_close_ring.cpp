/*
 * Turns a body swept along a closed path into a ring by taking out its caps and stitching the two
 * rims together. Detaching the cap loops leaves the side half-edges of one rim in
 * g_sweep_end_joins and those of the other in g_sweep_start_joins, and sweep_close_ring then pairs
 * them by their end points. Half-edges in g_sweep_lone_half_edges, or in both join lists, are not
 * joined. These lists are shared state: both detachments must come before the join, which empties
 * them.
 */
#include "sweep/sweep_close_ring.h"

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/stitching/stitch_join.h"
#include "operations/edges/vertex_edges.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "sweep/sweep_build_faces.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_state.h"

namespace {

bool listed(ObjectList *list, const HalfEdge *half_edge) {
  return list != nullptr && list->index_of(const_cast<HalfEdge *>(half_edge)) >= 0;
}

}  // namespace

HalfEdge *sweep_leave_partner_ring(HalfEdge *half_edge) {
  Edge *edge = half_edge->edge;
  HalfEdge *successor = half_edge->partner;
  HalfEdge *before = successor;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  while (before->partner != half_edge) {
    walk.step();
    before = before->partner;
  }
  // With partners A, B, C in a ring, taking out A links C to B. With just two, the one left gets a
  // null partner, not itself. The departing half-edge keeps its own edge and partner links for the
  // caller to clear.
  before->set_partner(half_edge->partner == before ? nullptr : half_edge->partner);
  if (edge->half_edge == half_edge) edge->set_half_edge(successor);
  return successor;
}

namespace {

// The vertex no longer meets the dropped edges: another edge that meets there takes the place of
// its single edge, a list loses them.
void drop_edges_at(Vertex *vertex, const std::vector<Edge *> &dropped) {
  if (vertex == nullptr) return;
  if (vertex->edge_count() > 1) {
    for (Edge *edge : dropped)
      if (vertex->has_edge(edge) != 0) vertex->remove_edge(edge);
    return;
  }
  // A vertex with one recorded edge changes just when that edge is dropped. It then takes the
  // first meeting edge that is not dropped, or null when none is left.
  Edge *single = vertex->edge(0);
  bool was_dropped = false;
  for (Edge *edge : dropped) was_dropped = was_dropped || edge == single;
  if (!was_dropped) return;
  ObjectList meeting;
  vertex_edges(vertex, &meeting);
  Edge *replacement = nullptr;
  for (int i = 0; i < meeting.count() && replacement == nullptr; ++i) {
    auto *edge = static_cast<Edge *>(meeting.get(i));
    bool gone = false;
    for (Edge *d : dropped) gone = gone || d == edge;
    if (!gone) replacement = edge;
  }
  vertex->set_edge(replacement);
}

void offer(Edge *edge, ObjectList *edges, ObjectList *vertices) {
  if (edge == nullptr) return;
  const CurveDef *curve = edge->curve != nullptr ? edge->curve->definition() : nullptr;
  if (curve != nullptr && curve->kind() == CURVE_SPLINE) return;
  edges->add(edge);
  vertices->add(edge->start_vertex);
  vertices->add(edge->end_vertex);
}

// A detached cap goes with its loops, their half-edges and the edges only they used.
void delete_detached_cap(Face *face) {
  if (face == nullptr) return;
  for (Loop *loop = face->first_loop; loop != nullptr;) {
    Loop *next = loop->next;
    for (HalfEdge *half_edge : sweep_ring_half_edges(loop->first_half_edge)) {
      Edge *edge = half_edge->edge;
      // An edge goes with the cap if this half-edge is its sole user. Half-edges that had partners
      // lost their edge link on detaching, so the edges of the joined rims stay.
      if (edge != nullptr && edge->half_edge == half_edge && half_edge->partner == nullptr) {
        edge->backup();
        edge->lose();
      }
      half_edge->backup();
      half_edge->lose();
    }
    loop->backup();
    loop->lose();
    loop = next;
  }
  face->backup();
  face->lose();
}

}  // namespace

void face_detach_from_shell(Face *face) {
  Shell *shell = face->shell;
  FaceGroup *group = face->face_group;
  // A grouped face is chained from its group, an ungrouped one from its shell. Its next link is
  // cleared last because the relinking reads it.
  Face *head = group != nullptr ? group->first_own_face : shell != nullptr ? shell->first_ungrouped_face : nullptr;
  if (head == face) {
    if (group != nullptr)
      group->set_first_face(face->next);
    else if (shell != nullptr)
      shell->set_first_face(face->next);
  } else {
    for (Face *before = head; before != nullptr; before = before->next) {
      if (before->next == face) {
        before->set_next(face->next);
        break;
      }
    }
  }
  face->set_next(nullptr);
}

void sweep_detach_loop_half_edges(Loop *loop, ObjectList *partners, ObjectList *other, ObjectList *lone) {
  std::vector<HalfEdge *> had_partners;
  std::vector<Edge *> dropped;
  std::vector<Vertex *> starts;
  for (HalfEdge *half_edge : sweep_ring_half_edges(loop->first_half_edge)) {
    Vertex *start = half_edge->start_vertex();
    starts.push_back(start);
    if (half_edge->edge == nullptr) continue;
    if (half_edge->partner != nullptr) {
      HalfEdge *successor = sweep_leave_partner_ring(half_edge);
      if (partners != nullptr) partners->add(successor);
      vertex_repair_edge_list(start, successor);
      had_partners.push_back(half_edge);
      continue;
    }
    Edge *edge = half_edge->edge;
    dropped.push_back(edge);
    drop_edges_at(edge->start_vertex, dropped);
    drop_edges_at(edge->end_vertex, dropped);
    edge->set_start_vertex(nullptr);
    edge->set_end_vertex(nullptr);
    // A half-edge already in the other list ends up in both, which makes sweep_close_ring pass
    // over it.
    if (partners != nullptr && listed(other, half_edge))
      partners->add(half_edge);
    else if (lone != nullptr)
      lone->add(half_edge);
  }
  // These links are cleared after the whole loop is walked, because vertex_repair_edge_list steps
  // to neighbouring half-edges and reads their edges, and a neighbour may be one of these.
  for (HalfEdge *half_edge : had_partners) {
    half_edge->set_edge(nullptr);
    half_edge->set_partner(nullptr);
  }
  for (Vertex *start : starts) {
    if (start != nullptr && start->edge_count() > 1) drop_edges_at(start, dropped);
  }
}

void sweep_detach_cap_loop(Loop *loop, ObjectList *partners, ObjectList *other) {
  face_detach_from_shell(loop->face);
  sweep_detach_loop_half_edges(loop, partners, other, g_sweep_lone_half_edges);
}

// End points alone are compared, so a from (0,0,0) to (1,0,0) matches b from (1,0,0) to (0,0,0)
// even if their curves differ in between. A vertex can be null here, since the edges of lone
// half-edges have had theirs cleared.
int half_edges_coincide_reversed(const HalfEdge *a, const HalfEdge *b) {
  const auto position = [](const Vertex *v) { return v != nullptr && v->point != nullptr ? &v->point->position : nullptr; };
  const Point3 *a_start = position(a->start_vertex());
  const Point3 *a_end = position(a->end_vertex());
  const Point3 *b_start = position(b->start_vertex());
  const Point3 *b_end = position(b->end_vertex());
  if (a_start == nullptr || a_end == nullptr || b_start == nullptr || b_end == nullptr) return 0;
  return point_distance(*a_start, *b_end) < g_resolution && point_distance(*b_start, *a_end) < g_resolution ? 1 : 0;
}

int sweep_half_edges_joinable(const HalfEdge *a, const HalfEdge *b) {
  if (a->edge == nullptr || b->edge == nullptr) return 0;
  return half_edges_coincide_reversed(a, b);
}

void sweep_close_ring(ObjectList *edges, ObjectList *vertices) {
  ObjectList *ends = g_sweep_end_joins;
  ObjectList *starts = g_sweep_start_joins;
  const int start_count = starts->count();
  int last_joined = -1;
  for (int i = 0; i < ends->count(); ++i) {
    auto *far = static_cast<HalfEdge *>(ends->get(i));
    if (far == nullptr || far == OBJECT_LIST_REMOVED || listed(starts, far) || listed(g_sweep_lone_half_edges, far))
      continue;
    for (int tried = 1; tried <= start_count; ++tried) {
      // The search resumes after the last joined slot and wraps: with 4 starts and last_joined 2
      // it tries 3, 0, 1, 2, and before any join it begins at 0. With no starts the loop is not
      // entered, so there is no remainder by zero.
      const int j = (last_joined + tried) % start_count;
      auto *near = static_cast<HalfEdge *>(starts->get(j));
      if (near == nullptr || near == OBJECT_LIST_REMOVED || listed(ends, near) ||
          listed(g_sweep_lone_half_edges, near) || sweep_half_edges_joinable(far, near) == 0)
        continue;
      if (body_stitch_join_edges(near, far, nullptr, 1) != 0) {
        last_joined = j;
        break;
      }
    }
  }
  for (int j = 0; j < start_count; ++j) {
    auto *near = static_cast<HalfEdge *>(starts->get(j));
    if (near == nullptr || near == OBJECT_LIST_REMOVED || listed(ends, near) ||
        listed(g_sweep_lone_half_edges, near) || near->edge == nullptr)
      continue;
    // Besides the rim edge itself, the edge after it on either side is offered, so the final merge
    // also gets edges that meet the rim.
    offer(near->edge, edges, vertices);
    if (near->next != nullptr) offer(near->next->edge, edges, vertices);
    if (near->partner != nullptr && near->partner->next != nullptr) offer(near->partner->next->edge, edges, vertices);
  }
  ends->clear();
  starts->clear();
  g_sweep_lone_half_edges->clear();
}

void sweep_close_closed_path(int last_loop, ObjectList *edges, ObjectList *vertices) {
  Face *profile_face = g_sweep_profile_loop->face;
  sweep_detach_cap_loop(g_sweep_profile_loop, g_sweep_end_joins, g_sweep_start_joins);
  Face *back_face = nullptr;
  if (g_sweep_back_loop != nullptr) {
    back_face = g_sweep_back_loop->face;
    // The lists change places for this cap: the partners it leaves behind become the near side,
    // and a lone half-edge already among the far ones is found through the last argument.
    sweep_detach_cap_loop(g_sweep_back_loop, g_sweep_start_joins, g_sweep_end_joins);
  }
  sweep_close_ring(edges, vertices);
  if (last_loop == 0) return;
  delete_detached_cap(profile_face);
  // Both loops may lie on one face, which must be deleted once. Without a back loop back_face is
  // null and the call does nothing.
  if (back_face != profile_face) delete_detached_cap(back_face);
}
