/*
 * Joins each listed edge with the partner its ring attribute names, keeping the listed edge as the
 * survivor except at point edges, where both stay. stitch_by_attributes first merges the shells
 * and joins the edges of every pair, then strips the attributes, then tidies or loses the
 * vertices, and last splits shells and regions into connected ones. A list of vertices shared by
 * these steps gathers the merged-away vertices, which stay alive until the tidying step. The ring
 * attributes must last until all pairs are joined, since they both name the partners and stop
 * stitch_reattach_edges from crossing edges that have a pair of their own.
 */
#include "operations/stitching/stitch_by_attributes.h"

#include <cstdio>
#include <vector>

#include "geometry/entities/param_curve_entity.h"
#include "model/attributes/attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/building/connected_split.h"
#include "operations/tidying/radial_order.h"
#include "operations/tidying/topology_containers.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_stitch_attributes("stitch_attributes");

namespace {

constexpr unsigned TRACE_START = 10;
constexpr unsigned TRACE_STEPS = 30;
constexpr unsigned TRACE_VERTICES = 35;

void trace(unsigned level, const char *text, const void *a, const void *b) {
  if (trace_stitch_attributes.at(level) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "stitch_by_attributes: %s %p %p\n", text, a, b);
}

// The half-edges of the partner ring from first, gathered before any link changes.
std::vector<HalfEdge *> partner_ring(HalfEdge *first) {
  return half_edge_partner_ring(first, MSG_TOPOLOGY_LIST_TOO_LONG);
}

// A half-edge without a partner holds either null or itself; both count as a ring of one.
bool is_alone(const HalfEdge *h) { return h->partner == nullptr || h->partner == h; }

bool is_point_edge(const Edge *e) { return e->curve == nullptr && e->start_vertex == e->end_vertex; }

RingAttribute *ring_attribute_of(const ModelObject *owner) {
  return static_cast<RingAttribute *>(find_attribute_of_class(owner, g_type_ring_attribute));
}

// Every attribute of the owner of the given class is lost.
void lose_attributes_of_class(ModelObject *owner, int code) {
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Attribute *a = find_attribute_of_class(owner, code); a != nullptr;) {
    guard.step(a);
    // The next attribute is fetched before this one is lost, as it could not be reached from it
    // afterwards.
    Attribute *following = find_next_of_same_class(a);
    a->lose();
    a = following;
  }
}

void lose_pair_marks(HalfEdge *first) {
  if (first == nullptr) return;
  for (HalfEdge *h : partner_ring(first)) lose_attributes_of_class(h, g_type_pair_attribute);
}

Shell *owner_shell(const HalfEdge *h) {
  if (h == nullptr) return nullptr;
  if (Loop *loop = h->loop()) return loop->face != nullptr ? loop->face->shell : nullptr;
  return h->shell();
}

// A half-edge without an owner has no path to a shell of its own, so the first edge at its start
// vertex stands in. Null when that fails too, and stitch_merge_shells then does nothing.
Shell *shell_of(const HalfEdge *h) {
  if (h == nullptr) return nullptr;
  if (h->owner != nullptr) return owner_shell(h);
  Vertex *start = h->start_vertex();
  Edge *first_edge = start != nullptr ? start->edge(0) : nullptr;
  return first_edge != nullptr ? owner_shell(first_edge->half_edge) : nullptr;
}

// The vertex's neighbour half-edge of h: previous where h starts at it, else next.
HalfEdge *neighbour_at(HalfEdge *h, const Vertex *vertex) {
  // A half-edge that both starts and ends at the vertex gives only its previous neighbour here;
  // fan_at looks at both ends instead.
  return h->start_vertex() == vertex ? h->previous : h->next;
}

void add_once(std::vector<Edge *> &edges, Edge *e) {
  for (Edge *listed : edges)
    if (listed == e) return;
  edges.push_back(e);
}

