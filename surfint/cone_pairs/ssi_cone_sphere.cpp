// Cone (or cylinder) and sphere. Seen from the cone's apex, the sphere's outline is the circle E
// along which the tangent cone from the apex touches it; the apex inside, on or outside the sphere
// decides the case. A coaxial circular cone gives circles in closed form; every other curve is
// traced along the cone's generators by the point-list tracer, seeded where a generator meets
// the sphere or where E meets the cone (where a generator just touches the sphere).
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/point_lists/cone_point_lists.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/plane_sections/plane_section.h"
#include "surfint/cone_pairs/ssi_cone_sphere.h"
#include "surfint/point_lists/ssi_curve_from_point_list.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/cone_pairs/ssi_touching_circles.h"
#include "surfint/records/ssi_trim_results.h"

namespace {

constexpr unsigned TRACE_CASES = 20;
constexpr unsigned TRACE_DETAILS = 30;
// The apex lies on the sphere: generators within sqrt(K resolution / radius) of the sphere's
// tangent plane there count as lying in it.
constexpr double APEX_ANGLE_FACTOR = 10.0;

void trace_line(const char *text) {
  if (trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "cone-sphere: %s\n", text);
  }
}

void trace_point(const char *label, const Point3 &p) {
  if (trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "cone-sphere: %s ", label);
    point3_debug_print(p, g_debug_file);
    std::fputc('\n', g_debug_file);
  }
}

int code_if(bool condition, int yes, int no) { return condition ? yes : no; }

// Owner of a point list while an error may unwind.
struct HeldList {
  IntersectionPointNode *head = nullptr;
  HeldList() = default;
  explicit HeldList(IntersectionPointNode *list) : head(list) {}
  HeldList(const HeldList &) = delete;
  HeldList &operator=(const HeldList &) = delete;
  ~HeldList() { point_list_free(&head, nullptr); }
};

// Everything the cases of one call share.
struct ConeSphere {
  const ConeDef *cone;
  const SphereDef *sphere;
  int swapped;  // 1 when the sphere is the caller's A
  const Box3 *box;
  const SurfaceDef *a() const { return swapped ? static_cast<const SurfaceDef *>(sphere) : cone; }
  const SurfaceDef *b() const { return swapped ? static_cast<const SurfaceDef *>(cone) : sphere; }
  bool sphere_negative() const { return sphere->radius < 0.0; }
  bool cone_negative() const { return cone->cos_half_angle < 0.0; }
  const UnitVector3 &axis() const { return cone->base.normal; }
  // The point of the base ellipse at the end of its major axis.
  Point3 base_point() const {
    Point3 p;
    point3_add_vec(p, cone->base.centre, cone->base.major_axis);
    return p;
  }
  // The caller's codes of the cone and the sphere.
  SurfaceIntersection *touch(const Point3 &at, int kind, int cone_code, int sphere_code) const {
    return swapped ? ssi_touching_point_record(at, kind, sphere_code, cone_code)
                   : ssi_touching_point_record(at, kind, cone_code, sphere_code);
  }
  void set_codes(SurfaceIntersection *record, int cone_code, int sphere_code) const {
    if (swapped) {
      ssi_set_relation_codes(record, sphere_code, cone_code);
    } else {
      ssi_set_relation_codes(record, cone_code, sphere_code);
    }
  }
  bool axis_through_centre() const {
    if (cone->base.ratio != 1.0) return false;
    Vector3 v, w;
    point3_diff(v, sphere->centre, cone->base.centre);
    return vec3_length(vec3_cross(w, v, axis())) < g_resolution;
  }
  // The centre on the axis of the parallel circle through p.
  Point3 axis_foot(const Point3 &p) const {
    Vector3 v, along;
    Point3 foot;
    point3_diff(v, p, cone->base.centre);
    return point3_add_vec(foot, cone->base.centre, vec3_scale(along, vec3_dot(v, axis()), axis()));
  }
};

// The tangent direction of the intersection at p, along nA x nB: cone x sphere with whichever of
// them is reversed so.
Vector3 tangent_at(const ConeDef *cone, const SurfaceDef *sphere, const Point3 &p) {
  UnitVector3 t;
  ssi_tangent_direction(&t, &p, cone, sphere, 0, 0);
  return t;
}

