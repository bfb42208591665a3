/*
 * Takes edges and vertices out of a model by relinking half-edge rings in place. merge_in_object
 * gathers both into lists, then runs merge_edges before merge_vertices, because settle_vertex adds
 * vertices that an edge removal may have left between two edges to the list the second pass reads.
 * In merge_edge and merge_vertex the refusals come before the first change, so an answer of 0
 * leaves the topology as it was.
 */
#include "operations/tidying/merge_redundant.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "geometry/entities/same_geometry.h"
#include "model/attributes/attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_unhook.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/tidying/face_reverse.h"
#include "operations/edges/half_edge_surface_eval.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_merge_redundant("trace_merge_redundant");
NamedOption opt_merge_keep_second_face("merge_keep_second_face", 0);
NamedOption opt_merge_keep_second_edge("merge_keep_second_edge", 0);

namespace {

constexpr unsigned TRACE_REASONS = 30;
// The length of the surface normal at a singular point of the surface (a cone's apex).
constexpr double SINGULAR_NORMAL_LENGTH = 0.0;

// The answer 0 with its reason traced.
int refuse(const char *reason) {
  if (trace_merge_redundant.at(TRACE_REASONS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "merge: kept, %s\n", reason);
  return 0;
}

void trace_done(const char *what) {
  if (trace_merge_redundant.at(TRACE_REASONS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "merge: %s\n", what);
}

// The half-edge before q at the vertex: q's previous when q starts there, else its next.
HalfEdge *neighbour_at(HalfEdge *q, Vertex *vertex) { return q->start_vertex() == vertex ? q->previous : q->next; }

// a's next becomes b; when the vertex lists the removed edge, b's edge takes its place.
void relink(HalfEdge *a, HalfEdge *b, Vertex *vertex, Edge *removed) {
  // The vertex keeps an entry for the fan it reached through the removed edge: b's edge comes in
  // unless it is listed already.
  a->set_next(b);
  b->set_previous(a);
  if (vertex == nullptr || vertex->has_edge(removed) == 0) return;
  vertex->remove_edge(removed);
  if (b->edge != nullptr && vertex->has_edge(b->edge) == 0) vertex->add_edge(b->edge);
}

bool singular_at(const HalfEdge *h, bool at_start) {
  Vector3 normal;
  if (at_start)
    he_surface_normal_at_start(&normal, h, nullptr, nullptr, nullptr);
  else
    he_surface_normal_at_end(&normal, h, nullptr, nullptr, nullptr);
  return vec3_length(normal) == SINGULAR_NORMAL_LENGTH;
}

void list_remove(ObjectList *list, ModelObject *object) {
  if (list != nullptr) list->remove(object);
}
void list_add(ObjectList *list, ModelObject *object) {
  if (list != nullptr && object != nullptr) list->add(object);
}

void make_first_if_removed(Loop *loop, const HalfEdge *h, const HalfEdge *p, HalfEdge *replacement) {
  if (loop->first_half_edge == h || loop->first_half_edge == p) loop->set_first_half_edge(replacement);
}

// A point loop: one half-edge linked to itself on a curveless edge from a vertex to itself.
int merge_point_loop(Edge *edge, HalfEdge *h, ObjectList *vertices) {
  Vertex *vertex = edge->start_vertex;
  Loop *loop = h->loop();
  if (edge->curve != nullptr || vertex == nullptr || edge->end_vertex != vertex) return refuse("a lone half-edge");
  // The vertex is lost with the loop, so it may list no other edge. settle_vertex makes point
  // loops at singular points and where other edges remain; with the loop's own edge that count is
  // at least 2, so this test and the singular one keep them.
  if (vertex->edge_count() >= 2) return refuse("the point loop's vertex has other edges");
  if (loop == nullptr || loop->face == nullptr) return refuse("a lone half-edge outside a face");
  if (singular_at(h, true)) return refuse("the point loop sits at a singular point");
  list_remove(vertices, vertex);
  vertex->lose();
  edge->lose();
  h->lose();
  loop->set_first_half_edge(nullptr);
  unhook_loop(loop);
  trace_done("point loop removed");
  return 1;
}

// What is left at an end of the removed edge: a tip is lost, or kept as a point loop when it is
// singular or has other edges; a vertex passed through may now join two edges on one curve.
void settle_vertex(Vertex *vertex, bool tip, bool singular, Edge *edge, Face *face, ObjectList *vertices) {
  // Where the vertex listed the removed edge, relink has already swapped in a remaining one, so
  // the vertex is just queued for merge_vertices.
  if (!tip) {
    list_add(vertices, vertex);
    return;
  }
  // merge_edge relinks a spur at its other end, so the tip can still list the edge, which must go
  // before the count is read.
  vertex->remove_edge(edge);
  if (singular || vertex->edge_count() > 0) {
    face_add_point_loop(face, vertex);
    return;
  }
  list_remove(vertices, vertex);
  vertex->lose();
}

}  // namespace

void face_add_point_loop(Face *face, Vertex *vertex) {
  Edge *edge = new Edge(vertex, vertex, nullptr, 0);
  if (vertex->has_edge(edge) == 0) vertex->add_edge(edge);
  HalfEdge *h = new HalfEdge(edge, 0, nullptr, nullptr);
  h->set_next(h);
  h->set_previous(h);
  Loop *loop = new Loop(h, face->first_loop);
  face->set_first_loop(loop);
  loop->set_face(face);
}

// h and its partner p are the edge's two sides, and v1 and v2 the start and end of h. In one loop,
// h next to p is a spur the ring closes over, while apart they form a bridge whose removal splits
// the loop. Two loops become one, and if their faces differ, f2's loops move to f1 and f2 is
// unhooked. settle_vertex then deals with the ends.
int merge_edge(Edge *edge, ObjectList *vertices, FaceCompare face_compare) {
  HalfEdge *h = edge->half_edge;
  if (h == nullptr) return refuse("an edge without half-edges");
  HalfEdge *p = h->partner;
  if (p == nullptr || p == h) return merge_point_loop(edge, h, vertices);
  if (p->partner != h) return refuse("more than two half-edges");
  Loop *l1 = h->loop();
  Loop *l2 = p->loop();
  Face *f1 = l1 != nullptr ? l1->face : nullptr;
  Face *f2 = l2 != nullptr ? l2->face : nullptr;
  Vertex *v1 = h->start_vertex();
  Vertex *v2 = h->end_vertex();
  if (f1 == nullptr || f2 == nullptr || v1 == nullptr || v2 == nullptr) return refuse("missing loop, face or vertex");
  // With p just before h, the ring turns round at v1 on this edge alone, so v1 is a tip; with p
  // just after h, v2 is. The normals are evaluated while h is still linked in.
  const bool hp = h->previous == p;
  const bool hn = h->next == p;
  const bool sing1 = hp && singular_at(h, true);
  const bool sing2 = v1 == v2 ? sing1 : hn && singular_at(h, false);

  if (l1 == l2) {
    // Running the same way, p would end at v2 like h, so p's next could not follow h's previous,
    // which ends at v1.
    if (h->sense == p->sense) return refuse("both half-edges of one loop run the same way");
    if (hp && hn) {
      l1->set_first_half_edge(nullptr);
      unhook_loop(l1);
    } else if (hp) {
      // In a ring a, p, h, b the tip is v1, and a is linked to b at v2. The next branch mirrors
      // this with the tip at v2.
      relink(p->previous, h->next, v2, edge);
      l1->set_box(nullptr);
      make_first_if_removed(l1, h, p, h->next);
    } else if (hn) {
      relink(h->previous, p->next, v1, edge);
      l1->set_box(nullptr);
      make_first_if_removed(l1, h, p, p->next);
    } else {
      if (surface_is_free_form(f1->surface) != 0) return refuse("a bridge on a free-form surface");
      // In a ring h, A, p, B, with A and B chains, the first relink closes B on itself at v1 and
      // the second closes A at v2. l1 keeps B, starting at after_p, and the new loop gets A,
      // starting at after_h.
      HalfEdge *after_h = h->next;
      HalfEdge *after_p = p->next;
      relink(h->previous, after_p, v1 != v2 ? v1 : nullptr, edge);
      l1->set_box(nullptr);
      l1->set_first_half_edge(after_p);
      relink(p->previous, after_h, v2, edge);
      // Each side of the bridge bounds the face on its own: the second ring gets a loop of its own.
      Loop *split = new Loop(after_h, f1->first_loop);
      f1->set_first_loop(split);
      split->set_face(f1);
      notify_split(l1, split);
    }
  } else {
    if (hp || hn) return refuse("half-edges of two loops linked to each other");
    bool same = h->sense == p->sense;
    if (f1 == f2) {
      if (same || surface_is_free_form(f1->surface) != 0) return refuse("two loops of one face that stay apart");
    } else {
      if (f1->sidedness() != f2->sidedness()) return refuse("one face double-sided, the other not");
      if (f1->sidedness() == 1) {
        if (f1->side_state() != f2->side_state()) return refuse("double-sided faces of other side states");
      } else if (same) {
        return refuse("single-sided faces on opposite sides");
      }
      if (f1->surface == nullptr || f2->surface == nullptr) return refuse("a face without a surface");
      // Here same can be true just for double-sided faces, of which one will be turned over. The
      // second surface is compared as it would lie after that: with same true, sense 0 is passed
      // as 1 and sense 1 as 0.
      const int reversed_2 = (f2->sense() == 1) != same ? 1 : 0;
      if (same_geometry(f1->surface, f1->sense() == 1 ? 1 : 0, f2->surface, reversed_2) == 0)
        return refuse("faces on other surfaces");
      const bool keep_first =
          face_compare != nullptr ? face_compare(f1, f2) != 0 : !opt_merge_keep_second_face.is_on();
      // From here f1, l1 and h are on the face that stays, and v1 must be the start of h for the
      // relinks below. With opposite senses the new h starts at the old v2, so the ends swap too;
      // with equal senses it starts at v1 already.
      if (!keep_first) {
        std::swap(f1, f2);
        std::swap(l1, l2);
        std::swap(h, p);
        if (!same) std::swap(v1, v2);
      }
      // Turning over the face that goes reverses p with it, so p runs against h and the rings can
      // join head to tail.
      if (same) face_reverse(f2);
    }
    notify_merge(l1, l2);
    if (f1 != f2) {
      notify_merge(f1, f2);
      // Loops are put at the head one by one: A, B from f2 and C on f1 end as B, A, C. l2 comes
      // along, so it is on f1 when it is unhooked below.
      Loop *moving = f2->first_loop;
      f2->set_first_loop(nullptr);
      f1->set_box(nullptr);
      TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
      while (moving != nullptr) {
        loops.step();
        Loop *next = moving->next;
        moving->set_next(f1->first_loop);
        f1->set_first_loop(moving);
        moving->set_face(f1);
        moving = next;
      }
    }
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    // Done while p's ring is still separate; once joined, the walk would run on through h's ring.
    for (HalfEdge *member = p->next; member != p && member != nullptr; member = member->next) {
      ring.step();
      member->set_loop(l1);
    }
    relink(h->previous, p->next, v1, edge);
    // If p was alone in its ring, the first relink has just made h's previous p's previous, so
    // this one links h's neighbours and p drops out.
    relink(p->previous, h->next, v2, edge);
    l1->set_box(nullptr);
    make_first_if_removed(l1, h, p, h->next);
    l2->set_first_half_edge(nullptr);
    unhook_loop(l2);
    if (f1 != f2) unhook_face(f2);
  }

  // Settled before the edge is lost, as a tip may still list it. A closed edge has one vertex,
  // settled once.
  settle_vertex(v1, hp, sing1, edge, f1, vertices);
  if (v2 != v1) settle_vertex(v2, hn, sing2, edge, f1, vertices);
  h->lose();
  p->lose();
  edge->lose();
  trace_done("edge removed");
  return 1;
}

void merge_edges(ObjectList *edges, ObjectList *vertices, FaceCompare face_compare) {
  for (int i = 0; i < edges->count(); ++i) {
    ModelObject *object = edges->get(i);
    if (object == OBJECT_LIST_REMOVED || object == nullptr) continue;
    Edge *edge = static_cast<Edge *>(object);
    if (merge_edge(edge, vertices, face_compare) != 0) edges->remove(edge);
  }
}

// x is the edge listed at the vertex and y the one found beside it. The walk over x's partner ring
// makes sure each half-edge of x meets one of y at the vertex, and equal use counts show that y
// has no others. The kept edge then takes over the outer links of the other and is extended to its
// far vertex.
int merge_vertex(Vertex *vertex, EdgeCompare edge_compare) {
  const int listed = vertex->edge_count();
  if (listed >= 2) return refuse("a vertex of several fans");
  if (listed == 0) {
    vertex->lose();
    return 1;
  }
  Edge *x = vertex->edge(0);
  Edge *y = nullptr;
  int uses = 0;
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  HalfEdge *first = x->half_edge;
  for (HalfEdge *q = first; q != nullptr;) {
    ring.step();
    ++uses;
    if (q->param_curve != nullptr) return refuse("a half-edge with a parameter curve");
    HalfEdge *n = neighbour_at(q, vertex);
    if (n == nullptr || n->param_curve != nullptr) return refuse("no plain neighbour at the vertex");
    if (y == nullptr) y = n->edge;
    // y is x for an edge closed at this vertex, which has nothing to fuse with.
    if (n->edge != y || y == x) return refuse("the neighbours lie on more than one other edge");
    q = q->partner;
    if (q == first) break;
  }
  if (y == nullptr) return refuse("an edge without half-edges");
  int y_uses = 0;
  for (HalfEdge *q = y->half_edge; q != nullptr;) {
    ring.step();
    ++y_uses;
    q = q->partner;
    if (q == y->half_edge) break;
  }
  // With uses 2 and y_uses 3, one half-edge of y would have no counterpart on x.
  if (y_uses != uses) return refuse("edges used by different numbers of faces");
  if (x->curve == nullptr || y->curve == nullptr || same_curve_geometry(x->curve, y->curve) == 0)
    return refuse("edges on other curves");

  const bool keep_x = edge_compare != nullptr ? edge_compare(x, y) != 0 : !opt_merge_keep_second_edge.is_on();
  Edge *kept = keep_x ? x : y;
  Edge *gone = keep_x ? y : x;
  notify_merge(kept, gone);
  kept->set_box(nullptr);
  // Collected first: relinking changes the neighbours the walk would read.
  std::vector<HalfEdge *> members;
  for (HalfEdge *f = kept->half_edge; f != nullptr;) {
    ring.step();
    members.push_back(f);
    f = f->partner;
    if (f == kept->half_edge) break;
  }
  for (HalfEdge *f : members) {
    HalfEdge *d = neighbour_at(f, vertex);
    notify_merge(f, d);
    if (Loop *loop = d->loop(); loop != nullptr && loop->first_half_edge == d) loop->set_first_half_edge(f);
    if (Wire *wire = d->wire(); wire != nullptr && wire->first_half_edge == d) wire->set_first_half_edge(f);
    if (f->start_vertex() == vertex) {
      // f takes over the link beyond d. In a loop of just f and d, d's previous is f, so f ends up
      // linked to itself.
      HalfEdge *before = d->previous;
      f->set_previous(before);
      if (before != nullptr) before->set_next(f);
    } else {
      HalfEdge *after = d->next;
      f->set_next(after);
      if (after != nullptr) after->set_previous(f);
    }
    d->lose();
  }
  // For arcs A to B and B to A fused at A, far is B, and the kept arc becomes a closed edge from B
  // to B.
  Vertex *far = gone->start_vertex == vertex ? gone->end_vertex : gone->start_vertex;
  if (far != nullptr && far->has_edge(gone) != 0) {
    far->remove_edge(gone);
    if (far->has_edge(kept) == 0) far->add_edge(kept);
  }
  if (kept->start_vertex == vertex)
    kept->set_start_vertex(far);
  else
    kept->set_end_vertex(far);
  vertex->lose();
  gone->lose();
  trace_done("vertex removed");
  return 1;
}

void merge_vertices(ObjectList *vertices, EdgeCompare edge_compare) {
  for (int i = 0; i < vertices->count(); ++i) {
    ModelObject *object = vertices->get(i);
    if (object == OBJECT_LIST_REMOVED || object == nullptr) continue;
    Vertex *vertex = static_cast<Vertex *>(object);
    if (merge_vertex(vertex, edge_compare) != 0) vertices->remove(vertex);
  }
}

void merge_in_vertex(Vertex *vertex, EdgeCompare edge_compare) {
  ObjectList vertices;
  vertices.add(vertex);
  merge_vertices(&vertices, edge_compare);
}

void collect_loop_topology(Loop *loop, ObjectList *edges, ObjectList *vertices) {
  HalfEdge *first = loop->first_half_edge;
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *member = first; member != nullptr;) {
    ring.step();
    if (Edge *edge = member->edge; edge != nullptr) {
      list_add(edges, edge);
      list_add(vertices, edge->start_vertex);
      list_add(vertices, edge->end_vertex);
    }
    member = member->next;
    if (member == first) break;
  }
}

void collect_face_topology(Face *face, ObjectList *edges, ObjectList *vertices) {
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    collect_loop_topology(loop, edges, vertices);
  }
}

