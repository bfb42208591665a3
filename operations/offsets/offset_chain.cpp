/*
 * Joins the offset pieces of a profile wire into one run and keeps a node list tying each piece to
 * the profile part it came from. At a corner the gap between two neighbouring pieces is measured
 * and filled with an arc or a mitre; with no gap the two pieces are made to share a vertex.
 * Half-circle caps can then close the ends of an open profile, which needs the edge pieces in the
 * list beforehand. The half-edge links and the node list are separate structures, and both have to
 * stay in profile order.
 */
#include "operations/offsets/offset_chain.h"

#include <cmath>

#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_offset_chain("trace_offset_chain");

namespace {

constexpr int TRACE_CAPS = 20;

// Corner and cap circles are circles.
constexpr double CIRCLE_RATIO = 1.0;
// The mitre direction must not point against the profile's travel.
constexpr double MITRE_MIN_ALONG_TRAVEL = 0.0;

Vector3 diff(const Point3 &p, const Point3 &q) {
  Vector3 out;
  return point3_diff(out, p, q);
}

Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 out;
  return vec3_cross(out, a, b);
}

Vector3 unit(const Vector3 &v) { return UnitVector3(v); }

// A new half-edge (sense 0) on edge, between previous and next, in previous's wire.
HalfEdge *insert_piece(Edge *edge, HalfEdge *previous, HalfEdge *next) {
  // offset_corner_join finds the new half-edge by walking the next links from a to b, so it has to
  // sit between these two neighbours.
  HalfEdge *piece = new HalfEdge(edge, 0, previous, next);
  piece->set_wire(previous->wire());
  return piece;
}

// u, w and their normal N for the corner S between P and Q; N falls back to the travel at the end of
// the node's source half-edge crossed with w when P, S and Q are in line.
Vector3 corner_normal(const OffsetNode *node, const Vector3 &u, const Vector3 &w) {
  Vector3 normal = cross(u, w);
  // With u and w opposite, the cross product vanishes and does not say which way the half circle
  // goes. Travel (1,0,0), u (0,1,0) and w (0,-1,0) give N = (0,0,-1); N x u is then (1,0,0), so
  // the arc bulges ahead, along the travel.
  if (vec3_length(normal) <= g_resolution && node->source_half_edge != nullptr) {
    UnitVector3 travel;
    half_edge_end_tangent(&travel, node->source_half_edge, nullptr);
    normal = cross(travel, w);
  }
  return normal;
}

// Makes edge's vertex at the given end of half-edge h (its start when at_start) be vertex, and loses
// the former one.
void replace_vertex(HalfEdge *h, int at_start, Vertex *vertex) {
  Edge *edge = h->edge;
  // A half-edge of nonzero sense runs against its edge, so its start is the edge's end vertex.
  const bool edge_start = (at_start != 0) == (h->sense == 0);
  Vertex *former = edge_start ? edge->start_vertex : edge->end_vertex;
  if (former == vertex) return;
  if (edge_start)
    edge->set_start_vertex(vertex);
  else
    edge->set_end_vertex(vertex);
  // On a closed edge the former vertex may still serve the other end, and then it must stay.
  if (former != nullptr && former != edge->start_vertex && former != edge->end_vertex) former->lose();
}

}  // namespace

OffsetNode::OffsetNode(HalfEdge *piece_, Vertex *source_vertex_) : piece(piece_), source_vertex(source_vertex_) {}

// The test reads the parameter piece_, not the member: no_curve is declared before piece and is
// therefore initialised first. piece_ must not be null.
OffsetNode::OffsetNode(HalfEdge *piece_, HalfEdge *source_half_edge_)
    : no_curve(piece_->edge->curve == nullptr ? 1 : 0), piece(piece_), source_half_edge(source_half_edge_) {}

OffsetNode::OffsetNode(HalfEdge *piece_, Vertex *source_vertex_, HalfEdge *source_half_edge_)
    : no_curve(source_vertex_ == nullptr && piece_->edge->curve == nullptr ? 1 : 0),
      piece(piece_),
      source_vertex(source_vertex_),
      source_half_edge(source_half_edge_) {}

