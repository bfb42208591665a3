// Two cones each of whose apexes lies outside the other: the hits of the four silhouette lines
// on the other cone tell two loops, one loop around both, a curve with a double point where the
// cones touch, or the two conics of cones that touch twice.
#include <cmath>
#include <memory>

#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/point_lists/cone_point_lists.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/cone_pairs/ssi_cone_cone_cases.h"
#include "surfint/point_lists/ssi_curve_from_point_list.h"
#include "surfint/records/ssi_pair_routines.h"

namespace {

// Sorts two cones into cases by counting how the two silhouette lines of one meet the other, then
// hands the pair to the routine for that case. The two-ring, one-ring and one-touch routines turn
// hits into nodes, link them into rings or chains, let ssi_curves_from_points work on those lists
// with one turning sense per list, and fit a curve to the result. Cones that touch twice skip the
// lists and are cut by planes instead. The node lists belong to a PointListPair until fit takes
// them out, so links and heads must be set before a call that can raise an error.
bool negative(double v) { return v < 0.0; }

// A silhouette line that touches the other cone: one hit, at which the line stays on one side.
constexpr int LINE_TOUCHES = -1;

// How a silhouette line meets the other cone: 0, 1 or 2 (two or more) hits, or LINE_TOUCHES.
int hit_count(const IntersectionPoint *hits) {
  // Two hits give 2 even if one of them is a touch; the relation is looked at for a lone hit.
  // LINE_TOUCHES is negative, so callers can ask for >= 0 (no touch) or > 0 (a real crossing).
  if (hits == nullptr) return 0;
  if (hits->next != nullptr) return 2;
  const int before = hits->relation_before;
  return before == CS_TOUCH_INSIDE || before == CS_TOUCH_OUTSIDE ? LINE_TOUCHES : 1;
}

IntersectionPointNode *node_of(const IntersectionPoint *hit, const ConeDef *k, const ConeDef *l) {
  // A missing hit becomes a missing node, which link_nodes skips, so callers need not test for it.
  return hit == nullptr ? nullptr : cone_pair_node(hit->position, k, l);
}

const IntersectionPoint *second_hit(const IntersectionPoint *hits) { return hits == nullptr ? nullptr : hits->next; }

// Links the present nodes in order, the last back to the first when closed; returns the head
// (null when none).
IntersectionPointNode *link_nodes(std::initializer_list<IntersectionPointNode *> nodes, bool closed) {
  // The next pointer of every node passed in is overwritten, so nodes that are already linked can
  // be regrouped by a second call. A node left out keeps its old link.
  IntersectionPointNode *head = nullptr, *last = nullptr;
  for (IntersectionPointNode *node : nodes) {
    if (node == nullptr) continue;
    if (head == nullptr) {
      head = node;
    } else {
      last->next = node;
    }
    last = node;
  }
  // A lone node in a closed ring points to itself.
  if (last != nullptr) last->next = closed ? head : nullptr;
  return head;
}

// The present nodes as a closed ring, and as an open list.
IntersectionPointNode *ring_of(std::initializer_list<IntersectionPointNode *> nodes) { return link_nodes(nodes, true); }
IntersectionPointNode *chain_of(std::initializer_list<IntersectionPointNode *> nodes) { return link_nodes(nodes, false); }

SurfaceIntersection *fit(IntersectionPointNode **list, const ConeDef *k, const ConeDef *l, const Box3 *box,
                         IntersectionEndPoint *start, IntersectionEndPoint *end) {
  // The caller's head is cleared before the nodes are handed on, so the list pair and the fit do
  // not both own them. An empty list gives no curve.
  IntersectionPointNode *taken = *list;
  *list = nullptr;
  return taken == nullptr ? nullptr : ssi_curve_from_point_list(taken, k, l, box, start, end);
}

}  // namespace

