// The parameter-plane image of a 30-span cubic lying on a bicubic patch: the kernel's sampled
// image beside OpenCASCADE's GeomProjLib::Curve2d, each checked against the true image first,
// and the two images against each other as curves. Each run reports its accuracy two ways, the
// same for both libraries: "error", how far the image lies from the true image as a curve (the
// two-way distance), and "param_gap", the largest distance of image(t) from the true image at the
// same t. The kernel's image is made of quadratic pieces between samples, whose parameter runs
// unevenly, so its param_gap is far above its error; the peer's image follows the curve's
// parameter.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/param_curve_of_spline_curve.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"
#include "tests/support/plane_curve_distance.h"

#if defined(KERNEL_BENCH_OCCT_PROJLIB) && __has_include(<GeomProjLib.hxx>)
#include <Geom2d_Curve.hxx>
#include <GeomProjLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int SPANS = 30;
constexpr int POLES = SPANS + 3;
constexpr int CHECKS = 1000;
// Samples of each image for the two-way distance between the images.
constexpr int CURVE_CHECKS = 10000;
// z = f(u) + C4 v over the unit square, x = u, y = v: f = c0 + c1 u + c2 u^2 + c3 u^3.
constexpr double F[4] = {0.1, 0.3, -0.6, 0.8};
constexpr double C4 = 0.45;

double blossom(const double c[4], double a, double b, double d) {
  return c[0] + c[1] * (a + b + d) / 3.0 + c[2] * (a * b + b * d + d * a) / 3.0 + c[3] * a * b * d;
}

struct Data {
  std::vector<double> surface_points;  // 4 x 4, v fastest
  std::vector<double> curve_points;    // POLES x 3
  std::vector<double> boundaries;      // SPANS + 1
};

// The bicubic Bezier patch of the height field, and the 30-span cubic (s, w(s), f(s) + C4 w(s))
// on it, whose true image is (s, w(s)).
const Data &data() {
  static const Data d = [] {
    Data out;
    const double identity[4] = {0, 1, 0, 0};
    const double bezier[6] = {0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        out.surface_points.push_back(i / 3.0);
        out.surface_points.push_back(j / 3.0);
        out.surface_points.push_back(blossom(F, bezier[i], bezier[i + 1], bezier[i + 2]) +
                                     C4 * j / 3.0);
      }
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < SPANS; ++i) knots.push_back(double(i) / SPANS);
    for (int i = 0; i < 4; ++i) knots.push_back(1.0);
    for (int i = 0; i < POLES; ++i) {
      const double w = 0.5 + 0.2 * std::sin(0.5 * i) + 0.05 * std::cos(1.3 * i);
      const double a = knots[i + 1], b = knots[i + 2], c = knots[i + 3];
      out.curve_points.push_back(blossom(identity, a, b, c));
      out.curve_points.push_back(w);
      out.curve_points.push_back(blossom(F, a, b, c) + C4 * w);
    }
    for (int i = 0; i <= SPANS; ++i) out.boundaries.push_back(double(i) / SPANS);
    return out;
  }();
  return d;
}

struct KernelInput {
  SplineCurveData *curve;
  SplineSurfaceData *surface;
  KernelInput() {
    const Data &d = data();
    const double unit[2] = {0.0, 1.0};
    surface = SplineSurfaceData::make(
        spl_surf_from_arrays(3, 0, 3, 3, 1, 1, 1, 1, 0, 0, d.surface_points.data(), unit, unit),
        CLOSURE_OPEN, CLOSURE_OPEN);
    curve = SplineCurveData::make(spl_curve_from_arrays(3, 0, 3, SPANS, 1, 0,
                                                        d.curve_points.data(),
                                                        d.boundaries.data()),
                                  CLOSURE_OPEN);
  }
  ~KernelInput() {
    SplineSurfaceData::destroy(&surface);
    spl_host_curve_holder_destroy(&curve);
  }
};

// The largest distance in (u, v) of image(t) from the true image (C(t).x, C(t).y).
template <class ImageAt>
double largest_gap(const SplineCurveData *curve, ImageAt image_at) {
  double worst = 0.0;
  for (int k = 0; k <= CHECKS; ++k) {
    const double t = double(k) / CHECKS;
    Point3 c;
    SplineCurveData::point_at(c, t, curve);
    const Param2 uv = image_at(t);
    worst = std::fmax(worst, std::hypot(uv.u - c.x, uv.v - c.y));
  }
  return worst;
}

