// Sphere and torus. A sphere centred on the torus axis meets it in circles about the axis, and one
// centred on the spine circle with the tube's radius touches it along a meridian circle; both are
// answered in closed form. In any other position both surfaces are symmetric about the meridian
// plane through the sphere's centre, so every intersection loop crosses that plane where the
// sphere's great circle in it meets the torus, or not at all: the number of those crossings
// decides how the loops are seeded, and the point-list tracer follows them.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/point_lists/ssi_curve_from_point_list.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/records/ssi_trim_results.h"
#include "surfint/cone_pairs/ssi_touching_circles.h"
#include "surfint/torus_pairs/torus_branch_directions.h"
#include "surfint/torus_pairs/torus_pair_circles.h"
#include "surfint/point_lists/torus_point_lists.h"

namespace {

constexpr unsigned TRACE_CASES = 30;
// Differences of radii and dot products below this count as zero when only their sign matters.
constexpr double SIGN_THRESHOLD = 1e-12;
// The sphere's great circle in a meridian plane meets the torus at most this often.
constexpr int MAX_CROSSINGS = 4;

void trace_line(const char *text) {
  if (trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "sphere-torus: %s\n", text);
  }
}

int code_if(bool condition, int yes, int no) { return condition ? yes : no; }

// Everything the cases of one call share.
struct SphereTorus {
  const SphereDef *sphere;
  const TorusDef *torus;
  int swapped;          // 1 when the sphere is the caller's B
  double v;             // axial offset of the sphere's centre from the torus centre
  Vector3 across;       // the part of that offset across the axis
  double d;             // its length
  double big_r;         // the torus's major radius
  double f, g;          // the tube's and the sphere's radii, unsigned
  bool sphere_negative() const { return sphere->radius < 0.0; }
  bool torus_negative() const { return torus->minor_radius < 0.0; }
  void set_codes(SurfaceIntersection *record, int sphere_code, int torus_code) const {
    if (swapped) {
      ssi_set_relation_codes(record, torus_code, sphere_code);
    } else {
      ssi_set_relation_codes(record, sphere_code, torus_code);
    }
  }
  void set_contact(SurfaceIntersection *record, const Point3 &root, const UnitVector3 &normal, int sphere_code,
                   int torus_code) const {
    const Vector3 n = normal;
    record->contact_surface = new PlaneDef(&root, &n);
    record->contact_codes[0] = swapped ? torus_code : sphere_code;
    record->contact_codes[1] = swapped ? sphere_code : torus_code;
  }
  Point3 on_axis(double offset) const {
    Point3 p;
    Vector3 shift;
    point3_add_vec(p, torus->centre, vec3_scale(shift, offset, torus->axis));
    return p;
  }
};

// One circle about the axis along which the surfaces touch, with its contact plane.
SurfaceIntersection *contact_circle(const SphereTorus &st, double offset, double radius, int sphere_code,
                                    int torus_code, int kind, int sphere_contact, int torus_contact) {
  const Point3 centre = st.on_axis(offset);
  Vector3 major;
  vec3_scale(major, radius, torus_across_axis(st.torus->axis));
  SurfaceIntersection *record =
      new SurfaceIntersection(torus_pair_circle(centre, st.torus->axis, major), nullptr, nullptr, nullptr);
  record->kind = kind;
  st.set_codes(record, sphere_code, torus_code);
  st.set_contact(record, centre, st.torus->axis, sphere_contact, torus_contact);
  return record;
}

