/*
 * Cuts the point lists of a cone's intersection with another surface to a box and then refines
 * them. Clipping turns the box into a slab along a cone's axis, meets the slab's end circles with
 * the opposite surface, sorts these crossings by the way they turn round the cone, and merges them
 * into the caller's lists as events from which outside stretches are marked. Refinement comes
 * second and works on the clipped lists. Both steps order nodes by their parameter on the base
 * ellipse, rising or falling with the list's sense, and a list may be open or a closed ring.
 */
#include "surfint/point_lists/cone_point_lists.h"

#include <cmath>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/point_lists/point_list_constants.h"
#include "surfint/point_lists/point_list_refinement.h"
#include "surfint/point_lists/point_relax.h"
#include "surfint/point_lists/ssi_cone_sections.h"

namespace {

constexpr unsigned TRACE_LISTS = 30;

FILE *trace_stream() { return trace_surface_intersection.at(TRACE_LISTS) ? g_debug_file : nullptr; }

// Near a zero cosine the slope sin / cos has no usable value, so slab_ends takes the end circle of
// such a cone from the box instead.
bool is_flat(const ConeDef *cone) { return std::fabs(cone->cos_half_angle) < SSI_POINT_LIST_FLAT_CONE; }

// K of the orientation test: positive when the branch through x turns with the base ellipse.
double orientation(const ConeDef *cone, const IntersectionPointNode &x) {
  // With the centre at the origin, normal (0,0,1), point (2,0,0) and direction (0,1,0), the cross
  // product is (1,0,0) and the result 2; the opposite direction gives -2. On the axis the result
  // is near zero for any direction.
  Vector3 cross, offset;
  vec3_cross(cross, x.direction, cone->base.normal);
  return vec3_dot(cross, point3_diff(offset, x.point, cone->base.centre));
}

// One end plane of a cone's slab with the circle there, and the hits of that circle with the
// surface it is cut with.
struct SlabEnd {
  bool has_circle = false;
  PlaneDef plane;
  EllipseDef circle;
  int event_when_in = SLAB_ENTERS;
};

// The low and high ends of the slab of box along cone's axis, widened by one unit each way.
void slab_ends(const ConeDef *cone, const Box3 *box, SlabEnd ends[2]) {
  const EllipseDef &base = cone->base;
  const UnitVector3 &a = base.normal;
  double lo = INFINITY, hi = -INFINITY;
  for (int corner = 0; corner < 8; ++corner) {
    const Point3 p((corner & 1) ? box->x.high : box->x.low, (corner & 2) ? box->y.high : box->y.low,
                   (corner & 4) ? box->z.high : box->z.low);
    const double h = point3_dot_unit(p, a);
    lo = std::fmin(lo, h);
    hi = std::fmax(hi, h);
  }
  lo -= 1.0;
  hi += 1.0;
  const double at_centre = point3_dot_unit(base.centre, a);
  const double radius = vec3_length(base.major_axis);
  const bool flat = is_flat(cone);
  for (int side = 0; side < 2; ++side) {
    SlabEnd &end = ends[side];
    Point3 root;
    double end_radius;
    if (flat) {
      if (side == 1) {
        // A flat cone has no far end circle: its high plane is never used.
        end.plane = PlaneDef();
        continue;
      }
      EllipseDef cut;
      ssi_flat_cone_box_circle(&cut, cone, box, g_resolution * SSI_FLAT_CIRCLE_FACTOR);
      root = cut.centre;
      end_radius = vec3_length(cut.major_axis);
    } else {
      const double level = (side == 0 ? lo : hi) - at_centre;
      Vector3 shift;
      point3_add_vec(root, base.centre, vec3_scale(shift, level, a));
      // The radius changes by sin / cos for each unit of height: with radius 2, sin 0.6 and cos
      // 0.8, level 4 gives 5, while level -4 gives -1, a plane past the apex that gets no circle.
      end_radius = radius + cone->sin_half_angle / cone->cos_half_angle * level;
    }
    // Both normals point out of the slab, so a negative distance means the slab's side of the
    // plane; point_list_mark_beyond_plane depends on this.
    Vector3 normal = a;
    if (side == 0) vec3_neg(normal, normal);
    end.plane = PlaneDef(&root, &normal);
    if (end_radius > g_resolution) {
      Vector3 major;
      vec3_scale(major, end_radius / radius, base.major_axis);
      end.circle = EllipseDef(&root, &a, &major, base.ratio);
      end.has_circle = true;
    }
  }
}

// The nodes where one end circle of slab_cone meets cut (relaxed onto both cones when cut is a
// cone too), with the tangent of cone and other, sorted into the crossing lists.
struct Crossings {
  const ConeDef *cone;
  const SurfaceDef *other;
  IntersectionPointNode *lists[2] = {nullptr, nullptr};
  bool wanted[2];
  int senses[2];

