// Edge-edge intersection on seeded random pairs of line, arc and spline edges in one plane,
// against the crossings of dense polylines of the two edges.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curveint/curve_pair_lists.h"
#include "curveint/edge_intersect_edge.h"
#include "runtime/settings/tolerance.h"
#include "tests/curveint/edge_pair_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/sanitized_build.h"

namespace {

using namespace edge_pairs;
using EdgeEdgeRandomTest = RolledBackStepTest;

// The edge as a polyline of samples along its curve range.
std::vector<Point3> polyline(Edge *edge, int segments) {
  const Interval r = curve_range(edge);
  std::vector<Point3> points;
  // Gives segments + 1 points, both ends of the range included: 600 segments make 601 points.
  for (int i = 0; i <= segments; ++i) points.push_back(point_on(curve_of(edge), r.low + (r.high - r.low) * i / segments));
  return points;
}

struct Crossing {
  Point3 at;
  double sine;  // of the angle between the two segments
};

// Where the two polylines cross in the plane z = 0.
std::vector<Crossing> polyline_crossings(const std::vector<Point3> &a, const std::vector<Point3> &b) {
  std::vector<Crossing> out;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    const double ax = a[i].x, ay = a[i].y, ux = a[i + 1].x - ax, uy = a[i + 1].y - ay;
    for (size_t j = 0; j + 1 < b.size(); ++j) {
      const double vx = b[j + 1].x - b[j].x, vy = b[j + 1].y - b[j].y;
      // Solves a[i] + s u = b[j] + t v by cross products. With u = (2, 0), v = (0, 2) and w = (1,
      // -1), det is 4, s = 2 / 4 and t = 2 / 4, so the segments cross at their midpoints.
      const double det = ux * vy - uy * vx;
      // Parallel or zero-length segments have no single crossing. Skipping them also keeps the
      // divisions by det and by the two lengths below from dividing by zero.
      if (det == 0.0) continue;
      const double wx = b[j].x - ax, wy = b[j].y - ay;
      const double s = (wx * vy - wy * vx) / det, t = (wx * uy - wy * ux) / det;
      // The ranges are half open, so a crossing at a point shared by two successive segments
      // counts once, as s = 0 of the later one.
      if (s < 0 || s >= 1 || t < 0 || t >= 1) continue;
      const double sine = std::fabs(det) / (std::hypot(ux, uy) * std::hypot(vx, vy));
      out.push_back({Point3(ax + s * ux, ay + s * uy, 0), sine});
    }
  }
  return out;
}

bool in_range(Edge *edge, double t) {
  const Interval r = curve_range(edge);
  const double tol = 1e-9;
  return r.low - tol <= t && t <= r.high + tol;
}

TEST_F(EdgeEdgeRandomTest, MeetingsAreOnBothEdgesAndEveryCrossingIsFound) {
  const int pairs_per_kind = sanitized_sample_count(30);
  constexpr int SEGMENTS = 600;
  // A polyline crossing this steep lies within this distance of the true one.
  constexpr double STEEP = 0.05;
  // A sideways error e of a chord shifts the crossing by about e / sine, so up to 20 e at the
  // STEEP limit and without bound below it; that is why shallower crossings are not compared.
  constexpr double MATCH = 2e-3;
  EdgeGenerator gen{std::mt19937(20261227)};
  int crossings_checked = 0;
  for (EdgeKind ka : {LINE, ARC, CUBIC, QUINTIC})
    for (EdgeKind kb : {LINE, ARC, CUBIC, QUINTIC}) {
      // Takes each pairing of kinds once, 10 of the 16.
      if (kb < ka) continue;
      for (int n = 0; n < pairs_per_kind; ++n) {
        SCOPED_TRACE(testing::Message() << KIND_NAMES[ka] << " against " << KIND_NAMES[kb] << ", pair " << n);
        Edge *a = gen.edge(ka).edge;
        Edge *b = gen.edge(kb).edge;
        CurvePairPoint *list = nullptr;
        ASSERT_EQ(edge_intersect_edge(a, b, &list, g_resolution, g_direction_tolerance), 0);
        std::vector<Point3> found;
        // First direction: whatever is reported must lie on both edges and within their ranges.
        // The loop over the polyline crossings below checks the other direction, that nothing is
        // left out.
        for (const CurvePairPoint *r = list; r != nullptr; r = r->next) {
          EXPECT_LT(gap(point_on(curve_of(a), r->param_a), r->position), g_resolution);
          EXPECT_LT(gap(point_on(curve_of(b), r->param_b), r->position), g_resolution);
          EXPECT_TRUE(in_range(a, r->param_a)) << r->param_a;
          EXPECT_TRUE(in_range(b, r->param_b)) << r->param_b;
          found.push_back(r->position);
        }
        for (const Crossing &c : polyline_crossings(polyline(a, SEGMENTS), polyline(b, SEGMENTS))) {
          if (c.sine < STEEP) continue;
          ++crossings_checked;
          bool matched = false;
          for (const Point3 &p : found) matched = matched || gap(p, c.at) < MATCH;
          EXPECT_TRUE(matched) << "a crossing near (" << c.at.x << ", " << c.at.y << ") is not reported";
        }
        intersection_list_free(&list);
      }
    }
  // Without this, pairs that never cross would let the test pass with no crossing compared.
  EXPECT_GT(crossings_checked, pairs_per_kind) << "the pairs cross often enough to test anything";
}

}  // namespace