// F's end vertex merges into E's: E's vertex lists E in place of F.
void take_over_end(Vertex *keep, Vertex *gone, Edge *e, Edge *f, ObjectList *vertices) {
  // A vertex can be reached through several edge pairs, and its place on the list keeps the merge
  // from being announced more than once.
  if (vertices->index_of(gone) < 0) {
    trace(TRACE_VERTICES, "vertex pair", keep, gone);
    notify_merge(keep, gone);
    vertices->add(gone);
  }
  if (gone->has_edge(f) != 0) {
    if (keep->has_edge(e) == 0) keep->add_edge(e);
    gone->remove_edge(f);
  }
}

// Moves a half-edge's parameter curve from the partner's range r onto the survivor's [s0, s1],
// for a reversed half-edge both taken negated.
void remap_param_curve(HalfEdge *h, const Interval &r, double s0, double s1) {
  ParamCurveEntity *curve = h->param_curve;
  ParamCurveDef definition;
  curve->definition(&definition);
  // A curve with other users is left to them, and h gets an entity of its own. The definition was
  // read beforehand, while h still held the old curve.
  if (curve->uses() > 1) {
    h->set_param_curve(new ParamCurveEntity());
    curve = h->param_curve;
  }
  double low = r.low, high = r.high, a0 = s0, a1 = s1;
  if (h->sense == 1) {
    low = -r.high;
    high = -r.low;
    a0 = -s1;
    a1 = -s0;
  }
  if (high - low <= 0.0) return;
  Interval own;
  definition.param_range(&own);
  // With r = [0, 2] and [s0, s1] = [5, 9], k is 2 and a curve over [0, 2] moves to [5, 9]. For
  // sense 1 the ranges become [-2, 0] and [-9, -5]; k is again 2 and a curve over [-2, 0] moves to
  // [-9, -5].
  const double k = (a1 - a0) / (high - low);
  definition.map_range(a0 + k * (own.low - low), a0 + k * (own.high - low));
  curve->set_definition(&definition);
}

// Joining at a point: the partner point edge's vertex merges into the listed edge's and the
// partner stays.
void join_point_edges(Edge *e, Edge *f, ObjectList *vertices) {
  Vertex *a = e->start_vertex;
  Vertex *b = f->start_vertex;
  if (b != nullptr && vertices->index_of(b) < 0) {
    trace(TRACE_VERTICES, "vertex pair", a, b);
    notify_merge(a, b);
    vertices->add(b);
  }
  f->set_start_vertex(a);
  f->set_end_vertex(a);
  if (b != nullptr && b != a) {
    // The edges are copied out first, because taking one off b shifts what b->edge(i) returns.
    std::vector<Edge *> moved;
    for (int i = 0; Edge *g = b->edge(i); ++i) moved.push_back(g);
    for (Edge *g : moved) {
      b->remove_edge(g);
      if (a->has_edge(g) == 0) a->add_edge(g);
      // f has its new ends already, and an edge that does not name b needs only the change of
      // listing.
      if (g == f || (g->start_vertex != b && g->end_vertex != b)) continue;
      if (g->start_vertex == b) g->set_start_vertex(a);
      if (g->end_vertex == b) g->set_end_vertex(a);
      stitch_reattach_edges(a, g);
    }
  }
  lose_pair_marks(e->half_edge);
  lose_pair_marks(f->half_edge);
  if (RingAttribute *ring = ring_attribute_of(f)) ring->lose();
}