  ~Crossings() {
    for (IntersectionPointNode *&head : lists) point_list_free(&head, nullptr);
  }

  void add_hits(const EllipseDef &circle, const SurfaceDef *cut, const UnitVector3 &slab_axis, int side,
                bool first_slab) {
    CurveBounds whole(&circle, nullptr, nullptr);
    CsiHitList hits(g_csi_intersect(&circle, cut, &whole, nullptr));
    const bool two_cones = other->kind() == SURF_CONE;
    for (IntersectionPoint *hit = hits.head; hit != nullptr; hit = hit->next) {
      if (hit->relation_before != CS_INSIDE && hit->relation_before != CS_OUTSIDE) continue;
      Point3 at = hit->position;
      if (two_cones) relax_point_two_surfaces(&at, g_fit_tolerance, cone, other, nullptr, nullptr);
      UnitVector3 tangent;
      ssi_tangent_direction(&tangent, &at, cone, other, 0, 0);
      const Vector3 direction = tangent;
      IntersectionPointNode *node = new IntersectionPointNode(nullptr, at, &direction);
      // The parameter is taken on the first cone even when the circle belongs to the second cone's
      // slab, because the caller's lists are ordered by the first.
      node->param = cone_point_param(cone, *node);
      const double along = vec3_dot(direction, slab_axis);
      // A tangent climbing the axis, say along = 0.3, enters the slab at the low end and leaves it
      // at the high end. A level one, along = 0, counts as leaving at the low end and entering at
      // the high end.
      const bool entering = side == 0 ? along > 0.0 : !(along > 0.0);
      (first_slab ? node->slab_event_a : node->slab_event_b) = entering ? SLAB_ENTERS : SLAB_LEAVES;
      sort(node);
    }
  }

  void sort(IntersectionPointNode *node) {
    // With senses[0] = 1, k = 2 goes to list 0 and k = -2 to list 1; with senses[0] = 0 the two
    // swap. Where list 1 is not wanted, a k too small to tell the turn goes to list 0 instead of
    // being lost. The node is used up here: deleted or handed to the insertion.
    const double k = orientation(cone, *node);
    int list = (k > 0.0) == (senses[0] != 0) ? 0 : 1;
    if (list == 1 && !wanted[1] && std::fabs(k) < g_resolution) list = 0;
    if (!wanted[list]) {
      delete node;
      return;
    }
    cone_point_list_insert(node, &lists[list], senses[list]);
  }
};

// The slab states along a list: before the first event, the opposite of it; a node is outside
// while either slab has been left.
void mark_slab_states(IntersectionPointNode *head, const IntersectionPointNode *other_head) {
  // Zero means that no event of that slab has been found, and such a slab marks nothing. If its
  // first event is leaving, the list starts as entered, so the state at the head is known before
  // the second walk.
  int state_a = 0, state_b = 0;
  for (const IntersectionPointNode *n = head; n != nullptr; n = point_list_step(n, head, other_head)) {
    if (state_a == 0 && n->slab_event_a != SLAB_NONE) state_a = n->slab_event_a == SLAB_ENTERS ? SLAB_LEAVES : SLAB_ENTERS;
    if (state_b == 0 && n->slab_event_b != SLAB_NONE) state_b = n->slab_event_b == SLAB_ENTERS ? SLAB_LEAVES : SLAB_ENTERS;
  }
  for (IntersectionPointNode *n = head; n != nullptr; n = point_list_step(n, head, other_head)) {
    // Events are applied before the test, so the node where the curve leaves is marked outside and
    // the one where it enters is not: a node's state speaks for the stretch that follows it.
    if (n->slab_event_a != SLAB_NONE) state_a = n->slab_event_a;
    if (n->slab_event_b != SLAB_NONE) state_b = n->slab_event_b;
    if (state_a == SLAB_LEAVES || state_b == SLAB_LEAVES) n->state = POINT_NODE_OUTSIDE;
    n->slab_event_a = n->slab_event_b = SLAB_NONE;
  }
}

class ConeRefiner final : public PointListRefiner {
 public:
  ConeRefiner(const ConeDef *cone, const SurfaceDef *other) : cone_(cone), other_(other) {
    test_.max_gap = cone->base.period() * SSI_CONE_GAP_FRACTION;
  }