// Hit counts are written a1 a2 b1 b2. For example 2 2 0 0 and 1 1 0 0 give two rings on A's
// generators, 0 0 2 2 gives two rings with the cones exchanged, and 2 0 0 2 gives one ring.
// Combinations that fit no case raise an error.
SurfaceIntersection *ssi_cone_cone_apexes_outside(const ConeDef *a, const ConeDef *b,
                                                  const SurfaceIntersection *silhouettes_a,
                                                  const SurfaceIntersection *silhouettes_b, const Box3 *box) {
  if (silhouettes_a == nullptr || silhouettes_a->next == nullptr || silhouettes_b == nullptr ||
      silhouettes_b->next == nullptr)
    raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
  const SurfaceIntersection *line_a[2] = {silhouettes_a, silhouettes_a->next};
  const SurfaceIntersection *line_b[2] = {silhouettes_b, silhouettes_b->next};
  CsiHitList hits_a0(cone_silhouette_hits(line_a[0], b)), hits_a1(cone_silhouette_hits(line_a[1], b));
  const int a1 = hit_count(hits_a0.head), a2 = hit_count(hits_a1.head);
  // With both of A's lines crossing B twice the shape is known: B's lines are not needed.
  const bool need_b = !(a1 == 2 && a2 == 2);
  // When B's lines are not needed the lists stay empty, so b1 and b2 become 0 and the pair falls
  // into the first two-ring branch below.
  CsiHitList hits_b0(need_b ? cone_silhouette_hits(line_b[0], a) : nullptr);
  CsiHitList hits_b1(need_b ? cone_silhouette_hits(line_b[1], a) : nullptr);
  const int b1 = hit_count(hits_b0.head), b2 = hit_count(hits_b1.head);
  if (FILE *trace = cone_cone_trace_at(CONE_CONE_TRACE_ENTRIES))
    std::fprintf(trace, "cone-cone: apexes outside, hits %d %d %d %d\n", a1, a2, b1, b2);
  if (a1 == LINE_TOUCHES && a2 == LINE_TOUCHES) {
    // Touches come in pairs: if both lines of A touch B, both lines of B must touch A.
    if (b1 != LINE_TOUCHES || b2 != LINE_TOUCHES) raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
    return ssi_cone_cone_two_touches(a, b, cone_silhouette_line(line_a[0]), cone_silhouette_line(line_a[1]),
                                     cone_silhouette_line(line_b[0]), cone_silhouette_line(line_b[1]), box);
  }
  if (a1 >= 0 && a2 >= 0) {
    if (b1 == 0 && b2 == 0) return ssi_cone_cone_two_rings(a, b, hits_a0.head, hits_a1.head, box);
    if (a1 == 0 && a2 == 0) {
      // Exchanging the cones would turn nA x nB round. Passing A reversed makes up for it, since
      // nB x (-nA) equals nA x nB.
      ConeDef reversed_a;
      a->reversed(&reversed_a);
      return ssi_cone_cone_two_rings(b, &reversed_a, hits_b0.head, hits_b1.head, box);
    }
    // One ring needs exactly one line of each cone to be hit; 2 1 1 0, say, is refused.
    if ((a1 != 0) != (a2 != 0) && (b1 != 0) != (b2 != 0))
      return ssi_cone_cone_one_ring(a, b, a1 != 0 ? hits_a0.head : hits_a1.head,
                                    b1 != 0 ? hits_b0.head : hits_b1.head, box);
    raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
  }
  // Exactly one of A's lines touches B: one of B's must touch A there too.
  if ((b1 == LINE_TOUCHES) == (b2 == LINE_TOUCHES)) raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
  // These are indices of the touching lines; the other line of each cone may cross or miss, and
  // its hits are null when it misses.
  const int touch_a = a1 == LINE_TOUCHES ? 0 : 1, touch_b = b1 == LINE_TOUCHES ? 0 : 1;
  const IntersectionPoint *crossing_a = touch_a == 0 ? hits_a1.head : hits_a0.head;
  const IntersectionPoint *crossing_b = touch_b == 0 ? hits_b1.head : hits_b0.head;
  const LineDef *t_a = cone_silhouette_line(line_a[touch_a]), *t_b = cone_silhouette_line(line_b[touch_b]);
  if (crossing_b != nullptr) {
    // The other lines of A and B cannot both cross. If B's does, B takes the leading role and the
    // two touching lines change places with the cones.
    if (a1 > 0 || a2 > 0) raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
    ConeDef reversed_a;
    a->reversed(&reversed_a);
    return ssi_cone_cone_one_touch(b, &reversed_a, t_b, t_a, crossing_b, box);
  }
  if (crossing_a != nullptr) return ssi_cone_cone_one_touch(a, b, t_a, t_b, crossing_a, box);
  // The cones touch at one point and meet nowhere else.
  const IntersectionPoint *touch_hit_a = touch_a == 0 ? hits_a0.head : hits_a1.head;
  // Both touch hits exist, because LINE_TOUCHES is given only for a list with one hit. They are
  // two computed positions of the same point, so their middle is used.
  const IntersectionPoint *touch_hit_b = touch_b == 0 ? hits_b0.head : hits_b1.head;
  Point3 middle;
  point3_interpolate(middle, 0.5, touch_hit_a->position, touch_hit_b->position);
  // The kind depends on whether the cosine signs agree, while each relation code is picked by the
  // sign of the other cone's cosine.
  const bool same_sense = negative(a->cos_half_angle) == negative(b->cos_half_angle);
  return ssi_touching_point_record(middle, same_sense ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS,
                                   negative(b->cos_half_angle) ? REL_BEHIND : REL_IN_FRONT,
                                   negative(a->cos_half_angle) ? REL_BEHIND : REL_IN_FRONT);
}