// The sphere crosses the tube: two parallel circles, either of which may shrink to a point on the axis.
SurfaceIntersection *crossing_circles(const SphereTorus &st, double e) {
  trace_line("centred on the axis, crossing the tube in two circles");
  const double f2 = st.f * st.f, g2 = st.g * st.g, e2 = e * e;
  const double q = (e2 - f2 - g2) / 2.0;
  const double h = std::sqrt(std::fmax((f2 * g2 - q * q) / e2, 0.0));
  // The chord's foot along the line of centres, signed, from the sphere's centre and from the
  // tube's: linear in the squares, so a circle shrinking onto the axis comes out at radius 0
  // rather than at the root of a rounding error.
  const double nn = (e2 + g2 - f2) / (2.0 * e);
  const double o = (e2 + f2 - g2) / (2.0 * e);
  const double p = e;
  const UnitVector3 across = torus_across_axis(st.torus->axis);
  UnitVector3 normal = st.torus->axis;
  if ((st.torus_negative() == st.sphere_negative()) == (st.swapped != 0)) unit3_neg(normal, normal);
  SsiRecordList result;
  for (double side : {1.0, -1.0}) {
    const double radius = nn * st.big_r / p - side * h * st.v / e;
    const double offset = st.v * o / p - side * h * st.big_r / e;
    const Point3 centre = st.on_axis(offset);
    if (std::fabs(radius) <= g_resolution) {
      Vector3 to_torus, to_sphere;
      point3_diff(to_torus, centre, st.torus->centre);
      point3_diff(to_sphere, centre, st.sphere->centre);
      const bool facing = vec3_dot(to_torus, to_sphere) > SIGN_THRESHOLD;
      const int sphere_code = code_if((st.big_r <= 0.0) != st.torus_negative(), REL_IN_FRONT, REL_BEHIND);
      const int torus_code = code_if(((st.big_r <= 0.0) == st.sphere_negative()) == facing, REL_IN_FRONT, REL_BEHIND);
      result.append(st.swapped ? ssi_touching_point_record(centre, SSI_ORDINARY, torus_code, sphere_code)
                               : ssi_touching_point_record(centre, SSI_ORDINARY, sphere_code, torus_code));
    } else {
      Vector3 major;
      vec3_scale(major, radius, across);
      result.append(new SurfaceIntersection(torus_pair_circle(centre, normal, major), nullptr, nullptr, nullptr));
    }
    unit3_neg(normal, normal);
  }
  return result.release();
}

SurfaceIntersection *coaxial(const SphereTorus &st) {
  const double e = std::hypot(st.big_r, st.v);  // from the sphere's centre to the spine circle
  const double f = st.f, g = st.g, big_r = st.big_r;
  if (f + g + g_resolution < e) {
    trace_line("centred on the axis, apart");
    return nullptr;
  }
  if (e > g + f - g_resolution) {
    if (big_r <= 0.0) return nullptr;
    trace_line("centred on the axis, touching the tube from outside");
    return contact_circle(st, st.v * f / (f + g), g * big_r / (f + g), code_if(st.torus_negative(), REL_BEHIND, REL_IN_FRONT),
                          code_if(st.sphere_negative(), REL_BEHIND, REL_IN_FRONT),
                          st.sphere_negative() == st.torus_negative() ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS,
                          code_if(st.sphere_negative(), 1, 2), code_if(st.torus_negative(), 2, 1));
  }
  const double gap = std::fabs(g - f);
  if (gap + g_resolution < e) return crossing_circles(st, e);
  if (gap - g_resolution >= e) {
    trace_line("centred on the axis, one inside the other");
    return nullptr;
  }
  if ((f > g + SIGN_THRESHOLD && big_r > 0.0 && f - g_resolution >= big_r) || (f < g && big_r <= 0.0)) {
    trace_line("centred on the axis, touching only where the tube reaches the axis");
    return nullptr;
  }
  if (gap <= SIGN_THRESHOLD) {
    // A torus without a hole whose tube is the sphere itself: the surfaces coincide.
    raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  }
  trace_line("centred on the axis, touching the tube from inside");
  const bool no_hole = big_r <= 0.0;
  return contact_circle(st, -f * st.v / (g - f), big_r * g / (g - f),
                        code_if(no_hole == st.torus_negative(), REL_IN_FRONT, REL_BEHIND),
                        code_if(no_hole != st.sphere_negative(), REL_IN_FRONT, REL_BEHIND),
                        st.sphere_negative() != st.torus_negative() ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS,
                        code_if(st.sphere_negative(), 1, 2), code_if(st.torus_negative(), 1, 2));
}