  IntersectionPointNode *points_at(double t) override {
    Point3 q;
    cone_->base.point_at(&q, t, 0, 0);
    IntersectionPointNode *found = ssi_cone_generator_points(cone_, q, other_);
    // No point at all is an error, while a lone touching point yields null; two or more points are
    // returned even if some do not cross.
    if (found == nullptr) raise_error(MSG_SSI_GENERATOR_MISSES);
    if (found->next == nullptr && found->not_crossing) {
      // The generator only touches the other surface: nothing to refine the chord with.
      delete found;
      return nullptr;
    }
    return found;
  }
  bool runs_forward(const IntersectionPointNode &node) const override { return orientation(cone_, node) > 0.0; }
  void insert(IntersectionPointNode *node, IntersectionPointNode **list, int sense) override {
    cone_point_list_insert(node, list, sense);
  }
  double param_tolerance(const IntersectionPointNode &node) const override {
    return cone_param_tolerance(cone_, node);
  }
  double period() const override { return cone_->base.period(); }
  const ChordTest &chord_test() const override { return test_; }
  FILE *trace() const override { return trace_stream(); }

 private:
  const ConeDef *cone_;
  const SurfaceDef *other_;
  // The tangents may turn as far as the blend constant's cosine.
  ChordTest test_{0.0, SSI_BLEND_CONSTANT, ssi_tangent_lines_meet_or_parallel};
};

}  // namespace

double cone_point_param(const ConeDef *cone, const IntersectionPointNode &node) {
  const EllipseDef &base = cone->base;
  const UnitVector3 &a = base.normal;
  Vector3 w, along;
  point3_diff(w, node.point, base.centre);
  vec3_sub_in_place(w, vec3_scale(along, vec3_dot(w, a), a));
  if (vec3_length(w) >= g_resolution) return base.param_of_point(&node.point, nullptr);
  // On the axis: one direction length on, into the nappe on which the radius grows.
  const bool shrinking = (cone->sin_half_angle < 0.0) != (cone->cos_half_angle < 0.0);
  Vector3 step = node.direction;
  // With sin 0.6 and cos 0.8 the radius grows along a, so a step whose dot product is -0.5 is
  // reversed; with sin -0.6 it shrinks along a and that step is kept.
  if (shrinking == (vec3_dot(step, a) >= 0.0)) vec3_neg(step, step);
  Point3 off_axis;
  point3_add_vec(off_axis, node.point, step);
  return base.param_of_point(&off_axis, nullptr);
}

double cone_param_tolerance(const ConeDef *cone, const IntersectionPointNode &node) {
  // Turns the length g_resolution into a parameter step: where the derivative is 5 long, the
  // tolerance is a fifth of g_resolution. node.param must already be set.
  Vector3 d1;
  cone->base.derivative_at(&d1, node.param, 0, 0);
  return g_resolution / vec3_length(d1);
}

int ssi_tangent_lines_meet_or_parallel(const Point3 &p0, const Vector3 &d0, const Point3 &p1, const Vector3 &d1,
                                       Point3 *q0, Point3 *q1) {
  Vector3 n;
  if (vec3_length(vec3_cross(n, d0, d1)) >= g_direction_tolerance) return ssi_tangent_lines_meet(p0, d0, p1, d1, q0, q1);
  Vector3 gap, off;
  // Parallel tangents on separate lines cannot meet. On one line the chord is straight, and q0 and
  // q1 become the same point of it. The cross product reads as a distance because the directions
  // are taken to be unit length.
  if (vec3_length(vec3_cross(off, point3_diff(gap, p1, p0), d0)) > g_resolution) return 0;
  Vector3 half;
  point3_add_vec(*q0, p0, vec3_scale(half, 1.0 / SSI_PARALLEL_MIDPOINT_DIVISOR, gap));
  *q1 = *q0;
  return 1;
}

