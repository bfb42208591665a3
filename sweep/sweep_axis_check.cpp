/*
 * Makes sure a revolve axis does not cut through a curved edge of the profile, and edits the edges
 * it merely touches. sweep_check_axis brings the axis into the body's own coordinates, builds a
 * temporary straight edge along it and intersects the curved edges with that. The hits of one edge
 * are judged before that edge is edited, but edges earlier in the rings may already be split when
 * an error is raised. The editing helpers split in edge order, so a half-edge's sense is turned
 * into edge direction before any split.
 */
#include "sweep/sweep_axis_check.h"

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/line_curve.h"
#include "model/objects/object_list.h"
#include "model/objects/outside_operations.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "curveint/containment/edge_containment.h"
#include "operations/edges/edge_split.h"
#include "operations/tidying/merge_redundant.h"
#include "runtime/values/box3.h"
#include "runtime/values/curve_pair_point.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "sweep/sweep_driver.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_splines.h"

namespace {

// The rings of the profile: every loop of its face, or its own wire chain.
std::vector<HalfEdge *> profile_rings(HalfEdge *profile) {
  std::vector<HalfEdge *> rings;
  if (const Loop *loop = profile->loop(); loop != nullptr && loop->face != nullptr) {
    for (const Loop *l = loop->face->first_loop; l != nullptr; l = l->next) rings.push_back(l->first_half_edge);
  } else {
    rings.push_back(profile);
  }
  return rings;
}

// The half-edges of a ring, stopping at one without edge or curve.
std::vector<HalfEdge *> ring_half_edges(HalfEdge *first) {
  std::vector<HalfEdge *> ring;
  HalfEdge *member = first;
  // The chain ends back at first, at a null next, or at a half-edge whose next is itself. The loop
  // stops before adding such a self-linked last member, so the test after it does; a self-linked
  // first is not added twice.
  do {
    if (member->edge == nullptr || member->edge->curve == nullptr) break;
    ring.push_back(member);
    member = member->next;
  } while (member != nullptr && member != first && member->next != member);
  if (member != nullptr && member != first && member->edge != nullptr && member->edge->curve != nullptr &&
      member->next == member)
    ring.push_back(member);
  return ring;
}

bool is_circle(const HalfEdge *half_edge) {
  return half_edge_curve_kind(half_edge) == CURVE_ELLIPSE &&
         std::fabs(half_edge_ellipse(half_edge)->ratio - 1.0) < g_direction_tolerance;
}

// The half-chord of a circle of radius r whose sagitta is half the resolution.
double chord_half_length(const HalfEdge *half_edge) {
  const double radius = vec3_length(half_edge_ellipse(half_edge)->major_axis);
  // A point h along the tangent lies about h squared over twice the radius off the circle. As h
  // squared is proportional to the radius, that offset is the same fraction of g_resolution for
  // each circle.
  return std::sqrt(radius * g_resolution * k_sweep_half);
}

// Splits the edge at p; the new edge, which runs from p to the old end vertex.
Edge *split_at(Edge *edge, const Point3 &p) {
  ObjectList made;
  return edge_split_at_vertex_listing(edge, new Vertex(new PointEntity(p)), &made);
}

// The edge becomes straight between its vertices; its half-edges' parameter curves are made again.
void straighten(Edge *edge) {
  const Point3 &from = edge->start_vertex->point->position;
  const Point3 &to = edge->end_vertex->point->position;
  Vector3 chord;
  const UnitVector3 direction(point3_diff(chord, to, from));
  // The new line runs from start vertex to end vertex, so the edge must follow its curve's
  // direction whatever its sense was before.
  edge->set_sense(0);
  edge->set_curve(new LineCurve(&from, &direction));
  HalfEdge *member = edge->half_edge;
  while (member != nullptr) {
    if (member->param_curve != nullptr) {
      member->set_param_curve(nullptr);
      HalfEdge *current = member;
      half_edge_make_param_curve(&current, 0);
    }
    member = member->partner;
    if (member == edge->half_edge) break;
  }
}

// The unit tangent of the half-edge at p in its direction of use.
UnitVector3 tangent_at(const HalfEdge *half_edge, const Point3 &p) {
  UnitVector3 t;
  half_edge->edge->curve->definition()->tangent_at_point(&t, &p, nullptr);
  if (half_edge_against_curve(half_edge) != 0) unit3_neg(t, t);
  return t;
}

Point3 moved_along(const Point3 &p, const UnitVector3 &t, double by) {
  Vector3 step;
  Point3 out;
  return point3_add_vec(out, p, vec3_scale(step, by, t));
}

}  // namespace

void sweep_split_edge_at_point(Point3 point, HalfEdge *half_edge) { split_at(half_edge->edge, point); }

// With the touch at 5 on an edge from 0 to 10 and h of 0.1, the first split returns 4.9 to 10 and
// the second cuts that at 5.1, so middle is 4.9 to 5.1 and alone becomes straight. In the other
// order the first split would return the far stretch instead.
void sweep_chord_at_touch_point(Point3 point, HalfEdge *half_edge) {
  const double h = chord_half_length(half_edge);
  UnitVector3 t = tangent_at(half_edge, point);
  // Edge order: the half-edge may run against its edge.
  if (half_edge->sense != 0) unit3_neg(t, t);
  Edge *middle = split_at(half_edge->edge, moved_along(point, t, -h));
  split_at(middle, moved_along(point, t, h));
  straighten(middle);
}

