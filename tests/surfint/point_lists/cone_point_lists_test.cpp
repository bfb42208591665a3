// Point lists on a cone: the 45-degree cone with its apex at the origin about z (radius z at
// height z) and a sphere of radius 1.5 about (0.1, 0, 2) meet in two loops, a lower one in
// z in [0.578, 0.8] and an upper one in [1.1, 1.522]; lists seeded on the generator at base
// parameter 0, clipped to boxes whose slabs cut them, refined and fitted.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/point_lists/cone_point_lists.h"
#include "surfint/point_lists/ssi_curve_from_point_list.h"
#include "tests/support/raised_code.h"

namespace {

constexpr double PI = 3.14159265358979323846;

ConeDef cone45() {
  const Point3 c(0, 0, 1);
  const UnitVector3 axis(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const double s = std::sqrt(0.5);
  return ConeDef(&c, &axis, &major, 1.0, 1.0, s, s);
}

SphereDef ball() {
  const Point3 c(0.1, 0, 2);
  return SphereDef(&c, 1.5);
}

double off(const SurfaceDef &s, const Point3 &p) {
  Point3 foot;
  s.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  Vector3 d;
  return vec3_length(point3_diff(d, p, foot));
}

std::vector<IntersectionPointNode *> walk(IntersectionPointNode *head, IntersectionPointNode *other = nullptr) {
  std::vector<IntersectionPointNode *> out;
  for (IntersectionPointNode *n = head; n != nullptr; n = point_list_step(n, head, other)) out.push_back(n);
  return out;
}

// The two lists seeded on the generator at base parameter 0: the upper loop's point first.
struct Seeded {
  PointListPair lists;
  int senses[2];
  Seeded(const ConeDef &cone, const SurfaceDef &other) {
    IntersectionPointNode *found = ssi_cone_generator_points(&cone, Point3(1, 0, 1), &other);
    EXPECT_NE(found, nullptr);
    EXPECT_NE(found->next, nullptr);
    IntersectionPointNode *a = found, *b = found->next;
    if (a->point.z < b->point.z) std::swap(a, b);
    a->next = a;
    b->next = b;
    lists.head1 = a;
    lists.head2 = b;
    for (int k = 0; k < 2; ++k) {
      const IntersectionPointNode &n = k == 0 ? *a : *b;
      Vector3 cross, offset;
      vec3_cross(cross, n.direction, cone.base.normal);
      senses[k] = vec3_dot(cross, point3_diff(offset, n.point, cone.base.centre)) > 0.0 ? 1 : 0;
    }
  }
};

SurfaceIntersection *fit(IntersectionPointNode **head, const ConeDef &cone, const SurfaceDef &other) {
  IntersectionPointNode *list = *head;
  *head = nullptr;
  return ssi_curve_from_point_list(list, &cone, &other, nullptr, nullptr, nullptr);
}

void expect_on_both(const SurfaceIntersection *r, const ConeDef &cone, const SurfaceDef &other, double z_min) {
  ASSERT_NE(r->curve, nullptr);
  Interval range;
  r->curve->param_range(&range, nullptr);
  for (int k = 0; k <= 200; ++k) {
    Point3 p;
    r->curve->point_at(&p, range.low + (range.high - range.low) * k / 200, 0, 1);
    EXPECT_LE(off(cone, p), g_fit_tolerance);
    EXPECT_LE(off(other, p), g_fit_tolerance);
    EXPECT_GE(p.z, z_min - g_fit_tolerance);
  }
}

TEST(ConePointLists, GeneratorPointsAndTheTangentTestWithParallelTangents) {
  const ConeDef cone = cone45();
  const SphereDef sphere = ball();
  IntersectionPointNode *found = ssi_cone_generator_points(&cone, Point3(-1, 0, 1), &sphere);
  std::vector<double> heights;
  for (IntersectionPointNode *n = found; n != nullptr;) {
    heights.push_back(n->point.z);
    EXPECT_EQ(n->not_crossing, 0);
    EXPECT_NEAR(-n->point.x, n->point.z, 1e-12);  // on the generator through (-1, 0, 1)
    IntersectionPointNode *after = n->next;
    delete n;
    n = after;
  }
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_NEAR(std::fmin(heights[0], heights[1]), 0.8, 1e-12);
  EXPECT_NEAR(std::fmax(heights[0], heights[1]), 1.1, 1e-12);
  struct Case {
    Point3 p1;
    Vector3 d1;
    int expected;
  };
  const Case cases[] = {
      {{2, 0, 0}, {1, 0, 0}, 1},        // on the line through p0: the midpoint
      {{2, 1e-9, 0}, {1, 0, 0}, 1},     // within the resolution of it
      {{2, 1e-6, 0}, {1, 0, 0}, 0},     // parallel and apart
      {{1, 1, 0}, {0, 1, 0}, 1},        // meeting as ssi_tangent_lines_meet
  };
  for (const Case &c : cases) {
    Point3 q0, q1;
    EXPECT_EQ(ssi_tangent_lines_meet_or_parallel(Point3(0, 0, 0), Vector3(1, 0, 0), c.p1, c.d1, &q0, &q1), c.expected);
    if (c.expected == 1 && c.d1.y == 0) {
      EXPECT_NEAR(q0.x, 1.0, 1e-15);
      EXPECT_EQ(q0.x, q1.x);
    }
  }
}

// A node at the apex takes the parameter of the point one direction length into the upper
// nappe, whichever way its direction points along the axis.
TEST(ConePointLists, AnApexNodeTakesItsParameterFromTheNappe) {
  const ConeDef cone = cone45();
  const double s = std::sqrt(0.5);
  struct Case {
    Vector3 direction;
    double expected;
  };
  const Case cases[] = {
      {{s, 0, s}, 0.0},
      {{-s, 0, -s}, 0.0},
      {{0, s, s}, PI / 2},
      {{0, s, -s}, -PI / 2},
  };
  for (const Case &c : cases) {
    IntersectionPointNode node(nullptr, Point3(0, 0, 0), &c.direction);
    EXPECT_NEAR(cone_point_param(&cone, node), c.expected, 1e-12);
  }
  IntersectionPointNode off_axis(nullptr, Point3(0, 2, 2), nullptr);
  EXPECT_NEAR(cone_point_param(&cone, off_axis), PI / 2, 1e-12);
}

TEST(ConePointLists, WithoutABoxTheListsAreRefinedIntoBothLoops) {
  const ConeDef cone = cone45();
  const SphereDef sphere = ball();
  Seeded seeded(cone, sphere);
  ASSERT_NE(seeded.senses[0], seeded.senses[1]);
  ssi_curves_from_points(&cone, &sphere, nullptr, &seeded.lists.head1, &seeded.lists.head2, seeded.senses[0],
                         seeded.senses[1]);
  for (IntersectionPointNode **head : {&seeded.lists.head1, &seeded.lists.head2}) {
    EXPECT_GE(walk(*head).size(), 8u);
    for (const IntersectionPointNode *n : walk(*head)) EXPECT_EQ(n->state, POINT_NODE_ORDINARY);
    SurfaceIntersection *curves = fit(head, cone, sphere);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->next, nullptr);
    EXPECT_EQ(curves->curve->is_closed(), 1);
    expect_on_both(curves, cone, sphere, 0.0);
    lib_free_surface_intersections(&curves);
  }
}

// Slabs of boxes above the apex: the low end plane lies one unit below the box. At z = 0.9 it
// leaves the lower loop wholly beyond it; at z = 1.3 it cuts the upper loop, whose part above
// it is then the only curve.
TEST(ConePointLists, BoxSlabsClipTheLists) {
  const ConeDef cone = cone45();
  const SphereDef sphere = ball();
  struct Case {
    const char *name;
    double box_low;
    bool upper_open;
  };
  for (const Case &c : {Case{"slab between the loops", 1.9, false}, Case{"slab across the upper loop", 2.3, true}}) {
    SCOPED_TRACE(c.name);
    Seeded seeded(cone, sphere);
    const Box3 box{Interval(-3, 3), Interval(-3, 3), Interval(c.box_low, 4)};
    ssi_curves_from_points(&cone, &sphere, &box, &seeded.lists.head1, &seeded.lists.head2, seeded.senses[0],
                           seeded.senses[1]);
    for (const IntersectionPointNode *n : walk(seeded.lists.head2)) EXPECT_EQ(n->state, POINT_NODE_OUTSIDE);
    SurfaceIntersection *lower = fit(&seeded.lists.head2, cone, sphere);
    EXPECT_EQ(lower, nullptr);
    lib_free_surface_intersections(&lower);
    SurfaceIntersection *upper = fit(&seeded.lists.head1, cone, sphere);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->next, nullptr);
    EXPECT_EQ(upper->curve->is_closed(), c.upper_open ? 0 : 1);
    const double z_min = c.box_low - 1.0;
    expect_on_both(upper, cone, sphere, c.upper_open ? z_min : 0.0);
    if (c.upper_open) {
      // It starts and ends on the end plane.
      Interval range;
      upper->curve->param_range(&range, nullptr);
      Point3 p, q;
      upper->curve->point_at(&p, range.low, 0, 0);
      upper->curve->point_at(&q, range.high, 0, 0);
      EXPECT_NEAR(p.z, z_min, 1e-9);
      EXPECT_NEAR(q.z, z_min, 1e-9);
    }
    lib_free_surface_intersections(&upper);
  }
}