void cone_point_lists_set_params(const ConeDef *cone, IntersectionPointNode *head1, IntersectionPointNode *head2,
                                 int sense1, int sense2, Interval *interval1, Interval *interval2) {
  Interval full;
  cone->base.param_range(&full, nullptr);
  point_lists_set_params([cone](const IntersectionPointNode &node) { return cone_point_param(cone, node); },
                         cone->base.period(), full, head1, head2, sense1, sense2, interval1, interval2);
}

// Takes over node and returns the one that now stands in the list. That is another node when the
// new one was merged and deleted, so the caller must not use node afterwards.
IntersectionPointNode *cone_point_list_insert(IntersectionPointNode *node, IntersectionPointNode **list, int sense) {
  IntersectionPointNode *head = *list;
  if (head == nullptr) {
    node->next = nullptr;
    return *list = node;
  }
  auto ahead = [sense](double a, double b) { return sense ? b > a : b < a; };
  auto near = [node](const IntersectionPointNode *other) {
    Vector3 d;
    return other != nullptr && vec3_length(point3_diff(d, node->point, other->point)) < g_resolution;
  };
  // The dropped node's events are carried over, so a crossing that falls on an existing point
  // still marks the slab's boundary.
  auto merge = [node](IntersectionPointNode *kept) {
    if (node->slab_event_a != SLAB_NONE) kept->slab_event_a = node->slab_event_a;
    if (node->slab_event_b != SLAB_NONE) kept->slab_event_b = node->slab_event_b;
    delete node;
    return kept;
  };
  if (ahead(node->param, head->param)) {
    if (near(head)) return merge(head);
    // In a closed ring the last node must be turned to the new head, or the ring would still close
    // on the old one and bypass the new.
    IntersectionPointNode *last = head;
    while (last->next != nullptr && last->next != head) last = last->next;
    if (last->next == head) last->next = node;
    node->next = head;
    return *list = node;
  }
  // Stops at the last node not beyond the new one, passing equal parameters: with 0, 1, 1, 2 and
  // sense 1, a new 1 goes after the second 1.
  IntersectionPointNode *reached = head;
  while (reached->next != nullptr && reached->next != head && !ahead(node->param, reached->next->param))
    reached = reached->next;
  if (near(reached)) return merge(reached);
  IntersectionPointNode *after = reached->next;
  if (near(after)) return merge(after);
  node->next = after;
  reached->next = node;
  // The new node splits the stretch after reached, so both halves must keep its outside state.
  if (reached->state == POINT_NODE_OUTSIDE) node->state = POINT_NODE_OUTSIDE;
  return node;
}

int point_list_mark_beyond_plane(IntersectionPointNode *head, const IntersectionPointNode *stop,
                                 const PlaneDef *plane) {
  // The first node clearly off the plane decides for the whole list, so the list must not cross
  // the plane. The answer is 1 for the inner side, for an empty list and for one lying in the
  // plane.
  for (const IntersectionPointNode *n = head; n != nullptr; n = point_list_step(n, head, stop)) {
    Vector3 off;
    const double distance = vec3_dot(point3_diff(off, n->point, plane->root), plane->normal);
    if (std::fabs(distance) <= g_resolution) continue;
    if (distance < 0.0) return 1;
    for (IntersectionPointNode *m = head; m != nullptr; m = point_list_step(m, head, stop)) m->state = POINT_NODE_OUTSIDE;
    return 0;
  }
  return 1;
}