IntersectionPointNode *node_at(const ConeDef *cone, const SurfaceDef *sphere, const Point3 &p) {
  const Vector3 t = tangent_at(cone, sphere, p);
  return new IntersectionPointNode(nullptr, p, &t);
}

// The sense of a list through node: 1 when the cone's parameter grows along it.
int node_sense(const ConeDef *cone, const IntersectionPointNode &node) { return cone_node_orientation(cone, node) ? 1 : 0; }

// Refines the lists on cone (the caller's cone or its reversed copy) and sphere (the caller's or
// its reversed copy, so that cone x sphere runs along nA x nB) and fits them; the first list's
// records first. point (or null) starts and ends every record that reaches a list's end.
SurfaceIntersection *fit_lists(const ConeSphere &cs, const ConeDef *cone, const SurfaceDef *sphere,
                               IntersectionPointNode *head1, IntersectionPointNode *head2, int sense1, int sense2,
                               const Point3 *point) {
  HeldList first(head1), second(head2 == head1 ? nullptr : head2);
  // A list (or ring) that runs into the second head is refined as two halves, and fitted once.
  bool one_ring = false;
  if (head2 != nullptr && head1 != nullptr) {
    for (const IntersectionPointNode *n = head1->next; n != nullptr && n != head1; n = n->next) {
      if (n == head2) one_ring = true;
    }
  }
  if (one_ring) second.head = nullptr;
  IntersectionPointNode *list1 = head1, *list2 = head2;
  ssi_curves_from_points(cone, sphere, cs.box, list1 != nullptr ? &list1 : nullptr, list2 != nullptr ? &list2 : nullptr,
                         sense1, sense2);
  first.head = list1;
  if (!one_ring) second.head = list2;
  HeldEndPoint shared(point);
  SsiRecordList result;
  IntersectionPointNode *nodes = first.head;
  first.head = nullptr;
  result.append(ssi_curve_from_point_list(nodes, cs.a(), cs.b(), cs.box, shared.point, shared.point));
  if (!one_ring) {
    nodes = second.head;
    second.head = nullptr;
    result.append(ssi_curve_from_point_list(nodes, cs.a(), cs.b(), cs.box, shared.point, shared.point));
  }
  return result.release();
}

// A closed list of one node, traced once round the cone.
SurfaceIntersection *ring_of_one(const ConeSphere &cs, const ConeDef *cone, const SurfaceDef *sphere,
                                 const Point3 &p) {
  IntersectionPointNode *ring = node_at(cone, sphere, p);
  ring->next = ring;
  return fit_lists(cs, cone, sphere, ring, nullptr, node_sense(cone, *ring), 0, nullptr);
}

// A circle about the cone's axis through p, turning along nA x nB there.
EllipseDef *parallel_circle(const ConeSphere &cs, const ConeDef *cone, const SurfaceDef *sphere, const Point3 &p) {
  const Point3 centre = cs.axis_foot(p);
  Vector3 major, turn;
  point3_diff(major, p, centre);
  UnitVector3 normal = cs.axis();
  if (vec3_dot(vec3_cross(turn, normal, major), tangent_at(cone, sphere, p)) < 0.0) unit3_neg(normal, normal);
  return new EllipseDef(&centre, &normal, &major, 1.0, 0.0);
}

// The points where the generator through the base point meets the sphere (a new list).
IntersectionPointNode *generator_hits(const ConeSphere &cs, const ConeDef *cone, const SurfaceDef *sphere) {
  return ssi_cone_generator_points(cone, cs.base_point(), sphere);
}

}  // namespace