// The sphere is centred on the spine circle and has the tube's radius: they touch along the
// meridian circle, which a tube reaching the axis cuts short at the apexes.
SurfaceIntersection *spine_centred(const SphereTorus &st) {
  const double big_r = st.big_r;
  if (big_r > 0.0 && st.g < st.f - g_resolution) {
    trace_line("centred on the spine, inside the tube");
    return nullptr;
  }
  trace_line("centred on the spine, touching along the meridian circle");
  UnitVector3 u, normal;
  vec3_normalise(u, st.across);
  Vector3 w, major;
  vec3_normalise(normal, vec3_cross(w, st.torus->axis, u));
  vec3_scale(major, st.g, u);
  EllipseDef *meridian = torus_pair_circle(st.sphere->centre, normal, major);
  SurfaceIntersection *record;
  if (st.f + g_resolution > big_r) {
    const double t = big_r <= 0.0 ? -st.torus->apex_height() : st.torus->apex_height();
    const Point3 high = st.on_axis(t), low = st.on_axis(-t);
    const HeldEndPoint top(&high), bottom(&low);
    record = new SurfaceIntersection(meridian, nullptr, top.point, bottom.point);
  } else {
    record = new SurfaceIntersection(meridian, nullptr, nullptr, nullptr);
  }
  const bool no_hole = big_r <= 0.0;
  record->kind = st.sphere_negative() != st.torus_negative() ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS;
  st.set_codes(record, code_if(no_hole != st.torus_negative(), REL_IN_FRONT, REL_BEHIND),
               code_if(no_hole == st.sphere_negative(), REL_IN_FRONT, REL_BEHIND));
  st.set_contact(record, st.sphere->centre, normal, code_if(st.sphere_negative(), 1, 2),
                 code_if(st.torus_negative(), 1, 2));
  return record;
}

// Positions off the axis where the surfaces cannot meet: the sphere clear of the tube, wholly
// inside a ring torus's tube, or holding the whole torus inside.
bool apart(const SphereTorus &st) {
  const double spine = std::fabs(st.big_r);
  const double nearest = std::hypot(st.d - spine, st.v), farthest = std::hypot(st.d + spine, st.v);
  if (st.f + st.g + g_resolution < nearest) {
    trace_line("off the axis, clear of the tube");
    return true;
  }
  if (st.f + g_resolution <= st.big_r && nearest + st.g + g_resolution < st.f) {
    trace_line("off the axis, inside the tube");
    return true;
  }
  if (farthest + st.f + g_resolution < st.g) {
    trace_line("off the axis, holding the torus");
    return true;
  }
  return false;
}


// The sphere off the axis and the spine: everything the crossing-count cases share.
struct General {
  const SphereTorus &st;
  const Box3 *box;
  TorusDef copy;      // reversed when the sphere is the caller's A, so copy x sphere runs along nA x nB
  TorusDef positive;  // the torus with its normal outwards, for the crossings and the branch test
  UnitVector3 u;      // across the axis towards the sphere's centre
  UnitVector3 m;      // the normal of the meridian plane through the sphere's centre

  const SurfaceDef *a() const { return st.swapped ? static_cast<const SurfaceDef *>(st.torus) : st.sphere; }
  const SurfaceDef *b() const { return st.swapped ? static_cast<const SurfaceDef *>(st.sphere) : st.torus; }
  const UnitVector3 *reference(int use_reference) const { return use_reference ? &u : nullptr; }

  Vector3 tangent(const Point3 &at) const {
    UnitVector3 t;
    ssi_tangent_direction(&t, &at, &copy, st.sphere, 0, 0);
    return t;
  }
  IntersectionPointNode *node(const Point3 &at, const Vector3 &direction) const {
    return new IntersectionPointNode(nullptr, at, &direction);
  }
  IntersectionPointNode *node(const Point3 &at) const { return node(at, tangent(at)); }