IntersectionPointNode *ssi_cone_generator_points(const ConeDef *cone, const Point3 &base_point,
                                                 const SurfaceDef *other) {
  const EllipseDef &base = cone->base;
  const double s1 = cone->sin_half_angle, s2 = cone->cos_half_angle;
  const double radius = vec3_length(base.major_axis);
  Vector3 towards, along;
  point3_diff(towards, base_point, base.centre);
  // The major axis's length is used even where an elliptical base is narrower, so that the
  // generators share one apex. With centre at the origin, normal (0,0,1), base point (5,0,0), sin
  // 0.6 and cos 0.8, the sum is (3,0,4) and g becomes (-0.6,0,-0.8).
  vec3_add(towards, vec3_scale(towards, s1, towards), vec3_scale(along, radius * s2, base.normal));
  UnitVector3 g;
  vec3_normalise(g, vec3_neg(towards, towards));
  if (s2 < 0.0) unit3_neg(g, g);
  const LineDef line(&base_point, &g, SSI_GENERATOR_LINE_SCALE);
  const bool has_apex = std::fabs(s1) >= g_direction_tolerance;
  Point3 apex;
  double apex_param = 0.0;
  if (has_apex) {
    cone->apex(&apex);
    apex_param = line.param_of_point(&apex, nullptr);
  }
  // The line starts at the base point with parameter 0, so the search keeps to the side of the
  // apex that contains 0: an apex at -8 bounds the line from below, one at 8 from above.
  CurveBounds bounds = !has_apex ? CurveBounds(nullptr, 0.0, nullptr, 0.0)
                       : apex_param < 0.0 ? CurveBounds(&apex, apex_param, nullptr, 0.0)
                                          : CurveBounds(nullptr, 0.0, &apex, apex_param);
  CsiHitList hits(g_csi_intersect(&line, other, &bounds, nullptr));
  IntersectionPointNode *result = nullptr;
  for (const IntersectionPoint *hit = hits.head; hit != nullptr; hit = hit->next) {
    // Hits at the apex or on the other nappe belong to no branch of this one.
    if (has_apex && (apex_param < 0.0 ? hit->parameter < apex_param + g_resolution
                                      : hit->parameter > apex_param - g_resolution))
      continue;
    UnitVector3 tangent;
    ssi_tangent_direction(&tangent, &hit->position, cone, other, 0, 0);
    const Vector3 direction = tangent;
    // Nodes go on the front, so the list, which the caller must free, runs opposite to the hits.
    result = new IntersectionPointNode(result, hit->position, &direction);
    result->not_crossing = csi_hit_is_not_crossing(hit);
  }
  if (FILE *trace = trace_stream()) {
    std::fputs("cone generator points from ", trace);
    point3_debug_print(base_point, trace);
    std::fputs(result == nullptr ? ": none\n" : ":\n", trace);
    for (const IntersectionPointNode *n = result; n != nullptr; n = n->next) {
      std::fputs("  ", trace);
      point3_debug_print(n->point, trace);
      std::fprintf(trace, "%s\n", n->not_crossing ? " not crossing" : "");
    }
  }
  return result;
}