// e survives and f is lost. f's ends are taken over first, then its half-edge ring is spliced into
// e's, and finally the edges around both vertices are pointed at the survivors.
void join_edges(Edge *e, Edge *f, ObjectList *vertices) {
  if (e->start_vertex == nullptr || f->start_vertex == nullptr || e->end_vertex == nullptr ||
      f->end_vertex == nullptr)
    raise_error(MSG_STITCH_MISSING_END_VERTEX);
  take_over_end(e->start_vertex, f->start_vertex, e, f, vertices);
  take_over_end(e->end_vertex, f->end_vertex, e, f, vertices);

  HalfEdge *p = e->half_edge;
  HalfEdge *q = f->half_edge;
  notify_merge(e, f);
  // f's range is read while f exists, since its parameter curves are rescaled from it further
  // down. f also gives up its half-edge before it is lost, because that ring lives on under e.
  Interval r;
  f->param_range(&r);
  f->set_half_edge(nullptr);
  f->lose();

  if (q != nullptr) {
    double s0 = 0.0, s1 = 0.0;
    e->start_param(&s0);
    e->end_param(&s1);
    // A parameter curve that already refers to e's curve runs in e's parameters and must not be
    // rescaled.
    for (HalfEdge *b : partner_ring(q))
      if (b->param_curve != nullptr && b->param_curve->referenced_curve() != e->curve) remap_param_curve(b, r, s0, s1);
  }

  if (p != nullptr && q != nullptr) {
    // One ring: p, q's old partners, q, p's old partners.
    HalfEdge *p_next = is_alone(p) ? p : p->partner;
    // Both successors are read before either link is set. Rings p, p1 and q, q1 become p, q1, q,
    // p1; two lone half-edges become p, q.
    HalfEdge *q_next = is_alone(q) ? q : q->partner;
    p->set_partner(q_next);
    q->set_partner(p_next);
  } else if (p == nullptr && q != nullptr) {
    // e had no half-edges, so it takes over q's ring whole. Setting p to q lets the steps below
    // treat that ring like a spliced one.
    e->set_half_edge(q);
    p = q;
    if (e->start_vertex->has_edge(e) == 0) e->start_vertex->add_edge(e);
    if (e->end_vertex->has_edge(e) == 0) e->end_vertex->add_edge(e);
  }
  if (p == nullptr) return;
  for (HalfEdge *h : partner_ring(p)) {
    if (h->edge != e) h->set_edge(e);
    lose_attributes_of_class(h, g_type_pair_attribute);
  }
  // Comes after the ring is complete and names e throughout, because the walk starts from e's
  // partner ring.
  stitch_reattach_edges(e->start_vertex, e);
  stitch_reattach_edges(e->end_vertex, e);
}

// A point edge's half-edges leave their loops and go, and the edge with them.
void clear_point_edge(Vertex *vertex, Edge *point_edge) {
  if (point_edge->half_edge != nullptr) {
    std::vector<HalfEdge *> ring = partner_ring(point_edge->half_edge);
    // All half-edges are checked before any is unlinked, so the error leaves the loops as they
    // were.
    for (HalfEdge *h : ring)
      if (h->loop() == nullptr) raise_error(MSG_TIDY_POINT_EDGE_OUTSIDE_LOOP);
    for (HalfEdge *h : ring) {
      Loop *loop = h->loop();
      // A loop whose only half-edge is h is left without a first half-edge.
      if (loop->first_half_edge == h) loop->set_first_half_edge(h->next != h ? h->next : nullptr);
      if (h->previous != nullptr && h->previous != h) h->previous->set_next(h->next);
      if (h->next != nullptr && h->next != h) h->next->set_previous(h->previous);
      h->lose();
    }
  }
  trace(TRACE_STEPS, "point edge cleared", vertex, point_edge);
  vertex->remove_edge(point_edge);
  point_edge->set_half_edge(nullptr);
  point_edge->lose();
}

