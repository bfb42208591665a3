/*
 * Splits a face along a curve on its surface, either a constant-parameter line or an intersection
 * record given by the caller. The curve is clipped to the face, the boundary edges are split at
 * the hits, and the curve is clipped again so that its hits fall on vertices. Stretches inside the
 * face become edges with two opposed half-edges spliced into the boundary rings. New loops are
 * then built from the rings and the face is divided by them. One half-edge list ties the steps
 * together: it starts with the boundary, receives the cut half-edges, and when it has not grown
 * the loops are kept.
 */
#include "operations/faces/face_iso_split.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/face_boundary_intersect_records.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/surfaces/edge_wall_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/attributes/item_list_attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "operations/faces/curve_face_clip.h"
#include "operations/edges/edge_split.h"
#include "operations/faces/face_iso_curves.h"
#include "operations/faces/face_split.h"
#include "operations/faces/point_in_face.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

namespace {

constexpr unsigned ISO_SPLIT_TRACE_ENTRY = 20;
constexpr unsigned ISO_SPLIT_TRACE_DETAIL = 30;

// The period of a curve that does not close.
constexpr double k_open_period = 0.0;

// Tracing follows the switch of the edge split. Null means that the level is off or that there is
// no debug file, so callers test only the pointer.
FILE *trace_at(unsigned level) { return trace_edge_split.at(level) ? g_debug_file : nullptr; }

double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Hits and curves lie in the space of the caller's transform, vertices and curve entities in the
// face's own; a null inverse means that the two are the same.
Point3 untransformed(const Point3 &p, const Transform *inverse) {
  Point3 out = p;
  if (inverse != nullptr) point3_transform_in_place(out, inverse);
  return out;
}

// At a vertex, object_a is the boundary half-edge that ends at the hit and object_b the one that
// starts there. For a hit in the interior of a half-edge both name that half-edge until it is
// split, and for an end of the curve inside the face both are null.
HalfEdge *arriving(const CurveSurfaceHit *hit) { return static_cast<HalfEdge *>(hit->object_a); }
HalfEdge *leaving(const CurveSurfaceHit *hit) { return static_cast<HalfEdge *>(hit->object_b); }

bool inside_or_on(int relation) { return relation == BS_INSIDE || relation == BS_ON; }

// The record alone, its successors unlinked while it is clipped and linked again on every way out.
class RecordAlone {
 public:
  // rest_ is read in the initializer list, before the body clears the link.
  explicit RecordAlone(SurfaceIntersection *record) : record_(record), rest_(record->next) { record->next = nullptr; }
  ~RecordAlone() { record_->next = rest_; }
  RecordAlone(const RecordAlone &) = delete;
  RecordAlone &operator=(const RecordAlone &) = delete;

 private:
  SurfaceIntersection *record_;
  SurfaceIntersection *rest_;
};

// Hit lists freed on every way out.
struct HoldersRelease {
  CurveSurfaceHitHolder *holders = nullptr;
  ~HoldersRelease() { clip_free_holders(holders); }
};

ItemListAttribute *split_points_of(const Edge *edge) {
  return static_cast<ItemListAttribute *>(find_attribute_of_class(edge, g_type_item_list_attribute));
}

// The edges given split points, each split at them farthest along the edge first: the part before
// a split stays on the old edge, which the next point then splits again. The points are read and
// their attribute lost before any split, so that no split carries them over; entries go back to
// their pool on every way out.
class PendingSplits {
 public:
  PendingSplits() = default;
  PendingSplits(const PendingSplits &) = delete;
  PendingSplits &operator=(const PendingSplits &) = delete;
  ~PendingSplits() {
    // An edge whose attribute is already lost, as when a later split fails, yields null here,
    // which free_entries accepts.
    for (Edge *edge : edges_) free_entries(split_points_of(edge));
  }

