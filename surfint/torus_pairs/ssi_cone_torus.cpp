// Cone and torus. A circular cone on the torus's axis meets the tube in its meridian plane, where
// the cone is a line and the tube a circle: the line misses, touches or crosses the circle, and
// each contact turns about the axis into a circle.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/line_def.h"
#include "runtime/values/intersection_point.h"
#include "runtime/polynomials/poly_roots.h"
#include "surfint/point_lists/closed_form_curve_fit.h"
#include "surfint/plane_sections/plane_section.h"
#include "surfint/torus_pairs/ssi_cone_torus.h"
#include "surfint/marching/surface_marcher.h"
#include "surfint/marching/surface_pair_march_problem.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/records/ssi_record_reverse.h"
#include "surfint/records/ssi_trim_results.h"
#include "surfint/torus_pairs/singular_point_branches.h"
#include "surfint/torus_pairs/torus_pair_circles.h"
#include "surfint/torus_pairs/torus_pair_march_problem.h"
#include "surfint/point_lists/near_singular_starts.h"
#include "surfint/torus_pairs/near_pole_loop.h"
#include "surfint/torus_pairs/torus_pole_starts.h"

namespace {

constexpr unsigned TRACE_CASES = 30;

FILE *trace_file() {
  return trace_surface_intersection.at(TRACE_CASES) ? g_debug_file : nullptr;
}

void trace_line(const char *text) {
  if (FILE *out = trace_file()) std::fprintf(out, "cone-torus: %s\n", text);
}

constexpr unsigned TRACE_LISTS = 40;

// At trace level 40 the marcher's records and the point records made without it.
void trace_lists(const SurfaceIntersection *traced, const SurfaceIntersection *seeded) {
  if (!trace_surface_intersection.at(TRACE_LISTS) || g_debug_file == nullptr) return;
  const struct {
    const char *title;
    const SurfaceIntersection *list;
  } lists[] = {{"traced records", traced}, {"seed point records", seeded}};
  for (const auto &l : lists) {
    std::fprintf(g_debug_file, "cone-torus: %s%s\n", l.title, l.list == nullptr ? ": none" : "");
    for (const SurfaceIntersection *r = l.list; r != nullptr; r = r->next) r->debug_print(g_debug_file);
  }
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
  const std::unique_ptr<SurfaceDef> local(ssi_torus_local_surface(k.torus, p));
  if (local == nullptr) return new SurfaceIntersection(&p, nullptr);
  if (local->kind() == SURF_PLANE) {
    return ssi_plane_cone(static_cast<const PlaneDef *>(local.get()), k.cone, k.swapped ? 0 : 1, k.box);
  }
  const auto *tangent_cone = static_cast<const ConeDef *>(local.get());
  return k.swapped ? ssi_cone_cone(tangent_cone, k.cone, k.box) : ssi_cone_cone(k.cone, tangent_cone, k.box);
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

RationalPolyCurve ssi_torus_spine_half(const TorusDef *torus, bool other) {
  const UnitVector3 e_dir = torus_across_axis(torus->axis);
  Vector3 e, f;
  vec3_scale(e, torus->major_radius, e_dir);
  vec3_cross(f, torus->axis, e);
  // T (1 + t^2) + sign (2 t E - (1 - t^2) F), coefficients lowest degree first.
  const double sign = other ? -1.0 : 1.0;
  const Point3 &t = torus->centre;
  const double c0[3] = {t.x - sign * f.x, t.y - sign * f.y, t.z - sign * f.z};
  const double c1[3] = {2 * sign * e.x, 2 * sign * e.y, 2 * sign * e.z};
  const double c2[3] = {t.x + sign * f.x, t.y + sign * f.y, t.z + sign * f.z};
  const PolyVector3 numerator(Polynomial(c0[0], c1[0], c2[0]), Polynomial(c0[1], c1[1], c2[1]),
                              Polynomial(c0[2], c1[2], c2[2]));
  return RationalPolyCurve(numerator, Polynomial(1.0, 0.0, 1.0));
}

std::vector<Point3> ssi_cone_torus_spine_points(const RationalPolyCurve &half, double lo, double hi,
                                                const ConeDef *cone) {
  const UnitVector3 &a = cone->base.normal;
  const PolyVector3 axis{Vector3(a)};
  // X = S - C0 and its part across the axis, both over the spine's denominator.
  PolyVector3 x = half.numerator;
  x.subtract_assign(polyvec_scale(half.denominator, PolyVector3(Vector3(cone->base.centre.x, cone->base.centre.y,
                                                                          cone->base.centre.z))));
  PolyVector3 across = x;
  across.subtract_assign(polyvec_scale(polyvec_dot(x, axis), axis));
  const PolyVector3 tangent = half.derivative().numerator;
  const Polynomial along = polyvec_dot(across, tangent);
  Polynomial p;
  if (cone->is_cylinder()) {
    p = along;
  } else {
    const double s = cone->sin_half_angle, c = cone->cos_half_angle;
    const Polynomial axial = polyvec_dot(axis, tangent);
    p = poly_subtract(poly_multiply(Polynomial(c * c), poly_multiply(along, along)),
                      poly_multiply(Polynomial(s * s), poly_multiply(polyvec_dot(across, across),
                                                                     poly_multiply(axial, axial))));
  }
  double largest = 0.0;
  for (int i = 0; i <= p.degree(); ++i) largest = std::fmax(largest, std::fabs(p.coefficient(i)));
  std::vector<Point3> out;
  if (largest == 0.0) return out;
  p = poly_divide_scalar(p, largest);
  PolyRoot *roots = nullptr;
  const int count = poly_real_roots(p, lo, hi, g_direction_tolerance, &roots);
  for (int i = 0; i < count; ++i) out.push_back(half.evaluate(roots[i].t));
  delete[] roots;
  return out;
}

namespace {

// A circular cylinder of the tube's radius across the axis whose own axis touches the spine
// circle: it touches the tube along a meridian circle.
bool lies_in_tube(const ConeDef *cone, const TorusDef *torus) {
  if (!cone->is_cylinder() || cone->base.ratio != 1.0) return false;
  if (std::fabs(vec3_length(cone->base.major_axis) - std::fabs(torus->minor_radius)) >= g_resolution) return false;
  const UnitVector3 &a = cone->base.normal;
  if (std::fabs(vec3_dot(a, torus->axis)) >= g_direction_tolerance) return false;
  Vector3 d, shift;
  point3_diff(d, torus->centre, cone->base.centre);
  Point3 foot;
  point3_add_vec(foot, cone->base.centre, vec3_scale(shift, vec3_dot(d, a), a));
  point3_diff(d, foot, torus->centre);
  return std::fabs(vec3_length(d) - torus->major_radius) < g_resolution;
}

bool apex_on_torus(const ConeDef *cone, const TorusDef *torus) {
  Point3 apex;
  return !cone->is_cylinder() && torus->contains_point(cone->apex(&apex), g_resolution, nullptr, nullptr);
}

// The distance beside a singular point at which the branches' directions are read.
double branch_step(const TorusDef *torus) { return TORUS_APEX_BRANCH_STEP * std::fabs(torus->minor_radius); }

// 1 when the cone touches the torus at the apex and nowhere near it (the torus's tangent plane
// there meets the cone at the apex alone, or touches it along a generator the torus bends away from).
bool apex_isolated(const ConeDef *cone, const TorusDef *torus) {
  Point3 apex;
  cone->apex(&apex);
  std::unique_ptr<SurfaceDef> local(ssi_torus_local_surface(torus, apex));
  if (local == nullptr || local->kind() != SURF_PLANE) return false;
  return singular_point_branches(cone, nullptr, apex, torus, branch_step(torus)).count == 0;
}

// The record of a point where the cone touches the torus alone, each surface's codes from where
// its points just beside it lie from the other, along the given unit directions.
SurfaceIntersection *isolated_touch(const ConeDef *cone, const TorusDef *torus, int swapped, const Point3 &at,
                                    const Vector3 &along_cone, const Vector3 &along_torus) {
  return swapped ? singular_touching_record(at, torus, along_torus, cone, along_cone)
                 : singular_touching_record(at, cone, along_cone, torus, along_torus);
}

// The record of the apex where the cone touches the torus alone: the cone's point beside it
// along its axis into the nappe.
SurfaceIntersection *isolated_apex(const ConeDef *cone, const TorusDef *torus, int swapped) {
  Point3 apex;
  cone->apex(&apex);
  UnitVector3 n, normal;
  Vector3 d;
  vec3_normalise(n, point3_diff(d, cone->base.centre, apex));
  torus->normal_at_point(&normal, &apex, nullptr);
  const SingularPointBranches found = singular_point_branches(cone, nullptr, apex, torus, branch_step(torus));
  trace_line("the cone touches the torus at its apex alone");
  return isolated_touch(cone, torus, swapped, apex, n, found.along_smooth(normal));
}

// The foot of p on the line through root along the unit direction.
Point3 foot_on_line(const Point3 &p, const Point3 &root, const Vector3 &direction) {
  Vector3 d, shift;
  point3_diff(d, p, root);
  Point3 foot;
  point3_add_vec(foot, root, vec3_scale(shift, vec3_dot(d, direction), direction));
  return foot;
}

// Within g_resolution of the torus's axis, where a torus reaching it has its poles.
bool on_torus_axis(const TorusDef *torus, const Point3 &p) {
  Vector3 d, cross;
  point3_diff(d, p, torus->centre);
  return vec3_length(vec3_cross(cross, d, torus->axis)) < g_resolution;
}

void add_start(SurfaceMarcher *marcher, const Point3 &at, int kind) {
  if (FILE *out = trace_file()) {
    std::fprintf(out, "cone-torus: start of kind %d at ", kind);
    point3_debug_print(at, out);
    std::fputc('\n', out);
  }
  MarchCurvePoint *item = marcher->add_start_point(&at, nullptr, nullptr, kind);
  if (item != nullptr && !marcher->push_branches(item)) delete item;
}

// A branch of the cylinder lying in the tube, exact in psi over [0, pi] (see below): the fit's
// samples are evaluated, not refined, so they settle at the touching ends too.
struct TubeBranch {
  Point3 k;
  UnitVector3 t, h, axis;
  double reach, tube, sign;
  void at(double psi, Point3 *p, Vector3 *d) const {
    const double sn = std::sin(psi), cs = std::cos(psi), root = std::sqrt(1.0 + sn * sn);
    const double along = sign * reach * sn, radial = -tube * sn * sn, height = tube * cs * root;
    Vector3 v, w, x;
    vec3_add(v, vec3_scale(w, along, t), vec3_scale(x, radial, h));
    point3_add_vec(*p, k, vec3_add(v, v, vec3_scale(w, height, axis)));
    const double d_along = sign * reach * cs, d_radial = -2.0 * tube * sn * cs,
                 d_height = tube * sn * (cs * cs / root - root);
    vec3_add(*d, vec3_scale(w, d_along, t), vec3_scale(x, d_radial, h));
    vec3_add(*d, *d, vec3_scale(w, d_height, axis));
  }
};

// The cylinder of the tube's radius whose axis touches the spine at K lies in the tube along the
// meridian circle through K: outside the tube over the circle's outer half, inside it over the
// inner half. Off the circle it meets the tube where u^2 = -4 R rho cos(theta) (u along its axis,
// theta about it from the outward radial direction h), two branches from K + rho A to K - rho A
// across the inner side. With cos(theta) = -sin^2(psi) a branch is smooth in psi over [0, pi]:
// u = +-2 sqrt(R rho) sin(psi), h part -rho sin^2(psi), A part rho cos(psi) sqrt(1 + sin^2(psi)).
// The circle's halves and the branches (fitted through samples of that form), in the caller's order.
SurfaceIntersection *cylinder_in_tube(const ConeDef *cone, const TorusDef *torus, int swapped) {
  trace_line("a cylinder lying in the tube: its meridian circle and the branches leaving it");
  const UnitVector3 &t = cone->base.normal;
  const Point3 k = foot_on_line(torus->centre, cone->base.centre, t);
  Vector3 d, shift;
  UnitVector3 h, n;
  vec3_normalise(h, point3_diff(d, k, torus->centre));
  const UnitVector3 &axis = torus->axis;
  vec3_normalise(n, vec3_cross(d, axis, h));
  const double rho = torus->minor_radius, tube = std::fabs(rho), big_r = torus->major_radius;
  Point3 top, bottom;
  point3_add_vec(top, k, vec3_scale(shift, tube, axis));
  point3_add_vec(bottom, k, vec3_scale(shift, -tube, axis));
  // Held by the circle's records, which the result owns.
  auto *upper = new IntersectionEndPoint(top);
  auto *lower = new IntersectionEndPoint(bottom);
  SsiRecordList result;
  const bool cone_reversed = cone->cos_half_angle < 0.0;
  const int torus_code = cone_reversed ? REL_IN_FRONT : REL_BEHIND;
  const int cone_code = rho < 0.0 ? REL_BEHIND : REL_IN_FRONT;
  const int kind = torus_code == cone_code ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS;
  const int torus_contact = rho < 0.0 ? 1 : 2, cone_contact = cone_reversed ? 1 : 2;
  const auto other = [](int code) { return code == REL_IN_FRONT ? REL_BEHIND : REL_IN_FRONT; };
  Vector3 major;
  vec3_scale(major, tube, h);
  // The circle runs from K + rho A through K + rho h (the outer half) to K - rho A. On a torus
  // reaching its axis the inner half leaves the torus between the poles, where it crosses the axis.
  struct Arc {
    IntersectionEndPoint *from, *to;
    bool outer;
  };
  std::vector<Arc> arcs{{upper, lower, true}};
  if (torus->is_ring()) {
    arcs.push_back({lower, upper, false});
  } else {
    // Where the circle crosses the axis; a horn torus's poles are one point, its centre.
    const double height = std::sqrt(std::fmax(tube * tube - big_r * big_r, 0.0));
    Point3 top_pole, bottom_pole;
    point3_add_vec(top_pole, torus->centre, vec3_scale(shift, height, axis));
    point3_add_vec(bottom_pole, torus->centre, vec3_scale(shift, -height, axis));
    auto *bottom_end = new IntersectionEndPoint(bottom_pole);
    auto *top_end = height < g_resolution ? bottom_end : new IntersectionEndPoint(top_pole);
    arcs.push_back({lower, bottom_end, false});
    arcs.push_back({top_end, upper, false});
  }
  for (const Arc &arc : arcs) {
    const bool outer = arc.outer;
    auto *record = new SurfaceIntersection(torus_pair_circle(k, n, major), nullptr, arc.from, arc.to);
    result.push_front(record);
    const int tc = outer ? torus_code : other(torus_code), cc = outer ? cone_code : other(cone_code);
    ssi_set_relation_codes(record, swapped ? tc : cc, swapped ? cc : tc);
    record->kind = kind;
    const Vector3 normal = n;
    record->contact_surface = new PlaneDef(&k, &normal);
    record->contact_codes[0] = swapped ? torus_contact : cone_contact;
    record->contact_codes[1] = swapped ? cone_contact : torus_contact;
  }
  const SurfaceDef *a = swapped ? static_cast<const SurfaceDef *>(torus) : cone;
  const SurfaceDef *b = swapped ? static_cast<const SurfaceDef *>(cone) : torus;
  constexpr int BRANCH_SAMPLES = 16;
  for (const double sign : {1.0, -1.0}) {
    const TubeBranch branch{k, t, h, axis, 2.0 * std::sqrt(big_r * tube), tube, sign};
    SplineCurveDef *curve = ssi_fit_closed_form([&branch](double psi, Point3 *p, Vector3 *d) { branch.at(psi, p, d); },
                                                0.0, M_PI, BRANCH_SAMPLES, a, b);
    auto *record = new SurfaceIntersection(curve, nullptr, upper, lower);
    result.push_front(record);
    ssi_orient_along_normals(record, a, b);
  }
  return result.release();
}

// The cone-torus march problem (the torus marched): a crossing start at the cone's apex on the
// torus, where the cone has no normal, gets a branch along each way out of the apex (along the two
// generators in the torus's tangent plane, or twice along the one it touches), leaving or arriving
// as nA x nB runs just beside the apex; the curves end there. Every other start as the
// surface-pair problem makes it.
class ConeTorusMarchProblem final : public SurfacePairMarchProblem {
 public:
  // apex_branches: the cone's apex lies on the torus with curves leaving it.
  ConeTorusMarchProblem(const ConeDef *cone, const TorusDef *torus, int swapped, bool apex_branches)
      : SurfacePairMarchProblem(swapped ? static_cast<const SurfaceDef *>(torus) : cone,
                                swapped ? static_cast<const SurfaceDef *>(cone) : torus, swapped ? 0 : 1),
        cone_(cone),
        torus_(torus),
        torus_side_(swapped ? 0 : 1),
        apex_branches_(apex_branches) {
    max_depth = MARCH_ANALYTIC_MAX_DEPTH;
  }

  MarchCurvePoint *make_point(const Point3 *p, const Param2 *uv_a, const Param2 *uv_b, int kind) override {
    Point3 apex;
    if (kind != SSI_START_CROSSING || !apex_branches_ || point3_distance(*cone_->apex(&apex), *p) >= g_resolution)
      return SurfacePairMarchProblem::make_point(p, uv_a, uv_b, kind);
    Param2 found_uv;
    const Param2 *uv = torus_side_ == 0 ? uv_a : uv_b;
    if (uv == nullptr) uv = torus_->param_of_point(&found_uv, p, nullptr);
    const SingularPointBranches found = singular_point_branches(cone_, nullptr, *p, torus_, branch_step(torus_));
    if (found.count == 0) raise_error(MSG_OPERATION_FAILED);
    auto *item = new MarchCurvePoint(p, torus_side_ == 0 ? uv : nullptr, torus_side_ == 1 ? uv : nullptr, kind);
    UnitVector3 n_torus;
    torus_->normal_at_point(&n_torus, p, uv);
    item->normals[torus_side_] = n_torus;
    MarchPoint *last = nullptr;
    const SurfaceDef *a = torus_side_ == 0 ? static_cast<const SurfaceDef *>(torus_) : cone_;
    const SurfaceDef *b = torus_side_ == 0 ? static_cast<const SurfaceDef *>(cone_) : torus_;
    for (int i = 0; i < found.count; ++i) {
      MarchPoint *branch = singular_point_branch(found, i, a, b, torus_side_, uv);
      item->add_branch(branch, last);
      last = branch;
    }
    item->kind = MARCH_POINT_JUNCTION;
    return item;
  }

 private:
  const ConeDef *cone_;
  const TorusDef *torus_;
  int torus_side_;
  bool apex_branches_;
};

// The poles of a spindle torus (its tube reaching past the axis, with a spine) that lie on the cone
// away from its apex, each with the tube angle of the marched torus's edge that collapses there.
struct Pole {
  Point3 at;
  double u;
};
std::vector<Pole> poles_on_cone(const ConeDef *cone, const TorusDef *torus) {
  std::vector<Pole> out;
  if (torus->is_ring()) return out;
  Interval u_range;
  torus->u_range(&u_range, nullptr);
  Point3 apex;
  const bool has_apex = !cone->is_cylinder();
  if (has_apex) cone->apex(&apex);
  for (const double u : {u_range.low, u_range.high}) {
    const Param2 uv(u, 0.0);
    Point3 at;
    torus->evaluate(&uv, &at, nullptr, nullptr);
    if (!cone->contains_point(&at, g_resolution, nullptr, nullptr)) continue;
    if (has_apex && point3_distance(at, apex) < g_resolution) continue;
    out.push_back({at, u});
  }
  return out;
}

// The loops a cone passing just beside a spindle torus's pole cuts round it. A cone whose apex lies
// that near the pole has no tangent plane to tell.
struct PoleLoop {
  Point3 pole;
  NearPoleLoop loop;
};
std::vector<PoleLoop> loops_round_poles(const ConeDef *cone, const TorusDef *torus) {
  std::vector<PoleLoop> out;
  if (torus->is_ring()) return out;
  const double reach = NEAR_SINGULAR_REACH * std::fabs(torus->minor_radius);
  Interval u_range;
  torus->u_range(&u_range, nullptr);
  for (const double u : {u_range.low, u_range.high}) {
    const Param2 uv(u, 0.0);
    Point3 pole, apex;
    torus->evaluate(&uv, &pole, nullptr, nullptr);
    if (!cone->is_cylinder() && point3_distance(*cone->apex(&apex), pole) <= reach) continue;
    const NearPoleLoop loop = near_pole_loop(torus, pole, u, cone, reach);
    if (loop.expected) out.push_back({pole, loop});
  }
  return out;
}

// The start points of a circular cone: where the tube can touch the cone about the spine points
// at which the spine runs across the cone's normal, and where the cone's axis meets the torus.
void seed_circular(const ConeDef *cone, const TorusDef *torus, int swapped, SurfaceMarcher *marcher) {
  const int one_sided = swapped ? SSI_START_ON_A : SSI_START_ON_B;
  const UnitVector3 &a = cone->base.normal;
  const double s = cone->sin_half_angle, c = cone->cos_half_angle, r = vec3_length(cone->base.major_axis);
  const double rho = torus->minor_radius;
  const bool cylinder = cone->is_cylinder() != 0;
  std::vector<Point3> spine;
  for (const bool other : {false, true}) {
    const RationalPolyCurve half = ssi_torus_spine_half(torus, other);
    std::vector<Point3> found = ssi_cone_torus_spine_points(half, -1.0, 1.0, cone);
    if (!found.empty() && point3_distance(found.back(), half.evaluate(1.0)) < g_resolution) found.pop_back();
    spine.insert(spine.end(), found.begin(), found.end());
  }
  if (FILE *out = trace_file()) std::fprintf(out, "cone-torus: %d spine points\n", static_cast<int>(spine.size()));
  for (const Point3 &k : spine) {
    Vector3 radial, spine_tangent, cross;
    point3_diff(radial, k, torus->centre);
    UnitVector3 tangent;
    vec3_normalise(tangent, vec3_cross(spine_tangent, torus->axis, radial));
    const Point3 on_axis = foot_on_line(k, cone->base.centre, a);
    UnitVector3 n;
    point3_diff(radial, k, on_axis);
    if (vec3_length(radial) >= g_resolution) {
      vec3_normalise(n, radial);
    } else if (vec3_length(vec3_cross(cross, tangent, a)) >= g_direction_tolerance) {
      vec3_normalise(n, cross);
    } else {
      vec3_normalise(n, vec3_cross(cross, torus_across_axis(tangent), tangent));
    }
    for (const double side : {1.0, -1.0}) {
      Vector3 nn, p, part;
      vec3_scale(nn, side, n);
      Point3 q;
      if (cylinder) {
        p = nn;
        point3_add_vec(q, on_axis, vec3_scale(part, r, nn));
      } else {
        vec3_sub(p, vec3_scale(part, s, a), vec3_scale(cross, c, nn));
        if (std::fabs(vec3_dot(p, tangent)) > g_direction_tolerance) continue;
        Point3 base_point;
        Vector3 generator;
        point3_add_vec(base_point, cone->base.centre, vec3_scale(part, r, nn));
        vec3_add(generator, vec3_scale(part, c, a), vec3_scale(cross, s, nn));
        q = foot_on_line(k, base_point, generator);
        if (!cone->contains_point(&q, g_resolution, nullptr, nullptr)) continue;
      }
      for (const double along : {rho, -rho}) {
        Point3 candidate;
        point3_add_vec(candidate, k, vec3_scale(part, along, p));
        int kind = point3_distance(candidate, q) < g_resolution ? SSI_START_ON_BOTH : one_sided;
        if (!torus->is_ring() && (on_torus_axis(torus, candidate) ||
                                  !torus->contains_point(&candidate, g_resolution, nullptr, nullptr))) {
          kind = SSI_START_INVALID;
        }
        add_start(marcher, candidate, kind);
      }
    }
  }
  const Vector3 direction = a;
  const UnitVector3 unit(direction);
  LineDef axis_line(&cone->base.centre, &unit, 1.0);
  CurveBounds whole(nullptr, 0.0, nullptr, 0.0);
  IntersectionPoint *hits = g_csi_intersect(&axis_line, torus, &whole, nullptr);
  // The apex itself, where the cone has no normal, is no start.
  Point3 apex;
  if (!cylinder) cone->apex(&apex);
  for (const IntersectionPoint *h = hits; h != nullptr; h = h->next) {
    if (on_torus_axis(torus, h->position) || (!cylinder && point3_distance(h->position, apex) < g_resolution)) continue;
    add_start(marcher, h->position, one_sided);
  }
  lib_free_intersection_points(hits);
}

// The start points of an elliptic cone: where the torus's outline seen from the apex (along the
// axis for a cylinder) crosses the cone, and where the generators at the ends of the major axis
// meet the torus; one start where several fall together.
void seed_elliptic(const ConeDef *cone, const TorusDef *torus, int swapped, SurfaceMarcher *marcher) {
  const UnitVector3 &a = cone->base.normal;
  const double s = cone->sin_half_angle, c = cone->cos_half_angle, r = vec3_length(cone->base.major_axis);
  std::vector<Point3> starts;
  const auto take = [&](const IntersectionPoint *hits) {
    for (const IntersectionPoint *h = hits; h != nullptr; h = h->next) {
      bool near = false;
      for (const Point3 &q : starts) near = near || point3_distance(q, h->position) < g_resolution;
      if (!near) starts.push_back(h->position);
    }
  };
  SsiRecordList outline(plane_section_by(torus, &a, cone->is_cylinder() ? 0.0 : -s / (r * c), &cone->base.centre,
                                         nullptr, nullptr));
  for (const SurfaceIntersection *o = outline.head; o != nullptr; o = o->next) {
    if (o->curve == nullptr) continue;
    CurveBounds bounds(o->curve, o->start != nullptr ? &o->start->position : nullptr,
                       o->end != nullptr ? &o->end->position : nullptr);
    IntersectionPoint *hits = g_csi_intersect(o->curve, cone, &bounds, nullptr);
    take(hits);
    lib_free_intersection_points(hits);
  }
  UnitVector3 m;
  vec3_normalise(m, cone->base.major_axis);
  for (const double side : {1.0, -1.0}) {
    Vector3 direction, part;
    vec3_add(direction, vec3_scale(part, side * s, m), vec3_scale(direction, c, a));
    const UnitVector3 unit(direction);
    Point3 root;
    point3_add_vec(root, cone->base.centre, vec3_scale(part, side * r, m));
    const LineDef generator(&root, &unit, 1.0);
    Point3 apex;
    IntersectionPoint *hits = nullptr;
    if (cone->is_cylinder()) {
      CurveBounds whole(nullptr, 0.0, nullptr, 0.0);
      hits = g_csi_intersect(&generator, torus, &whole, nullptr);
    } else {
      cone->apex(&apex);
      const double at_apex = -r / s;
      CurveBounds half = s > 0.0 ? CurveBounds(&apex, at_apex, nullptr, 0.0) : CurveBounds(nullptr, 0.0, &apex, at_apex);
      hits = g_csi_intersect(&generator, torus, &half, nullptr);
    }
    take(hits);
    lib_free_intersection_points(hits);
  }
  if (FILE *out = trace_file()) std::fprintf(out, "cone-torus: %d starts on the elliptic cone\n", static_cast<int>(starts.size()));
  for (const Point3 &p : starts) add_start(marcher, p, swapped ? SSI_START_ON_A : SSI_START_ON_B);
}

}  // namespace

SurfaceIntersection *ssi_cone_torus(const ConeDef *cone, const TorusDef *torus, int swapped, const Box3 *box) {
  SurfaceIntersection *result = nullptr;
  if (ssi_cone_torus_coaxial(cone, torus, swapped, box, &result)) return ssi_trim_results(result, box);
  if (lies_in_tube(cone, torus)) {
    if (torus->major_radius >= g_resolution) return ssi_trim_results(cylinder_in_tube(cone, torus, swapped), box);
    // Without a spine the torus is the sphere of its tube, and the cylinder through its centre
    // touches it along a great circle.
    const SphereDef ball(&torus->centre, torus->minor_radius);
    return ssi_cone_sphere(cone, &ball, swapped, box);
  }
  const SurfaceDef *a = swapped ? static_cast<const SurfaceDef *>(torus) : cone;
  const SurfaceDef *b = swapped ? static_cast<const SurfaceDef *>(cone) : torus;
  // The torus side is marched, the cone only read.
  const bool apex_on = apex_on_torus(cone, torus), isolated = apex_on && apex_isolated(cone, torus);
  SsiRecordList touches;
  // The singular points whose branches the sections decided, checked once traced.
  std::vector<SingularPointFound> probed;
  if (apex_on && !isolated) {
    Point3 apex;
    cone->apex(&apex);
    std::unique_ptr<SurfaceDef> local(ssi_torus_local_surface(torus, apex));
    if (local != nullptr && local->kind() == SURF_PLANE)
      probed.push_back({apex, singular_point_branches(cone, nullptr, apex, torus, branch_step(torus))});
  }
  const std::vector<PoleLoop> loops = loops_round_poles(cone, torus);
  // One march from every start; with loop_starts also from a point of each loop round a pole. The
  // box edges often meet such a loop already, and a start beside their crossings then confuses the
  // marcher, so those starts are added only where a march without them missed a loop.
  const auto march = [&](bool loop_starts) {
    std::unique_ptr<SurfacePairMarchProblem> problem(new ConeTorusMarchProblem(cone, torus, swapped, apex_on && !isolated));
    SurfaceMarcher *marcher = new SurfaceMarcher(problem.get());
    if (apex_on && !isolated) {
      Point3 apex;
      add_start(marcher, *cone->apex(&apex), SSI_START_CROSSING);
    }
    for (const Pole &pole : poles_on_cone(cone, torus)) {
      const SingularPointBranches found = torus_pole_starts(marcher, torus, swapped ? 0 : 1, cone, pole.at, pole.u);
      if (loop_starts) continue;
      probed.push_back({pole.at, found});
      if (found.count > 0) continue;
      trace_line("the cone touches the torus at a pole alone");
      UnitVector3 n;
      cone->normal_at_point(&n, &pole.at, nullptr);
      const std::unique_ptr<SurfaceDef> local(ssi_torus_local_surface(torus, pole.at));
      touches.push_front(isolated_touch(cone, torus, swapped, pole.at, found.along_smooth(n),
                                        local_surface_direction(local.get(), pole.at)));
    }
    if (cone->base.ratio == 1.0) {
      seed_circular(cone, torus, swapped, marcher);
    } else {
      seed_elliptic(cone, torus, swapped, marcher);
    }
    if (!apex_on && !cone->is_cylinder()) {
      Point3 apex;
      cone->apex(&apex);
      for (const Point3 &tip : near_singular_point_starts(cone, apex, torus, torus, NEAR_SINGULAR_REACH * std::fabs(torus->minor_radius)))
        add_start(marcher, tip, SSI_START_CROSSING);
    }
    for (const PoleLoop &loop : loops) {
      if (loop_starts && loop.loop.started) add_start(marcher, loop.loop.start, SSI_START_CROSSING);
    }
    return marcher_run(problem.get(), box);
  };
  const auto loops_held = [&](const SurfaceIntersection *list) {
    for (const PoleLoop &loop : loops) {
      if (!near_pole_loop_traced(list, loop.loop, loop.pole)) return false;
    }
    return true;
  };
  SsiRecordList traced(march(false));
  if (!loops_held(traced.head)) {
    trace_line("a loop round a pole was missed: marched again from a point of it");
    lib_free_surface_intersections(&traced.head);
    traced.head = march(true);
    if (!loops_held(traced.head)) raise_error(MSG_OPERATION_FAILED);
  }
  for (const SingularPointFound &point : probed) singular_branches_traced(traced.head, point);
  result = traced.release();
  // Chains traced from one-sided seeds run whichever way they were walked.
  for (SurfaceIntersection *r = result; r != nullptr; r = r->next) ssi_orient_along_normals(r, a, b);
  if (isolated) touches.push_front(isolated_apex(cone, torus, swapped));
  trace_lists(result, touches.head);
  touches.append(result);
  result = touches.release();
  return ssi_trim_results(result, box);
}
