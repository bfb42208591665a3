// Plane and torus. Planes across the axis and through it give circles in closed form; every other
// plane is classified by where its line of steepest ascent along the axis, through the foot of the
// centre, meets the torus, and its section is traced through point lists from those hits (the
// bitangent planes get their Villarceau circles in closed form).
#include <cmath>
#include <cstdio>
#include <utility>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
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
#include "surfint/torus_pairs/torus_pair_circles.h"
#include "surfint/torus_pairs/torus_branch_directions.h"
#include "surfint/point_lists/torus_point_lists.h"

namespace {

constexpr unsigned TRACE_CASES = 30;
// The steepest line meets a torus at most this often.
constexpr int MAX_HITS = 4;

// Writes nothing unless the trace option is on and a debug file is open, so callers need no test
// of their own.
void trace_line(const char *text) {
  if (trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "plane-torus: %s\n", text);
  }
}

// Everything the routines of one call share.
struct PlaneTorus {
  const PlaneDef *plane;
  const TorusDef *torus;  // the caller's
  TorusDef copy;          // reversed when the plane is the caller's A, so traces run along nA x nB
  // Nonzero when the torus is the caller's A and the plane its B; codes, curve directions and the
  // surfaces handed to the fitter all depend on it.
  int swapped;
  const Box3 *box;
  // Stays unset until general() fills it in; the perpendicular and meridian cases must not read
  // it.
  UnitVector3 d;          // the radial direction towards the plane's normal
  // a() and b() give the surfaces back in the caller's order, using the caller's torus and not the
  // possibly reversed copy.
  const SurfaceDef *a() const { return swapped ? static_cast<const SurfaceDef *>(torus) : plane; }
  const SurfaceDef *b() const { return swapped ? static_cast<const SurfaceDef *>(plane) : torus; }
  // The sign of the minor radius carries the torus's sense: when it is negative the normal points
  // into the tube.
  bool negative() const { return torus->minor_radius < 0.0; }
  // Signed distance of the torus centre from the plane, positive on the side the plane's normal
  // points to. Moving the centre by minus this along the normal lands on the plane.
  double centre_height() const {
    Vector3 v;
    return vec3_dot(point3_diff(v, torus->centre, plane->root), plane->normal);
  }
  // The touching-point record with the plane's and the torus's codes.
  SurfaceIntersection *touch(const Point3 &at, int kind, int plane_code, int torus_code) const {
    return swapped ? ssi_touching_point_record(at, kind, torus_code, plane_code)
                   : ssi_touching_point_record(at, kind, plane_code, torus_code);
  }
  // Valid only where the surfaces cross. Where they touch, their normals are parallel and fix no
  // tangent, so the singular cases build their nodes from branch directions instead.
  IntersectionPointNode *node(const Point3 &at) const {
    UnitVector3 tangent;
    ssi_tangent_direction(&tangent, &at, &copy, plane, 0, 0);
    const Vector3 direction = tangent;
    return new IntersectionPointNode(nullptr, at, &direction);
  }
  // y of the refinements through the poles and the four-hit rings.
  int pole_flag() const {
    // Combines the sense of the copy with the side of the axis the plane's normal leans to. With a
    // positive copy and axis · normal = 0.5 it gives 1; changing either sign alone gives 0.
    // Callers pass the flag and its complement as the two senses.
    return ((copy.minor_radius < 0.0) != (vec3_dot(torus->axis, plane->normal) >= 0.0)) ? 1 : 0;
  }
};

double distance_from_axis(const TorusDef *torus, const Point3 &p) {
  // The axis is a unit vector, so the length of the cross product is the distance itself.
  Vector3 v, w;
  return vec3_length(vec3_cross(w, point3_diff(v, p, torus->centre), torus->axis));
}

// Frees the list's nodes unless the records were made from them.
SurfaceIntersection *records_of(const PlaneTorus &pt, IntersectionPointNode **list, IntersectionEndPoint *start,
                                IntersectionEndPoint *end) {
  // The caller's pointer is cleared before the fitter takes the nodes, so the list pair no longer
  // refers to nodes it has given up.
  IntersectionPointNode *nodes = *list;
  *list = nullptr;
  return ssi_curve_from_point_list(nodes, pt.a(), pt.b(), pt.box, start, end);
}

