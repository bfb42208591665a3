/*
 * Decides whether a point is inside, on or outside a body, region or shell by firing a ray from it
 * towards a point taken from the shell and reading the side from the hit. A body query moves the
 * point into the body's own space and asks its regions, which pass a single shell on or fire at
 * all their shells together. Points close to the boundary are answered before a ray is fired. A
 * face hit is read from its relation code; an edge hit goes to the face that comes first when
 * turning round the edge; a vertex hit compares the face corners there and may hand over to the
 * edge case. Input that allows no answer raises an error.
 */
#include "curveint/containment/point_containment.h"

#include <cmath>
#include <memory>

#include "curveint/half_edge_surface.h"
#include "curveint/closest_points/face_closest_point.h"
#include "curveint/face_query_hooks.h"
#include "curveint/rays/ray_fire.h"
#include "runtime/values/intersection_point.h"
#include "geometry/curves/curve_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/objects/debug_field_print.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_containment("trace_containment");

namespace {

// Angles between a ray and a face or edge are compared with these limits: a half turn means
// leaving straight back towards the start, a quarter turn means meeting a face head-on.
constexpr double CONTAINMENT_HALF_TURN = M_PI;
constexpr double CONTAINMENT_QUARTER_TURN = M_PI / 2;
// The distinct surface kinds a shell's test point is looked for on.
constexpr int CONTAINMENT_MAX_KINDS = 6;
// Trace levels: each query, the edge classification, the hit and vertex details.
constexpr unsigned CONTAINMENT_TRACE_QUERY = 20;
constexpr unsigned CONTAINMENT_TRACE_EDGE = 30;
constexpr unsigned CONTAINMENT_TRACE_DETAIL = 40;

// Gives the hits back on every way out, including an error raised while the hit is being
// classified.
struct RayHitListDeleter {
  void operator()(RayHit *hits) const { ray_hits_free(hits); }
};
using RayHitList = std::unique_ptr<RayHit, RayHitListDeleter>;

// An angular tolerance that allows for bending. An arc of curvature k that has left its tangent by
// a distance e has turned by about sqrt(2 * k * e), so directions closer than such an angle cannot
// be told apart within g_resolution. Four times the curvature doubles the angle, and a straight
// curve gives 0; callers that need a floor combine it with g_direction_tolerance.
double containment_curvature_angle(double k) {
  return std::sqrt(std::fabs(k) * g_resolution * CONTAINMENT_CURVATURE_FACTOR);
}

Point3 containment_hit_point(const RayQuery *ray, const RayHit *hit) {
  Point3 h;
  point3_add_vec(h, ray->start,
                 Vector3(hit->parameter * ray->direction.x, hit->parameter * ray->direction.y, hit->parameter * ray->direction.z));
  return h;
}

void containment_trace_point(const char *what, const Point3 *p) {
  if (!trace_containment.at(CONTAINMENT_TRACE_QUERY) || g_debug_file == nullptr) return;
  std::fprintf(g_debug_file, "%s ", what);
  point3_debug_print(*p, g_debug_file);
  debug_newline(g_debug_file);
}

// Returns result, so that every way out of a classification can be traced on its way.
int containment_trace_result(const char *what, int result, unsigned level) {
  if (!trace_containment.at(level) || g_debug_file == nullptr) return result;
  std::fprintf(g_debug_file, "%s: ", what);
  containment_print(result, g_debug_file);
  debug_newline(g_debug_file);
  return result;
}

// The small trace helpers below write to g_debug_file without testing it, so callers have to ask
// this first.
bool containment_tracing(unsigned level) { return trace_containment.at(level) && g_debug_file != nullptr; }

// The entity's reference text; numbering nothing, so tracing leaves the debug lists alone.
void containment_trace_ref(const ModelObject *entity) {
  debug_print_ref_to(const_cast<ModelObject *>(entity), 0, g_debug_file);
}

// "  label x y z", each vector component with 14 digits.
void containment_trace_vector(const char *label, const Vector3 &v) {
  std::fprintf(g_debug_file, "  %s ", label);
  vec3_debug_print(v, g_debug_file);
}

void containment_trace_value(const char *label, double value) {
  std::fprintf(g_debug_file, " %s ", label);
  debug_print_double(value, g_debug_file);
}

// The hit as ray firing reported it, and where it lies.
void containment_trace_hit(const RayQuery *ray, const RayHit *hit) {
  if (!containment_tracing(CONTAINMENT_TRACE_DETAIL)) return;
  std::fputs("ray hit ", g_debug_file);
  containment_trace_ref(hit->entity);
  std::fprintf(g_debug_file, " relation %d", hit->code);
  containment_trace_value("parameter", hit->parameter);
  std::fputs(" point ", g_debug_file);
  point3_debug_print(containment_hit_point(ray, hit), g_debug_file);
  debug_newline(g_debug_file);
}

// 1 when every face of the shell is double-sided; a shell without faces is not.
int shell_all_double_sided(Shell *shell) {
  // The walk counts its steps, so a damaged face chain that runs in a circle ends in an error
  // instead of looping for ever. The other chains in this code are walked the same way.
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  Face *face = shell->first_face();
  if (face == nullptr) return 0;
  for (; face != nullptr; face = face->next_in_shell()) {
    faces.step();
    if (face->sidedness() == 0) return 0;
  }
  return 1;
}

// The limits themselves count as inside. With a range of 0 to 10 and grow 0.001, a coordinate of
// 10.001 still passes and 10.002 does not.
bool containment_box_holds(const Box3 &box, const Point3 &p, double grow) {
  return p.x >= box.x.low - grow && p.x <= box.x.high + grow && p.y >= box.y.low - grow && p.y <= box.y.high + grow &&
         p.z >= box.z.low - grow && p.z <= box.z.high + grow;
}

double containment_distance(const Point3 &a, const Point3 &b) {
  Vector3 gap;
  return vec3_length(point3_diff(gap, a, b));
}

// Whether p lies within g_resolution of the face: of its surface at a foot inside the face or on
// its boundary, or of one of its edges. Only faces and edges whose boxes come that near are asked.
bool containment_near_face(const Point3 &p, Face *face) {
  if (face->surface == nullptr) return false;
  Box3 box;
  if (!containment_box_holds(*face_box(&box, face, nullptr), p, g_resolution)) return false;
  const SurfaceDef *surface = face->surface->definition();
  if (surface == nullptr) return false;
  Point3 foot;
  // The surface runs on past the face, so a close foot proves nothing by itself: a point just
  // above a plane but far beyond the loops also has one. The foot must also be in the face or on
  // its boundary.
  surface->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  if (containment_distance(foot, p) < g_resolution) {
    const int where = hooked_point_in_face(&foot, face, nullptr, nullptr);
    if (where == PIF_INSIDE || where == PIF_ON_BOUNDARY) return true;
  }
  // The edges are asked as well, because a point just beyond the boundary can have its foot
  // outside the face and still be within g_resolution of an edge.
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    HalfEdge *start = loop->first_half_edge;
    for (HalfEdge *half_edge = start; half_edge != nullptr;) {
      ring.step();
      Edge *edge = half_edge->edge;
      Point3 nearest;
      if (edge != nullptr && containment_box_holds(*edge_box(&box, edge, nullptr), p, g_resolution) &&
          curve_closest_point_on_edge(&p, edge, &nearest, nullptr) != 0 &&
          containment_distance(nearest, p) < g_resolution)
        return true;
      // The ring ends back at its first half-edge, or at null when the chain is open.
      half_edge = half_edge->next;
      if (half_edge == start) break;
    }
  }
  return false;
}