  void note(Edge *edge, Vertex *vertex, double param) {
    // An edge is listed only at its first point, while it has no attribute yet, so further points
    // do not list it twice.
    if (split_points_of(edge) == nullptr) edges_.push_back(edge);
    edge_note_split_point(edge, vertex, param);
  }

  void split_all() {
    // order[i] belongs to edges_[i]. For an edge along its curve from 0 to 1 with points at 0.2,
    // 0.5 and 0.8 it holds the vertices at 0.8, 0.5 and 0.2: the old edge shrinks to end at 0.8,
    // then 0.5, then 0.2, and the next vertex still lies on it.
    std::vector<std::vector<Vertex *>> order;
    for (Edge *edge : edges_) {
      ItemListAttribute *list = split_points_of(edge);
      std::vector<Vertex *> vertices;
      for (const ItemListEntry *e = list->items; e != nullptr; e = e->next)
        vertices.push_back(static_cast<Vertex *>(e->object));
      // Entries ascend in curve parameter; an edge against its curve runs from the high end.
      if (edge->sense == 0) std::reverse(vertices.begin(), vertices.end());
      order.push_back(std::move(vertices));
      free_entries(list);
      list->lose();
    }
    for (size_t i = 0; i < edges_.size(); ++i)
      for (Vertex *vertex : order[i]) edge_split_at_vertex(edges_[i], vertex);
    edges_.clear();
  }

 private:
  static void free_entries(ItemListAttribute *list) {
    if (list == nullptr) return;
    for (ItemListEntry *e = list->items; e != nullptr;) {
      ItemListEntry *next = e->next;
      ItemListAttribute::free_item(e);
      e = next;
    }
    // The attribute may stay on its edge, so it must not keep pointing at entries that are back in
    // the pool.
    list->items = nullptr;
  }

