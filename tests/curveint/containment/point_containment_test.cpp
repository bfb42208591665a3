#include "curveint/containment/point_containment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "geometry/surfaces/surface_def.h"
#include "curveint/rays/ray_fire.h"
#include "runtime/values/intersection_point.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "platform/structured_exception.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/model/topology/prism_fixture.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"

namespace {

using PointContainmentTest = RolledBackStepTest;

// 1 inside, 2 on, 3 outside of a solid given as a union of open boxes whose closure is the solid.
struct BoxSolid {
  std::vector<Box3> pieces;
  int classify(const Point3 &p) const {
    bool closed = false;
    for (const Box3 &b : pieces) {
      const bool in_closed =
          b.x.low <= p.x && p.x <= b.x.high && b.y.low <= p.y && p.y <= b.y.high && b.z.low <= p.z && p.z <= b.z.high;
      const bool in_open =
          b.x.low < p.x && p.x < b.x.high && b.y.low < p.y && p.y < b.y.high && b.z.low < p.z && p.z < b.z.high;
      if (in_open) return CONTAINMENT_INSIDE;
      closed = closed || in_closed;
    }
    return closed ? CONTAINMENT_ON : CONTAINMENT_OUTSIDE;
  }
};

// The interior of the L block's closure is the union of the two open bars: the joint between
// them lies inside one of them, and the notch corner in neither.
const BoxSolid L_BLOCK = {{Box3(Point3(0, 0, 0), Point3(2, 1, 1)), Box3(Point3(0, 0, 0), Point3(1, 2, 1))}};
const BoxSolid UNIT_CUBE = {{Box3(Point3(0, 0, 0), Point3(1, 1, 1))}};

// Random points over a margin round the solid; each coordinate is one of the solid's boundary
// values a third of the time, so faces, edges and vertices are met often.
std::vector<Point3> containment_random_points(int count, double low, double high, const std::vector<double> &levels,
                                              unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coordinate(low, high);
  std::uniform_int_distribution<int> pick(0, 2);
  std::uniform_int_distribution<size_t> level(0, levels.size() - 1);
  auto one = [&]() { return pick(random) == 0 ? levels[level(random)] : coordinate(random); };
  std::vector<Point3> points;
  for (int i = 0; i < count; ++i) {
    const double x = one(), y = one(), z = one();
    points.emplace_back(x, y, z);
  }
  return points;
}

// Points from which the ray towards the test point passes through each vertex and through points
// of each edge, before and beyond them.
std::vector<Point3> containment_points_aimed_through(const std::vector<Vertex *> &vertices,
                                                     const std::vector<Edge *> &edges, const Point3 &target) {
  std::vector<Point3> through;
  for (const Vertex *v : vertices) through.push_back(v->point->position);
  for (const Edge *e : edges) {
    const Point3 &a = e->start_vertex->point->position;
    const Point3 &b = e->end_vertex->point->position;
    for (double s : {0.25, 0.5, 0.8})
      through.emplace_back(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z));
  }
  std::vector<Point3> points;
  for (const Point3 &x : through)
    for (double mu : {0.35, 1.5})
      points.emplace_back(x.x + mu * (x.x - target.x), x.y + mu * (x.y - target.y), x.z + mu * (x.z - target.z));
  return points;
}

struct SolidCase {
  const char *name;
  std::function<PrismModel()> build;
  const BoxSolid *truth;
  std::vector<double> levels;
  double low, high;  // the sampled cube of space
};

