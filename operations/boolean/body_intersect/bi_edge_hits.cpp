/*
 * Intersects the edges of a face with the surface of a partner face and keeps the results on the
 * model, so repeated pairs reuse them. The face walk goes through loops and half edges and asks
 * for the hits of each edge. An edge already met has its kept list pruned to the current box; a
 * new one has its end vertices classified first, since those answers bound the curve intersection.
 * The resulting points are wrapped as hits and stored in the edge's attribute, and then the hits
 * at the ends are tied to their vertices. Edges handled later read those vertex attributes instead
 * of testing the vertex again.
 */
#include "operations/boolean/body_intersect/bi_edge_hits.h"

#include <memory>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/attributes/attribute.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/boolean/body_intersect/bi_constants.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "model/objects/debug_field_print.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned TRACE_LISTS = 30;

bool coincident_relation(int relation) { return relation == CS_ON || relation == CS_ON_BEYOND_BOX; }

// Null means the owner has no matching attribute, which differs from an attribute with an empty
// list: with a partner given, an empty one is returned too and counts as an answer already found.
IntersectionPointAttribute *hits_attribute_for(ModelObject *owner, const Face *partner) {
  if (owner == nullptr) return nullptr;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Attribute *a = find_attribute_of_class(owner, g_type_intersection_point_attribute); a != nullptr;
       a = find_next_of_same_class(a)) {
    guard.step(a);
    auto *hits = static_cast<IntersectionPointAttribute *>(a);
    if (partner == nullptr ? hits->hits != nullptr : hits->partner_object == partner) return hits;
  }
  return nullptr;
}

// What an end vertex of an edge knows of the partner surface.
struct EndVertex {
  // Stays null when the edge has no vertex here or the vertex has no point; the other fields then
  // keep their defaults.
  Vertex *vertex = nullptr;
  Point3 position;
  // Null when the vertex has not met the partner before and lies outside the box.
  IntersectionPointAttribute *attribute = nullptr;
  int on_surface = 0;
};

EndVertex end_vertex(Vertex *v, const Transform *t, const SurfaceDef *surface, Face *partner, const Box3 *box,
                     bool bring_to_front) {
  EndVertex end;
  if (v == nullptr || v->point == nullptr) return end;
  end.vertex = v;
  point3_transform(end.position, v->point->position, t);
  // The flag changes just the attribute order on the vertex; both lookups find the same attribute.
  end.attribute = bring_to_front ? edge_hits_attribute(v, partner) : vertex_hits_attribute(v, partner);
  if (end.attribute != nullptr) {
    const CurveCurveHit *first = end.attribute->hits;
    // The head of the kept list answers for the vertex. An empty list means off the surface, and
    // so does a head whose coincident stretch runs beyond the box on either side.
    end.on_surface = first != nullptr && first->point->relation_before != CS_ON_BEYOND_BOX &&
                     first->point->relation_after != CS_ON_BEYOND_BOX;
  } else if (Box3::contains_point(box, end.position) != 0) {
    // The attribute is created with an empty list whatever the test says. If the vertex is on the
    // surface, settle_end_hit fills the list once the edge's hits exist.
    end.on_surface = surface->contains_point(&end.position, k_bi_vertex_test_value, nullptr, nullptr) != 0;
    end.attribute = new IntersectionPointAttribute(v, partner, nullptr, k_bi_vertex_test_value,
                                                   k_bi_vertex_test_value);
  }
  return end;
}

// The hit lying exactly at an end vertex becomes the vertex's own: it shares the vertex's earlier
// result vertex, or starts the vertex's list.
void settle_end_hit(CurveCurveHit *hit, EndVertex *end, Face *partner, int coincident_beyond) {
  hit->vertex = end->vertex;
  // The computed position gives way to the vertex's own transformed position, so the hit lies
  // exactly at the vertex.
  hit->point->position = end->position;
  // The caller reads this flag from the side of the hit that faces into the edge: the relation
  // after it at the start, before it at the end.
  if (coincident_beyond) hit->relation = 1;
  if (end->attribute == nullptr) {
    end->attribute = new IntersectionPointAttribute(end->vertex, partner, hit, k_bi_vertex_test_value,
                                                    k_bi_vertex_test_value);
  } else if (end->attribute->hits != nullptr) {
    // The vertex's list keeps its first head; a later edge's hit takes over the result vertex
    // without joining that list.
    hit->result_vertex = end->attribute->hits->result_vertex;
  } else {
    // An existing attribute is backed up before its list changes; the one created above needs no
    // such step.
    end->attribute->backup();
    end->attribute->hits = hit;
  }
}