  std::vector<Edge *> edges_;
};

// The pieces of a half-edge split at a vertex, in ring order: for one along its edge, itself and its
// new next; against its edge, its new previous and itself.
void split_half_edge_at(HalfEdge *half_edge, Vertex *vertex, double param, CurveSurfaceHitHolder *hits) {
  // The edge is split first, because the new neighbour in the ring exists only afterwards. The
  // hits that named the old half-edge are then moved to the piece they lie on.
  edge_split_at_vertex(half_edge->edge, vertex);
  HalfEdge *a = half_edge->sense == 0 ? half_edge : half_edge->previous;
  HalfEdge *b = half_edge->sense == 0 ? half_edge->next : half_edge;
  hits_follow_split(hits->first, param, half_edge, a, b);
}

Vertex *new_vertex(const Point3 &p) {
  if (FILE *out = trace_at(ISO_SPLIT_TRACE_DETAIL))
    std::fprintf(out, "face_split_by_curve: vertex at %.17g %.17g %.17g\n", p.x, p.y, p.z);
  return new Vertex(new PointEntity(p));
}

void vertex_take_edge(Vertex *vertex, Edge *edge) {
  // The ends of a closed edge are one vertex; the test keeps the edge from being added to it
  // twice.
  if (vertex->has_edge(edge) == 0) vertex->add_edge(edge);
}

CurveEntity *cut_curve_entity(const CurveDef *curve, const Transform *inverse) {
  CurveEntity *entity = curve_def_make_entity(curve);
  if (inverse != nullptr) entity->transform(inverse);
  return entity;
}

// A hit made at a record's end inside the face: on no half-edge, undecided on both sides.
std::unique_ptr<CurveSurfaceHit> end_hit(const CurveDef *curve, double param) {
  auto hit = std::make_unique<CurveSurfaceHit>();
  hit->param = param;
  curve->point_at(&hit->position, param, 0, 0);
  return hit;
}

// The state of the curve after hit, an undecided one taken from the next hit's state before.
int state_after(const CurveSurfaceHit *hit) {
  if (hit->side_b.relation != BS_UNDECIDED || hit->next == nullptr) return hit->side_b.relation;
  return hit->next->side_a.relation;
}

// Walks the hits along the curve and cuts an edge for each stretch inside the face: from the
// record's start to the first hit, between hits, and from the last hit to the record's end or, on
// a closed curve, round to the first hit. hits->first must not be null.
void insert_cut_edges_along_hits(const Transform *inverse, SurfaceIntersection *record, CurveSurfaceHitHolder *hits,
                                 ObjectList *half_edges, CurveEntity **entity) {
  const CurveDef *curve = record->curve;
  CurveSurfaceHit *first = hits->first;
  // The curve starts inside the face only when its state before the first hit is inside. A hit at
  // the start itself leaves no stretch to cut.
  if (record->start != nullptr && first->side_a.relation == BS_INSIDE &&
      std::fabs(record->start_param - first->param) > g_resolution) {
    const std::unique_ptr<CurveSurfaceHit> start = end_hit(curve, record->start_param);
    cut_edge_between_hits(inverse, hits, half_edges, curve, entity, start.get(), first);
  }
  CurveSurfaceHit *current = first;
  CurveSurfaceHit *last = first;
  for (;;) {
    CurveSurfaceHit *next = current->next;
    // A hit with the inside on both sides does not end a stretch, so one edge spans it. With the
    // states out/in, in/in and in/out the first hit is joined directly to the third.
    while (next != nullptr && next->side_a.relation == BS_INSIDE && next->side_b.relation == BS_INSIDE)
      next = next->next;
    // last stays at the hit where a final stretch would begin, even when inside hits after it were
    // passed over.
    if (next == nullptr) break;
    int state = current->side_b.relation;
    if (state == BS_UNDECIDED) state = next->side_a.relation;
    if (state == BS_INSIDE) cut_edge_between_hits(inverse, hits, half_edges, curve, entity, current, next);
    current = last = next;
  }
  if (state_after(last) != BS_INSIDE) return;
  if (record->end != nullptr) {
    // Any curve ending inside the face, closed or not, keeps its piece up to the end.
    if (std::fabs(last->param - record->end_param) > g_resolution) {
      const std::unique_ptr<CurveSurfaceHit> end = end_hit(curve, record->end_param);
      cut_edge_between_hits(inverse, hits, half_edges, curve, entity, last, end.get());
    }
  } else if (curve->period() != k_open_period) {
    // Without an end point the stretch after the last hit runs across the seam to the first. With
    // a single hit both arguments are that hit, and the edge closes on one vertex.
    cut_edge_between_hits(inverse, hits, half_edges, curve, entity, last, first);
  }
}

// Handles a record without hits. Such a curve does not meet the boundary, so its middle point
// decides for the whole of it. An inside curve gets an edge with new vertices, and either
// half-edge is linked to itself, so that rebuild_loops makes a loop of each.
void insert_closed_cut_edge(Face *face, const Transform *t, const Transform *inverse, SurfaceIntersection *record,
                            ObjectList *half_edges) {
  const CurveDef *curve = record->curve;
  // An open curve that lacks an end point gives no bounded stretch to cut.
  if ((record->start == nullptr || record->end == nullptr) && curve->period() == k_open_period) return;
  Interval range;
  if (record->start != nullptr) {
    range.low = record->start_param;
    range.high = record->end_param;
  } else {
    curve->param_range(&range, nullptr);
  }
  Point3 middle;
  curve->point_at(&middle, range.mid(), 0, 0);
  if (point_in_face(&middle, face, t, nullptr) != PIF_INSIDE) return;
  Point3 low, high;
  curve->point_at(&low, range.low, 0, 0);
  curve->point_at(&high, range.high, 0, 0);
  Vertex *v1 = new_vertex(untransformed(low, inverse));
  // Ends that meet, as on a full circle, must share one vertex for the edge to be closed.
  Vertex *v2 = distance(low, high) < g_resolution ? v1 : new_vertex(untransformed(high, inverse));
  auto *edge = new Edge(v1, v2, cut_curve_entity(curve, inverse), 0);
  vertex_take_edge(v1, edge);
  vertex_take_edge(v2, edge);
  for (int sense : {0, 1}) {
    auto *half_edge = new HalfEdge(edge, sense, nullptr, nullptr);
    half_edge->set_next(half_edge);
    half_edge->set_previous(half_edge);
    half_edges->add(half_edge);
  }
}

std::vector<HalfEdge *> listed_half_edges(ObjectList *list) {
  std::vector<HalfEdge *> out;
  list->rewind();
  for (ModelObject *o = list->next(); o != nullptr; o = list->next()) out.push_back(static_cast<HalfEdge *>(o));
  return out;
}

// The face's loops replaced by one loop per ring through the listed half-edges, each new loop put in
// front of those made before it.
void rebuild_loops(Face *face, ObjectList *half_edges) {
  for (Loop *loop = face->first_loop; loop != nullptr;) {
    // Read before lose(), after which the loop must not be used.
    Loop *next = loop->next;
    loop->lose();
    loop = next;
  }
  // Half-edges already in a new loop, so that a ring met again through another listed member is
  // not made twice. Pieces made by edge splits are not in the list, but the walk along next
  // reaches them.
  std::unordered_set<HalfEdge *> held;
  Loop *made = nullptr;
  for (HalfEdge *start : listed_half_edges(half_edges)) {
    if (held.count(start) != 0) continue;
    made = new Loop(start, made);
    made->set_face(face);
    HalfEdge *h = start;
    do {
      held.insert(h);
      h = h->next;
    } while (h != nullptr && h != start);
  }
  face->set_first_loop(made);
}

}  // namespace

