/*
 * Joins two flat one-face bodies by handing the loops of one face over to the other. The test and
 * the merge both reduce a body to the first face of its first shell and compare the planes in
 * world space, because the two bodies may be placed differently. The merge runs the test first,
 * then gives the second body its new placement, relinks the loops and deletes the emptied body,
 * and it depends on that order.
 */
#include "operations/building/planar_sheet_merge.h"

#include <cstdio>

#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/transform_entity.h"
#include "operations/tidying/body_transform.h"
#include "operations/tidying/delete_by_type.h"
#include "operations/building/edge_from_geometry.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "model/topology/topology_refs.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

namespace {

// Trace level of the edge building module for each merge.
constexpr unsigned SHEET_MERGE_TRACE = 10;

// Looks no further than the first shell of the first region. A gap anywhere on the way gives null,
// which is_planar then answers as not planar.
Face *first_face_of(const Body *body) {
  if (body == nullptr || body->first_region == nullptr || body->first_region->first_shell == nullptr) return nullptr;
  return body->first_region->first_shell->first_face();
}

bool is_planar(const Face *face) {
  return face != nullptr && face->surface != nullptr && face->surface->definition() != nullptr &&
         face->surface->definition()->kind() == SURF_PLANE;
}

const Transform *placement_of(const Body *body) {
  return body->transform != nullptr ? body->transform->transform() : nullptr;
}

// The face's unit normal, sense included, and its plane's root point, both in world space.
void world_plane(const Body *body, const Face *face, Vector3 *normal, Point3 *root) {
  Vector3 local;
  face_plane_normal(&local, face);
  vec3_transform(*normal, local, placement_of(body));
  // planes_coplanar reads the cross product as a sine and the dot product as a distance, which
  // holds only for normals of length 1, whatever the placement did to them.
  const UnitVector3 unit(*normal);
  *normal = unit;
  point3_transform(*root, static_cast<const PlaneSurface *>(face->surface)->plane_definition()->root,
                   placement_of(body));
}

// The dot product of the two faces' world normals; only meaningful once they are coplanar.
double normals_agreement(const Body *a, const Body *b) {
  // Has no null checks of its own, so both bodies must have passed planes_coplanar. The result is
  // then close to 1 or -1 and its sign is enough.
  Vector3 normal_a, normal_b;
  Point3 root_a, root_b;
  world_plane(a, first_face_of(a), &normal_a, &root_a);
  world_plane(b, first_face_of(b), &normal_b, &root_b);
  return vec3_dot(normal_a, normal_b);
}

}  // namespace

int planes_coplanar(const Body *a, const Body *b) {
  const Face *face_a = first_face_of(a);
  const Face *face_b = first_face_of(b);
  if (!is_planar(face_a) || !is_planar(face_b)) return 0;
  Vector3 normal_a, normal_b;
  Point3 root_a, root_b;
  world_plane(a, face_a, &normal_a, &root_a);
  world_plane(b, face_b, &normal_b, &root_b);
  Vector3 cross;
  vec3_cross(cross, normal_a, normal_b);
  // Both sides are squared, which saves a root. Normals (0,0,1) and (0,0,-1) give a zero cross
  // product, so sheets facing opposite ways pass as well.
  if (vec3_dot(cross, cross) >= g_direction_tolerance * g_direction_tolerance) return 0;
  const Vector3 apart(root_b.x - root_a.x, root_b.y - root_a.y, root_b.z - root_a.z);
  // Only the offset along the normal counts: roots (0,0,0) and (5,3,0) with normal (0,0,1) are at
  // distance 0.
  const double distance = vec3_dot(apart, normal_a);
  return (distance < 0.0 ? -distance : distance) < g_resolution ? 1 : 0;
}

Face *planar_sheets_merge(Body *a, Body *b) {
  if (planes_coplanar(a, b) == 0) raise_error(MSG_SHEET_NOT_COPLANAR);
  // Has to be measured before the next call, which changes the placement the second normal is
  // computed from.
  const int turn_over = normals_agreement(a, b) < 0.0 ? 1 : 0;
  body_set_transform_entity(b, a->transform, turn_over);
  Face *face_a = first_face_of(a);
  Face *face_b = first_face_of(b);
  Loop *moved = face_b->first_loop;
  if (moved != nullptr) {
    // The walk that changes the owner also finds the tail, needed for the splice: loops B1, B2 put
    // before A1, A2 give B1, B2, A1, A2.
    Loop *last = moved;
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Loop *loop = moved; loop != nullptr; loop = loop->next) {
      loops.step();
      loop->set_face(face_a);
      last = loop;
    }
    // Emptied before delete_body runs, so that the deletion cannot reach the moved loops through
    // their old face.
    face_b->set_first_loop(nullptr);
    last->set_next(face_a->first_loop);
    face_a->set_first_loop(moved);
    // The boxes from the face up to the body were made without the new loops, so each level drops
    // its own.
    face_a->set_box(nullptr);
    Shell *shell = face_a->shell;
    shell->set_box(nullptr);
    shell->region->set_box(nullptr);
    a->set_box(nullptr);
  }
  delete_body(b);
  if (FILE *stream = trace_edge_from_geometry.at(SHEET_MERGE_TRACE) ? g_debug_file : nullptr) {
    topology_print_ref(stream, "planar sheets merged into", face_a, 0);
    std::fprintf(stream, "%s\n", turn_over != 0 ? ", the second turned over" : "");
  }
  return face_a;
}