TEST_F(PointContainmentTest, RandomPointsAgreeWithTheAnalyticAnswer) {
  const SolidCase cases[] = {
      {"unit cube",
       [] {
         return prism_build({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0);
       },
       &UNIT_CUBE,
       {0.0, 1.0},
       -0.2,
       1.2},
      {"L block",
       [] {
         return prism_build({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 1.0);
       },
       &L_BLOCK,
       {0.0, 1.0, 2.0},
       -0.2,
       2.2},
  };
  for (const SolidCase &c : cases) {
    SCOPED_TRACE(c.name);
    PrismModel solid = c.build();
    Point3 target;
    shell_test_point(&target, solid.shell, nullptr);
    std::vector<Point3> points = containment_random_points(1000, c.low, c.high, c.levels, 7);
    const std::vector<Point3> aimed = containment_points_aimed_through(solid.vertices, solid.edges, target);
    points.insert(points.end(), aimed.begin(), aimed.end());
    int wrong = 0;
    int seen[CONTAINMENT_OUTSIDE + 1] = {};
    for (const Point3 &p : points) {
      const int expected = c.truth->classify(p);
      ++seen[expected];
      const int got = point_in_body(&p, solid.body);
      if (got != expected && ++wrong <= 10)
        ADD_FAILURE() << "(" << p.x << ", " << p.y << ", " << p.z << "): " << got << " expected " << expected;
    }
    EXPECT_EQ(wrong, 0);
    // The sample meets all three answers, the boundary among them.
    for (int result : {CONTAINMENT_INSIDE, CONTAINMENT_ON, CONTAINMENT_OUTSIDE}) EXPECT_GE(seen[result], 50) << result;
  }
}

// Rays that end on a vertex or an edge from random nearby starts, classified at that hit: the
// answer is the side of the start, since near a vertex or edge the solid is a cone about it.
TEST_F(PointContainmentTest, HitsOnEdgesAndVerticesFromEverySide) {
  const SolidCase cases[] = {
      {"unit cube",
       [] {
         return prism_build({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0);
       },
       &UNIT_CUBE,
       {},
       0,
       0},
      {"L block",
       [] {
         return prism_build({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 1.0);
       },
       &L_BLOCK,
       {},
       0,
       0},
  };
  constexpr double REACH = 0.05;  // well below the blocks' smallest feature
  std::mt19937 random(11);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::uniform_real_distribution<double> along(0.1, 0.9);
  for (const SolidCase &c : cases) {
    SCOPED_TRACE(c.name);
    PrismModel solid = c.build();
    int wrong = 0;
    auto check = [&](ModelObject *entity, const Point3 &x) {
      for (int trial = 0; trial < 20; ++trial) {
        const Vector3 d(gauss(random), gauss(random), gauss(random));
        const double length = vec3_length(d);
        const Point3 p(x.x - REACH * d.x / length, x.y - REACH * d.y / length, x.z - REACH * d.z / length);
        const int expected = c.truth->classify(p);
        if (expected == CONTAINMENT_ON) continue;
        RayQuery ray(&p, &d, 1e-8, 1);
        RayHit hit{nullptr, entity, 0, CS_UNDECIDED, REACH};
        const int got = classify_ray_hit(&ray, &hit);
        if (got != expected && ++wrong <= 10)
          ADD_FAILURE() << "from (" << p.x << ", " << p.y << ", " << p.z << ") to (" << x.x << ", " << x.y << ", "
                        << x.z << "): " << got << " expected " << expected;
      }
    };
    for (Vertex *v : solid.vertices) check(v, v->point->position);
    for (Edge *e : solid.edges) {
      const Point3 &a = e->start_vertex->point->position;
      const Point3 &b = e->end_vertex->point->position;
      const double s = along(random);
      check(e, Point3(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)));
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PointContainmentTest, CubeFixtureAnswersAsThePrism) {
  CubeModel cube = cube_build(true);
  for (const Point3 &p : {Point3(0.5, 0.5, 0.5), Point3(1, 0.5, 0.5), Point3(1, 1, 1), Point3(1.5, 0.5, 0.5),
                          Point3(0.5, 0.5, 1e-3), Point3(0.999, 0.999, 0.999)}) {
    SCOPED_TRACE(p.x);
    EXPECT_EQ(point_in_body(&p, cube.body), UNIT_CUBE.classify(p));
  }
}

TEST_F(PointContainmentTest, TestPointItselfIsOnTheBoundary) {
  CubeModel cube = cube_build(true);
  Point3 target;
  shell_test_point(&target, cube.shell, nullptr);
  EXPECT_EQ(point_in_shell(&target, cube.shell, 1), CONTAINMENT_ON);
  // The middle of an edge of the first face.
  EXPECT_EQ(UNIT_CUBE.classify(target), CONTAINMENT_ON);
}

TEST_F(PointContainmentTest, DoubleSidedShellAnswersByItsSideState) {
  CubeModel cube = cube_build(true);
  for (Face *face : cube.faces) face->set_sidedness(1);
  const Point3 inside(0.5, 0.5, 0.5), far_off(5, 5, 5);
  for (int state : {1, 0}) {
    SCOPED_TRACE(state);
    for (Face *face : cube.faces) face->set_side_state(state);
    EXPECT_EQ(point_in_region(&inside, cube.region), state == 1 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE);
    EXPECT_EQ(point_in_region(&far_off, cube.region), CONTAINMENT_OUTSIDE);
  }
}

TEST_F(PointContainmentTest, FirstRegionReportingInsideOrOnDecides) {
  PrismModel near_cube = prism_build({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0);
  PrismModel far_cube = prism_build({{3, 0}, {4, 0}, {4, 1}, {3, 1}}, 1.0);
  near_cube.region->set_next(far_cube.region);
  far_cube.region->set_body(near_cube.body);
  near_cube.body->set_box(nullptr);
  const struct {
    Point3 p;
    int expected;
  } cases[] = {{Point3(0.5, 0.5, 0.5), CONTAINMENT_INSIDE},
               {Point3(3.5, 0.5, 0.5), CONTAINMENT_INSIDE},
               {Point3(4, 0.5, 0.5), CONTAINMENT_ON},
               {Point3(2, 0.5, 0.5), CONTAINMENT_OUTSIDE}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.p.x);
    EXPECT_EQ(point_in_body(&c.p, near_cube.body), c.expected);
  }
}

TEST_F(PointContainmentTest, RayGrazingAStraightEdgeIsOnTheBoundary) {
  CubeModel cube = cube_build(true);
  Point3 target;
  shell_test_point(&target, cube.shell, nullptr);
  // Aim along the test point's own edge from beyond its end: the ray runs along the edge.
  Edge *edge = nullptr;
  for (Edge *e : cube.edges) {
    const Point3 &a = e->start_vertex->point->position;
    const Point3 &b = e->end_vertex->point->position;
    if (std::fabs((a.x + b.x) / 2 - target.x) + std::fabs((a.y + b.y) / 2 - target.y) +
            std::fabs((a.z + b.z) / 2 - target.z) <
        1e-12)
      edge = e;
  }
  ASSERT_NE(edge, nullptr);
  const Point3 &a = edge->start_vertex->point->position;
  const Point3 beyond(a.x + 2 * (a.x - target.x), a.y + 2 * (a.y - target.y), a.z + 2 * (a.z - target.z));
  // Reached through the edge's vertex first, then along the edge: outside.
  EXPECT_EQ(UNIT_CUBE.classify(beyond), CONTAINMENT_OUTSIDE);
  EXPECT_EQ(point_in_shell(&beyond, cube.shell, 0), CONTAINMENT_OUTSIDE);
  // A hit on the edge itself by a ray along it is the boundary.
  const Point3 &b = edge->end_vertex->point->position;
  const Vector3 along(b.x - a.x, b.y - a.y, b.z - a.z);
  RayQuery ray(&a, &along, 1e-8, 1);
  RayHit hit{nullptr, edge, 0, CS_UNDECIDED, 0.5};
  EXPECT_EQ(classify_edge_hit(&ray, &hit, edge), CONTAINMENT_ON);
}

TEST_F(PointContainmentTest, AHitOfAnotherClassIsAnErrorNotAnAnswer) {
  CubeModel cube = cube_build(true);
  const Point3 start(0.5, 0.5, 0.5);
  const Vector3 up(0, 0, 1);
  RayQuery ray(&start, &up, 1e-8, 1);
  RayHit hit{nullptr, cube.loops[0], 0, CS_INSIDE, 0.5};
  EXPECT_EQ(raised_code([&] { classify_ray_hit(&ray, &hit); }), MSG_CONTAINMENT_BAD_HIT);
  RayHit odd{nullptr, cube.faces[0], 0, 9, 0.5};
  EXPECT_EQ(raised_code([&] { classify_ray_hit(&ray, &odd); }), MSG_CONTAINMENT_BAD_HIT);
}

TEST_F(PointContainmentTest, AFanThatNeverClosesEndsWithAnError) {
  CubeModel cube = cube_build(true);
  Vertex *corner = cube.vertices[0];
  Edge *edge = corner->edge(0);
  // The fan walk of the corner's first edge starts at its half-edge that ends at the corner.
  HalfEdge *u0 = edge->half_edge->end_vertex() == corner ? edge->half_edge : edge->half_edge->partner;
  HalfEdge *u1 = u0->next->partner;
  ASSERT_NE(u1->next->edge, edge);
  // The fan now turns at u1 for ever without coming back to u0.
  u1->next->set_partner(u1);
  const Point3 start(0.5, 0.5, 0.5);
  const Vector3 towards(-0.5, -0.5, -0.5);
  RayQuery ray(&start, &towards, 1e-8, 1);
  RayHit hit{nullptr, corner, 0, CS_UNDECIDED, vec3_length(towards)};
  EXPECT_EQ(raised_code([&] { classify_vertex_hit(&ray, &hit, corner); }), MSG_TOPOLOGY_LIST_TOO_LONG);
}

TEST_F(PointContainmentTest, FaceHitTableBySidedness) {
  CubeModel cube = cube_build(true);
  Face *face = cube.faces[0];
  const Point3 start(0.5, 0.5, 0.5);
  const Vector3 up(0, 0, 1);
  RayQuery ray(&start, &up, 1e-8, 1);
  struct Case {
    int sidedness, side_state, relation, expected;
  } cases[] = {
      {0, 0, 0, CONTAINMENT_UNCLASSIFIED}, {0, 0, 1, CONTAINMENT_INSIDE},  {0, 0, 3, CONTAINMENT_INSIDE},
      {0, 0, 2, CONTAINMENT_OUTSIDE},      {0, 0, 4, CONTAINMENT_OUTSIDE}, {0, 0, 5, CONTAINMENT_ON},
      {1, 1, 1, CONTAINMENT_INSIDE},       {1, 2, 1, CONTAINMENT_OUTSIDE}, {1, 2, 2, CONTAINMENT_INSIDE},
      {1, 0, 2, CONTAINMENT_OUTSIDE},      {1, 0, 6, CONTAINMENT_ON},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sidedness << c.side_state << c.relation);
    face->set_sidedness(c.sidedness);
    face->set_side_state(c.side_state);
    RayHit hit{nullptr, face, 0, c.relation, 0.5};
    EXPECT_EQ(classify_face_hit(&ray, &hit, face), c.expected);
  }
}

// The trace levels: the edge classification from 30, the hit and the vertex corners from 40;
// nothing of either below 30.
TEST_F(PointContainmentTest, ClassificationTracesByLevel) {
  CubeModel cube = cube_build(true);
  const Point3 centre(0.5, 0.5, 0.5);
  Edge *edge = cube.edges[0];
  const Point3 &a = edge->start_vertex->point->position;
  const Point3 &b = edge->end_vertex->point->position;
  const Point3 middle((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
  Vertex *corner = cube.vertices[0];
  const Point3 &c = corner->point->position;
  const struct {
    int level;
    bool edge_lines, hit_lines;
  } cases[] = {{20, false, false}, {30, true, false}, {40, true, true}};
  for (const auto &level_case : cases) {
    SCOPED_TRACE(level_case.level);
    CapturedStream out;
    ScopedValue<FILE *> file(g_debug_file, out.file());
    ScopedValue<int> level(trace_containment.level, level_case.level);
    const Vector3 to_edge(middle.x - centre.x, middle.y - centre.y, middle.z - centre.z);
    RayQuery edge_ray(&centre, &to_edge, 1e-8, 1);
    RayHit edge_hit{nullptr, edge, 0, CS_UNDECIDED, vec3_length(to_edge)};
    EXPECT_EQ(classify_ray_hit(&edge_ray, &edge_hit), CONTAINMENT_INSIDE);
    const std::string edge_text = out.text();
    const Vector3 to_corner(c.x - centre.x, c.y - centre.y, c.z - centre.z);
    RayQuery corner_ray(&centre, &to_corner, 1e-8, 1);
    RayHit corner_hit{nullptr, corner, 0, CS_UNDECIDED, vec3_length(to_corner)};
    EXPECT_EQ(classify_ray_hit(&corner_ray, &corner_hit), CONTAINMENT_INSIDE);
    const std::string text = out.text();
    const std::string corner_text = text.substr(edge_text.size());

    EXPECT_EQ(count_occurrences(edge_text, "edge classification Edge"), level_case.edge_lines ? 1 : 0);
    // A cube edge has two half-edges; each is weighed, and the best named.
    EXPECT_EQ(count_occurrences(edge_text, "  half-edge HalfEdge"), level_case.edge_lines ? 2 : 0);
    EXPECT_EQ(count_occurrences(edge_text, "  best half-edge HalfEdge"), level_case.edge_lines ? 1 : 0);
    EXPECT_EQ(count_occurrences(edge_text, "edge hit: inside\n"), level_case.edge_lines ? 1 : 0);
    EXPECT_EQ(count_occurrences(edge_text, "ray hit Edge"), level_case.hit_lines ? 1 : 0);
    // Three faces meet at a cube corner: each edge the vertex lists leads round them all, giving
    // one candidate per face corner.
    EXPECT_EQ(count_occurrences(corner_text, "vertex classification Vertex"), level_case.hit_lines ? 1 : 0);
    EXPECT_EQ(count_occurrences(corner_text, "  candidate Face"), level_case.hit_lines ? 3 * corner->edge_count() : 0);
    EXPECT_EQ(count_occurrences(corner_text, "  best "), level_case.hit_lines ? 1 : 0);
    EXPECT_EQ(count_occurrences(corner_text, "ray hit Vertex"), level_case.hit_lines ? 1 : 0);
    if (!level_case.edge_lines) {
      EXPECT_EQ(text, "");
    }
  }
}

// A surface entity of a class the kernel does not know has no definition: the test point and the
// test edge cannot be chosen on its face, which is an error, not a crash. Either face position is
// tried: the first face (the fallback surface) and one later in the shell.
TEST_F(PointContainmentTest, AFaceOnASurfaceWithoutDefinitionIsAnError) {
  for (int which : {0, 3}) {
    SCOPED_TRACE(which);
    CubeModel cube = cube_build(true);
    cube.faces[which]->set_surface(new SurfaceEntity());
    Point3 target;
    EXPECT_EQ(raised_code([&] { shell_test_point(&target, cube.shell, nullptr); }), MSG_CONTAINMENT_SURFACE_KIND);
    int first = 1;
    double best = 0.0;
    Edge *edge = nullptr;
    EXPECT_EQ(raised_code([&] { face_find_test_edge(cube.faces[which], SURF_PLANE, nullptr, &first, &best, &edge); }),
              MSG_CONTAINMENT_SURFACE_KIND);
    const Point3 inside(0.5, 0.5, 0.5);
    EXPECT_EQ(raised_code([&] { point_in_shell(&inside, cube.shell, 0); }), MSG_CONTAINMENT_SURFACE_KIND);
  }
}

}  // namespace