// A second cone: the cylinder of radius 1.2 about an axis tilted from z meets the cone in one
// loop near z = 1.2. A box whose slabs along both axes cut the loop keeps its part above both
// low end planes; the crossings lie on both surfaces, relaxed onto them.
TEST(ConePointLists, TwoConesAreClippedByBothSlabs) {
  const ConeDef cone = cone45();
  const Point3 c(0, 0, 1);
  const UnitVector3 axis(0.1, 0, 1);
  Vector3 major;
  vec3_cross(major, axis, Vector3(0, 1, 0));
  vec3_scale_in_place(major, -1.2 / vec3_length(major));
  const ConeDef cylinder(&c, &axis, &major, 1.0, 1.0, 0.0, 1.0);
  IntersectionPointNode *seed = ssi_cone_generator_points(&cone, Point3(1, 0, 1), &cylinder);
  ASSERT_NE(seed, nullptr);
  ASSERT_EQ(seed->next, nullptr);
  seed->next = seed;
  Vector3 cross, offset;
  vec3_cross(cross, seed->direction, cone.base.normal);
  const int sense = vec3_dot(cross, point3_diff(offset, seed->point, cone.base.centre)) > 0.0 ? 1 : 0;
  const Box3 box{Interval(-3, 3), Interval(-3, 3), Interval(2.2, 4)};
  PointListPair lists;
  lists.head1 = seed;
  ssi_curves_from_points(&cone, &cylinder, &box, &lists.head1, nullptr, sense, 1 - sense);
  int outside = 0;
  for (const IntersectionPointNode *n : walk(lists.head1)) outside += n->state == POINT_NODE_OUTSIDE;
  EXPECT_GT(outside, 0);
  SurfaceIntersection *curves = fit(&lists.head1, cone, cylinder);
  ASSERT_NE(curves, nullptr);
  // The lowest corner of the box along each axis, less one.
  const double low_a = 2.2 - 1.0;
  double low_b = INFINITY;
  for (double x : {-3.0, 3.0})
    for (double z : {2.2, 4.0}) low_b = std::fmin(low_b, vec3_dot(Vector3(x, 0, z), axis));
  low_b -= 1.0;
  for (const SurfaceIntersection *r = curves; r != nullptr; r = r->next) {
    EXPECT_EQ(r->curve->is_closed(), 0);
    expect_on_both(r, cone, cylinder, low_a);
    Interval range;
    r->curve->param_range(&range, nullptr);
    for (int k = 0; k <= 100; ++k) {
      Point3 p;
      r->curve->point_at(&p, range.low + (range.high - range.low) * k / 100, 0, 1);
      EXPECT_GE(point3_dot_unit(p, axis), low_b - g_fit_tolerance);
    }
    for (double t : {range.low, range.high}) {
      Point3 p;
      r->curve->point_at(&p, t, 0, 0);
      EXPECT_LE(off(cone, p), 10 * g_resolution);
      EXPECT_LE(off(cylinder, p), 10 * g_resolution);
    }
  }
  lib_free_surface_intersections(&curves);
}

