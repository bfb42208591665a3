// Parameter-plane images of spline curves on spline surfaces: exact lines on the line forms, the
// seam copies on closed surfaces, the closure, and the dense sampling of many-span curves.

#include "spline/curves/param_curve_of_spline_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"
#include "tests/support/plane_curve_distance.h"
#include "tests/support/point_distance.h"

namespace {

struct Owned {
  SplineCurveData *curve = nullptr;
  SplineSurfaceData *surface = nullptr;
  ParamCurveData *image = nullptr;
  ~Owned() {
    ParamCurveData::destroy(&image);
    SplineSurfaceData::destroy(&surface);
    spl_host_curve_holder_destroy(&curve);
  }
};

Param2 image_at(const ParamCurveData *image, double t) {
  Param2 p;
  return ParamCurveData::point_at(p, t, image);
}

// The largest distance from the curve of S(image(t)) over dense samples of [a, b]: the foot
// searched from t.
double largest_stray(Owned &o, double a, double b) {
  double worst = 0.0;
  for (int k = 0; k <= 2000; ++k) {
    const double t = a + (b - a) * k / 2000;
    Param2 uv = image_at(o.image, t);
    SplineSurfaceData::wrap_params(uv, uv, o.surface);
    Point3 s, foot;
    SplineSurfaceData::point_at(s, uv, o.surface);
    double foot_t = 0.0;
    SplineCurveData::closest_point(&s, o.curve, &foot, nullptr, &t, &foot_t);
    worst = std::fmax(worst, distance(s, foot));
  }
  return worst;
}

SplineCurveData *line_curve(const Point3 &p, const Point3 &q, double a, double b) {
  const double x[3] = {p.x, p.y, p.z};
  const double y[3] = {q.x, q.y, q.z};
  SplCurve *c = spl_curve_make_line_knots(a, b, x, y, 3);
  c->form = SPL_FORM_LINE;
  return SplineCurveData::make(c, CLOSURE_OPEN);
}

// The unit circle's arc at height z from angle a0 to a1, turning the other way with clockwise.
SplineCurveData *arc_curve(double z, double a0, double a1, bool clockwise = false) {
  const double c[3] = {0, 0, z};
  const double u[3] = {1, 0, 0};
  const double v[3] = {0, clockwise ? -1.0 : 1.0, 0};
  int status = 0;
  SplCurve *curve = spl_ellipse_arc(c, u, v, a0, a1, 3, &status);
  const bool full = std::fabs(a1 - a0 - 2.0 * M_PI) < 1e-12;
  return SplineCurveData::make(curve, full ? CLOSURE_PERIODIC : CLOSURE_OPEN);
}

// The cylinder of radius 1 about the z axis from z = 0 to 2: u around (closed), v along.
SplineSurfaceData *cylinder(int form) {
  const double p[3] = {1, 0, 0};
  const double q[3] = {1, 0, 2};
  SplCurve *profile = spl_curve_make_line(p, q, 3);
  const double axis_point[3] = {0, 0, 0};
  const double axis[3] = {0, 0, 1};
  int status = 0;
  SplSurface *s =
      spl_surf_make_revolved(profile, axis_point, axis, 0.0, 2.0 * M_PI, 1, 0.0, &status);
  spl_curve_destroy(&profile);
  s->form = form;
  s->closure_u = SPL_PERIODIC;
  return SplineSurfaceData::make(s, CLOSURE_PERIODIC, CLOSURE_OPEN);
}

Interval u_range_of(const SplineSurfaceData *s) {
  Interval r;
  return SplineSurfaceData::u_range(r, s);
}

}  // namespace

