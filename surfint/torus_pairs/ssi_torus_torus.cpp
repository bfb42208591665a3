// Torus and torus. Identical and coaxial tori, and perpendicular tori with one centre on the other's
// spine circle whose tubes touch, meet in circles found in closed form: coaxial tori by crossing a
// meridian circle of one with the other, each crossing a parallel circle. Every other pair is the
// general position, whose curves the marcher traces.
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "geometry/curves/curve_bounds.h"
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
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/records/ssi_intersect.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/records/ssi_record_reverse.h"
#include "surfint/torus_pairs/ssi_torus_torus.h"
#include "surfint/records/ssi_trim_results.h"
#include "surfint/marching/surface_marcher.h"
#include "surfint/torus_pairs/torus_pair_circles.h"
#include "surfint/torus_pairs/torus_pair_march_problem.h"
#include "surfint/torus_pairs/torus_perpendicular_contact.h"
#include "surfint/torus_pairs/torus_spine_contact.h"

namespace {

constexpr unsigned TRACE_ROLES = 20;
constexpr unsigned TRACE_CASES = 30;
// Dot products and differences below this count as zero when only their sign matters.
constexpr double SIGN_THRESHOLD = 1e-12;
// Where on a bounded arc its kind is judged: the middle of its parameter range.
constexpr double MID_FACTOR = 0.5;
// The apex cone's base lies one unit along the axis from the apex, on the side the base radius
// stays positive.
constexpr double APEX_CONE_BASE = 1.0;
constexpr double APEX_CONE_BASE_REVERSED = -1.0;

void trace_line(unsigned level, const char *text) {
  if (trace_surface_intersection.at(level) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "torus-torus: %s\n", text);
  }
}

UnitVector3 unit_cross(const Vector3 &a, const Vector3 &b) {
  Vector3 v;
  UnitVector3 out;
  return vec3_normalise(out, vec3_cross(v, a, b));
}

int code_if(bool condition, int yes, int no) { return condition ? yes : no; }

// Gives both halves the code of A and of B, with the contact codes, after exchanging them when
// the roles were taken the other way round.
void set_codes(SurfaceIntersection *record, int code_a, int code_b, int contact_a, int contact_b, bool exchanged) {
  if (exchanged) {
    ssi_set_relation_codes(record, code_b, code_a);
    record->contact_codes[0] = contact_b;
    record->contact_codes[1] = contact_a;
  } else {
    ssi_set_relation_codes(record, code_a, code_b);
    record->contact_codes[0] = contact_a;
    record->contact_codes[1] = contact_b;
  }
}

PlaneDef *circle_plane(const EllipseDef *circle) {
  const Vector3 n = circle->normal;
  return new PlaneDef(&circle->centre, &n);
}

// ---------------------------------------------------------------- identical and coaxial tori

// The parallel circle of A through the crossing x of A's meridian with B.
SurfaceIntersection *parallel_circle(const TorusDef *a, const TorusDef *b, const IntersectionPoint &x,
                                     const Point3 &foot, const Vector3 &w) {
  const int before = x.relation_before;
  UnitVector3 normal = a->axis;
  const bool a_negative = a->minor_radius < 0.0;
  if ((before == CS_INSIDE && a_negative) || (before == CS_OUTSIDE && !a_negative)) unit3_neg(normal, normal);
  EllipseDef *circle = torus_pair_circle(foot, normal, w);
  SurfaceIntersection *record = new SurfaceIntersection(circle, nullptr, nullptr, nullptr);
  if (before != CS_TOUCH_INSIDE && before != CS_TOUCH_OUTSIDE) return record;
  trace_line(TRACE_CASES, "coaxial tori touch along a parallel circle");
  const int code_a = before == CS_TOUCH_INSIDE ? REL_BEHIND : REL_IN_FRONT;
  UnitVector3 na, nb;
  a->normal_at_point(&na, &x.position, nullptr);
  b->normal_at_point(&nb, &x.position, nullptr);
  int contact_a;
  if (std::fabs(vec3_dot(a->axis, na)) < SSI_TORUS_NORMAL_AXIS_LIMIT) {
    record->contact_surface = circle_plane(circle);
    contact_a = vec3_dot(na, w) > SIGN_THRESHOLD ? 2 : 1;
  } else {
    const UnitVector3 &n = circle->normal;
    record->contact_surface = new ConeDef(&foot, &n, &w, 1.0, 0.0, 0.0, 1.0);
    contact_a = vec3_dot(na, circle->normal) > SIGN_THRESHOLD ? 1 : 2;
  }
  if (vec3_dot(na, nb) > SIGN_THRESHOLD) {
    record->kind = SSI_SAME_NORMALS;
    set_codes(record, code_a, code_a == REL_BEHIND ? REL_IN_FRONT : REL_BEHIND, contact_a, contact_a, false);
  } else {
    record->kind = SSI_OPPOSITE_NORMALS;
    set_codes(record, code_a, code_a, contact_a, 3 - contact_a, false);
  }
  return record;
}

