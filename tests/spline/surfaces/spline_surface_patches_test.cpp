#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/spline/curves/spline_test_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using namespace splgeom;

namespace {

double gap(const Vector3 &a, const Vector3 &b) {
  Vector3 d;
  return vec3_length(vec3_sub(d, a, b));
}

void ranges(const SplineSurfaceData *h, Interval &ru, Interval &rv) {
  SplineSurfaceData::u_range(ru, h);
  SplineSurfaceData::v_range(rv, h);
}

// Largest distance between two holders over a 9 x 9 grid of their common parameters.
double surface_gap(SplineSurfaceData *a, SplineSurfaceData *b) {
  Interval ru, rv;
  ranges(a, ru, rv);
  double worst = 0.0;
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const double u = ru.low + ru.length() * i / 8;
      const double v = rv.low + rv.length() * j / 8;
      worst = std::max(worst, distance(at(a, u, v), at(b, u, v)));
    }
  return worst;
}

SplineCurveData *curve_holder(SplCurve *c) { return SplineCurveData::make(c, CLOSURE_OPEN); }

// The surface's curve along u at v (along v at u); reversed when asked.
SplineCurveData *iso(SplineSurfaceData *h, bool along_u, double at_value, bool reversed) {
  SplCurve *c = along_u ? spl_surf_curve_at_v(at_value, h->surface, nullptr)
                        : spl_surf_curve_at_u(at_value, h->surface, nullptr);
  if (reversed) spl_curve_reverse(c);
  return curve_holder(c);
}

// The four sides of a holder as boundary curves in loop order: v0, u1, v1 reversed, u0 reversed.
struct Loop {
  SplineCurveData *c[4];
  explicit Loop(SplineSurfaceData *h) {
    Interval ru, rv;
    ranges(h, ru, rv);
    c[0] = iso(h, true, rv.low, false);
    c[1] = iso(h, false, ru.high, false);
    c[2] = iso(h, true, rv.high, true);
    c[3] = iso(h, false, ru.low, true);
  }
  ~Loop() {
    for (SplineCurveData *&x : c) spl_host_curve_holder_destroy(&x);
  }
};

// Distance from p to the curve, by the library's projection.
double distance_to_curve(const Point3 &p, SplineCurveData *c) {
  const double q[3] = {p.x, p.y, p.z};
  double t = 0.0;
  int status = 0;
  EXPECT_NE(spl_curve_project_point(c->curve, q, &t, &status), 0);
  Point3 foot;
  SplineCurveData::point_at(foot, t, c);
  return distance(p, foot);
}

// Samples of one side of a holder (0 v start, 1 u end, 2 v end, 3 u start).
std::vector<Point3> side_samples(SplineSurfaceData *h, int side) {
  Interval ru, rv;
  ranges(h, ru, rv);
  std::vector<Point3> out;
  for (int k = 0; k <= 16; ++k) {
    const double s = k / 16.0;
    const double u = side == 1 ? ru.high : (side == 3 ? ru.low : ru.low + s * ru.length());
    const double v = side == 0 ? rv.low : (side == 2 ? rv.high : rv.low + s * rv.length());
    out.push_back(at(h, u, v));
  }
  return out;
}

double max_distance_to_curve(const std::vector<Point3> &points, SplineCurveData *c) {
  double worst = 0.0;
  for (const Point3 &p : points) worst = std::max(worst, distance_to_curve(p, c));
  return worst;
}

// The saddle z = 0.3 (x - 1)(y + 0.5) over [0, 2] x [1, 3] as a bilinear patch.
SplineSurfaceData *bilinear_holder() {
  const double points[12] = {0, 1, -0.45, 0, 3, -1.05, 2, 1, 0.45, 2, 3, 1.05};
  const double u_knots[2] = {0.0, 2.0};
  const double v_knots[2] = {1.0, 3.0};
  SplSurface *s = spl_surf_from_arrays(3, 0, 1, 1, 1, 1, 1, 1, 0, 0, points, u_knots, v_knots);
  return SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_OPEN);
}