// Both lists refined and fitted, the second list's records first; point (or null) starts and
// ends every record that reaches a list's end.
SurfaceIntersection *fit_both(const PlaneTorus &pt, PointListPair &lists, int use_reference, int sense1, int sense2,
                              const Point3 *point) {
  // Refinement walks the copy, whose sense sets the direction of travel, while the fitting below
  // uses the caller's own surfaces. It has to come first, because the lists hold only a few seed
  // nodes until then.
  ssi_refine_point_list(&pt.copy, pt.plane, pt.d, use_reference, lists.head1, lists.head2, sense1, sense2);
  HeldEndPoint shared(point);
  SsiRecordList result(records_of(pt, &lists.head2, shared.point, shared.point));
  result.append(records_of(pt, &lists.head1, shared.point, shared.point));
  return result.release();
}

// Expects the plane's normal along the axis, in either sense. The height l of the centre then
// decides everything: beyond the tube there is no section, at the tube's radius a contact circle
// of radius R, and below it circles of radius R - v and R + v.
SurfaceIntersection *perpendicular(const PlaneTorus &pt) {
  const UnitVector3 &n = pt.plane->normal;
  const double rho = pt.torus->minor_radius;
  const double major_radius = pt.torus->major_radius;
  const double l = pt.centre_height();
  Point3 foot;
  Vector3 shift;
  point3_add_vec(foot, pt.torus->centre, vec3_scale(shift, -l, n));
  const UnitVector3 across = torus_across_axis(pt.torus->axis);
  if (std::fabs(l) > std::fabs(rho) + g_resolution) return nullptr;
  // A band of one resolution on either side of the tube's radius counts as contact, so the two
  // nearly equal circles of a near-tangent plane are never built.
  if (std::fabs(l) > std::fabs(rho) - g_resolution) {
    trace_line("plane touches the tube along a parallel circle");
    if (major_radius <= 0.0) return nullptr;
    const int plane_code = rho < 0.0 ? REL_BEHIND : REL_IN_FRONT;
    const int torus_code = l < 0.0 ? REL_BEHIND : REL_IN_FRONT;
    // With rho > 0 and l < 0 the plane lies beyond the centre along its own normal. The tube's
    // outward normal at the contact points the same way, so the kind is SSI_SAME_NORMALS; a
    // negative rho turns the torus's normal round and gives the opposite kind.
    const int kind = (rho < 0.0) == (l < 0.0) ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS;
    Vector3 major;
    vec3_scale(major, major_radius, across);
    SurfaceIntersection *record = new SurfaceIntersection(torus_pair_circle(foot, n, major), nullptr, nullptr, nullptr);
    record->kind = kind;
    if (pt.swapped) {
      ssi_set_relation_codes(record, torus_code, plane_code);
    } else {
      ssi_set_relation_codes(record, plane_code, torus_code);
    }
    record->contact_surface = new ConeDef(&foot, &n, &major, 1.0, 0.0, 0.0, 1.0);
    const int torus_contact = kind == SSI_SAME_NORMALS ? 1 : 2;
    // Contact codes follow the caller's order. The plane's is 1 in both cases; the torus's matches
    // it when the normals agree and is 2 when they oppose.
    record->contact_codes[0] = pt.swapped ? torus_contact : 1;
    record->contact_codes[1] = pt.swapped ? 1 : torus_contact;
    return record;
  }
  trace_line("plane across the axis cuts two parallel circles");
  // Half the chord the plane cuts from the tube circle. For R = 10, rho = 5, l = 3 it is 4, giving
  // circles of radius 6 and 14.
  const double v = std::sqrt(std::fmax(rho * rho - l * l, 0.0));
  SsiRecordList result;
  const double inner = major_radius - v;
  // A negative inner radius means the chord reaches past the axis, where the inner circle is no
  // part of the surface. For R = 3, rho = 5, l = 3 the radii are -1 and 7, and only the outer
  // circle remains. Within resolution of zero the circle becomes a point on the axis.
  if (inner >= -g_resolution) {
    if (inner <= g_resolution) {
      result.push_front(pt.touch(foot, SSI_ORDINARY, rho < 0.0 ? REL_IN_FRONT : REL_BEHIND,
                                 l < 0.0 ? REL_IN_FRONT : REL_BEHIND));
    } else {
      Vector3 major;
      EllipseDef *ring = torus_pair_circle(foot, n, vec3_scale(major, inner, across));
      SurfaceIntersection *record = new SurfaceIntersection(ring, nullptr, nullptr, nullptr);
      // The torus's normal leans towards the axis on the inner circle and away from it on the
      // outer one, so nA x nB runs opposite ways round them. That is why this test is the negation
      // of the one for the outer circle.
      if ((pt.swapped != 0) == (rho < 0.0)) record->curve->reverse();
      result.push_front(record);
    }
  }
  const double outer = major_radius + v;
  if (outer >= -g_resolution) {
    if (outer <= g_resolution) {
      result.push_front(pt.touch(foot, SSI_ORDINARY, rho < 0.0 ? REL_BEHIND : REL_IN_FRONT,
                                 l < 0.0 ? REL_BEHIND : REL_IN_FRONT));
    } else {
      Vector3 major;
      EllipseDef *ring = torus_pair_circle(foot, n, vec3_scale(major, outer, across));
      SurfaceIntersection *record = new SurfaceIntersection(ring, nullptr, nullptr, nullptr);
      if ((pt.swapped != 0) != (rho < 0.0)) record->curve->reverse();
      result.push_front(record);
    }
  }
  return result.release();
}

