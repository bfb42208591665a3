// Closed-form intersections of two planes, a plane and a sphere, and two spheres.
#include <cmath>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_trim_results.h"

namespace {

// The plane-plane root is the point of the line nearest this fraction of the way from A's root
// to B's: the midpoint.
constexpr double ROOT_FRACTION = 0.5;
// Below this length of normal x x-axis the circle's major axis is taken from the y axis instead,
// so it is never built from a nearly parallel pair.
constexpr double AXIS_SWITCH_LENGTH = 0.1;

// A circle of the given radius about centre in the plane of the unit normal.
SurfaceIntersection *circle_record(const Point3 &centre, const UnitVector3 &normal, double radius) {
  Vector3 across;
  vec3_cross(across, normal, g_x_axis);
  if (vec3_length(across) < AXIS_SWITCH_LENGTH) vec3_cross(across, normal, g_y_axis);
  UnitVector3 direction;
  vec3_normalise(direction, across);
  Vector3 major;
  vec3_scale(major, radius, direction);
  return new SurfaceIntersection(new EllipseDef(&centre, &normal, &major, 1.0, 0.0), nullptr, nullptr, nullptr);
}

int sense_code(double signed_radius) { return signed_radius < 0.0 ? REL_BEHIND : REL_IN_FRONT; }

}  // namespace

SurfaceIntersection *ssi_coincidence_record(int kind) {
  SurfaceIntersection *record = new SurfaceIntersection(nullptr, nullptr, nullptr, nullptr);
  record->kind = kind;
  record->relation[0][0] = record->relation[0][1] = record->relation[1][0] = record->relation[1][1] = REL_ON;
  return record;
}

SurfaceIntersection *ssi_touching_point_record(const Point3 &at, int kind, int code_a, int code_b) {
  SurfaceIntersection *record = new SurfaceIntersection(&at, nullptr);
  record->kind = kind;
  ssi_set_relation_codes(record, code_a, code_b);
  return record;
}

void ssi_set_relation_codes(SurfaceIntersection *record, int code_a, int code_b) {
  record->relation[0][0] = record->relation[1][0] = code_a;
  record->relation[0][1] = record->relation[1][1] = code_b;
}

PlaneDef *ssi_contact_plane(const Point3 &at, const UnitVector3 &direction, const UnitVector3 &n) {
  Vector3 across;
  UnitVector3 contact_normal;
  vec3_normalise(contact_normal, vec3_cross(across, direction, n));
  const Vector3 contact_vector = contact_normal;
  return new PlaneDef(&at, &contact_vector);
}