void ssi_cone_lists_clip_to_box(const ConeDef *cone, const SurfaceDef *other, const Box3 *box,
                                IntersectionPointNode **list1, IntersectionPointNode **list2, int sense1, int sense2) {
  FILE *trace = trace_stream();
  if (trace != nullptr) {
    std::fprintf(trace, "clip cone point lists, senses %d %d\n", sense1, sense2);
    point_lists_debug_print(list1 != nullptr ? *list1 : nullptr, list2 != nullptr ? *list2 : nullptr, trace);
  }
  // A null list pointer means that list is not wanted, while a pointer to a null head is a wanted
  // list that is still empty and may receive crossings.
  if (box == nullptr) return;
  Crossings crossings{cone, other, {nullptr, nullptr}, {list1 != nullptr, list2 != nullptr}, {sense1, sense2}};
  SlabEnd ends[2];
  slab_ends(cone, box, ends);
  for (int side = 0; side < 2; ++side)
    if (ends[side].has_circle) crossings.add_hits(ends[side].circle, other, cone->base.normal, side, true);
  // A second cone brings its own slab: its end circles are cut with the first cone, and their
  // events go to slab_event_b, which keeps the two slabs apart.
  if (other->kind() == SURF_CONE) {
    const ConeDef *second = static_cast<const ConeDef *>(other);
    SlabEnd other_ends[2];
    slab_ends(second, box, other_ends);
    for (int side = 0; side < 2; ++side)
      if (other_ends[side].has_circle) crossings.add_hits(other_ends[side].circle, cone, second->base.normal, side, false);
  }
  if (trace != nullptr) {
    std::fputs("slab crossings\n", trace);
    point_lists_debug_print(crossings.lists[0], crossings.lists[1], trace);
  }
  IntersectionPointNode **lists[2] = {list1, list2};
  // A wanted list that crosses neither end plane lies wholly inside the slab or wholly beyond it.
  for (int k = 0; k < 2; ++k) {
    if (lists[k] == nullptr || crossings.lists[k] != nullptr) continue;
    IntersectionPointNode *other_head = lists[1 - k] != nullptr ? *lists[1 - k] : nullptr;
    int inside = 1;
    if (ends[0].has_circle) inside = point_list_mark_beyond_plane(*lists[k], other_head, &ends[0].plane);
    if (inside && ends[1].has_circle) inside = point_list_mark_beyond_plane(*lists[k], other_head, &ends[1].plane);
    // This clears the local pointer, so the steps below pass the list over; the caller keeps it
    // with its nodes marked outside.
    if (!inside) lists[k] = nullptr;
  }
  Interval intervals[2];
  cone_point_lists_set_params(cone, list1 != nullptr ? *list1 : nullptr, list2 != nullptr ? *list2 : nullptr, sense1,
                              sense2, &intervals[0], &intervals[1]);
  const double period = cone->base.period();
  for (int k = 0; k < 2; ++k) {
    while (crossings.lists[k] != nullptr) {
      IntersectionPointNode *node = crossings.lists[k];
      crossings.lists[k] = node->next == crossings.lists[k] ? nullptr : node->next;
      node->next = nullptr;
      if (lists[k] == nullptr) {
        delete node;
        continue;
      }
      // Parameters repeat with the period, so a crossing is moved by whole periods towards the
      // list's interval. With period 6.28 and interval [5, 9], 1 becomes 7.28 and goes in; 11
      // drops to 4.72, comes back to 11 and is deleted as lying in the gap.
      const double tol = cone_param_tolerance(cone, *node);
      while (node->param > intervals[k].high) node->param -= period;
      while (node->param < intervals[k].low - tol) node->param += period;
      if (!(node->param < intervals[k].high + tol)) {
        delete node;
      } else if (*lists[k] == nullptr) {
        // The first node of an empty list is linked to itself, so later insertions keep the list a
        // closed ring.
        node->next = node;
        *lists[k] = node;
      } else {
        cone_point_list_insert(node, lists[k], k == 0 ? sense1 : sense2);
      }
    }
  }
  for (int k = 0; k < 2; ++k) {
    if (lists[k] != nullptr && *lists[k] != nullptr)
      mark_slab_states(*lists[k], lists[1 - k] != nullptr ? *lists[1 - k] : nullptr);
  }
}

void ssi_refine_cone_point_lists(const ConeDef *cone, const SurfaceDef *other, IntersectionPointNode *head1,
                                 IntersectionPointNode *head2, int sense1, int sense2) {
  Interval interval1, interval2;
  // The parameters are set again because clipping may have added nodes and a new head, and its
  // intervals were local to it.
  cone_point_lists_set_params(cone, head1, head2, sense1, sense2, &interval1, &interval2);
  FILE *trace = trace_stream();
  if (trace != nullptr) {
    std::fputs("refine cone point lists\n", trace);
    point_lists_debug_print(head1, head2, trace);
  }
  ConeRefiner refiner(cone, other);
  point_list_refine(refiner, head1, head2, sense1, sense2, interval1, interval2);
  if (trace != nullptr) {
    std::fputs("refined cone point lists\n", trace);
    point_lists_debug_print(head1, head2, trace);
  }
}

void ssi_curves_from_points(const ConeDef *cone, const SurfaceDef *other, const Box3 *box,
                            IntersectionPointNode **list1, IntersectionPointNode **list2, int sense1, int sense2) {
  ssi_cone_lists_clip_to_box(cone, other, box, list1, list2, sense1, sense2);
  // The heads are read after clipping, not before: a crossing placed at the front or in an empty
  // list replaces the head.
  ssi_refine_cone_point_lists(cone, other, list1 != nullptr ? *list1 : nullptr, list2 != nullptr ? *list2 : nullptr,
                              sense1, sense2);
}