// The height field z = 1 + 2u + 0.5u^3 - v + v^3 over [0, 1] x [-1, 2].
const double HEIGHT_VALUES[7] = {1.0, 2.0, 0.0, 0.5, -1.0, 0.0, 1.0};
double height(double u, double v) { return 1.0 + 2.0 * u + 0.5 * u * u * u - v + v * v * v; }
SplineSurfaceData *height_holder() {
  return SplineSurfaceData::from_param_lists(Interval(0.0, 1.0), Interval(-1.0, 2.0),
                                             HEIGHT_VALUES);
}

TEST(SplineSurfacePatches, ParamListsGiveTheHeightField) {
  SplineSurfaceData *h = height_holder();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->closure_u, CLOSURE_OPEN);
  EXPECT_EQ(h->closure_v, CLOSURE_OPEN);
  EXPECT_EQ(SplineSurfaceData::degree_u(h), 3);
  EXPECT_EQ(SplineSurfaceData::degree_v(h), 3);
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      const double u = i / 6.0;
      const double v = -1.0 + 3.0 * j / 6.0;
      const Point3 p = at(h, u, v);
      EXPECT_NEAR(p.x, u, 1e-12);
      EXPECT_NEAR(p.y, v, 1e-12);
      EXPECT_NEAR(p.z, height(u, v), 1e-12);
    }
  // By hand: along v = -1 the Bezier heights of f over [0, 1] are 1, 5/3, 7/3 and 3.5, plus
  // g(-1) = 0; the abscissae are the evenly spaced list values.
  const double expected[4] = {1.0, 5.0 / 3.0, 7.0 / 3.0, 3.5};
  for (int i = 0; i < 4; ++i) {
    Point3 q;
    double w = 0.0;
    int rational = -1, dimension = 0;
    SplineSurfaceData::control_point(h, i, 0, &q, &w, &rational, &dimension);
    EXPECT_NEAR(q.x, i / 3.0, 1e-14);
    EXPECT_NEAR(q.y, -1.0, 1e-14);
    EXPECT_NEAR(q.z, expected[i], 1e-14);
    EXPECT_EQ(rational, 0);
  }
  SplineSurfaceData::destroy(&h);
  // An empty range or one without length makes no surface.
  EXPECT_EQ(SplineSurfaceData::from_param_lists(Interval(), Interval(0, 1), HEIGHT_VALUES),
            nullptr);
  EXPECT_EQ(SplineSurfaceData::from_param_lists(Interval(0, 1), Interval(2, 2), HEIGHT_VALUES),
            nullptr);
}

struct SourceCase {
  const char *name;
  SplineSurfaceData *(*make)();
};
// Surfaces that the bilinearly blended Coons patch reproduces from their sides: bilinear ones
// and sums of a curve in u and a curve in v.
const SourceCase COONS_SOURCES[] = {{"bilinear", bilinear_holder},
                                    {"height field", height_holder}};

TEST(SplineSurfacePatches, FourBoundariesReproduceTheirSourceSurface) {
  for (const SourceCase &c : COONS_SOURCES) {
    SCOPED_TRACE(c.name);
    SplineSurfaceData *source = c.make();
    Loop loop(source);
    SplineSurfaceData *h =
        SplineSurfaceData::from_four_boundaries(&loop.c[0], &loop.c[1], &loop.c[2], &loop.c[3]);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->closure_u, CLOSURE_OPEN);
    EXPECT_EQ(h->closure_v, CLOSURE_OPEN);
    EXPECT_LT(surface_gap(h, source), 1e-12);
    SplineSurfaceData::destroy(&h);
    SplineSurfaceData::destroy(&source);
  }
}