// Whether p lies within g_resolution of a face of the shell: on the boundary, whatever a ray
// from so near would meet first.
bool containment_near_shell(const Point3 &p, Shell *shell) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    if (containment_near_face(p, face)) return true;
  }
  return false;
}

// Fires the ray from p at the shell's test point, at the whole region when one is given.
int containment_fire(const Point3 *p, Shell *shell, Region *region) {
  if (region != nullptr) {
    // The ray may meet any shell of the region first, so nearness is tested against all of them
    // and not just the shell aimed at.
    TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Shell *each = region->first_shell; each != nullptr; each = each->next) {
      shells.step();
      if (containment_near_shell(*p, each))
        return containment_trace_result("near the boundary", CONTAINMENT_ON, CONTAINMENT_TRACE_DETAIL);
    }
  } else if (containment_near_shell(*p, shell)) {
    return containment_trace_result("near the boundary", CONTAINMENT_ON, CONTAINMENT_TRACE_DETAIL);
  }
  Point3 q;
  shell_test_point(&q, shell, nullptr);
  Vector3 towards;
  point3_diff(towards, q, *p);
  // The target belongs to the shell, so a point that coincides with it is on the boundary. This
  // also keeps a direction of almost no length away from the ray.
  if (vec3_length(towards) < g_resolution) return CONTAINMENT_ON;
  RayQuery ray(p, &towards, g_resolution, 1);
  RayHitList hits(region != nullptr ? ray_fire_region(&ray, region) : ray_fire_shell(&ray, shell));
  // The ray was aimed at the shell itself, so an empty result contradicts the aim and is raised as
  // an error rather than read as outside.
  if (hits == nullptr) raise_error(MSG_CONTAINMENT_RAY_MISSES);
  return classify_ray_hit(&ray, hits.get());
}

// The curve parameter of the edge at one of its vertices.
double containment_curve_param_at(Edge *edge, const Vertex *vertex) {
  // An edge's parameters run in the edge's direction. When the edge runs against its curve, the
  // curve's own parameter is the negative: a reversed edge starting at -2 starts at 2 on the
  // curve. A vertex that is not the start is taken to be the end; on a closed edge, where both are
  // the same vertex, the start is used.
  double t = 0.0;
  if (vertex == edge->start_vertex)
    edge->start_param(&t);
  else
    edge->end_param(&t);
  return edge->sense == 1 ? -t : t;
}

Vector3 *containment_curvature_at_vertex(Vector3 *out, const HalfEdge *half_edge, const Vertex *vertex,
                                         const Point3 *h) {
  Edge *edge = half_edge->edge;
  // An edge without a curve counts as straight, so its curvature is the zero vector.
  if (edge->curve == nullptr) return &(*out = Vector3(0, 0, 0));
  const double hint = containment_curve_param_at(edge, vertex);
  return edge->curve->definition()->curvature_at_point(out, h, &hint);
}

// One contender for the part of the vertex's surroundings that lies nearest to the incoming ray:
// either a face corner the ray comes in over, or an edge beside it. A null face marks an edge, and
// classify_vertex_hit uses that to choose how to finish.
struct VertexCandidate {
  const Face *face;  // the face candidate, or null for an edge
  Edge *edge;
  // w is the angle to the ray, from 0 to a half turn; k is a signed curvature that separates equal
  // angles; s is the ray direction's component along the face normal, and 0 for an edge.
  double w, k, s;
};

