// The cone-cone configurations with at least one apex inside the other cone, or on it with the
// other apex outside, and the closed forms of the special positions: a common apex, two
// cylinders, one axis.
#include <cmath>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/point_lists/cone_point_lists.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/point_lists/point_list_constants.h"
#include "surfint/cone_pairs/ssi_cone_cone_cases.h"
#include "surfint/point_lists/ssi_curve_from_point_list.h"
#include "surfint/records/ssi_pair_routines.h"

namespace {

bool negative(double v) { return v < 0.0; }

// The curves of one refined list of cone k and surface l, fitted onto both.
SurfaceIntersection *fit_list(PointListPair &lists, const ConeDef *k, const ConeDef *l, const Box3 *box,
                              IntersectionEndPoint *start, IntersectionEndPoint *end) {
  // The list is detached before the call, so that the holder no longer refers to nodes the fit
  // takes over.
  IntersectionPointNode *list = lists.head1;
  lists.head1 = nullptr;
  return ssi_curve_from_point_list(list, k, l, box, start, end);
}

// Which side of `of` the base point C + M of `from` lies on: REL_IN_FRONT on the positive side.
int base_point_code(const ConeDef *from, const ConeDef *of) {
  Point3 p, foot;
  point3_add_vec(p, from->base.centre, from->base.major_axis);
  UnitVector3 normal;
  of->project_point(&p, &foot, &normal, nullptr, nullptr, nullptr);
  Vector3 off;
  // A zero normal gives nothing to measure against, so the sign of the cosine decides, a positive
  // one giving REL_IN_FRONT. Otherwise a point exactly on the surface has a zero offset and counts
  // as behind.
  const bool positive = vec3_length(normal) == 0.0 ? !negative(of->cos_half_angle)
                                                     : vec3_dot(point3_diff(off, p, foot), normal) > 0.0;
  return positive ? REL_IN_FRONT : REL_BEHIND;
}

// The two plane-section lines through an apex, in the plane-cone intersector's order.
struct ApexLines {
  SsiRecordList records;
  // Both point into records and are valid only while this object lives. They stay null when the
  // section has too few lines.
  const SurfaceIntersection *first = nullptr;
  const SurfaceIntersection *second = nullptr;
  ApexLines(const Point3 &apex, const UnitVector3 &normal, const ConeDef *cone, int swapped) {
    const Vector3 n = normal;
    const PlaneDef plane(&apex, &n);
    records.head = ssi_plane_cone(&plane, cone, swapped, nullptr);
    for (const SurfaceIntersection *r = records.head; r != nullptr; r = r->next) {
      if (r->curve == nullptr || r->curve->kind() != CURVE_LINE) continue;
      if (first == nullptr) {
        first = r;
      } else if (second == nullptr) {
        second = r;
      }
    }
  }
  static const UnitVector3 &direction(const SurfaceIntersection *r) {
    return static_cast<const LineDef *>(r->curve)->direction;
  }
};

}  // namespace