OffsetChain::OffsetChain(double distance_, const Vector3 &direction_, int keep)
    : distance(distance_), direction(direction_), keep_source_references(keep) {
  reset();
}

// An empty list is the two sentinels pointing at each other, so linking and unlinking between them
// need no test for a null neighbour.
void OffsetChain::reset() {
  head.previous = nullptr;
  head.next = &tail;
  tail.previous = &head;
  tail.next = nullptr;
}

void OffsetChain::clear() {
  OffsetNode *node = head.next;
  while (node != &tail) {
    // The link is read before the node that holds it is deleted.
    OffsetNode *following = node->next;
    delete node;
    node = following;
  }
  reset();
}

void OffsetChain::debug_print(FILE *stream) const {
  std::fprintf(stream, "offset chain: distance %g, direction (%g %g %g), keep %d\n", distance, direction.x,
               direction.y, direction.z, keep_source_references);
  for (const OffsetNode *node = head.next; node != &tail; node = node->next)
    std::fprintf(stream, "  piece %p: keep %d %d, inverted %d, no curve %d, cap %d, vertex %p, half-edge %p\n",
                 static_cast<const void *>(node->piece), node->keep_start, node->keep_end, node->inverted,
                 node->no_curve, node->cap, static_cast<const void *>(node->source_vertex),
                 static_cast<const void *>(node->source_half_edge));
}

// place->next is used until the last assignment overwrites it. It must not be null, so the tail
// sentinel cannot be the place.
void offset_node_insert_after(OffsetNode *place, OffsetNode *node) {
  node->previous = place;
  node->next = place->next;
  place->next->previous = node;
  place->next = node;
}

// The node must be in a list: its null links after this call would be dereferenced by a second
// one.
void offset_node_unlink(OffsetNode *node) {
  node->previous->next = node->next;
  node->next->previous = node->previous;
  node->next = nullptr;
  node->previous = nullptr;
}

HalfEdge *wire_chain_start(const Wire *wire) {
  HalfEdge *first = wire->first_half_edge;
  if (first == nullptr) return nullptr;
  // An open chain's ends are half-edges whose previous (next) is themselves.
  HalfEdge *h = first;
  // The wire's first half-edge may lie inside an open chain, so the walk goes backwards: in a, b,
  // c with b as first it returns a. A ring comes round to first and ends the loop.
  do {
    if (h->previous == h) return h;
    h = h->previous;
  } while (h != first);
  return first;
}

void offset_corner_arc(OffsetNode *node, double distance, const Point3 &corner, const Point3 &end_of_a,
                       const Point3 &start_of_b, HalfEdge *a, HalfEdge *b) {
  const Vector3 u = unit(diff(end_of_a, corner));
  const Vector3 w = unit(diff(start_of_b, corner));
  const UnitVector3 normal(corner_normal(node, u, w));
  Vector3 major;
  // The major axis points at a's end and the normal turns u towards w, so the arc leaves a's end
  // and reaches b's start the short way round. The sign of the distance is dropped because u
  // already carries the side.
  vec3_scale(major, std::fabs(distance), u);
  CurveEntity *circle = new EllipseCurve(&corner, &normal, &major, CIRCLE_RATIO);
  insert_piece(new Edge(a->end_vertex(), b->start_vertex(), circle, 0), a, b);
}