TEST(SplineSurfacePatches, FourBoundariesMeetEveryCurve) {
  // Around the general bicubic saddle (whose interior the blend does not keep), with the second
  // and third curves handed over running the wrong way.
  SplineSurfaceData *source = saddle_holder();
  Loop loop(source);
  spl_curve_reverse(loop.c[1]->curve);
  spl_curve_reverse(loop.c[2]->curve);
  SplineSurfaceData *h =
      SplineSurfaceData::from_four_boundaries(&loop.c[0], &loop.c[1], &loop.c[2], &loop.c[3]);
  ASSERT_NE(h, nullptr);
  for (int side = 0; side < 4; ++side) {
    SCOPED_TRACE(side);
    EXPECT_LT(max_distance_to_curve(side_samples(h, side), loop.c[side]), 1e-9);
  }
  // The ranges are those of the first two curves.
  Interval ru, rv, r0, r1;
  ranges(h, ru, rv);
  SplineCurveData::param_range(r0, loop.c[0]);
  SplineCurveData::param_range(r1, loop.c[1]);
  EXPECT_NEAR(ru.low, r0.low, 1e-12);
  EXPECT_NEAR(ru.high, r0.high, 1e-12);
  EXPECT_NEAR(rv.low, r1.low, 1e-12);
  EXPECT_NEAR(rv.high, r1.high, 1e-12);
  SplineSurfaceData::destroy(&h);
  SplineSurfaceData::destroy(&source);
}

TEST(SplineSurfacePatches, FourRationalBoundariesGiveTheCylinder) {
  // Quarter circles of radius 1 at heights 0 and 2 joined by two vertical lines.
  const double c0[3] = {0, 0, 0}, c2[3] = {0, 0, 2};
  const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
  const double a0[3] = {0, 1, 0}, a1[3] = {0, 1, 2}, b0[3] = {1, 0, 2}, b1[3] = {1, 0, 0};
  int status = 0;
  SplineCurveData *bottom = curve_holder(spl_ellipse_arc(c0, ex, ey, 0.0, M_PI / 2, 3, &status));
  SplineCurveData *up = curve_holder(spl_curve_make_line(a0, a1, 3));
  SplineCurveData *top = curve_holder(spl_ellipse_arc(c2, ex, ey, 0.0, M_PI / 2, 3, &status));
  spl_curve_reverse(top->curve);
  SplineCurveData *down = curve_holder(spl_curve_make_line(b0, b1, 3));
  SplineSurfaceData *h = SplineSurfaceData::from_four_boundaries(&bottom, &up, &top, &down);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SplineSurfaceData::rational_u(h), 1);
  Interval ru, rv;
  ranges(h, ru, rv);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const Point3 p = at(h, ru.low + ru.length() * i / 8, rv.low + rv.length() * j / 8);
      EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
      EXPECT_NEAR(p.z, 2.0 * j / 8, 1e-12);
    }
  SplineSurfaceData::destroy(&h);
  for (SplineCurveData *x : {bottom, up, top, down}) spl_host_curve_holder_destroy(&x);
}

// Three boundary curves meeting at p0 = (0, 0, 0) (where the third ends and the first starts).
struct TriangleCase {
  const char *name;
  SplCurve *(*second)();  // from p1 to p2
  Point3 p1, p2;
  bool planar;  // the whole surface then lies on z = 0 inside the quarter disc
};
const TriangleCase TRIANGLES[] = {
    {"bulging cubic",
     [] {
       const double bulge[12] = {2, 0, 0.5, 2, 1, 1.0, 1, 2, 1.0, 0, 2, 0};
       const double boundaries[2] = {0.0, 1.0};
       return spl_curve_from_arrays(3, 0, 3, 1, 1, 0, bulge, boundaries);
     },
     Point3(2, 0, 0.5), Point3(0, 2, 0), false},
    {"quarter disc",
     [] {
       const double c[3] = {0, 0, 0}, ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
       int status = 0;
       return spl_ellipse_arc(c, ex, ey, 0.0, M_PI / 2, 3, &status);
     },
     Point3(1, 0, 0), Point3(0, 1, 0), true}};

