/*
 * Intersects an edge with a face's surface and keeps what lies on the face itself. Edge and
 * surface are brought to model space and compared by box before the curve-surface intersection
 * runs. Two records with the edge running in the surface between them are rebuilt by cutting that
 * stretch at the face's boundary edges; on a face with loops, other results are filtered one
 * record at a time. The lists sit in small owning holders while they are worked on and are
 * released to the caller at the end. The topology variant turns the finished list into new edges
 * and vertices.
 */
#include "curveint/containment/edge_face_hits.h"

#include <cmath>
#include <memory>

#include "curveint/csi_intersect.h"
#include "curveint/curve_pair_lists.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "curveint/containment/edge_containment.h"
#include "curveint/closest_points/face_closest_point.h"
#include "curveint/face_query_hooks.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"

namespace {

double distance_between(const Point3 &a, const Point3 &b) {
  Vector3 gap;
  return vec3_length(point3_diff(gap, a, b));
}

// A list of curve-surface records going back to the pool unless released.
struct PointList {
  IntersectionPoint *head = nullptr;
  PointList() = default;
  explicit PointList(IntersectionPoint *list) : head(list) {}
  PointList(const PointList &) = delete;
  PointList &operator=(const PointList &) = delete;
  ~PointList() { lib_free_intersection_points(head); }
  // Hands the list over and leaves null behind, so the destructor does not free records that now
  // belong to the caller.
  IntersectionPoint *release() {
    IntersectionPoint *list = head;
    head = nullptr;
    return list;
  }
};

// The same kind of holder for curve-pair records. It has no release, so a list leaves it by
// copying head and then setting head to null, as boundary_hits does.
struct PairList {
  CurvePairPoint *head = nullptr;
  PairList() = default;
  PairList(const PairList &) = delete;
  PairList &operator=(const PairList &) = delete;
  ~PairList() { intersection_list_free(&head); }
};

// Either code means that the edge runs in the surface beside the record, which is what
// edge_face_hits asks before it treats two records as the ends of a stretch.
bool is_on(int state) { return state == CS_ON || state == CS_ON_BEYOND_BOX; }

// Whether the record lies on the face: within g_resolution of the face's nearest point.
bool lies_on_face(const Point3 &p, Face *face, const Transform *t, Point3 *nearest) {
  return face_closest_point(&p, face, nearest, const_cast<Transform *>(t)) != 0 &&
         distance_between(p, *nearest) <= g_resolution;
}

// An end of the stretch the edge runs in the surface stays when it lies on the face away from the
// boundary; at the boundary a boundary hit takes its place.
bool keeps_stretch_end(const IntersectionPoint *end, Face *face, const Transform *t) {
  Point3 nearest;
  if (!lies_on_face(end->position, face, t, &nearest)) return false;
  Point3 boundary;
  edge_closest_point(&boundary, &nearest, face, t);
  // An end within g_resolution of the boundary is refused because the boundary edge supplies a hit
  // at that place, and keeping both would leave two records at one spot.
  return distance_between(nearest, boundary) > g_resolution;
}

// Where the edge meets the boundary edges of the face, ascending in param_a (the edge's own
// parameter); param_b is the boundary edge's.
CurvePairPoint *boundary_hits(Edge *w, Face *face, const Transform *t) {
  ObjectList edges;
  ring_edges_collect(face, &edges);
  PairList hits;
  CurvePairPoint **tail = &hits.head;
  for (int i = 0; i < edges.count(); ++i) {
    Edge *boundary = static_cast<Edge *>(edges.get(i));
    // w already stands in model space, so only the boundary edge is placed and the containment
    // record gets null transforms. The placed edge is declared before the record because both the
    // record and the parameter lookup below use it.
    const PlacedEdge placed(boundary, t);
    Edge *target = placed.get();
    std::unique_ptr<EdgeContainment, void (*)(EdgeContainment *)> meeting(
        new EdgeContainment(w, target, nullptr, nullptr, nullptr), edge_containment_destroy);
    if (meeting->outside != 0) continue;
    for (const CurvePairPoint *r = meeting->pair_points; r != nullptr; r = r->next) {
      // The meeting's own list is freed with it at the end of this turn, so its records are
      // copied. The zero parameters are placeholders until edge_pair_params fills them.
      auto *copy = new CurvePairPoint(nullptr, r->position, 0.0, 0.0);
      copy->relation_before = r->relation_before;
      copy->relation_after = r->relation_after;
      edge_pair_params(&r->position, w, target, &copy->param_a, &copy->param_b);
      *tail = copy;
      tail = &copy->next;
    }
  }
  // The hits were gathered one boundary edge after another, but boundary_walk pairs neighbours
  // along w, so they have to be put in order first.
  intersection_list_sort(&hits.head, 0, 0);
  CurvePairPoint *list = hits.head;
  hits.head = nullptr;
  return list;
}

// The edge runs in the face's surface from a to b: the stretch is cut at the boundary hits and
// each part is marked by whether its middle lies on the face. a and b are taken over.
IntersectionPoint *boundary_walk(IntersectionPoint *a, IntersectionPoint *b, Edge *w, Face *face,
                                 const Transform *t, const CurveDef *curve, const SurfaceDef *surface,
                                 bool closed) {
  // The two records arrive linked. Without this cut, freeing the start list would free b as well,
  // which the end list owns.
  a->next = nullptr;
  PointList start(a), end(b);
  if (!keeps_stretch_end(a, face, t)) lib_free_intersection_points(start.release());
  if (!keeps_stretch_end(b, face, t)) lib_free_intersection_points(end.release());
  if (start.head != nullptr) start.head->relation_before = CS_TOUCH_OUTSIDE;
  if (end.head != nullptr) end.head->relation_after = CS_TOUCH_OUTSIDE;

  PairList hits;
  hits.head = boundary_hits(w, face, t);
  PointList result(start.release());
  IntersectionPoint *prev = result.head;
  bool closing_added = false;
  // Each hit becomes a record whose far side is decided by sampling halfway to the next hit. For a
  // stretch from 0 to 10 over a face reaching from 3 to 7, both ends are dropped and the hits are
  // 3 and 7: the record at 3 is outside before and, with the sample at 5 on the face, CS_ON after;
  // the record at 7 takes over CS_ON before and is outside after.
  while (hits.head != nullptr) {
    CurvePairPoint *hit = hits.head;
    // Hits at one place (a corner met by two boundary edges) make one record.
    while (hit->next != nullptr && distance_between(hit->next->position, hit->position) <= g_resolution) {
      hits.head = hit->next;
      delete hit;
      hit = hits.head;
    }
    auto *record = new IntersectionPoint(nullptr, hit->position, hit->param_a, CS_UNDECIDED, CS_UNDECIDED);
    if (prev != nullptr)
      prev->next = record;
    else
      result.head = record;
    surface->param_of_point(&record->surface_param, &hit->position, nullptr);
    if (closed && !closing_added && distance_between(record->position, *w->start_position()) <= g_resolution) {
      // A closed edge starting on the boundary meets it again at its end.
      Interval range;
      // On a circle of period 2*pi a hit at 0 gets its closing hit at 2*pi; a curve without a
      // period closes at the high end of its range. The closing hit is added after the merging
      // above, which would otherwise swallow it into a lone hit at the start. With it in the list,
      // such a lone hit has a next one, and the sample falls at pi.
      const double end_param = curve->period() != 0.0 ? record->parameter + curve->period()
                                                      : curve->param_range(&range, nullptr)->high;
      CurvePairPoint **tail = &hit->next;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = new CurvePairPoint(nullptr, record->position, end_param, EDGE_CONTAINMENT_NO_PARAM);
      closing_added = true;
    }
    record->relation_before = prev != nullptr ? prev->relation_after : CS_TOUCH_OUTSIDE;
    if (hit->next != nullptr) {
      Point3 middle;
      curve->point_at(&middle, (hit->param_a + hit->next->param_a) * EDGE_CONTAINMENT_SAMPLE_FRACTION, 0, 0);
      record->relation_after = point_on_face(&middle, face, t) != 0 ? CS_ON : CS_TOUCH_OUTSIDE;
    } else {
      // No hit is left to sample towards. The far end survived only if it lies on the face away
      // from the boundary, so its presence tells how the last part lies.
      record->relation_after = end.head != nullptr ? CS_ON : CS_TOUCH_OUTSIDE;
    }
    prev = record;
    hits.head = hit->next;
    delete hit;
  }
  if (end.head != nullptr) {
    if (prev != nullptr)
      prev->next = end.release();
    else
      result.head = end.release();
  }
  return result.release();
}

// Drops every record lying off the face.
IntersectionPoint *keep_on_face(IntersectionPoint *list, Face *face, const Transform *t) {
  PointList kept(list);
  IntersectionPoint **link = &kept.head;
  while (*link != nullptr) {
    IntersectionPoint *record = *link;
    Point3 nearest;
    if (lies_on_face(record->position, face, t, &nearest)) {
      link = &record->next;
    } else {
      *link = record->next;
      delete record;
    }
  }
  return kept.release();
}

// The curve parameter of p on the edge's curve taken in the edge's direction; *curve_period the
// curve's period.
double edge_curve_param(const Point3 *p, Edge *edge, double *curve_period) {
  // The edge's definition stays untouched; only the clone is reversed, so that parameters grow
  // from the edge's start to its end.
  std::unique_ptr<CurveDef> curve(edge->curve->definition()->clone());
  if (edge->sense == 1) curve->reverse();
  *curve_period = curve->period();
  return curve->param_of_point(p, nullptr);
}

// The loops in edge_pair_params step by whole periods, and a zero, negative or infinite step would
// not bring a parameter into range.
bool usable_period(double period) { return std::isfinite(period) && period > 0.0; }

}  // namespace