void collect_shell_topology(Shell *shell, ObjectList *faces, ObjectList *edges, ObjectList *vertices) {
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    walk.step();
    list_add(faces, face);
    collect_face_topology(face, edges, vertices);
  }
}

void collect_region_topology(Region *region, ObjectList *faces, ObjectList *edges, ObjectList *vertices) {
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    walk.step();
    collect_shell_topology(shell, faces, edges, vertices);
  }
}

void collect_body_topology(Body *body, ObjectList *faces, ObjectList *edges, ObjectList *vertices) {
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    walk.step();
    collect_region_topology(region, faces, edges, vertices);
  }
}

void merge_in_object(ModelObject *object, FaceCompare face_compare, EdgeCompare edge_compare) {
  if (object == nullptr) return;
  if (topology_is<Vertex>(object)) {
    merge_in_vertex(static_cast<Vertex *>(object), edge_compare);
    return;
  }
  ObjectList edges, vertices;
  if (topology_is<Body>(object))
    collect_body_topology(static_cast<Body *>(object), nullptr, &edges, &vertices);
  else if (topology_is<Region>(object))
    collect_region_topology(static_cast<Region *>(object), nullptr, &edges, &vertices);
  else if (topology_is<Shell>(object))
    collect_shell_topology(static_cast<Shell *>(object), nullptr, &edges, &vertices);
  else if (topology_is<Face>(object))
    collect_face_topology(static_cast<Face *>(object), &edges, &vertices);
  else if (topology_is<Edge>(object)) {
    Edge *edge = static_cast<Edge *>(object);
    edges.add(edge);
    // Listed up front, so that both ends are tried even when merge_edge keeps the edge.
    list_add(&vertices, edge->start_vertex);
    list_add(&vertices, edge->end_vertex);
  } else {
    return;
  }
  merge_edges(&edges, &vertices, face_compare);
  merge_vertices(&vertices, edge_compare);
}