  // 1 when the list parameter grows from at along direction.
  int sense(const Point3 &at, const Vector3 &direction, int use_reference) const {
    const double step = 1e-6 * (std::fabs(st.big_r) + st.f);
    Vector3 shift;
    Point3 ahead;
    point3_add_vec(ahead, at, vec3_scale(shift, step / vec3_length(direction), direction));
    const IntersectionPointNode here(nullptr, at, &direction), there(nullptr, ahead, &direction);
    double change = torus_point_param(&copy, reference(use_reference), there) -
                    torus_point_param(&copy, reference(use_reference), here);
    change = std::remainder(change, 2.0 * M_PI);
    return change > 0.0 ? 1 : 0;
  }
  // Whether the branch that leaves a singular point along e runs away from it: nA x nB a short
  // way along e points onward.
  bool leaves_along(const Point3 &at, const Vector3 &e) const {
    const double step = 1e-4 * st.f;
    Vector3 shift;
    Point3 ahead;
    point3_add_vec(ahead, at, vec3_scale(shift, step / vec3_length(e), e));
    return vec3_dot(tangent(ahead), e) > 0.0;
  }
  Vector3 mirrored(const Vector3 &e) const {
    Vector3 out, along;
    return vec3_sub(out, e, vec3_scale(along, 2.0 * vec3_dot(e, m), m));
  }
  double off_axis(const Point3 &p) const {
    Vector3 v, w;
    return vec3_length(vec3_cross(w, point3_diff(v, p, st.torus->centre), st.torus->axis));
  }
  Vector3 radial(const Point3 &p) const {
    Vector3 v, along, out;
    point3_diff(v, p, st.torus->centre);
    return vec3_sub(out, v, vec3_scale(along, vec3_dot(v, st.torus->axis), st.torus->axis));
  }
  // The caller's normals agree at p.
  bool normals_agree(const Point3 &p) const {
    UnitVector3 ns, nt;
    st.sphere->normal_at_point(&ns, &p, nullptr);
    st.torus->normal_at_point(&nt, &p, nullptr);
    return vec3_dot(ns, nt) > SIGN_THRESHOLD;
  }
};

// Consumes the list: the records of its curve, every run that reaches an end starting or ending
// at point (null: none).
SurfaceIntersection *records_of(const General &g, IntersectionPointNode **list, IntersectionEndPoint *point) {
  IntersectionPointNode *nodes = *list;
  *list = nullptr;
  return ssi_curve_from_point_list(nodes, g.a(), g.b(), g.box, point, point);
}

// Both lists refined and fitted, the second list's records first.
SurfaceIntersection *fit_both(const General &g, PointListPair &lists, int use_reference, int sense1, int sense2,
                              const Point3 *point) {
  ssi_refine_point_list(&g.copy, g.st.sphere, g.u, use_reference, lists.head1, lists.head2, sense1, sense2);
  HeldEndPoint shared(point);
  SsiRecordList result(records_of(g, &lists.head2, shared.point));
  result.append(records_of(g, &lists.head1, shared.point));
  return result.release();
}

// Whether the tube angle grows from x1 to x2 along a loop through both, which lie on one side of
// the axis. The loop crosses the meridian plane where its tube angle turns, so the sense cannot be
// read from a tangent there: the loop spans the tube angles whose parallel circle meets the sphere,
// those of the arc of x1's tube circle that lies inside the sphere on the side nearer its centre
// (where the parallel comes closest to it), or outside it on the far side.
int tube_angle_sense(const General &g, const Point3 &x1, const Point3 &x2) {
  const IntersectionPointNode n1(nullptr, x1, nullptr), n2(nullptr, x2, nullptr);
  const double t1 = torus_point_param(&g.copy, nullptr, n1);
  const double short_way = std::remainder(torus_point_param(&g.copy, nullptr, n2) - t1, 2.0 * M_PI);
  const Vector3 w = g.radial(x1);
  const bool near_side = vec3_dot(w, g.u) > 0.0;
  UnitVector3 side;
  vec3_normalise(side, w);
  // The tube circle's point at tube angle t: height -rho sin t, distance R + rho cos t.
  const double mid = t1 + 0.5 * short_way;
  Vector3 v, shift;
  Point3 p;
  point3_add_vec(p, g.st.torus->centre, vec3_scale(shift, g.st.big_r + g.st.f * std::cos(mid), side));
  point3_add_vec(p, p, vec3_scale(shift, -g.st.f * std::sin(mid), g.st.torus->axis));
  const bool inside = vec3_length(point3_diff(v, p, g.st.sphere->centre)) < g.st.g;
  const bool the_short_way = inside == near_side;
  return (short_way > 0.0) == the_short_way ? 1 : 0;
}

