// Spline surface holders interpolating grids and rows of points.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/spline/curves/spline_test_fixtures.h"

using namespace splgeom;

namespace {

constexpr double TOL = 1e-9;

// A bicubic polynomial surface and its first derivatives.
Point3 bicubic(double s, double t) {
  return Point3(s + 0.1 * t * t, t - 0.05 * s * s * s + 0.02 * s * t,
                0.3 * s * s * t - 0.02 * s * s * s * t * t * t + 0.1 * t);
}
Vector3 bicubic_du(double s, double t) {
  return Vector3(1.0, -0.15 * s * s + 0.02 * t, 0.6 * s * t - 0.06 * s * s * t * t * t);
}
Vector3 bicubic_dv(double s, double t) {
  return Vector3(0.2 * t, 1.0 + 0.02 * s, 0.3 * s * s - 0.06 * s * s * s * t * t + 0.1);
}

Point3 wave(double s, double t) {
  return Point3(0.8 * s, 0.7 * t + 0.1 * std::sin(s), 0.5 * std::sin(0.9 * s) * std::cos(0.7 * t));
}

double vdist(const Vector3 &a, const Vector3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Point (r, c) at c * rows + r.
std::vector<Point3> grid_points(int rows, int columns, Point3 (*f)(double, double)) {
  std::vector<Point3> out(static_cast<size_t>(rows) * columns);
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) out[static_cast<size_t>(c) * rows + r] = f(r, c);
  return out;
}

// The holder agrees with the bicubic over [0, u1] x [0, v1].
void expect_bicubic(SplineSurfaceData *h, double u1, double v1) {
  for (int a = 0; a <= 12; ++a)
    for (int b = 0; b <= 12; ++b) {
      const double u = u1 * a / 12.0, v = v1 * b / 12.0;
      Point3 p;
      SplineSurfaceData::point_at(p, Param2(u, v), h);
      EXPECT_LT(distance(p, bicubic(u, v)), TOL) << u << " " << v;
    }
}

TEST(SplineSurfaceInterpolation, GridIsTheBicubicItSamples) {
  const int rows = 5, columns = 6;
  const std::vector<Point3> points = grid_points(rows, columns, bicubic);
  SplineSurfaceData *h = SplineSurfaceData::interpolate_grid(rows, columns, points.data(), nullptr,
                                                             nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->closure_u, CLOSURE_OPEN);
  EXPECT_EQ(h->closure_v, CLOSURE_OPEN);
  expect_bicubic(h, rows - 1, columns - 1);
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfaceInterpolation, GridPassesThroughItsPointsWithItsTangents) {
  const int rows = 4, columns = 7;
  const std::vector<Point3> points = grid_points(rows, columns, wave);
  std::vector<Vector3> u0, u1, v0, v1;
  for (int c = 0; c < columns; ++c) {
    u0.push_back(Vector3(1.0, 0.1 * c, -0.2));
    u1.push_back(Vector3(0.5, -0.3, 0.05 * c));
  }
  for (int r = 0; r < rows; ++r) {
    v0.push_back(Vector3(0.2 * r, 1.0, 0.3));
    v1.push_back(Vector3(-0.1, 0.8, -0.1 * r));
  }
  struct Case {
    const char *name;
    bool u_tangents, v_tangents;
  };
  const Case cases[] = {{"no tangents", false, false},
                        {"u boundary tangents", true, false},
                        {"v boundary tangents", false, true},
                        {"all tangents", true, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    SplineSurfaceData *h = SplineSurfaceData::interpolate_grid(
        rows, columns, points.data(), k.u_tangents ? u0.data() : nullptr,
        k.u_tangents ? u1.data() : nullptr, k.v_tangents ? v0.data() : nullptr,
        k.v_tangents ? v1.data() : nullptr);
    ASSERT_NE(h, nullptr);
    for (int c = 0; c < columns; ++c)
      for (int r = 0; r < rows; ++r) {
        Point3 p;
        SplineSurfaceData::point_at(p, Param2(r, c), h);
        EXPECT_LT(distance(p, points[static_cast<size_t>(c) * rows + r]), TOL) << r << " " << c;
      }
    Vector3 d[2];
    if (k.u_tangents) {
      for (int c = 0; c < columns; ++c) {
        SplineSurfaceData::evaluate(Param2(0, c), h, nullptr, d, nullptr);
        EXPECT_LT(vdist(d[0], u0[c]), TOL) << c;
        SplineSurfaceData::evaluate(Param2(rows - 1, c), h, nullptr, d, nullptr);
        EXPECT_LT(vdist(d[0], u1[c]), TOL) << c;
      }
    }
    if (k.v_tangents) {
      for (int r = 0; r < rows; ++r) {
        SplineSurfaceData::evaluate(Param2(r, 0), h, nullptr, d, nullptr);
        EXPECT_LT(vdist(d[1], v0[r]), TOL) << r;
        SplineSurfaceData::evaluate(Param2(r, columns - 1), h, nullptr, d, nullptr);
        EXPECT_LT(vdist(d[1], v1[r]), TOL) << r;
      }
    }
    SplineSurfaceData::destroy(&h);
  }
}

TEST(SplineSurfaceInterpolation, ExactTangentsKeepTheBicubic) {
  // Three columns are too few for the estimates to be exact; the true derivatives make it so.
  const int rows = 4, columns = 3;
  const std::vector<Point3> points = grid_points(rows, columns, bicubic);
  std::vector<Vector3> u0, u1, v0, v1;
  for (int c = 0; c < columns; ++c) {
    u0.push_back(bicubic_du(0, c));
    u1.push_back(bicubic_du(rows - 1, c));
  }
  for (int r = 0; r < rows; ++r) {
    v0.push_back(bicubic_dv(r, 0));
    v1.push_back(bicubic_dv(r, columns - 1));
  }
  SplineSurfaceData *h = SplineSurfaceData::interpolate_grid(rows, columns, points.data(),
                                                             u0.data(), u1.data(), v0.data(),
                                                             v1.data());
  ASSERT_NE(h, nullptr);
  expect_bicubic(h, rows - 1, columns - 1);
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfaceInterpolation, RowsPassThroughEveryRow) {
  const int row_count = 4, per_row = 5;
  const double xs[per_row] = {0.0, 0.4, 1.2, 1.5, 2.9};
  std::vector<Point3> points;
  for (int r = 0; r < row_count; ++r)
    for (double x : xs) points.push_back(wave(x, 1.1 * r + 0.3 * r * r));
  std::vector<Vector3> starts(row_count, Vector3(1.0, 0.2, 0.0));
  const int rules[] = {0, 1, 2};  // chord, uniform, centripetal
  for (int rule : rules) {
    SCOPED_TRACE(rule);
    SplineSurfaceData *h = SplineSurfaceData::interpolate_rows(
        rule, rule, row_count, per_row, points.data(), starts.data(), nullptr);
    ASSERT_NE(h, nullptr);
    // Every row lies on the surface at the knots its points were given.
    for (int r = 0; r < row_count; ++r) {
      const double v = SplineSurfaceData::v_knot_at(h, 0, r);
      for (int i = 0; i < per_row; ++i) {
        const double u = SplineSurfaceData::u_knot_at(h, i, 0);
        Point3 p;
        SplineSurfaceData::point_at(p, Param2(u, v), h);
        EXPECT_LT(distance(p, points[static_cast<size_t>(r) * per_row + i]), TOL) << r << i;
      }
      Vector3 d[2];
      SplineSurfaceData::evaluate(Param2(SplineSurfaceData::u_knot_at(h, 0, 0), v), h, nullptr, d,
                                  nullptr);
      EXPECT_LT(vdist(d[0], starts[r]), TOL);
    }
    SplineSurfaceData::destroy(&h);
  }
}

TEST(SplineSurfaceInterpolation, MatchingEndRowsCloseTheSurface) {
  // The last row repeats the first: the rows run once round a tube.
  const int row_count = 7, per_row = 4;
  std::vector<Point3> points;
  for (int r = 0; r < row_count; ++r) {
    const double a = 2.0 * M_PI * r / (row_count - 1);
    for (int i = 0; i < per_row; ++i) points.push_back(Point3(std::cos(a), std::sin(a), i * 0.5));
  }
  SplineSurfaceData *h = SplineSurfaceData::interpolate_rows(0, 0, row_count, per_row,
                                                             points.data(), nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->closure_u, CLOSURE_OPEN);
  EXPECT_EQ(h->closure_v, CLOSURE_CLOSED);
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfaceInterpolation, TooFewPointsGiveNull) {
  const std::vector<Point3> points = grid_points(3, 3, wave);
  struct Case {
    const char *name;
    int rows, columns;
  };
  const Case cases[] = {{"one row", 1, 3}, {"one column", 3, 1}, {"no points", 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplineSurfaceData::interpolate_grid(c.rows, c.columns, points.data(), nullptr,
                                                  nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(SplineSurfaceData::interpolate_rows(0, 0, c.rows, c.columns, points.data(), nullptr,
                                                  nullptr),
              nullptr);
  }
  EXPECT_EQ(SplineSurfaceData::interpolate_grid(3, 3, nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // Rows whose points all coincide have no length to be parameterised by.
  const std::vector<Point3> still(6, Point3(1, 2, 3));
  EXPECT_EQ(SplineSurfaceData::interpolate_rows(0, 0, 2, 3, still.data(), nullptr, nullptr),
            nullptr);
}

}  // namespace