// The crossing x of A's meridian lies on the axis: the tori touch there, or cross at an apex,
// where the crossings of their tangent cones (or planes) start the branches.
void axis_point(const TorusDef *a, const TorusDef *b, const IntersectionPoint &x, const Point3 &foot, const Point3 *top,
                const Point3 *bottom, SsiRecordList &result) {
  int relation = 0;
  if (top != nullptr && point3_distance(x.position, *top) < g_resolution) {
    relation = x.relation_after;
  } else if (bottom != nullptr && point3_distance(x.position, *bottom) < g_resolution) {
    relation = x.relation_before;
  }
  if (relation == CS_TOUCH_INSIDE || relation == CS_TOUCH_OUTSIDE) {
    trace_line(TRACE_CASES, "coaxial tori touch at a point of the axis");
    const int code_a = relation == CS_TOUCH_INSIDE ? REL_BEHIND : REL_IN_FRONT;
    UnitVector3 na, nb;
    a->safe_normal_at_point(&na, &foot, nullptr);
    b->safe_normal_at_point(&nb, &foot, nullptr);
    if (vec3_dot(na, nb) > SIGN_THRESHOLD) {
      result.append(ssi_touching_point_record(foot, SSI_SAME_NORMALS, code_a,
                                              code_a == REL_BEHIND ? REL_IN_FRONT : REL_BEHIND));
    } else {
      result.append(ssi_touching_point_record(foot, SSI_OPPOSITE_NORMALS, code_a, code_a));
    }
    return;
  }
  trace_line(TRACE_CASES, "coaxial tori cross at an apex");
  SurfaceDef *ta = torus_axis_tangent_surface(a, &foot);
  SurfaceDef *tb = torus_axis_tangent_surface(b, &foot);
  SsiRecordList branches;
  try {
    branches.head = ssi_intersect(ta, nullptr, nullptr, tb, nullptr, nullptr, nullptr);
  } catch (...) {
    delete ta;
    delete tb;
    throw;
  }
  delete ta;
  delete tb;
  while (branches.head != nullptr) {
    SurfaceIntersection *record = branches.head;
    branches.head = record->next;
    result.push_front(record);
  }
}

SurfaceIntersection *coaxial(const TorusDef *a, const TorusDef *b) {
  const double ra = std::fabs(a->minor_radius), rb = std::fabs(b->minor_radius);
  if (point3_distance(a->centre, b->centre) < g_resolution && std::fabs(a->major_radius - b->major_radius) < g_resolution &&
      std::fabs(ra - rb) < g_resolution) {
    trace_line(TRACE_CASES, "identical tori");
    return ssi_coincidence_record((a->minor_radius < 0.0) == (b->minor_radius < 0.0) ? SSI_SAME_NORMALS
                                                                                      : SSI_OPPOSITE_NORMALS);
  }
  trace_line(TRACE_CASES, "coaxial tori");
  const UnitVector3 e = torus_across_axis(a->axis);
  const Point3 centre = point3_offset(a->centre, a->major_radius, e);
  const UnitVector3 normal = unit_cross(a->axis, e);
  Vector3 major;
  vec3_scale(major, ra, e);
  const EllipseDef meridian(&centre, &normal, &major, 1.0);
  Point3 top, bottom;
  const bool reaches_axis = ra + g_resolution > a->major_radius;
  if (reaches_axis) {
    const double t = a->apex_height();
    top = point3_offset(a->centre, t, a->axis);
    bottom = point3_offset(a->centre, -t, a->axis);
  }
  CurveBounds bounds(&meridian, reaches_axis ? &top : nullptr, reaches_axis ? &bottom : nullptr);
  CsiHitList hits(g_csi_intersect(&meridian, b, &bounds, nullptr));
  SsiRecordList result;
  for (const IntersectionPoint *x = hits.head; x != nullptr; x = x->next) {
    Vector3 v;
    point3_diff(v, x->position, a->centre);
    const Point3 foot = point3_offset(a->centre, vec3_dot(v, a->axis), a->axis);
    Vector3 w;
    point3_diff(w, x->position, foot);
    if (vec3_length(w) >= g_resolution) {
      result.append(parallel_circle(a, b, *x, foot, w));
    } else {
      axis_point(a, b, *x, foot, reaches_axis ? &top : nullptr, reaches_axis ? &bottom : nullptr, result);
    }
  }
  return result.release();
}