// Also the fallback of ssi_cone_cone_apex_on_inside. Special positions are taken out in a fixed
// order: two cylinders, which the opening flags do not serve, then a shared apex, then a shared
// axis.
SurfaceIntersection *ssi_cone_cone_apexes_inside(const ConeDef *a, const ConeDef *b, const Box3 *box) {
  const bool apex_a = cone_has_apex(a), apex_b = cone_has_apex(b);
  if (!apex_a && !apex_b) return ssi_cone_cone_common_apex(a, b, nullptr, nullptr);
  if (apex_a && apex_b) {
    Point3 xa, xb;
    a->apex(&xa);
    b->apex(&xb);
    cone_cone_trace_point("apex of A", xa);
    cone_cone_trace_point("apex of B", xb);
    Vector3 gap;
    if (vec3_length(point3_diff(gap, xa, xb)) < g_resolution) return ssi_cone_cone_common_apex(a, b, &xa, box);
  }
  bool f_a, f_b;
  cone_pair_opening_flags(a, b, &f_a, &f_b);
  cone_cone_trace_flags(f_a, f_b);
  if (f_a || f_b) {
    Vector3 across, offset, off_axis;
    vec3_cross(across, a->base.normal, b->base.normal);
    // One axis needs both tests: across vanishes for parallel axes, and the length of off_axis is
    // the distance of b's centre from a's axis.
    vec3_cross(off_axis, point3_diff(offset, a->base.centre, b->base.centre), a->base.normal);
    if (vec3_length(across) < g_direction_tolerance && vec3_length(off_axis) < g_resolution) {
      UnitVector3 major_a, major_b;
      vec3_normalise(major_a, a->base.major_axis);
      vec3_normalise(major_b, b->base.major_axis);
      Vector3 major_gap;
      vec3_sub(major_gap, major_a, major_b);
      // A circle has no preferred major axis, so circular cones need no match of directions.
      // Ellipses must agree in sense too: opposite major axes leave a gap of length 2 and go on to
      // the single loop.
      const bool circular = a->base.ratio == 1.0 && b->base.ratio == 1.0;
      const bool same_ellipse = std::fabs(a->base.ratio - b->base.ratio) < g_direction_tolerance &&
                                vec3_length(major_gap) < g_direction_tolerance;
      if (circular || same_ellipse) return ssi_cone_cone_coaxial(a, b);
    }
    if (f_b) return ssi_cone_cone_single_loop(a, b, box);
    // Exchanging the cones would turn nA x nB round; reversing a makes up for it, since nB x (-nA)
    // = nA x nB.
    ConeDef reversed_a;
    a->reversed(&reversed_a);
    return ssi_cone_cone_single_loop(b, &reversed_a, box);
  }
  // Neither apex looks into the other cone: only the box crossings can seed the curve.
  const bool s = negative(a->sin_half_angle) != negative(b->cos_half_angle);
  PointListPair lists;
  ssi_curves_from_points(a, b, box, &lists.head1, nullptr, !s, s);
  return fit_list(lists, a, b, box, nullptr, nullptr);
}

// Seeds the loop with the point where the ruling of k through its base point C + M meets l, then
// refines and fits. That ruling may meet l once at most: a second hit raises an error, while no
// hit leaves the list without a seed.
SurfaceIntersection *ssi_cone_cone_single_loop(const ConeDef *k, const ConeDef *l, const Box3 *box) {
  cone_cone_trace_entry("single loop");
  Point3 seed;
  point3_add_vec(seed, k->base.centre, k->base.major_axis);
  PointListPair lists;
  lists.head1 = ssi_cone_generator_points(k, seed, l);
  if (lists.head1 != nullptr) {
    if (lists.head1->next != nullptr) raise_error(MSG_SSI_GENERATOR_HIT_COUNT);
    // One node linked to itself makes a closed list. The count check has to come first, as next is
    // not null afterwards.
    lists.head1->next = lists.head1;
  }
  const bool s = negative(l->cos_half_angle) == negative(k->sin_half_angle);
  ssi_curves_from_points(k, l, box, &lists.head1, nullptr, !s, s);
  return fit_list(lists, k, l, box, nullptr, nullptr);
}

