/*
 * Finds the points where a cone, sphere or torus degenerates, tests a point against them, and
 * splits a face's boundary edges there. Both the test and the split start from
 * surface_singular_points. The split looks up each point on the boundary with face_boundary_locate
 * and cuts only where it lands inside a half-edge. A separate function makes the oriented, placed
 * surface of a face.
 */
#include "operations/edges/singular_points.h"

#include <cmath>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/objects/class_type_codes.h"
#include "model/objects/object_list.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "operations/edges/edge_split.h"
#include "operations/edges/face_boundary_locate.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

// Where the two radii of a torus agree within g_resolution its tube touches the axis over a
// stretch of about the height where a circle of radius R lies within g_resolution of its tangent:
// the sagitta relation h^2 = 2 R g_resolution.
static constexpr double TORUS_CONTACT_HEIGHT_FACTOR = 2.0;

// Entries of points beyond the returned count are left unwritten, so callers must loop by the
// count.
int surface_singular_points(const SurfaceDef *surface, Point3 points[2]) {
  switch (surface->kind()) {
    case SURF_CONE: {
      const auto *cone = static_cast<const ConeDef *>(surface);
      // With a half angle of zero the sides are parallel and there is no apex to compute.
      if (cone->sin_half_angle == 0.0) return 0;
      cone->apex(&points[0]);
      return 1;
    }
    case SURF_SPHERE: {
      const auto *sphere = static_cast<const SphereDef *>(surface);
      Vector3 to_pole;
      vec3_scale(to_pole, std::fabs(sphere->radius), sphere->pole);
      point3_add_vec(points[0], sphere->centre, to_pole);
      point3_sub_vec(points[1], sphere->centre, to_pole);
      return 2;
    }
    case SURF_TORUS: {
      const auto *torus = static_cast<const TorusDef *>(surface);
      const double major = std::fabs(torus->major_radius);
      const double minor = std::fabs(torus->minor_radius);
      // The tube's circle has its centre at distance major from the axis, so it misses the axis
      // once major reaches minor + g_resolution. Otherwise it crosses at height h with h^2 =
      // minor^2 - major^2: radii 3 and 5 give points 4 below and above the centre.
      if (!(major < minor + g_resolution)) return 0;
      const double height = major < minor - g_resolution
                                ? std::sqrt(minor * minor - major * major)
                                : std::sqrt(major * g_resolution * TORUS_CONTACT_HEIGHT_FACTOR);
      Vector3 along_axis;
      vec3_scale(along_axis, height, torus->axis);
      point3_sub_vec(points[0], torus->centre, along_axis);
      point3_add_vec(points[1], torus->centre, along_axis);
      return 2;
    }
    default:
      return 0;
  }
}

bool surface_is_singular_point(Point3 point, const SurfaceDef *surface) {
  Point3 singular[2];
  const int count = surface_singular_points(surface, singular);
  for (int i = 0; i < count; ++i) {
    Vector3 gap;
    if (vec3_length(point3_diff(gap, point, singular[i])) < g_resolution) return true;
  }
  return false;
}

// Each point is looked up afresh, so the second search sees the boundary as the first split left
// it.
bool face_split_edges_at_singular_points(const SurfaceDef *surface, Face *face, const Transform *placement) {
  Point3 singular[2];
  const int count = surface_singular_points(surface, singular);
  Transform to_face;
  // The singular points come from the placed surface, while the face's vertices and curves are
  // unplaced.
  if (placement != nullptr) transform_inverse(placement, to_face);
  bool split_any = false;
  for (int i = 0; i < count; ++i) {
    Point3 point = singular[i];
    if (placement != nullptr) point3_transform_in_place(point, &to_face);
    ModelObject *found = nullptr;
    // A point already on a vertex needs nothing.
    if (!face_boundary_locate(point, face, &found) || found->type_code(0) != g_type_code_half_edge) continue;
    // Gated by trace_edge_split, not by trace_singular_points; the point printed is already in the
    // face's frame.
    if (trace_edge_split.at(30))
      std::fprintf(g_debug_file, "singular point %g %g %g inside a boundary edge\n", point.x, point.y, point.z);
    ObjectList new_half_edges;
    // The cut is made on the edge, not just on the half-edge found. The listing is required by the
    // call and dropped afterwards.
    edge_split_at_vertex_listing(static_cast<HalfEdge *>(found)->edge, new Vertex(new PointEntity(point)),
                                 &new_half_edges);
    split_any = true;
  }
  return split_any;
}

TraceOption trace_singular_points("singular_points");

SurfaceDef *face_surface_evaluator(const Face *face, const Transform *placement) {
  // Missing geometry is an ordinary answer here, unlike in the half-edge queries, which raise an
  // error for it.
  if (face == nullptr || face->surface == nullptr) return nullptr;
  SurfaceDef *evaluator = face->surface->transformed_definition(placement, face->sense() == 1 ? 1 : 0);
  if (trace_singular_points.at(30))
    std::fprintf(g_debug_file, "singular_points: evaluator of face %p, sense %d\n", static_cast<const void *>(face),
                 face->sense());
  return evaluator;
}