int ssi_cone_sphere_node_directions(const Point3 *p, const ConeDef *cone, const SphereDef *sphere, UnitVector3 *d1,
                                    UnitVector3 *d2) {
  UnitVector3 nc, ns, u, w;
  cone->normal_at_point(&nc, p, nullptr);
  sphere->normal_at_point(&ns, p, nullptr);
  Vector3 cross;
  vec3_normalise(u, vec3_cross(cross, nc, cone->base.normal));
  vec3_normalise(w, vec3_cross(cross, u, nc));
  // Normal curvatures against the cone's normal: the cone's along u (none along its generator
  // w), the sphere's the same in every direction.
  double kc = cone->curvature_across_at_point(p, &w, nullptr);
  double ks = (vec3_dot(nc, ns) < 0.0 ? -1.0 : 1.0) / sphere->radius;
  if (trace_surface_intersection.at(TRACE_DETAILS) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "cone-sphere: node curvatures cone %.17g sphere %.17g\n", kc, ks);
  }
  if ((kc >= 0.0 && ks < 0.0) || (kc < 0.0 && ks > 0.0)) return 0;
  if (kc < 0.0) {
    kc = -kc;
    ks = -ks;
  }
  if (ks > kc + g_direction_tolerance) return 0;
  if (ks > kc - g_direction_tolerance) {
    *d1 = u;
    return 1;
  }
  // Along gamma w + sigma u the cone's normal curvature kc sigma^2 is the sphere's.
  const double sigma = std::sqrt(ks) / std::sqrt(kc), gamma = std::sqrt(std::fmax(1.0 - sigma * sigma, 0.0));
  Vector3 along, turn;
  vec3_normalise(*d1, vec3_add(along, vec3_scale(along, gamma, w), vec3_scale(turn, sigma, u)));
  vec3_normalise(*d2, vec3_add(along, vec3_scale(along, -gamma, w), vec3_scale(turn, sigma, u)));
  return 2;
}

SurfaceIntersection *ssi_cone_sphere_contact_codes(const ConeDef *cone, const SphereDef *sphere, int swapped,
                                                   SurfaceIntersection *record, int inner) {
  const bool sphere_negative = sphere->radius < 0.0;
  const int cone_code = sphere_negative ? REL_BEHIND : REL_IN_FRONT;
  const bool f = (inner != 0) == (cone->cos_half_angle < 0.0);
  const int sphere_code = f ? REL_BEHIND : REL_IN_FRONT;
  record->kind = sphere_negative == f ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS;
  if (swapped) {
    ssi_set_relation_codes(record, sphere_code, cone_code);
  } else {
    ssi_set_relation_codes(record, cone_code, sphere_code);
  }
  return record;
}

