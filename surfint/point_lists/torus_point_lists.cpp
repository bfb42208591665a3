/*
 * Builds and refines ordered lists of points where a torus meets another surface, one list for
 * each branch. Seeding cuts the torus with its circle at parameter zero and makes each of up to
 * two hits a closed one-node list. Refinement first gives the nodes their parameters, then runs
 * the general refiner with an adapter that calls back into the same circle cutting, orientation
 * test and ordered insertion. The choice between turn angle and tube angle must stay the same from
 * seeding to refinement, since it decides what a node's parameter means.
 */
#include "surfint/point_lists/torus_point_lists.h"

#include <cmath>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/point_lists/point_list_constants.h"
#include "surfint/point_lists/point_list_refinement.h"

namespace {

constexpr unsigned TRACE_LISTS = 30;
constexpr double TWO_PI = 6.28318530717958647692;

FILE *trace_stream() {
  return trace_surface_intersection.at(TRACE_LISTS) ? g_debug_file : nullptr;
}

// A × D, the turn direction a quarter turn on from D.
Vector3 &quarter_turn(Vector3 &out, const TorusDef *torus, const UnitVector3 &reference) {
  return vec3_cross(out, torus->axis, reference);
}

// S, the spine point nearest p, and the unit vector from the centre towards it.
void spine_point(const TorusDef *torus, const Point3 &p, Point3 *s, UnitVector3 *radial) {
  // Taking the axial part out of p - centre leaves the direction away from the axis, so p must not
  // lie on the axis. The major radius is applied with its sign, which agrees with the rho - R used
  // for the tube angle.
  Vector3 w, along;
  point3_diff(w, p, torus->centre);
  vec3_sub_in_place(w, vec3_scale(along, vec3_dot(w, torus->axis), torus->axis));
  vec3_normalise(*radial, w);
  point3_add_vec(*s, torus->centre, vec3_scale(along, torus->major_radius, *radial));
}

// The orientation test of a new point: positive when the branch through x runs with increasing
// parameter.
double orientation(const TorusDef *torus, int use_reference, const IntersectionPointNode &x) {
  // Both forms are triple products that equal the direction's component along increasing angle.
  // For the turn angle, with the axis along z, a point at x and direction y, the product is y × z
  // · x = 1, so the branch runs forward.
  Vector3 cross, offset;
  if (use_reference) {
    vec3_cross(cross, x.direction, torus->axis);
    return vec3_dot(cross, point3_diff(offset, x.point, torus->centre));
  }
  Point3 s;
  UnitVector3 radial;
  spine_point(torus, x.point, &s, &radial);
  // t is the way the spine turns at S, and t × (x - S) points along growing tube angle. With the
  // axis along z, radial x and the point on the outer side, that is y × x = -z: the tube angle
  // grows downwards, as the -h in torus_point_param requires.
  Vector3 t;
  vec3_cross(t, torus->axis, radial);
  vec3_cross(cross, x.direction, t);
  return vec3_dot(cross, point3_diff(offset, x.point, s));
}

// Adapts the torus functions to the general refiner. The torus and the other surface are held by
// pointer and must outlive it, while the reference direction is held by value.
class TorusRefiner final : public PointListRefiner {
 public:
  TorusRefiner(const TorusDef *torus, const SurfaceDef *other, const UnitVector3 &reference, int use_reference)
      : torus_(torus), other_(other), reference_(reference), use_reference_(use_reference) {}

  IntersectionPointNode *points_at(double t) override {
    return ssi_torus_points_at_param(torus_, use_reference_, reference_, t, other_);
  }
  bool runs_forward(const IntersectionPointNode &node) const override {
    return orientation(torus_, use_reference_, node) > 0.0;
  }
  void insert(IntersectionPointNode *node, IntersectionPointNode **list, int sense) override {
    // The insertion may merge the node into an existing one and delete it, so the node must not be
    // used afterwards.
    torus_point_list_insert(node, param_tolerance(*node), list, sense);
  }
  double param_tolerance(const IntersectionPointNode &) const override {
    // Turns the length resolution into an angle on the tube circle: a resolution of 1e-6 on a tube
    // of radius 2 gives 5e-7 radians. The same angle serves for both kinds of parameter.
    return g_resolution / std::fabs(torus_->minor_radius);
  }
  double period() const override { return TWO_PI; }
  const ChordTest &chord_test() const override { return test_; }
  FILE *trace() const override { return trace_stream(); }