// A straight line on a form-1 (bilinear) surface: the exact line between its ends' parameters,
// over the curve's own range.
TEST(ParamCurveOfSplineCurve, LineOnAForm1SurfaceIsExact) {
  // S(u, v) = (2u, v + 0.5 u v, u v): a twisted bilinear patch; the line runs along u at v = 0.5.
  const double points[12] = {0, 0, 0, 0, 1, 0, 2, 0, 0, 2, 1.5, 1};
  const double knots[2] = {0.0, 1.0};
  Owned o;
  o.surface = SplineSurfaceData::make(
      spl_surf_from_arrays(3, 1, 1, 1, 1, 1, 1, 1, 0, 0, points, knots, knots), CLOSURE_OPEN,
      CLOSURE_OPEN);
  o.curve = line_curve(Point3(0.4, 0.55, 0.1), Point3(1.6, 0.7, 0.4), 1.0, 3.0);
  o.image = param_curve_of_spline_curve(o.curve, 1.0, 3.0, o.surface, 0, 0);
  ASSERT_NE(o.image, nullptr);
  Interval r;
  ParamCurveData::param_range(r, o.image);
  EXPECT_NEAR(r.low, 1.0, 1e-14);
  EXPECT_NEAR(r.high, 3.0, 1e-14);
  EXPECT_EQ(o.image->curve->degree, 1);
  EXPECT_EQ(o.image->curve->span_count, 1);
  EXPECT_EQ(o.image->closure, CLOSURE_OPEN);
  const Param2 start = image_at(o.image, 1.0), end = image_at(o.image, 3.0);
  EXPECT_NEAR(start.u, 0.2, 1e-9);
  EXPECT_NEAR(start.v, 0.5, 1e-9);
  EXPECT_NEAR(end.u, 0.8, 1e-9);
  EXPECT_NEAR(end.v, 0.5, 1e-9);
  EXPECT_LT(largest_stray(o, 1.0, 3.0), 1e-9);
}

// A generator that starts on the seam of a form-2 or form-3 cylinder keeps that seam parameter
// all along, whichever copy its far end inverts to.
TEST(ParamCurveOfSplineCurve, GeneratorOnTheSeamKeepsU) {
  for (int form : {2, 3}) {
    SCOPED_TRACE(form);
    Owned o;
    o.surface = cylinder(form);
    o.curve = line_curve(Point3(1, 0, 0.2), Point3(1, 0, 1.8), 0.0, 1.0);
    o.image = param_curve_of_spline_curve(o.curve, 0.0, 1.0, o.surface, 0, 0);
    ASSERT_NE(o.image, nullptr);
    const Interval u = u_range_of(o.surface);
    const double u0 = image_at(o.image, 0.0).u;
    EXPECT_TRUE(std::fabs(u0 - u.low) < 1e-8 || std::fabs(u0 - u.high) < 1e-8) << u0;
    for (int k = 0; k <= 10; ++k) EXPECT_EQ(image_at(o.image, k / 10.0).u, u0);
    EXPECT_LT(largest_stray(o, 0.0, 1.0), 1e-8);
  }
}

// Arcs around the cylinder, sampled: one across the seam continues past it; one starting on
// the seam takes the copy it runs toward, either way round; an open curve gives an open image
// and the full periodic circle a periodic one.
TEST(ParamCurveOfSplineCurve, SamplesContinueAcrossTheSeam) {
  struct Case {
    const char *name;
    double a0, a1;
    bool clockwise;
    int closure;
  } cases[] = {
      {"across the seam", -0.5, 0.5, false, CLOSURE_OPEN},
      {"from the seam forward", 0.0, 1.0, false, CLOSURE_OPEN},
      {"from the seam backward", 0.0, 1.0, true, CLOSURE_OPEN},
      {"full circle", 0.0, 2.0 * M_PI, false, CLOSURE_PERIODIC},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Owned o;
    o.surface = cylinder(0);
    o.curve = arc_curve(1.0, k.a0, k.a1, k.clockwise);
    Interval r;
    SplineCurveData::param_range(r, o.curve);
    o.image = param_curve_of_spline_curve(o.curve, r.low, r.high, o.surface, 0, 0);
    ASSERT_NE(o.image, nullptr);
    EXPECT_EQ(o.image->closure, k.closure);
    const Interval u = u_range_of(o.surface);
    const double period = u.high - u.low;
    // No jump: neighbouring image points stay close in u.
    double previous = image_at(o.image, r.low).u;
    for (int i = 1; i <= 400; ++i) {
      const double now = image_at(o.image, r.low + (r.high - r.low) * i / 400).u;
      EXPECT_LT(std::fabs(now - previous), 0.05 * period) << i;
      previous = now;
    }
    // Continued past the seam: the image sweeps less than half a period, or the whole one.
    const double swept = std::fabs(image_at(o.image, r.high).u - image_at(o.image, r.low).u);
    if (k.closure == CLOSURE_PERIODIC)
      EXPECT_NEAR(swept, period, 1e-9);
    else
      EXPECT_LT(swept, 0.5 * period);
    if (k.a0 == 0.0) {
      const double u0 = image_at(o.image, r.low).u;
      EXPECT_TRUE(std::fabs(u0 - u.low) < 1e-8 || std::fabs(u0 - u.high) < 1e-8) << u0;
    }
    EXPECT_LT(largest_stray(o, r.low, r.high), g_fit_tolerance);
  }
}

