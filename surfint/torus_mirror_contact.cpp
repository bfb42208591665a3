#include "surfint/torus_mirror_contact.h"

#include <cmath>

#include "geometry/surfaces/plane_def.h"
#include "runtime/tolerance.h"
#include "surfint/closed_form_curve_fit.h"
#include "surfint/ssi_pair_routines.h"
#include "surfint/ssi_record_list.h"
#include "surfint/ssi_record_reverse.h"
#include "surfint/torus_pair_circles.h"

namespace {

// The section of a torus (spine radius R, tube radius r) by the plane across the line of centres
// at distance R from its axis, about the touching point T in that plane: in the direction
// cos(phi) e + sin(phi) n (e along the spines' shared tangent, n the axis) it lies at rho(phi),
// rho^2 = t the positive root of t^2 + (4 R^2 sin^2(phi) - 2 r^2) t + r^2 (r^2 - 4 R^2) = 0, which is
// smooth in phi. Over phi in [-pi/2, pi/2] an arc runs from T - r n to T + r n on the side s e.
struct MirrorSection {
  Point3 t;
  UnitVector3 e, n;
  double big_r, r, side;
  void at(double phi, Point3 *p, Vector3 *d) const {
    const double sn = std::sin(phi), cs = std::cos(phi);
    const double b = 4.0 * big_r * big_r * sn * sn - 2.0 * r * r;
    const double root = std::sqrt(b * b - 4.0 * r * r * (r * r - 4.0 * big_r * big_r));
    const double tt = 0.5 * (root - b), rho = std::sqrt(tt);
    const double drho = -8.0 * big_r * big_r * sn * cs * tt / root / (2.0 * rho);
    Vector3 radial, turn, v, w;
    vec3_add(radial, vec3_scale(v, side * cs, e), vec3_scale(w, sn, n));
    vec3_add(turn, vec3_scale(v, -side * sn, e), vec3_scale(w, cs, n));
    point3_add_vec(*p, t, vec3_scale(v, rho, radial));
    vec3_add(*d, vec3_scale(v, drho, radial), vec3_scale(w, rho, turn));
  }
};

Point3 offset_point(const Point3 &p, double s, const Vector3 &v) {
  Point3 out;
  Vector3 w;
  return point3_add_vec(out, p, vec3_scale(w, s, v));
}

}  // namespace

int ssi_torus_mirror_contact(const TorusDef *a, const TorusDef *b, SurfaceIntersection **out) {
  const double big_r = a->major_radius, r = std::fabs(a->minor_radius);
  if (std::fabs(b->major_radius - big_r) >= g_resolution || std::fabs(std::fabs(b->minor_radius) - r) >= g_resolution ||
      big_r < r + g_resolution) {
    return 0;
  }
  Vector3 c, d;
  if (vec3_length(vec3_cross(c, a->axis, b->axis)) >= g_direction_tolerance) return 0;
  point3_diff(d, b->centre, a->centre);
  if (std::fabs(vec3_dot(d, a->axis)) >= g_resolution || std::fabs(vec3_length(d) - 2.0 * big_r) >= g_resolution) {
    return 0;
  }
  UnitVector3 u, e;
  vec3_normalise(u, d);
  const UnitVector3 &n = a->axis;
  vec3_normalise(e, vec3_cross(c, n, u));
  const Point3 t = offset_point(a->centre, big_r, u);
  // Held by the records, which the result owns.
  auto *top = new IntersectionEndPoint(offset_point(t, r, n));
  auto *bottom = new IntersectionEndPoint(offset_point(t, -r, n));
  SsiRecordList result;
  // The contact circle runs from T + r n through T + r u (outside A's tube, inside B's) to T - r n,
  // and back through T - r u. Over the first half A's tube lies inside B's, over the other half B's
  // inside A's.
  const bool same_senses = (a->minor_radius < 0.0) == (b->minor_radius < 0.0);
  Vector3 major;
  vec3_scale(major, r, u);
  for (const bool first_half : {true, false}) {
    auto *record = new SurfaceIntersection(torus_pair_circle(t, e, major), nullptr, first_half ? top : bottom,
                                           first_half ? bottom : top);
    result.push_front(record);
    // inside: whether the surface lies inside the other's tube here.
    const auto code = [](bool inside, const TorusDef *other) {
      return inside == (other->minor_radius < 0.0) ? REL_IN_FRONT : REL_BEHIND;
    };
    ssi_set_relation_codes(record, code(first_half, b), code(!first_half, a));
    record->kind = same_senses ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
    const Vector3 normal = e;
    record->contact_surface = new PlaneDef(&t, &normal);
    record->contact_codes[0] = a->minor_radius < 0.0 ? 1 : 2;
    record->contact_codes[1] = b->minor_radius < 0.0 ? 1 : 2;
  }
  constexpr int SAMPLES = 16;
  for (const double side : {1.0, -1.0}) {
    const MirrorSection section{t, e, n, big_r, r, side};
    SplineCurveDef *curve = ssi_fit_closed_form([&section](double phi, Point3 *p, Vector3 *v) { section.at(phi, p, v); },
                                                -M_PI_2, M_PI_2, SAMPLES, a, b);
    auto *record = new SurfaceIntersection(curve, nullptr, bottom, top);
    result.push_front(record);
    ssi_orient_along_normals(record, a, b);
  }
  *out = result.release();
  return 1;
}