// Whether the later candidate replaces the best one.
bool containment_candidate_better(const VertexCandidate &candidate, const VertexCandidate &best) {
  // The smaller angle wins: 0.3 beats 0.5 whatever the curvatures. Angles within the tolerance are
  // settled by curvature: near 0 the smaller magnitude wins, near a half turn the larger, and in
  // between the smaller signed value, so -2 beats 1. On a full tie the earlier candidate stays.
  const double delta = g_direction_tolerance;
  if (candidate.w < best.w - delta) return true;
  if (candidate.w > best.w + delta) return false;
  if (candidate.w < delta) return std::fabs(candidate.k) < std::fabs(best.k);
  if (candidate.w > CONTAINMENT_HALF_TURN - delta) return std::fabs(candidate.k) > std::fabs(best.k);
  return candidate.k < best.k;
}

// "label Face n angle w curvature k side s", or "label Edge n angle w curvature k".
void containment_trace_candidate(const char *label, const VertexCandidate &candidate) {
  if (!containment_tracing(CONTAINMENT_TRACE_DETAIL)) return;
  std::fprintf(g_debug_file, "%s ", label);
  if (candidate.face != nullptr)
    containment_trace_ref(candidate.face);
  else
    containment_trace_ref(candidate.edge);
  containment_trace_value("angle", candidate.w);
  containment_trace_value("curvature", candidate.k);
  if (candidate.face != nullptr) containment_trace_value("side", candidate.s);
  debug_newline(g_debug_file);
}

// The normal curvature of the half-edge's face, as the face sees its surface, at h along into,
// the direction from the edge into the face. A ray leaving backwards along the face runs across
// the edge, so this, not the curvature along the edge, says whether the face bends towards it.
double containment_curvature_across(const HalfEdge *half_edge, const Point3 &h, const Vector3 &into) {
  const Loop *loop = half_edge->loop();
  const Face *face = loop != nullptr ? loop->face : nullptr;
  if (face == nullptr || face->surface == nullptr) raise_error(MSG_CONTAINMENT_BAD_HIT);
  // The surface is reversed for a reversed face, so the sign of the curvature follows the face's
  // normal and not the surface's own.
  const std::unique_ptr<SurfaceDef> surface(face->surface->transformed_definition(nullptr, face->sense() == 1 ? 1 : 0));
  if (surface == nullptr) raise_error(MSG_CONTAINMENT_SURFACE_KIND);
  return surface->normal_curvature(&h, &into, nullptr);
}

// The angle from 0 to a half turn. The vectors need not have unit length, and atan2 stays accurate
// near both ends, where an arc cosine loses digits. Perpendicular unit vectors give atan2(1, 0), a
// quarter turn.
double containment_angle_between(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  vec3_cross(c, a, b);
  return std::atan2(vec3_length(c), vec3_dot(a, b));
}

}  // namespace

int point_in_body(const Point3 *p, Body *body) {
  containment_trace_point("point_in_body", p);
  // The regions, shells and faces below are queried with null transforms, that is in the body's
  // own space, so the point goes through the inverse placement once, here.
  Point3 local = *p;
  if (body->transform != nullptr) {
    Transform inverse;
    transform_inverse(&body->transform->placement, inverse);
    point3_transform(local, *p, &inverse);
  }
  Box3 point_box(local);
  Box3 box;
  if (!box3_overlap(&point_box, body_box(&box, body, nullptr))) return CONTAINMENT_OUTSIDE;
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    regions.step();
    const int result = point_in_region(&local, region);
    // The first region that holds the point settles the answer; later regions are not asked.
    if (result == CONTAINMENT_INSIDE || result == CONTAINMENT_ON) return result;
  }
  return CONTAINMENT_OUTSIDE;
}

int point_in_region(const Point3 *p, Region *region) {
  containment_trace_point("point_in_region", p);
  Box3 point_box(*p);
  Box3 box;
  if (!box3_overlap(&point_box, region_box(&box, region, nullptr))) return CONTAINMENT_OUTSIDE;
  Shell *first = region->first_shell;
  if (first == nullptr) return CONTAINMENT_OUTSIDE;
  // With one shell the ray needs to see no others, so the shell query answers on its own.
  if (first->next == nullptr) return point_in_shell(p, first, 1);
  if (first->first_face() == nullptr) return CONTAINMENT_OUTSIDE;
  // When the first shell has only double-sided faces no ray is fired: the side state of its first
  // face stands for the whole shell, and any value but 0 means inside.
  if (shell_all_double_sided(first))
    return first->first_face()->side_state() != 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
  return containment_fire(p, first, region);
}

int point_in_shell(const Point3 *p, Shell *shell, int check_box) {
  containment_trace_point("point_in_shell", p);
  // The box test runs only when check_box is exactly 1; a caller that has already compared the
  // boxes can pass another value to skip it.
  if (check_box == 1) {
    Box3 point_box(*p);
    Box3 box;
    if (!box3_overlap(&point_box, shell_box(&box, shell, nullptr))) return CONTAINMENT_OUTSIDE;
  }
  // A shell without faces holds no point.
  if (shell->first_face() == nullptr) return CONTAINMENT_OUTSIDE;
  if (shell_all_double_sided(shell))
    return shell->first_face()->side_state() != 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
  return containment_fire(p, shell, nullptr);
}

