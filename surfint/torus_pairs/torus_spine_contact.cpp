#include "surfint/torus_pairs/torus_spine_contact.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/surfaces/plane_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/point_lists/closed_form_curve_fit.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/marching/march_problem.h"
#include "surfint/point_lists/point_relax.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/records/ssi_record_reverse.h"
#include "surfint/marching/surface_marcher.h"
#include "surfint/torus_pairs/torus_pair_circles.h"

namespace {

constexpr int BISECTION_STEPS = 200;
constexpr double DIFFERENCE_STEP = 1e-6;
constexpr int SAMPLES = 16;

// Where in [lo, hi] the condition, negative at lo and not at hi, changes sign: bisected to the last
// bit of the bracket, or for at most BISECTION_STEPS halvings.
template <class Condition>
double bisect_sign_change(double lo, double hi, Condition condition) {
  for (int i = 0; i < BISECTION_STEPS; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (mid == lo || mid == hi) break;
    (condition(mid) < 0.0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// A point lies on both tubes (of one radius r, parallel axes, centres at one height) where its
// distances gA, gB from the axes satisfy |gA - Ra| = |gB - Rb|, at the height z with
// (gA - Ra)^2 + z^2 = r^2. Coordinates: xi along u (from A's axis towards B's, which is at xi = q),
// eta along e, z along the axis n, about A's centre.
struct Frame {
  Point3 centre;
  UnitVector3 u, e, n;
  double q, r;
  Point3 at(double xi, double eta, double z) const {
    Vector3 v, w, t;
    vec3_add(v, vec3_scale(w, xi, u), vec3_scale(t, eta, e));
    vec3_add(v, v, vec3_scale(w, z, n));
    Point3 p;
    return point3_add_vec(p, centre, v);
  }
};

// Spines touching from outside: gA - gB = Ra - Rb is a hyperbola with the axes as foci, whose
// branch through the touching point X is xi(eta) = q/2 + k sqrt(1 + m eta^2). Along it the offset
// |gA - Ra| grows from X, so in the plane (eta, z) about X the curve is met once by every ray: in
// the direction s cos(phi) e + sin(phi) n it lies where A's tube condition holds, found by
// bisection; phi over [-pi/2, pi/2] runs from X - r n to X + r n on the side s.
struct Hyperbola {
  Frame f;
  double k, m, big_r, side;
  Point3 point(double rho, double phi) const {
    const double eta = side * rho * std::cos(phi), z = rho * std::sin(phi);
    return f.at(0.5 * f.q + k * std::sqrt(1.0 + m * eta * eta), eta, z);
  }
  // A's tube condition, negative inside the tube.
  double tube(const Point3 &p) const {
    Vector3 v, along;
    point3_diff(v, p, f.centre);
    const double z = vec3_dot(v, f.n);
    vec3_sub(v, v, vec3_scale(along, z, f.n));
    const double g = vec3_length(v) - big_r;
    return g * g + z * z - f.r * f.r;
  }
  double distance_at(double phi) const {
    double hi = f.r;
    while (tube(point(hi, phi)) < 0.0) hi *= 2.0;
    return bisect_sign_change(0.0, hi, [&](double rho) { return tube(point(rho, phi)); });
  }
  // The derivative from the tube condition F(rho, phi) = 0: rho' = -F_phi / F_rho, by differences.
  void at(double phi, Point3 *p, Vector3 *d) const {
    const double rho = distance_at(phi), h = DIFFERENCE_STEP, r = f.r;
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

// Spines touching from inside: gA + gB = Ra + Rb is an ellipse with the axes as foci, half axes
// (Ra + Rb) / 2 and sqrt(Ra Rb), through X at its angle 0: xi = q/2 + s a cos(t), eta = b sin(t),
// with s = 1 when X lies beyond B's axis. There |gA - Ra| = w(t) = q (1 - cos t) / 2, so the curve
// lies where z^2 + w(t)^2 = r^2: above and below the whole ellipse when q < r (two loops touching
// the contact circle at X + r n and X - r n), else over the arc where w <= r, one closed curve.
struct Ellipse {
  Frame f;
  double a, b, s;
  double slack;  // r - q, or 0 where the loops are taken to meet
  double offset(double t) const { return 0.5 * f.q * (1.0 - std::cos(t)); }
  Point3 point(double t, double z) const { return f.at(0.5 * f.q + s * a * std::cos(t), b * std::sin(t), z); }
  // The loop over the whole ellipse on the side sign of z.
  Point3 loop(double t, double sign) const {
    const double w = offset(t);
    // (r - w)(r + w), with r - w summed so that it vanishes cleanly where a loop reaches z = 0.
    const double below = slack + 0.5 * f.q * (1.0 + std::cos(t));
    return point(t, sign * std::sqrt(std::fmax(below, 0.0) * (f.r + w)));
  }
  // The closed curve in polar form about X in the plane (t L, z), L = r / t0 with w(t0) = r: the
  // direction (side sin(alpha), cos(alpha)) meets it once, since z^2 + w^2 grows along it up to
  // t = pi; alpha over [0, pi] runs from X + r n to X - r n on the side.
  Point3 closed(double alpha, double side) const {
    const double t0 = std::acos(1.0 - 2.0 * f.r / f.q), scale = f.r / t0;
    const double c = std::cos(alpha), sn = std::sin(alpha);
    const auto condition = [&](double rho) {
      const double z = rho * c, w = offset(rho * sn / scale);
      return z * z + w * w - f.r * f.r;
    };
    double hi = M_PI * scale / std::fmax(sn, 1e-300);
    if (std::fabs(c) * hi > f.r) hi = f.r / std::fabs(c);
    const double rho = bisect_sign_change(0.0, hi, condition);
    return point(side * rho * sn / scale, rho * c);
  }
};

// The derivative of a curve known by its points over [low, high], by central differences, one-sided
// at the ends (where the curve may end at a singular point).
ClosedFormCurve by_differences(std::function<Point3(double)> curve, double low, double high) {
  return [curve, low, high](double t, Point3 *p, Vector3 *d) {
    const double h = DIFFERENCE_STEP * (high - low);
    const double t0 = std::fmax(t - h, low), t1 = std::fmin(t + h, high);
    *p = curve(t);
    Vector3 v;
    vec3_scale(*d, 1.0 / (t1 - t0), point3_diff(v, curve(t1), curve(t0)));
  };
}


// Positive in front of the torus: the distance from its spine less the tube's radius, signed by
// its sense.
double torus_signed(const TorusDef *t, const Point3 &p, Point3 *on_torus) {
  Vector3 v, along, radial;
  point3_diff(v, p, t->centre);
  vec3_sub(radial, v, vec3_scale(along, vec3_dot(v, t->axis), t->axis));
  UnitVector3 out;
  vec3_normalise(out, radial);
  const Point3 spine = point3_offset(t->centre, t->major_radius, out);
  Vector3 d;
  point3_diff(d, p, spine);
  const double r = std::fabs(t->minor_radius), gap = vec3_length(d) - r;
  if (on_torus != nullptr) *on_torus = point3_offset(spine, r / vec3_length(d), d);
  return t->minor_radius < 0.0 ? -gap : gap;
}

// Beside the contact circle both tubes bend apart: the code of s's side at p is where a point of
// s a step across the circle (along tangent x n_s) lies against the other torus.
int contact_code(const TorusDef *s, const TorusDef *other, const Point3 &p, const Vector3 &across, double step) {
  Point3 on_s;
  torus_signed(s, point3_offset(p, step, across), &on_s);
  return torus_signed(other, on_s, nullptr) > 0.0 ? REL_IN_FRONT : REL_BEHIND;
}

// A fraction of the tube's radius: how far beside the circle its codes and the crossing curves'
// direction are read.
constexpr double BESIDE = 1e-3;

// False for a point of the contact circle on a spindle's inner part, nearer its centre than its
// apex height, where that torus has no surface; a lemon is that inner part alone.
bool on_both_tori(const TorusDef *a, const TorusDef *b, const Point3 &p) {
  for (const TorusDef *t : {a, b}) {
    if (t->major_radius < std::fabs(t->minor_radius) &&
        (point3_distance(p, t->centre) < t->apex_height()) == (t->major_radius > 0.0)) {
      return false;
    }
  }
  return true;
}

// The distance of p from t's axis.
double axis_distance(const TorusDef *t, const Point3 &p) {
  Vector3 v, c;
  point3_diff(v, p, t->centre);
  return vec3_length(vec3_cross(c, v, t->axis));
}

// Whether p lies on both tori's axes, where neither has a normal.
bool shared_apex(const TorusDef *a, const TorusDef *b, const Point3 &p) {
  return axis_distance(a, p) < g_resolution && axis_distance(b, p) < g_resolution;
}

// The arcs of the contact circle about x in the plane across normal (major: its radius vector to
// its parameter 0) between its split points, leaving out those not on both tori. Both tubes bend
// apart beside it; each arc's codes are read a step across it.
void contact_arcs(const TorusDef *a, const TorusDef *b, const Point3 &x, const UnitVector3 &normal,
                  const Vector3 &major, std::vector<IntersectionEndPoint *> splits, SsiRecordList &result) {
  const std::unique_ptr<EllipseDef> circle(torus_pair_circle(x, normal, major));
  std::vector<std::pair<double, IntersectionEndPoint *>> around;
  for (IntersectionEndPoint *p : splits) around.emplace_back(circle->param_of_point(&p->position, nullptr), p);
  std::sort(around.begin(), around.end(),
            [](const auto &l, const auto &r) { return l.first < r.first; });
  const bool same_senses = (a->minor_radius < 0.0) == (b->minor_radius < 0.0);
  const Vector3 plane_normal = normal;
  const double step = BESIDE * vec3_length(major);
  for (size_t i = 0; i < around.size(); ++i) {
    const auto &from = around[i], &to = around[(i + 1) % around.size()];
    double end = to.first;
    if (end <= from.first) end += 2.0 * M_PI;
    Point3 middle;
    Vector3 tangent;
    circle->evaluate(0.5 * (from.first + end), &middle, &tangent, nullptr, 0, 0);
    if (!on_both_tori(a, b, middle)) continue;
    auto *record = new SurfaceIntersection(torus_pair_circle(x, normal, major), nullptr, from.second, to.second);
    result.push_front(record);
    const TorusDef *tori[2] = {a, b};
    int codes[2];
    for (int s = 0; s < 2; ++s) {
      UnitVector3 n;
      tori[s]->normal_at_point(&n, &middle, nullptr);
      Vector3 across;
      vec3_cross(across, n, tangent);
      vec3_scale_in_place(across, 1.0 / vec3_length(across));
      codes[s] = contact_code(tori[s], tori[1 - s], middle, across, step);
    }
    ssi_set_relation_codes(record, codes[0], codes[1]);
    record->kind = same_senses ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
    record->contact_surface = new PlaneDef(&x, &plane_normal);
    record->contact_codes[0] = a->minor_radius < 0.0 ? 1 : 2;
    record->contact_codes[1] = b->minor_radius < 0.0 ? 1 : 2;
  }
}

// A torus whose tube just reaches its axis, closing at its centre.
bool horn(const TorusDef *t) {
  return t->major_radius >= g_resolution && std::fabs(t->major_radius - std::fabs(t->minor_radius)) < g_resolution;
}

// The apexes of spindles that lie on the circle about x of radius r, apart from the points already
// splitting it: they split it too.
void apex_splits(const TorusDef *a, const TorusDef *b, const Point3 &x, double r,
                 std::vector<IntersectionEndPoint *> *splits, std::vector<std::unique_ptr<HeldEndPoint>> *held) {
  for (const TorusDef *t : {a, b}) {
    if (t->major_radius >= r || horn(t)) continue;
    for (const double sign : {1.0, -1.0}) {
      const Point3 apex = point3_offset(t->centre, sign * t->apex_height(), t->axis);
      if (std::fabs(point3_distance(apex, x) - r) >= g_resolution) continue;
      if (std::any_of(splits->begin(), splits->end(),
                      [&](const IntersectionEndPoint *p) { return point3_distance(p->position, apex) < g_resolution; })) {
        continue;
      }
      held->emplace_back(new HeldEndPoint(&apex));
      splits->push_back(held->back()->point);
    }
  }
}

// The apexes on the circle, and a horn's centre there, where its tube closes without a normal.
void apex_and_horn_splits(const TorusDef *a, const TorusDef *b, const Point3 &x, double r,
                          std::vector<IntersectionEndPoint *> *splits, std::vector<std::unique_ptr<HeldEndPoint>> *held) {
  apex_splits(a, b, x, r, splits, held);
  for (const TorusDef *t : {a, b}) {
    if (!horn(t) || std::fabs(point3_distance(t->centre, x) - r) >= g_resolution) continue;
    held->emplace_back(new HeldEndPoint(&t->centre));
    splits->push_back(held->back()->point);
  }
}

void crossing_arc(const ClosedFormCurve &form, double low, double high, const TorusDef *a, const TorusDef *b,
                  IntersectionEndPoint *from, IntersectionEndPoint *to, SsiRecordList &result) {
  SplineCurveDef *curve = ssi_fit_closed_form(form, low, high, SAMPLES, a, b);
  auto *record = new SurfaceIntersection(curve, nullptr, from, to);
  result.push_front(record);
  ssi_orient_along_normals(record, a, b);
}

// Ring tori, and spindles whose tube reaches past the axis; a horn, whose tube just reaches it, is
// neither.
bool ring_or_spindle(const TorusDef *t) {
  return t->major_radius >= g_resolution && std::fabs(t->major_radius - std::fabs(t->minor_radius)) >= g_resolution;
}

// The inner part of a spindle's tube: a negative major radius the tube reaches past.
bool lemon(const TorusDef *t) {
  return t->major_radius <= -g_resolution && std::fabs(t->minor_radius) + t->major_radius >= g_resolution;
}


// Equal tubes on ring tori in one plane with parallel axes whose spines are near touching: the
// points on both lie over gA + gB = Ra + Rb (an ellipse) and gA - gB = Ra - Rb (a hyperbola's
// branch), lifted to the height z with z^2 + W^2 = r^2, W = gA - Ra. Over each conic W is given by
// its parameter p: c cos(p) - (Ra - Rb) / 2 on the ellipse xi = c + a cos(p), eta = b sin(p), and
// c cosh(p) - (Ra + Rb) / 2 on the branch xi = c + h cosh(p), eta = b sinh(p), with c = q / 2.
struct Conic {
  Frame f;
  bool ellipse;
  double a, b, w_shift;  // a: the ellipse's half axis, or h; W = c cos(p) - w_shift or c cosh(p) - w_shift
  double c() const { return 0.5 * f.q; }
  double offset(double p) const { return c() * (ellipse ? std::cos(p) : std::cosh(p)) - w_shift; }
  Point3 point(double p, double z) const {
    return ellipse ? f.at(c() + a * std::cos(p), b * std::sin(p), z) : f.at(c() + a * std::cosh(p), b * std::sinh(p), z);
  }
  // The height of the lift on the side sign, where |W| <= r.
  double height(double p) const {
    const double w = offset(p);
    return std::sqrt(std::fmax(f.r * f.r - w * w, 0.0));
  }
};

// The parameters in (low, high) where the conic's W vanishes: above and below them (z = r, -r) the
// tubes touch, the spines crossing there in projection, and the lifts of both conics cross.
std::vector<double> zeros_between(const Conic &k, double low, double high) {
  std::vector<double> out;
  const double ratio = k.w_shift / k.c();
  if (k.ellipse ? std::fabs(ratio) > 1.0 : ratio < 1.0) return out;
  const double root = k.ellipse ? std::acos(ratio) : std::acosh(ratio);
  for (const double turn : {-2.0 * M_PI, 0.0, 2.0 * M_PI}) {
    if (!k.ellipse && turn != 0.0) continue;
    for (const double p : {turn - root, turn + root}) {
      if (p > low && p < high) out.push_back(p);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// One closed lift over the parameters [low, high] of a conic, where |W| = r at both ends (z = 0),
// in polar form about (centre, 0) in the plane (p L, z), L = its height over the farther end's
// distance: the direction (sin(alpha), cos(alpha)) meets it once for the near-touching tubes'
// shapes; alpha over [-pi/2, pi/2] is the upper half from the low end to the high end.
struct Lift {
  Conic conic;
  double low, high, centre;
  // The height is r where W vanishes in the lift, else at the centre, W's extremum: a lift kept
  // low by tubes that barely cross is not stretched flat, which would crowd its points.
  double scale() const {
    const double top = zeros_between(conic, low, high).empty() ? conic.height(centre) : conic.f.r;
    return top / std::fmax(centre - low, high - centre);
  }
  Point3 at(double alpha) const {
    const double r = conic.f.r, scale = this->scale();
    const double c = std::cos(alpha), sn = std::sin(alpha);
    double hi = INFINITY;
    if (std::fabs(c) > 0.0) hi = r / std::fabs(c);
    if (sn > 0.0) hi = std::fmin(hi, (high - centre) * scale / sn);
    if (sn < 0.0) hi = std::fmin(hi, (low - centre) * scale / sn);
    const auto condition = [&](double rho) {
      const double z = rho * c, w = conic.offset(centre + rho * sn / scale);
      return z * z + w * w - r * r;
    };
    const double rho = bisect_sign_change(0.0, hi, condition);
    return conic.point(centre + rho * sn / scale, rho * c);
  }
};

// End points made once per place: where two curves cross, four arcs share one.
struct SharedEnds {
  std::vector<std::unique_ptr<HeldEndPoint>> held;
  IntersectionEndPoint *at(const Point3 &p) {
    for (const auto &h : held) {
      if (point3_distance(h->point->position, p) < g_resolution) return h->point;
    }
    held.emplace_back(new HeldEndPoint(&p));
    return held.back()->point;
  }
};

// An isolated point p where the tori touch, along the axis n in both tangent planes: each torus's
// code is read a step along n from p.
SurfaceIntersection *touching_point(const TorusDef *a, const TorusDef *b, const Point3 &p, const UnitVector3 &n,
                                    double r) {
  UnitVector3 na, nb;
  a->normal_at_point(&na, &p, nullptr);
  b->normal_at_point(&nb, &p, nullptr);
  const double step = BESIDE * r;
  return ssi_touching_point_record(p, vec3_dot(na, nb) > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS,
                                   contact_code(a, b, p, n, step), contact_code(b, a, p, n, step));
}

// The curves of near-touching spines: every lift of the two conics, as arcs between its points at
// z = 0 and the touching points on it, or, where an ellipse's whole lift stays off z = 0, two loops
// split opposite each other and at the touching points.
void near_contact_curves(const TorusDef *ta, const TorusDef *tb, const Frame &f, SsiRecordList &result) {
  const double ra = ta->major_radius, rb = tb->major_radius, r = f.r, c = 0.5 * f.q;
  const double sum = ra + rb, difference = ra - rb;
  std::vector<Conic> conics;
  // A conic collapsed onto the line of the axes lifts onto the contact circle, answered apart.
  if (sum > f.q + g_resolution) {
    conics.push_back(Conic{f, true, 0.5 * sum, std::sqrt(0.25 * sum * sum - c * c), 0.5 * difference});
  }
  if (std::fabs(difference) < f.q - g_resolution) {
    conics.push_back(Conic{f, false, 0.5 * difference, std::sqrt(c * c - 0.25 * difference * difference), 0.5 * sum});
  }
  SharedEnds ends;
  // The arcs of a curve between consecutive knots of its parameter, the last back to the first.
  const auto arcs = [&](const std::function<Point3(double)> &curve, std::vector<double> knots, double period) {
    std::sort(knots.begin(), knots.end());
    for (size_t i = 0; i < knots.size(); ++i) {
      const double from = knots[i], to = i + 1 < knots.size() ? knots[i + 1] : knots[0] + period;
      crossing_arc(by_differences(curve, from, to), from, to, ta, tb, ends.at(curve(from)), ends.at(curve(to)),
                   result);
    }
  };
  const auto lift = [&](const Lift &l) {
    const double scale = l.scale();
    std::vector<double> knots = {-M_PI_2, M_PI_2};
    for (const double p : zeros_between(l.conic, l.low, l.high)) {
      const double top = std::atan2((p - l.centre) * scale, r);
      knots.push_back(top);
      knots.push_back(M_PI - top);
    }
    arcs([l](double alpha) { return l.at(alpha); }, knots, 2.0 * M_PI);
  };
  for (const Conic &k : conics) {
    // |W| <= r where the cosine (or cosh) lies in [lo, hi].
    const double lo = (k.w_shift - r) / c, hi = (k.w_shift + r) / c;
    if (k.ellipse) {
      if (hi < -1.0 || lo > 1.0) continue;
      if (lo <= -1.0 && hi >= 1.0) {
        // Two loops above and below the whole ellipse, each a graph over p.
        std::vector<double> knots = zeros_between(k, 0.0, 2.0 * M_PI);
        knots.push_back(0.0);
        knots.push_back(M_PI);
        for (const double sign : {1.0, -1.0}) {
          arcs([k, sign](double p) { return k.point(p, sign * k.height(p)); }, knots, 2.0 * M_PI);
        }
        continue;
      }
      const double p1 = std::acos(std::fmin(hi, 1.0)), p2 = std::acos(std::fmax(lo, -1.0));
      const double zero = std::acos(std::fmax(std::fmin(k.w_shift / c, 1.0), -1.0));
      if (hi >= 1.0) {
        lift(Lift{k, -p2, p2, 0.0});
      } else if (lo <= -1.0) {
        lift(Lift{k, p1, 2.0 * M_PI - p1, M_PI});
      } else {
        lift(Lift{k, p1, p2, zero});
        lift(Lift{k, -p2, -p1, -zero});
      }
    } else {
      // Where the lift shrinks to the branch's vertex the tubes touch there alone: two lemons
      // whose equators touch.
      const double vertex_gap = k.w_shift + r - c;
      if (vertex_gap <= -g_resolution) continue;
      if (vertex_gap < g_resolution) {
        result.push_front(touching_point(ta, tb, k.point(0.0, 0.0), f.n, r));
        continue;
      }
      const double p2 = std::acosh(hi);
      if (lo <= 1.0) {
        lift(Lift{k, -p2, p2, 0.0});
      } else {
        const double p1 = std::acosh(lo), zero = std::acosh(k.w_shift / c);
        lift(Lift{k, p1, p2, zero});
        lift(Lift{k, -p2, -p1, -zero});
      }
    }
  }
}

// How near to touching (a fraction of the tube's radius) the spines of equal tubes in one plane are
// answered through the conics: the marcher is not relied on so near.
constexpr double NEAR_CONTACT = 1e-2;

// With a lemon the signed spine points c + R m (m across the axis, along u) of both tori may meet
// at X with m pointing either way on either torus. The tubes then touch along the arcs of the tube
// circle about X that lie on both, and a lemon's equation has a conic collapsed onto the line of
// the axes there, while the other conic's lift (two lemons beside each other only) crosses
// elsewhere; near touching both conics' lifts are the answer.
int lemon_spine_contact(const TorusDef *a, const TorusDef *b, const Frame &f, bool horns, SurfaceIntersection **out) {
  const double ra = a->major_radius, rb = b->major_radius;
  double nearest = INFINITY, x_along = 0.0;
  for (const double sa : {1.0, -1.0}) {
    for (const double sb : {1.0, -1.0}) {
      const double gap = std::fabs(ra * sa - f.q - rb * sb);
      if (gap < nearest) nearest = gap, x_along = ra * sa;
    }
  }
  const bool touching = nearest < g_resolution;
  if (!touching && (horns || nearest >= NEAR_CONTACT * f.r)) return 0;
  SsiRecordList result;
  if (touching) {
    const Point3 x = point3_offset(f.centre, x_along, f.u);
    std::vector<IntersectionEndPoint *> splits;
    std::vector<std::unique_ptr<HeldEndPoint>> held;
    apex_and_horn_splits(a, b, x, f.r, &splits, &held);
    Vector3 major;
    contact_arcs(a, b, x, f.e, vec3_scale(major, f.r, f.u), splits, result);
  }
  near_contact_curves(a, b, f, result);
  *out = result.release();
  return 1;
}

// The point where the spines of tori with axes not parallel touch, across both axes from the
// centres along the common tangent j of the spines; false when they do not touch.
bool tilted_touching_point(const TorusDef *a, const TorusDef *b, const UnitVector3 &j, Point3 *x) {
  Vector3 c, across_a, across_b;
  vec3_scale(across_a, std::fabs(a->major_radius), vec3_cross(c, a->axis, j));
  vec3_scale(across_b, std::fabs(b->major_radius), vec3_cross(c, b->axis, j));
  for (const double sa : {1.0, -1.0}) {
    for (const double sb : {1.0, -1.0}) {
      const Point3 xa = point3_offset(a->centre, sa, across_a), xb = point3_offset(b->centre, sb, across_b);
      if (point3_distance(xa, xb) >= g_resolution) continue;
      point3_add_vec(*x, xa, vec3_scale(c, 0.5, point3_diff(c, xb, xa)));
      return true;
    }
  }
  return false;
}

// Two horns of one tube radius are one torus and its mirror image in the plane halfway between
// their centres. On touching spines their curves meet in degree eight: the contact circle, twice,
// and the mirror plane's section of either, which lies on both and crosses the circle at the two
// points where both bend alike. The section's curves, held exactly by relaxing the plane
// section's points onto the plane and the torus, are fitted anew as curves of the two tori,
// split there and at their own ends.
void mirror_section_curves(const TorusDef *a, const TorusDef *b, SharedEnds *ends, SsiRecordList &result) {
  Vector3 d;
  point3_diff(d, b->centre, a->centre);
  Point3 middle;
  point3_add_vec(middle, a->centre, vec3_scale(d, 0.5, d));
  UnitVector3 unit;
  vec3_normalise(unit, point3_diff(d, b->centre, a->centre));
  const Vector3 normal = unit;
  const PlaneDef mirror(&middle, &normal);
  SsiRecordList section(ssi_plane_torus(&mirror, a, 0, nullptr));
  for (SurfaceIntersection *r = section.head; r != nullptr; r = r->next) {
    // Where the mirror plane only touches the torus the two tori touch there too, a contact whose
    // codes are not worked out: not answered rather than left out.
    if (r->curve == nullptr) raise_error(MSG_OPERATION_FAILED);
    const CurveDef *curve = r->curve;
    Interval range;
    curve->param_range(&range, nullptr);
    const auto exact = [curve, &mirror, a](double t) {
      Point3 p;
      curve->point_at(&p, t, 0, 0);
      relax_point_two_surfaces(&p, g_fit_tolerance, &mirror, a, nullptr, nullptr);
      return p;
    };
    std::vector<double> knots = {range.low};
    for (const auto &held : ends->held) {
      double t;
      Point3 foot;
      curve->project_point(&held->point->position, &foot, nullptr, nullptr, nullptr, &t);
      if (point3_distance(foot, held->point->position) < g_fit_tolerance && t > range.low + DIFFERENCE_STEP &&
          t < range.high - DIFFERENCE_STEP) {
        knots.push_back(t);
      }
    }
    std::sort(knots.begin(), knots.end());
    // A closed curve split nowhere else is answered as two arcs.
    if (r->start == nullptr && knots.size() == 1) knots.push_back(range.mid());
    knots.push_back(range.high);
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
      const double from = knots[i], to = knots[i + 1];
      crossing_arc(by_differences(exact, from, to), from, to, a, b, ends->at(exact(from)), ends->at(exact(to)),
                   result);
    }
  }
}

// A lemon lies within the ball of the tube's radius about each of its spine points, and the solid
// tube of a ring, spindle or horn holds the ball about each of its own: with their spines touching
// at x a lemon meets such a torus only on that ball's sphere, which holds it along the circle's
// arcs on both tori, whatever the axes. Two horns meet along the circle's arcs and the mirror
// plane's section. Answered for axes not parallel (parallel ones are answered above); 0 for other
// pairs, two lemons among them.
int tilted_spine_contact(const TorusDef *a, const TorusDef *b, double r, SurfaceIntersection **out) {
  const bool horns = horn(a) && horn(b);
  if (lemon(a) == lemon(b) && !horns) return 0;
  Vector3 c;
  UnitVector3 j;
  vec3_normalise(j, vec3_cross(c, a->axis, b->axis));
  Point3 x;
  if (!tilted_touching_point(a, b, j, &x)) return 0;
  SharedEnds ends;
  std::vector<IntersectionEndPoint *> splits;
  UnitVector3 across;
  if (horns) {
    // The mirror plane crosses the circle where it meets the plane of the centres' difference.
    vec3_normalise(across, vec3_cross(c, j, point3_diff(c, b->centre, a->centre)));
    splits = {ends.at(point3_offset(x, r, across)), ends.at(point3_offset(x, -r, across))};
  } else {
    vec3_normalise(across, point3_diff(c, x, a->centre));
  }
  std::vector<std::unique_ptr<HeldEndPoint>> held;
  apex_and_horn_splits(a, b, x, r, &splits, &held);
  SsiRecordList result;
  Vector3 major;
  contact_arcs(a, b, x, j, vec3_scale(major, r, across), splits, result);
  if (horns) mirror_section_curves(a, b, &ends, result);
  *out = result.release();
  return 1;
}

}  // namespace

int ssi_torus_spine_contact(const TorusDef *a, const TorusDef *b, SurfaceIntersection **out) {
  const double ra = a->major_radius, rb = b->major_radius, r = std::fabs(a->minor_radius);
  const bool horns = horn(a) || horn(b);
  const auto admitted = [](const TorusDef *t) { return ring_or_spindle(t) || horn(t) || lemon(t); };
  if (std::fabs(std::fabs(b->minor_radius) - r) >= g_resolution || !admitted(a) || !admitted(b)) return 0;
  Vector3 c, d;
  if (vec3_length(vec3_cross(c, a->axis, b->axis)) >= g_direction_tolerance) return tilted_spine_contact(a, b, r, out);
  point3_diff(d, b->centre, a->centre);
  const double q = vec3_length(d);
  if (std::fabs(vec3_dot(d, a->axis)) >= g_resolution || q < g_resolution) return 0;
  Frame f{a->centre, UnitVector3(), UnitVector3(), a->axis, q, r};
  vec3_normalise(f.u, d);
  vec3_normalise(f.e, vec3_cross(c, f.n, f.u));
  if (lemon(a) || lemon(b)) return lemon_spine_contact(a, b, f, horns, out);
  const bool outside = std::fabs(q - ra - rb) < g_resolution;
  const bool inside = std::fabs(q - std::fabs(ra - rb)) < g_resolution;
  const bool near = std::fmin(std::fabs(q - ra - rb), std::fabs(q - std::fabs(ra - rb))) < NEAR_CONTACT * r;
  if (!outside && !inside && (!near || horns)) return 0;
  if (!outside && !inside) {
    SsiRecordList result;
    near_contact_curves(a, b, f, result);
    *out = result.release();
    return 1;
  }
  const double x_along = !outside && ra < rb ? -ra : ra;
  const Point3 x = point3_offset(a->centre, x_along, f.u);
  const Point3 top_at = point3_offset(x, r, f.n), bottom_at = point3_offset(x, -r, f.n);
  const HeldEndPoint top(&top_at), bottom(&bottom_at);
  // The contact circle is split where the crossing curve meets it and at the apexes on it.
  std::vector<IntersectionEndPoint *> splits = {top.point, bottom.point};
  std::vector<std::unique_ptr<HeldEndPoint>> apexes;
  apex_and_horn_splits(a, b, x, r, &splits, &apexes);
  SsiRecordList result;
  Vector3 major;
  contact_arcs(a, b, x, f.e, vec3_scale(major, r, f.u), splits, result);
  if (outside) {
    // A hyperbola with half axes |Ra - Rb| / 2 and sqrt(q^2 - (Ra - Rb)^2) / 2.
    for (const double side : {1.0, -1.0}) {
      const Hyperbola h{f, 0.5 * (ra - rb), 4.0 / (q * q - (ra - rb) * (ra - rb)), ra, side};
      crossing_arc([h](double phi, Point3 *p, Vector3 *v) { h.at(phi, p, v); }, -M_PI_2, M_PI_2, a, b, bottom.point,
                   top.point, result);
    }
  } else {
    // With q within the resolution of r the loops are taken to meet at z = 0.
    const bool meet = std::fabs(q - r) <= g_resolution;
    const Ellipse e{f, 0.5 * (ra + rb), std::sqrt(ra * rb), ra > rb ? 1.0 : -1.0, meet ? 0.0 : r - q};
    if (q > r + g_resolution) {
      for (const double side : {1.0, -1.0}) {
        crossing_arc(by_differences([e, side](double alpha) { return e.closed(alpha, side); }, 0.0, M_PI), 0.0, M_PI,
                     a, b, top.point, bottom.point, result);
      }
    } else {
      // Each loop is answered as two arcs meeting opposite X, where with q = r both loops reach
      // z = 0 at one point: A's tube touches B's there, and the four arcs cross.
      const Point3 far_top = e.loop(M_PI, 1.0), far_bottom = e.loop(M_PI, -1.0);
      const HeldEndPoint far_high(&far_top), far_low(meet ? nullptr : &far_bottom);
      for (const double sign : {1.0, -1.0}) {
        IntersectionEndPoint *near = sign > 0.0 ? top.point : bottom.point;
        IntersectionEndPoint *far = sign > 0.0 || meet ? far_high.point : far_low.point;
        const auto loop = [e, sign](double t) { return e.loop(t, sign); };
        crossing_arc(by_differences(loop, 0.0, M_PI), 0.0, M_PI, a, b, near, far, result);
        crossing_arc(by_differences(loop, M_PI, 2.0 * M_PI), M_PI, 2.0 * M_PI, a, b, far, near, result);
      }
    }
  }
  *out = result.release();
  return 1;
}

bool ssi_torus_spine_contact_starts(const TorusDef *a, const TorusDef *b, SurfaceMarcher *marcher, const Point3 &x) {
  const double r = std::fabs(a->minor_radius), ra = std::fabs(a->major_radius), rb = std::fabs(b->major_radius);
  Vector3 v, w;
  UnitVector3 ma, mb, t, nu;
  vec3_normalise(ma, point3_diff(v, x, a->centre));
  vec3_normalise(mb, point3_diff(v, x, b->centre));
  // The passive torus may be a horn, whose centre on the circle the marched torus's box keeps off.
  // A lemon beside another torus, and two horns, are answered in closed form; two lemons are
  // marched.
  if (!(ring_or_spindle(a) || horn(a) || lemon(a)) || !(ring_or_spindle(b) || lemon(b))) return false;
  vec3_normalise(t, vec3_cross(v, a->axis, ma));
  // Across the spines' tangent both tori bend alike where the circle's radius is normal to
  // Rb mA - Ra mB.
  vec3_sub(v, vec3_scale(v, rb, ma), vec3_scale(w, ra, mb));
  if (vec3_length(v) < g_resolution) return false;
  vec3_normalise(nu, vec3_cross(w, t, v));
  const Point3 ends[2] = {point3_offset(x, r, nu), point3_offset(x, -r, nu)};
  // The tori bend without bound at their apexes: a crossing point at an apex both share has no
  // curve crossing the circle (it passes the bending test only so), but one beside an apex, nearer
  // than the curves' direction is read, cannot be started.
  for (const Point3 &end : ends) {
    if (!shared_apex(a, b, end) && (axis_distance(a, end) < BESIDE * r || axis_distance(b, end) < BESIDE * r)) {
      return false;
    }
  }
  const HeldEndPoint g(&ends[0]), h(&ends[1]);
  MarchProblem *problem = marcher->problem;
  // The box of the marched torus runs from the circle all round back to it: from the meridian
  // through the circle's point on its surface straight across its spine from x (on the axis's
  // side for a lemon).
  Param2 at;
  const Point3 on_b = point3_offset(x, b->major_radius < 0.0 ? -r : r, mb);
  b->param_of_point(&at, &on_b, nullptr);
  const double v_low = at.v, period = 2.0 * M_PI;
  MarchBoxSide &side = marcher->sides[1];
  side.box.v = Interval(v_low, v_low + period);
  side.closed_v = side.periodic_v = 0;
  side.edge_states[MARCH_EDGE_V_LOW] = side.edge_states[MARCH_EDGE_V_HIGH] = MARCH_EDGE_DEGENERATE;
  // The circle's arcs between G, H and the apexes on it.
  std::vector<IntersectionEndPoint *> splits = {g.point, h.point};
  std::vector<std::unique_ptr<HeldEndPoint>> apexes;
  apex_and_horn_splits(a, b, x, r, &splits, &apexes);
  SsiRecordList arcs(problem->results);
  problem->results = nullptr;
  Vector3 major;
  contact_arcs(a, b, x, t, vec3_scale(major, r, nu), splits, arcs);
  problem->results = arcs.release();
  // At G and H a curve crosses the circle along the spines' tangent, running along nA x nB as it
  // does just beside.
  for (const HeldEndPoint *end : {&g, &h}) {
    const Point3 &p = end->point->position;
    if (!on_both_tori(a, b, p)) continue;
    if (shared_apex(a, b, p)) continue;
    Point3 beside, on_a;
    torus_signed(a, point3_offset(p, BESIDE * r, t), &on_a);
    b->project_point(&on_a, &beside, nullptr, nullptr, nullptr, nullptr);
    UnitVector3 na, nb, direction = t;
    a->normal_at_point(&na, &on_a, nullptr);
    b->normal_at_point(&nb, &beside, nullptr);
    if (vec3_dot(vec3_cross(v, na, nb), t) < 0.0) unit3_neg(direction, direction);
    Param2 uv;
    b->param_of_point(&uv, &p, nullptr);
    uv.v = v_low;
    const Vector3 dv = direction;
    ParamDir2 image;
    b->param_direction(&image, &dv, &uv);
    a->normal_at_point(&na, &p, nullptr);
    b->normal_at_point(&nb, &p, &uv);
    MarchCurvePoint *first = nullptr;
    for (const int code : {MARCH_BRANCH_ENTERING, MARCH_BRANCH_LEAVING}) {
      // A curve leaving into the box's low end, or arriving from its high end, starts at v_low.
      const bool low = (code == MARCH_BRANCH_ENTERING) == (image.dv > 0.0);
      MarchCurvePoint *item = first == nullptr ? new MarchCurvePoint(&p, nullptr, &uv, MARCH_POINT_JUNCTION)
                                               : new MarchCurvePoint(*first);
      if (first == nullptr) {
        item->normals[0] = na;
        item->normals[1] = nb;
        item->end_point = end->point;
        intersection_end_point_hold(end->point);
        first = item;
      }
      item->params[1].v = low ? v_low : v_low + period;
      auto *branch = new MarchPoint(&direction, nullptr, &image);
      branch->direction_code = code;
      item->add_branch(branch, nullptr);
      marcher->push_point(branch);
    }
  }
  return true;
}