void offset_corner_miter(OffsetNode *node, double distance, const Point3 &corner, const Point3 &end_of_a,
                         const Point3 &start_of_b, HalfEdge *a, HalfEdge *b) {
  const Vector3 u = unit(diff(end_of_a, corner));
  const Vector3 w = unit(diff(start_of_b, corner));
  const Vector3 normal = corner_normal(node, u, w);
  if (vec3_length(normal) <= g_resolution) {
    offset_corner_arc(node, distance, corner, end_of_a, start_of_b, a, b);
    return;
  }
  // m and v are tangents of the corner circle at a's end and b's start, both in the sense from u
  // to w; they are the directions of the two straight legs.
  const UnitVector3 m(cross(normal, u));
  UnitVector3 travel;
  if (node->source_half_edge != nullptr) half_edge_end_tangent(&travel, node->source_half_edge, nullptr);
  const UnitVector3 v(cross(normal, w));
  // h is the cosine of half the turn; the meeting point is |d| / h from the corner.
  const double h = std::sqrt((vec3_dot(m, v) + 1.0) * 0.5);
  // At a limit of 4 the arc takes over once h is 0.25 or less, a turn of about 151 degrees or
  // more. This has to precede the division by h below.
  if (vec3_dot(m, travel) < MITRE_MIN_ALONG_TRAVEL || h * OFFSET_MITRE_LIMIT <= 1.0) {
    offset_corner_arc(node, distance, corner, end_of_a, start_of_b, a, b);
    return;
  }
  Vector3 leg;
  // For corner (0,0,0), a's end (0,-2,0) and b's start (2,0,0), m is (1,0,0), h is 0.707 and the
  // gap 2.828. The leg is 2.828 / 0.707 / 2 = 2 long, and the meeting point is (2,-2,0).
  vec3_scale(leg, vec3_length(diff(end_of_a, start_of_b)) / h * 0.5, m);
  Point3 meeting_point;
  point3_add_vec(meeting_point, end_of_a, leg);
  PointEntity *meeting = new PointEntity(meeting_point);

  Vertex *meeting_vertex;
  // Becomes a's new leg if there is one, so that b's leg is inserted after it and not before it.
  HalfEdge *a_side = a;
  if (dynamic_cast<LineCurve *>(a->edge->curve) != nullptr) {
    meeting_vertex = a->end_vertex();
    // The vertex itself stays and only its point moves, which lengthens the line without a new
    // half-edge.
    meeting_vertex->set_point(meeting);
    a->edge->set_sense(a->edge->sense);
  } else {
    meeting_vertex = new Vertex(meeting);
    CurveEntity *line = new LineCurve(&end_of_a, &m);
    a_side = insert_piece(new Edge(a->end_vertex(), meeting_vertex, line, 0), a, b);
  }
  if (dynamic_cast<LineCurve *>(b->edge->curve) != nullptr) {
    replace_vertex(b, 1, meeting_vertex);
    b->edge->set_sense(b->edge->sense);
  } else {
    // The line is rooted at b's start and runs along v, so the meeting point lies behind its root.
    CurveEntity *line = new LineCurve(&start_of_b, &v);
    insert_piece(new Edge(meeting_vertex, b->start_vertex(), line, 0), a_side, b);
  }
}

int offset_corner_join(OffsetChain *chain, OffsetNode **current, HalfEdge *a, Vertex *corner, double distance,
                       int mode) {
  (void)chain;
  // a must already be linked to the following piece, since b is taken from that link.
  HalfEdge *b = a->next;
  Point3 end_of_a, start_of_b;
  half_edge_end_point(&end_of_a, a, nullptr);
  half_edge_start_point(&start_of_b, b, nullptr);
  Vector3 gap = diff(end_of_a, start_of_b);
  if (vec3_length(gap) > g_resolution) {
    const Point3 &s = corner->point->position;
    if (mode == 0)
      offset_corner_arc(*current, distance, s, end_of_a, start_of_b, a, b);
    else if (mode == 1)
      offset_corner_miter(*current, distance, s, end_of_a, start_of_b, a, b);
    else
      return 0;
    // A mitre between two lines inserts no half-edge, so this loop may add no node although the
    // gap was filled. Advancing *current keeps several corner pieces in travel order.
    for (HalfEdge *h = a->next; h != b; h = h->next) {
      OffsetNode *node = new OffsetNode(h, corner);
      offset_node_insert_after(*current, node);
      *current = node;
    }
    return 1;
  }
  if (a->end_vertex() != b->start_vertex()) {
    // Replacing only the start vertex of a closed edge would leave it with two different end
    // vertices, so in that case a takes over b's vertex instead.
    if (b->edge->start_vertex == b->edge->end_vertex)
      replace_vertex(a, 0, b->start_vertex());
    else
      replace_vertex(b, 1, a->end_vertex());
  }
  return 0;
}

