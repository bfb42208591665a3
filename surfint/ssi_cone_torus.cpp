// Cone and torus. A circular cone on the torus's axis meets the tube in its meridian plane, where
// the cone is a line and the tube a circle: the line misses, touches or crosses the circle, and
// each contact turns about the axis into a circle.
#include <cmath>
#include <cstdio>

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/debug_print.h"
#include "runtime/error.h"
#include "runtime/message_codes.h"
#include "runtime/tolerance.h"
#include "runtime/trace_option.h"
#include "surfint/ssi_cone_torus.h"
#include "surfint/ssi_pair_routines.h"
#include "surfint/ssi_record_list.h"
#include "surfint/ssi_trim_results.h"
#include "surfint/torus_pair_circles.h"

namespace {

constexpr unsigned TRACE_CASES = 30;

FILE *trace_file() {
  return trace_surface_intersection.at(TRACE_CASES) ? g_debug_file : nullptr;
}

void trace_line(const char *text) {
  if (FILE *out = trace_file()) std::fprintf(out, "cone-torus: %s\n", text);
}

// What the coaxial cases share. The meridian plane is spanned by the cone's axis a and the
// radial direction; there the cone is the line through its base point at distance r along its
// generator direction (c, s), and the tube the circle of radius |rho| about the spine point.
struct Coaxial {
  const ConeDef *cone;
  const TorusDef *torus;
  int swapped;
  const Box3 *box;
  UnitVector3 a;        // the cone's axis
  UnitVector3 radial;   // unit(M)
  double s, c;          // sine and cosine of the cone's half angle
  double d;             // the spine's signed distance from the cone line, positive inside for c > 0
  bool negative() const { return torus->minor_radius < 0.0; }
  // The centre T + h a on the axis.
  Point3 on_axis(double h) const {
    Point3 p;
    Vector3 shift;
    point3_add_vec(p, torus->centre, vec3_scale(shift, h, a));
    return p;
  }
  void set_codes(SurfaceIntersection *r, int cone_code, int torus_code) const {
    if (swapped) {
      ssi_set_relation_codes(r, torus_code, cone_code);
    } else {
      ssi_set_relation_codes(r, cone_code, torus_code);
    }
  }
  SurfaceIntersection *circle(const Point3 &centre, const UnitVector3 &normal, double radius) const {
    Vector3 major;
    vec3_scale(major, radius, radial);
    return new SurfaceIntersection(torus_pair_circle(centre, normal, major), nullptr, nullptr, nullptr);
  }
};

// The tube touching the cone along the circle of radius c d + R at height -s d, from outside the
// cone (outside true) or from inside it. A circle shrunk onto the axis is a point; one that would
// lie beyond the axis is on neither surface.
SurfaceIntersection *touching(const Coaxial &k, bool outside) {
  const double radius = k.c * k.d + k.torus->major_radius;
  if (radius <= -g_resolution) {
    trace_line("the tube touches the cone line beyond the axis: no intersection");
    return nullptr;
  }
  trace_line(outside ? "the tube touches the cone from outside" : "the tube touches the cone from inside");
  const Point3 centre = k.on_axis(-k.s * k.d);
  const int cone_code = k.negative() ? REL_BEHIND : REL_IN_FRONT;
  const int torus_code = outside ? REL_IN_FRONT : REL_BEHIND;
  const int kind = k.negative() == outside ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
  if (radius < g_resolution) {
    return k.swapped ? ssi_touching_point_record(centre, kind, torus_code, cone_code)
                     : ssi_touching_point_record(centre, kind, cone_code, torus_code);
  }
  SurfaceIntersection *record = k.circle(centre, k.a, radius);
  k.set_codes(record, cone_code, torus_code);
  record->kind = kind;
  const Vector3 normal = k.a;
  record->contact_surface = new PlaneDef(&centre, &normal);
  const int cone_contact = k.c < 0.0 ? 1 : 2;
  const bool alike = (k.c < 0.0) == k.negative();
  const int torus_contact = alike == outside ? 1 : 2;
  record->contact_codes[0] = k.swapped ? torus_contact : cone_contact;
  record->contact_codes[1] = k.swapped ? cone_contact : torus_contact;
  return record;
}

// The cone's intersection with the torus's tangent cone at the pole p, in the caller's order.
SurfaceIntersection *at_pole(const Coaxial &k, const Point3 &p) {
  trace_line("a crossing circle shrinks to a pole: the cone against the tangent cone there");
  SurfaceDef *local = ssi_torus_local_surface(k.torus, p);
  if (local == nullptr) return new SurfaceIntersection(&p, nullptr);
  SurfaceIntersection *result = nullptr;
  const SurfaceDef *first = k.swapped ? local : k.cone, *second = k.swapped ? k.cone : local;
  try {
    if (local->kind() == SURF_PLANE) {
      result = ssi_plane_cone(static_cast<const PlaneDef *>(local), k.cone, k.swapped ? 0 : 1, k.box);
    } else {
      result = ssi_cone_cone(static_cast<const ConeDef *>(first), static_cast<const ConeDef *>(second), k.box);
    }
  } catch (...) {
    delete local;
    throw;
  }
  delete local;
  return result;
}

// The two circles where the cone line crosses the tube circle, w either side of the foot of the
// spine point; a circle of no radius is a pole, one beyond the axis on neither surface.
SurfaceIntersection *crossing(const Coaxial &k) {
  trace_line("the tube crosses the cone in two circles");
  const double rho = k.torus->minor_radius, big_r = k.torus->major_radius;
  const double w = std::sqrt(std::fmax(rho * rho - k.d * k.d, 0.0));
  UnitVector3 nb = k.a;
  if ((k.swapped != 0) != k.negative()) unit3_neg(nb, nb);
  UnitVector3 against;
  unit3_neg(against, nb);
  SsiRecordList result;
  const double first = k.c * k.d - k.s * w + big_r;
  const Point3 first_centre = k.on_axis(-(w * k.c + k.d * k.s));
  if (first > g_resolution) {
    result.push_front(k.circle(first_centre, nb, first));
  } else if (first > -g_resolution) {
    result.append(at_pole(k, first_centre));
  }
  const double second = k.s * w + k.c * k.d + big_r;
  const Point3 second_centre = k.on_axis(w * k.c - k.d * k.s);
  if (second > g_resolution) {
    result.push_front(k.circle(second_centre, against, second));
  } else if (second > -g_resolution) {
    SsiRecordList pole(at_pole(k, second_centre));
    pole.append(result.release());
    result.head = pole.release();
  }
  return result.release();
}

}  // namespace