// A crossing that repeats a node of the list is merged into it: the node keeps its place and
// takes the crossing's slab event, which makes it the last inside the slab.
TEST(ConePointLists, ACrossingOnAnExistingNodeIsMergedIntoIt) {
  const ConeDef cone = cone45();
  const SphereDef sphere = ball();
  Seeded seeded(cone, sphere);
  // Where the circle z = 1.3 of the cone meets the sphere: cos(theta) = -0.06 / 0.26.
  const double theta = std::acos(-0.06 / 0.26) * (seeded.senses[0] ? 1 : -1);
  const Point3 crossing(1.3 * std::cos(theta), 1.3 * std::sin(theta), 1.3);
  UnitVector3 tangent;
  ssi_tangent_direction(&tangent, &crossing, &cone, &sphere, 0, 0);
  const Vector3 direction = tangent;
  IntersectionPointNode *existing = new IntersectionPointNode(seeded.lists.head1, crossing, &direction);
  seeded.lists.head1->next = existing;
  const Box3 box{Interval(-3, 3), Interval(-3, 3), Interval(2.3, 4)};
  ssi_cone_lists_clip_to_box(&cone, &sphere, &box, &seeded.lists.head1, &seeded.lists.head2, seeded.senses[0],
                             seeded.senses[1]);
  const std::vector<IntersectionPointNode *> nodes = walk(seeded.lists.head1);
  ASSERT_EQ(nodes.size(), 3u);  // the seed, the merged node, the other crossing
  EXPECT_EQ(nodes[1], existing);
  EXPECT_EQ(nodes[0]->state, POINT_NODE_ORDINARY);
  // Leaving the slab there makes it outside: the run of ordinary nodes ends on it.
  EXPECT_EQ(existing->state, POINT_NODE_OUTSIDE);
  EXPECT_EQ(existing->slab_event_a, SLAB_NONE);
  EXPECT_EQ(nodes[2]->state, POINT_NODE_ORDINARY);
  EXPECT_NEAR(nodes[2]->point.z, 1.3, 1e-9);
}