// Gives a point that lies on the surface, chosen by kind. It ignores the loops of any face, so it
// is a point of the surface and not necessarily of a face on it.
Point3 *surface_test_point(Point3 *out, const SurfaceDef *surface) {
  switch (surface->kind()) {
    case SURF_PLANE:
      return &(*out = static_cast<const PlaneDef *>(surface)->root);
    case SURF_CONE: {
      const ConeDef *cone = static_cast<const ConeDef *>(surface);
      // The centre plus the major axis is the end of that axis on the base ellipse, so the point
      // lies on the cone.
      return &point3_add_vec(*out, cone->base.centre, cone->base.major_axis);
    }
    case SURF_SPHERE: {
      const SphereDef *sphere = static_cast<const SphereDef *>(surface);
      return &point3_add_vec(*out, sphere->centre, Vector3(sphere->radius, 0, 0));
    }
    case SURF_TORUS: {
      const TorusDef *torus = static_cast<const TorusDef *>(surface);
      Vector3 across;
      // Any direction square to the axis will do. The cross product with X gets short when the
      // axis is within 30 degrees of X, and Y is used then. For axis (0, 0, 1), major radius 5 and
      // minor radius 1, the direction is (0, 1, 0) and the point is the centre plus (0, 6, 0) on
      // the outer equator.
      vec3_cross(across, torus->axis, Vector3(1, 0, 0));
      if (vec3_length(across) < 0.5) vec3_cross(across, torus->axis, Vector3(0, 1, 0));
      UnitVector3 u;
      vec3_normalise(u, across);
      // The magnitude is used because the minor radius may be negative, and the reach has to
      // arrive at the outside of the tube either way.
      const double reach = torus->major_radius + std::fabs(torus->minor_radius);
      return &point3_add_vec(*out, torus->centre, Vector3(reach * u.x, reach * u.y, reach * u.z));
    }
    case SURF_SPLINE: {
      const Param2 origin(0.0, 0.0);
      return surface->point_at_param(out, &origin);
    }
    default:
      raise_error(MSG_CONTAINMENT_SURFACE_KIND);
  }
}

namespace {

// The definition of a face's surface entity; an entity of a class without one is no surface to test against.
const SurfaceDef *usable_definition(const Face *face) {
  const SurfaceDef *surface = face->surface->definition();
  if (surface == nullptr) raise_error(MSG_CONTAINMENT_SURFACE_KIND);
  return surface;
}

}  // namespace

// Looks in one face for an edge to aim at. It returns 1 when the search can stop: at the first
// usable edge if near is null, or at an edge whose box contains near. Otherwise it returns 0 but
// may still have stored the best edge so far in *out, so callers must look at *out and not take 0
// for nothing found. first, best and out carry the running minimum from one face to the next.
int face_find_test_edge(Face *face, int kind, const Point3 *near, int *first, double *best, Edge **out) {
  if (face->first_loop == nullptr || face->surface == nullptr || usable_definition(face)->kind() != kind) return 0;
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    HalfEdge *start = loop->first_half_edge;
    for (HalfEdge *half_edge = start; half_edge != nullptr;) {
      ring.step();
      Edge *edge = half_edge->edge;
      Vertex *vertex = half_edge->start_vertex();
      // An edge without a curve is accepted only when no other edge uses its start vertex, that is
      // for a point standing alone.
      if (edge != nullptr && (edge->curve != nullptr || (vertex != nullptr && vertex->edge_count() <= 1))) {
        if (near == nullptr) {
          *out = edge;
          return 1;
        }
        Box3 box;
        edge_box(&box, edge, nullptr);
        if (box.contains_point(*near)) {
          *out = edge;
          return 1;
        }
        const Point3 centre((box.x.low + box.x.high) / 2, (box.y.low + box.y.high) / 2, (box.z.low + box.z.high) / 2);
        Vector3 off;
        const double distance = vec3_length(point3_diff(off, centre, *near));
        // *best means nothing until one edge has been measured; without the flag its starting
        // value of 0 would beat every distance. Distances of 5, 3 and 4 leave the edge at 3 in
        // *out.
        if (*first != 0 || distance < *best) {
          *first = 0;
          *best = distance;
          *out = edge;
        }
      }
      half_edge = half_edge->next;
      if (half_edge == start) break;
    }
  }
  return 0;
}

Edge *shell_find_test_edge(Shell *shell, int kind, const Point3 *near) {
  int first = 1;
  double best = 0.0;
  Edge *found = nullptr;
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    // Double-sided faces are passed over, so the edge found comes from a face with a definite
    // inside and outside. Null is returned when no face offers one.
    if (face->sidedness() != 0) continue;
    if (face_find_test_edge(face, kind, near, &first, &best, &found) == 1) break;
  }
  return found;
}

// Picks the point a ray is aimed at. The surface kinds present are gathered first and then
// searched from the lowest number up, so an edge on a lower kind is preferred wherever its face
// stands in the shell.
Point3 *shell_test_point(Point3 *out, Shell *shell, const Point3 *near) {
  // The distinct kinds in ascending order, by insertion into a short sorted array.
  int kinds[CONTAINMENT_MAX_KINDS];
  int kind_count = 0;
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    if (face->sidedness() == 1 || face->surface == nullptr) continue;
    const int kind = usable_definition(face)->kind();
    int at = 0;
    while (at < kind_count && kinds[at] < kind) ++at;
    // A kind already in the array, or a new one when the array is full, is passed over. Faces of
    // kinds 3, 1, 3 and 2 leave 1, 2, 3.
    if ((at < kind_count && kinds[at] == kind) || kind_count == CONTAINMENT_MAX_KINDS) continue;
    // The larger kinds move up one place, from the end backwards so that none is overwritten
    // before it has been copied.
    for (int i = kind_count; i > at; --i) kinds[i] = kinds[i - 1];
    kinds[at] = kind;
    ++kind_count;
  }
  Edge *edge = nullptr;
  for (int i = 0; i < kind_count && edge == nullptr; ++i) edge = shell_find_test_edge(shell, kinds[i], near);
  // No edge qualifies, for instance when a face covers a whole sphere and has no loops. The point
  // then comes from the first face's surface.
  if (edge == nullptr) {
    Face *first = shell->first_face();
    if (first == nullptr || first->surface == nullptr) raise_error(MSG_CONTAINMENT_SURFACE_KIND);
    return surface_test_point(out, usable_definition(first));
  }
  // The middle of the edge keeps the aim away from its vertices, where a hit is hardest to
  // classify. A point edge has no middle, so its start is used.
  if (edge->curve != nullptr) return edge_mid_point(out, edge, nullptr);
  return edge_start_point(out, edge, nullptr);
}