// The edges round the vertex from start, through the neighbours of their half-edges there.
std::vector<Edge *> fan_at(Vertex *vertex, Edge *start, bool *has_curve) {
  // The vector is both result and work queue: neighbours are appended while it is walked, and
  // add_once makes the walk end. start stays at index 0, which stitch_tidy_vertex relies on.
  std::vector<Edge *> fan = {start};
  *has_curve = false;
  for (size_t i = 0; i < fan.size(); ++i) {
    Edge *e = fan[i];
    if (e->half_edge == nullptr) raise_error(MSG_IMPRINT_EDGE_WITHOUT_HALF_EDGE);
    if (e->curve != nullptr) *has_curve = true;
    for (HalfEdge *h : partner_ring(e->half_edge)) {
      // A closed edge meets the vertex at both ends of each half-edge.
      if (h->start_vertex() == vertex && h->previous != nullptr) add_once(fan, h->previous->edge);
      if (h->end_vertex() == vertex && h->next != nullptr) add_once(fan, h->next->edge);
    }
  }
  return fan;
}

}  // namespace

// The first argument's shell goes into the second's. Differing regions are merged before the
// shells, and the boxes of what remains are cleared because the contents have grown. Nothing
// happens when a shell is unknown or both are the same.
void stitch_merge_shells(HalfEdge *from, HalfEdge *into) {
  Shell *s_from = shell_of(from);
  Shell *s_into = shell_of(into);
  if (s_from == nullptr || s_into == nullptr || s_from == s_into) return;
  trace(TRACE_STEPS, "shells merge", s_from, s_into);
  if (s_from->region != s_into->region && s_from->region != nullptr && s_into->region != nullptr) {
    s_into->region->set_box(nullptr);
    region_merge_into(s_into->region, s_from->region);
  }
  s_into->set_box(nullptr);
  if (s_into->region != nullptr) s_into->region->set_box(nullptr);
  shell_merge_into(s_into, s_from);
}

// Spreads from edge to edge around the vertex and sets the end that lies there to vertex. The old
// vertex stops listing a changed edge, but this method does not list it at the new one;
// stitch_tidy_vertex later lists one edge for each fan.
void stitch_reattach_edges(Vertex *vertex, Edge *edge) {
  std::vector<Edge *> visit = {edge};
  for (size_t i = 0; i < visit.size(); ++i) {
    if (visit[i]->half_edge == nullptr) continue;
    for (HalfEdge *h : partner_ring(visit[i]->half_edge)) {
      const bool starts_here = h->start_vertex() == vertex;
      HalfEdge *n = neighbour_at(h, vertex);
      // An edge with a ring attribute is neither changed nor crossed, as its ends are settled when
      // its own pair is joined.
      if (n == nullptr || n->edge == nullptr || ring_attribute_of(n->edge) != nullptr) continue;
      Edge *g = n->edge;
      // The neighbour before h runs into the vertex along its sense; the one after runs out.
      const bool ends_at_vertex = starts_here ? n->sense == 0 : n->sense == 1;
      if (ends_at_vertex) {
        if (g->end_vertex != vertex) {
          if (g->end_vertex != nullptr && g->end_vertex->has_edge(g) != 0) g->end_vertex->remove_edge(g);
          g->set_end_vertex(vertex);
        }
      } else if (g->start_vertex != vertex) {
        if (g->start_vertex != nullptr && g->start_vertex->has_edge(g) != 0) g->start_vertex->remove_edge(g);
        g->set_start_vertex(vertex);
      }
      add_once(visit, g);
    }
  }
}

