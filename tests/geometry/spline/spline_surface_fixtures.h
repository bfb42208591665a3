#pragma once
// Spline surface handles of the spline surface definition tests, built in code, and a test kind
// whose exact surface lies off its spline, so that the base's refinement on the exact surface is
// exercised.

#include <cmath>
#include <memory>

#include "geometry/spline/exact_spline_surface_impl.h"
#include "geometry/spline/spline_surface_def.h"
#include "model/files/text_writer.h"
#include "tests/geometry/surfaces/surface_test_support.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

namespace spline_surface_fixture {

// The bicubic saddle over [0, 1] x [0, 2].
inline SplineSurfaceDef saddle() { return SplineSurfaceDef(splgeom::saddle_holder()); }

// The sphere of radius 1.5 about the origin, u from the north pole (u = 0) to the south pole,
// v round the z axis (periodic); its normal points outwards. With poles flagged, both ends of u
// are marked degenerate.
inline SplineSurfaceDef sphere(bool poles_flagged = false) {
  SplineSurfaceData *h = splgeom::sphere_holder();
  if (poles_flagged) h->surface->boundary_flags_u = SPLINE_BOUNDARY_START | SPLINE_BOUNDARY_END;
  return SplineSurfaceDef(h);
}
constexpr double SPHERE_RADIUS = 1.5;

// A kind whose exact surface is its spline moved along z by bump * sin(3u) cos(2v), with that
// bump as fit tolerance; derivative_scale scales the derivatives it reports (1: the true ones),
// so that a test can make the foot iteration overshoot.
class BumpedSplineSurfaceImpl final : public SplineSurfaceImpl {
 public:
  BumpedSplineSurfaceImpl(SplineSurfaceData *spline_, double bump_, double derivative_scale_ = 1.0,
                          const char *name_ = "DefBumpedSplineSurface")
      : SplineSurfaceImpl(spline_, std::fabs(bump_)),
        bump(bump_),
        derivative_scale(derivative_scale_),
        name(name_) {}

  const char *class_name() const override { return name; }
  void save() const override { save_fields(); }
  BumpedSplineSurfaceImpl *clone() const override {
    return new BumpedSplineSurfaceImpl(SplineSurfaceData::copy(spline), bump, derivative_scale,
                                       name);
  }
  int split_u(double, SplineSurfaceImplPair *pair) override {
    *pair = SplineSurfaceImplPair{nullptr, this};
    return 0;
  }
  int split_v(double, SplineSurfaceImplPair *pair) override {
    *pair = SplineSurfaceImplPair{nullptr, this};
    return 0;
  }
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override {
    project_point(p, nullptr, nullptr, nullptr, guess, out);
    return out;
  }
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override {
    Point3 q;
    Vector3 s1[2], s2[3];
    SplineSurfaceData::evaluate(*uv, spline, &q, s1, s2);
    const double su = std::sin(3 * uv->u), cu = std::cos(3 * uv->u);
    const double sv = std::sin(2 * uv->v), cv = std::cos(2 * uv->v);
    q.z += bump * su * cv;
    s1[0].z += bump * 3 * cu * cv;
    s1[1].z -= bump * 2 * su * sv;
    s2[0].z -= bump * 9 * su * cv;
    s2[1].z -= bump * 6 * cu * sv;
    s2[2].z -= bump * 4 * su * cv;
    if (point != nullptr) *point = q;
    for (int i = 0; d1 != nullptr && i < 2; ++i) vec3_scale(d1[i], derivative_scale, s1[i]);
    for (int i = 0; d2 != nullptr && i < 3; ++i) vec3_scale(d2[i], derivative_scale, s2[i]);
  }
  TextWriter *journal_write(TextWriter *writer) const override {
    text_write_string(writer, name);
    return writer;
  }

  double bump;
  double derivative_scale;
  const char *name;
};

inline SplineSurfaceDef bumped_saddle(double bump, double derivative_scale = 1.0) {
  return SplineSurfaceDef(
      new BumpedSplineSurfaceImpl(splgeom::saddle_holder(), bump, derivative_scale));
}

// The tangential part of D = p - foot at uv: max(|D . Su| / |Su|, |D . Sv| / |Sv|).
inline double tangential_miss(const SurfaceDef &s, const Point3 &p, const Param2 &uv) {
  Point3 q;
  Vector3 d1[2], d;
  s.evaluate(&uv, &q, d1, nullptr);
  point3_diff(d, p, q);
  return std::fmax(std::fabs(vec3_dot(d, d1[0])) / vec3_length(d1[0]),
                   std::fabs(vec3_dot(d, d1[1])) / vec3_length(d1[1]));
}

}  // namespace spline_surface_fixture
