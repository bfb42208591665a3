// Edge-face intersection: the crossings of a face's boundary edges with a cutting surface,
// sorted onto the intersection curves that lie on that surface and classified against the face.

#include "curveint/edge_face_intersect.h"

#include <cmath>
#include <memory>

#include "curveint/csi_intersect.h"
#include "curveint/half_edge_surface.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/curve_def.h"
#include "geometry/entities/face_boundary_intersect_records.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/objects/debug_field_print.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

// Turns the meetings of a face's boundary with a cutter into hits along given curves, each hit
// saying where the curve stands against the face before and after it. The body walks loops, each
// loop's ring of half-edges solves its edges against the cutter, each crossing is tested against
// every curve, and the classified hits are inserted by parameter. Curves and holders are two
// parallel lists, stepped together. A crossing at a vertex is settled from two neighbouring
// half-edges, so the ring keeps the crossings of the current, the next and the first one. Hits
// borrow crossings only while the ring is walked.
TraceOption trace_edge_face("trace_edge_face");

namespace {

constexpr unsigned TRACE_LISTS = 30;
constexpr unsigned TRACE_DECISIONS = 35;

// Zero threshold: the tolerance of the point-on-curve and point-on-surface tests (which widen it
// to the resolution), the sign threshold of dot products and the length of a vanishing normal.
constexpr double EDGE_FACE_ZERO = 1.0e-12;
// Factor under the square root of the touching tolerance: a curve of relative curvature h stays
// within the resolution of its tangent over an angle of about sqrt(2 h resolution).
constexpr double EDGE_FACE_TOUCH_FACTOR = 2.0;
// Corner thresholds: |T1 x T2 . N| below this multiple of the direction tolerance is no turn, and
// T1 . T2 above the cosine counts as running straight on.
constexpr double EDGE_FACE_CORNER_FACTOR = 10.0;
constexpr double EDGE_FACE_STRAIGHT_COSINE = 0.999;
constexpr double TWO_PI = 6.283185307179586476925;

// The callers print straight to g_debug_file, so the stream test here is their only guard against
// a null stream.
bool tracing(unsigned level) { return trace_edge_face.at(level) && g_debug_file != nullptr; }

// A null transform counts as not reflecting.
bool reflects(const Transform *t) { return t != nullptr && t->reflection != 0; }

double distance(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

bool is_on(int state) { return state == CS_ON || state == CS_ON_BEYOND_BOX; }
bool has_beyond_box(const IntersectionPoint *r) {
  return r->relation_before == CS_ON_BEYOND_BOX || r->relation_after == CS_ON_BEYOND_BOX;
}

// A vector of no usable length gives the zero vector instead of a division by nearly zero; callers
// recognise a missing normal by that length.
Vector3 unit_of(const Vector3 &v) {
  const double length = vec3_length(v);
  return length > EDGE_FACE_ZERO ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3(0.0, 0.0, 0.0);
}
Vector3 cross(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  return vec3_cross(c, a, b);
}
Vector3 scaled(double s, const Vector3 &v) { return Vector3(s * v.x, s * v.y, s * v.z); }

// The edge's curve placed by t and oriented with the edge, so that its parameter is the edge's.
struct EdgeCurve {
  // An edge without a curve leaves def null, so every user either tests def or has tested
  // edge->curve first.
  EdgeCurve(const Edge *edge, const Transform *t)
      : def(edge->curve != nullptr ? edge->curve->transformed_definition(t, edge->sense) : nullptr) {}
  std::unique_ptr<CurveDef> def;
};

// The half-edge's geometry at edge parameter p: the unit tangent along the half-edge, the
// curvature vector and the face's normal.
struct HalfEdgeFrame {
  Vector3 tangent;
  Vector3 curvature;
  Vector3 normal;
};

// Parameter p is the edge's. A half-edge of non-zero sense runs the other way, so its tangent is
// negated and the normal is asked at -p. The curvature vector needs no sign, since it does not
// depend on the direction of travel.
HalfEdgeFrame half_edge_frame(const HalfEdge *half_edge, const CurveDef *curve, double p, const Transform *t) {
  HalfEdgeFrame frame;
  Point3 at;
  Vector3 d1, d2;
  curve->evaluate(p, &at, &d1, &d2, 0, 0);
  frame.tangent = scaled(half_edge->sense != 0 ? -1.0 : 1.0, unit_of(d1));
  curve->curvature_at(&frame.curvature, p, 0, 0);
  // The normal comes through a function pointer that has to be installed before any classification
  // runs.
  if (g_he_surface_normal_at == nullptr) raise_error(MSG_OPERATION_FAILED);
  g_he_surface_normal_at(&frame.normal, half_edge, half_edge->sense != 0 ? -p : p, t, nullptr, nullptr);
  return frame;
}

// The edge parameter at the half-edge's end (its start when at_start).
double half_edge_end_param(HalfEdge *half_edge, bool at_start) {
  double p = 0.0;
  // A forward half-edge ends where its edge ends, a reversed one where its edge starts. With
  // reversed sense and at_start set, the test is false != true, so the edge's end parameter is
  // returned.
  const bool edge_end = (half_edge->sense == 0) != at_start;
  return edge_end ? *half_edge->edge->end_param(&p) : *half_edge->edge->start_param(&p);
}

Face *half_edge_face(const HalfEdge *half_edge) {
  const Loop *loop = half_edge->loop();
  return loop != nullptr ? loop->face : nullptr;
}

// A node made from a parameter, a crossing, a half-edge, a state and a side.
CurveSurfaceHit *new_hit(double param, CurveCurveHit *x, HalfEdge *half_edge, int state, int side) {
  return new CurveSurfaceHit(param, x, half_edge, state, side);
}

void set_states(CurveSurfaceHit *hit, int before, int after) {
  hit->side_a.relation = before;
  hit->side_b.relation = after;
}

// Under a reflecting transform the two sides of a boundary change places; on and undecided mean
// the same either way.
int swap_inside_outside(int state) {
  return state == BS_INSIDE ? BS_OUTSIDE : (state == BS_OUTSIDE ? BS_INSIDE : state);
}

// A curve's ends: its records when present, else the ends of a bounded, aperiodic range.
struct CurveEnds {
  bool has_start = false, has_end = false;
  Point3 start, end;
  double start_param = 0.0, end_param = 0.0;
};

CurveEnds curve_ends(const SurfaceIntersection *c) {
  CurveEnds ends;
  Interval range;
  // A periodic curve without records has no ends at all, so a crossing on it can match only
  // through the point-on-curve test.
  const bool from_range = c->curve != nullptr && c->curve->is_periodic() == 0 &&
                          c->curve->param_range(&range, nullptr)->high - range.low >= EDGE_FACE_ZERO;
  if (c->start != nullptr) {
    ends.has_start = true;
    ends.start = c->start->position;
    ends.start_param = c->start_param;
  } else if (from_range) {
    ends.has_start = true;
    ends.start_param = range.low;
    c->curve->point_at(&ends.start, range.low, 0, 0);
  }
  if (c->end != nullptr) {
    ends.has_end = true;
    ends.end = c->end->position;
    ends.end_param = c->end_param;
  } else if (from_range) {
    ends.has_end = true;
    ends.end_param = range.high;
    c->curve->point_at(&ends.end, range.high, 0, 0);
  }
  return ends;
}

// Both parameters of a curve for the mid-point test: its records, else its range.
void curve_span(const SurfaceIntersection *c, double *s0, double *s1) {
  // Each end is chosen by itself: a curve with only a start record runs from that record to the
  // high end of its range.
  Interval range;
  c->curve->param_range(&range, nullptr);
  *s0 = c->start != nullptr ? c->start_param : range.low;
  *s1 = c->end != nullptr ? c->end_param : range.high;
}

// The crossings of one edge with the cutter.
CurveCurveHit *edge_crossings(Edge *edge, const Transform *t, const SurfaceDef *cutter, const Box3 *search_box) {
  double t0 = 0.0, t1 = 0.0;
  edge->start_param(&t0);
  edge->end_param(&t1);
  Point3 p0, p1;
  const Point3 *s = edge->start_position();
  const Point3 *e = edge->end_position();
  if (s != nullptr) point3_transform(p0, *s, t);
  if (e != nullptr) point3_transform(p1, *e, t);
  // A missing end position is passed as null, which leaves that side without a point.
  CurveBounds bounds(s != nullptr ? &p0 : nullptr, t0, e != nullptr ? &p1 : nullptr, t1);
  IntersectionPoint *points = nullptr;
  if (edge->curve != nullptr) {
    Box3 box;
    edge_box(&box, edge, nullptr);
    box3_transform(box, box, t);
    // Leaving here on disjoint boxes saves the transformed copy of the curve and the whole
    // intersection.
    if (box3_overlap(&box, search_box) == 0) return nullptr;
    box.intersect_in_place(search_box);
    const EdgeCurve curve(edge, t);
    // The solver gets a copy because it takes the bounds by a pointer it may write through, while
    // crossings_of_edge below compares against the original parameters exactly.
    CurveBounds asked = bounds;
    points = csi_intersect(curve.def.get(), cutter, &asked, &box);
  } else {
    // An edge without a curve has only its end points to offer. The end's record is made first and
    // handed to the start's, so the start leads the list, which is the order crossings_of_edge
    // expects. The states stay undecided because there is no direction to judge by.
    if (e != nullptr && cutter->contains_point(&p1, EDGE_FACE_ZERO, nullptr, nullptr) != 0)
      points = new IntersectionPoint(points, p1, t1, CS_UNDECIDED, CS_UNDECIDED);
    if (s != nullptr && cutter->contains_point(&p0, EDGE_FACE_ZERO, nullptr, nullptr) != 0)
      points = new IntersectionPoint(points, p0, t0, CS_UNDECIDED, CS_UNDECIDED);
  }
  return crossings_of_edge(points, edge, &bounds);
}

// Owns the crossing lists of one ring walk.
struct CrossingList {
  CurveCurveHit *head = nullptr;
  // The destructor frees the list on every normal way out of the ring walk, including its early
  // breaks.
  ~CrossingList() { crossing_list_free(head); }
};

void trace_crossings(const char *what, const CurveCurveHit *list) {
  std::fprintf(g_debug_file, "edge_face %s:\n", what);
  for (const CurveCurveHit *x = list; x != nullptr; x = x->next) x->print(g_debug_file);
}

// Moves x's point and edge parameters to the record r's.
void take_position(CurveSurfaceHit *hit, const IntersectionPoint *r) {
  // Both parameters get the same value here; add_curve_hit later replaces the second one when a
  // neighbouring half-edge shares the hit.
  hit->position = r->position;
  hit->curve_param_a = hit->curve_param_b = r->parameter;
}

// The partner crossing of V on the next half-edge: the first crossing of its edge (the last for
// a half-edge running backwards), when it lies at V.
CurveCurveHit *partner_crossing(const HalfEdge *next, CurveCurveHit *next_crossings, const Vertex *v) {
  if (next_crossings == nullptr) return nullptr;
  CurveCurveHit *y = next_crossings;
  // The list ascends in the edge's parameter, so the start of a reversed half-edge is found at the
  // tail.
  if (next->sense != 0)
    while (y->next != nullptr) y = y->next;
  // The vertex is compared by identity, not by distance, so only a crossing that crossings_of_edge
  // tied to the vertex counts.
  return y->vertex == v ? y : nullptr;
}

// The hit of crossing x on h classified from its record (refined on the auxiliary surface when a
// range), as add_curve_hit's step for both the crossing and its partner.
void classify_crossing(CurveSurfaceHit *hit, CurveCurveHit *x, HalfEdge *h, const Transform *t,
                       SurfaceIntersection *c, int index, bool at_end) {
  // A range crossing touches the cutter over a stretch and has no sharp position. The contact
  // surface gives it one, and then the states and the code compared with them both have to come
  // from that surface.
  if (x->point->range_flag != 0 && c->contact_surface != nullptr) {
    const IntersectionPoint *r = refine_range_crossing(x, h, t, c->contact_surface);
    // A point is required here, while the search over the curves simply passes over a curve for
    // which the refinement finds none.
    if (r == nullptr) raise_error(MSG_EDGE_FACE_REFINE_NO_POINT);
    take_position(hit, r);
    classify_curve_hit(hit, r->relation_before, r->relation_after, c->contact_codes[index], t, c->curve,
                       at_end ? 1 : 0);
  } else {
    // Without a refinement, a curve of non-zero kind is classified by tangents and curvatures, as
    // at a curve's end, unless the crossing is a plain one.
    classify_curve_hit(hit, x->point->relation_before, x->point->relation_after, c->relation[0][index], t,
                       c->curve, (at_end || c->kind != 0) ? 1 : 0);
  }
}

// Undecided on a side becomes outside where the other hit is inside or on there.
int settle_undecided(int state, int other) {
  // Undecided beside inside gives outside; undecided beside outside or undecided stays as it is.
  return state == BS_UNDECIDED && (other == BS_INSIDE || other == BS_ON) ? BS_OUTSIDE : state;
}
bool both(const CurveSurfaceHit *h, int state) { return h->side_a.relation == state && h->side_b.relation == state; }
bool same_states(const CurveSurfaceHit *a, const CurveSurfaceHit *b) {
  return a->side_a.relation == b->side_a.relation && a->side_b.relation == b->side_b.relation;
}

// The class of a corner from the curvatures of the two half-edges at h's end.
int corner_curvature_class(HalfEdge *h, const Transform *t, const Vector3 &normal, const Vector3 &tangent) {
  // Used where the two half-edges have parallel tangents, so that only their bending separates
  // them. The numbers a and b are the curvatures measured along normal x tangent. With a straight
  // first edge (a = 0) and a second one bending 0.5 that way, b exceeds a and the corner is
  // convex.
  HalfEdge *n = h->next;
  const EdgeCurve ch(h->edge, t), cn(n->edge, t);
  if (ch.def == nullptr || cn.def == nullptr) return CORNER_UNDECIDED;
  Vector3 k1, k2;
  // Both curvatures are taken at the shared vertex: the end of h and the start of its successor.
  ch.def->curvature_at(&k1, half_edge_end_param(h, false), 0, 0);
  cn.def->curvature_at(&k2, half_edge_end_param(n, true), 0, 0);
  const double a = vec3_dot(cross(k1, normal), tangent);
  const double b = vec3_dot(cross(k2, normal), tangent);
  if (b - g_direction_tolerance > a) return CORNER_CONVEX;
  if (std::fabs(a - b) <= g_direction_tolerance) return CORNER_UNDECIDED;
  return CORNER_REFLEX;
}

// h's end frame and the next half-edge's start frame.
void corner_frames(HalfEdge *h, const Transform *t, HalfEdgeFrame *end, HalfEdgeFrame *start) {
  // Unlike the curvature comparison, which answers undecided, a corner with a missing curve is an
  // error here, because there is no tangent to return.
  const EdgeCurve ch(h->edge, t), cn(h->next->edge, t);
  if (ch.def == nullptr || cn.def == nullptr) raise_error(MSG_EDGE_FACE_NO_CURVE);
  *end = half_edge_frame(h, ch.def.get(), half_edge_end_param(h, false), t);
  *start = half_edge_frame(h->next, cn.def.get(), half_edge_end_param(h->next, true), t);
}

// The angle from a to b about n, in (-pi, pi], moved into [0, 2 pi) past the tolerance.
double turn_angle(const Vector3 &a, const Vector3 &b, const Vector3 &n) {
  double angle = std::atan2(vec3_dot(cross(a, b), n), vec3_dot(a, b));
  // A turn of -pi/2 becomes 3 pi/2, but a value just below zero within the tolerance is left
  // negative. Callers therefore test for no turn with <= tolerance and must not assume a result of
  // zero or more.
  if (angle < -g_direction_tolerance) angle += TWO_PI;
  return angle;
}

// n's states where it meets m decided the other way round (n's side 2 against m's side 0, or the
// reverse): their_state is m's state on the side that continues n's far side, near the side
// of n that the result goes to, far the other, on_side the side an along-edge result takes.
void combine_opposed(CurveSurfaceHit *n, int their_state, HalfEdge *h, const Transform *t, int *near, int *far,
                     int on_side) {
  // Both states are copied first, since near and far point into n and are overwritten below.
  // Opposite states on the two half-edges cannot be merged, so the bending at the corner decides.
  const int b = *far, c = their_state;
  if ((b == BS_OUTSIDE && c == BS_INSIDE) || (b == BS_INSIDE && c == BS_OUTSIDE)) {
    set_hit_states_from_class(n, edge_face_end_class(h, t));
    return;
  }
  // For the remaining cases near becomes the opposite of the known state: two outside states give
  // inside, two inside states give outside.
  const int d = c == BS_INSIDE ? BS_OUTSIDE : BS_INSIDE;
  if (b == BS_ON) {
    if (c != BS_ON) {
      *near = d;
    } else {
      *near = BS_INSIDE;
      // On meeting on from opposed directions leaves no single edge that the curve follows, so the
      // hit counts as a crossing (kind 1).
      n->hit_kind = 1;
    }
  } else if (c == BS_ON) {
    *near = b == BS_INSIDE ? BS_OUTSIDE : BS_INSIDE;
    *far = BS_ON;
    // The on state came from the neighbour, so the hit now follows that half-edge and takes its
    // direction.
    n->hit_kind = on_side;
  } else {
    *near = d;
    n->hit_kind = 1;
  }
}

}  // namespace

// Takes ownership of n, which may be deleted at once, so the caller must not touch it afterwards.
// The list stays ascending in param, and values within the direction tolerance count as the same
// place, where the two hits are reconciled.
void curve_hit_insert(CurveSurfaceHitHolder *holder, CurveSurfaceHit *n) {
  CurveSurfaceHit **at = &holder->first;
  TopologyWalk walk(CurveSurfaceHit::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (*at != nullptr && (*at)->param + g_direction_tolerance < n->param) {
    walk.step();
    at = &(*at)->next;
  }
  CurveSurfaceHit *p = *at;
  // No node lies within the tolerance, so n goes in without any comparison of states.
  if (p == nullptr || p->param - g_direction_tolerance > n->param) {
    n->next = p;
    *at = n;
    return;
  }
  // A hit that knows nothing adds nothing to a place that already has one.
  if (both(n, BS_UNDECIDED)) {
    delete n;
    return;
  }
  if (!both(p, BS_UNDECIDED)) {
    // The old states of p are kept so that n is settled against what p said before the two lines
    // below change it.
    const int pa = p->side_a.relation, pb = p->side_b.relation;
    p->side_a.relation = settle_undecided(pa, n->side_a.relation);
    p->side_b.relation = settle_undecided(pb, n->side_b.relation);
    n->side_a.relation = settle_undecided(n->side_a.relation, pa);
    n->side_b.relation = settle_undecided(n->side_b.relation, pb);
    if (!same_states(n, p)) {
      // At one place only one of two differing hits may stay on for a side. With p on/outside and
      // n on/inside, p becomes outside/outside and n then replaces it further down, leaving
      // on/inside.
      if (p->side_a.relation == BS_ON && n->side_a.relation == BS_ON) {
        if (p->side_b.relation == BS_OUTSIDE) p->side_a.relation = BS_OUTSIDE;
        else n->side_a.relation = BS_OUTSIDE;
      }
      if (p->side_b.relation == BS_ON && n->side_b.relation == BS_ON) {
        if (p->side_a.relation == BS_OUTSIDE) p->side_b.relation = BS_OUTSIDE;
        else n->side_b.relation = BS_OUTSIDE;
      }
    }
    // Being outside on both sides changes nothing along the curve, so such a hit is dropped where
    // another exists.
    if (both(n, BS_OUTSIDE)) {
      delete n;
      return;
    }
  }
  // The older hit is now the one without information, so n takes its place in the list.
  if (both(p, BS_UNDECIDED) || both(p, BS_OUTSIDE)) {
    n->next = p->next;
    *at = n;
    delete p;
    return;
  }
  if (same_states(n, p)) {
    delete n;
    return;
  }
  // Two hits remain at one parameter and their order matters: the one that is not outside before
  // it ends a stretch and has to precede the one that starts the next. An inside/outside n
  // therefore goes before an outside/inside p.
  if (n->side_a.relation != BS_OUTSIDE) {
    n->next = p;
    *at = n;
  } else {
    n->next = p->next;
    p->next = n;
  }
}

CurveCurveHit *crossings_of_edge(IntersectionPoint *points, Edge *edge, const CurveBounds *bounds) {
  CurveCurveHit *head = CurveCurveHit::hits_of_points(points, edge);
  if (head == nullptr) return nullptr;
  // The comparison is exact: only a record carrying the bound's own parameter belongs to the
  // vertex. Partner search and the start-vertex rule in add_curve_hit both depend on this mark.
  if (bounds->start.bounded() && head->point->parameter == bounds->start.parameter)
    head->vertex = edge->start_vertex;
  CurveCurveHit *last = head;
  while (last->next != nullptr) last = last->next;
  // With a single crossing, head and last are the same node, and the end test, coming later, has
  // the last word.
  if (bounds->end.bounded() && last->point->parameter == bounds->end.parameter) last->vertex = edge->end_vertex;
  return head;
}

void crossing_list_free(CurveCurveHit *crossings) {
  while (crossings != nullptr) {
    // The link is read before the node goes back to the pool.
    CurveCurveHit *next = crossings->next;
    crossings->release();
    CurveCurveHit::free_hit(crossings);
    crossings = next;
  }
}

void edge_face_intersect(HalfEdge *first, const Transform *t, const SurfaceDef *cutter,
                         SurfaceIntersection *curves, CurveSurfaceHitHolder *holders, const Box3 *search_box) {
  if (first == nullptr) return;
  // Kept for the whole walk, because the last half-edge of a closed ring needs the first one's
  // crossings as its successor's.
  CrossingList first_crossings;
  first_crossings.head = edge_crossings(first->edge, t, cutter, search_box);
  // The current half-edge's crossings, owned here unless they are the first half-edge's.
  CrossingList current_owned;
  CurveCurveHit *current = first_crossings.head;
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (HalfEdge *h = first; h != nullptr;) {
    ring.step();
    HalfEdge *n = h->next;
    CrossingList next_crossings;
    CurveCurveHit *next = nullptr;
    // On a ring of one half-edge this holds at once, and the edge is its own neighbour.
    if (n == first) {
      next = first_crossings.head;
    } else if (n != nullptr) {
      next_crossings.head = edge_crossings(n->edge, t, cutter, search_box);
      next = next_crossings.head;
    }
    if (tracing(TRACE_LISTS)) trace_crossings("crossings", current);
    edge_crossings_to_curve_hits(current, h, t, next, curves, holders, 0);
    // A closed ring stops on coming back to first, an open chain at its null end.
    if (n == first || n == nullptr) break;
    crossing_list_free(current_owned.head);
    // Ownership moves on: the next list becomes the current one and next_crossings is emptied, or
    // its destructor would free crossings still in use.
    current_owned.head = current = next_crossings.head;
    next_crossings.head = nullptr;
    h = n;
  }
  // The crossings go when this function returns but the hits stay with the caller, so the borrowed
  // pointers are cleared. Lists of earlier half-edges are freed during the walk, so a hit's
  // crossing may be read only while its own half-edge is being handled.
  for (CurveSurfaceHitHolder *holder = holders; holder != nullptr; holder = holder->next)
    for (CurveSurfaceHit *hit = holder->first; hit != nullptr; hit = hit->next) hit->side_a.hit = hit->side_b.hit = nullptr;
}

void body_wires_face_intersect(Face *face, const Transform *t, const SurfaceDef *cutter,
                               SurfaceIntersection *curves, CurveSurfaceHitHolder *holders,
                               const Box3 *search_box) {
  if (tracing(TRACE_LISTS)) {
    std::fprintf(g_debug_file, "edge_face face ");
    debug_print_ref(face, g_debug_file);
    std::fprintf(g_debug_file, "\n");
  }
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    // All loops add to the same holders; curve_hit_insert keeps them ordered whatever the order of
    // the loops.
    edge_face_intersect(loop->first_half_edge, t, cutter, curves, holders, search_box);
  }
}

void edge_crossings_to_curve_hits(CurveCurveHit *crossings, HalfEdge *half_edge, const Transform *t,
                                  CurveCurveHit *next_crossings, SurfaceIntersection *curves,
                                  CurveSurfaceHitHolder *holders, int index) {
  bool at_end_vertex = false;
  CurveCurveHit *skip_range = nullptr;
  for (CurveCurveHit *x = crossings;; x = x->next) {
    // The loop makes one more pass after the last crossing, with x null, to try the end vertex
    // itself. It is left out when a crossing has already dealt with that vertex.
    if (x == nullptr && at_end_vertex) break;
    // One touching stretch can appear as several crossings with the same range start; only the
    // first one is used.
    if (x != nullptr && skip_range != nullptr && x->point->range_flag != 0 &&
        x->point->range_low == skip_range->point->range_low)
      continue;
    Point3 at;
    if (x != nullptr) {
      at = x->point->position;
    } else {
      const Vertex *v = half_edge->end_vertex();
      if (v == nullptr || v->point == nullptr) break;
      point3_transform(at, v->point->position, t);
    }
    CurveSurfaceHitHolder *holder = holders;
    for (SurfaceIntersection *c = curves; c != nullptr && holder != nullptr; c = c->next, holder = holder->next) {
      // The loop header still advances both lists, so a curve without geometry keeps its holder in
      // step.
      if (c->curve == nullptr) continue;
      const CurveEnds ends = curve_ends(c);
      int matched = 0, result = 0;
      // A closed curve can match at both ends, which gives two hits at one point, one at each
      // end's parameter.
      if (ends.has_start && distance(at, ends.start) <= g_resolution) {
        result |= add_curve_hit(x, half_edge, t, next_crossings, ends.start_param, c, index, holder, 0);
        matched = 1;
      }
      if (ends.has_end && distance(at, ends.end) <= g_resolution) {
        result |= add_curve_hit(x, half_edge, t, next_crossings, ends.end_param, c, index, holder, 1);
        matched = 1;
      }
      // The inner test runs only when no end matched, since an end would also pass as a point on
      // the curve and give a second hit there.
      if (matched == 0) {
        Point3 p = at;
        if (x != nullptr && x->point->range_flag != 0 && c->contact_surface != nullptr) {
          const IntersectionPoint *r = refine_range_crossing(x, half_edge, t, c->contact_surface);
          // The touching stretch does not reach this curve's contact surface, so the crossing says
          // nothing about this curve.
          if (r == nullptr) continue;
          p = r->position;
        }
        double param = 0.0;
        if (c->curve->contains_point(&p, EDGE_FACE_ZERO, nullptr, &param) != 0 &&
            param_within_curve(&p, c, &param) != 0)
          result |= add_curve_hit(x, half_edge, t, next_crossings, param, c, index, holder, 2);
      }
      // A non-zero result means that the crossing stood at the half-edge's end vertex, which makes
      // the extra pass unnecessary.
      if (result != 0) at_end_vertex = true;
    }
    if (x == nullptr) break;
    if (x->point->range_flag != 0) skip_range = x;
  }

  // An edge lying in the cutting surface along whole curves.
  if (crossings == nullptr || !is_on(crossings->point->relation_after)) return;
  // A single crossing has to serve as both ends of the stretch that lies in the surface.
  CurveCurveHit *second = crossings->next != nullptr ? crossings->next : crossings;
  if (!is_on(second->point->relation_before) || half_edge->edge->curve == nullptr) return;
  const EdgeCurve edge_curve(half_edge->edge, t);
  Interval edge_range;
  half_edge->edge->param_range(&edge_range);
  CurveSurfaceHitHolder *holder = holders;
  for (SurfaceIntersection *c = curves; c != nullptr && holder != nullptr; c = c->next, holder = holder->next) {
    // Only curves that no boundary point has cut are considered; a curve that already has hits is
    // bounded by them.
    if (holder->first != nullptr || c->curve == nullptr) continue;
    double s0 = 0.0, s1 = 0.0;
    curve_span(c, &s0, &s1);
    const double mid = 0.5 * (s0 + s1);
    Point3 m;
    c->curve->point_at(&m, mid, 0, 0);
    double p = 0.0;
    // The middle of the curve stands for the whole: if it lies on the edge, the curve is taken to
    // run along it.
    if (edge_curve.def->contains_point(&m, EDGE_FACE_ZERO, nullptr, &p) == 0) continue;
    const double period = edge_curve.def->period();
    // Whole periods bring the parameter into the edge's range where possible. With period 2 pi and
    // a range of [3, 7], 0.5 becomes about 6.78, while 1 goes to 7.28 and back and is then
    // rejected.
    if (period > 0.0) {
      while (p < edge_range.low) p += period;
      while (p > edge_range.high) p -= period;
    }
    if (p < edge_range.low - g_resolution || p > edge_range.high + g_resolution) continue;
    UnitVector3 along, tangent;
    edge_curve.def->unit_tangent_at(&along, p);
    c->curve->unit_tangent_at(&tangent, mid);
    const double sign = half_edge->sense != 0 ? -1.0 : 1.0;
    // Side 0 means that the curve runs with the half-edge, 2 that it runs against it.
    const int side = sign * vec3_dot(along, tangent) > EDGE_FACE_ZERO ? 0 : 2;
    // The two hits are put one unit outside the curve, so a span of [0, 5] gets hits at -1 and 6
    // and the whole curve lies between two on states.
    CurveSurfaceHit *front = new_hit(s0 - 1.0, crossings, half_edge, BS_ON, side);
    CurveSurfaceHit *back = new_hit(s1 + 1.0, second, half_edge, BS_ON, side);
    front->next = back;
    holder->first = front;
    if (tracing(TRACE_DECISIONS)) std::fprintf(g_debug_file, "edge_face edge along curve [%g, %g]\n", s0, s1);
  }
}

// Returns 1 when the place is h's end vertex, even if no hit was made, and 0 otherwise. The value
// of where says which end of the curve was met: 0 the start, 1 the end, 2 neither. A vertex is
// handled once, from the half-edge that ends there, with the next one's crossing as partner.
int add_curve_hit(CurveCurveHit *x, HalfEdge *h, const Transform *t, CurveCurveHit *next_crossings, double param,
                  SurfaceIntersection *c, int index, CurveSurfaceHitHolder *holder, int where) {
  const Vertex *v = x != nullptr ? static_cast<const Vertex *>(x->vertex) : h->end_vertex();
  int result = v != nullptr && v == h->end_vertex() ? 1 : 0;
  if (x != nullptr && x->vertex != nullptr && x->vertex == h->start_vertex() && h->previous != nullptr) {
    if (v != h->end_vertex()) {
      // The previous half-edge classifies this vertex. The undecided placeholder marks the curve
      // as met, which keeps the along-edge step away from it, and gives way to any better hit at
      // the same parameter.
      if (holder->first == nullptr) holder->first = new_hit(param, x, h, BS_UNDECIDED, 1);
      return 0;
    }
    // On a closed edge one vertex is both start and end, so the place in the list tells them
    // apart: a forward half-edge ends at the last crossing, a reversed one at an earlier one.
    const bool usable = h->sense != 0 ? x->next != nullptr : x->next == nullptr;
    if (!usable) return 0;
  }
  HalfEdge *n = h->next;
  CurveCurveHit *y = nullptr;
  if (x == nullptr) {
    y = n != nullptr ? partner_crossing(n, next_crossings, v) : nullptr;
    // This edge has no crossing at its end vertex. The neighbour's is used only if it lies on the
    // cutter beyond the box; it is then classified alone, with the neighbour as the half-edge and
    // no partner.
    if (y == nullptr || !has_beyond_box(y->point)) return 1;
    x = y;
    h = n;
    y = nullptr;
    n = nullptr;
  } else if (n != nullptr && result != 0) {
    y = partner_crossing(n, next_crossings, v);
    // Without a partner the corner cannot be judged from one side, unless the crossing continues
    // on the cutter beyond the box.
    if (y == nullptr && !has_beyond_box(x->point)) return 1;
  }
  const Point3 &at = x->point->position;
  const bool at_end = (c->start != nullptr && distance(at, c->start->position) <= g_resolution) ||
                      (c->end != nullptr && distance(at, c->end->position) <= g_resolution);
  // Held by a smart pointer until the insertion takes it over.
  std::unique_ptr<CurveSurfaceHit> hit(new_hit(param, x, h, BS_ON, 1));
  classify_crossing(hit.get(), x, h, t, c, index, at_end);
  if (y != nullptr) {
    std::unique_ptr<CurveSurfaceHit> other(new_hit(param, y, n, BS_ON, 1));
    classify_crossing(other.get(), y, n, t, c, index, at_end);
    // The normal stays zero for an edge without a curve. Only such corners, or ones whose normal
    // vanishes, at a recorded end of the curve go to the angle test; all others are combined from
    // the two half-edges' states.
    Vector3 normal(0.0, 0.0, 0.0);
    if (at_end && h->edge->curve != nullptr) {
      const EdgeCurve ch(h->edge, t);
      normal = half_edge_frame(h, ch.def.get(), half_edge_end_param(h, false), t).normal;
    }
    if (!at_end || vec3_length(normal) > EDGE_FACE_ZERO) combine_vertex_hits(hit.get(), other.get(), h, t);
    else classify_vertex_hits(h, t, c, param, hit.get(), other.get());
    hit->object_b = n;
    hit->curve_param_b = other->curve_param_b;
    // Kind 2 took its state before the vertex from the neighbour, so the neighbour's crossing
    // belongs to that side; otherwise it belongs to the side after.
    if (hit->hit_kind == 2) hit->side_a.hit = y;
    else hit->side_b.hit = y;
  }
  // Past its own end the curve does not exist, so that side is outside whatever the classification
  // said.
  if (where == 0) hit->side_a.relation = BS_OUTSIDE;
  if (where == 1) hit->side_b.relation = BS_OUTSIDE;
  if (tracing(TRACE_DECISIONS)) {
    std::fprintf(g_debug_file, "edge_face hit at %g: %s, %s\n", param,
                 curve_surface_hit_relation_name(hit->side_a.relation),
                 curve_surface_hit_relation_name(hit->side_b.relation));
  }
  curve_hit_insert(holder, hit.release());
  return result;
}

// Shifts *param by whole periods where that brings it between the recorded ends, and returns
// whether it lies there. With period 2 pi and ends 5 and 8, a value of 1 becomes 7.28 and is
// accepted, while 3 becomes 9.28 and is refused.
int param_within_curve(const Point3 *, const SurfaceIntersection *c, double *param) {
  const bool has_start = c->start != nullptr, has_end = c->end != nullptr;
  if (!has_start && !has_end) return 1;
  const double period = c->curve->period();
  if (has_end && period != 0.0) {
    TopologyWalk guard(CurveSurfaceHit::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    while (*param > c->end_param) {
      guard.step();
      *param -= period;
    }
  }
  if (has_start) {
    // The resolution is a length; dividing by the curve's speed turns it into a parameter step, so
    // a speed of 10 gives a tenth of it.
    const double start_tolerance = g_resolution / c->curve->speed_at(c->start_param, 0, 0);
    TopologyWalk guard(CurveSurfaceHit::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    while (*param < c->start_param - start_tolerance) {
      if (period == 0.0) return 0;
      guard.step();
      *param += period;
    }
  }
  if (!has_end) return 1;
  return *param <= c->end_param + g_resolution / c->curve->speed_at(c->end_param, 0, 0) ? 1 : 0;
}

// Solves the half-edge's curve over the crossing's range against aux. The result belongs to x,
// which frees it when a later call replaces it, so callers must not free or keep it. An empty
// result is not remembered and is solved again.
IntersectionPoint *refine_range_crossing(CurveCurveHit *x, HalfEdge *h, const Transform *t, const SurfaceDef *aux) {
  Face *face = half_edge_face(h);
  // The cache is keyed by the face and the auxiliary surface: a point kept from another curve's
  // surface does not lie on this one.
  if (x->face == face && x->second_point != nullptr &&
      aux->contains_point(&x->second_point->position, EDGE_FACE_ZERO, nullptr, nullptr) != 0)
    return x->second_point;
  const EdgeCurve curve(h->edge, t);
  if (curve.def == nullptr) return nullptr;
  Interval range(x->point->range_low, x->point->range_high);
  Interval own;
  curve.def->param_range(&own, nullptr);
  // A touching range can reach past the ends of an aperiodic curve, where it must not be
  // evaluated; a periodic curve has no such limit.
  if (curve.def->is_periodic() == 0 && own.high - own.low > EDGE_FACE_ZERO) {
    if (range.low < own.low) range.low = own.low;
    if (range.high > own.high) range.high = own.high;
  }
  Point3 p0, p1;
  curve.def->point_at(&p0, range.low, 0, 0);
  curve.def->point_at(&p1, range.high, 0, 0);
  CurveBounds bounds(0, &p0, range.low, 0, &p1, range.high);
  Box3 box;
  curve.def->box_over(&box, &range, nullptr);
  IntersectionPoint *found = csi_intersect(curve.def.get(), aux, &bounds, &box);
  // One crossing can stand for one point only. The list is freed before the error is raised, as
  // nothing owns it yet.
  if (found != nullptr && found->next != nullptr) {
    lib_free_intersection_points(found);
    raise_error(MSG_EDGE_FACE_REFINE_MANY_POINTS);
  }
  if (x->second_point != nullptr) lib_free_intersection_points(x->second_point);
  x->face = face;
  x->second_point = found;
  // Moves a free crossing onto the refined point, together with its range: 2.0 with [1.9, 2.1]
  // refined to 2.05 gets [1.95, 2.15]. A crossing at a vertex stays where the vertex is.
  if (found != nullptr && x->vertex == nullptr && x->relation == 0) {
    const double shift = found->parameter - x->point->parameter;
    x->point->position = found->position;
    x->point->parameter = found->parameter;
    x->point->range_low += shift;
    x->point->range_high += shift;
  }
  return found;
}

// Here a and b are the edge's states before and after the crossing in the edge's own direction,
// and r is the code they are compared with. The answer is the curve's state against the face
// before and after the hit. Object_a must be the half-edge, and side_a must still hold its
// crossing.
void classify_curve_hit(CurveSurfaceHit *hit, int a, int b, int r, const Transform *t, const CurveDef *curve,
                        int at_end) {
  HalfEdge *h = static_cast<HalfEdge *>(hit->object_a);
  if (h->edge->curve == nullptr || curve == nullptr) {
    set_states(hit, BS_INSIDE, BS_INSIDE);
    return;
  }
  // A true crossing is settled from the codes alone, even when at_end is set.
  const bool plain = (a == CS_INSIDE && b == CS_OUTSIDE) || (a == CS_OUTSIDE && b == CS_INSIDE);
  if (plain) {
    // On a forward half-edge, a equal to r gives outside then inside, and a different from r gives
    // inside then outside. A reversed half-edge exchanges the two answers.
    const bool rev = h->sense == 1, same = a == r;
    if (rev != same) set_states(hit, BS_OUTSIDE, BS_INSIDE);
    else set_states(hit, BS_INSIDE, BS_OUTSIDE);
  } else {
    const EdgeCurve edge_curve(h->edge, t);
    const IntersectionPoint *record = hit->side_a.hit->point;
    // A range is judged at its middle, where the contact is closest, rather than at the stored
    // parameter.
    double p = record->range_flag != 0 ? 0.5 * (record->range_low + record->range_high) : hit->curve_param_a;
    const HalfEdgeFrame frame = half_edge_frame(h, edge_curve.def.get(), p, t);
    UnitVector3 tangent;
    curve->unit_tangent_at(&tangent, hit->param);
    const Vector3 T(tangent.x, tangent.y, tangent.z);
    const Vector3 &D = frame.tangent;
    const bool forward = vec3_dot(T, D) > EDGE_FACE_ZERO;
    if (at_end != 0 || a == CS_UNDECIDED || b == CS_UNDECIDED) {
      if (vec3_length(frame.normal) <= EDGE_FACE_ZERO) {
        set_states(hit, BS_UNDECIDED, BS_UNDECIDED);
      } else {
        Vector3 K;
        curve->curvature_at(&K, hit->param, 0, 0);
        // Vector B is perpendicular to the half-edge within the face and points away from its
        // inner side, so a curve with a positive share along B is leaving the face.
        const Vector3 B = unit_of(cross(D, frame.normal));
        Vector3 dk;
        // Measures how much more the curve bends outward than the edge does.
        const double hcurv = vec3_dot(vec3_sub(dk, K, frame.curvature), B);
        // The angle below which the directions count as equal grows with the difference in
        // bending: 0.5 with a resolution of 1e-6 gives sqrt(1e-6) = 1e-3. The direction tolerance
        // is the floor.
        double w = std::sqrt(std::fabs(hcurv) * g_resolution * EDGE_FACE_TOUCH_FACTOR);
        if (w < g_direction_tolerance) w = g_direction_tolerance;
        const double o = vec3_dot(B, T);
        if (o <= -w) {
          set_states(hit, BS_OUTSIDE, BS_INSIDE);
        } else if (o >= w) {
          set_states(hit, BS_INSIDE, BS_OUTSIDE);
        } else {
          // With equal directions the bending decides: a curve bending inward from the edge is
          // inside on both sides, outward is outside, and equal bending leaves it open.
          const int s = hcurv < -g_direction_tolerance ? BS_INSIDE
                                                       : (hcurv <= g_direction_tolerance ? BS_UNDECIDED : BS_OUTSIDE);
          set_states(hit, s, s);
          // The codes a and b follow the edge, the hit's sides follow the curve. When the two run
          // opposite ways, a belongs to the side after the hit.
          const bool turn = forward != (h->sense == 0);
          if (is_on(a)) (turn ? hit->side_b : hit->side_a).relation = BS_ON;
          if (is_on(b)) (turn ? hit->side_a : hit->side_b).relation = BS_ON;
          hit->hit_kind = forward ? 0 : 2;
        }
      }
    } else if (!(a == CS_INSIDE || a == CS_OUTSIDE) || !(b == CS_INSIDE || b == CS_OUTSIDE)) {
      const auto state_of = [&](int code) {
        // Relies on the order of the enumeration: codes up to CS_OUTSIDE are neither touching nor
        // on, and say nothing about a tangential curve.
        if (code <= CS_OUTSIDE) return static_cast<int>(BS_UNDECIDED);
        if (is_on(code)) return static_cast<int>(BS_ON);
        const int against = code == CS_TOUCH_OUTSIDE ? 2 : 1;
        // The same touch reads the other way round for a curve running against the half-edge: a
        // code that gives outside going forward gives inside going backward.
        if (forward) return static_cast<int>(r == against ? BS_OUTSIDE : BS_INSIDE);
        return static_cast<int>(r != against ? BS_OUTSIDE : BS_INSIDE);
      };
      const bool first_is_a = forward == (h->sense == 0);
      set_states(hit, state_of(first_is_a ? a : b), state_of(first_is_a ? b : a));
      hit->hit_kind = forward ? 0 : 2;
    } else {
      // What is left has the same inside or outside state on both sides, which is no crossing.
      set_states(hit, BS_UNDECIDED, BS_UNDECIDED);
      raise_error(MSG_EDGE_FACE_BAD_CROSSING);
    }
  }
  // The contact goes on outside the box, so anything other than on was judged from incomplete data
  // and is withdrawn.
  if (a == CS_ON_BEYOND_BOX || b == CS_ON_BEYOND_BOX) {
    if (hit->side_a.relation != BS_ON) hit->side_a.relation = BS_UNDECIDED;
    if (hit->side_b.relation != BS_ON) hit->side_b.relation = BS_UNDECIDED;
  }
  if (reflects(t)) {
    hit->side_a.relation = swap_inside_outside(hit->side_a.relation);
    hit->side_b.relation = swap_inside_outside(hit->side_b.relation);
  }
}

// Merges m, the hit on the next half-edge at the same vertex, into n; m is not changed. The kind
// tells which half-edge supplies which side: with kind 0 the curve arrives along h and leaves past
// the next one, with kind 2 it is the reverse, and kind 1 crosses.
void combine_vertex_hits(CurveSurfaceHit *n, const CurveSurfaceHit *m, HalfEdge *h, const Transform *t) {
  switch (n->hit_kind) {
    case 1:
      if (m->hit_kind == 2) {
        n->side_a.relation = m->side_a.relation;
        n->hit_kind = 2;
      } else if (m->hit_kind == 1) {
        if (n->side_a.relation != m->side_a.relation) {
          // The boundary turns back along the same edge, so the face lies all round the vertex and
          // the curve stays inside.
          if (h->next != nullptr && h->next->edge == h->edge) set_states(n, BS_INSIDE, BS_INSIDE);
          else if (h->edge->curve != nullptr) set_hit_states_from_class(n, vertex_corner_class(h, t));
          else raise_error(MSG_EDGE_FACE_VERTEX_STATES_DIFFER);
        }
      } else {
        n->side_b.relation = m->side_b.relation;
        n->hit_kind = 0;
      }
      break;
    case 2:
      if (m->hit_kind != 0) n->side_a.relation = m->side_a.relation;
      else combine_opposed(n, m->side_b.relation, h, t, &n->side_a.relation, &n->side_b.relation, 0);
      break;
    default:
      if (m->hit_kind != 2) n->side_b.relation = m->side_b.relation;
      else combine_opposed(n, m->side_a.relation, h, t, &n->side_b.relation, &n->side_a.relation, 2);
      break;
  }
}

void classify_vertex_hits(HalfEdge *h, const Transform *t, const SurfaceIntersection *c, double param,
                          CurveSurfaceHit *n, const CurveSurfaceHit *m) {
  if (c->curve == nullptr) return;
  if (h->edge->curve == nullptr) {
    set_states(n, BS_INSIDE, BS_INSIDE);
    n->hit_kind = 1;
    return;
  }
  HalfEdgeFrame end, start;
  corner_frames(h, t, &end, &start);
  Vector3 normal = end.normal;
  if (reflects(t)) normal = scaled(-1.0, normal);
  // Turning all three directions by the normal in the same way keeps the angles between them and
  // drops any part out of the tangent plane. Angles are then counted from the outgoing half-edge.
  const Vector3 e = unit_of(cross(start.tangent, normal));
  const Vector3 g = unit_of(cross(scaled(-1.0, end.tangent), normal));
  // The angle alpha is the face's share of the corner. For a square walked with its inside on the
  // left, going right and then up, it is pi/2; a curve leaving up and to the left has beta = pi/4
  // and is inside.
  double alpha = turn_angle(e, g, normal);
  bool open = true;
  // Both half-edges leave in the same direction, so the corner is either a full turn or nothing;
  // the angle cannot tell which, and the inner case below stays undecided.
  if (alpha <= g_direction_tolerance) {
    alpha = TWO_PI;
    open = false;
  }
  UnitVector3 tangent;
  c->curve->unit_tangent_at(&tangent, param);
  Vector3 T3(tangent.x, tangent.y, tangent.z);
  // At its end the curve leaves the vertex backwards, so the tangent is turned to point along the
  // curve's existing part.
  if (c->end != nullptr && param == c->end_param) T3 = scaled(-1.0, T3);
  const Vector3 f = unit_of(cross(T3, normal));
  const double beta = turn_angle(e, f, normal);
  int state = BS_OUTSIDE;
  if (beta <= g_direction_tolerance) {
    // The curve leaves along the next half-edge, so only m can tell whether it is on it.
    n->hit_kind = m->hit_kind;
    state = (m->hit_kind != 0 ? m->side_a.relation : m->side_b.relation) == BS_ON ? BS_ON : BS_UNDECIDED;
  } else if (beta < alpha - g_direction_tolerance) {
    state = open ? BS_INSIDE : BS_UNDECIDED;
    n->hit_kind = 1;
  } else if (beta <= alpha + g_direction_tolerance) {
    // The curve leaves along h itself, so n's own state decides.
    state = (n->hit_kind != 0 ? n->side_b.relation : n->side_a.relation) == BS_ON ? BS_ON : BS_UNDECIDED;
  } else {
    n->hit_kind = 1;
  }
  // Both sides get the state; add_curve_hit then marks the side past the curve's end as outside.
  set_states(n, state, state);
}

int vertex_corner_class(HalfEdge *h, const Transform *t) {
  HalfEdgeFrame end, start;
  corner_frames(h, t, &end, &start);
  // The sine of the turn about the normal: going right and then up with the normal towards the
  // viewer gives 1, a convex corner.
  const double x = vec3_dot(cross(end.tangent, start.tangent), end.normal);
  if (std::fabs(x) < g_direction_tolerance * EDGE_FACE_CORNER_FACTOR) {
    if (vec3_dot(end.tangent, start.tangent) > EDGE_FACE_STRAIGHT_COSINE) return CORNER_STRAIGHT;
    // No turn but not straight on means that the boundary doubles back, and only the bending tells
    // a narrow spike from a narrow slit.
    return corner_curvature_class(h, t, end.normal, end.tangent);
  }
  return x < 0.0 ? CORNER_REFLEX : CORNER_CONVEX;
}

// Goes straight to the bending, without the turn test, for callers that already know the
// half-edges to be tangent.
int edge_face_end_class(HalfEdge *h, const Transform *t) {
  HalfEdgeFrame end, start;
  corner_frames(h, t, &end, &start);
  return corner_curvature_class(h, t, end.normal, end.tangent);
}

void set_hit_states_from_class(CurveSurfaceHit *hit, int corner_class) {
  switch (corner_class) {
    // A straight corner cannot give differing states. The call does not return, so no break is
    // needed.
    case CORNER_STRAIGHT: raise_error(MSG_EDGE_FACE_STRAIGHT_CORNER);
    case CORNER_UNDECIDED: set_states(hit, BS_UNDECIDED, BS_UNDECIDED); break;
    // A curve that only meets the tip of a convex corner is outside the face on both sides; at a
    // reflex corner it is inside on both.
    case CORNER_CONVEX: set_states(hit, BS_OUTSIDE, BS_OUTSIDE); break;
    default: set_states(hit, BS_INSIDE, BS_INSIDE); break;
  }
}

namespace {

// Installed at load: the geometry layer's face-boundary records reach the edge-face intersection.
struct EdgeFaceInstaller {
  EdgeFaceInstaller() { g_body_wires_face_intersect = &body_wires_face_intersect; }
};
// Exists only for its constructor's effect. It runs during static initialisation, whose order
// between source files is not fixed, so other static initialisers must not count on the pointer
// being set.
const EdgeFaceInstaller g_edge_face_installer;

}  // namespace
