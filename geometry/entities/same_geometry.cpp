/*
 * Decides whether two surfaces or two curves coincide within the global tolerances. The
 * entity-level tests first settle identical objects, then reject differing classes, missing
 * definitions and differing kinds, and only then hand the definitions to the comparison for their
 * kind. Surfaces are compared as oriented, on clones that can be reversed without touching the
 * model; curves are compared in place because their sense does not count.
 */
#include "geometry/entities/same_geometry.h"

#include <cmath>
#include <memory>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/surface_entity.h"
#include "runtime/settings/tolerance.h"

namespace {

// The radius ratio of a circle.
constexpr double CIRCLE_RATIO = 1.0;
// Above it the cones' normals point the same way, so their openings compare as they stand.
constexpr double SAME_WAY_DOT = 0.0;

// For two unit vectors this is the sine of their angle, so parallel and opposite directions both
// give 0. For a displacement and a unit direction it is the distance from the line: (3,4,0)
// against (0,0,1) gives 5.
double cross_length(const Vector3 &a, const Vector3 &b) {
  Vector3 cross;
  return vec3_length(vec3_cross(cross, a, b));
}

double distance(const Point3 &p, const Point3 &q) {
  Vector3 difference;
  return vec3_length(point3_diff(difference, p, q));
}

UnitVector3 unit_of(const Vector3 &v) {
  UnitVector3 unit;
  vec3_normalise(unit, v);
  return unit;
}

const SurfaceEntity *as_surface(const ModelObject *object) {
  if (object == nullptr || object->type_code(1) != g_type_surface_entity) return nullptr;
  return static_cast<const SurfaceEntity *>(object);
}

// The casts look at p's kind alone, so the caller must already have checked that q has the same
// kind.
int same_by_kind(const SurfaceDef *p, const SurfaceDef *q) {
  switch (p->kind()) {
    case SURF_PLANE:
      return same_plane(static_cast<const PlaneDef *>(p), static_cast<const PlaneDef *>(q));
    case SURF_CONE:
      return same_cone(static_cast<const ConeDef *>(p), static_cast<const ConeDef *>(q));
    case SURF_SPHERE:
      return same_sphere(static_cast<const SphereDef *>(p), static_cast<const SphereDef *>(q));
    case SURF_TORUS:
      return same_torus(static_cast<const TorusDef *>(p), static_cast<const TorusDef *>(q));
    case SURF_SPLINE:
      return p->equals(q) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

int same_geometry(ModelObject *a, int reversed_a, ModelObject *b, int reversed_b) {
  // One entity matches itself only under equal flags, since reversing one side turns the
  // orientation round. Two null pointers are also answered here, before the null test below.
  if (a == b) return reversed_a == reversed_b ? 1 : 0;
  const SurfaceEntity *surface_a = as_surface(a);
  const SurfaceEntity *surface_b = as_surface(b);
  if (surface_a == nullptr || surface_b == nullptr) return 0;
  if (a->type_code(2) != b->type_code(2)) return 0;
  const SurfaceDef *def_a = surface_a->definition();
  const SurfaceDef *def_b = surface_b->definition();
  if (def_a == nullptr || def_b == nullptr || def_a->kind() != def_b->kind()) return 0;
  // Reversal changes a definition, so it is done on clones and the entities keep theirs; the
  // unique_ptrs delete the clones once the comparison has returned.
  const std::unique_ptr<SurfaceDef> copy_a(def_a->clone());
  const std::unique_ptr<SurfaceDef> copy_b(def_b->clone());
  if (reversed_a != 0) copy_a->reverse();
  if (reversed_b != 0) copy_b->reverse();
  return same_by_kind(copy_a.get(), copy_b.get());
}

int same_curve_geometry(CurveEntity *a, CurveEntity *b) {
  // Two null pointers count as equal here; a single null is turned away by the next line.
  if (a == b) return 1;
  if (a == nullptr || b == nullptr || a->type_code(2) != b->type_code(2)) return 0;
  const CurveDef *def_a = a->definition();
  const CurveDef *def_b = b->definition();
  if (def_a == nullptr || def_b == nullptr || def_a->kind() != def_b->kind()) return 0;
  if (def_a->kind() == CURVE_LINE)
    return same_line(static_cast<const LineDef *>(def_a), static_cast<const LineDef *>(def_b));
  if (def_a->kind() == CURVE_ELLIPSE)
    return same_ellipse(static_cast<const EllipseDef *>(def_a), static_cast<const EllipseDef *>(def_b));
  // Curves of other kinds match only when both arguments are the same entity, which the first test
  // has caught.
  return 0;
}

int surface_is_free_form(SurfaceEntity *surface) {
  const SurfaceDef *def = surface != nullptr ? surface->definition() : nullptr;
  // A null surface or one without a definition is reported as free form, like the kinds not listed
  // below.
  if (def == nullptr) return 1;
  switch (def->kind()) {
    case SURF_PLANE:
    case SURF_CONE:
    case SURF_SPHERE:
    case SURF_TORUS:
      return 0;
    default:
      return 1;
  }
}

int same_plane(const PlaneDef *p, const PlaneDef *q) {
  Vector3 normal_difference;
  // The length of the difference, unlike a cross product, tells opposite normals apart: they
  // differ by 2 and fail, while equal ones give 0.
  if (vec3_length(vec3_sub(normal_difference, p->normal, q->normal)) > g_direction_tolerance) return 0;
  Vector3 root_difference;
  // Roots may lie anywhere in the plane, so only their separation along the normal counts: roots
  // (0,0,0) and (5,7,0) with normal (0,0,1) give 0.
  return std::fabs(vec3_dot(point3_diff(root_difference, q->root, p->root), p->normal)) < g_resolution ? 1 : 0;
}

int same_cone(const ConeDef *p, const ConeDef *q) {
  const EllipseDef &pb = p->base, &qb = q->base;
  const double tolerance = g_direction_tolerance;
  if (cross_length(pb.normal, qb.normal) > tolerance) return 0;
  Vector3 centre_difference;
  point3_diff(centre_difference, pb.centre, qb.centre);
  if (cross_length(centre_difference, pb.normal) > tolerance) return 0;
  if (std::fabs(pb.ratio - qb.ratio) > tolerance) return 0;
  // A circular base has no preferred major axis, so the axis directions are compared only when the
  // ratio is clearly below 1. They are made unit length first because the sizes may differ between
  // bases at different heights.
  if (pb.ratio < CIRCLE_RATIO - tolerance && cross_length(unit_of(pb.major_axis), unit_of(qb.major_axis)) > tolerance)
    return 0;
  if (std::fabs(p->cos_half_angle - q->cos_half_angle) > tolerance) return 0;
  // With opposed normals the same cone opens the other way as seen from each base, so the sines
  // must cancel: 0.5 on one side matches -0.5 on the other.
  if (vec3_dot(pb.normal, qb.normal) > SAME_WAY_DOT) {
    if (std::fabs(p->sin_half_angle - q->sin_half_angle) > tolerance) return 0;
  } else if (std::fabs(p->sin_half_angle + q->sin_half_angle) > tolerance) {
    return 0;
  }
  // p's radius at the height of q's centre.
  const double height = vec3_dot(centre_difference, pb.normal);
  // The height is positive when p's centre lies above q's, hence the minus sign. With p's centre
  // at z 0, q's at z 3, normal (0,0,1), radius 2, cosine 0.8 and sine 0.6, the height is -3 and
  // the radius 2 + 3 / 0.8 * 0.6 = 4.25.
  const double radius = vec3_length(pb.major_axis) - height / p->cos_half_angle * p->sin_half_angle;
  return std::fabs(radius - vec3_length(qb.major_axis)) <= g_resolution ? 1 : 0;
}

int same_sphere(const SphereDef *p, const SphereDef *q) {
  return distance(p->centre, q->centre) <= g_resolution && std::fabs(p->radius - q->radius) < g_resolution ? 1 : 0;
}

int same_torus(const TorusDef *p, const TorusDef *q) {
  // The axis may point either way, but the radii are compared with their signs, so minor radii of
  // 1 and -1 do not match.
  return distance(p->centre, q->centre) <= g_resolution && cross_length(p->axis, q->axis) <= g_direction_tolerance &&
                 std::fabs(p->major_radius - q->major_radius) <= g_resolution &&
                 std::fabs(p->minor_radius - q->minor_radius) < g_resolution
             ? 1
             : 0;
}

int same_line(const LineDef *p, const LineDef *q) {
  if (cross_length(p->direction, q->direction) > g_direction_tolerance) return 0;
  Vector3 root_difference;
  // Measures how far q's root lies from p's line, so the two roots may sit anywhere along it.
  return cross_length(point3_diff(root_difference, p->root, q->root), p->direction) < g_resolution ? 1 : 0;
}

int same_ellipse(const EllipseDef *p, const EllipseDef *q) {
  const double tolerance = g_direction_tolerance;
  if (cross_length(p->normal, q->normal) > tolerance) return 0;
  if (distance(p->centre, q->centre) > g_resolution) return 0;
  if (std::fabs(p->ratio - q->ratio) > tolerance) return 0;
  if (std::fabs(vec3_length(p->major_axis) - vec3_length(q->major_axis)) > g_resolution) return 0;
  // A circle is settled by now; its major axis may point anywhere in the plane, so the direction
  // test below must not see it.
  if (p->ratio > CIRCLE_RATIO - tolerance) return 1;
  // Unit axes make the result a sine; with the raw axes it would grow with the square of the
  // ellipse's size.
  return cross_length(unit_of(p->major_axis), unit_of(q->major_axis)) < tolerance ? 1 : 0;
}