IntersectionPoint *edge_points(Edge *e, const Transform *t, const SurfaceDef *surface, const EndVertex &vs,
                               const EndVertex &ve, double t0, double t1, const Box3 *box) {
  // Without a curve the points come from the end vertices alone. The end point is made first and
  // the start point put before it, so the list runs along the edge; when both ends are one vertex,
  // a single point at t0 results.
  if (e->curve == nullptr) {
    IntersectionPoint *points = nullptr;
    if (ve.on_surface && ve.vertex != vs.vertex)
      points = new IntersectionPoint(points, ve.position, t1, CS_UNDECIDED, CS_UNDECIDED);
    if (vs.on_surface) points = new IntersectionPoint(points, vs.position, t0, CS_UNDECIDED, CS_UNDECIDED);
    return points;
  }
  const std::unique_ptr<CurveDef> curve(e->curve->transformed_definition(t, e->sense));
  // With both vertices present, the bounds also carry whether each end is on the surface, as
  // end_vertex found. Otherwise a missing vertex is passed as a null position.
  if (vs.vertex != nullptr && ve.vertex != nullptr) {
    CurveBounds bounds(vs.on_surface, &vs.position, t0, ve.on_surface, &ve.position, t1);
    return csi_intersect(curve.get(), surface, &bounds, box);
  }
  CurveBounds bounds(vs.vertex != nullptr ? &vs.position : nullptr, t0, ve.vertex != nullptr ? &ve.position : nullptr,
                     t1);
  return csi_intersect(curve.get(), surface, &bounds, box);
}

// Whether hit heads the list of the vertex it lies at: such a hit must outlive any pruning.
bool heads_vertex_list(const CurveCurveHit *hit, const Face *partner) {
  // The lookup below leaves the attribute order alone, so this can be asked in the middle of
  // pruning.
  if (hit->vertex == nullptr) return false;
  const IntersectionPointAttribute *at_vertex = hits_attribute_for(hit->vertex, partner);
  return at_vertex != nullptr && at_vertex->hits == hit;
}

void trace_pair(Face *face, Face *partner, const SurfaceDef *partner_surface) {
  std::fputs("bi face pair hits ", g_debug_file);
  debug_print_ref(face, g_debug_file);
  std::fputs(" against ", g_debug_file);
  debug_print_ref(partner, g_debug_file);
  std::fputc('\n', g_debug_file);
  partner_surface->debug_print("partner surface", g_debug_file);
}

}  // namespace

IntersectionPointAttribute *edge_hits_attribute(ModelObject *owner, const Face *partner) {
  IntersectionPointAttribute *found = hits_attribute_for(owner, partner);
  if (found != nullptr && owner->first_attribute != found) found->move_to(owner);
  return found;
}

IntersectionPointAttribute *vertex_hits_attribute(ModelObject *owner, const Face *partner) {
  return hits_attribute_for(owner, partner);
}