// Leaves the vertex listing one edge for each fan of connected edges. Where the fan has a curve,
// that is its first edge that is not a point edge, and the point edges are cleared away; otherwise
// it is the edge the fan was started from.
void stitch_tidy_vertex(Vertex *vertex) {
  TopologyWalk budget(Edge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // The index is not advanced here because removals shift later entries down. From [A, B, C] with
  // A and B in one fan of curves, A stays and B goes, leaving [A, C]; A is still at 0, so i
  // becomes 1 and C comes next. If the start itself was removed, i stays and the entry now there
  // is tried.
  for (int i = 0; Edge *start = vertex->edge(i);) {
    budget.step();
    bool has_curve = false;
    const std::vector<Edge *> fan = fan_at(vertex, start, &has_curve);
    bool kept_one = false;
    for (size_t k = 0; k < fan.size(); ++k) {
      Edge *e = fan[k];
      if (is_point_edge(e)) {
        // Without curves round the vertex the first edge stands for the vertex and stays.
        if (!has_curve && k == 0) continue;
        clear_point_edge(vertex, e);
        continue;
      }
      if (has_curve && !kept_one) {
        kept_one = true;
        if (vertex->has_edge(e) == 0) vertex->add_edge(e);
      } else if (has_curve || k != 0) {
        if (vertex->has_edge(e) != 0) vertex->remove_edge(e);
      }
    }
    // The next fan starts at the entry after this fan's survivor.
    if (vertex->edge(i) == start) ++i;
  }
}

Body *stitch_by_attributes(ObjectList *edges, Body *body) {
  trace(TRACE_START, "start", edges, body);
  if (edges == nullptr) {
    split_regions_into_connected(body);
    return body;
  }
  ObjectList vertices;
  for (int i = 0; i < edges->count(); ++i) {
    ModelObject *listed = edges->get(i);
    if (listed == OBJECT_LIST_REMOVED || !topology_is<Edge>(listed)) continue;
    auto *e = static_cast<Edge *>(listed);
    RingAttribute *ring = ring_attribute_of(e);
    // The partner is the owner of the next attribute in the ring; an edge that leads to nothing,
    // to itself or to something other than an edge raises the error.
    ModelObject *partner = ring != nullptr && ring->ring_next != nullptr ? ring->ring_next->owner : nullptr;
    if (partner == nullptr || partner == e || !topology_is<Edge>(partner)) raise_error(MSG_STITCH_NO_PARTNER_EDGE);
    auto *f = static_cast<Edge *>(partner);
    trace(TRACE_STEPS, "pair", e, f);
    HalfEdge *p = e->half_edge;
    HalfEdge *q = f->half_edge;
    // Done before the join, while q still leads to the partner's own shell.
    stitch_merge_shells(q, p);
    if (is_point_edge(e) && p != nullptr && q != nullptr)
      join_point_edges(e, f, &vertices);
    else
      join_edges(e, f, &vertices);
  }

  // A second pass, because stripping attributes during the first would let the reattaching cross
  // edges whose pair is still to be joined.
  for (int i = 0; i < edges->count(); ++i) {
    ModelObject *listed = edges->get(i);
    if (listed == OBJECT_LIST_REMOVED || !topology_is<Edge>(listed)) continue;
    auto *e = static_cast<Edge *>(listed);
    for (Vertex *v : {e->start_vertex, e->end_vertex}) {
      if (v == nullptr) continue;
      // Surviving end vertices are tidied as well, since their fans have gained edges.
      vertices.add(v);
      lose_attributes_of_class(v, g_type_intersection_vertex_attribute);
    }
    if (e->half_edge != nullptr) {
      lose_attributes_of_class(e, g_type_ring_attribute);
      edge_update_param_curves(e);
    } else {
      // An edge without half-edges bounds nothing, so its vertices stop listing it. That can leave
      // a vertex without edges, which the next loop then loses.
      for (Vertex *v : {e->start_vertex, e->end_vertex})
        if (v != nullptr && v->has_edge(e) != 0) v->remove_edge(e);
    }
  }

  for (int i = 0; i < vertices.count(); ++i) {
    ModelObject *listed = vertices.get(i);
    if (listed == OBJECT_LIST_REMOVED) continue;
    auto *v = static_cast<Vertex *>(listed);
    if (v->edge(0) != nullptr)
      stitch_tidy_vertex(v);
    else
      v->lose();
  }

  // Connectivity is settled only now that the joins and the vertex tidying are done, with shells
  // split before the regions that hold them.
  split_shells_into_connected(body);
  split_regions_into_connected(body);
  return body;
}