namespace {

SurfaceIntersection *contact_point(const ConeSphere &cs, const Point3 &at, int inner) {
  SurfaceIntersection *record = ssi_touching_point_record(at, SSI_ORDINARY, REL_IN_FRONT, REL_IN_FRONT);
  return ssi_cone_sphere_contact_codes(cs.cone, cs.sphere, cs.swapped, record, inner);
}

// Every generator leaves the sphere once: one closed curve round the cone.
SurfaceIntersection *apex_inside(const ConeSphere &cs) {
  trace_line("apex inside the sphere");
  SphereDef copy = *cs.sphere;
  if (cs.swapped) copy.radius = -copy.radius;
  HeldList hits(generator_hits(cs, cs.cone, &copy));
  if (hits.head == nullptr) raise_error(MSG_SSI_GENERATOR_MISSES);
  if (hits.head->next != nullptr) raise_error(MSG_SSI_GENERATOR_HIT_COUNT);
  const Point3 y = hits.head->point;
  if (cs.axis_through_centre()) {
    trace_line("coaxial: one circle");
    return new SurfaceIntersection(parallel_circle(cs, cs.cone, &copy, y), nullptr, nullptr, nullptr);
  }
  return ring_of_one(cs, cs.cone, &copy, y);
}

// The apex lies on the sphere (record r holds it).
SurfaceIntersection *apex_on(const ConeSphere &cs, SurfaceIntersection *r) {
  SsiRecordList held(r);
  const Point3 v = r->start->position;
  trace_point("apex on the sphere at", v);
  const ConeDef &cone = *cs.cone;
  Vector3 radial;
  UnitVector3 q, a_open = cs.axis();
  vec3_normalise(q, point3_diff(radial, v, cs.sphere->centre));
  if ((cone.sin_half_angle < 0.0) != (cone.cos_half_angle < 0.0)) unit3_neg(a_open, a_open);
  Vector3 w;
  const double cos_theta = vec3_dot(a_open, q), sin_theta = vec3_length(vec3_cross(w, a_open, q));
  const double tau = std::sqrt(APEX_ANGLE_FACTOR * g_resolution / std::fabs(cs.sphere->radius));
  const double s = std::fabs(cone.sin_half_angle), c = std::fabs(cone.cos_half_angle);
  const int sphere_code = code_if(cs.cone_negative(), REL_BEHIND, REL_IN_FRONT);
  if (cos_theta > 0.0 && c * cos_theta - s * sin_theta > -tau) {
    trace_line("the cone leaves the sphere at its apex: one touching point");
    held.release();
    r->kind = SSI_ORDINARY;
    cs.set_codes(r, code_if(cs.sphere_negative(), REL_BEHIND, REL_IN_FRONT), sphere_code);
    return r;
  }
  if (cos_theta <= 0.0 && c * cos_theta + s * sin_theta < -tau) {
    trace_line("the cone enters the sphere at its apex: the apex and one closed curve");
    r->kind = SSI_ORDINARY;
    cs.set_codes(r, code_if(cs.sphere_negative(), REL_IN_FRONT, REL_BEHIND), sphere_code);
    held.append(apex_inside(cs));
    return held.release();
  }
  trace_line("the curve runs through the apex");
  SphereDef copy = *cs.sphere;
  if (cs.swapped) copy.radius = -copy.radius;
  UnitVector3 n;
  copy.normal_at_point(&n, &v, nullptr);
  const Vector3 nv = n;
  const PlaneDef tangent_plane(&v, &nv);
  SsiRecordList lines(ssi_plane_cone(&tangent_plane, cs.cone, 1, nullptr));
  if (lines.head != nullptr && lines.head->next == nullptr && lines.head->curve == nullptr) {
    // The plane meets the cone only at the apex.
    return lines.release();
  }
  Vector3 leaving, arriving;
  bool has_leaving = false, has_arriving = false;
  for (const SurfaceIntersection *line = lines.head; line != nullptr; line = line->next) {
    const auto *l = dynamic_cast<const LineDef *>(line->curve);
    if (l == nullptr) continue;
    const Vector3 d = l->direction;
    Vector3 from_apex;
    // Which end of the line is at the apex decides whether it leaves or arrives there.
    const bool starts_at_apex =
        line->start != nullptr && vec3_length(point3_diff(from_apex, line->start->position, v)) < g_resolution;
    if (starts_at_apex && !has_leaving) {
      leaving = d;
      has_leaving = true;
    } else if (!has_arriving) {
      arriving = d;
      has_arriving = true;
    } else if (!has_leaving) {
      vec3_neg(leaving, d);
      has_leaving = true;
    }
  }
  if (!has_leaving && has_arriving) {
    vec3_neg(leaving, arriving);
    has_leaving = true;
  }
  if (!has_leaving || !has_arriving) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  IntersectionPointNode *head = new IntersectionPointNode(nullptr, v, &leaving);
  head->next = new IntersectionPointNode(nullptr, v, &arriving);
  const int y = (copy.radius < 0.0) != (cone.sin_half_angle < 0.0) ? 1 : 0;
  return fit_lists(cs, cs.cone, &copy, head, nullptr, y, 1 - y, &v);
}

// A coaxial circular cone with its apex outside the sphere: two circles, a touching circle or
// nothing, as the generator through the base point meets the sphere.
SurfaceIntersection *apex_outside_coaxial(const ConeSphere &cs) {
  HeldList hits(generator_hits(cs, cs.cone, cs.sphere));
  const ConeDef &cone = *cs.cone;
  if (hits.head == nullptr) {
    trace_line("coaxial, apart");
    return nullptr;
  }
  if (hits.head->next == nullptr) {
    trace_line("coaxial: touching along a circle");
    const Point3 y = hits.head->point;
    const Point3 centre = cs.axis_foot(y);
    Vector3 major;
    point3_diff(major, y, centre);
    SurfaceIntersection *record =
        new SurfaceIntersection(new EllipseDef(&centre, &cs.axis(), &major, 1.0, 0.0), nullptr, nullptr, nullptr);
    ssi_cone_sphere_contact_codes(cs.cone, cs.sphere, cs.swapped, record, 0);
    int cone_contact, sphere_contact;
    if (std::fabs(cone.cos_half_angle) >= std::fabs(cone.sin_half_angle)) {
      const Vector3 n = cs.axis();
      record->contact_surface = new PlaneDef(&centre, &n);
      cone_contact = code_if(cs.cone_negative(), 1, 2);
      sphere_contact = code_if(cs.sphere_negative(), 1, 2);
    } else {
      record->contact_surface = new ConeDef(&centre, &cs.axis(), &major, 1.0, 0.0, 0.0, 1.0);
      const bool s_negative = cone.sin_half_angle < 0.0;
      cone_contact = code_if(s_negative, 1, 2);
      sphere_contact = code_if((s_negative == cs.cone_negative()) != cs.sphere_negative(), 2, 1);
    }
    record->contact_codes[0] = cs.swapped ? sphere_contact : cone_contact;
    record->contact_codes[1] = cs.swapped ? cone_contact : sphere_contact;
    return record;
  }
  trace_line("coaxial: two circles");
  SphereDef copy = *cs.sphere;
  if (cs.swapped) copy.radius = -copy.radius;
  SsiRecordList result;
  for (const IntersectionPointNode *hit = hits.head; hit != nullptr; hit = hit->next) {
    result.push_front(new SurfaceIntersection(parallel_circle(cs, cs.cone, &copy, hit->point), nullptr, nullptr, nullptr));
  }
  return result.release();
}

// Where the sphere touches the cone at two points h1 and h2: two circles through both, each of two
// arcs, found where the sphere's great circle across h1 - h2 meets the cone.
SurfaceIntersection *two_touching_points(const ConeSphere &cs, const ConeDef *cone, const Point3 &h1,
                                         const Point3 &h2) {
  trace_line("two touching points: two circles through both");
  const double g = std::fabs(cs.sphere->radius);
  Vector3 chord, major;
  UnitVector3 e;
  vec3_normalise(e, point3_diff(chord, h1, h2));
  Vector3 across;
  vec3_cross(across, e, cs.axis());
  if (vec3_length(across) < g_direction_tolerance) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  vec3_scale(major, g / vec3_length(across), across);
  const EllipseDef great(&cs.sphere->centre, &e, &major, 1.0, 0.0);
  SphereDef copy = *cs.sphere;
  if (cs.swapped) copy.radius = -copy.radius;
  return ssi_touching_point_circles(great, cone, h1, h2,
                                    [&](const Point3 &at) { return tangent_at(cs.cone, &copy, at); });
}

// Two loops crossing at the touching point h, each through one of the other points (or none).
SurfaceIntersection *loops_at_crossing(const ConeSphere &cs, const ConeDef *cone, const Point3 &h,
                                       const Point3 *first, const Point3 *second) {
  UnitVector3 b1, b2;
  if (ssi_cone_sphere_node_directions(&h, cs.cone, cs.sphere, &b1, &b2) < 2) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  // The branch directions lie symmetric about the generator through h: the four half-branches are
  // one pair per side of it and one pair per side of the circle round the axis there.
  UnitVector3 nc;
  cone->normal_at_point(&nc, &h, nullptr);
  Vector3 generator, w, round;
  UnitVector3 along;
  vec3_normalise(along, vec3_cross(generator, vec3_cross(w, nc, cs.axis()), nc));
  vec3_cross(round, along, nc);
  const auto mirror = [](const Vector3 &e, const Vector3 &direction) {
    Vector3 out, part;
    vec3_scale(part, 2.0 * vec3_dot(e, direction) / vec3_dot(direction, direction), direction);
    return vec3_sub(out, e, part);
  };
  Vector3 e1 = b1, e2 = b2;
  const bool through_points = first != nullptr && second != nullptr;
  if (through_points) {
    // Each loop keeps to one side of the generator, through the crossing on that side, leaving h
    // on one side of the circle round the axis and coming back on the other.
    if (vec3_dot(e1, round) < 0.0) vec3_neg(e1, e1);
    vec3_neg(e2, e1);
    Vector3 v;
    if (vec3_dot(point3_diff(v, *first, h), round) < 0.0) std::swap(first, second);
  } else {
    // Each loop keeps to one side of the circle round the axis and crosses the generator.
    if (vec3_dot(e1, round) < 0.0) vec3_neg(e1, e1);
    if (vec3_dot(e2, round) < 0.0) vec3_neg(e2, e2);
  }
  const double step = 1e-4 * std::fabs(cs.sphere->radius);
  IntersectionPointNode *heads[2], *turns[2] = {nullptr, nullptr};
  int senses[2];
  const Vector3 *es[2] = {&e1, &e2};
  const Point3 *through[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    Vector3 leave = *es[k], arrive = mirror(*es[k], through_points ? static_cast<Vector3>(along) : round);
    bool leaves;
    if (through_points) {
      // The loop runs through its crossing from the half it left h by to the other.
      leaves = vec3_dot(leave, along) * vec3_dot(tangent_at(cone, cs.sphere, *through[k]), along) < 0.0;
    } else {
      // nA x nB a short way along the half-branch points onward.
      Point3 ahead;
      Vector3 shift;
      point3_add_vec(ahead, h, vec3_scale(shift, step, leave));
      leaves = vec3_dot(tangent_at(cone, cs.sphere, ahead), leave) > 0.0;
    }
    if (!leaves) std::swap(leave, arrive);
    vec3_neg(arrive, arrive);
    IntersectionPointNode *head = new IntersectionPointNode(nullptr, h, &leave);
    IntersectionPointNode *last = head;
    // Through a crossing on the outline the cone's parameter turns: the list runs on from there
    // as a second list of the other sense.
    if (through[k] != nullptr) last = turns[k] = last->next = node_at(cone, cs.sphere, *through[k]);
    last->next = new IntersectionPointNode(nullptr, h, &arrive);
    heads[k] = head;
    senses[k] = node_sense(cone, *head);
  }
  SsiRecordList result(fit_lists(cs, cone, cs.sphere, heads[0], turns[0], senses[0], 1 - senses[0], &h));
  result.append(fit_lists(cs, cone, cs.sphere, heads[1], turns[1], senses[1], 1 - senses[1], &h));
  return result.release();
}

bool touch_before(const IntersectionPoint *hit, int code) { return hit->relation_before == code; }

// The apex outside the sphere, seen along E, the touching circle of the tangent cone from it.
SurfaceIntersection *apex_outside(const ConeSphere &cs, const EllipseDef *e) {
  trace_line("apex outside the sphere");
  if (cs.axis_through_centre()) return apex_outside_coaxial(cs);
  ConeDef positive = *cs.cone;
  if (cs.cone_negative()) cs.cone->reversed(&positive);
  CurveBounds whole(e, nullptr, nullptr);
  CsiHitList hits(g_csi_intersect(e, &positive, &whole, nullptr));
  csi_merge_close_hits(hits.head, true);
  // From here the cone runs reversed when it is the caller's B, so cone x sphere is nA x nB.
  ConeDef k = *cs.cone;
  if (cs.swapped) cs.cone->reversed(&k);
  const bool x = (k.cos_half_angle < 0.0) != cs.sphere_negative();
  if (hits.head == nullptr) {
    HeldList crossings(generator_hits(cs, &k, cs.sphere));
    if (crossings.head == nullptr) {
      trace_line("no generator meets the sphere");
      return nullptr;
    }
    if (crossings.head->next == nullptr) raise_error(MSG_SSI_GENERATOR_HIT_COUNT);
    trace_line("two closed curves round the cone");
    const Point3 y1 = crossings.head->point, y2 = crossings.head->next->point;
    SsiRecordList result(ring_of_one(cs, &k, cs.sphere, y1));
    result.append(ring_of_one(cs, &k, cs.sphere, y2));
    return result.release();
  }
  SsiRecordList result;
  // Where E touches the cone from inside the surfaces touch at an isolated point.
  std::vector<const IntersectionPoint *> kept;
  for (const IntersectionPoint *hit = hits.head; hit != nullptr; hit = hit->next) {
    if (touch_before(hit, CS_TOUCH_INSIDE)) {
      trace_point("touching point", hit->position);
      result.push_front(contact_point(cs, hit->position, 0));
    } else {
      kept.push_back(hit);
    }
  }
  const int n = static_cast<int>(kept.size());
  if (n == 0) return result.release();
  // Start at the last hit after which E runs outside the cone: hits pair up along E's arcs outside.
  int start = 0;
  for (int i = 0; i < n; ++i) {
    if (kept[i]->relation_after == CS_OUTSIDE) start = i;
  }
  std::vector<const IntersectionPoint *> ring;
  for (int i = 0; i < n; ++i) ring.push_back(kept[(start + i) % n]);
  const IntersectionPoint *h1 = ring[0];
  if (touch_before(h1, CS_TOUCH_OUTSIDE)) {
    if (n >= 2) {
      SsiRecordList circles(two_touching_points(cs, &k, h1->position, ring[1]->position));
      circles.append(result.release());
      return circles.release();
    }
    UnitVector3 d1, d2;
    const int count = ssi_cone_sphere_node_directions(&h1->position, cs.cone, cs.sphere, &d1, &d2);
    if (count == 0) {
      trace_line("one isolated touching point");
      result.push_front(contact_point(cs, h1->position, 1));
      return result.release();
    }
    if (count == 1) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
    trace_line("two loops crossing where the surfaces touch");
    SsiRecordList loops(loops_at_crossing(cs, &k, h1->position, nullptr, nullptr));
    loops.append(result.release());
    return loops.release();
  }
  if (n >= 3 && touch_before(ring[1], CS_TOUCH_OUTSIDE)) {
    trace_line("the curve crosses itself where the surfaces touch");
    SsiRecordList loops(loops_at_crossing(cs, &k, ring[1]->position, &h1->position, &ring[2]->position));
    loops.append(result.release());
    return loops.release();
  }
  if (n % 2 != 0) raise_error(MSG_SSI_UNPAIRED_CROSSING);
  for (int i = 0; i < n; i += 2) {
    trace_line("a closed curve between two points of the outline");
    const Point3 &p = ring[i]->position, &q = ring[i + 1]->position;
    Vector3 chord, offset, w;
    point3_diff(chord, p, q);
    point3_diff(offset, cs.sphere->centre, cs.cone->base.centre);
    const double side = vec3_dot(vec3_cross(w, chord, offset), cs.axis());
    const bool from_q = x == (side > 0.0);
    IntersectionPointNode *first = node_at(&k, cs.sphere, from_q ? q : p);
    IntersectionPointNode *second = node_at(&k, cs.sphere, from_q ? p : q);
    first->next = second;
    second->next = first;
    SsiRecordList loop(fit_lists(cs, &k, cs.sphere, first, second, x ? 0 : 1, x ? 1 : 0, nullptr));
    loop.append(result.release());
    result.head = loop.release();
  }
  return result.release();
}

}  // namespace

SurfaceIntersection *ssi_cone_sphere(const ConeDef *cone, const SphereDef *sphere, int swapped, const Box3 *box) {
  const ConeSphere cs{cone, sphere, swapped, box};
  // The view from the apex (along the axis from infinity for a cylinder).
  const double r = vec3_length(cone->base.major_axis);
  const double curvature = cone->is_cylinder() ? 0.0 : -cone->sin_half_angle / (r * cone->cos_half_angle);
  SsiRecordList outline(plane_section_by(sphere, &cone->base.normal, curvature, &cone->base.centre, nullptr, nullptr));
  SurfaceIntersection *result;
  if (outline.head == nullptr) {
    result = apex_inside(cs);
  } else if (outline.head->curve == nullptr) {
    result = apex_on(cs, outline.release());
  } else {
    const auto *e = dynamic_cast<const EllipseDef *>(outline.head->curve);
    if (e == nullptr) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
    result = apex_outside(cs, e);
  }
  return ssi_trim_results(result, box);
}