int ssi_cone_torus_coaxial(const ConeDef *cone, const TorusDef *torus, int swapped, const Box3 *box,
                           SurfaceIntersection **out) {
  if (cone->base.ratio != 1.0) return 0;
  Vector3 cross, offset;
  if (vec3_length(vec3_cross(cross, cone->base.normal, torus->axis)) >= g_direction_tolerance) return 0;
  point3_diff(offset, cone->base.centre, torus->centre);
  if (vec3_length(vec3_cross(cross, offset, torus->axis)) >= g_resolution) return 0;
  Coaxial k{cone, torus, swapped, box, cone->base.normal, UnitVector3(), cone->sin_half_angle,
            cone->cos_half_angle, 0.0};
  vec3_normalise(k.radial, cone->base.major_axis);
  const double r = vec3_length(cone->base.major_axis);
  const double t = vec3_dot(offset, k.a);
  k.d = r * k.c - t * k.s - torus->major_radius * k.c;
  if (FILE *trace = trace_file()) std::fprintf(trace, "cone-torus: coaxial, spine at %.17g from the cone\n", k.d);
  const double tube = std::fabs(torus->minor_radius);
  if (k.d < -(tube + g_resolution) || k.d >= tube + g_resolution) {
    trace_line("coaxial: no intersection");
    *out = nullptr;
  } else if (k.d < g_resolution - tube) {
    *out = touching(k, true);
  } else if (k.d < tube - g_resolution) {
    *out = crossing(k);
  } else {
    *out = touching(k, false);
  }
  return 1;
}

SurfaceDef *ssi_torus_local_surface(const TorusDef *torus, const Point3 &p) {
  Vector3 offset, across, along;
  point3_diff(offset, p, torus->centre);
  const double height = vec3_dot(offset, torus->axis);
  vec3_sub(across, offset, vec3_scale(along, height, torus->axis));
  if (torus->is_ring() || vec3_length(across) >= g_resolution) {
    UnitVector3 n;
    torus->normal_at_point(&n, &p, nullptr);
    const Vector3 normal = n;
    return new PlaneDef(&p, &normal);
  }
  // The tube circle through the pole leaves it at the angle whose sine is the pole's height over
  // the tube radius and cosine the spine radius over it; the cone's sense is the torus's.
  const double rho = torus->minor_radius;
  const double s = -std::fabs(height) / rho, c = -torus->major_radius / rho;
  UnitVector3 axis = torus->axis;
  if (height < 0.0) unit3_neg(axis, axis);
  // At the centre of a horn torus the tube is tangent to the axis: no cone stands for it.
  if (std::fabs(s) < g_direction_tolerance) return nullptr;
  const UnitVector3 major_direction = torus_across_axis(axis);
  if (std::fabs(c) < g_direction_tolerance) {
    // No hole: the surface is a sphere, flat at its poles.
    const Vector3 major = major_direction;
    return new ConeDef(&p, &axis, &major, 1.0, 1.0, s, c);
  }
  // The base one unit from the apex along the axis, on the side the cone opens to.
  const double radius = std::fabs(s / c), base_height = radius * c / s;
  Point3 centre;
  Vector3 shift, major;
  point3_add_vec(centre, p, vec3_scale(shift, base_height, axis));
  vec3_scale(major, radius, major_direction);
  return new ConeDef(&centre, &axis, &major, 1.0, 1.0, s, c);
}

SurfaceIntersection *ssi_cone_torus(const ConeDef *cone, const TorusDef *torus, int swapped, const Box3 *box) {
  SurfaceIntersection *result = nullptr;
  if (!ssi_cone_torus_coaxial(cone, torus, swapped, box, &result)) {
    trace_line("general position: not handled yet");
    raise_error(MSG_OPERATION_FAILED);
  }
  return ssi_trim_results(result, box);
}