// A loop through two crossings, closed, ordered by the tube angle (two halves of opposite sense)
// or by the turn about the axis.
SurfaceIntersection *loop_through(const General &g, const Point3 &x1, const Point3 &x2, int use_reference) {
  PointListPair lists;
  lists.head1 = g.node(x1);
  lists.head2 = g.node(x2);
  lists.head1->next = lists.head2;
  lists.head2->next = lists.head1;
  if (use_reference) {
    // One list once round the axis.
    lists.head2 = nullptr;
    const int sense = g.sense(x1, lists.head1->direction, 1);
    return fit_both(g, lists, 1, sense, 1 - sense, nullptr);
  }
  const int forward = tube_angle_sense(g, x1, x2);
  ssi_refine_point_list(&g.copy, g.st.sphere, g.u, 0, lists.head1, lists.head2, forward, 1 - forward);
  IntersectionPointNode *ring = lists.head1;
  lists.head1 = lists.head2 = nullptr;
  return ssi_curve_from_point_list(ring, g.a(), g.b(), g.box, nullptr, nullptr);
}

// The loop of a singular point s (through the crossing p, or null) that leaves s along the
// half-branch e or along its mirror image, as an open list s, p, s. The loop crosses the meridian
// plane at p from the side it left s on, so p's tangent tells which; without p, the one along
// which the branch runs away from s.
IntersectionPointNode *singular_loop(const General &g, const Point3 &s, const Vector3 &e, const Point3 *p) {
  Vector3 leave = e, arrive = g.mirrored(e);
  const bool leaves = p != nullptr ? vec3_dot(e, g.m) * vec3_dot(g.tangent(*p), g.m) < 0.0 : g.leaves_along(s, leave);
  if (!leaves) {
    leave = arrive;
    arrive = e;
  }
  vec3_neg(arrive, arrive);
  IntersectionPointNode *head = g.node(s, leave);
  IntersectionPointNode *last = head;
  if (p != nullptr) last = last->next = g.node(*p);
  last->next = g.node(s, arrive);
  return head;
}

// The torus's curvature test at a touching point, with the sphere's normal curvature measured
// against the torus's outward normal; 0, 1 or 2 branch directions.
int touch_directions(const General &g, const Point3 &at, UnitVector3 *d1, UnitVector3 *d2) {
  UnitVector3 nt;
  g.positive.normal_at_point(&nt, &at, nullptr);
  Vector3 out;
  point3_diff(out, at, g.st.sphere->centre);
  const double curvature = (vec3_dot(out, nt) > 0.0 ? 1.0 : -1.0) / g.st.g;
  return torus_branch_directions_at_contact(at, &g.positive, curvature, d1, d2);
}

// The half-branches of a touching point on the side of the meridian plane that m points to.
void forward_half_branches(const General &g, const UnitVector3 &d1, const UnitVector3 &d2, Vector3 *e1, Vector3 *e2) {
  *e1 = d1;
  *e2 = d2;
  if (vec3_dot(*e1, g.m) < 0.0) vec3_neg(*e1, *e1);
  if (vec3_dot(*e2, g.m) < 0.0) vec3_neg(*e2, *e2);
}

