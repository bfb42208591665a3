/*
 * Tessellates a flat face with known trimming loops and compares the resulting polygons with those
 * loops. Because the plane maps (u, v) straight to x and y, model positions can be checked
 * directly against parameter points. The fixture's run method builds a context, calls
 * facet_face_tessellate and copies the rings out of the mesh before destroying it. Which route the
 * tessellator took is read from a marker put in the global face state beforehand, so run must set
 * it just before the call. Loops are built through the shared point buffer, one at a time.
 */
#include "faceter/facet_loop_polygons.h"

#include <cmath>
#include <utility>
#include <vector>

#include "faceter/facet_face.h"
#include "faceter/facet_loop_geometry.h"
#include "faceter_fixture.h"

namespace {

using Point = std::pair<double, double>;

// The plane z = 0 with (u, v) as its x and y, so that loop points are model
// points.
void plane_point(void *, double u, double v, double *p) { p[0] = u, p[1] = v, p[2] = 0; }
void plane_normal(void *, double, double, double *n) { n[0] = 0, n[1] = 0, n[2] = 1; }
void plane_partials(void *, double u, double v, double *p, double *pu, double *pv) {
  p[0] = u, p[1] = v, p[2] = 0;
  pu[0] = 1, pu[1] = 0, pu[2] = 0;
  pv[0] = 0, pv[1] = 1, pv[2] = 0;
}

// Builds one loop through the shared buffer and puts it in front of next, so a list has to be made
// from its last loop to its first.
FacetLoop *make_loop(const std::vector<Point> &points, uint32_t flags, FacetLoop *next) {
  EXPECT_EQ(fct_point_buffer_begin(), 1);
  for (const auto &[u, v] : points) fct_point_buffer_add(u, v, nullptr);
  return fct_point_buffer_end(flags, next);
}

// Signed area: positive for counter-clockwise rings, negative for clockwise ones. For k_triangle
// the terms are -1.5, 10 and -1, so the result is 3.75. The index wraps round to include the edge
// from the last point to the first.
double shoelace(const std::vector<Point> &ring) {
  double a = 0.0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const Point &p = ring[i], &q = ring[(i + 1) % ring.size()];
    a += p.first * q.second - q.first * p.second;
  }
  return 0.5 * a;
}

// The flags already state the direction, so the points given with them have to run that way:
// counter-clockwise for outer loops, clockwise for holes.
constexpr uint32_t k_outer = FACET_LOOP_CCW_PATTERN | FACET_LOOP_FACE;
constexpr uint32_t k_hole = FACET_LOOP_CW_PATTERN | FACET_LOOP_FACE;
// Left in the face state by the shortcut, cleared by the tree and domain
// driver.
constexpr int32_t k_untouched_cells = 12345;

const std::vector<Point> k_triangle = {{0.5, 0.5}, {3.5, 0.5}, {1.0, 3.0}};
const std::vector<Point> k_square = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
const std::vector<Point> k_hole_ring = {{1.5, 1.5}, {1.5, 2.5}, {2.5, 2.5}, {2.5, 1.5}};

class FacetLoopPolygonsTest : public FaceterCoreTest {
 protected:
  void SetUp() override {
    FaceterCoreTest::SetUp();
    facet_face_module_init();
  }
  void TearDown() override {
    // Reset here as well as in the test, because a failed ASSERT leaves the test body early and
    // would pass the switch on to later tests.
    g_fct_skip_loop_check = 0;
    facet_face_module_term();
    FaceterCoreTest::TearDown();
  }

  struct Result {
    int code;
    // True when the loops were turned into polygons directly, without the cell tree or the domain
    // driver.
    bool shortcut;
    std::vector<std::vector<Point>> rings;  // vertex positions of each polygon
  };

  // Tessellates a plane face (context mode 0) over [0, 4] x [0, 4] with the
  // given loops.
  Result run(FacetLoop *loops, int output_mode, int orientation = 0) {
    FacetLayout *l = layout_of({FACET_FIELD_POSITION, FACET_FIELD_NORMAL});
    FacetContext *ctx =
        fct_context_create(nullptr, 0, plane_point, plane_normal, plane_partials, 1, 1, 0, 0, orientation);
    EXPECT_NE(ctx, nullptr);
    const double box[4] = {0, 4, 0, 4};
    fct_context_set_domain(ctx, FacetParamBox{0, 4, 0, 4}, FacetParamBox{1, 0, 1, 0}, l);
    facet_set_face_limits(0, 0, 0.0, 0.0, 0.01, 0.0, 0.0, 0.0);
    const double model_box[6] = {0, 0, -1, 4, 4, 1};
    // A value that no real run is expected to leave. If it is still there after the call, nothing
    // on the longer route has cleared it.
    g_fct_face.cell_count = k_untouched_cells;
    FacetMesh *mesh = nullptr;
    Result r{};
    // An untrimmed face is passed as a null list address, not as the address of a null list.
    r.code = facet_face_tessellate(ctx, nullptr, output_mode, 0, 0, 0, box, model_box,
                                   loops != nullptr ? &loops : nullptr, l, 0, nullptr, &mesh);
    r.shortcut = g_fct_face.cell_count == k_untouched_cells;
    if (mesh != nullptr) {
      for (auto *p = static_cast<FacetPolygon *>(mesh->polygons.head); p != nullptr; p = p->next) {
        std::vector<Point> ring;
        // Positions are copied because the vertices go with the mesh, which is destroyed before
        // the result is returned.
        for (auto *u = static_cast<FacetVertexUse *>(p->uses.head); u != nullptr; u = u->next) {
          EXPECT_LT(std::fabs(u->vertex->position[2]), 1e-12);
          ring.emplace_back(u->vertex->position[0], u->vertex->position[1]);
        }
        r.rings.push_back(ring);
      }
      fct_mesh_destroy(mesh);
    }
    fct_context_destroy(ctx, 1, 0);
    return r;
  }
};

