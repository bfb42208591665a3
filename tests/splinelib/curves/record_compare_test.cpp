#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::make_curve;

namespace {

// What the diagnostic reporters were told.
struct Reports {
  std::vector<std::pair<int, int>> values;
  std::vector<std::string> labels;
  std::vector<std::vector<double>> arrays;
};
Reports *g_reports = nullptr;

void record_value(int code, int value) { g_reports->values.push_back({code, value}); }
void record_array(const char *label, const double *values, int count) {
  g_reports->labels.push_back(label);
  g_reports->arrays.emplace_back(values, values + count);
}

// Installs the recording reporters for its lifetime.
struct ReportScope {
  Reports reports;
  SplDiagValueHook saved_value = g_spl_diag_value_hook;
  SplDiagArrayHook saved_array = g_spl_diag_array_hook;
  ReportScope() {
    g_reports = &reports;
    g_spl_diag_value_hook = record_value;
    g_spl_diag_array_hook = record_array;
  }
  ~ReportScope() {
    g_spl_diag_value_hook = saved_value;
    g_spl_diag_array_hook = saved_array;
    g_reports = nullptr;
  }
};

// A grid of columns x rows vectors (i, 10 j, ...) over its first two coordinates, boxed.
SplPointGrid *grid(int columns, int rows, int dimension) {
  SplPointGrid *g = spl_grid_create(columns, rows, dimension);
  SplGridNode *row = g->corner;
  for (int j = 0; j < rows; ++j, row = row->up) {
    SplGridNode *n = row;
    for (int i = 0; i < columns; ++i, n = n->right) {
      n->vector[0] = i;
      n->vector[1] = 10.0 * j;
    }
  }
  spl_grid_box(g);
  return g;
}

SplGridNode *node_at(SplPointGrid *g, int column, int row) {
  SplGridNode *n = g->corner;
  for (int j = 0; j < row; ++j) n = n->up;
  for (int i = 0; i < column; ++i) n = n->right;
  return n;
}

}  // namespace

