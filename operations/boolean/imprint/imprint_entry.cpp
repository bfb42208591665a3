#include "operations/boolean/imprint/imprint_entry.h"

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

#include "model/attributes/attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/item_list_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/argument_checks.h"
#include "model/objects/class_type_codes.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/half_edge_rings.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/edges/edge_split.h"
#include "operations/faces/face_surface_assignment.h"
#include "operations/boolean/imprint/imprint_loops.h"
#include "operations/boolean/imprint/imprint_region_edges.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_imprint_wires("imprint_wires");

namespace {

constexpr unsigned TRACE_START = 10;
constexpr unsigned TRACE_PHASES = 20;
constexpr unsigned TRACE_STEPS = 30;
constexpr unsigned TRACE_WIRE_BODY = 40;

FILE *trace_at(unsigned level) { return trace_imprint_wires.at(level) ? g_debug_file : nullptr; }

void trace(unsigned level, const char *what, const void *a, const void *b = nullptr) {
  if (FILE *out = trace_at(level)) std::fprintf(out, "imprint_wires: %s %p %p\n", what, a, b);
}

bool is_edge(const ModelObject *object) { return object != nullptr && object->type_code(0) == g_type_code_edge; }
bool is_vertex(const ModelObject *object) {
  return object != nullptr && object->type_code(0) == g_type_code_vertex;
}

RingAttribute *ring_attribute_of(const ModelObject *owner) {
  return static_cast<RingAttribute *>(find_attribute_of_class(owner, g_type_ring_attribute));
}
IntersectionVertexAttribute *link_of(const ModelObject *vertex) {
  return static_cast<IntersectionVertexAttribute *>(find_attribute_of_class(vertex, g_type_intersection_vertex_attribute));
}
PairAttribute *pair_of(const HalfEdge *half_edge) {
  return static_cast<PairAttribute *>(find_attribute_of_class(half_edge, g_type_pair_attribute));
}
ItemListAttribute *split_points_of(const Edge *edge) {
  return static_cast<ItemListAttribute *>(find_attribute_of_class(edge, g_type_item_list_attribute));
}

// The half-edges of the ring through partner links from first: one alone has no partner, a ring of
// more closes on first. 4030 for a link that is missing.
std::vector<HalfEdge *> partner_ring(HalfEdge *first) {
  std::vector<HalfEdge *> ring = half_edge_partner_ring(first, MSG_STITCH_RING_LINK_MISSING);
  if (ring.size() > 1 && ring.back()->partner == nullptr) raise_error(MSG_STITCH_RING_LINK_MISSING);
  return ring;
}

IntersectionVertexAttribute *required_link(const Vertex *vertex) {
  IntersectionVertexAttribute *link = link_of(vertex);
  if (link == nullptr) raise_error(MSG_STITCH_VERTEX_WITHOUT_LINK);
  return link;
}

std::vector<ModelObject *> listed(ObjectList *list) {
  std::vector<ModelObject *> out;
  list->rewind();
  for (ModelObject *o = list->next(); o != nullptr; o = list->next()) out.push_back(o);
  return out;
}

// The edges of one wire, each once, in the order they are met from the first.
class EdgeVisit {
 public:
  explicit EdgeVisit(Edge *first) { add(first); }
  void add(Edge *edge) {
    if (edge != nullptr && std::find(edges_.begin(), edges_.end(), edge) == edges_.end()) edges_.push_back(edge);
  }
  // The list grows while it is walked.
  Edge *at(size_t i) const { return i < edges_.size() ? edges_[i] : nullptr; }