// At least one flag must be set. The comparisons swap the ends for a half-edge running against its
// edge: with at_start 1, at_end 0 and sense 1, edge_start is false and edge_end true, so the
// edge's last stretch is straightened.
void sweep_chord_at_touch_end(Point3 point, HalfEdge *half_edge, int at_start, int at_end) {
  const double h = chord_half_length(half_edge);
  UnitVector3 t = tangent_at(half_edge, point);
  if (half_edge->sense != 0) unit3_neg(t, t);
  Edge *edge = half_edge->edge;
  // In edge order the touching vertex is the edge's start for the half-edge's start when it runs
  // along the edge.
  const bool edge_start = (at_start != 0) == (half_edge->sense == 0);
  const bool edge_end = (at_end != 0) == (half_edge->sense == 0);
  if (at_start != 0 && at_end != 0) {
    // A closed circle touching at its vertex: both stretches next to the vertex become chords in
    // line, and the vertex between them merges away into one chord.
    Vertex *vertex = edge->start_vertex;
    Edge *rest = split_at(edge, moved_along(point, t, h));
    Edge *last = split_at(rest, moved_along(point, t, -h));
    straighten(edge);
    straighten(last);
    const NamedOption *keep_far = option_find(SWEEP_CHORD_KEEPS_FAR_EDGE_OPTION_NAME);
    if (vertex->edge_count() <= 1) vertex->set_edge(keep_far != nullptr && keep_far->is_on() ? last : edge);
    ObjectList merged;
    merged.add(vertex);
    merge_vertices(&merged, nullptr);
    return;
  }
  if (edge_start) {
    split_at(edge, moved_along(point, t, h));
    straighten(edge);
  } else if (edge_end) {
    straighten(split_at(edge, moved_along(point, t, -h)));
  }
}

int sweep_check_axis(HalfEdge *profile, const Point3 *axis_point, const Vector3 *axis_direction) {
  Transform inverse;
  transform_inverse(object_body_transform(profile), inverse);
  Point3 root;
  point3_transform(root, *axis_point, &inverse);
  Vector3 raw;
  const UnitVector3 axis(vec3_transform(raw, *axis_direction, &inverse));
  const std::vector<HalfEdge *> rings = profile_rings(profile);

  Box3 box(Point3(k_sweep_zero, k_sweep_zero, k_sweep_zero));
  for (HalfEdge *ring : rings) {
    for (HalfEdge *half_edge : ring_half_edges(ring)) {
      Box3 edge;
      box.unite(*edge_box(&edge, half_edge->edge, nullptr));
    }
  }
  Point3 low, high;
  const Point3 from = foot_on_axis(box.low_corner(low), root, axis);
  const Point3 to = foot_on_axis(box.high_corner(high), root, axis);
  Vector3 span;
  // The direction comes from the two feet because the low corner's foot need not come first along
  // the axis: for an axis pointing down z, along points up. When the feet meet there is no span,
  // and the axis direction keeps the line defined.
  const UnitVector3 along(point3_diff(span, to, from));
  Edge *axis_edge = new Edge(new Vertex(new PointEntity(from)), new Vertex(new PointEntity(to)),
                             new LineCurve(&from, along.is_null() ? &axis : &along), 0);
  struct AxisEdgeOwner {
    Edge *edge;
    ~AxisEdgeOwner() { delete_object_tree(edge); }
  } axis_owner{axis_edge};

  // The ring is copied into a vector before its first edit, so half-edges made by a split are not
  // visited in turn.
  for (HalfEdge *ring : rings) {
    for (HalfEdge *half_edge : ring_half_edges(ring)) {
      if (half_edge_curve_kind(half_edge) == CURVE_LINE) continue;
      // The touch found below points into this record, so the record must outlive the edit; its
      // owner frees it at the end of each pass, also on continue.
      EdgeContainment *record = new EdgeContainment(half_edge->edge, axis_edge, nullptr, nullptr, nullptr);
      struct RecordOwner {
        EdgeContainment *record;
        ~RecordOwner() { edge_containment_destroy(record); }
      } record_owner{record};
      if (record->kind == EDGES_OVERLAP || record->kind == EDGES_COINCIDE) continue;
      const Point3 start = half_edge_start(half_edge);
      const Point3 end = half_edge_end(half_edge);
      // Every crossing is judged before the first touching point edits the edge.
      const CurvePairPoint *touch = nullptr;
      const Point3 *previous = nullptr;
      for (const CurvePairPoint *hit = record->pair_points; hit != nullptr; hit = hit->next) {
        if (hit->relation_after == PAIR_COINCIDENT) break;
        // Hits closer than the resolution to the last one kept count as the same point, so the
        // relations of the first one decide.
        if (previous != nullptr && point_distance(*previous, hit->position) < g_resolution) continue;
        previous = &hit->position;
        const bool at_an_end = point_distance(hit->position, start) < g_resolution || point_distance(hit->position, end) < g_resolution;
        const bool touching = hit->relation_before == PAIR_TOUCHING || hit->relation_after == PAIR_TOUCHING;
        // A hit at either end passes whatever its relations, since the edge stops there and does
        // not itself run on to the other side.
        if (!touching && !at_an_end) raise_error(MSG_SWEEP_PROFILE_CROSSES_AXIS);
        if (touching && touch == nullptr) touch = hit;
      }
      if (touch == nullptr) continue;
      const bool at_start = point_distance(touch->position, start) < g_resolution;
      const bool at_end = point_distance(touch->position, end) < g_resolution;
      // Away from the ends a circle gets a chord and another curve just a vertex. At an end the
      // vertex already exists, so a curve that is not a circle is left alone. One touch per edge
      // is edited, the first.
      if (!at_start && !at_end) {
        if (is_circle(half_edge))
          sweep_chord_at_touch_point(touch->position, half_edge);
        else
          sweep_split_edge_at_point(touch->position, half_edge);
      } else if (is_circle(half_edge)) {
        sweep_chord_at_touch_end(touch->position, half_edge, at_start ? 1 : 0, at_end ? 1 : 0);
      }
    }
  }
  return 1;
}