CurveCurveHit *bi_edge_face_hits(Edge *e, const Transform *t, const SurfaceDef *partner_surface, Face *partner,
                                 const Transform *, const Box3 *box) {
  // An attribute with an empty list also ends the work here, because one is made even for an edge
  // without hits. Pruning changes the kept list itself, so a hit removed for this box is not found
  // again by a later call.
  if (IntersectionPointAttribute *kept = edge_hits_attribute(e, partner); kept != nullptr) {
    bi_prune_hits_to_box(kept, box);
    return kept->hits;
  }
  // Also true when both vertices are null, as on an edge without ends.
  const bool closed = e->start_vertex == e->end_vertex;
  // An open edge without a curve skips the box test and relies on its end vertices. The early
  // return records nothing, so the edge is tested anew next time.
  if (e->curve != nullptr || closed) {
    Box3 edge_extent;
    edge_box(&edge_extent, e, t);
    if (box3_overlap(&edge_extent, box) == 0) return nullptr;
  }
  EndVertex vs = end_vertex(e->start_vertex, t, partner_surface, partner, box, false);
  EndVertex ve = closed ? vs : end_vertex(e->end_vertex, t, partner_surface, partner, box, true);
  Interval range;
  e->param_range(&range);
  const double t0 = range.low, t1 = range.high;
  IntersectionPoint *points = edge_points(e, t, partner_surface, vs, ve, t0, t1, box);

  CurveCurveHit *head = CurveCurveHit::hits_of_points(points, e);
  // The list's owner is made before the ends are settled: an error in those steps then finds the
  // hits held by the edge's attribute.
  new IntersectionPointAttribute(e, partner, head, t0, t1);
  if (head != nullptr) {
    // The parameter must equal t0 exactly. With a range of 0 to 1 and hits at 0, 0.4 and 1, the
    // start vertex's list begins at the first hit and runs through all three, while the end
    // vertex's list holds the last alone.
    if (vs.vertex != nullptr && head->point->parameter == t0)
      settle_end_hit(head, &vs, partner, head->point->relation_after == CS_ON_BEYOND_BOX);
    CurveCurveHit *last = head;
    while (last->next != nullptr) last = last->next;
    // On a closed edge the start has already settled the shared vertex.
    if (!closed && ve.vertex != nullptr && last->point->parameter == t1)
      settle_end_hit(last, &ve, partner, last->point->relation_before == CS_ON_BEYOND_BOX);
  }
  return head;
}

void bi_face_pair_hits(Face *face, const Transform *t, const SurfaceDef *partner_surface, Face *partner,
                       const Transform *partner_t, const Box3 *box) {
  if (trace_body_intersect.at(TRACE_LISTS) && g_debug_file != nullptr) trace_pair(face, partner, partner_surface);
  // Null when the face has no shell or the shell no region.
  Body *body = face->shell != nullptr && face->shell->region != nullptr ? face->shell->region->body : nullptr;
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    HalfEdge *h = loop->first_half_edge;
    do {
      // Covers a loop without half edges as well as a ring that breaks off.
      if (h == nullptr) break;
      ring.step();
      if (h->edge != nullptr) {
        // An edge that occurs twice in the face's loops gets its kept list the second time.
        CurveCurveHit *hits = bi_edge_face_hits(h->edge, t, partner_surface, partner, partner_t, box);
        if (face->shell != nullptr)
          for (CurveCurveHit *hit = hits; hit != nullptr; hit = hit->next) hit->face = body;
      }
      h = h->next;
    } while (h != loop->first_half_edge);
  }
}

void bi_prune_hits_to_box(IntersectionPointAttribute *attribute, const Box3 *box) {
  bool logged = false;
  // The last hit retained so far; null tells that nothing is left before the current one.
  const CurveCurveHit *kept = nullptr;
  CurveCurveHit **link = &attribute->hits;
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  while (*link != nullptr) {
    CurveCurveHit *hit = *link;
    guard.step(hit);
    IntersectionPoint *point = hit->point;
    const bool inside = Box3::contains_point(box, point->position) != 0;
    const bool coincident = coincident_relation(point->relation_before) || coincident_relation(point->relation_after);
    // A hit goes when it is outside the box, has no coincident side and heads no vertex list.
    if (!inside && !coincident && !heads_vertex_list(hit, static_cast<const Face *>(attribute->partner_object))) {
      if (!logged) {
        // One backup, taken before the first hit is unlinked, covers the removals that follow.
        attribute->backup();
        logged = true;
      }
      *link = hit->next;
      // The link already points at the successor, so the loop goes on without advancing it.
      hit->release();
      CurveCurveHit::free_hit(hit);
      continue;
    }
    if (!inside && coincident) {
      // The stretch's end lies beyond the box: say whether the stretch runs on past it.
      if (point->relation_before == CS_ON) point->relation_before = kept != nullptr ? CS_ON_BEYOND_BOX : CS_UNDECIDED;
      if (point->relation_after == CS_ON) point->relation_after = hit->next != nullptr ? CS_ON_BEYOND_BOX : CS_UNDECIDED;
    }
    kept = hit;
    link = &hit->next;
  }
}
