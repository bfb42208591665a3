#pragma once
// Small spline curve holders built in code for the spline geometry tests, and a model stream
// round trip in each encoding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "model/files/binary_model_stream.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/files/tagged_model_stream.h"
#include "model/files/text_model_stream.h"
#include "runtime/values/interval.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"
#include "tests/support/point_distance.h"
#include "tests/support/raised_code.h"

namespace splgeom {

// The curve's point at t.
inline Point3 at(const SplineCurveData *h, double t) {
  Point3 p;
  return SplineCurveData::point_at(p, t, h);
}

// Distance from p to the curve by dense sampling and a local refinement of the best sample.
inline double distance_to_curve(const SplineCurveData *h, const Point3 &p) {
  constexpr int SAMPLES = 2000;
  constexpr int REFINEMENTS = 60;
  Interval r;
  SplineCurveData::param_range(r, h);
  auto gap = [&](double t) {
    Point3 q;
    return distance(SplineCurveData::point_at(q, t, h), p);
  };
  double best_t = r.low;
  double best = 1e300;
  for (int i = 0; i <= SAMPLES; ++i) {
    const double t = r.low + (r.high - r.low) * i / SAMPLES;
    const double d = gap(t);
    if (d < best) {
      best = d;
      best_t = t;
    }
  }
  double step = (r.high - r.low) / SAMPLES;
  for (int k = 0; k < REFINEMENTS; ++k, step *= 0.5)
    for (double t : {best_t - step, best_t + step}) {
      if (t < r.low || t > r.high) continue;
      const double d = gap(t);
      if (d < best) {
        best = d;
        best_t = t;
      }
    }
  return best;
}

// The straight segment from p to q over [0, 1].
inline SplineCurveData *line_holder(const Point3 &p, const Point3 &q) {
  const double a[3] = {p.x, p.y, p.z};
  const double b[3] = {q.x, q.y, q.z};
  return SplineCurveData::make(spl_curve_make_line_knots(0.0, 1.0, a, b, 3), CLOSURE_OPEN);
}

// Destroys the holder it was given (null allowed) when the test leaves its scope.
struct Owned {
  SplineCurveData *h;
  explicit Owned(SplineCurveData *holder) : h(holder) {}
  ~Owned() { spl_host_curve_holder_destroy(&h); }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
};

// A clamped cubic over [0, 3] through a twisted polygon of 6 control points.
inline SplineCurveData *cubic_holder(int rational = 0) {
  const double plain[6][3] = {{0, 0, 0}, {1, 2, 0}, {2, 2, 1}, {3, 0, 1}, {4, -1, 2}, {5, 1, 2}};
  const double weights[6] = {1.0, 0.7, 1.6, 0.9, 1.2, 1.0};
  std::vector<double> packed;
  for (int i = 0; i < 6; ++i) {
    const double w = rational != 0 ? weights[i] : 1.0;
    // Homogeneous storage multiplies the weight into the coordinates.
    const double scale = rational < 0 ? w : 1.0;
    for (int k = 0; k < 3; ++k) packed.push_back(plain[i][k] * scale);
    if (rational != 0) packed.push_back(w);
  }
  const double boundaries[4] = {0.0, 1.0, 2.0, 3.0};
  SplCurve *c = spl_curve_from_arrays(3, 0, 3, 3, 1, rational, packed.data(), boundaries);
  return SplineCurveData::make(c, CLOSURE_OPEN);
}

// The full circle of radius r about the z axis, periodic, starting at (r, 0, 0).
inline SplineCurveData *circle_holder(double r = 2.0) {
  const double c[3] = {0, 0, 0};
  const double u[3] = {r, 0, 0};
  const double v[3] = {0, r, 0};
  int status = 0;
  SplCurve *curve = spl_ellipse_arc(c, u, v, 0.0, 2.0 * M_PI, 3, &status);
  return SplineCurveData::make(curve, CLOSURE_PERIODIC);
}

// Holders of every storage kind: polynomial, rational with separate and with homogeneous
// weights, and the periodic circle of radius 2.
struct HolderKind {
  const char *name;
  SplineCurveData *(*make)();
};
inline const HolderKind HOLDER_KINDS[] = {
    {"cubic", [] { return cubic_holder(0); }},
    {"rational", [] { return cubic_holder(1); }},
    {"homogeneous", [] { return cubic_holder(-1); }},
    {"circle", [] { return circle_holder(); }},
};

// Same geometry: points sampled over a's range agree (so a rational -1 curve may come back as
// rational 1).
inline void expect_same_points(const SplineCurveData *a, const SplineCurveData *b) {
  Interval r;
  SplineCurveData::param_range(r, a);
  for (int i = 0; i <= 16; ++i) {
    const double t = r.low + (r.high - r.low) * i / 16;
    EXPECT_LT(distance(at(a, t), at(b, t)), 1e-12) << t;
  }
}

// A 2-D quadratic over [0, 2] whose last control point is its first plus D = (1, 0): one period
// of a curve running across a parameter plane periodic in u.
inline ParamCurveData *periodic_param_holder() {
  const double packed[8] = {0.2, 0.5, 0.5, 0.8, 0.9, 0.2, 1.2, 0.5};
  const double boundaries[3] = {0.0, 1.0, 2.0};
  SplCurve *c = spl_curve_from_arrays(2, 0, 2, 2, 1, 0, packed, boundaries);
  return ParamCurveData::make(c, CLOSURE_PERIODIC);
}

inline ParamCurveData *param_cubic_holder() {
  const double packed[10] = {0, 0, 1, 2, 2, 2, 3, 0, 4, 1};
  const double boundaries[3] = {0.0, 0.5, 2.0};
  SplCurve *c = spl_curve_from_arrays(2, 0, 3, 2, 1, 0, packed, boundaries);
  return ParamCurveData::make(c, CLOSURE_OPEN);
}

enum class Encoding { TEXT, BINARY, TAGGED };

inline std::unique_ptr<ModelStream> stream_over(Encoding e, FILE *file) {
  switch (e) {
    case Encoding::TEXT:
      return std::make_unique<TextModelStream>(file);
    case Encoding::BINARY:
      return std::make_unique<BinaryModelStream>(file);
    default:
      return std::make_unique<TaggedFileStream>(file);
  }
}

// Writes with write() at the version, reads back with read() in the same encoding.
template <typename T>
T *round_trip(Encoding e, int version, const std::function<void()> &write,
              const std::function<T *()> &read) {
  const int saved_save = g_save_version;
  const int saved_restore = g_restore_version;
  FILE *file = std::tmpfile();
  T *result = nullptr;
  try {
    g_save_version = version;
    {
      std::unique_ptr<ModelStream> out = stream_over(e, file);
      ms_set_current(out.get());
      write();
    }
    std::rewind(file);
    g_restore_version = version;
    {
      std::unique_ptr<ModelStream> in = stream_over(e, file);
      ms_set_current(in.get());
      result = read();
    }
  } catch (...) {
    g_save_version = saved_save;
    g_restore_version = saved_restore;
    std::fclose(file);
    throw;
  }
  g_save_version = saved_save;
  g_restore_version = saved_restore;
  std::fclose(file);
  return result;
}

}  // namespace splgeom