int point_on_face(const Point3 *p, Face *face, const Transform *t) {
  // Whatever is not reported as inside is still measured against the boundary, so a point just
  // beyond a loop but within g_resolution of it counts as on the face.
  if (hooked_point_in_face(p, face, t, nullptr) == PIF_INSIDE) return 1;
  Point3 boundary;
  edge_closest_point(&boundary, p, face, t);
  return distance_between(*p, boundary) <= g_resolution ? 1 : 0;
}

void edge_pair_params(const Point3 *p, Edge *a, Edge *b, double *param_a, double *param_b) {
  const double tol = g_numeric_tolerance;
  double period = 0.0;
  Interval range;
  double t = edge_curve_param(p, a, &period);
  a->param_range(&range);
  // With a range of 5 to 8 and a period of 6.28, t = 1 becomes 7.28. An infinite t is left alone
  // because stepping would not end. A point off the edge can still come out beyond the range: 0 to
  // 1 with t = 6 gives -0.28.
  if (usable_period(period) && std::isfinite(t)) {
    if (t < range.low) {
      while (range.low - tol > t) t += period;
    } else if (t > range.high + tol) {
      while (t > range.high) t -= period;
    }
  }
  *param_a = t;
  t = edge_curve_param(p, b, &period);
  b->param_range(&range);
  if (usable_period(period) && std::isfinite(t)) {
    if (t < range.low) {
      while (range.low - tol > t) t += period;
    } else if (t > range.high) {
      while (t > range.high + tol) t -= period;
    }
  }
  *param_b = t;
}

