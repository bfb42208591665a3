#include "surfint/torus_pairs/singular_point_probe.h"

#include <cmath>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/polynomials/rational_poly_curve.h"
#include "runtime/settings/tolerance.h"
#include "surfint/pair_curve_hits/csi_algebraic.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"

namespace {

// The section distances from p, in multiples of the caller's step, largest first: the nearer
// ones where the surfaces' gap beside g still stands above rounding, all near enough that the
// terms of the contact's own order rule it. The crossings of the nearest decided one are kept.
constexpr double PROBE_DISTANCES[] = {300.0, 100.0, 30.0, 10.0, 1.0};
// The zero band of the restricted equation, in resolutions: only rounding, so that two crossings
// a hair apart beside g stay two.
constexpr double PROBE_ZERO_BAND = 1e-5;

// A closed curve centre + cos u a + sin u b of the singular surface (a, b conjugate semi-axes),
// a the way to the curve's point on g.
struct Section {
  Point3 centre;
  Vector3 a, b;
};

// The cone's ellipse about its axis through the point of g at distance t from the apex p: the
// base ellipse scaled about p.
Section cone_section(const ConeDef *cone, const Point3 &p, const UnitVector3 &g, double t) {
  const Point3 q = point3_offset(p, t, g);
  Vector3 to_base, to_q;
  point3_diff(to_base, cone->base.centre, p);
  point3_diff(to_q, q, p);
  const double scale = vec3_dot(to_q, cone->base.normal) / vec3_dot(to_base, cone->base.normal);
  Section s;
  s.centre = point3_offset(p, scale, to_base);
  Vector3 major = cone->base.major_axis, minor = cone->base.minor_axis();
  vec3_scale_in_place(major, scale);
  vec3_scale_in_place(minor, scale);
  Vector3 rel;
  point3_diff(rel, q, s.centre);
  const double cu = vec3_dot(rel, major) / vec3_dot(major, major), su = vec3_dot(rel, minor) / vec3_dot(minor, minor);
  s.a = rel;
  s.b = Vector3(cu * minor.x - su * major.x, cu * minor.y - su * major.y, cu * minor.z - su * major.z);
  return s;
}

// The torus's parallel through the point an arc t from the pole p along the tube circle that
// leaves p along g.
Section torus_section(const TorusDef *torus, const Point3 &p, const UnitVector3 &g, double t) {
  Vector3 radial, axial;
  vec3_sub(radial, g, vec3_scale(axial, vec3_dot(g, torus->axis), torus->axis));
  UnitVector3 e;
  vec3_normalise(e, radial);
  const Point3 tube_centre = point3_offset(torus->centre, torus->major_radius, e);
  const double r = std::fabs(torus->minor_radius), turn = t / r;
  Vector3 out, along, normal_part;
  point3_diff(out, p, tube_centre);
  UnitVector3 u, w;
  vec3_normalise(u, out);
  vec3_normalise(w, vec3_sub(along, g, vec3_scale(normal_part, vec3_dot(g, u), u)));
  Point3 q = point3_offset(tube_centre, r * std::cos(turn), u);
  q = point3_offset(q, r * std::sin(turn), w);
  Vector3 rel;
  point3_diff(rel, q, torus->centre);
  Section s;
  s.centre = point3_offset(torus->centre, vec3_dot(rel, torus->axis), torus->axis);
  point3_diff(s.a, q, s.centre);
  vec3_cross(s.b, torus->axis, s.a);
  return s;
}

// The crossings of other on the half of the section about its point on g, as a count (-1 where
// a meeting is not a clean crossing or there are more than two) and their points.
int section_crossings(const Section &s, const SurfaceDef *other, Point3 found[2]) {
  // centre + a (1 - tau^2) / (1 + tau^2) + b 2 tau / (1 + tau^2), tau in [-1, 1].
  const Point3 &c = s.centre;
  const RationalPolyCurve half(PolyVector3(Polynomial(c.x + s.a.x, 2.0 * s.b.x, c.x - s.a.x),
                                           Polynomial(c.y + s.a.y, 2.0 * s.b.y, c.y - s.a.y),
                                           Polynomial(c.z + s.a.z, 2.0 * s.b.z, c.z - s.a.z)),
                               Polynomial(1.0, 0.0, 1.0));
  const CsiHitList hits(csi_algebraic(half, -1.0, 1.0, other, PROBE_ZERO_BAND * g_resolution));
  int count = 0;
  for (const IntersectionPoint *h = hits.head; h != nullptr; h = h->next) {
    const bool clean = (h->relation_before == CS_INSIDE && h->relation_after == CS_OUTSIDE) ||
                       (h->relation_before == CS_OUTSIDE && h->relation_after == CS_INSIDE);
    if (!clean || count == 2) return -1;
    found[count++] = h->position;
  }
  return count == 1 ? -1 : count;
}

}  // namespace

SingularProbe singular_point_probe(const ConeDef *cone, const TorusDef *torus, const Point3 &p, const UnitVector3 &g,
                                   const SurfaceDef *other, double step) {
  SingularProbe out;
  int decided = 0;
  for (const double multiple : PROBE_DISTANCES) {
    const double t = multiple * step;
    const Section s = torus != nullptr ? torus_section(torus, p, g, t) : cone_section(cone, p, g, t);
    Point3 found[2];
    const int count = section_crossings(s, other, found);
    if (count < 0) continue;
    if (decided > 0 && count != out.count) raise_error(MSG_OPERATION_FAILED);
    out.count = count;
    for (int i = 0; i < count; ++i) out.beside[i] = found[i];
    ++decided;
  }
  if (decided < 2) raise_error(MSG_OPERATION_FAILED);
  return out;
}