TEST(SplineSurfacePatches, ThreeBoundariesMeetTheirCurvesAndCollapseTheFourthSide) {
  for (const TriangleCase &t : TRIANGLES) {
    SCOPED_TRACE(t.name);
    const double p0[3] = {0, 0, 0};
    const double p1[3] = {t.p1.x, t.p1.y, t.p1.z};
    const double p2[3] = {t.p2.x, t.p2.y, t.p2.z};
    SplineCurveData *c[3] = {curve_holder(spl_curve_make_line(p0, p1, 3)),
                             curve_holder(t.second()),
                             curve_holder(spl_curve_make_line(p2, p0, 3))};
    SplineSurfaceData *h = SplineSurfaceData::from_three_boundaries(&c[0], &c[1], &c[2]);
    ASSERT_NE(h, nullptr);
    Interval ru, rv;
    ranges(h, ru, rv);
    int collapsed = 0;
    bool met[3] = {false, false, false};
    for (int side = 0; side < 4; ++side) {
      SCOPED_TRACE(side);
      const std::vector<Point3> samples = side_samples(h, side);
      double spread = 0.0;
      for (const Point3 &q : samples) spread = std::max(spread, distance(q, samples.front()));
      if (spread < 1e-12) {
        ++collapsed;
        EXPECT_LT(distance(samples.front(), Point3(0, 0, 0)), 1e-12);
        const int flagged = side == 1   ? SplineSurfaceData::u_end_flag(ru.high, h)
                            : side == 3 ? SplineSurfaceData::u_end_flag(ru.low, h)
                            : side == 0 ? SplineSurfaceData::v_end_flag(rv.low, h)
                                        : SplineSurfaceData::v_end_flag(rv.high, h);
        EXPECT_EQ(flagged, 1);
        continue;
      }
      int on = -1;
      for (int k = 0; k < 3; ++k)
        if (max_distance_to_curve(samples, c[k]) < 1e-9) on = k;
      ASSERT_GE(on, 0);
      EXPECT_FALSE(met[on]);
      met[on] = true;
    }
    EXPECT_EQ(collapsed, 1);
    if (t.planar)
      for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
          const Point3 p = at(h, ru.low + ru.length() * i / 8, rv.low + rv.length() * j / 8);
          EXPECT_NEAR(p.z, 0.0, 1e-14);
          EXPECT_LE(std::hypot(p.x, p.y), 1.0 + 1e-12);
          EXPECT_GE(std::min(p.x, p.y), -1e-12);
        }
    SplineSurfaceData::destroy(&h);
    for (SplineCurveData *&x : c) spl_host_curve_holder_destroy(&x);
  }
}

TEST(SplineSurfacePatches, BoundariesThatDoNotCloseGiveNull) {
  SplineSurfaceData *source = saddle_holder();
  Loop loop(source);
  // The third curve moved off its corners by a fraction of the resolution still closes the loop,
  // and the surface meets it; moved by ten resolutions it does not.
  for (double shift : {0.3, 10.0}) {
    SCOPED_TRACE(shift);
    SplineCurveData *moved = SplineCurveData::copy(loop.c[2]);
    for (SplCurveNode *n = moved->curve->first_node; n != nullptr && n->point != nullptr;
         n = n->next)
      n->point[2] += shift * g_resolution;
    spl_curve_box(moved->curve);
    SplineSurfaceData *h =
        SplineSurfaceData::from_four_boundaries(&loop.c[0], &loop.c[1], &moved, &loop.c[3]);
    EXPECT_EQ(h != nullptr, shift < 1.0);
    if (h != nullptr) {
      EXPECT_LT(max_distance_to_curve(side_samples(h, 2), moved), g_resolution);
    }
    SplineSurfaceData::destroy(&h);
    spl_host_curve_holder_destroy(&moved);
  }
  EXPECT_EQ(SplineSurfaceData::from_three_boundaries(&loop.c[0], &loop.c[1], &loop.c[2]), nullptr);
  SplineCurveData *none = nullptr;
  EXPECT_EQ(SplineSurfaceData::from_four_boundaries(&loop.c[0], &loop.c[1], &loop.c[2], &none),
            nullptr);
  SplineSurfaceData::destroy(&source);
}

// A net of corner data sampled from a surface with known derivatives.
struct NetFunction {
  const char *name;
  std::function<void(double, double, Point3 &, Vector3 &, Vector3 &, Vector3 &)> eval;
};

struct Net {
  std::vector<double> rows, columns;
  std::vector<Point3> p;
  std::vector<Vector3> du, dv, twist;
  Net(const NetFunction &f, std::vector<double> r, std::vector<double> c) : rows(r), columns(c) {
    for (double u : rows)
      for (double v : columns) {
        Point3 q;
        Vector3 a, b, t;
        f.eval(u, v, q, a, b, t);
        p.push_back(q);
        du.push_back(a);
        dv.push_back(b);
        twist.push_back(t);
      }
  }
  SplineSurfaceData *build() const {
    return SplineSurfaceData::from_patch_net(static_cast<int>(rows.size()),
                                             static_cast<int>(columns.size()), rows.data(),
                                             columns.data(), p.data(), du.data(), dv.data(),
                                             twist.data());
  }
};