// The sphere that touches the cone from outside at (1, 0, 1) meets the generator there without
// crossing: the chord that asks for that generator's point is left.
TEST(ConePointLists, ATouchingGeneratorLeavesTheChord) {
  const ConeDef cone = cone45();
  const double s = std::sqrt(0.5), radius = 0.5;
  const Point3 centre(1 + radius * s, 0, 1 - radius * s);
  const SphereDef touching(&centre, radius);
  IntersectionPointNode *found = ssi_cone_generator_points(&cone, Point3(1, 0, 1), &touching);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->next, nullptr);
  EXPECT_EQ(found->not_crossing, 1);
  delete found;
  // Two nodes either side of base parameter 0 with tangents across their chord.
  const Vector3 across(1, 0, 0);
  PointListPair lists;
  lists.head1 = new IntersectionPointNode(new IntersectionPointNode(nullptr, Point3(std::cos(0.1), std::sin(0.1), 1), &across),
                                          Point3(std::cos(0.1), -std::sin(0.1), 1), &across);
  ssi_refine_cone_point_lists(&cone, &touching, lists.head1, nullptr, 1, 0);
  EXPECT_EQ(walk(lists.head1).size(), 2u);
  // A generator that misses the other surface altogether is an error.
  lists.head1->next->point = Point3(std::cos(2.0), std::sin(2.0), 1);
  EXPECT_EQ(raised_code([&] { ssi_refine_cone_point_lists(&cone, &touching, lists.head1, nullptr, 1, 0); }),
            MSG_SSI_GENERATOR_MISSES);
}

// A wanted list beyond the low end plane with no crossing is all outside; point_list_mark_beyond_plane
// on its own.
TEST(ConePointLists, AListBeyondAnEndPlaneIsMarkedOutside) {
  struct Case {
    double heights[3];
    int expected;
  };
  const Case cases[] = {
      {{0.0, 1.0, 2.0}, 0},     // first off the plane in front
      {{0.0, -1.0, 2.0}, 1},    // behind
      {{1e-9, 0.0, -1e-9}, 1},  // all on it
  };
  const Point3 root(0, 0, 0);
  const Vector3 n(0, 0, 1);
  const PlaneDef plane(&root, &n);
  for (const Case &c : cases) {
    IntersectionPointNode *head = nullptr;
    for (int i = 2; i >= 0; --i) head = new IntersectionPointNode(head, Point3(i, 0, c.heights[i]), nullptr);
    EXPECT_EQ(point_list_mark_beyond_plane(head, nullptr, &plane), c.expected);
    for (const IntersectionPointNode *node : walk(head))
      EXPECT_EQ(node->state, c.expected == 0 ? POINT_NODE_OUTSIDE : POINT_NODE_ORDINARY);
    point_list_free(&head, nullptr);
  }
}

}  // namespace
