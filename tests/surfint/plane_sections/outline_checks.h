#pragma once
// Checks shared by the outline tests: the owner of one call's records and plane, and the outline
// condition sampled along every record.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"
#include "runtime/values/vector_types.h"
#include "surfint/plane_sections/plane_section.h"

namespace outline_checks {

inline double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Owns the records and the plane of one call.
struct Outline {
  SurfaceIntersection *records = nullptr;
  PlaneDef *plane = nullptr;
  Outline() = default;
  Outline(const Outline &) = delete;
  ~Outline() {
    lib_free_surface_intersections(&records);
    delete plane;
  }
  int count() const {
    int n = 0;
    for (const SurfaceIntersection *r = records; r != nullptr; r = r->next) ++n;
    return n;
  }
};

// Samples along each record's curve (a line between its end points or over [-1, 1] of its
// parameter, a circle over its period, any other curve over its range): on the surface within
// on_surface, |N . unit(V)| at most perpendicular, within off_outline (or the curve's own fit
// tolerance, when larger) of the outline when that is given,
// and in the out-plane when one was given.
inline void expect_outline(const Outline &o, const SurfaceDef &surface, const SectionPlane &view,
                           double on_surface = 1e-9, double perpendicular = 1e-9, double off_outline = 0.0) {
  const auto outline_function = [&](const Param2 &uv) {
    Point3 at;
    surface.point_at_param(&at, &uv);
    UnitVector3 n;
    surface.normal_at_param(&n, &uv);
    Vector3 v;
    view.view_vector(v, at);
    return vec3_dot(n, v) / vec3_length(v);
  };
  for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
    ASSERT_NE(r->curve, nullptr);
    double low = -1.0, high = 1.0;
    if (r->curve->kind() == CURVE_ELLIPSE) {
      low = 0.0;
      high = 2.0 * M_PI;
    } else if (r->curve->kind() != CURVE_LINE) {
      Interval range;
      r->curve->param_range(&range, nullptr);
      low = range.low;
      high = range.high;
    }
    if (r->start != nullptr) low = r->start_param;
    if (r->end != nullptr) high = r->end_param;
    for (int k = 0; k <= 16; ++k) {
      SCOPED_TRACE(k);
      Point3 x;
      r->curve->point_at(&x, low + (high - low) * k / 16.0, 0, 0);
      Point3 foot;
      Param2 uv;
      surface.project_point(&x, &foot, nullptr, nullptr, nullptr, &uv);
      EXPECT_LE(distance(x, foot), on_surface);
      if (off_outline > 0.0) {
        // Gradient steps of the outline function along the surface (first fundamental form,
        // differences in the parameters) from the foot down to a zero of it: the distance to
        // that zero bounds the distance to the outline, also beside a self-crossing.
        const double h = 1e-6;
        Param2 at = uv;
        for (int step = 0; step < 8; ++step) {
          Vector3 d[2];
          surface.evaluate(&at, nullptr, d, nullptr);
          const double E = vec3_dot(d[0], d[0]), F = vec3_dot(d[0], d[1]), G = vec3_dot(d[1], d[1]);
          const double f = outline_function(at);
          const double fu = (outline_function(Param2(at.u + h, at.v)) - outline_function(Param2(at.u - h, at.v))) / (2 * h);
          const double fv = (outline_function(Param2(at.u, at.v + h)) - outline_function(Param2(at.u, at.v - h))) / (2 * h);
          const double det = E * G - F * F;
          const double gu = (G * fu - F * fv) / det, gv = (E * fv - F * fu) / det;  // the gradient's parameters
          const double squared = fu * gu + fv * gv;
          if (!(squared > 0.0) || f == 0.0) break;
          at = Param2(at.u - f * gu / squared, at.v - f * gv / squared);
        }
        Point3 zero;
        surface.point_at_param(&zero, &at);
        EXPECT_LE(distance(zero, foot), std::fmax(off_outline, r->curve->fit_tolerance()));
      }
      UnitVector3 n;
      surface.normal_at_point(&n, &x, nullptr);
      Vector3 v;
      view.view_vector(v, x);
      const double length = vec3_length(v);
      if (length > 1e-9) {
        EXPECT_LE(std::fabs(vec3_dot(n, v)) / length, perpendicular);
      }
      if (o.plane != nullptr) {
        Vector3 offset;
        EXPECT_LT(std::fabs(vec3_dot(point3_diff(offset, x, o.plane->root), o.plane->normal)), 1e-9);
      }
    }
  }
}

// The sign changes of N . V along lines lines of constant v (and as many of constant u) across
// the surface's parameter box, found by sampling and bisection, each lie within tolerance of an
// outline curve (its nearest point found by sampling the curves densely and refining the best
// sample by projection). A sign change at an end of a line (a collapsed side) is skipped.
inline void expect_outline_covers_sign_changes(const Outline &o, const SurfaceDef &surface, const SectionPlane &view,
                                               int lines, double tolerance) {
  ParamBox box;
  surface.param_box(&box, nullptr);
  const auto f = [&](const Param2 &uv, Point3 *at) {
    surface.point_at_param(at, &uv);
    UnitVector3 n;
    surface.normal_at_param(&n, &uv);
    Vector3 v;
    view.view_vector(v, *at);
    return vec3_dot(n, v) / vec3_length(v);
  };
  const auto nearest = [&](const Point3 &p) {
    double best = 1e300;
    for (const SurfaceIntersection *r = o.records; r != nullptr; r = r->next) {
      if (r->curve == nullptr) continue;
      Point3 foot;
      r->curve->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
      best = std::fmin(best, distance(p, foot));
    }
    return best;
  };
  const int samples = 200;
  int found = 0;
  for (int direction = 0; direction < 2; ++direction)
    for (int l = 0; l < lines; ++l) {
      const Interval &fixed = direction == 0 ? box.v : box.u;
      const Interval &along = direction == 0 ? box.u : box.v;
      const double c = fixed.low + (fixed.high - fixed.low) * (l + 0.5) / lines;
      const auto uv_at = [&](double x) { return direction == 0 ? Param2(x, c) : Param2(c, x); };
      Point3 at;
      double prev_x = along.low, prev = f(uv_at(prev_x), &at);
      for (int k = 1; k <= samples; ++k) {
        const double x = along.low + (along.high - along.low) * k / samples;
        const double value = f(uv_at(x), &at);
        if ((value < 0.0) != (prev < 0.0) && std::fabs(value - prev) < 0.5) {
          double lo = prev_x, hi = x, f_lo = prev;
          for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (lo + hi);
            const double f_mid = f(uv_at(mid), &at);
            if ((f_mid < 0.0) == (f_lo < 0.0)) {
              lo = mid;
              f_lo = f_mid;
            } else {
              hi = mid;
            }
          }
          // The normal jumps at a collapsed side (the apex of a spindle torus): no outline there.
          const double root = 0.5 * (lo + hi);
          if (root - along.low < 1e-6 || along.high - root < 1e-6) {
            prev_x = x;
            prev = value;
            continue;
          }
          f(uv_at(root), &at);
          ++found;
          EXPECT_LT(nearest(at), tolerance) << "sign change at (" << at.x << ", " << at.y << ", " << at.z << ")";
        }
        prev_x = x;
        prev = value;
      }
    }
  EXPECT_GT(found, 0);
}

}  // namespace outline_checks