// A bicubic polynomial surface (degree 3 in u and in v, mixed terms included).
void bicubic(double u, double v, Point3 &p, Vector3 &su, Vector3 &sv, Vector3 &suv) {
  p = Point3(u + 0.2 * u * v, v - 0.1 * u * u * v, u * u * u * v * v - 2 * u * v * v * v + u * v);
  su = Vector3(1 + 0.2 * v, -0.2 * u * v, 3 * u * u * v * v - 2 * v * v * v + v);
  sv = Vector3(0.2 * u, 1 - 0.1 * u * u, 2 * u * u * u * v - 6 * u * v * v + u);
  suv = Vector3(0.2, -0.2 * u, 6 * u * u * v - 6 * v * v + 1);
}

void wave(double u, double v, Point3 &p, Vector3 &su, Vector3 &sv, Vector3 &suv) {
  p = Point3(u, v, std::sin(u) * std::cos(v));
  su = Vector3(1, 0, std::cos(u) * std::cos(v));
  sv = Vector3(0, 1, -std::sin(u) * std::sin(v));
  suv = Vector3(0, 0, -std::cos(u) * std::sin(v));
}

TEST(SplineSurfacePatches, PatchNetReproducesABicubic) {
  const Net net({"bicubic", bicubic}, {-1.0, 0.0, 1.5}, {0.0, 0.5, 1.0, 2.0});
  SplineSurfaceData *h = net.build();
  ASSERT_NE(h, nullptr);
  Interval ru, rv;
  ranges(h, ru, rv);
  EXPECT_EQ(ru.low, -1.0);
  EXPECT_EQ(ru.high, 1.5);
  EXPECT_EQ(rv.low, 0.0);
  EXPECT_EQ(rv.high, 2.0);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      const double u = -1.0 + 2.5 * i / 10;
      const double v = 2.0 * j / 10;
      Point3 q;
      Vector3 a, b, t;
      bicubic(u, v, q, a, b, t);
      EXPECT_LT(distance(at(h, u, v), q), 1e-12) << u << " " << v;
    }
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfacePatches, JoinedPatchesTakeTheDataAndMeetC1) {
  const Net net({"wave", wave}, {0.0, 0.7, 1.5}, {0.0, 0.4, 1.2});
  SplineSurfaceData *h = net.build();
  ASSERT_NE(h, nullptr);
  const double eps = 1e-7;
  for (size_t i = 0; i < net.rows.size(); ++i)
    for (size_t j = 0; j < net.columns.size(); ++j) {
      const size_t at_ij = i * net.columns.size() + j;
      const double u = net.rows[i], v = net.columns[j];
      Point3 q;
      Vector3 d1[2], d2[3];
      SplineSurfaceData::evaluate(Param2(u, v), h, &q, d1, d2);
      EXPECT_LT(distance(q, net.p[at_ij]), 1e-12);
      EXPECT_LT(gap(d1[0], net.du[at_ij]), 1e-10);
      EXPECT_LT(gap(d1[1], net.dv[at_ij]), 1e-10);
      EXPECT_LT(gap(d2[1], net.twist[at_ij]), 1e-10);
    }
  // Across the interior junctions the first derivatives agree from both sides.
  for (double u : {0.7}) {
    for (int k = 0; k <= 6; ++k) {
      const double v = 1.2 * k / 6;
      Vector3 left[2], right[2];
      SplineSurfaceData::evaluate(Param2(u - eps, v), h, nullptr, left, nullptr);
      SplineSurfaceData::evaluate(Param2(u + eps, v), h, nullptr, right, nullptr);
      EXPECT_LT(gap(left[0], right[0]), 1e-5);
      EXPECT_LT(gap(left[1], right[1]), 1e-5);
    }
  }
  for (double v : {0.4}) {
    for (int k = 0; k <= 6; ++k) {
      const double u = 1.5 * k / 6;
      Vector3 left[2], right[2];
      SplineSurfaceData::evaluate(Param2(u, v - eps), h, nullptr, left, nullptr);
      SplineSurfaceData::evaluate(Param2(u, v + eps), h, nullptr, right, nullptr);
      EXPECT_LT(gap(left[0], right[0]), 1e-5);
      EXPECT_LT(gap(left[1], right[1]), 1e-5);
    }
  }
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfacePatches, BadNetsGiveNull) {
  const Net one_row({"wave", wave}, {0.0}, {0.0, 1.0});
  EXPECT_EQ(one_row.build(), nullptr);
  const Net one_column({"wave", wave}, {0.0, 1.0}, {0.5});
  EXPECT_EQ(one_column.build(), nullptr);
  // Rows that do not increase: the patch is refused (its status printed) and nothing is joined.
  const Net backwards({"wave", wave}, {0.0, 1.0, 1.0}, {0.0, 1.0});
  testing::internal::CaptureStdout();
  SplineSurfaceData *h = backwards.build();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(h, nullptr);
  EXPECT_NE(printed.find("patch (1, 0)"), std::string::npos) << printed;
}