// The low end is weighted by t and the high end by the rest of the span, so a growing t moves the
// result from the high end towards the low one. The clamp holds the result in the range against
// rounding or a t outside the span; std::clamp requires that low is not above high.
double iso_split_param(const SurfaceDef *surface, int along_u, double t, const Box3 &box) {
  Interval range;
  if (along_u != 0)
    surface->u_range(&range, &box);
  else
    surface->v_range(&range, &box);
  const double p = range.low * t + range.high * (k_iso_param_span - t);
  return std::clamp(p, range.low, range.high);
}

// Raises MSG_ISO_LINE_NO_SURFACE for a face without a surface, and MSG_ISO_LINE_NO_SHEET when the
// iso curve or the sheet through it cannot be made. The record, the sheet and the hits belong to
// this call and are freed on every way out. The list of resulting faces is local and is not handed
// back.
void face_split_at_iso_param(int along_u, double t, Face *face) {
  if (FILE *out = trace_at(ISO_SPLIT_TRACE_ENTRY))
    std::fprintf(out, "face_split_at_iso_param: %s %.17g, face %p\n", along_u != 0 ? "u" : "v", t,
                 static_cast<void *>(face));
  if (face->surface == nullptr) raise_error(MSG_ISO_LINE_NO_SURFACE);
  const std::unique_ptr<SurfaceDef> surface(face->surface->transformed_definition(nullptr, face->sense() != 0 ? 1 : 0));
  Box3 box;
  face_box(&box, face, nullptr);
  const double p = iso_split_param(surface.get(), along_u, t, box);
  struct RecordsRelease {
    SurfaceIntersection *records = nullptr;
    ~RecordsRelease() { clip_free_records(records); }
  } records;
  SurfaceDef *cutting = nullptr;
  if (along_u != 0)
    surface_iso_curve_u(surface.get(), p, box, &records.records, &cutting);
  else
    surface_iso_curve_v(surface.get(), p, box, &records.records, &cutting);
  delete cutting;
  SurfaceIntersection *record = records.records;
  if (record == nullptr || record->curve == nullptr) raise_error(MSG_ISO_LINE_NO_SHEET);
  // The clipping takes a second surface that meets the face's surface in the curve. The iso curve
  // comes without one, so it is made from the curve.
  const std::unique_ptr<SurfaceDef> sheet(make_curve_surface_intersector(record->curve, surface.get(), nullptr));
  if (sheet == nullptr) raise_error(MSG_ISO_LINE_NO_SHEET);

  HoldersRelease hits;
  {
    const RecordAlone alone(record);
    clip_curve_to_face(face, nullptr, surface.get(), sheet.get(), record, &hits.holders);
  }
  const CurveSurfaceHit *first = hits.holders != nullptr ? hits.holders->first : nullptr;
  bool enters = first == nullptr;  // a curve clear of the boundary may still lie inside
  for (const CurveSurfaceHit *hit = first; hit != nullptr; hit = hit->next)
    if (hit->side_a.relation == BS_INSIDE || hit->side_b.relation == BS_INSIDE) enters = true;
  // A line that stays outside or only runs along the boundary stops here, before an edge has been
  // split.
  if (!enters || hits.holders == nullptr) return;
  ObjectList faces;
  face_split_by_curve(face, nullptr, surface.get(), sheet.get(), record, hits.holders, &faces);
}

