/*
 * Builds clamped cubic curves one node at a time and checks the stored knots, multiplicities and
 * control points. The first node goes through spl_curve_begin_nodes and the rest through
 * spl_curve_add_node, in node order. The results are compared with a curve made from the whole
 * knot vector at once and with the Bernstein form of a single span; the last test covers rejected
 * calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/core/allocation_recorder.h"
#include "tests/splinelib/spline_test_util.h"

namespace {

class CurveNodes : public spltest::RecordingAllocator {};

// Sets the nodes of a fresh cubic from per-node knots (NAN: no knot of its own).
SplCurve *fill_cubic(int dimension, const std::vector<double> &points,
                     const std::vector<double> &node_knots, double tolerance) {
  // A cubic has three more control nodes than spans, so six entries give three spans.
  const int count = static_cast<int>(node_knots.size());
  SplCurve *c = spl_curve_create(dimension, nullptr, nullptr, 0, 3, count - 3, 0, 0);
  // The first knot also fills the phantoms: 0.5 given once here is stored three times. EXPECT is
  // used because ASSERT cannot return from a non-void function.
  EXPECT_EQ(spl_curve_begin_nodes(c, node_knots[0], points.data(), tolerance), 0);
  for (int i = 1; i < count; ++i) {
    // A null knot makes the node repeat the value before it, so {0, 1, none, 3, none, none} stores
    // 1 twice and 3 three times.
    const double *knot = std::isnan(node_knots[i]) ? nullptr : &node_knots[i];
    EXPECT_EQ(spl_curve_add_node(c, knot, points.data() + i * dimension, tolerance), 0);
  }
  return c;
}

// The walk starts at the first phantom, so there is one entry per stored knot, and each member of
// a run reports the length of the whole run.
std::vector<int> multiplicities(const SplCurve *c) {
  std::vector<int> out;
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next)
    out.push_back(spl_knot_multiplicity(n));
  return out;
}

}  // namespace

TEST_F(CurveNodes, NodesSetInOrderGiveTheCurveOfTheFullKnotVector) {
  const double none = NAN;
  struct Case {
    const char *name;
    std::vector<double> node_knots;
    double tolerance;
    std::vector<double> stored;  // knots from the first phantom on
    std::vector<int> multiplicities;
  };
  const std::vector<Case> cases = {
      {"one Bezier span", {0.5, 2.0, none, none}, 1e-9, {0.5, 0.5, 0.5, 2, 2, 2}, {3, 3, 3, 3, 3, 3}},
      {"double interior knots",
       {0, 1, none, 3, none, none},
       1e-9,
       {0, 0, 0, 1, 1, 3, 3, 3},
       {3, 3, 3, 2, 2, 3, 3, 3}},
      {"triple interior knots",
       {0, 1, none, none, 2.5, none, none},
       1e-9,
       {0, 0, 0, 1, 1, 1, 2.5, 2.5, 2.5},
       {3, 3, 3, 3, 3, 3, 3, 3, 3}},
      // 1 + 1e-7 lies within the tolerance of 1 and shares its value.
      {"close knots merge",
       {0, 1, 1 + 1e-7, 3, none, none},
       1e-6,
       {0, 0, 0, 1, 1, 3, 3, 3},
       {3, 3, 3, 2, 2, 3, 3, 3}},
      {"distinct knots stay apart",
       {0, 1, 1.5, 3, none, none},
       1e-6,
       {0, 0, 0, 1, 1.5, 3, 3, 3},
       {3, 3, 3, 1, 1, 3, 3, 3}},
  };
  spltest::Lcg rng;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int dimension : {2, 3}) {
      std::vector<double> points;
      for (size_t i = 0; i < c.node_knots.size() * dimension; ++i)
        points.push_back(rng.next() * 4 - 2);
      SplCurve *filled = fill_cubic(dimension, points, c.node_knots, c.tolerance);
      EXPECT_EQ(spltest::stored_knots(filled), c.stored);
      EXPECT_EQ(multiplicities(filled), c.multiplicities);
      EXPECT_EQ(spltest::control_points(filled), points);
      // Filling leaves the cursor on the node set last.
      EXPECT_EQ(filled->cursor, spl_curve_last_node(filled));
      // The same curve built from its whole knot vector at once.
      const int spans = static_cast<int>(c.node_knots.size()) - 3;
      SplCurve *reference = spl_curve_from_arrays(dimension, 0, 3, spans, 0, 0, points.data(),
                                                  c.stored.data());
      EXPECT_LT(spltest::max_deviation(filled, reference, 41), 1e-14);
      spl_curve_destroy(&filled);
      spl_curve_destroy(&reference);
    }
  }
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CurveNodes, OneSpanIsTheBezierCubic) {
  const std::vector<double> points = {0, 0, 1, 2, 3, 2, 4, -1};
  SplCurve *c = fill_cubic(2, points, {1.0, 3.0, NAN, NAN}, 1e-9);
  for (double s : {0.0, 0.2, 0.5, 0.9, 1.0}) {
    SCOPED_TRACE(s);
    const double b[4] = {(1 - s) * (1 - s) * (1 - s), 3 * s * (1 - s) * (1 - s),
                         3 * s * s * (1 - s), s * s * s};
    // The span runs from 1 to 3, so s = 0.5 is parameter 2, where the weights 1/8, 3/8, 3/8, 1/8
    // give the point (2, 1.375).
    std::vector<double> p = spltest::eval(c, 1.0 + 2.0 * s);
    for (int k = 0; k < 2; ++k) {
      double expected = 0;
      for (int i = 0; i < 4; ++i) expected += b[i] * points[2 * i + k];
      EXPECT_NEAR(p[k], expected, 1e-14);
    }
  }
  spl_curve_destroy(&c);
}

TEST_F(CurveNodes, MisuseSetsNothing) {
  const double point[3] = {1, 2, 3};
  const double knot = 1.0;
  EXPECT_EQ(spl_curve_begin_nodes(nullptr, 0.0, point, 1e-9), -1);
  EXPECT_EQ(spl_curve_add_node(nullptr, &knot, point, 1e-9), -1);
  SplCurve *c = spl_curve_create(3, nullptr, nullptr, 0, 3, 1, 0, 0);
  EXPECT_EQ(spl_curve_begin_nodes(c, 0.0, nullptr, 1e-9), -1);
  ASSERT_EQ(spl_curve_begin_nodes(c, 0.0, point, 1e-9), 0);
  // The refused call must not use up a node: the three valid calls below still have to fit into
  // the four nodes of this one-span cubic.
  EXPECT_EQ(spl_curve_add_node(c, &knot, nullptr, 1e-9), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(spl_curve_add_node(c, &knot, point, 1e-9), 0);
  // All four nodes are set: a fifth has nowhere to go.
  EXPECT_EQ(spl_curve_add_node(c, &knot, point, 1e-9), -1);
  // The refused fifth node has left the knots as they were.
  EXPECT_EQ(spltest::stored_knots(c), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  spl_curve_destroy(&c);
  EXPECT_EQ(blocks_left(), 0u);
}
