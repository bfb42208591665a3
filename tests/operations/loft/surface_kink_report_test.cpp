#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "operations/loft/surface_kink_report.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

// A surface destroyed with the test.
struct Surface {
  SplineSurfaceData *data = nullptr;
  explicit Surface(SplineSurfaceData *s) : data(s) {}
  ~Surface() { SplineSurfaceData::destroy(&data); }
};

// A cubic-by-cubic surface over the full clamped u vector given and one Bezier span in v; the
// net is (x[i], j, z[i]) so every v column repeats the u polygon; with transpose the roles of
// u and v change.
SplineSurfaceData *surface(const std::vector<double> &u_knots, const std::vector<double> &x,
                           const std::vector<double> &z, bool transpose) {
  const int nu = static_cast<int>(x.size()), nv = 4;
  const std::vector<double> v_knots = {0, 0, 0, 0, 1, 1, 1, 1};
  std::vector<Point3> points;
  for (int i = 0; i < (transpose ? nv : nu); ++i)
    for (int j = 0; j < (transpose ? nu : nv); ++j)
      points.push_back(transpose ? Point3(i, x[j], z[j]) : Point3(x[i], j, z[i]));
  const std::vector<double> &first = transpose ? v_knots : u_knots;
  const std::vector<double> &second = transpose ? u_knots : v_knots;
  return SplineSurfaceData::from_arrays(3, 0, 0, nullptr, transpose ? nv : nu, 3, 0, 0, nullptr, transpose ? nu : nv,
                                        points.data(), nullptr, 0.0, static_cast<int>(first.size()), first.data(),
                                        static_cast<int>(second.size()), second.data(), 1e-12);
}

const std::vector<double> SIMPLE = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
const std::vector<double> TRIPLE = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1};
const std::vector<double> QUADRUPLE = {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1};

void expect_near(const Vector3 &a, const Vector3 &b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(SurfaceKinkReport, KnotLinesAtAndBeyondTheDegree) {
  struct Case {
    const char *name;
    std::vector<double> knots;
    std::vector<double> x, z;
    int entries;       // on the knot line, one per control line crossing it
    int breaks;
    int over_degree;
    Vector3 first, second;  // of every listed entry
  } cases[] = {
      {"simple knot", SIMPLE, {0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}, 0, 0, 0, {}, {}},
      // The polygon turns at the triple knot's point (3, j, 1.5): a crease.
      {"crease", TRIPLE, {0, 1, 2, 3, 4, 5, 6}, {0, 0.5, 1, 1.5, 1.0, 0.5, 0}, 4, 4, 0,
       Vector3(-1 / std::sqrt(1.25), 0, -0.5 / std::sqrt(1.25)), Vector3(1 / std::sqrt(1.25), 0, -0.5 / std::sqrt(1.25))},
      // In line with equal legs over equal spans: smooth after all.
      {"straight through", TRIPLE, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}, 0, 0, 0, {}, {}},
      // In line, the leg after twice as long: the speed doubles, 3 / 0.5 times the legs.
      {"speed jump", TRIPLE, {0, 1, 2, 3, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0}, 4, 4, 0, Vector3(-6, 0, 0), Vector3(12, 0, 0)},
      {"beyond the degree", QUADRUPLE, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 0, 1, 3, 0, 1, 0}, 4, 0, 4, {}, {}},
  };
  for (bool transpose : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (transpose ? " along v" : " along u"));
      Surface surf(surface(c.knots, c.x, c.z, transpose));
      ASSERT_NE(surf.data, nullptr);
      SurfaceKinkReport report(surf.data);
      const std::vector<SurfaceKinkReport::Entry> &on_lines = transpose ? report.v_line_entries() : report.u_line_entries();
      const std::vector<SurfaceKinkReport::Entry> &others = transpose ? report.u_line_entries() : report.v_line_entries();
      EXPECT_EQ(static_cast<int>(on_lines.size()), c.entries);
      EXPECT_TRUE(others.empty());
      std::vector<Param2> params, over;
      std::vector<Vector3> first, second;
      const int breaks = transpose ? report.v_line_breaks(params, first, second) : report.u_line_breaks(params, first, second);
      EXPECT_EQ(breaks, c.breaks);
      ASSERT_EQ(static_cast<int>(params.size()), breaks);
      for (int k = 0; k < breaks; ++k) {
        // The knot line's parameter, and across it the Greville abscissae k / 3 of the Bezier
        // control lines.
        EXPECT_DOUBLE_EQ(transpose ? params[k].v : params[k].u, 0.5);
        EXPECT_NEAR(transpose ? params[k].u : params[k].v, k / 3.0, 1e-15);
        const Vector3 expected_first = transpose ? Vector3(c.first.y, c.first.x, c.first.z) : c.first;
        const Vector3 expected_second = transpose ? Vector3(c.second.y, c.second.x, c.second.z) : c.second;
        expect_near(first[k], expected_first, 1e-12);
        expect_near(second[k], expected_second, 1e-12);
      }
      EXPECT_EQ(transpose ? report.v_lines_over_degree(over) : report.u_lines_over_degree(over), c.over_degree);
      for (const Param2 &p : over) EXPECT_DOUBLE_EQ(transpose ? p.v : p.u, 0.5);
    }
  }
}