// An isolated touching point (or a lone crossing left by a near-tangency) at a crossing of the
// great circle; opposite: the rule of the three-crossing case for a lone crossing.
SurfaceIntersection *touching_point(const General &g, const IntersectionPoint *hit, bool opposite) {
  const SphereTorus &st = g.st;
  const Point3 &x = hit->position;
  const int code = hit->relation_before;
  const bool sphere_inside = code == CS_INSIDE || code == CS_TOUCH_INSIDE;
  const int sphere_code = code_if(sphere_inside == st.torus_negative(), REL_IN_FRONT, REL_BEHIND);
  int torus_code, kind;
  if (code == CS_INSIDE || code == CS_OUTSIDE) {
    Point3 reflected;
    Vector3 v, w;
    point3_add_vec(reflected, st.torus->centre, vec3_neg(w, point3_diff(v, x, st.torus->centre)));
    const bool inside = vec3_length(point3_diff(v, reflected, st.sphere->centre)) < st.g;
    const bool rule = inside == st.sphere_negative();
    torus_code = code_if(rule != opposite, REL_IN_FRONT, REL_BEHIND);
    kind = SSI_ORDINARY;
  } else {
    const bool agree = g.normals_agree(x);
    torus_code = agree ? (sphere_code == REL_BEHIND ? REL_IN_FRONT : REL_BEHIND) : sphere_code;
    kind = agree ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
  }
  return st.swapped ? ssi_touching_point_record(x, kind, torus_code, sphere_code)
                    : ssi_touching_point_record(x, kind, sphere_code, torus_code);
}

SurfaceIntersection *no_crossing(const General &g) {
  const SphereTorus &st = g.st;
  Point3 near_spine, far_spine;
  Vector3 shift, v;
  point3_add_vec(near_spine, st.torus->centre, vec3_scale(shift, st.big_r, g.u));
  point3_add_vec(far_spine, st.torus->centre, vec3_scale(shift, -st.big_r, g.u));
  const double to_near = vec3_length(point3_diff(v, st.sphere->centre, near_spine));
  const double to_far = vec3_length(point3_diff(v, st.sphere->centre, far_spine));
  if (st.f + g_resolution > st.big_r || st.f + st.g < to_near || st.f > st.g + to_near || st.g > st.f + to_far) {
    trace_line("no crossing: apart");
    return nullptr;
  }
  trace_line("no crossing: loops round the tube beside the meridian plane");
  PointListPair lists;
  int sense1, sense2;
  ssi_torus_seed_point_lists(&g.copy, st.sphere, g.u, 0, &lists.head1, &lists.head2, &sense1, &sense2);
  return fit_both(g, lists, 0, sense1, sense2, nullptr);
}

SurfaceIntersection *one_crossing(const General &g, const IntersectionPoint *hit) {
  const Point3 &x = hit->position;
  UnitVector3 d1, d2;
  int count = 0;
  if (g.off_axis(x) >= g_resolution) count = touch_directions(g, x, &d1, &d2);
  if (count == 0) {
    trace_line("one crossing: an isolated touching point");
    return touching_point(g, hit, false);
  }
  if (count < 2) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  trace_line("one crossing: two loops crossing where the surfaces touch");
  Vector3 e1, e2;
  forward_half_branches(g, d1, d2, &e1, &e2);
  PointListPair lists;
  lists.head1 = singular_loop(g, x, e1, nullptr);
  lists.head2 = singular_loop(g, x, e2, nullptr);
  return fit_both(g, lists, 0, g.sense(x, lists.head1->direction, 0), g.sense(x, lists.head2->direction, 0), &x);
}

