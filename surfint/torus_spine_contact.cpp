#include "surfint/torus_spine_contact.h"

#include <cmath>

#include "geometry/surfaces/plane_def.h"
#include "runtime/tolerance.h"
#include "surfint/closed_form_curve_fit.h"
#include "surfint/ssi_pair_routines.h"
#include "surfint/ssi_record_list.h"
#include "surfint/ssi_record_reverse.h"
#include "surfint/torus_pair_circles.h"

namespace {

constexpr int BISECTION_STEPS = 200;
constexpr double DIFFERENCE_STEP = 1e-6;

Point3 offset_point(const Point3 &p, double s, const Vector3 &v) {
  Point3 out;
  Vector3 w;
  return point3_add_vec(out, p, vec3_scale(w, s, v));
}

// With parallel axes and one height, a point lies on both tubes (of one radius r) where its
// distances gA, gB from the axes satisfy |gA - Ra| = |gB - Rb|. Spines touching from outside:
// gA + gB = Ra + Rb is the segment between the axes, which holds the contact circle, and
// gA - gB = Ra - Rb a hyperbola with the axes as foci; from inside, gA - gB = +-(Ra - Rb) is the
// ray that holds the contact circle and gA + gB = Ra + Rb an ellipse. In coordinates xi along u
// (from A's axis towards B's, which is at xi = q) and eta along e, the branch through the touching
// point X is xi(eta) = q/2 + k sqrt(1 + m eta^2). The curve is found about X in polar form over
// (eta, z): in the direction s cos(phi) e + sin(phi) n it lies where A's tube condition holds,
// which, |xi| growing away from X, is one distance found by bisection; phi over [-pi/2, pi/2]
// runs from X - r n to X + r n on the side s.
struct ConicSection {
  Point3 centre;  // A's centre
  UnitVector3 u, e, n;
  double q, k, m, big_r, r, side;
  // The eta beyond which an ellipse has no point of this branch; infinite for a hyperbola.
  double eta_limit() const { return m < 0.0 ? 1.0 / std::sqrt(-m) : INFINITY; }
  Point3 point(double rho, double phi) const {
    const double eta = side * rho * std::cos(phi), z = rho * std::sin(phi);
    const double xi = 0.5 * q + k * std::sqrt(std::fmax(1.0 + m * eta * eta, 0.0));
    Vector3 v, w, t;
    vec3_add(v, vec3_scale(w, xi, u), vec3_scale(t, eta, e));
    vec3_add(v, v, vec3_scale(w, z, n));
    Point3 p;
    return point3_add_vec(p, centre, v);
  }
  // A's tube condition, negative inside the tube.
  double tube(const Point3 &p) const {
    Vector3 v, along;
    point3_diff(v, p, centre);
    const double z = vec3_dot(v, n);
    vec3_sub(v, v, vec3_scale(along, z, n));
    const double g = vec3_length(v) - big_r;
    return g * g + z * z - r * r;
  }
  // The distance along the direction phi at which the curve lies.
  double distance_at(double phi) const {
    double lo = 0.0, hi = r;
    const double limit = eta_limit() / std::fmax(std::fabs(std::cos(phi)), 1e-300);
    while (tube(point(hi, phi)) < 0.0 && hi < limit) hi = std::fmin(2.0 * hi, limit);
    for (int i = 0; i < BISECTION_STEPS; ++i) {
      const double mid = 0.5 * (lo + hi);
      if (mid == lo || mid == hi) break;
      (tube(point(mid, phi)) < 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  }
  // The derivative from the tube condition F(rho, phi) = 0: rho' = -F_phi / F_rho, by differences.
  void at(double phi, Point3 *p, Vector3 *d) const {
    const double rho = distance_at(phi), h = DIFFERENCE_STEP;
    *p = point(rho, phi);
    const Point3 rho_up = point(rho + h * r, phi), rho_down = point(rho - h * r, phi);
    const Point3 phi_up = point(rho, phi + h), phi_down = point(rho, phi - h);
    const double f_rho = (tube(rho_up) - tube(rho_down)) / (2.0 * h * r);
    const double f_phi = (tube(phi_up) - tube(phi_down)) / (2.0 * h);
    Vector3 p_rho, p_phi, w;
    vec3_scale(p_rho, 1.0 / (2.0 * h * r), point3_diff(w, rho_up, rho_down));
    vec3_scale(p_phi, 1.0 / (2.0 * h), point3_diff(w, phi_up, phi_down));
    vec3_add(*d, vec3_scale(w, -f_phi / f_rho, p_rho), p_phi);
  }
};

}  // namespace

int ssi_torus_spine_contact(const TorusDef *a, const TorusDef *b, SurfaceIntersection **out) {
  const double ra = a->major_radius, rb = b->major_radius, r = std::fabs(a->minor_radius);
  if (std::fabs(std::fabs(b->minor_radius) - r) >= g_resolution || ra < r + g_resolution || rb < r + g_resolution) {
    return 0;
  }
  Vector3 c, d;
  if (vec3_length(vec3_cross(c, a->axis, b->axis)) >= g_direction_tolerance) return 0;
  point3_diff(d, b->centre, a->centre);
  const double q = vec3_length(d);
  if (std::fabs(vec3_dot(d, a->axis)) >= g_resolution || q < g_resolution) return 0;
  const bool outside = std::fabs(q - ra - rb) < g_resolution;
  // From inside the ellipse's branch through X must reach the tube's inner side by itself.
  if (!outside && (std::fabs(q - std::fabs(ra - rb)) >= g_resolution || q < 2.0 * r + g_resolution)) return 0;
  UnitVector3 u, e;
  vec3_normalise(u, d);
  const UnitVector3 &n = a->axis;
  vec3_normalise(e, vec3_cross(c, n, u));
  const double x_along = !outside && ra < rb ? -ra : ra;
  const Point3 x = offset_point(a->centre, x_along, u);
  // Held by the records, which the result owns.
  auto *top = new IntersectionEndPoint(offset_point(x, r, n));
  auto *bottom = new IntersectionEndPoint(offset_point(x, -r, n));
  SsiRecordList result;
  // The contact circle runs from X + r n through X + r u to X - r n, and back through X - r u. From
  // outside, A's tube lies inside B's over the first half and B's inside A's over the other; from
  // inside the other way round.
  const bool same_senses = (a->minor_radius < 0.0) == (b->minor_radius < 0.0);
  Vector3 major;
  vec3_scale(major, r, u);
  for (const bool first_half : {true, false}) {
    auto *record = new SurfaceIntersection(torus_pair_circle(x, e, major), nullptr, first_half ? top : bottom,
                                           first_half ? bottom : top);
    result.push_front(record);
    // inside: whether the surface lies inside the other's tube here.
    const auto code = [](bool inside, const TorusDef *other) {
      return inside == (other->minor_radius < 0.0) ? REL_IN_FRONT : REL_BEHIND;
    };
    const bool a_inside = first_half == outside;
    ssi_set_relation_codes(record, code(a_inside, b), code(!a_inside, a));
    record->kind = same_senses ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
    const Vector3 normal = e;
    record->contact_surface = new PlaneDef(&x, &normal);
    record->contact_codes[0] = a->minor_radius < 0.0 ? 1 : 2;
    record->contact_codes[1] = b->minor_radius < 0.0 ? 1 : 2;
  }
  // The conic: a hyperbola with half axes |Ra - Rb| / 2 and sqrt(q^2 - (Ra - Rb)^2) / 2, or an
  // ellipse with (Ra + Rb) / 2 and sqrt((Ra + Rb)^2 - q^2) / 2.
  const double k = outside ? 0.5 * (ra - rb) : (ra > rb ? 0.5 : -0.5) * (ra + rb);
  const double m = outside ? 4.0 / (q * q - (ra - rb) * (ra - rb)) : -4.0 / ((ra + rb) * (ra + rb) - q * q);
  constexpr int SAMPLES = 16;
  for (const double side : {1.0, -1.0}) {
    const ConicSection section{a->centre, u, e, n, q, k, m, ra, r, side};
    SplineCurveDef *curve = ssi_fit_closed_form([&section](double phi, Point3 *p, Vector3 *v) { section.at(phi, p, v); },
                                                -M_PI_2, M_PI_2, SAMPLES, a, b);
    auto *record = new SurfaceIntersection(curve, nullptr, bottom, top);
    result.push_front(record);
    ssi_orient_along_normals(record, a, b);
  }
  *out = result.release();
  return 1;
}