SurfaceIntersection *ssi_plane_plane(const PlaneDef *a, const PlaneDef *b, const Box3 *box) {
  const UnitVector3 &na = a->normal;
  const UnitVector3 &nb = b->normal;
  Vector3 m;
  vec3_cross(m, na, nb);
  double threshold = g_direction_tolerance;
  if (box != nullptr) {
    // Over a large box a small angle already moves the line by more than the resolution.
    Point3 low, high;
    Vector3 diagonal;
    const double diagonal_length = vec3_length(point3_diff(diagonal, box->high_corner(high), box->low_corner(low)));
    threshold = g_resolution / (diagonal_length < 1.0 ? 1.0 : diagonal_length);
  }
  Vector3 between;
  point3_diff(between, a->root, b->root);
  const double separation = vec3_dot(between, na);
  const double sine = vec3_length(m);
  if (sine < threshold) {
    if (std::fabs(separation) >= g_resolution) return nullptr;
    return ssi_coincidence_record(vec3_dot(na, nb) > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
  }
  UnitVector3 direction;
  vec3_normalise(direction, m);
  // q: the point ROOT_FRACTION of the way from A's root to B's, projected onto A.
  Point3 q;
  point3_interpolate(q, ROOT_FRACTION, a->root, b->root);
  Vector3 shift;
  point3_add_vec_in_place(q, vec3_scale(shift, ROOT_FRACTION * separation, na));
  Vector3 to_b;
  const double t = vec3_dot(point3_diff(to_b, b->root, q), nb);
  // Along A, perpendicular to the line, to reach B: na x (t nb x na) / |m|^2.
  Vector3 tnb, inner, step;
  vec3_scale(tnb, t, nb);
  vec3_cross(inner, tnb, na);
  vec3_cross(step, na, inner);
  vec3_div_in_place(step, sine * sine);
  Point3 root;
  point3_add_vec(root, q, step);
  return new SurfaceIntersection(new LineDef(&root, &direction, 1.0), nullptr, nullptr, nullptr);
}

SurfaceIntersection *ssi_plane_sphere(const PlaneDef *plane, const SphereDef *sphere, int swapped,
                                      const Box3 *box) {
  const UnitVector3 &n = plane->normal;
  Vector3 centre_to_root;
  const double offset = vec3_dot(point3_diff(centre_to_root, plane->root, sphere->centre), n);
  Vector3 v;
  vec3_scale(v, offset, n);
  Point3 foot;
  point3_add_vec(foot, sphere->centre, v);
  const double h = std::fabs(offset);
  const double radius = std::fabs(sphere->radius);
  if (h > radius + g_resolution) return nullptr;
  SurfaceIntersection *record;
  if (radius - g_resolution <= h) {
    const int plane_code = sense_code(sphere->radius);
    // The sphere lies on the side away from the plane's normal when the plane is above its centre.
    const int sphere_code = offset > 0.0 ? REL_BEHIND : REL_IN_FRONT;
    const int kind = plane_code == sphere_code ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS;
    record = swapped ? ssi_touching_point_record(foot, kind, sphere_code, plane_code)
                     : ssi_touching_point_record(foot, kind, plane_code, sphere_code);
  } else {
    // The circle runs along the caller's nA x nB: about the plane normal for A the plane over a
    // positive sphere, reversed for either exchange.
    UnitVector3 normal = n;
    if ((sphere->radius < 0.0) != (swapped != 0)) unit3_neg(normal, n);
    record = circle_record(foot, normal, std::sqrt(radius * radius - h * h));
  }
  return ssi_trim_results(record, box);
}

SurfaceIntersection *ssi_sphere_sphere(const SphereDef *a, const SphereDef *b, const Box3 *box) {
  const double ra = std::fabs(a->radius);
  const double rb = std::fabs(b->radius);
  const bool same_sense = (a->radius < 0.0) == (b->radius < 0.0);
  Vector3 axis;
  point3_diff(axis, b->centre, a->centre);
  const double d = vec3_length(axis);
  if (d > ra + rb + g_resolution) return nullptr;
  if (ra + rb - g_resolution <= d) {
    Point3 at;
    point3_add_vec(at, a->centre, vec3_scale_by(axis, axis, ra / (ra + rb)));
    return ssi_touching_point_record(at, same_sense ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS,
                                     sense_code(b->radius), sense_code(a->radius));
  }
  const double radius_gap = std::fabs(ra - rb);
  if (d > radius_gap + g_resolution) {
    const double d2 = d * d;
    const double cross_term = d2 - ra * ra - rb * rb;
    double rc2 = (ra * ra * rb * rb - cross_term * cross_term / 4.0) / d2;
    if (rc2 < 0.0) rc2 = 0.0;
    double ha = std::sqrt(std::fmax(ra * ra - rc2, 0.0));
    double hb = std::sqrt(std::fmax(rb * rb - rc2, 0.0));
    // The circle's plane lies beyond one centre when that sphere's cap is the smaller part.
    if (d2 + rb * rb < ra * ra) {
      hb = -hb;
    } else if (d2 + ra * ra < rb * rb) {
      ha = -ha;
    }
    Point3 centre;
    Vector3 along;
    point3_add_vec(centre, a->centre, vec3_scale_by(along, axis, ha / (ha + hb)));
    UnitVector3 normal;
    vec3_normalise(normal, axis);
    if (!same_sense) unit3_neg(normal, normal);
    return ssi_trim_results(circle_record(centre, normal, std::sqrt(rc2)), box);
  }
  if (d < radius_gap - g_resolution) return nullptr;
  // Equal radii within the resolution leave inner touching without a direction: the spheres
  // coincide as far as the resolution can tell.
  if (d < g_resolution || radius_gap <= g_resolution) {
    return ssi_coincidence_record(same_sense ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
  }
  Point3 at;
  point3_add_vec(at, a->centre, vec3_scale_by(axis, axis, ra / (ra - rb)));
  const int code_a = (rb > ra) == (b->radius < 0.0) ? REL_IN_FRONT : REL_BEHIND;
  const int code_b = (rb < ra) == (a->radius < 0.0) ? REL_IN_FRONT : REL_BEHIND;
  return ssi_touching_point_record(at, same_sense ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS, code_a, code_b);
}