int classify_ray_hit(const RayQuery *ray, const RayHit *hit) {
  containment_trace_hit(ray, hit);
  // A hit this close to the start means that the point itself lies on the boundary, whatever was
  // hit, so this comes before the choice by class.
  if (std::fabs(hit->parameter) < g_resolution)
    return containment_trace_result("hit at the start", CONTAINMENT_ON, CONTAINMENT_TRACE_DETAIL);
  if (topology_is<Face>(hit->entity)) return classify_face_hit(ray, hit, static_cast<const Face *>(hit->entity));
  if (topology_is<Edge>(hit->entity)) return classify_edge_hit(ray, hit, static_cast<Edge *>(hit->entity));
  if (topology_is<Vertex>(hit->entity)) return classify_vertex_hit(ray, hit, static_cast<Vertex *>(hit->entity));
  raise_error(MSG_CONTAINMENT_BAD_HIT);
}

// The code alone answers for a single-sided face. A double-sided face has the same on both sides,
// so there the side state decides and the inside and outside codes matter less.
int classify_face_hit(const RayQuery *, const RayHit *hit, const Face *face) {
  const bool single = face->sidedness() == 0;
  int result;
  switch (hit->code) {
    case CS_UNDECIDED:
      result = CONTAINMENT_UNCLASSIFIED;
      break;
    case CS_INSIDE:
    case CS_TOUCH_INSIDE:
      result = single || face->side_state() == 1 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
      break;
    case CS_OUTSIDE:
    case CS_TOUCH_OUTSIDE:
      result = single ? CONTAINMENT_OUTSIDE : (face->side_state() != 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE);
      break;
    case CS_ON:
    case CS_ON_BEYOND_BOX:
      result = CONTAINMENT_ON;
      break;
    default:
      // Ray firing produces no other code; answering would be a guess.
      raise_error(MSG_CONTAINMENT_BAD_HIT);
  }
  return containment_trace_result("face hit", result, CONTAINMENT_TRACE_DETAIL);
}