 private:
  std::vector<Edge *> edges_;
};

// The copy of the wire vertex, made on its point entity when it has none yet; new copies are noted.
Vertex *vertex_copy(Vertex *vertex, std::vector<Vertex *> *noted) {
  IntersectionVertexAttribute *link = required_link(vertex);
  if (link->twin_vertex == nullptr) {
    link->set_twin_vertex(new Vertex(vertex->point));
    noted->push_back(vertex);
    trace(TRACE_STEPS, "vertex copy", vertex, link->twin_vertex);
  }
  return link->twin_vertex;
}

// Puts each noted vertex, or its copy, on the side whose body it lies on, with the split points of
// the body edges under it; the copy's link names its sides the other way round.
void list_vertex_sides(const std::vector<Vertex *> &noted, ObjectList *side_a, ObjectList *side_b, bool *any_a,
                       bool *any_b) {
  for (Vertex *vertex : noted) {
    IntersectionVertexAttribute *link = link_of(vertex);
    Vertex *copy = link->twin_vertex;
    const IntersectionVertexSide a = link->side_a;
    const IntersectionVertexSide b = link->side_b;
    if (a.entity != nullptr) {
      side_a->add(vertex);
      *any_a = true;
      if (is_edge(a.entity)) edge_add_split_point(static_cast<Edge *>(a.entity), vertex, a.param);
    }
    if (b.entity != nullptr) {
      side_b->add(copy);
      *any_b = true;
      if (is_edge(b.entity)) edge_add_split_point(static_cast<Edge *>(b.entity), copy, b.param);
      if (a.entity != nullptr) {
        new IntersectionVertexAttribute(link);
      } else {
        link->move_to(copy);
        link->set_side_a(b.entity, b.param, b.hit);
      }
    }
    if (a.entity == nullptr && b.entity == nullptr) link->lose();
  }
}

// Moves the split points after the wire vertex's from the edge to its new piece, whose vertices'
// links then name the piece; the wire vertex's own point goes.
void move_split_points(Edge *edge, Edge *piece, Vertex *wire_vertex) {
  ItemListAttribute *list = split_points_of(edge);
  if (list == nullptr) return;
  ItemListEntry **at = &list->items;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  while (*at != nullptr && (*at)->object != wire_vertex) {
    guard.step(*at);
    at = &(*at)->next;
  }
  if (*at == nullptr) return;
  ItemListEntry *own = *at;
  ItemListEntry *after = own->next;
  *at = nullptr;
  ItemListAttribute::free_item(own);
  if (list->items == nullptr) list->lose();
  if (after == nullptr) return;
  new ItemListAttribute(piece, after);
  for (ItemListEntry *e = after; e != nullptr; e = e->next) {
    IntersectionVertexAttribute *link = link_of(e->object);
    if (link != nullptr) link->set_side_a(piece, link->side_a.param, link->side_a.hit);
  }
}

// From b along its own direction round its loop (next links when it runs along its edge, previous
// otherwise), the first half-edge that starts at the vertex; 4021 when the walk comes back to b.
HalfEdge *half_edge_starting_at(HalfEdge *b, const Vertex *vertex) {
  TopologyWalk walk(HalfEdge::s_pool, MSG_STITCH_SPLIT_VERTEX_NOT_FOUND);
  HalfEdge *c = b;
  while (c->start_vertex() != vertex) {
    walk.step();
    c = b->sense == 0 ? c->next : c->previous;
    if (c == nullptr || c == b) raise_error(MSG_STITCH_SPLIT_VERTEX_NOT_FOUND);
  }
  return c;
}

// The half-edge of the ring through edge's partner links that starts (ends) at the vertex and has a
// previous (next) link; null when none does.
HalfEdge *ring_half_edge_at(Edge *edge, const Vertex *vertex, bool starting) {
  for (HalfEdge *h : partner_ring(edge->half_edge)) {
    if (starting && h->start_vertex() == vertex && h->previous != nullptr) return h;
    if (!starting && h->end_vertex() == vertex && h->next != nullptr) return h;
  }
  return nullptr;
}

void fix_links_at(Vertex *vertex) {
  const ModelObject *body_vertex = link_of(vertex)->side_a.entity;
  if (vertex->edge_count() == 0 || !is_vertex(body_vertex)) return;
  Edge *first_edge = vertex->edge(0);
  HalfEdge *start = ring_half_edge_at(first_edge, vertex, true);
  if (start == nullptr) return;
  Edge *edge = start->edge;
  // The walk from edge to edge round the vertex can close on a cycle short of its start (a contact
  // line along a seam edge brings its two wire edges back to each other): each edge is visited
  // once, and the walk ends where it would repeat one.
  std::vector<Edge *> visited;
  TopologyWalk walk(Edge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  do {
    walk.step();
    for (HalfEdge *h : partner_ring(edge->half_edge)) {
      if (h->start_vertex() != vertex) continue;
      PairAttribute *pair = pair_of(h);
      auto *attached = pair != nullptr ? static_cast<HalfEdge *>(pair->other_entity) : nullptr;
      if (attached == nullptr) continue;
      HalfEdge *c = half_edge_starting_at(attached, static_cast<const Vertex *>(body_vertex));
      if (c == attached) continue;
      trace(TRACE_STEPS, "re-attached", h, c);
      pair->set_other_entity(c);
      if (pair->mode == 0)
        if (RingAttribute *ring = ring_attribute_of(h->edge)) ring->set_side_a(c->edge, ring->flag_a);
    }
    HalfEdge *arriving = ring_half_edge_at(edge, vertex, false);
    if (arriving == nullptr) break;
    visited.push_back(edge);
    edge = arriving->next->edge;
  } while (edge != start->edge && std::find(visited.begin(), visited.end(), edge) == visited.end());
}

}  // namespace

ObjectList *imprint_intersection_wires(Body *wires) {
  check_body_arg(wires);
  // A solid or sheet is no intersection result: imprinting nothing from it would hide the mix-up.
  if (wires->first_wire == nullptr && wires->first_region != nullptr) raise_error(MSG_ARG_NOT_WIRE_BODY);
  // An intersection that found nothing imprints nothing.
  if (wires->first_wire == nullptr) return nullptr;
  trace(TRACE_START, "start", wires);
  if (FILE *out = trace_at(TRACE_WIRE_BODY)) wires->debug_print(out);
  // The caller's once the work is done; freed when an error unwinds.
  auto result = std::make_unique<ObjectList>();
  ObjectList regions, side_a, side_b;
  struct RegionListScope {
    explicit RegionListScope(ObjectList *list) { g_imprint_region_list = list; }
    ~RegionListScope() { g_imprint_region_list = nullptr; }
  } region_scope(&regions);

  trace(TRACE_PHASES, "copying wires", wires);
  Wire *copies = nullptr;
  for (Wire *wire = wires->first_wire; wire != nullptr; wire = wire->next) {
    Wire *copy = imprint_copy_wire(wire, &side_a, &side_b, result.get());
    copy->set_next(copies);
    copies = copy;
  }
  trace(TRACE_PHASES, "second side", wires);
  imprint_side(&side_b, nullptr);
  while (copies != nullptr) {
    Wire *next = copies->next;
    copies->lose();
    copies = next;
  }
  trace(TRACE_PHASES, "first side", wires);
  imprint_side(&side_a, result.get());
  for (Wire *wire = wires->first_wire; wire != nullptr;) {
    Wire *next = wire->next;
    wire->lose();
    wire = next;
  }
  wires->set_first_wire(nullptr);
  if (FILE *out = trace_at(TRACE_PHASES)) std::fprintf(out, "imprint_wires: region edges of %d faces\n", regions.count());
  for (ModelObject *face : listed(&regions)) imprint_region_edges(static_cast<Face *>(face));
  return result.release();
}

Wire *imprint_copy_wire(Wire *wire, ObjectList *side_a, ObjectList *side_b, ObjectList *result) {
  auto *copy = new Wire();
  Edge *first_edge = wire->first_half_edge->edge;
  RingAttribute *first_ring = ring_attribute_of(first_edge);
  if (first_ring == nullptr) raise_error(MSG_STITCH_NO_PARTNER_EDGE);
  copy->set_first_half_edge(first_ring->half_edges);

  std::vector<Vertex *> noted;
  EdgeVisit visit(first_edge);
  for (size_t i = 0; Edge *x = visit.at(i); ++i) {
    Vertex *start = vertex_copy(x->start_vertex, &noted);
    Vertex *end = vertex_copy(x->end_vertex, &noted);
    auto *y = new Edge(start, end, x->curve, x->sense);
    RingAttribute *ring = ring_attribute_of(x);
    if (ring == nullptr) raise_error(MSG_STITCH_NO_PARTNER_EDGE);
    HalfEdge *spare = ring->half_edges;
    ring->set_half_edges(nullptr);
    new RingAttribute(y, ring);
    y->set_half_edge(spare);
    for (HalfEdge *h : partner_ring(spare)) h->set_edge(y);
    trace(TRACE_STEPS, "edge copy", x, y);
    bool listed_in_result = false;
    for (HalfEdge *m : partner_ring(x->half_edge)) {
      m->set_wire(nullptr);
      if (m->previous != nullptr) visit.add(m->previous->edge);
      if (m->next != nullptr) visit.add(m->next->edge);
      if (!is_edge(ring->entity_a) && !listed_in_result) {
        result->add(x);
        listed_in_result = true;
      }
    }
  }
  bool any_a = false, any_b = false;
  list_vertex_sides(noted, side_a, side_b, &any_a, &any_b);
  if (!any_a) side_a->add(wire);
  if (!any_b) side_b->add(copy);
  return copy;
}

void edge_add_split_point(Edge *edge, Vertex *vertex, double t) {
  ItemListAttribute *list = split_points_of(edge);
  if (list == nullptr)
    new ItemListAttribute(edge, ItemListAttribute::new_item(nullptr, vertex, t));
  else
    list->insert_item(vertex, t);
}

void imprint_side(ObjectList *side, ObjectList *result) {
  imprint_split_edges(side);
  imprint_fix_pair_links(side);
  imprint_rebuild_loops(side, result);
}

void imprint_split_edges(ObjectList *list) {
  for (ModelObject *object : listed(list)) {
    if (!is_vertex(object)) continue;
    auto *vertex = static_cast<Vertex *>(object);
    IntersectionVertexAttribute *link = required_link(vertex);
    if (is_edge(link->side_a.entity)) split_edge_at_point(static_cast<Edge *>(link->side_a.entity), vertex);
  }
}

void split_edge_at_point(Edge *edge, Vertex *wire_vertex) {
  IntersectionVertexAttribute *link = required_link(wire_vertex);
  auto *body_vertex = new Vertex(wire_vertex->point);
  link->set_side_a(body_vertex, k_imprint_vertex_link_param, nullptr);
  const std::vector<HalfEdge *> uses = partner_ring(edge->half_edge);
  Edge *piece = edge_split_at_vertex(edge, body_vertex);
  // Each new use starts on its old use's parameter curve; the alignment then cuts the curve and
  // every parameter curve of both pieces exactly between their vertices.
  for (HalfEdge *use : uses) {
    HalfEdge *cut = use->sense == 0 ? use->next : use->previous;
    if (use->param_curve != nullptr && cut != nullptr && cut->edge == piece) cut->set_param_curve(use->param_curve);
  }
  edge_align_param_curves(edge);
  edge_align_param_curves(piece);
  trace(TRACE_STEPS, "split edge", edge, piece);
  move_split_points(edge, piece, wire_vertex);
}

void imprint_fix_pair_links(ObjectList *list) {
  for (ModelObject *object : listed(list))
    if (is_vertex(object)) fix_links_at(static_cast<Vertex *>(object));
}