// Expects a plane that contains the axis, within tolerance. It cuts the tube in two circles of
// radius |rho| centred at R on either side of the axis.
SurfaceIntersection *meridian(const PlaneTorus &pt) {
  trace_line("meridian plane: two tube circles");
  const UnitVector3 &n = pt.plane->normal;
  const UnitVector3 &axis = pt.torus->axis;
  const double rho = pt.torus->minor_radius;
  Vector3 e, shift, major;
  // Lies in the plane and across the axis. It is used without normalising, since the two unit
  // vectors are perpendicular here to within the direction tolerance.
  vec3_cross(e, n, axis);
  vec3_scale(major, rho, axis);
  Point3 first_centre, second_centre;
  point3_add_vec(first_centre, pt.torus->centre, vec3_scale(shift, pt.torus->major_radius, e));
  point3_add_vec(second_centre, pt.torus->centre, vec3_scale(shift, -pt.torus->major_radius, e));
  EllipseDef *first = torus_pair_circle(first_centre, n, major);
  EllipseDef *second = torus_pair_circle(second_centre, n, major);
  const bool reverse = (pt.swapped != 0) != (rho < 0.0);
  if (reverse) {
    first->reverse();
    second->reverse();
  }
  // The circles of a ring torus stay clear of the axis and are kept whole. Otherwise they meet on
  // the axis and only the arcs between the poles belong to the surface.
  if (pt.torus->is_ring()) {
    SsiRecordList result(new SurfaceIntersection(first, nullptr, nullptr, nullptr));
    result.push_front(new SurfaceIntersection(second, nullptr, nullptr, nullptr));
    return result.release();
  }
  // The poles lie where the tube circles cross the axis: for R = 3, rho = 5 at heights 4 and -4.
  // Reversing the circles exchanges the two, so that each arc still covers the part on the surface
  // and not the rest of its circle.
  const double h = reverse ? -pt.torus->apex_height() : pt.torus->apex_height();
  Point3 high, low;
  point3_add_vec(high, pt.torus->centre, vec3_scale(shift, h, axis));
  point3_add_vec(low, pt.torus->centre, vec3_scale(shift, -h, axis));
  const HeldEndPoint top(&high), bottom(&low);
  // Both circles turn the same way about n, so one leaves the top pole outwards and the other
  // reaches it from outside. Hence the ends are exchanged between the records, which share the
  // same two end points.
  SsiRecordList result(new SurfaceIntersection(first, nullptr, top.point, bottom.point));
  result.push_front(new SurfaceIntersection(second, nullptr, bottom.point, top.point));
  return result.release();
}