// The true image (C(t).x, C(t).y) as a curve of the parameter plane.
plane_curve::Curve true_image(const SplineCurveData *curve) {
  return plane_curve::Curve{0.0, 1.0, [curve](double t, Param2 &p, ParamVec2 &dp) {
                              Point3 c;
                              Vector3 dc;
                              SplineCurveData::point_at(c, t, curve);
                              SplineCurveData::derivative_at(dc, t, curve);
                              p = Param2(c.x, c.y);
                              dp = ParamVec2(dc.x, dc.y);
                            }};
}

plane_curve::Curve kernel_image_curve(const ParamCurveData *image) {
  return plane_curve::Curve{0.0, 1.0, [image](double t, Param2 &p, ParamVec2 &dp) {
                              ParamCurveData::point_at(p, t, image);
                              ParamCurveData::derivative_at(dp, t, image);
                            }};
}

void BM_KernelParamCurve(benchmark::State &state) {
  KernelInput in;
  {
    ParamCurveData *image = param_curve_of_spline_curve(in.curve, 0.0, 1.0, in.surface, 0, 0);
    state.counters["param_gap"] = largest_gap(in.curve, [&](double t) {
      Param2 p;
      return ParamCurveData::point_at(p, t, image);
    });
    state.counters["error"] =
        plane_curve::two_way_distance(kernel_image_curve(image), true_image(in.curve), CURVE_CHECKS);
    ParamCurveData::destroy(&image);
  }
  for (auto _ : state) {
    ParamCurveData *image = param_curve_of_spline_curve(in.curve, 0.0, 1.0, in.surface, 0, 0);
    benchmark::DoNotOptimize(image);
    ParamCurveData::destroy(&image);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelParamCurve)->Name("spl/param_curve_30_span_cubic")->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_OCCT
void BM_OcctCurve2d(benchmark::State &state) {
  const Data &d = data();
  TColgp_Array2OfPnt net(1, 4, 1, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double *p = &d.surface_points[3 * (4 * i + j)];
      net.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
    }
  TColStd_Array1OfReal unit(1, 2);
  unit.SetValue(1, 0.0);
  unit.SetValue(2, 1.0);
  TColStd_Array1OfInteger ends(1, 2);
  ends.SetValue(1, 4);
  ends.SetValue(2, 4);
  Handle(Geom_BSplineSurface) surface = new Geom_BSplineSurface(net, unit, unit, ends, ends, 3, 3);
  TColgp_Array1OfPnt poles(1, POLES);
  for (int i = 0; i < POLES; ++i) {
    const double *p = &d.curve_points[3 * i];
    poles.SetValue(i + 1, gp_Pnt(p[0], p[1], p[2]));
  }
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int i = 0; i <= SPANS; ++i) {
    knots.SetValue(i + 1, d.boundaries[i]);
    mults.SetValue(i + 1, i == 0 || i == SPANS ? 4 : 1);
  }
  Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, mults, 3);
  // Checked before timing: the peer's image against the true one, at the kernel's accuracy.
  {
    KernelInput in;
    double tolerance = g_fit_tolerance;
    Handle(Geom2d_Curve) image = GeomProjLib::Curve2d(curve, 0.0, 1.0, surface, tolerance);
    const double gap = image.IsNull() ? 1e300 : largest_gap(in.curve, [&](double t) {
      const gp_Pnt2d p = image->Value(t);
      return Param2(p.X(), p.Y());
    });
    state.counters["param_gap"] = gap;
    state.counters["agree"] = gap <= g_fit_tolerance ? 1.0 : 0.0;
    // Both images as curves, whatever their parameterisations: the two-way distance.
    ParamCurveData *ours = param_curve_of_spline_curve(in.curve, 0.0, 1.0, in.surface, 0, 0);
    const plane_curve::Curve kernel_image = kernel_image_curve(ours);
    const plane_curve::Curve peer_image{0.0, 1.0, [&](double t, Param2 &p, ParamVec2 &dp) {
                                          gp_Pnt2d q;
                                          gp_Vec2d dq;
                                          image->D1(t, q, dq);
                                          p = Param2(q.X(), q.Y());
                                          dp = ParamVec2(dq.X(), dq.Y());
                                        }};
    state.counters["kernel_two_way"] =
        image.IsNull() ? 1e300
                       : plane_curve::two_way_distance(kernel_image, peer_image, CURVE_CHECKS);
    state.counters["error"] =
        image.IsNull() ? 1e300 : plane_curve::two_way_distance(peer_image, true_image(in.curve), CURVE_CHECKS);
    ParamCurveData::destroy(&ours);
  }
  for (auto _ : state) {
    double tolerance = g_fit_tolerance;
    Handle(Geom2d_Curve) image = GeomProjLib::Curve2d(curve, 0.0, 1.0, surface, tolerance);
    benchmark::DoNotOptimize(image);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OcctCurve2d)->Name("occt/param_curve_30_span_cubic")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
