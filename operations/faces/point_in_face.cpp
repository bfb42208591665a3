#include "operations/faces/point_in_face.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/entities/edge_geometry.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "geometry/curves/line_def.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "curveint/area/face_area_integration.h"
#include "operations/faces/param_plane_image.h"
#include "operations/faces/point_in_face_rays.h"
#include "operations/faces/surface_local_shape.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_point_in_face("trace_point_in_face");

namespace {

constexpr unsigned PIF_TRACE_LEVEL = 30;

bool tracing() { return trace_point_in_face.at(PIF_TRACE_LEVEL) && g_debug_file != nullptr; }

void trace_point(const char *label, const Point3 &p) {
  std::fprintf(g_debug_file, "%s", label);
  point3_debug_print(p, g_debug_file);
  std::fprintf(g_debug_file, "\n");
}

void trace_result(int code) { std::fprintf(g_debug_file, "point_in_face: result %d\n", code); }

using SurfaceDefHolder = std::unique_ptr<SurfaceDef>;

SurfaceDefHolder face_definition(const Face *face, const Transform *t) {
  return SurfaceDefHolder(face->surface->transformed_definition(t, face->sense() == 1 ? 1 : 0));
}

// The test of the definition's kind against the loops from first_loop.
int point_in_face_by_kind(const Point3 *point, Loop *first_loop, const Transform *t,
                          const SurfaceDef *surface, const Param2 *hint, int all_loops) {
  switch (surface->kind()) {
    case SURF_PLANE:
      return point_in_face_plane(point, first_loop, t, static_cast<const PlaneDef *>(surface),
                                 all_loops);
    case SURF_CONE:
      return point_in_face_cone(point, first_loop, t, static_cast<const ConeDef *>(surface),
                                all_loops);
    case SURF_SPHERE:
      return point_in_face_sphere(point, first_loop, t, static_cast<const SphereDef *>(surface),
                                  all_loops);
    case SURF_TORUS:
      return point_in_face_torus(point, first_loop, t, static_cast<const TorusDef *>(surface),
                                 all_loops);
    case SURF_SPLINE: {
      Param2 uv;
      surface->param_of_point(&uv, point, hint);
      return point_in_face_spline_held(&uv, first_loop, t, surface, all_loops);
    }
    default:
      raise_error(MSG_POINT_IN_FACE_KIND_UNSUPPORTED);
  }
}

// Where the loop's shape puts a point outside the box the shape is measured in, or PIF_UNDECIDED
// when the full test must run; s is the point's position along the shape's direction and range
// the box's extent along it.
int shape_answer_outside_box(int type, double s, const Interval &range) {
  if (type == SHAPE_FINITE) return PIF_OUTSIDE;
  if (type == SHAPE_OUTER) return PIF_INSIDE;
  if (type == SHAPE_AROUND) {
    if (s < range.low) return PIF_INSIDE;
    if (s > range.high) return PIF_OUTSIDE;
  }
  return PIF_UNDECIDED;
}

// The share of the face box's squared diagonal to which a plane face's area is measured: enough to
// tell a face that encloses area from one whose loops are all holes.
constexpr double PIF_AREA_SIGN_FRACTION = 1.0e-3;

// Whether the face box bounds the face: not so for a plane face whose loops enclose no area (only
// holes, or isolated vertices), which covers the plane beyond them.
bool face_box_bounds_face(Face *face, const Box3 &box) {
  if (face->surface == nullptr) return true;
  const SurfaceDefHolder own = face_definition(face, nullptr);
  if (own->kind() != SURF_PLANE) return true;
  const Vector3 diagonal(box.x.high - box.x.low, box.y.high - box.y.low, box.z.high - box.z.low);
  const double tolerance = PIF_AREA_SIGN_FRACTION * vec3_dot(diagonal, diagonal);
  AreaMoments moments;
  double error = 0.0;
  face_area_plane(&moments, face, static_cast<const PlaneDef *>(own.get()), tolerance, &error, nullptr,
                  nullptr, nullptr);
  return moments.m[0] > tolerance;
}

}  // namespace

int point_in_face(const Point3 *point, Face *face, const Transform *t, const Param2 *hint) {
  if (tracing()) {
    std::fprintf(g_debug_file, "point_in_face: face %p transform %p\n", static_cast<void *>(face),
                 static_cast<const void *>(t));
    trace_point("point_in_face: point ", *point);
  }
  int code = PIF_INSIDE;
  if (face->first_loop != nullptr) {
    Box3 box;
    face_box(&box, face, t);
    if (!box.contains_point(*point) && face_box_bounds_face(face, box)) {
      if (tracing()) std::fprintf(g_debug_file, "point_in_face: point outside the face box\n");
      code = PIF_OUTSIDE;
    } else if (face->surface != nullptr) {
      SurfaceDefHolder surface = face_definition(face, t);
      code = point_in_face_by_kind(point, face->first_loop, t, surface.get(), hint, 1);
    }
  }
  if (tracing()) trace_result(code);
  return code;
}