int classify_edge_hit(const RayQuery *ray, const RayHit *hit, Edge *edge) {
  // Ray firing reports only edges it can fire at, and those carry a curve.
  if (edge->curve == nullptr) raise_error(MSG_RAY_EDGE_KIND_UNSUPPORTED);
  const Point3 h = containment_hit_point(ray, hit);
  const CurveDef *curve = edge->curve->definition();
  // From here te and the derivative follow the edge's direction; on an edge that runs against its
  // curve both change sign together.
  double te = curve->param_of_point(&h, nullptr);
  Vector3 derivative;
  curve->derivative_at(&derivative, te, 0, 0);
  if (edge->sense != 0) {
    te = -te;
    vec3_neg(derivative, derivative);
  }
  if (curve->is_periodic()) {
    // Into [start - tau, end + tau] by whole periods, in one step.
    double start = 0.0, end = 0.0;
    edge->start_param(&start);
    edge->end_param(&end);
    const double period = curve->period();
    // g_resolution turned into a step of the parameter: where the derivative has length 2, half of
    // g_resolution in the parameter already moves the point by g_resolution.
    const double tau = g_resolution / vec3_length(derivative);
    if (period > 0.0) {
      // For an edge from 5 to 7 with period 6.28, te = 0.5 lacks about 4.5, which rounds up to one
      // period and gives 6.78.
      if (te < start - tau) te += std::ceil((start - tau - te) / period) * period;
      if (te > end + tau) te -= std::ceil((te - end - tau) / period) * period;
    }
  }
  UnitVector3 u;
  vec3_normalise(u, derivative);
  Vector3 k_vector;
  edge_curvature_at(&k_vector, edge, te, nullptr);
  const Vector3 d = ray->direction;
  const double d_along = vec3_dot(d, u);
  // Only the part of the ray square to the edge matters for turning round it. For d = (0.6, 0.8,
  // 0) and u = (1, 0, 0) this leaves (0, 0.8, 0).
  Vector3 across(d.x - d_along * u.x, d.y - d_along * u.y, d.z - d_along * u.z);
  const double k_length = vec3_length(k_vector);
  const double limit = std::fmax(g_direction_tolerance, containment_curvature_angle(k_length));
  const bool tracing = containment_tracing(CONTAINMENT_TRACE_EDGE);
  if (tracing) {
    std::fputs("edge classification ", g_debug_file);
    containment_trace_ref(edge);
    containment_trace_value("parameter", te);
    debug_newline(g_debug_file);
    containment_trace_vector("tangent", u);
    containment_trace_vector("curvature", k_vector);
    debug_newline(g_debug_file);
  }
  const bool along_edge = vec3_length(across) < limit;
  if (along_edge) {
    // Along the edge: the curvature decides which side the ray leaves to, if it has one.
    if (k_length < g_direction_tolerance)
      return containment_trace_result("edge hit along a straight edge", CONTAINMENT_ON, CONTAINMENT_TRACE_EDGE);
    across = k_vector;
  }
  // Seen from the edge, the ray's start lies on the side of -dp in both cases: either the ray
  // crosses the edge in direction dp, or it runs along the tangent while the edge bends away
  // towards dp.
  UnitVector3 dp;
  vec3_normalise(dp, across);
  if (tracing) {
    containment_trace_vector("across", dp);
    debug_newline(g_debug_file);
  }

  if (g_he_surface_normal_at == nullptr) raise_error(MSG_OPERATION_FAILED);
  // The faces round the edge are sorted by their angle from dp, measured about u. The start of the
  // ray lies at a half turn, so the face with the smallest angle, counted from -pi, is the first
  // one met when turning from there, and it bounds the space holding the start. Of faces at -2 and
  // 1, the one at -2 wins.
  const HalfEdge *best = nullptr;
  double best_w = 0.0, best_k = 0.0;
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  const HalfEdge *first = edge->half_edge;
  for (const HalfEdge *h_edge = first; h_edge != nullptr;) {
    ring.step();
    // A half-edge that runs against the edge has the negated parameter.
    const double th = h_edge->sense != 0 ? -te : te;
    Vector3 normal;
    g_he_surface_normal_at(&normal, h_edge, th, nullptr, nullptr, nullptr);
    Vector3 into;
    // The normal crossed with the half-edge's direction points into the face. u follows the edge,
    // so the result is turned round for a half-edge running the other way.
    vec3_cross(into, normal, u);
    if (h_edge->sense == 1) vec3_neg(into, into);
    Vector3 dp_cross;
    vec3_cross(dp_cross, dp, into);
    double w = std::atan2(vec3_dot(dp_cross, u), vec3_dot(dp, into));
    double k = containment_curvature_across(h_edge, h, into);
    // Negated for a reversed half-edge, so that curvatures compare in the same sense of turning
    // about u for all faces round the edge.
    if (h_edge->sense == 1) k = -k;
    const double limit_face = std::fmax(g_direction_tolerance, containment_curvature_angle(k));
    if (w < limit_face - CONTAINMENT_HALF_TURN || w > CONTAINMENT_HALF_TURN - limit_face) {
      // The ray leaves backwards along the face: only its curvature can part them. A ray crossing
      // the edge obliquely runs over the face along its own direction, not straight across the
      // edge: a cone met along its ruling bends away from the ray round its axis.
      if (!along_edge) {
        k = containment_curvature_across(h_edge, h, d);
        if (h_edge->sense == 1) k = -k;
      }
      // -pi and pi are one direction but opposite ends of the order, so rounding must not choose
      // between them. A clearly negative curvature puts the face first and a clearly positive one
      // puts it last. With neither, the ray lies in the face as far as can be measured, and the
      // point is on the boundary.
      if (k < -g_direction_tolerance)
        w = -CONTAINMENT_HALF_TURN;
      else if (k > g_direction_tolerance)
        w = CONTAINMENT_HALF_TURN;
      else
        return containment_trace_result("edge hit along a flat face", CONTAINMENT_ON, CONTAINMENT_TRACE_EDGE);
    }
    if (tracing) {
      std::fputs("  half-edge ", g_debug_file);
      containment_trace_ref(h_edge);
      containment_trace_value("angle", w);
      containment_trace_value("curvature", k);
      debug_newline(g_debug_file);
    }
    if (best == nullptr) {
      best = h_edge, best_w = w, best_k = k;
    } else {
      // Angles count as equal within a tolerance that grows with the difference in curvature, and
      // the larger curvature then wins. With equal curvatures the tolerance is 0, and of two faces
      // at exactly the same angle the later one is taken.
      const double limit_best = containment_curvature_angle(k - best_k);
      if (w < best_w - limit_best || (std::fabs(w - best_w) <= limit_best && k >= best_k))
        best = h_edge, best_w = w, best_k = k;
    }
    h_edge = h_edge->partner;
    if (h_edge == first) break;
  }
  if (best == nullptr || best->loop() == nullptr || best->loop()->face == nullptr) raise_error(MSG_CONTAINMENT_BAD_HIT);
  const Face *face = best->loop()->face;
  int result;
  // Turning on from the winning face, a half-edge with sense 0 has the side its normal points to,
  // so the ray's start lies behind the face, which is inside. With the other sense the sides swap.
  // A double-sided face answers by its side state.
  if (face->sidedness() == 0)
    result = best->sense == 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
  else
    result = face->side_state() != 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
  if (tracing) {
    std::fputs("  best half-edge ", g_debug_file);
    containment_trace_ref(best);
    debug_newline(g_debug_file);
  }
  return containment_trace_result("edge hit", result, CONTAINMENT_TRACE_EDGE);
}

