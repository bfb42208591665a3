// Half-edges of the far and near sides of a closed sweep pair up where each starts at the other's
// end within the resolution; the joining test asks for edges on both besides.
#include "sweep/sweep_close_ring.h"

#include <gtest/gtest.h>

#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"

namespace {

using curved_face_fixture::line_edge;
using curved_face_fixture::vertex_at;

using SweepCloseRingTest = RolledBackStepTest;

TEST_F(SweepCloseRingTest, HalfEdgesCoincideReversedWhereEachStartsAtTheOthersEnd) {
  struct Case {
    const char *name;
    Point3 b_start, b_end;  // b's edge runs from b_start to b_end, used along it
    int coincide;
    int coincide_used_backwards;  // with b used against its edge
  };
  const double r = g_resolution;
  const Case cases[] = {
      {"the same ends the other way", {1, 0, 0}, {0, 0, 0}, 1, 0},
      {"the same ends the same way", {0, 0, 0}, {1, 0, 0}, 0, 1},
      {"ends a tenth of the resolution off", {1, 0.1 * r, 0}, {0, 0, 0.1 * r}, 1, 0},
      {"one end ten resolutions off", {1, 10 * r, 0}, {0, 0, 0}, 0, 0},
      {"one end shared only", {1, 0, 0}, {0, 1, 0}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *a = new HalfEdge(line_edge(vertex_at(Point3(0, 0, 0)), vertex_at(Point3(1, 0, 0))), 0, nullptr, nullptr);
    auto *b = new HalfEdge(line_edge(vertex_at(c.b_start), vertex_at(c.b_end)), 0, nullptr, nullptr);
    auto *b_back = new HalfEdge(b->edge, 1, nullptr, nullptr);
    EXPECT_EQ(half_edges_coincide_reversed(a, b), c.coincide);
    EXPECT_EQ(half_edges_coincide_reversed(b, a), c.coincide);
    EXPECT_EQ(sweep_half_edges_joinable(a, b), c.coincide);
    EXPECT_EQ(half_edges_coincide_reversed(a, b_back), c.coincide_used_backwards);
  }
  // Without an edge there is nothing to join.
  auto *a = new HalfEdge(line_edge(vertex_at(Point3(0, 0, 0)), vertex_at(Point3(1, 0, 0))), 0, nullptr, nullptr);
  auto *bare = new HalfEdge(nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(half_edges_coincide_reversed(a, bare), 0);
  EXPECT_EQ(sweep_half_edges_joinable(a, bare), 0);
}

}  // namespace