void offset_chain_end_caps(OffsetChain *chain) {
  // Cap nodes have no source half-edge, so a second call on a capped chain stops here.
  if (chain->empty() || chain->first()->source_half_edge == nullptr) return;
  const Wire *wire = chain->first()->source_half_edge->wire();
  if (wire == nullptr) return;
  HalfEdge *first_source = wire_chain_start(wire);
  HalfEdge *last_source = first_source;
  while (last_source->next != last_source && last_source->next != first_source) last_source = last_source->next;
  Point3 start, end;
  half_edge_start_point(&start, first_source, nullptr);
  half_edge_end_point(&end, last_source, nullptr);
  // A profile whose ends coincide is closed and gets no caps, even if its half-edges are not
  // linked as a ring.
  if (vec3_length(diff(start, end)) <= g_resolution) return;
  const Vector3 &n = chain->direction;
  const double d = chain->distance;

  UnitVector3 t;
  half_edge_start_tangent(&t, first_source, nullptr);
  // With n = (0,0,1), t = (1,0,0) and d = 2, f is (0,2,0). The cap starts at start + f, and the
  // normal t x f leads it through (-2,0,0) from start, behind the profile. A negative d flips f
  // and the normal together, so the bulge stays behind.
  Vector3 f;
  vec3_scale_in_place(vec3_cross(f, n, t), d);
  Point3 at;
  Vertex *cap_start = new Vertex(new PointEntity(point3_add_vec(at, start, f)));
  UnitVector3 normal(cross(t, f));
  HalfEdge *first_piece = chain->first()->piece;
  HalfEdge *start_cap = new HalfEdge(
      new Edge(cap_start, first_piece->start_vertex(), new EllipseCurve(&start, &normal, &f, CIRCLE_RATIO), 0), 0,
      nullptr, first_piece);
  // An open chain's first half-edge is its own previous; wire_chain_start looks for exactly this.
  start_cap->set_previous(start_cap);
  start_cap->set_wire(first_piece->wire());
  // If the wire began at the first piece, it now has to begin at the cap in front of it.
  if (first_piece->wire() != nullptr && first_piece->wire()->first_half_edge == first_piece)
    first_piece->wire()->set_first_half_edge(start_cap);

  UnitVector3 t_end;
  half_edge_end_tangent(&t_end, last_source, nullptr);
  // The factors are swapped compared with the start, so f_end points to the last piece's side:
  // (0,-2,0) for the same numbers. The cap leaves from there, passes (2,0,0) ahead of the end and
  // finishes at end - f_end.
  Vector3 f_end;
  vec3_scale_in_place(vec3_cross(f_end, t_end, n), d);
  Vertex *cap_end = new Vertex(new PointEntity(point3_sub_vec(at, end, f_end)));
  UnitVector3 normal_end(cross(f_end, t_end));
  HalfEdge *last_piece = chain->last()->piece;
  HalfEdge *end_cap = new HalfEdge(
      new Edge(last_piece->end_vertex(), cap_end, new EllipseCurve(&end, &normal_end, &f_end, CIRCLE_RATIO), 0), 0,
      last_piece, nullptr);
  end_cap->set_next(end_cap);
  end_cap->set_wire(last_piece->wire());

  OffsetNode *start_node = new OffsetNode(start_cap, first_source->start_vertex());
  start_node->cap = 1;
  offset_node_insert_after(&chain->head, start_node);
  OffsetNode *end_node = new OffsetNode(end_cap, last_source->end_vertex());
  end_node->cap = 1;
  offset_node_insert_after(chain->last(), end_node);
  if (trace_offset_chain.at(TRACE_CAPS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "offset chain: end caps about (%g %g %g) and (%g %g %g)\n", start.x, start.y, start.z,
                 end.x, end.y, end.z);
}
