#include "surfint/torus_pairs/torus_perpendicular_contact.h"

#include <cmath>
#include <vector>

#include "geometry/surfaces/plane_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/point_lists/closed_form_curve_fit.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/records/ssi_record_reverse.h"
#include "surfint/torus_pairs/torus_pair_circles.h"

namespace {

// Cells of the scan for where the curves have points, and the bisection that refines its ends.
constexpr int SCAN_CELLS = 2048;
constexpr int BISECTION_STEPS = 100;
// Step of the central differences that give the curves' derivatives.
constexpr double DIFFERENCE_STEP = 1e-6;
constexpr int FIT_SAMPLES = 32;

// The frame about T2's centre: x with C2 = C1 + R1 x (so a spindle's tube circle lies about +x),
// y = N1 and z = x cross y, T2's axis. T1's tube circle at C2 is the circle of radius r1 in the
// xy plane, and T2's tube touches it from outside (side +1, R2 = r1 + r2) or inside (side -1,
// R2 = r1 - r2). A point of T2 whose tube angle from that circle is 2 phi lies at the distance
// rho = r1 + 2 side r2 sin^2 phi from T2's axis and the height r2 sin 2 phi along it. With y^2 =
// rho^2 - x^2 T1's equation becomes linear in x once its square root is removed: the point lies on
// T1 exactly where x = X(phi) below and k(phi) > 0 (which keeps the root positive). Both have
// the factor sin^2 phi of the circle taken out, so they hold across it too.
struct Contact {
  Point3 c2;
  UnitVector3 x, y, z;
  double big_r1, r1, r2, side;

  double rho(double phi) const {
    const double s = std::sin(phi);
    return r1 + 2.0 * side * r2 * s * s;
  }
  double k(double phi) const {
    const double c = std::cos(phi);
    return (2.0 * r2 * r2 * c * c + side * r2 * (rho(phi) + r1)) / big_r1;
  }
  double along_x(double phi) const {
    const double c = std::cos(phi), s = std::sin(phi), kk = k(phi);
    return 2.0 * r2 * r2 * c * c / kk - 0.5 * s * s * kk - big_r1;
  }
  // Positive where the curves have two points at phi, one either side of y = 0.
  double room(double phi) const {
    const double p = rho(phi);
    if (!(p > 0.0 && k(phi) > 0.0)) return -1.0;
    return p - std::fabs(along_x(phi));
  }
  Point3 point(double phi, double y_sign) const {
    const double p = rho(phi), ax = along_x(phi);
    const double ay = std::copysign(std::sqrt(std::fmax(p * p - ax * ax, 0.0)), y_sign);
    const double az = r2 * std::sin(2.0 * phi);
    Point3 out = c2;
    Vector3 v;
    point3_add_vec_in_place(out, vec3_scale(v, ax, x));
    point3_add_vec_in_place(out, vec3_scale(v, ay, y));
    point3_add_vec_in_place(out, vec3_scale(v, az, z));
    return out;
  }
  // The end of the points' range between a point with room (inside) and one without (outside).
  double boundary(double inside, double outside) const {
    for (int i = 0; i < BISECTION_STEPS; ++i) {
      const double mid = 0.5 * (inside + outside);
      if (mid == inside || mid == outside) break;
      (room(mid) > 0.0 ? inside : outside) = mid;
    }
    return 0.5 * (inside + outside);
  }
};

// A closed-form curve of parameter s from a point function, its derivative by central differences.
template <class PointFn>
ClosedFormCurve differenced(PointFn at) {
  return [at](double s, Point3 *p, Vector3 *d) {
    const double h = DIFFERENCE_STEP;
    *p = at(s);
    const Point3 up = at(s + h), down = at(s - h);
    point3_diff(*d, up, down);
    vec3_scale_in_place(*d, 1.0 / (2.0 * h));
  };
}

int inside_code(bool inside, const TorusDef *other) {
  return inside == (other->minor_radius < 0.0) ? REL_IN_FRONT : REL_BEHIND;
}

}  // namespace