 private:
  const TorusDef *torus_;
  const SurfaceDef *other_;
  UnitVector3 reference_;
  int use_reference_;
  ChordTest test_{SSI_TORUS_MAX_PARAM_STEP, SSI_MIN_TANGENT_COSINE, ssi_tangent_lines_meet};
};

void print_intervals(FILE *stream, const Interval &a, const Interval &b) {
  std::fprintf(stream, "intervals [%.17g, %.17g] [%.17g, %.17g]\n", a.low, a.high, b.low, b.high);
}

}  // namespace

// The result is a bare atan2 value within [-pi, pi]. Unwrapping along a list is left to
// torus_point_lists_set_params.
double torus_point_param(const TorusDef *torus, const UnitVector3 *reference, const IntersectionPointNode &node) {
  Vector3 w, along;
  point3_diff(w, node.point, torus->centre);
  const double h = vec3_dot(w, torus->axis);
  Vector3 off_axis;
  vec3_sub(off_axis, w, vec3_scale(along, h, torus->axis));
  const double rho = vec3_length(off_axis);
  // With R = 3, a point 2 below the centre at distance 3 from the axis gives atan2(2, 0), a
  // quarter turn.
  if (reference == nullptr) return std::atan2(-h, rho - torus->major_radius);
  if (rho < g_resolution) {
    // On the axis the point has no turn angle: its branch's direction leaves the axis along the
    // turn it belongs to, outward for a torus whose spine lies outside the axis.
    const double leaving = vec3_dot(node.direction, w);
    // With major radius 1 a direction that leads away from the centre is kept and any other is
    // negated; with a major radius of zero or less the two cases change places.
    const bool negate = (leaving > 0.0 && torus->major_radius <= 0.0) || (leaving <= 0.0 && torus->major_radius > 0.0);
    vec3_scale(w, negate ? -1.0 : 1.0, node.direction);
  }
  Vector3 turn;
  quarter_turn(turn, torus, *reference);
  // w needs no normalising, as atan2 ignores a common scale, and its axial part drops out because
  // both directions are perpendicular to the axis.
  return std::atan2(vec3_dot(w, turn), vec3_dot(w, *reference));
}