namespace {

constexpr int MANY_SPANS = 30;
// z = f(u) + C4 v, with f(u) = c0 + c1 u + c2 u^2 + c3 u^3.
constexpr double HEIGHT[7] = {0.1, 0.3, -0.6, 0.8, 0.45, 0.0, 0.0};

// The control value of the cubic c0 + c1 s + c2 s^2 + c3 s^3 at knots a, b, c (its blossom).
double blossom(const double c[4], double a, double b, double d) {
  return c[0] + c[1] * (a + b + d) / 3.0 + c[2] * (a * b + b * d + d * a) / 3.0 + c[3] * a * b * d;
}

// The 2-D cubic (s, w(s)) of 30 uniform spans over [0, 1], mapped onto the height field: the
// 3-D curve (s, w(s), f(s) + C4 w(s)) is itself a 30-span cubic, lying on the surface exactly,
// and (x, y) of its points is their true image.
SplineCurveData *many_span_curve() {
  std::vector<double> knots = {0, 0, 0, 0};
  for (int i = 1; i < MANY_SPANS; ++i) knots.push_back(double(i) / MANY_SPANS);
  for (int i = 0; i < 4; ++i) knots.push_back(1.0);
  const double identity[4] = {0, 1, 0, 0};
  std::vector<double> packed;
  for (int i = 0; i < MANY_SPANS + 3; ++i) {
    const double wi = 0.5 + 0.2 * std::sin(0.5 * i) + 0.05 * std::cos(1.3 * i);
    const double a = knots[i + 1], b = knots[i + 2], d = knots[i + 3];
    packed.push_back(blossom(identity, a, b, d));
    packed.push_back(wi);
    packed.push_back(blossom(HEIGHT, a, b, d) + HEIGHT[4] * wi);
  }
  std::vector<double> boundaries;
  for (int i = 0; i <= MANY_SPANS; ++i) boundaries.push_back(double(i) / MANY_SPANS);
  SplCurve *c =
      spl_curve_from_arrays(3, 0, 3, MANY_SPANS, 1, 0, packed.data(), boundaries.data());
  return SplineCurveData::make(c, CLOSURE_OPEN);
}

}  // namespace