// With a common apex, or with two cylinders (null apex), the surfaces meet along shared rulings,
// so each hit of a's base ellipse on b gives one line. The box only decides whether a lone apex is
// reported; it does not cut the lines here.
SurfaceIntersection *ssi_cone_cone_common_apex(const ConeDef *a, const ConeDef *b, const Point3 *apex,
                                               const Box3 *box) {
  cone_cone_trace_entry("common apex");
  const EllipseDef &base = a->base;
  CurveBounds whole(&base, nullptr, nullptr);
  CsiHitList hits(g_csi_intersect(&base, b, &whole, nullptr));
  if (hits.head != nullptr &&
      (hits.head->relation_before == CS_ON || hits.head->relation_before == CS_ON_BEYOND_BOX)) {
    // A's base ellipse lies on B: the cones coincide.
    return ssi_coincidence_record(negative(a->cos_half_angle) != negative(b->cos_half_angle) ? SSI_OPPOSITE_NORMALS
                                                                                             : SSI_SAME_NORMALS);
  }
  if (hits.head == nullptr) {
    if (apex == nullptr || !Box3::contains_point(box, *apex)) return nullptr;
    return ssi_touching_point_record(*apex, SSI_ORDINARY, base_point_code(a, b), base_point_code(b, a));
  }
  SsiRecordList result;
  HeldEndPoint apex_point(apex);
  for (const IntersectionPoint *hit = hits.head; hit != nullptr; hit = hit->next) {
    const Point3 &p = hit->position;
    Vector3 d;
    if (apex != nullptr) {
      point3_diff(d, p, *apex);
    } else {
      d = a->base.normal;
    }
    UnitVector3 direction;
    vec3_normalise(direction, d);
    // For cones, direction so far points away from the apex. With a positive cosine of a,
    // CS_INSIDE keeps it and CS_OUTSIDE turns it towards the apex; touching hits leave it alone.
    const int before = hit->relation_before;
    // The line runs along the caller's nA x nB: which way that is follows from the side of B on
    // which A's base ellipse arrives at the hit.
    if ((before == CS_INSIDE && negative(a->cos_half_angle)) || (before == CS_OUTSIDE && !negative(a->cos_half_angle)))
      unit3_neg(direction, direction);
    auto *line = new LineDef(&p, &direction, SSI_GENERATOR_LINE_SCALE);
    // The half line on the base ellipse's side of the apex.
    IntersectionEndPoint *start = nullptr, *end = nullptr;
    // The line's root is the hit, so an apex at a negative parameter lies behind it and becomes
    // the start. After a turn the same apex has a positive parameter and becomes the end.
    if (apex != nullptr) (line->param_of_point(apex, nullptr) < 0.0 ? start : end) = apex_point.point;
    SurfaceIntersection *record = new SurfaceIntersection(line, nullptr, start, end);
    result.push_front(record);
    if (before != CS_INSIDE && before != CS_OUTSIDE) {
      // The cones touch along the line.
      UnitVector3 n_a, n_b;
      a->normal_at_point(&n_a, &p, nullptr);
      b->normal_at_point(&n_b, &p, nullptr);
      record->kind = vec3_dot(n_a, n_b) > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS;
      const bool same = record->kind == SSI_SAME_NORMALS;
      int code_a, code_b;
      // code_a places a relative to b, code_b places b relative to a. When a touches b from
      // inside, a lies behind b; b is then in front of a if the normals agree and behind it if
      // they oppose.
      if (before == CS_TOUCH_INSIDE) {
        code_a = REL_BEHIND;
        code_b = same ? REL_IN_FRONT : REL_BEHIND;
      } else {
        code_a = REL_IN_FRONT;
        code_b = same ? REL_BEHIND : REL_IN_FRONT;
      }
      ssi_set_relation_codes(record, code_a, code_b);
      record->contact_surface = ssi_contact_plane(p, direction, n_a);
      record->contact_codes[0] = 1;
      record->contact_codes[1] = same ? 1 : 2;
    }
  }
  return result.release();
}