TEST(SurfaceKinkReport, RationalSpeedJumpIsTheSurfacesOneSidedDerivatives) {
  // Collinear legs at the triple knot u = 0.5, weights that vary along u and across v.
  const std::vector<double> x = {0, 1, 2, 3, 3.5, 6, 7};
  const double wu[7] = {1, 1.3, 0.7, 1, 1.6, 0.9, 1}, wv[4] = {1, 0.8, 1.25, 1};
  std::vector<Point3> points;
  std::vector<double> weights;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 4; ++j) {
      points.push_back(Point3(x[i], j, 0.5 * x[i]));
      weights.push_back(wu[i] * wv[j]);
    }
  const std::vector<double> v_knots = {0, 0, 0, 0, 1, 1, 1, 1};
  Surface surf(SplineSurfaceData::from_arrays(3, 1, 0, nullptr, 7, 3, 1, 0, nullptr, 4, points.data(), weights.data(), 0.0,
                                              static_cast<int>(TRIPLE.size()), TRIPLE.data(), 8, v_knots.data(), 1e-12));
  ASSERT_NE(surf.data, nullptr);
  SurfaceKinkReport report(surf.data);
  std::vector<Param2> params;
  std::vector<Vector3> first, second;
  ASSERT_EQ(report.u_line_breaks(params, first, second), 4);
  // Just off the knot on either side the derivative is the one-sided one within the step.
  const double step = 1e-9;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    Point3 point;
    Vector3 before[2], after[2];
    SplineSurfaceData::evaluate(Param2(0.5 - step, params[k].v), surf.data, &point, before, nullptr);
    SplineSurfaceData::evaluate(Param2(0.5 + step, params[k].v), surf.data, &point, after, nullptr);
    expect_near(first[k], Vector3(-before[0].x, -before[0].y, -before[0].z), 1e-6);
    expect_near(second[k], after[0], 1e-6);
  }
}

TEST(SurfaceKinkReport, NoSurfaceGivesAnEmptyReport) {
  SurfaceKinkReport report(nullptr);
  std::vector<Param2> params;
  std::vector<Vector3> first, second;
  EXPECT_EQ(report.u_line_breaks(params, first, second), 0);
  EXPECT_EQ(report.v_line_breaks(params, first, second), 0);
  EXPECT_EQ(report.u_lines_over_degree(params), 0);
  EXPECT_EQ(report.v_lines_over_degree(params), 0);
  EXPECT_TRUE(params.empty());
}

}  // namespace