// Describes the torus circle as an ellipse of ratio 1, intersects it with the other surface and
// makes a node of each accepted hit. The caller owns the new nodes.
IntersectionPointNode *ssi_torus_points_at_param(const TorusDef *torus, int use_reference,
                                                 const UnitVector3 &reference, double t, const SurfaceDef *other) {
  const double r = std::fabs(torus->minor_radius), big_r = torus->major_radius;
  const Point3 &c = torus->centre;
  const UnitVector3 &a = torus->axis;
  EllipseDef circle;
  bool with_apexes = false;
  Point3 apexes[2];
  Vector3 step;
  if (use_reference) {
    Vector3 turn, u, cross;
    quarter_turn(turn, torus, reference);
    // u is the reference turned by t about the axis: t = 0 gives the reference itself, a quarter
    // turn gives A × D.
    vec3_add(u, vec3_scale(u, std::cos(t), reference), vec3_scale(step, std::sin(t), turn));
    Point3 centre;
    point3_add_vec(centre, c, vec3_scale(step, big_r, u));
    const UnitVector3 normal(vec3_cross(cross, a, u));
    Vector3 major;
    circle = EllipseDef(&centre, &normal, &vec3_scale(major, r, u), 1.0);
    // The tube reaches the axis, or comes within the resolution of it, so the circle has to be
    // limited at the apexes. R = 3 with r = 2 needs no limit; R = 1 with r = 2 does.
    if (r + g_resolution > big_r) {
      with_apexes = true;
      const double h = torus->apex_height();
      point3_add_vec(apexes[0], c, vec3_scale(step, h, a));
      point3_sub_vec(apexes[1], c, vec3_scale(step, h, a));
    }
  } else {
    const double radius = big_r + r * std::cos(t);
    // On a torus that crosses its axis, part of the tube angle range has no parallel circle: R =
    // 1, r = 2 and t = pi give a radius of -1.
    if (radius <= g_resolution) return nullptr;
    Point3 centre;
    // The minus sign matches torus_point_param: with R = 3, r = 2 and t = pi/2 the circle lies 2
    // below the centre with radius 3, and its points get the parameter pi/2 back.
    point3_sub_vec(centre, c, vec3_scale(step, r * std::sin(t), a));
    UnitVector3 normal;
    unit3_neg(normal, a);
    Vector3 major;
    // The reference sets the circle's major direction even when use_reference is 0, so it has to
    // be perpendicular to the axis in both modes.
    circle = EllipseDef(&centre, &normal, &vec3_scale(major, radius, reference), 1.0);
  }
  CurveBounds bounds = with_apexes ? CurveBounds(&circle, &apexes[0], &apexes[1]) : CurveBounds(&circle, nullptr, nullptr);
  CsiHitList hits(g_csi_intersect(&circle, other, &bounds, nullptr));
  IntersectionPointNode *result = nullptr;
  for (const IntersectionPoint *hit = hits.head; hit != nullptr; hit = hit->next) {
    if (csi_hit_is_not_crossing(hit)) continue;
    bool at_apex = false;
    for (int i = 0; with_apexes && i < 2; ++i) {
      Vector3 gap;
      at_apex = at_apex || vec3_length(point3_diff(gap, hit->position, apexes[i])) < g_resolution;
    }
    // The tube circles of all turn angles pass through the apexes, so a hit there belongs to no
    // single t, and the torus has no unique normal there from which to take a tangent.
    if (at_apex) continue;
    UnitVector3 tangent;
    ssi_tangent_direction(&tangent, &hit->position, torus, other, 0, 0);
    const Vector3 direction = tangent;
    // Nodes are put in front, so they stand in the reverse order of the hits.
    result = new IntersectionPointNode(result, hit->position, &direction);
  }
  if (FILE *trace = trace_stream()) {
    std::fprintf(trace, "torus points at %.17g:%s\n", t, result == nullptr ? " none" : "");
    for (const IntersectionPointNode *node = result; node != nullptr; node = node->next) {
      std::fputs("  ", trace);
      point3_debug_print(node->point, trace);
      std::fprintf(trace, " param %.17g\n",
                   torus_point_param(torus, use_reference ? &reference : nullptr, *node));
    }
  }
  return result;
}

void torus_point_lists_set_params(const TorusDef *torus, const UnitVector3 *reference, IntersectionPointNode *head1,
                                  IntersectionPointNode *head2, int sense1, int sense2, Interval *interval1,
                                  Interval *interval2) {
  point_lists_set_params([torus, reference](const IntersectionPointNode &node) {
    return torus_point_param(torus, reference, node);
  }, TWO_PI, Interval(SSI_EMPTY_LIST_LOW, SSI_EMPTY_LIST_HIGH), head1, head2, sense1, sense2, interval1, interval2);
}