// Outer loops of a plane face in polygon mode come out as the loops themselves:
// one polygon per loop, its vertices the loop's points in loop order (reversed
// with the reversal word).
TEST_F(FacetLoopPolygonsTest, OuterLoopsOfAPlaneFaceAreThePolygons) {
  struct Case {
    const char *name;
    std::vector<std::vector<Point>> loops;
    int orientation;
  };
  const Case cases[] = {
      {"triangle", {k_triangle}, 0},
      {"square", {k_square}, 0},
      {"square, reversed face", {k_square}, 1},
      {"two loops", {k_triangle, {{3.6, 3.6}, {3.9, 3.6}, {3.9, 3.9}, {3.6, 3.9}}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *loops = nullptr;
    // Goes backwards because make_loop puts each new loop in front; with two loops, index 1 is
    // built first and index 0 ends up at the head, matching the order of the expected rings.
    for (size_t i = c.loops.size(); i-- > 0;) loops = make_loop(c.loops[i], k_outer, loops);
    const Result r = run(loops, 3, c.orientation);
    ASSERT_EQ(r.code, FCT_FACE_OK);
    EXPECT_TRUE(r.shortcut);
    ASSERT_EQ(r.rings.size(), c.loops.size());
    for (size_t i = 0; i < c.loops.size(); ++i) {
      std::vector<Point> expected = c.loops[i];
      // The reversed face must start at the loop's last point: the square comes out as (1, 3), (3,
      // 3), (3, 1), (1, 1), with area -4 instead of 4.
      if (c.orientation != 0) expected.assign(c.loops[i].rbegin(), c.loops[i].rend());
      ASSERT_EQ(r.rings[i].size(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(r.rings[i][k].first, expected[k].first, 1e-12);
        EXPECT_NEAR(r.rings[i][k].second, expected[k].second, 1e-12);
      }
      const double area = shoelace(c.loops[i]);
      EXPECT_NEAR(shoelace(r.rings[i]), c.orientation != 0 ? -area : area, 1e-12);
    }
  }
}

// A hole, another output mode or the switch that turns off the loop check take
// the domain way; the covered area is still the loops' area.
TEST_F(FacetLoopPolygonsTest, OtherFacesTakeTheDomainWay) {
  struct Case {
    const char *name;
    bool hole;
    int output_mode;
    int skip_loop_check;
    double area;
  };
  // The hole ring is clockwise, so its area of -1 is negated to 1; the square covers 4 and the
  // face with the hole 3.
  const double square = shoelace(k_square), hole = -shoelace(k_hole_ring);
  const Case cases[] = {
      {"square with a hole", true, 3, 0, square - hole},
      {"triangle output", false, 1, 0, square},
      {"loop check switched off", false, 3, 1, square},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_fct_skip_loop_check = c.skip_loop_check;
    FacetLoop *inner = c.hole ? make_loop(k_hole_ring, k_hole, nullptr) : nullptr;
    FacetLoop *loops = make_loop(k_square, k_outer, inner);
    const Result r = run(loops, c.output_mode);
    ASSERT_EQ(r.code, FCT_FACE_OK);
    EXPECT_FALSE(r.shortcut);
    // Only the sum is compared, since this route may cut the face into any number of polygons.
    double area = 0.0;
    for (const auto &ring : r.rings) area += shoelace(ring);
    EXPECT_NEAR(area, c.area, 1e-9);
  }
  g_fct_skip_loop_check = 0;
}

// An untrimmed plane face is its box, through the cell tree.
TEST_F(FacetLoopPolygonsTest, UntrimmedPlaneFaceIsItsBox) {
  // With no loops the whole 4 by 4 box is covered, hence the area of 16.
  const Result r = run(nullptr, 3);
  ASSERT_EQ(r.code, FCT_FACE_OK);
  EXPECT_FALSE(r.shortcut);
  double area = 0.0;
  for (const auto &ring : r.rings) area += shoelace(ring);
  EXPECT_NEAR(area, 16.0, 1e-9);
}

TEST_F(FacetLoopPolygonsTest, ThreeNodeTest) {
  struct Case {
    const char *name;
    std::vector<Point> points;
    uint32_t flags;
    int expected;
  };
  // In a ring the links lead back to the start, so a count that went round again would wrongly
  // find three nodes in the one- and two-node rings. An open chain counts both of its ends.
  const Case cases[] = {
      {"triangle ring", k_triangle, k_outer, 1},
      {"two-node ring", {{0, 0}, {1, 0}}, k_outer, 0},
      {"one-node ring", {{0, 0}}, k_outer, 0},
      {"three-node open chain", {{0, 0}, {1, 0}, {1, 1}}, FACET_LOOP_OPEN, 1},
      {"two-node open chain", {{0, 0}, {1, 0}}, FACET_LOOP_OPEN, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetLoop *loop = make_loop(c.points, c.flags, nullptr);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(fct_loop_has_three_nodes(loop), c.expected);
    fct_loop_release(loop, nullptr);
  }
  EXPECT_EQ(fct_loop_has_three_nodes(nullptr), 0);
}

}  // namespace