// ---------------------------------------------------------------- perpendicular tori

// ((P - C) x (Q - C)) . N: positive when P to Q turns positively about N around C.
double turn(const Point3 &c, const UnitVector3 &n, const Point3 &from, const Point3 &to) {
  Vector3 p, q, x;
  point3_diff(p, from, c);
  point3_diff(q, to, c);
  return vec3_dot(vec3_cross(x, p, q), n);
}

// The roles of a perpendicular pair: the carrier T1, on whose spine circle T2's centre lies, and
// T2, whose axis runs along that spine there.
struct Perpendicular {
  const TorusDef *t1, *t2;
  bool exchanged;  // T1 is the caller's B
  UnitVector3 u;   // from T2's centre towards T1's
  double r1() const { return std::fabs(t1->minor_radius); }
  double r2() const { return std::fabs(t2->minor_radius); }
  bool has_apexes() const { return t1->apex_height() > SIGN_THRESHOLD; }
  Point3 apex(double side) const { return point3_offset(t1->centre, side * t1->apex_height(), t1->axis); }
  // ((P1 - C2) x (P2 - C2)) . N2 for T1's upper and lower apexes P1 and P2.
  double apex_turn() const { return turn(t2->centre, t2->axis, apex(1.0), apex(-1.0)); }
  // The circle about T2's centre in the plane across T2's axis with the given radius towards T1.
  EllipseDef *circle(double radius) const {
    Vector3 major;
    return torus_pair_circle(t2->centre, t2->axis, vec3_scale(major, radius, u));
  }
};

bool centre_on_spine(const TorusDef *t1, const TorusDef *t2, UnitVector3 *u) {
  Vector3 d;
  point3_diff(d, t2->centre, t1->centre);
  const double length = vec3_length(d);
  if (std::fabs(vec3_dot(t1->axis, d)) >= g_resolution || std::fabs(length - std::fabs(t1->major_radius)) >= g_resolution) {
    return false;
  }
  // Both circles built about T2's centre lie across T2's axis only when that axis runs along the
  // spine there; a centre on T1's own axis leaves no direction towards it.
  if (length < g_resolution) return false;
  vec3_scale_in_place(d, -1.0 / length);
  if (std::fabs(vec3_dot(d, t2->axis)) >= g_direction_tolerance) return false;
  vec3_normalise(*u, d);
  return true;
}

// The same-normals test at the arc's middle (its first point when it is closed), then the codes
// and the contact plane of every record.
void finish_records(const Perpendicular &p, SurfaceIntersection *list, int code1, int code2) {
  for (SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    double at = r->start_param;
    if (r->start != nullptr) {
      double end = r->end_param;
      if (end <= r->start_param) end += r->curve->period();
      at = (r->start_param + end) * MID_FACTOR;
    }
    Point3 x;
    r->curve->point_at(&x, at, 0, 0);
    UnitVector3 n1, n2;
    p.t1->normal_at_point(&n1, &x, nullptr);
    p.t2->normal_at_point(&n2, &x, nullptr);
    r->kind = vec3_dot(n1, n2) > SIGN_THRESHOLD ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
    r->contact_surface = circle_plane(static_cast<const EllipseDef *>(r->curve));
    set_codes(r, code1, code2, 2, 2, p.exchanged);
  }
}

// A circle from one end point to another, or closed when both are null.
SurfaceIntersection *arc(EllipseDef *circle, const Point3 *from, const Point3 *to) {
  const HeldEndPoint start(from), end(to);
  return new SurfaceIntersection(circle, nullptr, start.point, end.point);
}