IntersectionPoint *edge_face_hits(Edge *edge, Face *face, const Transform *edge_transform,
                                  const Transform *face_transform) {
  const PlacedEdge placed(edge, edge_transform);
  Edge *w = placed.get();
  if (face->surface == nullptr) return nullptr;
  const std::unique_ptr<SurfaceDef> surface(
      face->surface->transformed_definition(face_transform, face->sense() == 1 ? 1 : 0));
  if (surface == nullptr) return nullptr;
  Box3 face_extent, edge_extent;
  face_box(&face_extent, face, face_transform);
  if (!box3_overlap(&face_extent, edge_box(&edge_extent, w, nullptr))) return nullptr;

  // An edge without a curve is a single point: it meets the face when its foot lies within
  // g_resolution, and gives one record marked CS_ON on both sides. A face without loops has no
  // boundary to respect, so there the surface projection is enough.
  if (w->curve == nullptr) {
    const Point3 *p = w->start_position();
    if (p == nullptr) return nullptr;
    Point3 foot;
    bool found = true;
    if (face->first_loop != nullptr)
      found = face_closest_point(p, face, &foot, const_cast<Transform *>(face_transform)) == 1;
    else
      surface->project_point(p, &foot, nullptr, nullptr, nullptr, nullptr);
    if (!found || distance_between(*p, foot) > g_resolution) return nullptr;
    auto *record = new IntersectionPoint(nullptr, foot, EDGE_CONTAINMENT_NO_PARAM, CS_ON, CS_ON);
    surface->param_of_point(&record->surface_param, &foot, nullptr);
    return record;
  }

  const std::unique_ptr<CurveDef> curve(w->curve->definition()->clone());
  if (w->sense == 1) curve->reverse();
  CurveBounds bounds(curve.get(), w->start_position(), w->end_position());
  const bool closed = w->start_vertex == w->end_vertex;
  PointList hits(csi_intersect(curve.get(), surface.get(), &bounds, &face_extent));
  // Without loops the face is its whole surface, so every surface hit already lies on it.
  if (hits.head == nullptr || face->first_loop == nullptr) return hits.release();
  IntersectionPoint *first = hits.head;
  IntersectionPoint *second = first->next;
  if (second != nullptr && second->next == nullptr && is_on(first->relation_after) && is_on(second->relation_before)) {
    // boundary_walk takes ownership of both records, so the holder must let go first or they would
    // be freed twice.
    hits.release();
    return boundary_walk(first, second, w, face, face_transform, curve.get(), surface.get(), closed);
  }
  return keep_on_face(hits.release(), face, face_transform);
}