SurfaceIntersection *no_hit(const PlaneTorus &pt) {
  Vector3 w;
  const double sine = vec3_length(vec3_cross(w, pt.plane->normal, pt.torus->axis));
  // Along the spine circle the distance to the plane varies by R times the sine of the angle
  // between normal and axis. With R = 10 and a sine of 0.5, a centre height above 5 leaves the
  // spine wholly on one side. Otherwise the plane cuts the tube beside the steepest line, although
  // that line misses it.
  if (std::fabs(pt.centre_height()) > pt.torus->major_radius * sine) {
    trace_line("no hit: the plane misses the spine circle");
    return nullptr;
  }
  trace_line("no hit: loops seeded on the outer equator");
  PointListPair lists;
  int sense1, sense2;
  ssi_torus_seed_point_lists(&pt.copy, pt.plane, pt.d, 0, &lists.head1, &lists.head2, &sense1, &sense2);
  return fit_both(pt, lists, 0, sense1, sense2, nullptr);
}

// The two branch directions at a point where the plane touches the saddle side; 20002 without.
void saddle_directions(const PlaneTorus &pt, const Point3 &at, UnitVector3 *d1, UnitVector3 *d2) {
  // The 0.0 is the normal curvature of the other surface, which is zero for a plane. Fewer than
  // two directions leave no crossing to trace from.
  if (torus_branch_directions_at_contact(at, &pt.copy, 0.0, d1, d2) < 2) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
}

// Measured on the copy, so the sign already allows for the order of the caller's surfaces.
double normal_sign(const PlaneTorus &pt, const Point3 &at) {
  UnitVector3 normal;
  pt.copy.normal_at_point(&normal, &at, nullptr);
  return vec3_dot(normal, pt.plane->normal);
}

SurfaceIntersection *one_hit(const PlaneTorus &pt, const IntersectionPoint *hit) {
  const Point3 &h = hit->position;
  // Farther out than the spine the tube curves away from the plane on all sides, so the contact is
  // isolated. Nearer the axis it is saddle-shaped and two branches pass through the contact.
  if (distance_from_axis(pt.torus, h) > pt.torus->major_radius) {
    const int plane_code = pt.negative() ? REL_BEHIND : REL_IN_FRONT;
    const int torus_code = pt.centre_height() >= 0.0 ? REL_IN_FRONT : REL_BEHIND;
    int kind = SSI_ORDINARY;
    // A relation of plain inside or outside marks a crossing and not a touch, so no agreement of
    // normals is recorded.
    if (hit->relation_before != CS_INSIDE && hit->relation_before != CS_OUTSIDE) {
      kind = plane_code == torus_code ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS;
    }
    trace_line(kind == SSI_ORDINARY ? "one hit: an isolated crossing point" : "one hit: touching the outer side");
    return pt.touch(h, kind, plane_code, torus_code);
  }
  trace_line("one hit: touching the saddle side, a figure of eight");
  UnitVector3 d1, d2;
  saddle_directions(pt, h, &d1, &d2);
  Vector3 e1, e2;
  // Chooses which branch direction a loop leaves along and which it returns along, so that both
  // loops run with nA x nB whichever way the copy's normal faces.
  if (normal_sign(pt, h) > 0.0) {
    vec3_neg(e1, d2);
    e2 = d1;
  } else {
    e1 = d1;
    vec3_neg(e2, d2);
  }
  Vector3 minus_e1, minus_e2;
  vec3_neg(minus_e1, e1);
  vec3_neg(minus_e2, e2);
  PointListPair lists;
  // Each list starts and ends at the contact, the second with both directions negated, which gives
  // the opposite lobe. The two are refined in opposite senses.
  lists.head1 = new IntersectionPointNode(new IntersectionPointNode(nullptr, h, &e2), h, &e1);
  lists.head2 = new IntersectionPointNode(new IntersectionPointNode(nullptr, h, &minus_e2), h, &minus_e1);
  return fit_both(pt, lists, 0, 1, 0, &h);
}