// Expects the param of the node and of the whole list to be set, and takes ownership of the node.
// An empty list becomes an open list of one.
IntersectionPointNode *torus_point_list_insert(IntersectionPointNode *node, double tolerance,
                                               IntersectionPointNode **list, int sense) {
  IntersectionPointNode *head = *list;
  if (head == nullptr) {
    node->next = nullptr;
    return *list = node;
  }
  // ahead(a, b): b lies further along the list's sense than a.
  auto ahead = [sense](double a, double b) { return sense ? b > a : b < a; };
  auto merge = [node](IntersectionPointNode *kept) {
    // The kept node loses its own event only if the new node brings one; its point, parameter and
    // state stay as they were.
    if (node->slab_event_a != SLAB_NONE) kept->slab_event_a = node->slab_event_a;
    delete node;
    return kept;
  };
  // The head is tested before the order, so a node a hair in front of it merges instead of
  // replacing it.
  if (std::fabs(node->param - head->param) <= tolerance) return merge(head);
  if (ahead(node->param, head->param)) {
    // A new head; a closed list's last node must point to it.
    IntersectionPointNode *last = head;
    while (last->next != nullptr && last->next != head) last = last->next;
    if (last->next == head) last->next = node;
    node->next = head;
    return *list = node;
  }
  IntersectionPointNode *before = head;
  // Steps on until the next node lies more than the tolerance beyond the new one. With sense 1,
  // tolerance 0.01 and parameters 0, 1, 2, a node at 1.5 is linked after 1, while one at 1.995
  // still reaches the test against 2 and merges there. A node past the last one goes in at the
  // end, before a closed list's return to its head.
  while (before->next != nullptr && before->next != head && !ahead(node->param + (sense ? tolerance : -tolerance),
                                                                   before->next->param)) {
    if (std::fabs(before->next->param - node->param) <= tolerance) return merge(before->next);
    before = before->next;
  }
  node->next = before->next;
  before->next = node;
  // The new point splits the chord that leaves the outside node, so both halves have to stay
  // unrefined.
  if (before->state == POINT_NODE_OUTSIDE) node->state = POINT_NODE_OUTSIDE;
  return node;
}

void ssi_torus_seed_point_lists(const TorusDef *torus, const SurfaceDef *other, const UnitVector3 &reference,
                                int use_reference, IntersectionPointNode **head1, IntersectionPointNode **head2,
                                int *sense1, int *sense2) {
  *head1 = *head2 = nullptr;
  *sense1 = 1;
  *sense2 = 0;
  // With two or more points the second branch is given the opposite sense without being tested
  // itself.
  IntersectionPointNode *found = ssi_torus_points_at_param(torus, use_reference, reference, 0.0, other);
  if (found == nullptr) return;
  IntersectionPointNode *second = found->next;
  if (second != nullptr) {
    // Points beyond the second are freed before the second node is closed on itself; the other way
    // round they could no longer be reached.
    point_list_free(&second->next, nullptr);
    second->next = second;
    *head2 = second;
  }
  // This also cuts the first node off the second, which was read above, leaving two separate
  // lists.
  found->next = found;
  *head1 = found;
  *sense1 = orientation(torus, use_reference, *found) > 0.0 ? 1 : 0;
  *sense2 = 1 - *sense1;
}

void ssi_refine_point_list(const TorusDef *torus, const SurfaceDef *other, const UnitVector3 &reference,
                           int use_reference, IntersectionPointNode *head1, IntersectionPointNode *head2, int sense1,
                           int sense2) {
  Interval interval1, interval2;
  // Parameters come first, because the refiner works on the intervals they cover and insertion
  // orders nodes by them.
  torus_point_lists_set_params(torus, use_reference ? &reference : nullptr, head1, head2, sense1, sense2, &interval1,
                               &interval2);
  FILE *trace = trace_stream();
  if (trace != nullptr) {
    std::fputs("refine torus point lists\n", trace);
    point_lists_debug_print(head1, head2, trace);
    print_intervals(trace, interval1, interval2);
  }
  TorusRefiner refiner(torus, other, reference, use_reference);
  point_list_refine(refiner, head1, head2, sense1, sense2, interval1, interval2);
  if (trace != nullptr) {
    std::fputs("refined torus point lists\n", trace);
    point_lists_debug_print(head1, head2, trace);
  }
}