// The first hits of both lines start out in ring 1 and the second hits in ring 2; a line with a
// single hit may then be moved over. Without any second hit there is nothing to compare with, so
// all nodes stay in ring 1 and ring 2 is passed on empty.
SurfaceIntersection *ssi_cone_cone_two_rings(const ConeDef *k, const ConeDef *l, const IntersectionPoint *hits1,
                                             const IntersectionPoint *hits2, const Box3 *box) {
  cone_cone_trace_entry("two rings");
  PointListPair rings;
  IntersectionPointNode *p1 = node_of(hits1, k, l), *q1 = node_of(second_hit(hits1), k, l);
  IntersectionPointNode *p2 = node_of(hits2, k, l), *q2 = node_of(second_hit(hits2), k, l);
  // Owned by the rings from here on, whatever happens next.
  rings.head1 = ring_of({p1, p2});
  rings.head2 = ring_of({q1, q2});
  // Each ring crosses every generator of k once, so all its nodes turn about k's axis the same
  // way, and the two rings turn opposite ways. The second hits of the lines fix ring 2's way; a
  // line's single hit joins the ring that turns as it does.
  const IntersectionPointNode *reference = q1 != nullptr ? q1 : q2 != nullptr ? q2 : nullptr;
  const bool ring2_sense = reference != nullptr ? cone_node_orientation(k, *reference) : false;
  if (reference != nullptr) {
    if (p1 != nullptr && q1 == nullptr && cone_node_orientation(k, *p1) == ring2_sense) std::swap(p1, q1);
    if (p2 != nullptr && q2 == nullptr && cone_node_orientation(k, *p2) == ring2_sense) std::swap(p2, q2);
  }
  const IntersectionPointNode *first_p = p1 != nullptr ? p1 : p2;
  // The fallback is reached only without hits, as a second hit always comes with a first one on
  // the same line; s is then true.
  const bool s = first_p != nullptr ? cone_node_orientation(k, *first_p) : !ring2_sense;
  // The swaps may have changed which node belongs where, so both rings are linked again from
  // scratch.
  rings.head1 = ring_of({p1, p2});
  rings.head2 = ring_of({q1, q2});
  ssi_curves_from_points(k, l, box, &rings.head1, &rings.head2, s, !s);
  SsiRecordList result(fit(&rings.head2, k, l, box, nullptr, nullptr));
  result.append(fit(&rings.head1, k, l, box, nullptr, nullptr));
  return result.release();
}

// Here p holds the hits of a's line and q those of b's. The hits of q divide the ring into two
// halves that turn opposite ways about a's axis, with at most one hit of p on each half.
SurfaceIntersection *ssi_cone_cone_one_ring(const ConeDef *a, const ConeDef *b, const IntersectionPoint *p,
                                            const IntersectionPoint *q, const Box3 *box) {
  cone_cone_trace_entry("one ring");
  if (q == nullptr) raise_error(MSG_SSI_CONE_PAIR_UNRESOLVED);
  PointListPair lists;
  IntersectionPointNode *h1 = node_of(q, a, b);
  // With a single hit of q, h2 is a second node at the same point as h1, so the ring still has two
  // halves.
  IntersectionPointNode *h2 = q->next != nullptr ? node_of(q->next, a, b) : cone_pair_node(h1->point, a, b);
  IntersectionPointNode *p1 = node_of(p, a, b), *p2 = node_of(second_hit(p), a, b);
  lists.head1 = ring_of({h1, p1, h2, p2});
  UnitVector3 normal;
  b->normal_at_point(&normal, &h1->point, nullptr);
  // The normal is turned according to b's cosine sign, so that the side test below does not depend
  // on which way b faces.
  if (!negative(b->cos_half_angle)) unit3_neg(normal, normal);
  Vector3 cross, off;
  vec3_cross(cross, normal, a->base.normal);
  const bool side = vec3_dot(cross, point3_diff(off, h1->point, a->base.centre)) > 0.0;
  bool s = side;
  // The first half must start where the curve does not run along a's base normal. If h1 does, h1
  // and h2 trade places, and the sense found at the old h1 is negated because it now belongs to
  // the other half.
  if (vec3_dot(h1->direction, a->base.normal) > 0.0) {
    std::swap(h1, h2);
    s = !side;
  }
  // A lone hit of p goes to the half that turns as it does: the first half has sense s, the second
  // !s.
  if (p1 != nullptr && p2 == nullptr && cone_node_orientation(a, *p1) != s) std::swap(p1, p2);
  // The two halves of the ring, h1 to h2 and h2 back to h1, are the two lists.
  lists.head1 = ring_of({h1, p1, h2, p2});
  lists.head2 = h2;
  ssi_curves_from_points(a, b, box, &lists.head1, &lists.head2, s, !s);
  // The fit walks the whole ring from h1; the second head only marked where the halves join.
  lists.head2 = nullptr;
  return fit(&lists.head1, a, b, box, nullptr, nullptr);
}