struct OffsetCase {
  const char *name;
  SplineSurfaceData *(*make)();
  double distance;
};
const OffsetCase OFFSETS[] = {{"saddle outwards", saddle_holder, 0.3},
                              {"saddle inwards", saddle_holder, -0.2},
                              {"sphere", [] { return sphere_holder(1.5); }, 0.5},
                              {"cylinder", [] {
                                 const double c[3] = {0, 0, 0}, ex[3] = {2, 0, 0}, ey[3] = {0, 2, 0};
                                 const double lift[3] = {0, 0, 0}, top[3] = {0, 0, 3};
                                 int status = 0;
                                 SplCurve *circle = spl_ellipse_arc(c, ex, ey, 0.0, 2 * M_PI, 3, &status);
                                 SplCurve *line = spl_curve_make_line(lift, top, 3);
                                 SplSurface *s = spl_surf_make_translational(circle, line);
                                 spl_curve_destroy(&circle);
                                 spl_curve_destroy(&line);
                                 return SplineSurfaceData::make(s, CLOSURE_PERIODIC, CLOSURE_OPEN);
                               }, 0.25}};

TEST(SplineSurfacePatches, DerivedSurfaceIsTheOffsetWithinTolerance) {
  const double tolerance = 1e-6;
  for (const OffsetCase &c : OFFSETS) {
    SCOPED_TRACE(c.name);
    SplineSurfaceData *base = c.make();
    SplineSurfaceData *h = SplineSurfaceData::derived(base, c.distance, tolerance);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->closure_u, base->closure_u);
    EXPECT_EQ(h->closure_v, base->closure_v);
    Interval ru, rv, bu, bv;
    ranges(h, ru, rv);
    ranges(base, bu, bv);
    EXPECT_NEAR(ru.low, bu.low, 1e-12);
    EXPECT_NEAR(ru.high, bu.high, 1e-12);
    EXPECT_NEAR(rv.low, bv.low, 1e-12);
    EXPECT_NEAR(rv.high, bv.high, 1e-12);
    // The defining relation on a grid that avoids the fitting sites.
    for (int i = 0; i <= 12; ++i)
      for (int j = 0; j <= 12; ++j) {
        const double u = bu.low + bu.length() * (i + 0.37) / 13.0;
        const double v = bv.low + bv.length() * (j + 0.61) / 13.0;
        Point3 p;
        Vector3 d1[2];
        SplineSurfaceData::evaluate(Param2(u, v), base, &p, d1, nullptr);
        Vector3 cross;
        UnitVector3 n;
        vec3_normalise(n, vec3_cross(cross, d1[0], d1[1]));
        const Point3 expected(p.x + c.distance * n.x, p.y + c.distance * n.y,
                              p.z + c.distance * n.z);
        EXPECT_LT(distance(at(h, u, v), expected), tolerance) << u << " " << v;
      }
    SplineSurfaceData::destroy(&h);
    SplineSurfaceData::destroy(&base);
  }
  EXPECT_EQ(SplineSurfaceData::derived(nullptr, 1.0, tolerance), nullptr);
}

}  // namespace