SurfaceIntersection *two_hits(const PlaneTorus &pt, Point3 h1, Point3 h2) {
  // The points are taken by value so they can be exchanged here; if either is a pole, it is h1
  // from now on.
  if (distance_from_axis(pt.torus, h2) < g_resolution) std::swap(h1, h2);
  const int y = pt.pole_flag();
  PointListPair lists;
  if (distance_from_axis(pt.torus, h1) < g_resolution) {
    trace_line(pt.torus->major_radius <= 0.0 ? "two hits: a pole of a torus without hole"
                                             : "two hits: a pole of a spindle torus");
    UnitVector3 d1, d2;
    if (torus_branch_directions_at_apex(&pt.copy, h1, pt.plane->normal, &d1, &d2) < 2) {
      raise_error(MSG_SSI_DEGENERATE_BRANCHES);
    }
    const Vector3 e1 = d1, e2 = d2;
    lists.head1 = new IntersectionPointNode(new IntersectionPointNode(nullptr, h1, &e2), h1, &e1);
    // The far hit goes between the two pole nodes, giving the open list pole, h2, pole. The
    // tangent at the pole has two values, so the node there is held twice, once for each
    // direction.
    IntersectionPointNode *middle = pt.node(h2);
    middle->next = lists.head1->next;
    lists.head1->next = middle;
    return fit_both(pt, lists, 1, y ? 0 : 1, y, &h1);
  }
  Vector3 v1, v2, r1, r2;
  point3_diff(v1, h1, pt.torus->centre);
  point3_diff(v2, h2, pt.torus->centre);
  vec3_sub(r1, v1, vec3_scale(r1, vec3_dot(v1, pt.torus->axis), pt.torus->axis));
  vec3_sub(r2, v2, vec3_scale(r2, vec3_dot(v2, pt.torus->axis), pt.torus->axis));
  // Compares the parts of both hits across the axis: a non-negative product puts them on the same
  // side, so the loop does not go round the axis.
  if (vec3_dot(r1, r2) >= 0.0) {
    trace_line("two hits on one side: one closed loop");
    lists.head1 = pt.node(h1);
    lists.head2 = pt.node(h2);
    lists.head1->next = lists.head2;
    lists.head2->next = lists.head1;
    // The ring is refined as two halves, h1 to h2 and h2 to h1, in opposite senses, because the
    // tube angle grows along one half and falls along the other.
    ssi_refine_point_list(&pt.copy, pt.plane, pt.d, 0, lists.head1, lists.head2, 0, 1);
    IntersectionPointNode *ring = lists.head1;
    // Both heads point into the same ring, so both are cleared before it is handed over. Going
    // through fit_both instead would fit the ring twice.
    lists.head1 = lists.head2 = nullptr;
    return ssi_curve_from_point_list(ring, pt.a(), pt.b(), pt.box, nullptr, nullptr);
  }
  if (!pt.torus->is_ring()) {
    trace_line("two hits on opposite sides of a spindle torus: one loop");
    // The loop goes once round the axis, so one closed list is enough and the second stays empty.
    lists.head1 = pt.node(h1);
    lists.head1->next = pt.node(h2);
    lists.head1->next->next = lists.head1;
    return fit_both(pt, lists, 1, y ? 0 : 1, y, nullptr);
  }
  trace_line("two hits on opposite sides: the bitangent plane's Villarceau circles");
  const UnitVector3 &n = pt.plane->normal;
  UnitVector3 minus_n, e;
  unit3_neg(minus_n, n);
  Vector3 w, shift, major;
  vec3_normalise(e, vec3_cross(w, n, pt.torus->axis));
  // Each circle has the spine's radius R and is centred |rho| from the torus centre, on the line
  // in the plane across the axis. For R = 5, rho = 3 one spans -8 to 2 on that line, from the
  // outer equator to the inner, and both pass through the contacts at distance 4 from the centre.
  vec3_scale(major, pt.torus->major_radius, e);
  Point3 low_centre, high_centre;
  point3_add_vec(low_centre, pt.torus->centre, vec3_scale(shift, -pt.torus->minor_radius, e));
  point3_add_vec(high_centre, pt.torus->centre, vec3_scale(shift, pt.torus->minor_radius, e));
  const HeldEndPoint p1(&h1), p2(&h2);
  // The sign of rho is not tested, because a negative rho already exchanges the two centres and
  // with them the directions.
  const bool low_forward = (vec3_dot(n, pt.torus->axis) < 0.0) == (pt.swapped != 0);
  IntersectionEndPoint *low_start = low_forward ? p1.point : p2.point;
  IntersectionEndPoint *low_end = low_forward ? p2.point : p1.point;
  // Each circle is cut at the two contacts. Building it about n and again about -n, with the same
  // start and end, gives its two arcs; the other circle runs between the contacts the opposite
  // way.
  SsiRecordList result(new SurfaceIntersection(torus_pair_circle(low_centre, n, major), nullptr, low_start, low_end));
  result.push_front(
      new SurfaceIntersection(torus_pair_circle(low_centre, minus_n, major), nullptr, low_start, low_end));
  result.push_front(new SurfaceIntersection(torus_pair_circle(high_centre, n, major), nullptr, low_end, low_start));
  result.push_front(
      new SurfaceIntersection(torus_pair_circle(high_centre, minus_n, major), nullptr, low_end, low_start));
  return result.release();
}