// T2's tube touches T1's tube circle at T2's centre from outside (R2 = |r1| + |r2|).
SurfaceIntersection *touching_from_outside(const Perpendicular &p) {
  const double r1 = p.r1(), r2 = p.r2(), big_r1 = p.t1->major_radius;
  SsiRecordList result;
  if (r2 < big_r1 - r1 - g_resolution) {
    trace_line(TRACE_CASES, "perpendicular tori touch along a tube circle from outside");
    result.append(arc(p.circle(r1), nullptr, nullptr));
  } else if (std::fabs(r2 - (big_r1 - r1)) <= g_resolution) {
    trace_line(TRACE_CASES, "perpendicular tori touch along a tube circle and the inner equator");
    const Point3 meet = point3_offset(p.t2->centre, r1, p.u);
    const HeldEndPoint shared(&meet);
    Vector3 major;
    vec3_scale(major, -r2, p.u);
    result.append(new SurfaceIntersection(p.circle(r1), nullptr, shared.point, shared.point));
    result.append(new SurfaceIntersection(torus_pair_circle(p.t1->centre, p.t1->axis, major), nullptr, shared.point,
                                          shared.point));
  } else if (big_r1 <= 0.0) {
    trace_line(TRACE_CASES, "perpendicular tori touch along a tube circle between the apexes");
    Point3 from = p.apex(1.0), to = p.apex(-1.0);
    if (p.apex_turn() < SIGN_THRESHOLD) std::swap(from, to);
    result.append(arc(p.circle(r1), &from, &to));
  } else {
    return nullptr;
  }
  finish_records(p, result.head, code_if(p.t2->minor_radius < 0.0, REL_BEHIND, REL_IN_FRONT),
                 code_if(p.t1->minor_radius < 0.0, REL_BEHIND, REL_IN_FRONT));
  return result.release();
}

UnitVector3 negated(const UnitVector3 &u) {
  UnitVector3 out;
  return unit3_neg(out, u);
}

// The circle split at the point meet into an arc from first to meet and one from meet to second,
// or one closed at meet when there are no end points; each record owns its own circle.
void split_circle(const Point3 &centre, const UnitVector3 &normal, const Vector3 &major,
                  const Point3 *first, const Point3 *second, const HeldEndPoint &meet, SsiRecordList &result) {
  if (first == nullptr) {
    result.append(new SurfaceIntersection(torus_pair_circle(centre, normal, major), nullptr, meet.point, meet.point));
    return;
  }
  const HeldEndPoint from(first), to(second);
  result.append(new SurfaceIntersection(torus_pair_circle(centre, normal, major), nullptr, from.point, meet.point));
  result.append(new SurfaceIntersection(torus_pair_circle(centre, normal, major), nullptr, meet.point, to.point));
}

// T1 an apple or ring (R1 > 0), T2 a lemon (R2 = -R1) whose tube is |r1| + R1: T2's equator is T1's
// tube circle about T2's centre, and T1's outer equator is T2's tube circle about T1's centre. The
// two circles meet at the point of T1's outer equator opposite T2's centre, where each is split;
// T1's tube circle runs from one of T1's apexes to the other outside T1's axis (closed when T1 has
// none), T2's tube circle between T2's apexes across its axis.
SurfaceIntersection *lemon_and_apple(const Perpendicular &p) {
  const double r1 = p.r1(), big_r1 = p.t1->major_radius;
  const Point3 point = point3_offset(p.t1->centre, -(r1 + big_r1), p.u);
  const HeldEndPoint meet(&point);
  SsiRecordList result;
  Vector3 major;
  vec3_scale(major, r1, p.u);
  if (p.has_apexes()) {
    Point3 first = p.apex(1.0), second = p.apex(-1.0);
    if (p.apex_turn() > SIGN_THRESHOLD) std::swap(first, second);
    split_circle(p.t2->centre, p.t2->axis, major, &first, &second, meet, result);
  } else {
    split_circle(p.t2->centre, p.t2->axis, major, nullptr, nullptr, meet, result);
  }
  const double t2 = p.t2->apex_height();
  Point3 first = point3_offset(p.t2->centre, t2, p.t2->axis), second = point3_offset(p.t2->centre, -t2, p.t2->axis);
  if (turn(p.t1->centre, p.t1->axis, first, second) < SIGN_THRESHOLD) std::swap(first, second);
  vec3_scale(major, -(r1 + big_r1), p.u);
  split_circle(p.t1->centre, p.t1->axis, major, &first, &second, meet, result);
  finish_records(p, result.head, code_if(p.t2->minor_radius < 0.0, REL_BEHIND, REL_IN_FRONT),
                 code_if(p.t1->minor_radius < 0.0, REL_IN_FRONT, REL_BEHIND));
  return result.release();
}