TEST(RecordCompare, GridsReportTheirFirstDifference) {
  const double tol = 1e-6;
  struct Case {
    const char *name;
    int columns, rows, dimension;
    double vector_change;  // added to the second coordinate of vector (2, 1)
    double box_change;     // added to the box's first minimum
    int expect;
  };
  const std::vector<Case> cases = {
      {"equal", 3, 2, 2, 0, 0, 0},
      {"within the tolerance", 3, 2, 2, 0.5 * tol, 0.5 * tol, 0},
      {"dimensions", 3, 2, 3, 0, 0, 2},
      {"columns", 4, 2, 2, 0, 0, 3},
      {"rows", 3, 3, 2, 0, 0, 4},
      {"a vector", 3, 2, 2, 2 * tol, 0, 6},
      {"the boxes", 3, 2, 2, 0, 2 * tol, 5},
      {"a vector before the boxes", 3, 2, 2, 2 * tol, 2 * tol, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplPointGrid *a = grid(3, 2, 2);
    SplPointGrid *b = grid(c.columns, c.rows, c.dimension);
    node_at(b, 2, 1)->vector[1] += c.vector_change;
    b->box->min[0] += c.box_change;
    EXPECT_EQ(spl_grid_compare(a, b, tol, 0), c.expect);
    {
      // Reported: the arrays that differ, then one value with the grid code and the result.
      ReportScope scope;
      EXPECT_EQ(spl_grid_compare(a, b, tol, 1), c.expect);
      ASSERT_FALSE(scope.reports.values.empty());
      EXPECT_EQ(scope.reports.values.back(), std::make_pair(9343, -c.expect));
      if (c.expect == 6) {
        ASSERT_EQ(scope.reports.arrays.size(), 2u);
        EXPECT_EQ(scope.reports.arrays[0], (std::vector<double>{2, 10}));
        EXPECT_EQ(scope.reports.arrays[1], (std::vector<double>{2, 10 + c.vector_change}));
      } else if (c.expect == 5) {
        EXPECT_EQ(scope.reports.values.front(), std::make_pair(9346, -1));
        ASSERT_EQ(scope.reports.labels.size(), 2u);
      } else {
        EXPECT_EQ(scope.reports.values.size(), 1u);
        EXPECT_TRUE(scope.reports.arrays.empty());
      }
    }
    {
      // Without the report flag nothing is reported.
      ReportScope scope;
      spl_grid_compare(a, b, tol, 0);
      EXPECT_TRUE(scope.reports.values.empty());
      EXPECT_TRUE(scope.reports.arrays.empty());
    }
    spl_grid_destroy(&a);
    spl_grid_destroy(&b);
  }
  SplPointGrid *a = grid(2, 2, 2);
  EXPECT_EQ(spl_grid_compare(a, nullptr, tol, 0), 1);
  EXPECT_EQ(spl_grid_compare(nullptr, a, tol, 0), 1);
  EXPECT_EQ(spl_grid_compare(nullptr, nullptr, tol, 0), 0);
  spl_grid_destroy(&a);
}

TEST(RecordCompare, EndControlPointsCoincide) {
  // An unclamped cubic: its end control points are not its end points, and those are compared.
  SplCurve *a = make_curve(2, 3, {0, 0, 1, 2, 3, 1, 4, 3, 9, 9}, {-1, 0, 2, 3, 5, 6, 8}, 0,
                           false);
  const double tol = 1e-6;
  struct Case {
    int a_last, b_last;
    double gap;
    int expect;
  };
  const std::vector<Case> cases = {
      {0, 0, 0.5 * tol, 1}, {0, 1, 0.5 * tol, 1}, {1, 0, 0.5 * tol, 1}, {1, 1, 0.5 * tol, 1},
      {0, 0, 2 * tol, 0},   {0, 1, 2 * tol, 0},   {1, 0, 2 * tol, 0},   {1, 1, 2 * tol, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a_last << c.b_last << " gap " << c.gap);
    // b's chosen end control point is a's chosen one moved by the gap; its other end is far.
    const std::vector<double> p =
        c.a_last != 0 ? std::vector<double>{9, 9} : std::vector<double>{0, 0};
    const std::vector<double> q = {p[0] + c.gap, p[1]};
    std::vector<double> pts = c.b_last != 0 ? std::vector<double>{50, 50, 51, 50, q[0], q[1]}
                                            : std::vector<double>{q[0], q[1], 51, 50, 50, 50};
    SplCurve *b = make_curve(2, 2, pts, {0.0, 1.0});
    EXPECT_EQ(spl_curve_end_points_coincide(a, b, tol, c.a_last, c.b_last), c.expect);
    EXPECT_EQ(spl_curve_end_points_coincide(a, b, tol, 1 - c.a_last, c.b_last), 0);
    spl_curve_destroy(&b);
  }
  EXPECT_EQ(spl_curve_end_points_coincide(a, nullptr, tol, 0, 0), 0);
  EXPECT_EQ(spl_curve_end_points_coincide(nullptr, a, tol, 0, 0), 0);
  EXPECT_EQ(spl_curve_end_points_coincide(a, a, 0.0, 1, 1), 1);
  spl_curve_destroy(&a);
}

TEST(RecordCompare, CursorStepsToTheNextKnot) {
  // A clamped cubic over boundaries 0, 1, 1, 2: nodes -2 .. 5 with knots 0, 0, 0, 1, 1, 2, 2, 2.
  SplCurve *c = make_curve(1, 3, {0, 1, 2, 3, 4, 5}, {0.0, 1.0, 1.0, 2.0});
  std::vector<SplCurveNode *> node;  // by index + 2
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next) node.push_back(n);
  ASSERT_EQ(node.size(), 8u);
  struct Step {
    int direction;
    int result;
    int cursor;  // node index afterwards
  };
  // Forward to the last node of each following knot, then off the end back to node 0; backward
  // to the first node (in walking order) of each earlier knot, then off the front.
  const std::vector<Step> steps = {{1, 1, 2},  {1, 1, 5},  {1, 0, 0},  {1, 1, 2},
                                   {-1, 1, 0}, {-1, 0, 0}, {1, 1, 2},  {1, 1, 5},
                                   {-1, 1, 2}, {-1, 1, 0}};
  c->cursor = c->first_node;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spl_curve_cursor_next_knot(c, steps[i].direction), steps[i].result);
    EXPECT_EQ(c->cursor, node[steps[i].cursor + 2]);
  }
  // Other directions and a missing cursor change nothing.
  c->cursor = node[4];
  EXPECT_EQ(spl_curve_cursor_next_knot(c, 0), 0);
  EXPECT_EQ(spl_curve_cursor_next_knot(c, 2), 0);
  EXPECT_EQ(c->cursor, node[4]);
  c->cursor = nullptr;
  EXPECT_EQ(spl_curve_cursor_next_knot(c, 1), 0);
  EXPECT_EQ(c->cursor, nullptr);
  EXPECT_EQ(spl_curve_cursor_next_knot(nullptr, 1), 0);
  spl_curve_destroy(&c);
}
