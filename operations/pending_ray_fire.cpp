// The single-object tests as a stand-in until the curve-surface tests against faces, edges and
// vertices replace them in this layer: a face is crossed through the plane of its surface alone
// (other surface kinds raise 26007), the crossing located in the face's polygon of vertex
// positions (so edges are taken as straight) and reported as a vertex or an edge when it lies
// within the resolution of one, else as the face with the ray's side before it. A ray lying in a
// face's plane meets that face only through its neighbours' edges and vertices. Free edges and
// vertices are not fired at on their own. Hits from the tolerance's distance behind the start on
// are kept, so that a start on the boundary is reported at a parameter near 0.
#include <cmath>
#include <cstdlib>

#include "operations/ray_fire.h"
#include "model/topology/topology_box.h"
#include "runtime/box3.h"
#include "runtime/intersection_point.h"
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

}  // namespace

RayHit *ray_fire_face(RayQuery *query, Face *face) {
  if (face == nullptr || face->surface == nullptr) return nullptr;
  Box3 box;
  if (ray_meets_box_or_starts_in(query, face_box(&box, face, nullptr)) == 0) return nullptr;
  const PlaneSurface *plane = dynamic_cast<const PlaneSurface *>(face->surface);
  if (plane == nullptr) raise_error(MSG_RAY_SURFACE_KIND_UNSUPPORTED);
  Vector3 normal;
  face_plane_normal(&normal, face);
  const double along = vec3_dot(query->direction, normal);
  if (std::fabs(along) < g_direction_tolerance) return nullptr;
  Vector3 to_root;
  point3_diff(to_root, plane->plane_definition()->root, query->start);
  const double t = vec3_dot(to_root, normal) / along;
  if (t < -query->tolerance) return nullptr;
  Point3 h;
  point3_add_vec(h, query->start, Vector3(t * query->direction.x, t * query->direction.y, t * query->direction.z));
  ModelObject *entity = ray_locate_in_face(face, h, normal);
  if (entity == nullptr) return nullptr;
  const int code = entity != face ? CS_UNDECIDED : (along > 0.0 ? CS_INSIDE : CS_OUTSIDE);
  return RayHit::make(entity, 0, code, t);
}

RayHit *ray_fire_edge(RayQuery *, Edge *) { return nullptr; }

RayHit *ray_fire_vertex(RayQuery *, Vertex *) { return nullptr; }