int classify_vertex_hit(const RayQuery *ray, const RayHit *hit, Vertex *vertex) {
  const int edge_count = vertex->edge_count();
  // A vertex with a single curve-less edge is a lone point of one face, with no corner to examine,
  // so the hit is read like a hit on that face.
  if (edge_count == 1 && vertex->edge(0)->curve == nullptr) {
    const HalfEdge *half_edge = vertex->edge(0)->half_edge;
    if (half_edge == nullptr || half_edge->loop() == nullptr || half_edge->loop()->face == nullptr)
      raise_error(MSG_CONTAINMENT_BAD_HIT);
    return classify_face_hit(ray, hit, half_edge->loop()->face);
  }
  const Point3 h = containment_hit_point(ray, hit);
  const Vector3 d = ray->direction;
  const double delta = g_direction_tolerance;
  if (containment_tracing(CONTAINMENT_TRACE_DETAIL)) {
    std::fputs("vertex classification ", g_debug_file);
    containment_trace_ref(vertex);
    std::fprintf(g_debug_file, " edges %d\n", edge_count);
  }
  VertexCandidate best{};
  bool have_best = false;
  // Every edge starts a walk of its own, so that groups of faces touching only at this vertex all
  // enter the comparison.
  for (int i = 0; i < edge_count; ++i) {
    Edge *edge = vertex->edge(i);
    if (edge == nullptr) continue;
    // The first half-edge of the ring that ends at the vertex starts the fan.
    const HalfEdge *start = nullptr;
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (const HalfEdge *h_edge = edge->half_edge; h_edge != nullptr;) {
      ring.step();
      if (h_edge->end_vertex() == vertex) {
        start = h_edge;
        break;
      }
      h_edge = h_edge->partner;
      if (h_edge == edge->half_edge) break;
    }
    // No half-edge of this edge ends at the vertex, so it cannot start a fan; the others may still
    // supply one.
    if (start == nullptr) continue;
    // Round the fan; each fan starts with fresh incoming geometry, later corners reuse the
    // outgoing geometry of the corner before. The walk is bounded even when a corrupt fan never
    // returns to its start.
    TopologyWalk fan(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    UnitVector3 t_in, t_out;
    Vector3 k_in, k_out;
    bool fresh = true;
    for (const HalfEdge *u = start; u != nullptr;) {
      fan.step();
      // u arrives at the vertex and leaving goes out from it in the same loop; together they bound
      // one corner of the face.
      const HalfEdge *leaving = u->next;
      if (leaving == nullptr || u->loop() == nullptr || u->loop()->face == nullptr) break;
      const Face *face = u->loop()->face;
      UnitVector3 normal;
      face_normal_at_point(&normal, face, &h);
      if (fresh) {
        half_edge_tangent_at_point(&t_in, u, &h);
        containment_curvature_at_vertex(&k_in, u, vertex, &h);
        fresh = false;
      } else {
        // u is now the partner of the half-edge that left in the corner before. It runs along the
        // same edge the other way, so the tangent is negated, while the curvature vector does not
        // depend on direction and is kept.
        unit3_neg(t_in, t_out);
        k_in = k_out;
      }
      half_edge_tangent_at_point(&t_out, leaving, &h);
      containment_curvature_at_vertex(&k_out, leaving, vertex, &h);
      Vector3 diff;
      // The ray reaches the vertex along one of the corner's edges: with the arriving tangent or
      // against the leaving one. If that edge is also straight, the ray lies on it and so does the
      // point.
      if ((vec3_length(vec3_sub(diff, d, t_in)) < delta && vec3_length(k_in) < delta) ||
          (vec3_length(vec3_add(diff, d, t_out)) < delta && vec3_length(k_out) < delta))
        return containment_trace_result("vertex hit along a straight edge", CONTAINMENT_ON, CONTAINMENT_TRACE_DETAIL);
      VertexCandidate candidate{};
      Vector3 d_cross_n;
      vec3_cross(d_cross_n, d, normal);
      const double dn = vec3_dot(d, normal);
      // The ray meets the face square on, so its cross product with the normal has no usable
      // direction. The angle is then a quarter turn, and the smaller of the two edges' signed
      // curvatures stands in for the face's.
      if (vec3_length(d_cross_n) < delta) {
        candidate = {face, nullptr, CONTAINMENT_QUARTER_TURN,
                     std::fmin(signed_length_along(&k_in, &d), signed_length_along(&k_out, &d)), dn};
      } else {
        UnitVector3 b;
        vec3_normalise(b, d_cross_n);
        const Vector3 b_vec = b;
        double t_leaving = 0.0;
        if (leaving->edge->curve != nullptr) t_leaving = containment_curve_param_at(leaving->edge, vertex);
        const double k = face_normal_curvature_along(face, leaving, &h, dn, &b_vec, t_leaving);
        // The signs tell, looking down the normal, whether the ray's start lies on the face's side
        // of each edge; negative means it does. With t_in = (1, 0, 0), t_out = (0, 1, 0), normal
        // (0, 0, 1) and d = (0.6, -0.6, -0.53), b is about (-0.71, -0.71, 0), so c1 and c2 are
        // both negative and the start lies over the corner.
        const double c1 = vec3_dot(b, t_in), c2 = vec3_dot(b, t_out);
        Vector3 cross;
        vec3_cross(cross, t_in, normal);
        // f1 and f2 say that an edge curves away from the face's side, which widens the face
        // there. They decide when the tangents alone are too close to call.
        const bool f1 = vec3_dot(cross, k_in) > delta;
        vec3_cross(cross, t_out, normal);
        const bool f2 = vec3_dot(cross, k_out) > delta;
        vec3_cross(cross, t_in, t_out);
        const double c3 = vec3_dot(cross, normal);
        const double c4 = vec3_dot(t_in, t_out);
        const bool a = c1 < -delta || (c1 < delta && f1);
        const bool bb = c2 < -delta || (c2 < delta && f2);
        // r marks a reflex corner, one wider than a half turn. There it is enough for the ray's
        // start to lie on the face's side of one edge, where a convex corner needs both. Edges in
        // line are decided by their curvature, and edges that double back count as reflex. In the
        // example above c3 is 1, so the corner is convex.
        const bool r = c3 < -delta || (c3 < delta && ((c4 > 0 && (f1 || f2)) || c4 < 0));
        if ((a && bb) || ((a != bb) && r)) {
          // The ray enters the face's corner at the vertex.
          if (std::fabs(dn) < delta && std::fabs(k) * g_resolution < delta)
            return containment_trace_result("vertex hit along a flat corner", CONTAINMENT_ON,
                                            CONTAINMENT_TRACE_DETAIL);
          // The angle between the ray and the tangent plane; for the example above it is
          // atan2(0.53, 0.85), about 0.56.
          candidate = {face, nullptr, std::atan2(std::fabs(dn), vec3_length(d_cross_n)), k, dn};
        } else {
          // The start lies beside the corner, so the nearer edge stands for it. If it is on the
          // wrong side of only one edge, that edge is taken.
          bool incoming;
          if (bb && !a) {
            incoming = true;
          } else if (a) {
            incoming = false;
          } else {
            Vector3 sum, sum_cross;
            // On the wrong side of both edges, the sum of the tangents tells which one is nearer.
            // If that is too close to call, the edge that curves more towards the face's side is
            // taken.
            vec3_add(sum, t_in, t_out);
            vec3_cross(sum_cross, sum, normal);
            const double c5 = vec3_dot(sum_cross, b);
            if (c5 > delta) {
              incoming = true;
            } else if (c5 < -delta) {
              incoming = false;
            } else {
              Vector3 n_out, n_in;
              vec3_cross(n_out, normal, t_out);
              vec3_cross(n_in, normal, t_in);
              incoming = vec3_dot(n_out, k_out) > vec3_dot(n_in, k_in);
            }
          }
          // Both tangents are made to point at the vertex, as the ray does, so an angle of 0 means
          // that the ray comes in along the edge. The leaving tangent points away and is negated.
          Vector3 tangent = t_in;
          Vector3 k_edge = k_in;
          Edge *near_edge = u->edge;
          if (!incoming) {
            tangent = Vector3(-t_out.x, -t_out.y, -t_out.z);
            k_edge = k_out;
            near_edge = leaving->edge;
          }
          candidate = {nullptr, near_edge, containment_angle_between(tangent, d), signed_length_along(&k_edge, &d),
                       0.0};
        }
      }
      containment_trace_candidate("  candidate", candidate);
      if (!have_best || containment_candidate_better(candidate, best)) {
        best = candidate;
        have_best = true;
      }
      // Crossing to the partner of the leaving half-edge gives the one that arrives in the
      // neighbouring face. The walk ends when the fan closes, or at an edge with no partner.
      const HalfEdge *following = leaving->partner;
      if (following == nullptr || following == start) break;
      u = following;
    }
  }
  // A vertex whose edges give no corner cannot be classified; answering would be a guess.
  if (!have_best) raise_error(MSG_CONTAINMENT_BAD_HIT);
  containment_trace_candidate("  best", best);
  // An edge won, so its own faces decide: the hit is classified again as if the ray had struck
  // that edge.
  if (best.face == nullptr) return classify_edge_hit(ray, hit, best.edge);
  int result;
  // At an angle near 0 the ray is almost tangent to the face and the sign of s is unreliable, so
  // the curvature decides. In the ordinary case a ray running with the normal is on its way out,
  // so its start is inside.
  if (best.w < delta)
    result = best.k < 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
  else if (best.w > CONTAINMENT_HALF_TURN - delta)
    result = best.k > 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
  else
    result = best.s > 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
  return containment_trace_result("vertex hit", result, CONTAINMENT_TRACE_DETAIL);
}

// The face must have a surface. The normal is negated for a reversed face, so it is the face's and
// not the surface's.
UnitVector3 *face_normal_at_point(UnitVector3 *out, const Face *face, const Point3 *p) {
  face->surface->definition()->normal_at_point(out, p, nullptr);
  if (face->sense() == 1) unit3_neg(*out, *out);
  return out;
}

UnitVector3 *half_edge_tangent_at_point(UnitVector3 *out, const HalfEdge *half_edge, const Point3 *p) {
  const Edge *edge = half_edge->edge;
  if (edge->curve == nullptr) {
    // A straight edge between its vertices.
    Vector3 chord;
    // The chord already follows the edge. It is turned to the curve's sense here so that the
    // shared correction below fits both branches: with edge sense 1 and half-edge sense 0 the two
    // negations cancel and the tangent runs along the chord.
    point3_diff(chord, edge->end_vertex->point->position, edge->start_vertex->point->position);
    vec3_normalise(*out, chord);
    if (edge->sense == 1) unit3_neg(*out, *out);
  } else {
    edge->curve->definition()->unit_tangent_at_point(out, p, nullptr);
  }
  // One flip leads from curve to edge and another from edge to half-edge; when both senses are set
  // they cancel, so only differing senses need a change.
  if (half_edge->sense != edge->sense) unit3_neg(*out, *out);
  return out;
}

double face_normal_curvature_along(const Face *face, const HalfEdge *, const Point3 *p, double dn, const Vector3 *dir,
                                   double) {
  double k = face->surface->definition()->normal_curvature(p, dir, nullptr);
  // The sign is turned once for a reversed face and again when the ray runs with the normal, so
  // that it is relative to the side the ray comes from. Both together leave it unchanged.
  if (face->sense() == 1) k = -k;
  if (dn > g_direction_tolerance) k = -k;
  return k;
}

// The whole length with a sign, not a projection. (0, -2, 0) against (0, 1, 0) gives -2, while
// against (1, 0, 0) it gives 2, because a vector about square to ref counts as positive.
double signed_length_along(const Vector3 *v, const Vector3 *ref) {
  const double length = vec3_length(*v);
  return vec3_dot(*v, *ref) < -g_direction_tolerance ? -length : length;
}

void containment_print(int result, FILE *stream) {
  // The names are looked up by the result's value, so their order must match the containment
  // values, with CONTAINMENT_OUTSIDE last. Other values print as unknown.
  static const char *const names[] = {"unclassified", "inside", "on boundary", "outside"};
  std::fputs(result >= 0 && result <= CONTAINMENT_OUTSIDE ? names[result] : "unknown containment", stream);
}