bool touching(const IntersectionPoint *hit) {
  return hit->relation_before == CS_TOUCH_INSIDE || hit->relation_before == CS_TOUCH_OUTSIDE;
}

SurfaceIntersection *three_hits(const PlaneTorus &pt, const IntersectionPoint *h1, const IntersectionPoint *h2,
                                const IntersectionPoint *h3) {
  // Only the outer hits are tested. If neither touches, the middle one is taken as the contact,
  // and the outer two are handled as a two-hit section.
  if (!touching(h1) && !touching(h3)) {
    trace_line("three hits: the plane touches the tube from inside at the middle one");
    SsiRecordList result(two_hits(pt, h1->position, h3->position));
    // Both codes are the reverse of those for a contact on the outer side, because the plane lies
    // inside the tube around this point.
    result.push_front(pt.touch(h2->position, SSI_ORDINARY, pt.negative() ? REL_IN_FRONT : REL_BEHIND,
                               pt.centre_height() >= 0.0 ? REL_BEHIND : REL_IN_FRONT));
    return result.release();
  }
  trace_line("three hits: a crossing point with a hit on each loop");
  const Point3 &crossing = touching(h1) ? h1->position : h3->position;
  UnitVector3 d1, d2;
  saddle_directions(pt, crossing, &d1, &d2);
  Vector3 e1 = d1, e2 = d2;
  if (normal_sign(pt, crossing) > 0.0) {
    e1 = d2;
    e2 = d1;
  }
  const Point3 *first = touching(h1) ? &h3->position : &h1->position;
  const Point3 *second = &h2->position;
  // Decides which of the remaining hits lies on the loop that leaves along e1. A wrong pairing
  // would join a hit to branches of the other loop.
  if ((vec3_dot(pt.torus->axis, pt.plane->normal) > 0.0) != (pt.copy.minor_radius < 0.0)) std::swap(first, second);
  Vector3 minus_e1, minus_e2;
  vec3_neg(minus_e1, e1);
  vec3_neg(minus_e2, e2);
  PointListPair lists;
  // Each loop runs crossing, hit, crossing. The second uses the negated directions, so the four
  // half-branches at the crossing are each used once.
  lists.head1 = new IntersectionPointNode(nullptr, crossing, &e1);
  lists.head1->next = pt.node(*first);
  lists.head1->next->next = new IntersectionPointNode(nullptr, crossing, &e2);
  lists.head2 = new IntersectionPointNode(nullptr, crossing, &minus_e1);
  lists.head2->next = pt.node(*second);
  lists.head2->next->next = new IntersectionPointNode(nullptr, crossing, &minus_e2);
  return fit_both(pt, lists, 1, 1, 0, &crossing);
}

SurfaceIntersection *four_hits(const PlaneTorus &pt, const IntersectionPoint *h1, const IntersectionPoint *h2,
                               const IntersectionPoint *h3, const IntersectionPoint *h4) {
  trace_line("four hits: two loops");
  const int y = pt.pole_flag();
  PointListPair lists;
  // Hits are paired from the outside in. A ring with R = 10, rho = 3, cut through its centre by a
  // plane nearly across the axis, is hit near -13, -7, 7 and 13: the outer pair lies on one loop
  // round the axis and the inner pair on the other.
  lists.head1 = pt.node(h1->position);
  lists.head1->next = pt.node(h4->position);
  lists.head1->next->next = lists.head1;
  lists.head2 = pt.node(h2->position);
  lists.head2->next = pt.node(h3->position);
  lists.head2->next->next = lists.head2;
  return fit_both(pt, lists, 1, y ? 0 : 1, y, nullptr);
}