// T2's tube touches T1's tube circle at T2's centre from inside (R2 = |r1| - |r2|). Sets *handled.
SurfaceIntersection *touching_from_inside(const Perpendicular &p, bool *handled) {
  const double r1 = p.r1(), r2 = p.r2(), big_r1 = p.t1->major_radius, big_r2 = p.t2->major_radius;
  SsiRecordList result;
  bool flipped;
  *handled = true;
  if (big_r1 > 0.0 && (big_r2 > 0.0 || r2 < big_r1 + r1 - g_resolution)) {
    trace_line(TRACE_CASES, "perpendicular tori touch along a tube circle from inside");
    if (p.has_apexes()) {
      Point3 from = p.apex(1.0), to = p.apex(-1.0);
      if (p.apex_turn() > SIGN_THRESHOLD) std::swap(from, to);
      result.append(arc(p.circle(r1), &from, &to));
    } else {
      result.append(arc(p.circle(r1), nullptr, nullptr));
    }
    flipped = false;
  } else if (big_r1 <= 0.0 && (big_r2 <= 0.0 || r2 > big_r1 + r1 + g_resolution)) {
    trace_line(TRACE_CASES, "perpendicular tori touch from inside between the apexes");
    Point3 from = p.apex(1.0), to = p.apex(-1.0);
    if (p.apex_turn() < SIGN_THRESHOLD) std::swap(from, to);
    result.append(arc(p.circle(r2 + big_r2), &from, &to));
    flipped = true;
  } else if ((big_r1 <= 0.0 || big_r2 <= 0.0) && std::fabs(r2 - (big_r1 + r1)) <= g_resolution) {
    trace_line(TRACE_CASES, "perpendicular tori touch along a tube circle and an equator through one point");
    return lemon_and_apple(big_r1 <= 0.0 ? Perpendicular{p.t2, p.t1, !p.exchanged, negated(p.u)} : p);
  } else {
    *handled = false;
    return nullptr;
  }
  finish_records(p, result.head, code_if((p.t2->minor_radius < 0.0) == flipped, REL_IN_FRONT, REL_BEHIND),
                 code_if((p.t1->minor_radius < 0.0) == flipped, REL_BEHIND, REL_IN_FRONT));
  return result.release();
}

// 1 with the records in *out when the perpendicular pair touches in closed form.
int perpendicular(const TorusDef *a, const TorusDef *b, SurfaceIntersection **out) {
  Perpendicular p{a, b, false, UnitVector3()};
  if (!centre_on_spine(a, b, &p.u)) {
    if (!centre_on_spine(b, a, &p.u)) return 0;
    p = Perpendicular{b, a, true, p.u};
  }
  trace_line(TRACE_ROLES, p.exchanged ? "perpendicular tori, B carries A's centre" : "perpendicular tori, A carries B's centre");
  const double r1 = p.r1(), r2 = p.r2(), big_r2 = p.t2->major_radius;
  if (std::fabs(big_r2 - r2 - r1) < g_resolution) {
    SurfaceIntersection *list = touching_from_outside(p);
    if (list == nullptr) return ssi_torus_perpendicular_contact(p.t1, p.t2, p.exchanged, out);
    *out = list;
    return 1;
  }
  if (std::fabs(r2 - r1 + big_r2) < g_resolution) {
    bool handled;
    SurfaceIntersection *list = touching_from_inside(p, &handled);
    if (!handled) return ssi_torus_perpendicular_contact(p.t1, p.t2, p.exchanged, out);
    *out = list;
    return 1;
  }
  return 0;
}

// Whether an apex of t (where its tube meets its axis) lies on other.
bool apex_on(const TorusDef *t, const TorusDef *other) {
  if (std::fabs(t->minor_radius) + g_resolution <= t->major_radius) return false;
  for (double side : {1.0, -1.0}) {
    const Point3 apex = point3_offset(t->centre, side * t->apex_height(), t->axis);
    if (other->contains_point(&apex, g_resolution, nullptr, nullptr)) return true;
  }
  return false;
}