// At height z above a's base the radii are Ra + z sinA/cosA and Rb + (z - h) sinB/cosB, the second
// slope negated for opposite axes. Equating them and multiplying by both cosines puts off any
// division until delta has been checked.
SurfaceIntersection *ssi_cone_cone_coaxial(const ConeDef *a, const ConeDef *b) {
  cone_cone_trace_entry("coaxial");
  const bool same_way = vec3_dot(a->base.normal, b->base.normal) >= 0.0;
  const double s1_a = a->sin_half_angle, s2_a = a->cos_half_angle;
  const double s1_b = b->sin_half_angle, s2_b = b->cos_half_angle;
  const double radius_a = vec3_length(a->base.major_axis), radius_b = vec3_length(b->base.major_axis);
  const double p_a = s1_a * s2_b;
  const double p_b = same_way ? s1_b * s2_a : -s1_b * s2_a;
  const double k = (radius_b - radius_a) * s2_a * s2_b;
  Vector3 offset;
  const double h = vec3_dot(point3_diff(offset, b->base.centre, a->base.centre), a->base.normal);
  const double delta = p_a - p_b;
  // Equal slopes: the radii never agree, or agree everywhere (which the common apex case took).
  if (std::fabs(delta) < g_direction_tolerance) return nullptr;
  // The circle is made from the base of the cone whose radius changes less with height, so that
  // its height is the better conditioned.
  const bool from_b = std::fabs(s1_a) >= std::fabs(s1_b);
  const ConeDef *from = from_b ? b : a;
  // Measured from the chosen base centre. Take a with sine 0.6, cosine 0.8, radius 1, and a
  // cylinder b with sine 0, cosine 1, radius 4, at h = 1: p_a = 0.6, k = 2.4, and shift = (2.4 -
  // 0.6) / 0.6 = 3 from b. At that height, 4 above a, a's radius is 1 + 0.75 * 4 = 4 too.
  double shift = from_b ? (k - h * p_a) / delta : (k - h * p_b) / delta;
  // Up to here shift runs along a's axis, but the centre is moved along b's.
  if (from_b && !same_way) shift = -shift;
  const double base_radius = from_b ? radius_b : radius_a;
  const double radius = base_radius + from->sin_half_angle / from->cos_half_angle * shift;
  // The radii agree beyond an apex, on the nappe neither cone has.
  if (radius <= g_resolution) return nullptr;
  Point3 centre;
  Vector3 move, major;
  point3_add_vec(centre, from->base.centre, vec3_scale(move, shift, from->base.normal));
  vec3_scale(major, radius / base_radius, from->base.major_axis);
  auto *circle = new EllipseDef(&centre, &from->base.normal, &major, from->base.ratio);
  const bool reverse = from_b ? (same_way != negative(s1_a)) != negative(s2_b)
                              : (same_way != negative(s1_b)) == negative(s2_a);
  if (reverse) circle->reverse();
  return new SurfaceIntersection(circle, nullptr, nullptr, nullptr);
}

// b's apex lies on a, so the branch starts and ends there and its list is open, with the apex at
// both ends. Without an apex on b, or with it off a's opening side, the pair is handled as if both
// apexes were inside.
SurfaceIntersection *ssi_cone_cone_apex_on_inside(const ConeDef *a, const ConeDef *b, const SurfaceIntersection *,
                                                  const Box3 *box) {
  cone_cone_trace_entry("apex on, apex inside");
  if (!cone_has_apex(b)) return ssi_cone_cone_apexes_inside(a, b, box);
  if (cone_has_apex(a)) {
    bool f_a, f_b;
    cone_pair_opening_flags(a, b, &f_a, &f_b);
    if (!f_a) return ssi_cone_cone_apexes_inside(a, b, box);
  }
  Point3 xb;
  b->apex(&xb);
  UnitVector3 normal;
  a->normal_at_point(&normal, &xb, nullptr);
  PointListPair lists;
  {
    // The two generators of B in A's tangent plane at B's apex: the branch leaves the apex along
    // one and comes back along the other.
    ApexLines lines(xb, normal, b, 0);
    if (lines.second == nullptr) raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
    // A line with a start record begins at the apex and leads away from it; the other one leads
    // back in.
    const SurfaceIntersection *leaving = lines.first->start != nullptr ? lines.first : lines.second;
    const SurfaceIntersection *arriving = leaving == lines.first ? lines.second : lines.first;
    const Vector3 out = ApexLines::direction(leaving), back = ApexLines::direction(arriving);
    lists.head1 = new IntersectionPointNode(nullptr, xb, &out);
    lists.head1->next = new IntersectionPointNode(nullptr, xb, &back);
  }
  const bool s = negative(b->sin_half_angle) != negative(a->cos_half_angle);
  ConeDef reversed_a;
  a->reversed(&reversed_a);
  ssi_curves_from_points(b, &reversed_a, box, &lists.head1, nullptr, !s, s);
  HeldEndPoint apex_point(&xb);
  return fit_list(lists, b, &reversed_a, box, apex_point.point, apex_point.point);
}