// The hits passed in serve only to split the boundary; the cut uses those of a second clipping,
// since the first ones name half-edges that have since been divided. record and hits stay with the
// caller, and hits must not be null. Only the second hit lists are freed here.
void face_split_by_curve(Face *face, const Transform *t, const SurfaceDef *face_surface, const SurfaceDef *sheet,
                         SurfaceIntersection *record, CurveSurfaceHitHolder *hits, ObjectList *out) {
  ObjectList half_edges;
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    HalfEdge *h = loop->first_half_edge;
    do {
      half_edges.add(h);
      h = h->next;
    } while (h != nullptr && h != loop->first_half_edge);
  }
  Transform inverse_storage;
  // Points into inverse_storage, or is null for the identity, so it must not outlive this call.
  const Transform *inverse = t != nullptr ? &transform_inverse(t, inverse_storage) : nullptr;

  // The boundary is split first, so that the second clipping finds every crossing at a vertex.
  PendingSplits splits;
  for (const CurveSurfaceHit *hit = hits->first; hit != nullptr; hit = hit->next) {
    HalfEdge *half_edge = arriving(hit);
    // Passes over hits that lie on no half-edge and those where the curve is neither inside nor on
    // the boundary on either side: a touch from outside needs no vertex.
    if (half_edge == nullptr || !(inside_or_on(hit->side_a.relation) || inside_or_on(hit->side_b.relation))) continue;
    const Point3 at = untransformed(hit->position, inverse);
    // The existing end vertex serves as the crossing; another one there would leave an edge of
    // almost no length.
    if (distance(at, half_edge->end_vertex()->point->position) <= g_resolution) continue;
    // Two hits at the same place on an edge must give one vertex and one split.
    if (edge_has_split_point_near(half_edge->edge, hit->curve_param_a) != 0) continue;
    splits.note(half_edge->edge, new_vertex(at), hit->curve_param_a);
  }
  splits.split_all();

  // Pieces made by the splits are not added to the list, so from here on the count grows only by
  // the cut half-edges, two for each new edge.
  const int boundary_count = half_edges.count();
  HoldersRelease again;
  {
    const RecordAlone alone(record);
    clip_curve_to_face(face, t, face_surface, sheet, record, &again.holders);
  }
  if (FILE *trace = trace_at(ISO_SPLIT_TRACE_DETAIL))
    if (again.holders != nullptr) curve_surface_hits_print(again.holders->first, trace);
  face_insert_cut_edges(face, t, record, again.holders, &half_edges);
  if (half_edges.count() == boundary_count) return;  // nothing cut: the loops stand

  rebuild_loops(face, &half_edges);
  // Follows the rebuilding because the cut half-edges belong to the face only through its new
  // loops, and precedes the division of the face.
  make_param_curves(face);
  face_split_loops_into_faces(face, out);
}