// Finds the directions in which the curve can pass through a touching point t, given the unit
// generators g of k and h of l there. Returns how many were found: 0 leaves d1 and d2 unset, 1
// sets d1 alone, 2 sets both.
int cone_pair_branch_directions(const Point3 &t, const ConeDef *k, const ConeDef *l, const UnitVector3 &g,
                                const UnitVector3 &h, UnitVector3 *d1, UnitVector3 *d2) {
  UnitVector3 n_k, n_l;
  k->normal_at_point(&n_k, &t, nullptr);
  l->normal_at_point(&n_l, &t, nullptr);
  Vector3 cross;
  // s and c are the sine and cosine of the angle theta from g to h about n_k. A vanishing sine
  // means a shared generator, which is then the one direction.
  double s = vec3_dot(vec3_cross(cross, g, h), n_k);
  double c = vec3_dot(g, h);
  if (std::fabs(s) < g_direction_tolerance) {
    *d1 = g;
    return 1;
  }
  if (s < 0.0) {
    // Replacing h by -h keeps the same line but brings theta between 0 and 180 degrees: -30
    // degrees (-0.5, 0.866) becomes 150 degrees (0.5, -0.866).
    s = -s;
    c = -c;
  }
  double kappa_k = k->curvature_across_at_point(&t, &g, nullptr);
  double kappa_l = l->curvature_across_at_point(&t, &h, nullptr);
  // Both curvatures must refer to the same normal before their signs are compared.
  if (vec3_dot(n_k, n_l) < 0.0) kappa_l = -kappa_l;
  FILE *trace = cone_cone_trace_at(CONE_CONE_TRACE_DETAILS);
  if (trace != nullptr) std::fprintf(trace, "cone-cone: branch curvatures %.17g %.17g\n", kappa_k, kappa_l);
  // The cones bend apart across their generators: the touching point is isolated.
  if ((kappa_k < 0.0 && kappa_l > 0.0) || (!(kappa_k < 0.0) && kappa_l < 0.0)) return 0;
  if (kappa_k < 0.0) {
    // Both are negated together, which leaves the equality of curvatures untouched and allows the
    // square roots: -4 and -1 become 4 and 1.
    kappa_k = -kappa_k;
    kappa_l = -kappa_l;
  }
  // Example: curvatures 4 and 1 with theta at 90 degrees give lk = 2, ml = 1, d1 along 2g + across
  // and d2 along -2g + across. On d1 sin^2 phi is 1/5, so both normal curvatures are 4/5.
  const double lk = std::sqrt(kappa_k), ml = std::sqrt(kappa_l);
  Vector3 across, part, sum;
  vec3_cross(across, n_k, g);
  // Along d at angle phi from g the normal curvatures are kappa_k sin^2 phi and
  // kappa_l sin^2 (phi - theta): equal where l sin phi = -+ m sin(phi - theta).
  vec3_add(sum, vec3_scale(part, lk + ml * c, g), vec3_scale(cross, ml * s, across));
  vec3_normalise(*d1, sum);
  // If one root vanishes, the two formulas give the same line, along g or along h, so a second
  // direction would add nothing.
  if (lk < g_direction_tolerance || ml < g_direction_tolerance) return 1;
  vec3_add(sum, vec3_scale(part, ml * c - lk, g), vec3_scale(cross, ml * s, across));
  vec3_normalise(*d2, sum);
  if (trace != nullptr) {
    const Vector3 v1 = *d1, v2 = *d2;
    std::fprintf(trace, "cone-cone: branch curvatures along d1 %.17g %.17g, along d2 %.17g %.17g\n",
                 k->normal_curvature(&t, &v1, nullptr), l->normal_curvature(&t, &v1, nullptr),
                 k->normal_curvature(&t, &v2, nullptr), l->normal_curvature(&t, &v2, nullptr));
  }
  return 2;
}