// Builds a closed list from the points where a's silhouette lines, at most two, cross b. A line
// that misses adds no node, so the ring can have two nodes, one or none.
SurfaceIntersection *ssi_cone_cone_apex_outside_inside(const ConeDef *a, const ConeDef *b,
                                                       const SurfaceIntersection *silhouettes_a, const Box3 *box) {
  cone_cone_trace_entry("apex outside, apex inside");
  bool f = true;
  if (cone_has_apex(b)) {
    bool f_a;
    cone_pair_opening_flags(a, b, &f_a, &f);
  }
  PointListPair lists;
  IntersectionPointNode *last = nullptr;
  int line = 0;
  for (const SurfaceIntersection *silhouette = silhouettes_a; silhouette != nullptr && line < 2;
       silhouette = silhouette->next, ++line) {
    CsiHitList hits(cone_silhouette_hits(silhouette, b));
    if (hits.head == nullptr) {
      if (FILE *trace = cone_cone_trace_at(CONE_CONE_TRACE_ENTRIES))
        std::fprintf(trace, "cone-cone: silhouette line %d misses\n", line + 1);
      continue;
    }
    if (hits.head->next != nullptr) {
      // A line that crosses B twice belongs to no single loop.
      if (line == 0) return nullptr;
      continue;
    }
    IntersectionPointNode *node = cone_pair_node(hits.head->position, a, b);
    if (last == nullptr) {
      lists.head1 = node;
    } else {
      last->next = node;
    }
    // The ring is closed after each node: a single node links to itself, and a second one links
    // back to the first.
    node->next = lists.head1;
    last = node;
  }
  const bool s = (negative(b->cos_half_angle) == negative(a->sin_half_angle)) == f;
  ssi_curves_from_points(a, b, box, &lists.head1, nullptr, !s, s);
  return fit_list(lists, a, b, box, nullptr, nullptr);
}