bool spineless(const TorusDef *t) { return std::fabs(t->major_radius) < g_resolution; }

// A torus without a spine is the sphere of its tube (the tube radius's sign keeps its normals).
SurfaceIntersection *with_sphere_of_tube(const TorusDef *a, const TorusDef *b, const Box3 *box) {
  const SphereDef ball_a(&a->centre, a->minor_radius), ball_b(&b->centre, b->minor_radius);
  if (spineless(a) && spineless(b)) return ssi_sphere_sphere(&ball_a, &ball_b, box);
  if (spineless(a)) return ssi_sphere_torus(&ball_a, b, 0, box);
  return ssi_sphere_torus(&ball_b, a, 1, box);
}

}  // namespace

int ssi_torus_torus_special(const TorusDef *a, const TorusDef *b, const Box3 *, SurfaceIntersection **out) {
  Vector3 c, d;
  vec3_cross(c, a->axis, b->axis);
  if (vec3_length(c) < g_direction_tolerance &&
      vec3_length(vec3_cross(c, point3_diff(d, a->centre, b->centre), a->axis)) < g_resolution) {
    *out = coaxial(a, b);
    return 1;
  }
  // Perpendicular tori not answered there may still touch along a tube circle on touching spines.
  if (std::fabs(vec3_dot(a->axis, b->axis)) < g_direction_tolerance && perpendicular(a, b, out) == 1) return 1;
  return ssi_torus_spine_contact(a, b, out);
}

SurfaceIntersection *ssi_torus_torus(const TorusDef *a, const TorusDef *b, const Box3 *box) {
  if (spineless(a) || spineless(b)) return with_sphere_of_tube(a, b, box);
  SurfaceIntersection *special = nullptr;
  if (ssi_torus_torus_special(a, b, box, &special) == 1) return ssi_trim_results(special, box);
  lib_free_surface_intersections(&special);
  trace_line(TRACE_CASES, "general position");
  // The marched torus has no normal at its apexes: when only B has an apex on A, A is marched
  // instead and the records are made the caller's afterwards; so too when only B is a horn, closing
  // without a normal at its centre.
  const auto horn = [](const TorusDef *t) {
    return std::fabs(t->major_radius - std::fabs(t->minor_radius)) < g_resolution;
  };
  const bool exchanged = apex_on(b, a) ? !apex_on(a, b) : horn(b) && !horn(a);
  const TorusDef *passive = exchanged ? b : a, *marched = exchanged ? a : b;
  std::unique_ptr<TorusPairMarchProblem> problem(new TorusPairMarchProblem(passive, marched));
  SurfaceMarcher *marcher = new SurfaceMarcher(problem.get());
  std::vector<SingularPointFound> apexes;
  SsiRecordList settled(ssi_torus_torus_general(passive, marched, marcher, &apexes));
  SsiRecordList traced(marcher_run(problem.get(), box));
  for (const SingularPointFound &apex : apexes) singular_branches_traced(traced.head, apex);
  traced.append(settled.release());
  if (exchanged) ssi_exchange_surfaces(traced.head);
  return ssi_trim_results(traced.release(), box);
}

SurfaceDef *torus_axis_tangent_surface(const TorusDef *t, const Point3 *p) {
  UnitVector3 n;
  t->normal_at_point(&n, p, nullptr);
  // With no major radius the torus is a sphere, whose normal holds on the axis too.
  if (n.is_null() && std::fabs(t->major_radius) < g_resolution) t->safe_normal_at_point(&n, p, nullptr);
  if (!n.is_null()) {
    const Vector3 normal = n;
    return new PlaneDef(p, &normal);
  }
  Vector3 v;
  UnitVector3 d = t->axis;
  if (vec3_dot(point3_diff(v, *p, t->centre), t->axis) < 0.0) unit3_neg(d, d);
  const double s = point3_distance(*p, t->centre) / t->minor_radius;
  const double c = t->major_radius / t->minor_radius;
  const double k = s < 0.0 ? APEX_CONE_BASE_REVERSED : APEX_CONE_BASE;
  const Point3 base = point3_offset(*p, k * c, d);
  Vector3 major;
  vec3_scale(major, k * s, torus_across_axis(d));
  return new ConeDef(&base, &d, &major, 1.0, 0.0, -s, -c);
}
