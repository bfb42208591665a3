// Ordered intersection point lists on a torus: the small routines, the insertion, and the edge
// cases of the refinement walk, checked against the circles a plane across the axis cuts from a
// ring torus.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/intersection_point_node.h"
#include "surfint/point_lists/point_list_constants.h"
#include "surfint/point_lists/point_list_refinement.h"
#include "surfint/point_lists/torus_point_lists.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// A ring torus about z and the plane z = H: two circles, of radii R -+ sqrt(r^2 - H^2).
constexpr double R = 2.0, r = 1.0, H = 0.5;
TorusDef ring_torus() {
  const Point3 c(0, 0, 0);
  const Vector3 z(0, 0, 1);
  return TorusDef(&c, &z, R, r);
}
PlaneDef level_plane() {
  const Point3 root(0, 0, H);
  const Vector3 z(0, 0, 1);
  return PlaneDef(&root, &z);
}
const double outer_radius = R + std::sqrt(r * r - H * H);

std::vector<IntersectionPointNode *> walk(IntersectionPointNode *head, IntersectionPointNode *other = nullptr) {
  std::vector<IntersectionPointNode *> out;
  for (IntersectionPointNode *n = head; n != nullptr; n = point_list_step(n, head, other)) out.push_back(n);
  return out;
}

// A node on the outer circle at turn angle a, along the circle's turn (the plane's normal
// crossed with the torus's is the clockwise tangent there).
IntersectionPointNode *outer_node(double a, IntersectionPointNode *next = nullptr) {
  const Vector3 tangent(std::sin(a), -std::cos(a), 0);
  return new IntersectionPointNode(next, Point3(outer_radius * std::cos(a), outer_radius * std::sin(a), H), &tangent);
}

