// Ray firing through plane crossings alone, until this layer's curve-surface intersection takes
// over every surface kind. It crosses the ray with the plane of every face (other surface kinds raise 26007), locates the crossing in
// the face's polygon of vertex positions (so edges are taken as straight) and reports a vertex or
// an edge when the crossing lies within the resolution of one, else the face with its side. A
// ray lying in a face's plane meets that face only through its neighbours' edges and vertices.
// Wire half-edges are not fired at. Hits from the lower limit's distance behind the start on are
// kept, so that a start on the boundary is reported at a parameter near 0.
#include <cmath>
#include <cstdlib>

#include "curveint/ray_fire.h"
#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "runtime/error.h"
#include "runtime/message_codes.h"
#include "runtime/tolerance.h"

RayQuery::RayQuery(const Point3 *start_point, const Vector3 *ray_direction, double lower_limit, int limit)
    : start(*start_point), lower(lower_limit), upper(RAY_UNBOUNDED_UPPER), hit_limit(limit), hit_count(0) {
  vec3_normalise(direction, *ray_direction);
}

void ray_hit_list_free(RayHit *hits) {
  while (hits != nullptr) {
    RayHit *next = hits->next;
    std::free(hits);
    hits = next;
  }
}

namespace {

// Squared distance from p to the segment ab.
double ray_segment_distance_squared(const Point3 &p, const Point3 &a, const Point3 &b) {
  Vector3 ab, ap;
  point3_diff(ab, b, a);
  point3_diff(ap, p, a);
  const double length_squared = vec3_dot(ab, ab);
  double s = length_squared > 0.0 ? vec3_dot(ap, ab) / length_squared : 0.0;
  s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
  const Vector3 off(ap.x - s * ab.x, ap.y - s * ab.y, ap.z - s * ab.z);
  return vec3_dot(off, off);
}

// Keeps the list ordered by t, each entity once, at most limit long.
void ray_hit_insert(RayHit **list, ModelObject *entity, int relation, double t, int limit) {
  for (RayHit *hit = *list; hit != nullptr; hit = hit->next)
    if (hit->entity == entity) return;
  RayHit **at = list;
  int position = 0;
  while (*at != nullptr && (*at)->t <= t) {
    at = &(*at)->next;
    ++position;
  }
  if (position >= limit) return;
  RayHit *hit = static_cast<RayHit *>(std::malloc(sizeof(RayHit)));
  if (hit == nullptr) raise_error(MSG_RAY_TOO_MANY_HITS);
  *hit = RayHit{*at, entity, relation, t};
  *at = hit;
  // Cut the tail beyond the limit.
  RayHit *last = *list;
  for (int i = 1; i < limit && last != nullptr; ++i) last = last->next;
  if (last != nullptr) {
    ray_hit_list_free(last->next);
    last->next = nullptr;
  }
}

// The crossing h of the plane of face, located in the face: the vertex or edge within the
// resolution, the face when inside its polygon, else null.
ModelObject *ray_locate_in_face(const Face *face, const Point3 &h, const Vector3 &normal) {
  const double resolution_squared = g_resolution * g_resolution;
  // Project on the coordinate plane the normal is most nearly perpendicular to.
  const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
  auto u_of = [drop](const Point3 &p) { return drop == 0 ? p.y : p.x; };
  auto v_of = [drop](const Point3 &p) { return drop == 2 ? p.y : p.z; };
  int crossings = 0;
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    const HalfEdge *first = loop->first_half_edge;
    for (const HalfEdge *half_edge = first; half_edge != nullptr;) {
      ring.step();
      Vertex *start = half_edge->start_vertex();
      Vertex *end = half_edge->end_vertex();
      const Point3 &a = start->point->position;
      const Point3 &b = end->point->position;
      Vector3 off;
      if (vec3_dot(point3_diff(off, h, a), off) < resolution_squared) return start;
      if (ray_segment_distance_squared(h, a, b) < resolution_squared) return half_edge->edge;
      const double hu = u_of(h), hv = v_of(h);
      const double au = u_of(a), av = v_of(a), bu = u_of(b), bv = v_of(b);
      if ((av > hv) != (bv > hv)) {
        const double cross_u = au + (hv - av) * (bu - au) / (bv - av);
        if (cross_u > hu) ++crossings;
      }
      half_edge = half_edge->next;
      if (half_edge == first) break;
    }
  }
  return (crossings & 1) != 0 ? const_cast<Face *>(face) : nullptr;
}

void ray_fire_faces(RayQuery *ray, Shell *shell, RayHit **hits) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    const PlaneSurface *plane = dynamic_cast<const PlaneSurface *>(face->surface);
    if (plane == nullptr) raise_error(MSG_RAY_SURFACE_KIND_UNSUPPORTED);
    Vector3 normal;
    face_plane_normal(&normal, face);
    const double along = vec3_dot(ray->direction, normal);
    if (std::fabs(along) < g_direction_tolerance) continue;
    Vector3 to_root;
    point3_diff(to_root, plane->plane_definition()->root, ray->start);
    const double t = vec3_dot(to_root, normal) / along;
    if (t < -ray->lower || t > ray->upper) continue;
    Point3 h;
    point3_add_vec(h, ray->start, Vector3(t * ray->direction.x, t * ray->direction.y, t * ray->direction.z));
    ModelObject *entity = ray_locate_in_face(face, h, normal);
    if (entity == nullptr) continue;
    const int relation = along > 0.0 ? RAY_RELATION_BACK : RAY_RELATION_FRONT;
    ray_hit_insert(hits, entity, entity == face ? relation : RAY_RELATION_NONE, t, ray->hit_limit);
  }
}

int ray_count(const RayHit *hits) {
  int count = 0;
  for (; hits != nullptr; hits = hits->next) ++count;
  return count;
}

}  // namespace

RayHit *ray_fire_shell(RayQuery *ray, Shell *shell) {
  RayHit *hits = nullptr;
  if (shell != nullptr) ray_fire_faces(ray, shell, &hits);
  ray->hit_count = ray_count(hits);
  return hits;
}

RayHit *ray_fire_region(RayQuery *ray, Region *region) {
  RayHit *hits = nullptr;
  if (region == nullptr) return nullptr;
  TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    shells.step();
    ray_fire_faces(ray, shell, &hits);
  }
  ray->hit_count = ray_count(hits);
  return hits;
}