// The sphere touches a ring torus at two points on opposite sides of the axis: the intersection
// is two circles through both, each of two arcs.
SurfaceIntersection *bitangent_circles(const General &g, const Point3 &x1, const Point3 &x2) {
  trace_line("two crossings on opposite sides: two circles through both touching points");
  const SphereTorus &st = g.st;
  Vector3 chord;
  UnitVector3 e;
  vec3_normalise(e, point3_diff(chord, x2, x1));
  Vector3 major;
  vec3_scale(major, st.g, torus_across_axis(e));
  const EllipseDef bisector(&st.sphere->centre, &e, &major, 1.0, 0.0);
  return ssi_touching_point_circles(bisector, &g.positive, x1, x2, [&](const Point3 &at) { return g.tangent(at); });
}

SurfaceIntersection *two_crossings(const General &g, Point3 x1, Point3 x2) {
  if (g.off_axis(x2) < g_resolution) std::swap(x1, x2);
  if (g.off_axis(x1) < g_resolution) {
    trace_line("two crossings, one at an apex: one loop through it");
    UnitVector3 ns, d1, d2;
    g.st.sphere->normal_at_point(&ns, &x1, nullptr);
    if (torus_branch_directions_at_apex(&g.positive, x1, ns, &d1, &d2) < 2) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
    // Of the tangent cone's half-lines only those of the nappe the tube leaves the apex along lie
    // on the surface: away from the centre for a torus with a hole, towards it without. The one on
    // the side m points to.
    Vector3 best = d1, outward, e;
    point3_diff(outward, x1, g.st.torus->centre);
    double best_side = -1e300;
    for (const UnitVector3 *d : {&d1, &d2}) {
      for (const double sign : {1.0, -1.0}) {
        vec3_scale(e, sign, *d);
        if ((vec3_dot(e, outward) > 0.0) != (g.st.big_r > 0.0)) continue;
        if (vec3_dot(e, g.m) > best_side) {
          best_side = vec3_dot(e, g.m);
          best = e;
        }
      }
    }
    PointListPair lists;
    lists.head1 = singular_loop(g, x1, best, &x2);
    const int sense = g.sense(x2, lists.head1->next->direction, 1);
    return fit_both(g, lists, 1, sense, 1 - sense, &x1);
  }
  const Vector3 w1 = g.radial(x1), w2 = g.radial(x2);
  if (vec3_dot(w1, w2) >= SIGN_THRESHOLD) {
    trace_line("two crossings on one side: one loop");
    return loop_through(g, x1, x2, 0);
  }
  if (!g.st.torus->is_ring()) {
    trace_line("two crossings on opposite sides of a torus without hole: one loop round the axis");
    return loop_through(g, x1, x2, 1);
  }
  return bitangent_circles(g, x1, x2);
}

bool touching(const IntersectionPoint *hit) {
  return hit->relation_before == CS_TOUCH_INSIDE || hit->relation_before == CS_TOUCH_OUTSIDE;
}

SurfaceIntersection *three_crossings(const General &g, const IntersectionPoint *h[3]) {
  int t = 0;
  while (t < 3 && !(touching(h[t]) && h[t]->relation_after == h[t]->relation_before)) ++t;
  if (t == 3) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  const IntersectionPoint *touch = h[t];
  const Point3 &x = touch->position, &p1 = h[(t + 1) % 3]->position, &p2 = h[(t + 2) % 3]->position;
  UnitVector3 d1, d2;
  const int count = g.off_axis(x) >= g_resolution ? touch_directions(g, x, &d1, &d2) : 0;
  if (count == 1) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  if (count == 0) {
    trace_line("three crossings: a touching point beside the other two");
    SsiRecordList result(two_crossings(g, p1, p2));
    result.push_front(touching_point(g, touch, true));
    return result.release();
  }
  trace_line("three crossings: two loops from the touching point, one through each other crossing");
  Vector3 e1, e2, v;
  forward_half_branches(g, d1, d2, &e1, &e2);
  // The half-branch that heads further towards a crossing goes to it.
  const bool straight = vec3_dot(e1, point3_diff(v, p1, x)) - vec3_dot(e2, point3_diff(v, p1, x)) >=
                        vec3_dot(e1, point3_diff(v, p2, x)) - vec3_dot(e2, point3_diff(v, p2, x));
  PointListPair lists;
  lists.head1 = singular_loop(g, x, e1, straight ? &p1 : &p2);
  lists.head2 = singular_loop(g, x, e2, straight ? &p2 : &p1);
  const int sense1 = g.sense(lists.head1->next->point, lists.head1->next->direction, 1);
  const int sense2 = g.sense(lists.head2->next->point, lists.head2->next->direction, 1);
  return fit_both(g, lists, 1, sense1, sense2, &x);
}