// Two loops share the touching point t, and each starts and ends there. A direction count other
// than two raises an error, since the loops could not be told apart at t.
SurfaceIntersection *ssi_cone_cone_one_touch(const ConeDef *k, const ConeDef *l, const LineDef *touch_k,
                                             const LineDef *touch_l, const IntersectionPoint *hits,
                                             const Box3 *box) {
  cone_cone_trace_entry("one touch");
  const bool f = negative(k->cos_half_angle) != negative(l->cos_half_angle);
  const Point3 t = cone_pair_nearest_point(touch_k, touch_l);
  cone_cone_trace_point("touching point", t);
  UnitVector3 b1, b2;
  if (cone_pair_branch_directions(t, k, l, touch_k->direction, touch_l->direction, &b1, &b2) != 2)
    raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  UnitVector3 leaving, returning;
  // This holds exactly when l's cosine is negative: if k's is negative too, f is false and both
  // sides are true; if k's is positive, f is true and both sides are false.
  if (negative(k->cos_half_angle) == !f) {
    leaving = b2;
    returning = b1;
  } else {
    unit3_neg(leaving, b1);
    unit3_neg(returning, b2);
  }
  PointListPair lists;
  IntersectionPointNode *e = node_of(hits, k, l), *e2 = node_of(second_hit(hits), k, l);
  // The first loop turns with sense !f, so a lone hit that turns the other way belongs to the
  // second loop.
  if (e != nullptr && e2 == nullptr && cone_node_orientation(k, *e) != !f) std::swap(e, e2);
  const Vector3 out1 = leaving, back1 = returning;
  Vector3 out2, back2;
  // The second loop uses the same two tangent lines as the first, run through in the opposite
  // directions.
  vec3_neg(out2, out1);
  vec3_neg(back2, back1);
  lists.head1 = chain_of({new IntersectionPointNode(nullptr, t, &out1), e, new IntersectionPointNode(nullptr, t, &back1)});
  lists.head2 = chain_of({new IntersectionPointNode(nullptr, t, &out2), e2, new IntersectionPointNode(nullptr, t, &back2)});
  ssi_curves_from_points(k, l, box, &lists.head1, &lists.head2, !f, f);
  // One end point object serves as start and end of both curves, so the double point is a shared
  // vertex in the records.
  HeldEndPoint touching(&t);
  SsiRecordList result(fit(&lists.head2, k, l, box, touching.point, touching.point));
  result.append(fit(&lists.head1, k, l, box, touching.point, touching.point));
  return result.release();
}

