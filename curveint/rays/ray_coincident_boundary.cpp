// A ray that runs in a face's surface is crossed by no surface there, so where it enters or
// leaves the face through boundary no other face shares, the boundary itself has to be fired at.
#include "curveint/rays/ray_coincident_boundary.h"

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "curveint/rays/ray_fire.h"
#include "curveint/rays/ray_fire_single.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/interval.h"
#include "runtime/values/intersection_point.h"

namespace {

bool is_on(int state) { return state == CS_ON || state == CS_ON_BEYOND_BOX; }

Point3 along_ray(const RayQuery *query, double t) {
  return Point3(query->start.x + t * query->direction.x, query->start.y + t * query->direction.y,
                query->start.z + t * query->direction.z);
}

// An edge that no other face shares: its only half-edge has no partner.
bool owned_by_one_face(const Edge *edge) {
  const HalfEdge *only = edge->half_edge;
  return only != nullptr && (only->partner == nullptr || only->partner == only);
}

// Where the ray meets the edge: at either vertex, and across its curve. A straight edge the ray
// runs along is met at its vertices only: its middle is no place where the ray enters anything.
RayHit *ray_fire_owned_edge(RayQuery *query, Edge *edge) {
  RayHit *hits = ray_merge_hits(ray_fire_vertex(query, edge->start_vertex), ray_fire_vertex(query, edge->end_vertex),
                                query);
  if (edge->curve == nullptr) return hits;
  std::unique_ptr<CurveDef> curve(edge->curve->transformed_definition(nullptr, edge->sense));
  RayHit *crossings = nullptr;
  switch (curve->kind()) {
    case CURVE_LINE: {
      const auto *line = static_cast<const LineDef *>(curve.get());
      Vector3 across;
      vec3_cross(across, query->direction, line->direction);
      if (vec3_length(across) >= g_direction_tolerance) crossings = ray_fire_line_edge(query, line, edge);
      break;
    }
    case CURVE_ELLIPSE:
      crossings = ray_fire_ellipse_edge(query, static_cast<const EllipseDef *>(curve.get()), edge);
      break;
    case CURVE_SPLINE: crossings = ray_fire_spline_edge(query, curve.get(), edge); break;
    default: break;
  }
  return ray_merge_hits(hits, crossings, query);
}

// The state of the ray just before it reaches a cone's apex along a ruling of the nappe that
// holds the base (where faces on cones lie): it comes along the other nappe, outside the convex
// cone the face's nappe bounds, so it lies in the solid exactly when the face's normal points
// into that cone. Elsewhere the ray arrives running in the surface.
int state_before(const SurfaceDef *surface, const RayQuery *query, const Point3 &at) {
  if (surface->kind() != SURF_CONE) return CS_ON;
  const auto *cone = static_cast<const ConeDef *>(surface);
  if (cone->is_cylinder() != 0) return CS_ON;
  Point3 apex;
  cone->apex(&apex);
  Vector3 off, into;
  point3_diff(off, at, apex);
  if (vec3_length(off) >= query->tolerance) return CS_ON;
  point3_diff(into, cone->base.centre, apex);
  const double reach = vec3_dot(into, query->direction);
  if (reach <= 0.0) return CS_ON;
  const Vector3 &d = query->direction;
  const Point3 on_ruling(apex.x + reach * d.x, apex.y + reach * d.y, apex.z + reach * d.z);
  UnitVector3 normal;
  cone->normal_at_point(&normal, &on_ruling, nullptr);
  // Towards the axis from the ruling's point: the part of the apex-to-point offset across it.
  const Vector3 outward(reach * d.x, reach * d.y, reach * d.z);
  const Vector3 &axis = cone->base.normal;
  const double height = vec3_dot(outward, axis);
  const Vector3 to_axis(axis.x * height - outward.x, axis.y * height - outward.y, axis.z * height - outward.z);
  return vec3_dot(normal, to_axis) > 0.0 ? CS_INSIDE : CS_OUTSIDE;
}

bool query_full(const RayQuery *query) { return query->limit > 0 && query->count >= query->limit; }

RayHit *boundary_hits_in(RayQuery *query, Face *face, const SurfaceDef *surface, const Interval &stretch) {
  const double tol = query->tolerance;
  RayHit *hits = nullptr;
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    HalfEdge *first = loop->first_half_edge;
    for (HalfEdge *half_edge = first; half_edge != nullptr;) {
      ring.step();
      Edge *edge = half_edge->edge;
      if (edge != nullptr && owned_by_one_face(edge)) {
        for (RayHit *hit = ray_fire_owned_edge(query, edge); hit != nullptr;) {
          RayHit *next = hit->next;
          hit->next = nullptr;
          const double t = hit->parameter;
          const bool kept = t > -tol && t >= stretch.low - tol && t <= stretch.high + tol &&
                            !(query_full(query) && t >= query->farthest);
          if (kept) {
            hit->code = state_before(surface, query, along_ray(query, t));
            hits = ray_merge_hits(hits, hit, query);
          } else {
            ray_hits_free(hit);
          }
          hit = next;
        }
      }
      half_edge = half_edge->next;
      if (half_edge == first) break;
    }
  }
  return hits;
}

}  // namespace

RayHit *ray_fire_coincident_boundary(RayQuery *query, Face *face, const SurfaceDef *surface,
                                     const IntersectionPoint *crossings, const Interval &span) {
  RayHit *hits = nullptr;
  bool open = false;
  double from = span.low;
  // A record coincident before it continues a stretch (from the span's start when none is open);
  // one coincident after it opens a stretch; one coincident only before closes it.
  for (const IntersectionPoint *x = crossings; x != nullptr; x = x->next) {
    const bool on_before = is_on(x->relation_before), on_after = is_on(x->relation_after);
    if (on_before && !open) {
      from = span.low;
      open = true;
    }
    if (on_before && !on_after) {
      hits = ray_merge_hits(hits, boundary_hits_in(query, face, surface, Interval(from, x->parameter)), query);
      open = false;
    }
    if (on_after && !open) {
      from = x->parameter;
      open = true;
    }
  }
  if (open) hits = ray_merge_hits(hits, boundary_hits_in(query, face, surface, Interval(from, span.high)), query);
  return hits;
}
