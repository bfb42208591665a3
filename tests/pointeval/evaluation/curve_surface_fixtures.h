#pragma once
// Spline curves and height patches of the curve-surface tests, built in code, and the pair of
// definitions and adaptors an intersector runs on.

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "pointeval/evaluation/curve_point.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

namespace csi_fixture {

// The clamped uniform knot vector of the degree over [0, 1] with the given spans.
inline std::vector<double> clamped_knots(int degree, int spans) {
  std::vector<double> knots;
  for (int i = 0; i < degree; ++i) knots.push_back(0.0);
  for (int i = 0; i <= spans; ++i) knots.push_back(static_cast<double>(i) / spans);
  for (int i = 0; i < degree; ++i) knots.push_back(1.0);
  return knots;
}

// The Greville abscissae of those knots: control points placed at them make the spline's
// parameter the coordinate, exactly.
inline std::vector<double> greville(int degree, int spans) {
  const std::vector<double> knots = clamped_knots(degree, spans);
  std::vector<double> g;
  for (int i = 0; i < spans + degree; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= degree; ++k) sum += knots[i + k];
    g.push_back(sum / degree);
  }
  return g;
}

// A clamped cubic over [0, 1] on the control points (weights when given).
inline SplineCurveData *cubic_curve(const std::vector<Point3> &points,
                                    const std::vector<double> *weights = nullptr) {
  const int spans = static_cast<int>(points.size()) - 3;
  const std::vector<double> knots = clamped_knots(3, spans);
  return SplineCurveData::from_arrays(3, weights != nullptr ? 1 : 0, 0, 0,
                                      static_cast<int>(points.size()), points.data(),
                                      weights != nullptr ? weights->data() : nullptr, 0.0,
                                      static_cast<int>(knots.size()), knots.data(),
                                      g_direction_tolerance, nullptr);
}

// The segment from a to b as a cubic of the given spans, C(t) = a + t (b - a).
inline SplineCurveData *spline_line(const Point3 &a, const Point3 &b, int spans = 1) {
  std::vector<Point3> points;
  for (const double g : greville(3, spans))
    points.emplace_back(a.x + g * (b.x - a.x), a.y + g * (b.y - a.y), a.z + g * (b.z - a.z));
  return cubic_curve(points);
}

// A bicubic over [0, 1]^2 whose control point (i, j) is (g_i, g_j, height(i, j)) at the
// Greville abscissae: S(u, v) = (u, v, h(u, v)) for a polynomial net height. weight(i, j) makes
// it rational when given.
inline SplineSurfaceData *height_patch(int spans_u, int spans_v,
                                       const std::function<double(int, int)> &height,
                                       const std::function<double(int, int)> *weight = nullptr) {
  const std::vector<double> gu = greville(3, spans_u);
  const std::vector<double> gv = greville(3, spans_v);
  const int cu = static_cast<int>(gu.size());
  const int cv = static_cast<int>(gv.size());
  std::vector<Point3> points;
  std::vector<double> weights;
  for (int i = 0; i < cu; ++i)
    for (int j = 0; j < cv; ++j) {
      points.emplace_back(gu[i], gv[j], height(i, j));
      weights.push_back(weight != nullptr ? (*weight)(i, j) : 1.0);
    }
  const std::vector<double> ku = clamped_knots(3, spans_u);
  const std::vector<double> kv = clamped_knots(3, spans_v);
  const int rational = weight != nullptr ? 1 : 0;
  return SplineSurfaceData::from_arrays(3, rational, 0, nullptr, cu, 3, rational, 0, nullptr, cv,
                                        points.data(), rational != 0 ? weights.data() : nullptr,
                                        0.0, static_cast<int>(ku.size()), ku.data(),
                                        static_cast<int>(kv.size()), kv.data(),
                                        g_direction_tolerance);
}

// The plane z = 0 as a bicubic of the given spans: S(u, v) = (u, v, 0).
inline SplineSurfaceData *plane_patch(int spans_u = 1, int spans_v = 1) {
  return height_patch(spans_u, spans_v, [](int, int) { return 0.0; });
}

// The paraboloid cap z = top - a ((x - 1/2)^2 + (y - 1/2)^2) over [0, 1]^2 as one bicubic
// span: the Bernstein coefficients of (x - 1/2)^2 in degree 3 are 1/4, -1/12, -1/12, 1/4.
inline SplineSurfaceData *paraboloid_cap(double top, double a) {
  static constexpr double square[4] = {0.25, -1.0 / 12.0, -1.0 / 12.0, 0.25};
  return height_patch(1, 1, [=](int i, int j) { return top - a * (square[i] + square[j]); });
}

// A curve definition and its adaptor over the whole range; a surface definition and the
// adaptor make_surface_adaptor chooses.
struct CurveSurfacePair {
  CurveSurfacePair(SplineCurveData *curve_data, SplineSurfaceData *surface_data)
      : curve(curve_data, 0.0, nullptr, nullptr, nullptr, nullptr),
        surface(surface_data),
        curve_adaptor(&curve, range_of(curve_data).low, range_of(curve_data).high),
        surface_adaptor(make_surface_adaptor(&surface, nullptr)) {}

  static Interval range_of(const SplineCurveData *data) {
    Interval r;
    return SplineCurveData::param_range(r, data);
  }

  SplineCurveDef curve;
  SplineSurfaceDef surface;
  CurveAdaptor curve_adaptor;
  std::unique_ptr<SurfaceAdaptor> surface_adaptor;
};

}  // namespace csi_fixture