SurfaceIntersection *ssi_cone_cone_two_touches(const ConeDef *a, const ConeDef *b, const LineDef *a1,
                                               const LineDef *a2, const LineDef *b1, const LineDef *b2,
                                               const Box3 *box) {
  cone_cone_trace_entry("two touches");
  Vector3 cross, between;
  UnitVector3 normal_of_pair;
  vec3_normalise(normal_of_pair, vec3_cross(cross, a1->direction, b1->direction));
  // The dot product is the distance between the two lines. If it is not negligible they do not
  // meet, so a1 must touch at b2 and a2 at b1.
  const bool a1_b1_skew = std::fabs(vec3_dot(normal_of_pair, point3_diff(between, a1->root, b1->root))) >= g_resolution;
  const LineDef *partner1 = a1_b1_skew ? b2 : b1, *partner2 = a1_b1_skew ? b1 : b2;
  const Point3 t1 = cone_pair_nearest_point(a1, partner1), t2 = cone_pair_nearest_point(a2, partner2);
  cone_cone_trace_point("first touching point", t1);
  cone_cone_trace_point("second touching point", t2);
  HeldEndPoint held1(&t1), held2(&t2);
  IntersectionEndPoint *e1 = held1.point, *e2 = held2.point;
  // Every arc with an end at a touching point leaves e1 or arrives at e2, so this order settles
  // the direction of the arcs.
  if (negative(a->cos_half_angle) != negative(b->cos_half_angle)) std::swap(e1, e2);
  const EllipseDef &base = a->base;
  const double u1 = base.param_of_point(&t1, nullptr);
  double u2 = base.param_of_point(&t2, nullptr);
  // Keeps the middle parameter on the stretch running forward from t1 to t2. With a period of
  // 6.28, u1 = 5 and u2 = 1, u2 becomes 7.28 and the middle 6.14.
  if (u2 < u1) u2 += base.period();
  Point3 q;
  base.point_at(&q, 0.5 * (u1 + u2), 0, 0);
  PointListPair seeds;
  seeds.head1 = ssi_cone_generator_points(a, q, b);
  Point3 middle;
  point3_interpolate(middle, 0.5, t1, t2);
  SsiRecordList result;
  for (const IntersectionPointNode *seed = seeds.head1; seed != nullptr; seed = seed->next) {
    // The conic through both touching points and the seed.
    Vector3 chord, towards, across;
    point3_diff(chord, t1, t2);
    point3_diff(towards, seed->point, middle);
    UnitVector3 plane_normal;
    // The chord and the vector from its middle to the seed span the plane, so it holds both
    // touching points and the seed.
    vec3_normalise(plane_normal, vec3_cross(across, chord, towards));
    const Vector3 normal_vector = plane_normal;
    const PlaneDef plane(&middle, &normal_vector);
    SsiRecordList sections(ssi_plane_cone(&plane, a, 0, box));
    for (SurfaceIntersection *section = sections.head; section != nullptr; section = section->next) {
      // The curve is taken out of its record, since sections would otherwise own it as well.
      std::unique_ptr<CurveDef> f(section->curve);
      section->curve = nullptr;
      if (f == nullptr) continue;
      const bool g = f->contains_point(&e1->position, 0.0, nullptr, nullptr) != 0;
      const bool h = f->contains_point(&e2->position, 0.0, nullptr, nullptr) != 0;
      // The direction along nA x nB turns over at a touching point, so neighbouring arcs of one
      // conic need opposite curves.
      std::unique_ptr<CurveDef> r(f->clone());
      r->reverse();
      auto put = [&result](std::unique_ptr<CurveDef> &curve, IntersectionEndPoint *from, IntersectionEndPoint *to) {
        // Releasing leaves the caller's pointer empty, so a curve needed for two records must be
        // copied first. Records end up in the reverse order of the calls.
        result.push_front(new SurfaceIntersection(curve.release(), nullptr, from, to));
      };
      auto copy = [](const std::unique_ptr<CurveDef> &curve) { return std::unique_ptr<CurveDef>(curve->clone()); };
      if (g && h) {
        if (f->period() != 0.0) {
          // On a closed conic f and r run from e1 to e2 by the two different ways round.
          put(f, e1, e2);
          put(r, e1, e2);
        } else if (f->param_of_point(&e2->position, nullptr) > f->param_of_point(&e1->position, nullptr)) {
          // Here f meets e1 first, so it covers the stretch between the points. The reversed curve
          // covers both outer parts, one leaving e1 and one arriving at e2.
          put(f, e1, e2);
          std::unique_ptr<CurveDef> r_copy = copy(r);
          put(r_copy, e1, nullptr);
          put(r, nullptr, e2);
        } else {
          std::unique_ptr<CurveDef> f_copy = copy(f);
          put(f_copy, e1, nullptr);
          put(f, nullptr, e2);
          put(r, e1, e2);
        }
      } else if (g) {
        // With one touching point on this branch, the curve and its reverse are the two arms on
        // either side of it.
        put(f, e1, nullptr);
        put(r, e1, nullptr);
      } else if (h) {
        put(f, nullptr, e2);
        put(r, nullptr, e2);
      } else {
        // A conic that misses both touching points runs along nA x nB.
        Interval range;
        f->param_range(&range, nullptr);
        const double mid = 0.5 * (range.low + range.high);
        Point3 at;
        Vector3 d1, d2;
        f->evaluate(mid, &at, &d1, &d2, 0, 0);
        UnitVector3 n_a, n_b;
        a->normal_at_point(&n_a, &at, nullptr);
        b->normal_at_point(&n_b, &at, nullptr);
        Vector3 along;
        if (vec3_dot(vec3_cross(along, n_a, n_b), d1) < 0.0) f->reverse();
        put(f, nullptr, nullptr);
      }
    }
    // The two conics cross at the touching points, so the next one runs between them the other
    // way.
    std::swap(e1, e2);
  }
  return result.release();
}