// a's apex lies on b, and the number of silhouette lines that meet b a second time picks the
// outcome. Two give a loop clear of the apex plus the apex as a lone point, one gives a loop
// through the apex, and none gives either such a loop or the apex alone.
SurfaceIntersection *ssi_cone_cone_apex_outside_on(const ConeDef *a, const ConeDef *b,
                                                   const SurfaceIntersection *silhouettes_a,
                                                   const SurfaceIntersection *, const Box3 *box) {
  cone_cone_trace_entry("apex outside, apex on");
  bool f_b = true;
  if (cone_has_apex(a) && cone_has_apex(b)) {
    bool f_a;
    cone_pair_opening_flags(a, b, &f_a, &f_b);
  }
  if (!cone_has_apex(a) || !f_b) return ssi_cone_cone_apex_outside_inside(a, b, silhouettes_a, box);
  // Each silhouette line of A runs through A's apex, which lies on B: its other hit, if any, is
  // the branch's.
  Point3 kept[2];
  bool has_kept[2] = {false, false};
  int line = 0;
  for (const SurfaceIntersection *silhouette = silhouettes_a; silhouette != nullptr && line < 2;
       silhouette = silhouette->next, ++line) {
    CsiHitList hits(cone_silhouette_hits(silhouette, b));
    if (hits.head == nullptr) raise_error(MSG_SSI_GENERATOR_MISSES);
    if (hits.head->next == nullptr) continue;
    // A line that starts at the apex has it as first hit, so the second is wanted; a line that
    // ends there has it last, so the first is. This relies on the hits being in order along the
    // line.
    kept[line] = (silhouette->start != nullptr ? hits.head->next : hits.head)->position;
    has_kept[line] = true;
  }
  Point3 xa;
  a->apex(&xa);
  const bool g = negative(a->sin_half_angle);
  // f_b is true from here on, so s says whether the two signs differ. It is passed first, where
  // ssi_cone_cone_apex_outside_inside passes !s, so the flags agree with that routine's for f
  // true.
  const bool s = (g != negative(b->cos_half_angle)) == f_b;
  SsiRecordList result;
  if (has_kept[0] && has_kept[1]) {
    PointListPair lists;
    lists.head1 = cone_pair_node(kept[0], a, b);
    lists.head1->next = cone_pair_node(kept[1], a, b);
    lists.head1->next->next = lists.head1;
    ssi_curves_from_points(a, b, box, &lists.head1, nullptr, s, !s);
    result.head = fit_list(lists, a, b, box, nullptr, nullptr);
    // Two second hits mean that a enters b at the apex, so for positive cosines the codes are
    // REL_BEHIND for a and REL_IN_FRONT for b.
    if (Box3::contains_point(box, xa)) {
      result.push_front(ssi_touching_point_record(xa, SSI_ORDINARY,
                                                  negative(b->cos_half_angle) ? REL_IN_FRONT : REL_BEHIND,
                                                  negative(a->cos_half_angle) ? REL_BEHIND : REL_IN_FRONT));
    }
    return result.release();
  }
  if (has_kept[0] || has_kept[1]) {
    cone_cone_trace_entry("one silhouette line crosses");
    ssi_cone_cone_loop_through_apex(&result.head, xa, a, b, has_kept[0] ? &kept[0] : &kept[1], s, box);
    return result.release();
  }
  cone_cone_trace_entry("no silhouette line crosses");
  // The call has to come first: 0 says that b's tangent plane holds no ruling of a, which leaves
  // the apex as a lone point. Here a stays outside b, so its code is the opposite of the two-hit
  // case.
  if (ssi_cone_cone_loop_through_apex(&result.head, xa, a, b, nullptr, s, box) == 0 && Box3::contains_point(box, xa)) {
    result.push_front(ssi_touching_point_record(xa, SSI_ORDINARY,
                                                negative(b->cos_half_angle) ? REL_BEHIND : REL_IN_FRONT,
                                                negative(a->cos_half_angle) ? REL_BEHIND : REL_IN_FRONT));
  }
  return result.release();
}

// Appends to *out the loop that leaves a's apex along one ruling in b's tangent plane and returns
// along the other, by way of hit if given. Returns 0 with *out untouched when there is no such
// ruling, and 1 otherwise, even if the fit gives no record.
int ssi_cone_cone_loop_through_apex(SurfaceIntersection **out, const Point3 &apex_a, const ConeDef *a,
                                    const ConeDef *b, const Point3 *hit, int sense, const Box3 *box) {
  UnitVector3 normal;
  b->normal_at_point(&normal, &apex_a, nullptr);
  PointListPair lists;
  {
    ApexLines lines(apex_a, normal, a, 1);
    if (lines.first == nullptr) return 0;
    const UnitVector3 &d1 = ApexLines::direction(lines.first);
    UnitVector3 d2;
    if (lines.second != nullptr) {
      d2 = ApexLines::direction(lines.second);
    } else {
      // With one ruling in the plane the loop leaves and returns along the same line, so one
      // direction is the other turned round.
      unit3_neg(d2, d1);
    }
    const bool first_leaves = lines.first->start != nullptr;
    const Vector3 leaving = first_leaves ? d1 : d2, arriving = first_leaves ? d2 : d1;
    lists.head1 = new IntersectionPointNode(nullptr, apex_a, &leaving);
    IntersectionPointNode *last = lists.head1;
    // The list stays open: the apex, the hit if there is one, then the apex again.
    if (hit != nullptr) last = last->next = cone_pair_node(*hit, a, b);
    last->next = new IntersectionPointNode(nullptr, apex_a, &arriving);
  }
  ssi_curves_from_points(a, b, box, &lists.head1, nullptr, sense, !sense);
  HeldEndPoint apex_point(&apex_a);
  SsiRecordList records(fit_list(lists, a, b, box, apex_point.point, apex_point.point));
  SurfaceIntersection **tail = out;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = records.release();
  return 1;
}