int ssi_torus_perpendicular_contact(const TorusDef *t1, const TorusDef *t2, bool exchanged, SurfaceIntersection **out) {
  const double r1 = std::fabs(t1->minor_radius), r2 = std::fabs(t2->minor_radius);
  const double big_r1 = t1->major_radius, big_r2 = t2->major_radius;
  double side;
  if (std::fabs(big_r2 - r1 - r2) < g_resolution) {
    side = 1.0;
  } else if (std::fabs(big_r2 - r1 + r2) < g_resolution) {
    side = -1.0;
  } else {
    return 0;
  }
  Contact f;
  f.c2 = t2->centre;
  Vector3 d;
  point3_diff(d, t2->centre, t1->centre);
  vec3_normalise(f.x, vec3_scale_in_place(d, 1.0 / big_r1));
  f.y = t1->axis;
  vec3_normalise(f.z, vec3_cross(d, f.x, f.y));
  f.big_r1 = big_r1;
  f.r1 = r1;
  f.r2 = r2;
  f.side = side;
  const TorusDef *a = exchanged ? t2 : t1, *b = exchanged ? t1 : t2;

  // The scan window: a whole period of phi starting where there are no points when T2's tube
  // stays off its axis, else the range between T2's apexes. A curve reaches such an apex only
  // when T1 passes through it, which is when r2 = R1 + r1, a closed form.
  double low, high, circle_phi = 0.0;
  const double least_rho = side > 0.0 ? r1 : r1 - 2.0 * r2;
  if (least_rho > g_resolution) {
    low = NAN;
    for (int i = 0; i < SCAN_CELLS; ++i) {
      const double phi = -M_PI_2 + M_PI * i / SCAN_CELLS;
      if (f.room(phi) <= 0.0) {
        low = phi;
        break;
      }
    }
    high = low + M_PI;
    if (low > 0.0) circle_phi = M_PI;
  } else {
    high = std::asin(std::fmin(std::sqrt(r1 / (2.0 * r2)), 1.0));
    low = -high;
  }
  // Every pair taken here has its curves cross the tube circle (where the touching reverses) and
  // no other curve: the closed forms take the pairs where the reversal points leave the circle.
  if (f.room(0.0) <= 0.0) raise_error(MSG_OPERATION_FAILED);
  const Point3 g_at = f.point(circle_phi, 1.0), h_at = f.point(circle_phi, -1.0);
  const HeldEndPoint g(&g_at), h(&h_at);
  SsiRecordList result;
  auto add_branch = [&](const ClosedFormCurve &form, double from, double to, IntersectionEndPoint *start,
                        IntersectionEndPoint *end) {
    auto *record = new SurfaceIntersection(ssi_fit_closed_form(form, from, to, FIT_SAMPLES, a, b), nullptr, start, end);
    result.push_front(record);
    ssi_orient_along_normals(record, a, b);
  };

  if (std::isnan(low)) {
    // Points at every phi: one closed curve on each side of y = 0, through G and through H, each
    // as two halves that meet again half a period on.
    for (const double sign : {1.0, -1.0}) {
      const ClosedFormCurve form = differenced([&f, sign](double phi) { return f.point(phi, sign); });
      const Point3 across_at = f.point(M_PI_2, sign);
      const HeldEndPoint across(&across_at);
      IntersectionEndPoint *on_circle = sign > 0.0 ? g.point : h.point;
      add_branch(form, 0.0, M_PI_2, on_circle, across.point);
      add_branch(form, M_PI_2, M_PI, across.point, on_circle);
    }
  } else {
    // One range of phi with points, about the circle's: it holds one closed curve, its two sides
    // joined where y = 0 at the ends. Over psi, phi = middle - half cos psi runs out and back with
    // y of the sign of sin psi, which stays smooth through those ends.
    std::vector<double> ends;
    bool was_in = false;
    double last = low;
    for (int i = 1; i <= SCAN_CELLS; ++i) {
      const double phi = low + (high - low) * i / SCAN_CELLS;
      const bool in = i < SCAN_CELLS && f.room(phi) > 0.0;
      if (in != was_in) ends.push_back(in ? f.boundary(phi, last) : f.boundary(last, phi));
      was_in = in;
      last = phi;
    }
    if (ends.size() != 2 || !(ends[0] < circle_phi && circle_phi < ends[1])) raise_error(MSG_OPERATION_FAILED);
    const double middle = 0.5 * (ends[0] + ends[1]), half = 0.5 * (ends[1] - ends[0]);
    const ClosedFormCurve form = differenced(
        [&f, middle, half](double psi) { return f.point(middle - half * std::cos(psi), std::sin(psi)); });
    // The curve crosses the tube circle at G (y > 0) and H: two curves between them.
    const double at_g = std::acos((middle - circle_phi) / half);
    add_branch(form, at_g, 2.0 * M_PI - at_g, g.point, h.point);
    add_branch(form, 2.0 * M_PI - at_g, 2.0 * M_PI + at_g, h.point, g.point);
  }

  // The tube circle, at angle w from x towards y: G at alpha, H at -alpha, and a spindle's apexes
  // at +-beta bound the part on T1.
  const double alpha = std::acos(std::fmax(-1.0, std::fmin(1.0, f.along_x(0.0) / r1)));
  struct Arc {
    double from, to;
    IntersectionEndPoint *start, *end;
  };
  std::vector<Arc> arcs;
  const bool has_apexes = r1 + g_resolution > big_r1;
  const double beta = has_apexes ? std::acos(std::fmax(-1.0, std::fmin(1.0, -big_r1 / r1))) : M_PI;
  const double apex_h = t1->apex_height();
  Point3 top = t1->centre, bottom = t1->centre;
  {
    Vector3 v;
    point3_add_vec_in_place(top, vec3_scale(v, apex_h, t1->axis));
    point3_add_vec_in_place(bottom, vec3_scale(v, -apex_h, t1->axis));
  }
  const HeldEndPoint apex_up(has_apexes ? &top : nullptr), apex_down(has_apexes ? &bottom : nullptr);
  if (has_apexes) {
    arcs = {{-beta, -alpha, apex_down.point, h.point}, {-alpha, alpha, h.point, g.point},
            {alpha, beta, g.point, apex_up.point}};
  } else {
    arcs = {{alpha, 2.0 * M_PI - alpha, g.point, h.point}, {-alpha, alpha, h.point, g.point}};
  }
  const Vector3 normal = f.z;
  for (const Arc &arc : arcs) {
    Vector3 major;
    auto *record = new SurfaceIntersection(torus_pair_circle(f.c2, f.z, vec3_scale(major, r1, f.x)), nullptr,
                                           arc.start, arc.end);
    result.push_front(record);
    // Across the circle (along z) T1 curves by -cos w / g1 towards its outward normal, T2 by
    // -side / r2; where T1 curves more it dips below T2 into T1's own tube.
    const double w = 0.5 * (arc.from + arc.to);
    const double dip = -std::cos(w) / (big_r1 + r1 * std::cos(w)) - side / r2;
    const bool t2_inside = dip > 0.0, t1_inside = (dip > 0.0) == (side > 0.0);
    Point3 mid = f.c2;
    Vector3 v;
    point3_add_vec_in_place(mid, vec3_scale(v, r1 * std::cos(w), f.x));
    point3_add_vec_in_place(mid, vec3_scale(v, r1 * std::sin(w), f.y));
    UnitVector3 n1, n2;
    t1->normal_at_point(&n1, &mid, nullptr);
    t2->normal_at_point(&n2, &mid, nullptr);
    record->kind = vec3_dot(n1, n2) > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
    const int code1 = inside_code(t1_inside, t2), code2 = inside_code(t2_inside, t1);
    ssi_set_relation_codes(record, exchanged ? code2 : code1, exchanged ? code1 : code2);
    record->contact_surface = new PlaneDef(&f.c2, &normal);
    record->contact_codes[0] = a->minor_radius < 0.0 ? 1 : 2;
    record->contact_codes[1] = b->minor_radius < 0.0 ? 1 : 2;
  }
  *out = result.release();
  return 1;
}