// The plane through the axis and the plane's normal is a mirror plane of both surfaces and holds
// the steepest line, so the hits on that line show how the section is arranged.
SurfaceIntersection *general(PlaneTorus &pt) {
  const UnitVector3 &n = pt.plane->normal;
  const UnitVector3 &axis = pt.torus->axis;
  Vector3 n_cross_a, w;
  vec3_cross(n_cross_a, n, axis);
  UnitVector3 steepest;
  // (n x a) x n is the axis projected into the plane, and the product below is the normal
  // projected across the axis. Both vanish when n is parallel to the axis, so that case must have
  // been dealt with before this point.
  vec3_normalise(steepest, vec3_cross(w, n_cross_a, n));
  vec3_normalise(pt.d, vec3_cross(w, axis, n_cross_a));
  Point3 foot;
  Vector3 shift;
  point3_add_vec(foot, pt.torus->centre, vec3_scale(shift, -pt.centre_height(), n));
  // Every point of the torus lies within |R| + |rho| of its centre; a lemon's (R < 0) apexes lie
  // farther out than R + |rho|.
  const double reach = std::fabs(pt.torus->major_radius) + std::fabs(pt.torus->minor_radius);
  const LineDef line(&foot, &steepest, 1.0);
  Point3 low, high;
  point3_add_vec(low, foot, vec3_scale(shift, -reach, steepest));
  point3_add_vec(high, foot, vec3_scale(shift, reach, steepest));
  // The direction is a unit vector and the line's scale is 1, so the parameter is the distance
  // from the foot.
  CurveBounds bounds(&low, -reach, &high, reach);
  if (trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "plane-torus: steepest line from (%g, %g, %g) along (%g, %g, %g)\n", foot.x, foot.y,
                 foot.z, steepest.x, steepest.y, steepest.z);
  }
  CsiHitList hits(g_csi_intersect(&line, pt.torus, &bounds, nullptr));
  // Merging has to precede the count: a near-tangency can give two hits almost at one place, which
  // would select the wrong case.
  csi_merge_close_hits(hits.head, false);
  const int count = hits.count();
  // Also guards the array below, which has room for MAX_HITS entries.
  if (count > MAX_HITS) raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  const IntersectionPoint *h[MAX_HITS] = {};
  int k = 0;
  for (const IntersectionPoint *p = hits.head; p != nullptr; p = p->next) h[k++] = p;
  switch (count) {
    case 0:
      return no_hit(pt);
    case 1:
      return one_hit(pt, h[0]);
    case 2:
      return two_hits(pt, h[0]->position, h[1]->position);
    case 3:
      return three_hits(pt, h[0], h[1], h[2]);
    default:
      return four_hits(pt, h[0], h[1], h[2], h[3]);
  }
}

}  // namespace

SurfaceIntersection *ssi_plane_torus(const PlaneDef *plane, const TorusDef *torus, int swapped, const Box3 *box) {
  PlaneTorus pt{plane, torus, *torus, swapped, box, UnitVector3()};
  // With the plane as A the wanted direction is n_plane x n_torus, which equals the reversed torus
  // normal crossed with the plane's, the order in which the tangents are formed.
  if (swapped == 0) torus->reversed_copy(&pt.copy);
  const UnitVector3 &n = plane->normal;
  Vector3 w;
  SurfaceIntersection *result;
  // The cross product's length is the sine of the angle between normal and axis. This test comes
  // first because general() divides by that length.
  if (vec3_length(vec3_cross(w, n, torus->axis)) < g_direction_tolerance) {
    result = perpendicular(pt);
  } else if (std::fabs(vec3_dot(n, torus->axis)) < g_direction_tolerance &&
             std::fabs(pt.centre_height()) < g_resolution) {
    result = meridian(pt);
  } else {
    result = general(pt);
  }
  // The cases above do not limit their closed-form records to the box, so every result passes
  // through the trimming here.
  return ssi_trim_results(result, box);
}