// Ten samples miss the turns of a 30-span curve; the denser sampling keeps the image within the
// fit tolerance of the curve, and of the true image (s, w(s)).
TEST(ParamCurveOfSplineCurve, ManySpanCurveIsSampledDensely) {
  Owned o;
  o.surface = SplineSurfaceData::from_param_lists(Interval(0, 1), Interval(0, 1), HEIGHT);
  ASSERT_NE(o.surface, nullptr);
  o.curve = many_span_curve();
  o.image = param_curve_of_spline_curve(o.curve, 0.0, 1.0, o.surface, 0, 0);
  ASSERT_NE(o.image, nullptr);
  EXPECT_GT(o.image->curve->span_count, 9);
  EXPECT_EQ(o.image->closure, CLOSURE_OPEN);
  EXPECT_LT(largest_stray(o, 0.0, 1.0), g_fit_tolerance);
  // The true image is the graph v = w(u), w(u) being the y of C at the parameter u: the image
  // keeps to it within the fit tolerance (the height above the graph, shrunk by the graph's
  // slope, is the distance). At the same parameter it may run a little ahead or behind: the
  // pieces follow the samples' directions, not their speeds.
  for (int k = 0; k <= 1000; ++k) {
    const double t = k / 1000.0;
    const Param2 uv = image_at(o.image, t);
    Point3 on_graph, at_t;
    Vector3 slope;
    SplineCurveData::point_at(on_graph, uv.u, o.curve);
    SplineCurveData::derivative_at(slope, uv.u, o.curve);
    SplineCurveData::point_at(at_t, t, o.curve);
    EXPECT_LT(std::fabs(uv.v - on_graph.y) / std::hypot(1.0, slope.y / slope.x), g_fit_tolerance)
        << t;
    EXPECT_LT(std::hypot(uv.u - at_t.x, uv.v - at_t.y), 1e-4) << t;
  }
}

// As curves, whatever their parameterisations, the image and the true image (s, w(s)) lie within
// the fit tolerance of each other both ways, at each tolerance the image is fitted to.
TEST(ParamCurveOfSplineCurve, ManySpanImageKeepsToTheTrueImageBothWays) {
  // Restored however the test ends, so the tests after it fit at the usual tolerance.
  struct FitToleranceRestorer {
    double saved = g_fit_tolerance;
    ~FitToleranceRestorer() { g_fit_tolerance = saved; }
  } restorer;
  for (double tolerance : {1e-2, 1e-3, 1e-4, 1e-6}) {
    SCOPED_TRACE(tolerance);
    g_fit_tolerance = tolerance;
    Owned o;
    o.surface = SplineSurfaceData::from_param_lists(Interval(0, 1), Interval(0, 1), HEIGHT);
    ASSERT_NE(o.surface, nullptr);
    o.curve = many_span_curve();
    o.image = param_curve_of_spline_curve(o.curve, 0.0, 1.0, o.surface, 0, 0);
    ASSERT_NE(o.image, nullptr);
    const plane_curve::Curve image{0.0, 1.0, [&](double t, Param2 &p, ParamVec2 &d) {
                                     ParamCurveData::point_at(p, t, o.image);
                                     ParamCurveData::derivative_at(d, t, o.image);
                                   }};
    const plane_curve::Curve truth{0.0, 1.0, [&](double t, Param2 &p, ParamVec2 &d) {
                                     Point3 c;
                                     Vector3 dc;
                                     SplineCurveData::point_at(c, t, o.curve);
                                     SplineCurveData::derivative_at(dc, t, o.curve);
                                     p = Param2(c.x, c.y);
                                     d = ParamVec2(dc.x, dc.y);
                                   }};
    const double distance = plane_curve::two_way_distance(image, truth, 10000);
    EXPECT_LT(distance, tolerance);
    EXPECT_LT(largest_stray(o, 0.0, 1.0), tolerance);
  }
}

// A tolerance that even the densest sampling cannot meet gives no image, never one that misses
// it: the half-edge is then left without a parameter curve rather than with a wrong one.
TEST(ParamCurveOfSplineCurve, UnreachableToleranceGivesNoImage) {
  struct FitToleranceRestorer {
    double saved = g_fit_tolerance;
    ~FitToleranceRestorer() { g_fit_tolerance = saved; }
  } restorer;
  // The densest sampling's image lies some 4e-7 from the curve.
  for (double tolerance : {1e-7, 1e-10}) {
    SCOPED_TRACE(tolerance);
    g_fit_tolerance = tolerance;
    Owned o;
    o.surface = SplineSurfaceData::from_param_lists(Interval(0, 1), Interval(0, 1), HEIGHT);
    ASSERT_NE(o.surface, nullptr);
    o.curve = many_span_curve();
    o.image = param_curve_of_spline_curve(o.curve, 0.0, 1.0, o.surface, 0, 0);
    EXPECT_EQ(o.image, nullptr) << "an image straying " << largest_stray(o, 0.0, 1.0);
  }
}