// Adds the new half-edges to the list and links them into the rings, but leaves the face's loops
// to the caller. Null or empty hits select the case of a curve that does not meet the boundary.
void face_insert_cut_edges(Face *face, const Transform *t, SurfaceIntersection *record, CurveSurfaceHitHolder *hits,
                           ObjectList *half_edges) {
  if (record->curve == nullptr) return;
  Transform inverse_storage;
  const Transform *inverse = t != nullptr ? &transform_inverse(t, inverse_storage) : nullptr;
  if (hits != nullptr && hits->first != nullptr) {
    CurveEntity *entity = nullptr;
    insert_cut_edges_along_hits(inverse, record, hits, half_edges, &entity);
  } else {
    insert_closed_cut_edge(face, t, inverse, record, half_edges);
  }
}

// Makes one edge between the hits and splices its two half-edges into the rings. Say the boundary
// passes from A to B at the start vertex and from C to D at the end vertex: along then goes
// between A and D, against between C and B. A single ring A, B, ..., C, D falls into two: A,
// along, D, ... and C, against, B, ....
void cut_edge_between_hits(const Transform *inverse, CurveSurfaceHitHolder *hits, ObjectList *half_edges,
                           const CurveDef *curve, CurveEntity **entity, CurveSurfaceHit *from, CurveSurfaceHit *to) {
  Vertex *start = nullptr;
  // With the curve on the boundary before the hit, the arriving half-edge's end vertex is taken
  // without a distance test; arriving(from) must not be null in this case.
  if (from->side_a.relation == BS_ON) {
    start = arriving(from)->end_vertex();
  } else {
    const Point3 at = untransformed(from->position, inverse);
    if (arriving(from) == nullptr || distance(at, arriving(from)->end_vertex()->point->position) >= g_resolution) {
      start = new_vertex(at);
      // When from is in the list, this also moves its half-edges to the two pieces, so that
      // arriving(from) and leaving(from) below are the neighbours of the new vertex.
      if (arriving(from) != nullptr) split_half_edge_at(arriving(from), start, from->curve_param_a, hits);
    } else {
      start = arriving(from)->end_vertex();
    }
  }
  Vertex *end = nullptr;
  if (to->side_b.relation == BS_ON) {
    end = arriving(to)->end_vertex();
  } else {
    const Point3 at = untransformed(to->position, inverse);
    if (arriving(to) == nullptr || distance(at, arriving(to)->end_vertex()->point->position) >= g_resolution) {
      // Hits at the same curve parameter are one place, so the edge closes on its start vertex
      // instead of getting a second vertex there.
      if (std::fabs(from->param - to->param) >= g_direction_tolerance) {
        end = new_vertex(at);
        // The hits follow this split as well, so that the ring is spliced at the new vertex.
        if (arriving(to) != nullptr) split_half_edge_at(arriving(to), end, to->curve_param_a, hits);
      } else {
        end = start;
      }
    } else {
      end = arriving(to)->end_vertex();
    }
  }
  // Made for the first piece and shared by the later pieces of the same curve, hence the pointer
  // to the caller's variable.
  if (*entity == nullptr) *entity = cut_curve_entity(curve, inverse);
  auto *edge = new Edge(start, end, *entity, 0);
  vertex_take_edge(start, edge);
  vertex_take_edge(end, edge);
  auto *along = new HalfEdge(edge, 0, arriving(from), leaving(to));
  auto *against = new HalfEdge(edge, 1, arriving(to), leaving(from));
  // The curve goes on inside the face beyond this hit, so another piece may start here. Its
  // backward half-edge must run into this one's, not into the boundary, and it takes its successor
  // from object_b.
  if (to->side_a.relation == BS_INSIDE && to->side_b.relation == BS_INSIDE) to->object_b = against;
  // Without a boundary half-edge the curve ends inside the face, and the two half-edges turn into
  // each other at the free vertex. When this holds at both ends they form a ring of their own.
  if (arriving(from) == nullptr) {
    along->set_previous(against);
    against->set_next(along);
  }
  if (arriving(to) == nullptr) {
    along->set_next(against);
    against->set_previous(along);
  }
  if (FILE *out = trace_at(ISO_SPLIT_TRACE_DETAIL))
    std::fprintf(out, "cut_edge_between_hits: edge %p from %.17g to %.17g, half-edges %p %p\n",
                 static_cast<void *>(edge), from->param, to->param, static_cast<void *>(along),
                 static_cast<void *>(against));
  half_edges->add(along);
  half_edges->add(against);
}