int point_in_loop(const Point3 *point, Loop *loop, const Transform *t,
                  const SurfaceLocalShape *shape, const Param2 *hint) {
  const Face *face = loop->face;
  if (face == nullptr || face->surface == nullptr) return PIF_INSIDE;
  SurfaceDefHolder surface;
  if (shape != nullptr && shape->type != SHAPE_UNCLASSIFIED) {
    if (shape->box_valid != 0) {
      surface = face_definition(face, t);
      Param2 uv;
      surface->param_of_point(&uv, point, hint);
      if (!shape->box.contains_param(uv)) {
        const ParamDir2 d(shape->direction.x, shape->direction.y);
        Interval range;
        param_box_range_along(range, d, shape->box);
        const int code = shape_answer_outside_box(shape->type, uv.u * d.du + uv.v * d.dv, range);
        if (code != PIF_UNDECIDED) return code;
      }
    } else {
      Box3 box;
      loop_box(&box, loop, t);
      if (!box.contains_point(*point)) {
        const UnitVector3 d(shape->direction);
        Interval range;
        box3_range_along(range, d, box);
        const int code = shape_answer_outside_box(shape->type, point3_dot_unit(*point, d), range);
        if (code != PIF_UNDECIDED) return code;
      }
    }
  }
  if (surface == nullptr) surface = face_definition(face, t);
  return point_in_face_by_kind(point, loop, t, surface.get(), hint, 0);
}

int point_in_face_plane(const Point3 *point, Loop *first_loop, const Transform *t,
                        const PlaneDef *plane, int all_loops) {
  // The nearest samples, nearest first: a ray towards the nearest that cannot decide (it runs
  // almost along the edge it ends on) is followed by one towards the next.
  struct Sample {
    Point3 at;
    double sq;
  };
  Sample nearest[PIF_PLANE_RAY_TRIES];
  int sampled = 0;
  // Point loops and other curve-less half-edges give no sample; a later loop may.
  for (Loop *loop = first_loop; loop != nullptr && sampled == 0;
       loop = all_loops != 0 ? loop->next : nullptr) {
    HalfEdge *const first = loop->first_half_edge;
    HalfEdge *half_edge = first;
    do {
      Edge *edge = half_edge->edge;
      if (edge->curve != nullptr) {
        Interval range;
        edge->param_range(&range);
        for (int i = 1; i <= 3; ++i) {
          Sample sample;
          edge_point_at(&sample.at, edge, range.low + (range.high - range.low) * i * PIF_SAMPLE_FRACTION, t);
          Vector3 gap;
          point3_diff(gap, sample.at, *point);
          sample.sq = vec3_dot(gap, gap);
          // Kept in order; a later sample goes only before a strictly farther one.
          int at = sampled;
          while (at > 0 && sample.sq < nearest[at - 1].sq) --at;
          if (at >= PIF_PLANE_RAY_TRIES) continue;
          for (int k = std::min(sampled, PIF_PLANE_RAY_TRIES - 1); k > at; --k) nearest[k] = nearest[k - 1];
          nearest[at] = sample;
          sampled = std::min(sampled + 1, PIF_PLANE_RAY_TRIES);
        }
      }
      half_edge = half_edge->next;
    } while (half_edge != nullptr && half_edge != first);
  }
  if (sampled == 0) return PIF_INSIDE;
  int code = PIF_UNDECIDED;
  for (int k = 0; k < sampled && code == PIF_UNDECIDED; ++k)
    code = point_in_face_plane_ray(point, &nearest[k].at, first_loop, t, plane, all_loops);
  return code;
}

int point_in_face_plane_ray(const Point3 *point, const Point3 *nearest, Loop *first_loop,
                            const Transform *t, const PlaneDef *plane, int all_loops) {
  Vector3 d;
  point3_diff(d, *nearest, *point);
  if (vec3_length(d) < g_resolution) return PIF_ON_BOUNDARY;
  const UnitVector3 direction(d);
  // The plane through the ray perpendicular to the face.
  Vector3 across;
  vec3_cross(across, d, plane->normal);
  const Vector3 normal = UnitVector3(across);
  const PlaneDef cutter(point, &normal);
  // The ray ends on the boundary at the sample, a corner of the search box, where a crossing
  // refined on the edge's exact curve may fall a rounding outside: the box reaches past it.
  Point3 beyond;
  Vector3 overshoot;
  point3_add_vec(beyond, *nearest, vec3_scale(overshoot, PIF_RAY_OVERSHOOT, d));
  const PifCrossings crossings(first_loop, all_loops, t, &cutter,
                               new LineDef(point, &direction, PIF_RAY_SCALE), nullptr, nullptr,
                               Box3(*point, beyond));
  // The ray starts at the point (parameter 0, unit speed). An edge along the ray through the
  // point gives crossings at its ends, one of them behind the point.
  if (pif_along_boundary(crossings.first(), 0.0, g_resolution, false)) return PIF_ON_BOUNDARY;
  const CurveSurfaceHit *hit = crossings.first();
  while (hit != nullptr && hit->param < -g_resolution) hit = hit->next;
  return pif_hit_verdict(hit, *point);
}

int point_in_face_spline(const Param2 *uv, Loop *first_loop, const Transform *t,
                         const SurfaceDef *surface, int all_loops) {
  const std::unique_ptr<ParamPlaneImage> image = ParamPlaneImage::build(first_loop, t, surface, all_loops);
  return image->classify(uv, surface, all_loops);
}