SurfaceIntersection *four_crossings(const General &g, const IntersectionPoint *h[4]) {
  trace_line("four crossings: two loops round the axis");
  // A loop joins two crossings between which the great circle runs outside the tube.
  int first = 0;
  while (first < 4 && h[first]->relation_after != CS_OUTSIDE) ++first;
  if (first == 4) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  PointListPair lists;
  IntersectionPointNode **heads[2] = {&lists.head1, &lists.head2};
  int senses[2];
  for (int k = 0; k < 2; ++k) {
    const Point3 &p = h[(first + 2 * k) % 4]->position, &q = h[(first + 2 * k + 1) % 4]->position;
    IntersectionPointNode *head = g.node(p);
    head->next = g.node(q);
    head->next->next = head;
    *heads[k] = head;
    senses[k] = g.sense(p, head->direction, 1);
  }
  return fit_both(g, lists, 1, senses[0], senses[1], nullptr);
}

SurfaceIntersection *general(const SphereTorus &st, const Box3 *box) {
  General g{st, box, *st.torus, *st.torus, UnitVector3(), UnitVector3()};
  if (st.swapped == 0) st.torus->reversed_copy(&g.copy);
  if (st.torus_negative()) st.torus->reversed_copy(&g.positive);
  vec3_normalise(g.u, st.across);
  Vector3 w, major;
  vec3_normalise(g.m, vec3_cross(w, st.torus->axis, g.u));
  vec3_scale(major, st.g, g.u);
  const EllipseDef great(&st.sphere->centre, &g.m, &major, 1.0, 0.0);
  CurveBounds whole(&great, nullptr, nullptr);
  CsiHitList hits(g_csi_intersect(&great, &g.positive, &whole, nullptr));
  csi_merge_close_hits(hits.head, true);
  const int count = hits.count();
  if (trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "sphere-torus: the great circle crosses the torus %d times\n", count);
  }
  if (count > MAX_CROSSINGS) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  const IntersectionPoint *h[MAX_CROSSINGS] = {};
  int k = 0;
  for (const IntersectionPoint *p = hits.head; p != nullptr; p = p->next) h[k++] = p;
  switch (count) {
    case 0:
      return no_crossing(g);
    case 1:
      return one_crossing(g, h[0]);
    case 2:
      return two_crossings(g, h[0]->position, h[1]->position);
    case 3:
      return three_crossings(g, h);
    default:
      return four_crossings(g, h);
  }
}

}  // namespace

SurfaceIntersection *ssi_sphere_torus(const SphereDef *sphere, const TorusDef *torus, int swapped, const Box3 *box) {
  SphereTorus st{sphere, torus, swapped, 0.0, Vector3(), 0.0, torus->major_radius, std::fabs(torus->minor_radius),
                 std::fabs(sphere->radius)};
  Vector3 offset, axial;
  point3_diff(offset, sphere->centre, torus->centre);
  st.v = vec3_dot(offset, torus->axis);
  vec3_sub(st.across, offset, vec3_scale(axial, st.v, torus->axis));
  st.d = vec3_length(st.across);
  SurfaceIntersection *result;
  if (st.d < g_resolution) {
    result = coaxial(st);
  } else if (std::fabs(st.v) < g_resolution && std::fabs(st.d - std::fabs(st.big_r)) < g_resolution &&
             st.g < st.f + g_resolution) {
    result = spine_centred(st);
  } else if (apart(st)) {
    result = nullptr;
  } else {
    result = general(st, box);
  }
  return ssi_trim_results(result, box);
}