void edge_face_hits_to_topology(Edge *edge, Face *face, ObjectList *out, const Transform *edge_transform,
                                const Transform *face_transform) {
  PointList hits(edge_face_hits(edge, face, edge_transform, face_transform));
  if (hits.head == nullptr) return;
  // The curve is taken unreversed because each new edge receives edge->sense itself; reversing
  // here as well would turn the direction twice.
  std::unique_ptr<CurveDef> curve(edge->curve != nullptr ? edge->curve->transformed_definition(edge_transform, 0)
                                                         : nullptr);
  const IntersectionPoint *r = hits.head;
  while (r != nullptr) {
    // Records A, B, C and D with the edge in the face from A to C give the edges AB and BC and a
    // vertex at D; C gets no vertex of its own because it ends BC. A point edge has a single
    // record marked CS_ON, so the test for a next record sends it to the vertex branch.
    if (r->relation_after == CS_ON && r->next != nullptr && curve != nullptr) {
      const IntersectionPoint *end = r->next;
      out->add(new Edge(new Vertex(new PointEntity(r->position)), new Vertex(new PointEntity(end->position)),
                        curve_def_make_entity(curve.get()), edge->sense));
      // A piece that ends where the next one starts leaves that record to start it.
      r = end->relation_after == CS_ON && end->next != nullptr ? end : end->next;
    } else {
      out->add(new Vertex(new PointEntity(r->position)));
      r = r->next;
    }
  }
}