TEST(PointLists, TangentLinesMeetAheadOfTheFirstAndBehindTheSecond) {
  struct Case {
    const char *name;
    Point3 p0;
    Vector3 d0;
    Point3 p1;
    Vector3 d1;
    int expected;
    Point3 q;  // where both lines meet, when they do
  };
  const Case cases[] = {
      {"corner ahead", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 1, {1, 0, 0}},
      {"corner behind the first", {0, 0, 0}, {-1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 0, {1, 0, 0}},
      {"corner ahead of the second", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, -1, 0}, 0, {1, 0, 0}},
      {"parallel", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, 0, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 q0(9, 9, 9), q1(9, 9, 9);
    EXPECT_EQ(ssi_tangent_lines_meet(c.p0, c.d0, c.p1, c.d1, &q0, &q1), c.expected);
    if (std::string(c.name) == "parallel") continue;
    EXPECT_NEAR(q0.x, c.q.x, 1e-15);
    EXPECT_NEAR(q0.y, c.q.y, 1e-15);
    EXPECT_NEAR(q1.x, c.q.x, 1e-15);
    EXPECT_NEAR(q1.y, c.q.y, 1e-15);
  }
  // Skew lines come closest at two points, the common perpendicular between them.
  Point3 q0, q1;
  EXPECT_EQ(ssi_tangent_lines_meet(Point3(0, 0, 0), Vector3(1, 0, 0), Point3(2, 1, 1), Vector3(0, 1, 0), &q0, &q1), 1);
  EXPECT_NEAR(q0.x, 2, 1e-15);
  EXPECT_NEAR(q1.z, 1, 1e-15);
  EXPECT_NEAR(q1.y, 0, 1e-15);
}

TEST(PointLists, OnlyACleanCrossingIsACrossing) {
  struct Case {
    int before, after, expected;
  };
  const Case cases[] = {
      {CS_INSIDE, CS_OUTSIDE, 0},        {CS_OUTSIDE, CS_INSIDE, 0},       {CS_INSIDE, CS_INSIDE, 0},
      {CS_TOUCH_INSIDE, CS_TOUCH_INSIDE, 1}, {CS_UNDECIDED, CS_OUTSIDE, 1}, {CS_INSIDE, CS_ON, 1},
      {CS_ON, CS_ON, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " " << c.after);
    IntersectionPoint hit(nullptr, Point3(0, 0, 0), 0.0, c.before, c.after);
    EXPECT_EQ(csi_hit_is_not_crossing(&hit), c.expected);
  }
}

// The chord tests in their order, each with the weight it gives the new point.
TEST(PointLists, ChordTestsRunInOrder) {
  const ChordTest test{SSI_TORUS_MAX_PARAM_STEP, SSI_MIN_TANGENT_COSINE, ssi_tangent_lines_meet};
  struct Case {
    const char *name;
    Point3 p1;
    Vector3 d0, d1;
    double gap;
    int expected;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {"coincident points", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 0.1, CHORD_POINTS_COINCIDE},
      {"wide gap", {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, 1.0, CHORD_GAP_TOO_WIDE},
      {"against the tangents", {1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 0.1, CHORD_AGAINST_TANGENTS},
      {"tangents parallel off the chord", {1, 0, 0}, {s, s, 0}, {s, s, 0}, 0.1, CHORD_TANGENTS_MISS},
      {"tangents turning by 60 degrees", {1, 0, 0}, {std::cos(0.52), std::sin(0.52), 0}, {std::cos(0.52), -std::sin(0.52), 0},
       0.1, CHORD_TANGENTS_TURN},
      {"symmetric gentle arc", {1, 0, 0}, {std::cos(0.2), std::sin(0.2), 0}, {std::cos(0.2), -std::sin(0.2), 0}, 0.1,
       CHORD_PASSES},
      {"bent near one end", {1, 0, 0}, {std::cos(0.05), std::sin(0.05), 0}, {std::cos(0.6), -std::sin(0.6), 0}, 0.1,
       CHORD_LOPSIDED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionPointNode p(nullptr, Point3(0, 0, 0), &c.d0), q(nullptr, c.p1, &c.d1);
    double w = -1;
    EXPECT_EQ(ssi_chord_refinement(&p, &q, 0.0, c.gap, test, &w), c.expected);
    if (c.expected == CHORD_LOPSIDED) {
      // The tangent leg at the second end is the shorter: the new point moves towards it.
      EXPECT_GT(w, SSI_BLEND_CONSTANT);
    } else if (c.expected != CHORD_TANGENTS_TURN) {
      EXPECT_EQ(w, SSI_BLEND_CONSTANT);
    }
  }
  IntersectionPointNode lone(nullptr, Point3(0, 0, 0), nullptr);
  double w = 0;
  EXPECT_EQ(ssi_chord_refinement(&lone, &lone, 0.0, 2 * PI, test, &w), CHORD_ONE_NODE_RING);
}

// Insertion by parameter in both senses: before, between and after nodes, duplicates merged into
// the node they repeat, and the outside state passed on.
TEST(PointLists, InsertionKeepsTheOrderAndMergesDuplicates) {
  constexpr double tol = 1e-6;
  struct Case {
    const char *name;
    int sense;
    double params[3];
    bool closed;
    double at;
    int slab_event;
    std::vector<double> expected;
    int standing_for;  // index of the node that stands for the new one in the result
  };
  const Case cases[] = {
      {"between, rising", 1, {0, 1, 2}, false, 1.5, 0, {0, 1, 1.5, 2}, 2},
      {"after the last, rising", 1, {0, 1, 2}, false, 2.5, 0, {0, 1, 2, 2.5}, 3},
      {"duplicate of the middle", 1, {0, 1, 2}, false, 1 + tol / 2, 2, {0, 1, 2}, 1},
      {"duplicate of the head", 1, {0, 1, 2}, true, -tol / 2, 1, {0, 1, 2}, 0},
      {"before the head of a closed list", 1, {0, 1, 2}, true, -1, 0, {-1, 0, 1, 2}, 0},
      {"between, falling", 0, {2, 1, 0}, false, 0.5, 0, {2, 1, 0.5, 0}, 2},
      {"before the head, falling", 0, {2, 1, 0}, false, 3, 0, {3, 2, 1, 0}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionPointNode *n2 = new IntersectionPointNode(nullptr, Point3(2, 0, 0), nullptr);
    IntersectionPointNode *n1 = new IntersectionPointNode(n2, Point3(1, 0, 0), nullptr);
    IntersectionPointNode *head = new IntersectionPointNode(n1, Point3(0, 0, 0), nullptr);
    head->param = c.params[0], n1->param = c.params[1], n2->param = c.params[2];
    if (c.closed) n2->next = head;
    IntersectionPointNode *node = new IntersectionPointNode(nullptr, Point3(5, 0, 0), nullptr);
    node->param = c.at;
    node->slab_event_a = c.slab_event;
    IntersectionPointNode *standing = torus_point_list_insert(node, tol, &head, c.sense);
    const std::vector<IntersectionPointNode *> nodes = walk(head);
    ASSERT_EQ(nodes.size(), c.expected.size());
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->param, c.expected[i]);
    EXPECT_EQ(standing, nodes[c.standing_for]);
    if (c.slab_event != 0) {
      EXPECT_EQ(standing->slab_event_a, c.slab_event);
    }
    EXPECT_EQ(point_list_last(head, nullptr)->next, c.closed ? head : nullptr);
    point_list_free(&head, nullptr);
  }
  // After an outside node the new node is outside too.
  IntersectionPointNode *last = new IntersectionPointNode(nullptr, Point3(1, 0, 0), nullptr);
  IntersectionPointNode *head = new IntersectionPointNode(last, Point3(0, 0, 0), nullptr);
  last->param = 1;
  head->state = POINT_NODE_OUTSIDE;
  IntersectionPointNode *node = new IntersectionPointNode(nullptr, Point3(0.5, 0, 0), nullptr);
  node->param = 0.5;
  EXPECT_EQ(torus_point_list_insert(node, tol, &head, 1)->state, POINT_NODE_OUTSIDE);
  point_list_free(&head, nullptr);
}

// Seeded at turn angle 0, a one-node ring is first refined half a turn away; when done, both
// lists are the plane's two circles, closed, in order, with no chord wider than the step.
TEST(PointLists, SeededRingsRefineIntoTheTwoCircles) {
  const TorusDef torus = ring_torus();
  const PlaneDef plane = level_plane();
  UnitVector3 d;
  torus.reference_direction(&d);
  PointListPair lists;
  int sense1 = -1, sense2 = -1;
  ssi_torus_seed_point_lists(&torus, &plane, d, 1, &lists.head1, &lists.head2, &sense1, &sense2);
  ASSERT_NE(lists.head1, nullptr);
  ASSERT_NE(lists.head2, nullptr);
  EXPECT_EQ(lists.head1->next, lists.head1);
  EXPECT_EQ(sense2, 1 - sense1);
  ssi_refine_point_list(&torus, &plane, d, 1, lists.head1, lists.head2, sense1, sense2);
  const double inner_radius = R - std::sqrt(r * r - H * H);
  const int senses[2] = {sense1, sense2};
  IntersectionPointNode *heads[2] = {lists.head1, lists.head2};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::vector<IntersectionPointNode *> nodes = walk(heads[k], heads[1 - k]);
    ASSERT_GE(nodes.size(), 8u);
    EXPECT_EQ(nodes.back()->next, heads[k]);
    const double radius = std::hypot(nodes[0]->point.x, nodes[0]->point.y);
    EXPECT_TRUE(std::fabs(radius - outer_radius) < 1e-9 || std::fabs(radius - inner_radius) < 1e-9);
    bool half_turn = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const IntersectionPointNode &n = *nodes[i];
      EXPECT_NEAR(std::hypot(n.point.x, n.point.y), radius, 1e-9);
      EXPECT_NEAR(n.point.z, H, 1e-12);
      EXPECT_NEAR(std::remainder(n.param - std::atan2(n.point.y, n.point.x), 2 * PI), 0.0, 1e-9);
      half_turn = half_turn || std::fabs(n.param - (senses[k] ? PI : -PI)) < 1e-12;
      const double next_param = i + 1 < nodes.size() ? nodes[i + 1]->param : nodes[0]->param + (senses[k] ? 2 * PI : -2 * PI);
      EXPECT_LE(std::fabs(next_param - n.param), SSI_TORUS_MAX_PARAM_STEP + 1e-9);
      EXPECT_EQ(next_param > n.param, senses[k] == 1);
    }
    EXPECT_TRUE(half_turn);
  }
  EXPECT_NE(std::hypot(lists.head1->point.x, lists.head1->point.y),
            std::hypot(lists.head2->point.x, lists.head2->point.y));
}

// Two nodes at one position a period apart (a closed branch through one point twice) are split
// half a turn on; a chord from an outside node stays as it is.
TEST(PointLists, RefinementSplitsAPeriodAndSparesOutsideChords) {
  const TorusDef torus = ring_torus();
  const PlaneDef plane = level_plane();
  UnitVector3 d;
  torus.reference_direction(&d);
  ASSERT_NEAR(d.x, 1.0, 1e-15);
  struct Case {
    const char *name;
    double a0, a1;
    bool first_outside;
    bool refined;
  };
  const Case cases[] = {
      {"one point twice, a period apart", 0.0, 0.0, false, true},
      {"wide chord", 0.0, 3.0, false, true},
      {"wide chord from an outside node", 0.0, 3.0, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The outer circle runs clockwise: sense 0.
    PointListPair lists;
    lists.head1 = outer_node(c.a0, outer_node(-c.a1));
    if (c.first_outside) lists.head1->state = POINT_NODE_OUTSIDE;
    ssi_refine_point_list(&torus, &plane, d, 1, lists.head1, nullptr, 0, 1);
    const std::vector<IntersectionPointNode *> nodes = walk(lists.head1);
    if (!c.refined) {
      EXPECT_EQ(nodes.size(), 2u);
      continue;
    }
    ASSERT_GT(nodes.size(), 2u);
    if (c.a1 == c.a0) {
      // The first new point is half a turn on; all lie on the circle in falling order.
      bool half_turn = false;
      for (const IntersectionPointNode *n : nodes) half_turn = half_turn || std::fabs(n->param + PI) < 1e-12;
      EXPECT_TRUE(half_turn);
      EXPECT_NEAR(nodes.back()->param, -2 * PI, 1e-12);
    }
    for (size_t i = 1; i < nodes.size(); ++i) {
      EXPECT_LT(nodes[i]->param, nodes[i - 1]->param);
      EXPECT_NEAR(std::hypot(nodes[i]->point.x, nodes[i]->point.y), outer_radius, 1e-9);
    }
  }
}

// A new point at a parameter where the other list already has one is dropped there, and only
// one list gains it.
TEST(PointLists, ThePartnerPointOfAnExistingNodeIsDropped) {
  const TorusDef torus = ring_torus();
  const PlaneDef plane = level_plane();
  UnitVector3 d;
  torus.reference_direction(&d);
  PointListPair lists;
  int sense1, sense2;
  ssi_torus_seed_point_lists(&torus, &plane, d, 1, &lists.head1, &lists.head2, &sense1, &sense2);
  ASSERT_NE(lists.head2, nullptr);
  // List 2 already holds its point half a turn on.
  IntersectionPointNode *half = new IntersectionPointNode(lists.head2, Point3(0, 0, 0), nullptr);
  IntersectionPointNode *found = ssi_torus_points_at_param(&torus, 1, d, PI, &plane);
  ASSERT_NE(found, nullptr);
  ASSERT_NE(found->next, nullptr);
  const bool first_in_2 = std::fabs(std::hypot(found->point.x, found->point.y) -
                                    std::hypot(lists.head2->point.x, lists.head2->point.y)) < 1e-9;
  IntersectionPointNode *mine = first_in_2 ? found : found->next;
  half->point = mine->point;
  half->direction = mine->direction;
  half->slab_event_a = SLAB_LEAVES;
  delete found->next;
  delete found;
  lists.head2->next = half;
  ssi_refine_point_list(&torus, &plane, d, 1, lists.head1, lists.head2, sense1, sense2);
  const std::vector<IntersectionPointNode *> list2 = walk(lists.head2);
  int at_half = 0;
  for (const IntersectionPointNode *n : list2) {
    Vector3 gap;
    at_half += vec3_length(point3_diff(gap, n->point, half->point)) < 1e-9;
  }
  EXPECT_EQ(at_half, 1);
  EXPECT_EQ(half->slab_event_a, SLAB_LEAVES);
}

// Tube angles on a spindle torus: the parallel circle at the angle where it closes on the axis
// has no radius, gives no point, and the chord that asks for it is left.
TEST(PointLists, NoParallelCircleOnTheAxisLeavesTheChord) {
  const Point3 c(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const TorusDef spindle(&c, &z, 1.0, 1.5);
  const PlaneDef plane = level_plane();
  UnitVector3 d;
  spindle.reference_direction(&d);
  const double closing = std::acos(-1.0 / 1.5);
  EXPECT_EQ(ssi_torus_points_at_param(&spindle, 0, d, closing + 0.01, &plane), nullptr);
  EXPECT_EQ(ssi_torus_points_at_param(&spindle, 0, d, PI, &plane), nullptr);
  // Tangents across the chord: it must be refined, at tube angle pi.
  const Vector3 across(0, 1, 0);
  PointListPair lists;
  lists.head1 = new IntersectionPointNode(new IntersectionPointNode(nullptr, Point3(-1, 0, 0), &across),
                                          Point3(0, 0, 0), &across);
  // Tube angles pi - 0.1 and pi + 0.1 for the two nodes.
  lists.head1->point = Point3(1.0 + 1.5 * std::cos(PI - 0.1), 0, -1.5 * std::sin(PI - 0.1));
  lists.head1->next->point = Point3(1.0 + 1.5 * std::cos(PI + 0.1), 0, -1.5 * std::sin(PI + 0.1));
  ssi_refine_point_list(&spindle, &plane, d, 0, lists.head1, nullptr, 1, 0);
  EXPECT_EQ(walk(lists.head1).size(), 2u);
}

}  // namespace

namespace {

// New points on the x axis at x = t whose tangents run against the chord: every chord keeps
// failing. The walk still ends: at the parameter tolerance, or at the node limit.
class AlwaysFailing final : public PointListRefiner {
 public:
  explicit AlwaysFailing(double tolerance) : tolerance_(tolerance) {}
  IntersectionPointNode *points_at(double t) override {
    const Vector3 back(-1, 0, 0);
    return new IntersectionPointNode(nullptr, Point3(t, 0, 0), &back);
  }
  bool runs_forward(const IntersectionPointNode &) const override { return true; }
  void insert(IntersectionPointNode *node, IntersectionPointNode **list, int sense) override {
    torus_point_list_insert(node, tolerance_, list, sense);
  }
  double param_tolerance(const IntersectionPointNode &) const override { return tolerance_; }
  double period() const override { return 2 * PI; }
  const ChordTest &chord_test() const override { return test_; }
  FILE *trace() const override { return nullptr; }

 private:
  double tolerance_;
  ChordTest test_{SSI_TORUS_MAX_PARAM_STEP, SSI_MIN_TANGENT_COSINE, ssi_tangent_lines_meet};
};

TEST(PointLists, AChordThatKeepsFailingIsLeftAtALimit) {
  struct Case {
    double tolerance;
    bool node_limit;
  };
  for (const Case &c : {Case{1e-3, false}, Case{1e-12, true}}) {
    SCOPED_TRACE(c.tolerance);
    const Vector3 back(-1, 0, 0);
    PointListPair lists;
    lists.head1 = new IntersectionPointNode(new IntersectionPointNode(nullptr, Point3(1, 0, 0), &back),
                                            Point3(0, 0, 0), &back);
    lists.head1->param = 0.0;
    lists.head1->next->param = 1.0;
    AlwaysFailing refiner(c.tolerance);
    point_list_refine(refiner, lists.head1, nullptr, 1, 0, Interval(0, 1), Interval(0, 1));
    const std::vector<IntersectionPointNode *> nodes = walk(lists.head1);
    if (c.node_limit) {
      EXPECT_EQ(static_cast<int>(nodes.size()), SSI_POINT_LIST_MAX_NODES);
    } else {
      EXPECT_LT(static_cast<int>(nodes.size()), SSI_POINT_LIST_MAX_NODES);
      for (size_t i = 1; i < nodes.size(); ++i) EXPECT_LT(nodes[i]->param - nodes[i - 1]->param, c.tolerance);
    }
    for (size_t i = 1; i < nodes.size(); ++i) EXPECT_GT(nodes[i]->param, nodes[i - 1]->param);
  }
}

}  // namespace

namespace {

// A sphere about (3.2, 0, 0) of radius 1.5 cuts the ring torus in one loop that does not wind
// about the axis: its upper half, list 1, runs one way in turn angle and its lower half, list 2,
// back, each running into the other's head. Refined as joined lists, the halves stay on their
// own sides, in order, joined, and the print says how each ends.
TEST(PointLists, JoinedHalvesOfALoopAreRefinedInPlace) {
  const TorusDef torus = ring_torus();
  const Point3 centre(3.2, 0, 0);
  const SphereDef sphere(&centre, 1.5);
  UnitVector3 d;
  torus.reference_direction(&d);
  // The upper and lower points at three turn angles, the upper half's sense from its tangent.
  IntersectionPointNode *upper[3], *lower[3];
  const double angles[3] = {-0.45, 0.0, 0.45};
  for (int i = 0; i < 3; ++i) {
    IntersectionPointNode *found = ssi_torus_points_at_param(&torus, 1, d, angles[i], &sphere);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->next, nullptr);
    ASSERT_EQ(found->next->next, nullptr);
    upper[i] = found->point.z > 0 ? found : found->next;
    lower[i] = upper[i] == found ? found->next : found;
  }
  // (d x A) . (P - C) with the axis z and the centre at the origin.
  const IntersectionPointNode &u0 = *upper[0];
  const bool rising = u0.direction.y * u0.point.x - u0.direction.x * u0.point.y > 0;
  const int sense1 = rising ? 1 : 0, sense2 = 1 - sense1;
  PointListPair lists;
  // Upper half in its running order, then the lower half back.
  const int order[3] = {rising ? 0 : 2, 1, rising ? 2 : 0};
  for (int i = 0; i < 3; ++i) {
    upper[order[i]]->next = i < 2 ? upper[order[i + 1]] : lower[order[2]];
    lower[order[2 - i]]->next = i < 2 ? lower[order[1 - i]] : upper[order[0]];
  }
  lists.head1 = upper[order[0]];
  lists.head2 = lower[order[2]];
  ssi_refine_point_list(&torus, &sphere, d, 1, lists.head1, lists.head2, sense1, sense2);
  const std::vector<IntersectionPointNode *> half1 = walk(lists.head1, lists.head2);
  const std::vector<IntersectionPointNode *> half2 = walk(lists.head2, lists.head1);
  EXPECT_GT(half1.size(), 3u);
  EXPECT_GT(half2.size(), 3u);
  EXPECT_EQ(half1.back()->next, lists.head2);
  EXPECT_EQ(half2.back()->next, lists.head1);
  const std::vector<IntersectionPointNode *> *halves[2] = {&half1, &half2};
  const int senses[2] = {sense1, sense2};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::vector<IntersectionPointNode *> &nodes = *halves[k];
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Point3 &p = nodes[i]->point;
      EXPECT_EQ(p.z > 0, k == 0);
      Vector3 gap;
      EXPECT_NEAR(vec3_length(point3_diff(gap, p, centre)), 1.5, 1e-9);
      if (i > 0) {
        EXPECT_EQ(nodes[i]->param > nodes[i - 1]->param, senses[k] == 1);
      }
    }
  }
  char buffer[8192] = {};
  FILE *stream = fmemopen(buffer, sizeof buffer - 1, "w");
  point_lists_debug_print(lists.head1, lists.head2, stream);
  std::fclose(stream);
  const std::string text(buffer);
  size_t runs = 0;
  for (size_t at = text.find("runs into the other list"); at != std::string::npos;
       at = text.find("runs into the other list", at + 1))
    ++runs;
  EXPECT_EQ(runs, 2u);
}

}  // namespace