// Moves the hits on old to the pieces a and b, in ring order, after a split at curve parameter t.
// old is usually still one of the two pieces, so each field is compared with it before being
// overwritten.
void hits_follow_split(CurveSurfaceHit *first, double t, HalfEdge *old, HalfEdge *a, HalfEdge *b) {
  // Distances along old in its own direction of travel: a hit before the split lies on a.
  const double direction = old->sense == 0 ? 1.0 : -1.0;
  for (CurveSurfaceHit *hit = first; hit != nullptr; hit = hit->next) {
    if (hit->object_a != hit->object_b) {
      // With a split at 0.6 and a hit at 0.9, a half-edge along its edge gives 0.3 and the hit
      // goes to b; one against its edge gives -0.3 and the hit goes to a. A hit at the split
      // itself goes to a.
      if (hit->object_a == old)
        hit->object_a = direction * (hit->curve_param_a - t) >= g_direction_tolerance ? b : a;
      if (hit->object_b == old)
        hit->object_b = direction * (hit->curve_param_b - t) >= g_direction_tolerance ? b : a;
    } else if (hit->object_a == old) {
      // Both fields naming one half-edge mark a hit in its interior. At the split it becomes a
      // vertex hit, arriving on a and leaving on b; elsewhere both fields move to the same piece.
      const double along = direction * (hit->curve_param_a - t);
      if (std::fabs(along) <= g_direction_tolerance) {
        hit->object_a = a;
        hit->object_b = b;
      } else {
        hit->object_a = hit->object_b = along < 0.0 ? a : b;
      }
    }
  }
}

// The edge's first point creates the attribute. The vertex is the entry's object, and the curve
// parameter is the value that later points are compared with.
void edge_note_split_point(Edge *edge, Vertex *vertex, double param) {
  ItemListAttribute *list = split_points_of(edge);
  if (list == nullptr) list = new ItemListAttribute(edge, nullptr);
  list->insert_item(vertex, param);
}

// Sees only points that are noted but not yet split at, since PendingSplits::split_all removes the
// attribute; an edge without one gives 0.
int edge_has_split_point_near(const Edge *edge, double param) {
  const ItemListAttribute *list = split_points_of(edge);
  if (list == nullptr) return 0;
  for (const ItemListEntry *e = list->items; e != nullptr; e = e->next)
    if (std::fabs(e->value - param) <= g_resolution) return 1;
  return 0;
}

// Divides the face by its loops and lists the resulting faces in out. A surface closed in both
// directions, such as a torus, takes its own route.
void face_split_loops_into_faces(Face *face, ObjectList *out) {
  const std::unique_ptr<SurfaceDef> surface(
      face->surface != nullptr ? face->surface->transformed_definition(nullptr, face->sense() != 0 ? 1 : 0) : nullptr);
  if (surface_is_doubly_closed(surface.get()) == 0) {
    face_split_by_loops(face, out);
    return;
  }
  face_split_closed_surface(face);
  // The closed-surface split is given no list, so out is filled by walking the shell from face to
  // its last face.
  for (Face *f = face; f != nullptr; f = f->next_in_shell()) out->add(f);
}
