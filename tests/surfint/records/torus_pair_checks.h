#pragma once
// Shared checks of the torus-torus tests: the expected circles of the closed forms, the codes of
// touching curves and isolated points by offset points, every traced curve on both tori along
// nA x nB with the dense tube-circle grid covered, and the truth near a contact or an apex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/polynomials/poly_vector3.h"
#include "runtime/polynomials/rational_poly_curve.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/torus_pairs/ssi_torus_torus.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/singular_contact_outcome.h"
#include "tests/surfint/ssi_record_checks.h"
#include "tests/surfint/torus_shape.h"
#include "tests/surfint/ssi_pair_fixtures.h"

namespace torus_pair_checks {

using ssi_test::Owned;
using ssi_test::record_range;
using ssi_test::onto_torus;
using ssi_test::torus;
using ssi_test::spine_point;
using ssi_test::torus_normal;
using ssi_test::torus_signed;

inline bool on_axis(const TorusDef &t, const Point3 &p) {
  Vector3 v, c;
  point3_diff(v, p, t.centre);
  return vec3_length(vec3_cross(c, v, t.axis)) < 1e-6;
}

// The distance of p from the torus's axis.
inline double axis_distance(const TorusDef &t, const Point3 &p) {
  Vector3 v, c;
  point3_diff(v, p, t.centre);
  return vec3_length(vec3_cross(c, v, t.axis));
}

// An expected circle, and for a contact its kind, the codes of A and B (both halves alike), whether
// the contact surface is a plane (else a cylinder) and the contact codes.
struct Circle {
  Point3 centre;
  double radius;
  int kind = SSI_ORDINARY;
  int code_a = 0, code_b = 0;
  bool contact_plane = true;
  int contact_a = 0, contact_b = 0;
};

// The expected circle with A's and B's places exchanged.
inline Circle exchanged(Circle c) {
  std::swap(c.code_a, c.code_b);
  std::swap(c.contact_a, c.contact_b);
  return c;
}

inline constexpr double ON_TOLERANCE = 1e-9;
inline constexpr double OFFSET = 1e-3;

// The codes of a touching curve at x with tangent d: a point offset across the curve on each
// torus lies on the side of the other that both halves' codes give.
inline void expect_touching_codes(const SurfaceIntersection *r, const TorusDef &a, const TorusDef &b, const Point3 &x,
                           const Vector3 &d) {
  const TorusDef *tori[] = {&a, &b};
  for (int s = 0; s < 2; ++s) {
    const Vector3 n = torus_normal(*tori[s], x);
    Vector3 side;
    vec3_cross(side, n, d);
    vec3_scale_in_place(side, OFFSET / vec3_length(side));
    for (int half = 0; half < 2; ++half) {
      Point3 q;
      if (half == 0) {
        point3_add_vec(q, x, side);
      } else {
        point3_sub_vec(q, x, side);
      }
      const double h = torus_signed(*tori[1 - s], onto_torus(*tori[s], q));
      EXPECT_EQ(r->relation[half][s], h > 0.0 ? REL_IN_FRONT : REL_BEHIND) << "surface " << s << " half " << half;
    }
  }
}

// Every record matches one expected circle, lies on both tori, runs along nA x nB where it
// crosses, and carries the codes and contact the points around it and the table give.
inline void expect_circles(SurfaceIntersection *list, const TorusDef &a, const TorusDef &b, const std::vector<Circle> &want) {
  std::vector<bool> used(want.size(), false);
  for (SurfaceIntersection *r : ssi_test::records(list)) {
    ASSERT_NE(r->curve, nullptr);
    const Interval range = record_range(r);
    const int samples = sanitized_sample_count(64);
    std::vector<Point3> points;
    for (int k = 0; k <= samples; ++k) {
      const double u = range.low + (range.high - range.low) * k / samples;
      Point3 p;
      r->curve->point_at(&p, u, 0, 1);
      points.push_back(p);
      ASSERT_LE(std::fabs(torus_signed(a, p)), ON_TOLERANCE) << "u " << u;
      ASSERT_LE(std::fabs(torus_signed(b, p)), ON_TOLERANCE) << "u " << u;
    }
    int match = -1;
    for (size_t k = 0; k < want.size() && match < 0; ++k) {
      if (used[k] || want[k].kind != r->kind) continue;
      bool all = true;
      for (const Point3 &p : points) {
        Vector3 w;
        if (std::fabs(vec3_length(point3_diff(w, p, want[k].centre)) - want[k].radius) > ON_TOLERANCE) all = false;
      }
      if (all) match = static_cast<int>(k);
    }
    ASSERT_GE(match, 0) << "unexpected curve of kind " << r->kind;
    used[match] = true;
    const Circle &c = want[match];
    Point3 x;
    Vector3 d;
    const double mid = 0.5 * (range.low + range.high);
    r->curve->point_at(&x, mid, 0, 1);
    r->curve->derivative_at(&d, mid, 0, 1);
    if (r->kind == SSI_ORDINARY) {
      EXPECT_EQ(r->contact_surface, nullptr);
      ssi_test::expect_tangent_and_side_codes(r, a, b, x, d, OFFSET, torus_signed, torus_normal);
      continue;
    }
    const double same = vec3_dot(torus_normal(a, x), torus_normal(b, x));
    EXPECT_EQ(r->kind, same > 0.0 ? SSI_SAME_NORMALS : SSI_OPPOSITE_NORMALS);
    expect_touching_codes(r, a, b, x, d);
    EXPECT_EQ(r->relation[0][0], c.code_a);
    EXPECT_EQ(r->relation[0][1], c.code_b);
    ASSERT_NE(r->contact_surface, nullptr);
    EXPECT_EQ(r->contact_surface->kind(), c.contact_plane ? SURF_PLANE : SURF_CONE);
    // The contact surface holds the whole curve.
    for (const Point3 &p : points) {
      EXPECT_TRUE(r->contact_surface->contains_point(&p, ON_TOLERANCE, nullptr, nullptr));
    }
    EXPECT_EQ(r->contact_codes[0], c.contact_a);
    EXPECT_EQ(r->contact_codes[1], c.contact_b);
  }
  for (size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(used[k]) << "missing circle " << k;
}

inline const Point3 O(0, 0, 0);
inline const Vector3 Z(0, 0, 1);
inline const Vector3 Y(0, 1, 0);

// Where the tube circle of t at v crosses the other torus, appended to out.
inline void tube_circle_crossings_at(const TorusDef &t, const TorusDef &other, double v, int steps, std::vector<Point3> *out) {
  ssi_test::tube_circle_crossings_at(t, [&](const Point3 &p) { return torus_signed(other, p); }, v, steps, out);
}

// Where the tube circles of t cross the other torus.
inline std::vector<Point3> tube_circle_crossings(const TorusDef &t, const TorusDef &other, int circles, int steps) {
  return ssi_test::tube_circle_crossings(t, [&](const Point3 &p) { return torus_signed(other, p); }, circles, steps);
}

// Every curve sample lies on both tori within the fit tolerance, crossing curves run along
// nA x nB, and every crossing of a tube circle of either torus with the other lies on a curve.
inline void expect_traced(SurfaceIntersection *list, const TorusDef &a, const TorusDef &b) {
  const double tol = g_fit_tolerance;
  for (SurfaceIntersection *r : ssi_test::records(list)) {
    if (r->curve == nullptr) {
      // An isolated contact: on both tori, the normals parallel unless it is an apex.
      ASSERT_NE(r->start, nullptr);
      const Point3 &p = r->start->position;
      EXPECT_LE(std::fabs(torus_signed(a, p)), tol);
      EXPECT_LE(std::fabs(torus_signed(b, p)), tol);
      UnitVector3 na, nb;
      a.normal_at_point(&na, &p, nullptr);
      b.normal_at_point(&nb, &p, nullptr);
      Vector3 n;
      if (!na.is_null() && !nb.is_null()) {
        EXPECT_LE(vec3_length(vec3_cross(n, torus_normal(a, p), torus_normal(b, p))), 1e-6);
      }
      continue;
    }
    const Interval range = record_range(r);
    const int samples = sanitized_sample_count(200);
    for (int k = 0; k <= samples; ++k) {
      const double u = range.low + (range.high - range.low) * k / samples;
      Point3 p;
      Vector3 d, n;
      r->curve->point_at(&p, u, 0, 0);
      ASSERT_LE(std::fabs(torus_signed(a, p)), tol) << "u " << u;
      ASSERT_LE(std::fabs(torus_signed(b, p)), tol) << "u " << u;
      r->curve->derivative_at(&d, u, 0, 0);
      vec3_cross(n, torus_normal(a, p), torus_normal(b, p));
      // At an apex (on a torus's axis) there is no normal to run across.
      if (vec3_length(n) > 1e-2 && !on_axis(a, p) && !on_axis(b, p)) {
        ASSERT_GT(vec3_dot(n, d), 0.0) << "u " << u;
      }
    }
  }
  const int circles = sanitized_sample_count(48), steps = sanitized_sample_count(96);
  for (const Point3 &x : tube_circle_crossings(b, a, circles, steps)) {
    EXPECT_LE(ssi_test::distance_to_records(list, x), 10 * tol) << "(" << x.x << ", " << x.y << ", " << x.z << ")";
  }
  for (const Point3 &x : tube_circle_crossings(a, b, circles, steps)) {
    EXPECT_LE(ssi_test::distance_to_records(list, x), 10 * tol) << "(" << x.x << ", " << x.y << ", " << x.z << ")";
  }
}

// The torus about centre and axis (unit) with the given major radius whose tube passes through p.
inline TorusDef torus_through(Point3 centre, Vector3 axis, double major, const Point3 &p) {
  const TorusDef spine_only = torus(centre, axis, major, 1.0);
  Vector3 d;
  return torus(centre, axis, major, vec3_length(point3_diff(d, p, spine_point(spine_only, p))));
}

// Every crossing of the tube circles of either torus about x, where the tubes nearly touch, with
// the other lies within 10 fit tolerances of a returned curve, or within the resolution over the
// angle at which the tori meet there where that is farther: the circles are spaced ever closer
// towards x, about which the curves turn within the square root of the offset, finer than the
// evenly spaced grid sees.
inline void expect_near_touching_covered(SurfaceIntersection *list, const TorusDef &a, const TorusDef &b, const Point3 &x) {
  constexpr double WINDOW = 0.1;  // the largest turn about the axis from x, radians
  const int circles = sanitized_sample_count(32), steps = sanitized_sample_count(96);
  for (const bool first : {true, false}) {
    const TorusDef &t = first ? a : b, &other = first ? b : a;
    Param2 uv;
    t.param_of_point(&uv, &x, nullptr);
    std::vector<Point3> crossings;
    tube_circle_crossings_at(t, other, uv.v, steps, &crossings);
    for (int k = 1; k <= circles; ++k) {
      const double w = WINDOW * k * k / (circles * circles);
      tube_circle_crossings_at(t, other, uv.v - w, steps, &crossings);
      tube_circle_crossings_at(t, other, uv.v + w, steps, &crossings);
    }
    EXPECT_FALSE(crossings.empty());
    for (const Point3 &c : crossings) {
      // Where the tori meet at an angle t the points within the resolution of both reach
      // resolution / t across the curve, and the curve is placed no closer than that.
      Vector3 n;
      const double angle = vec3_length(vec3_cross(n, torus_normal(a, c), torus_normal(b, c)));
      const double allowed = std::fmax(10 * g_fit_tolerance, g_resolution / angle);
      EXPECT_LE(ssi_test::distance_to_records(list, c), allowed)
          << "circle of " << (first ? "A" : "B") << " (" << c.x << ", " << c.y << ", " << c.z << ")";
    }
  }
}

// The torus of tube radius 1 and major radius major_b about the axis (0.6, 0, 0.8) whose spine
// touches that of torus(O, Z, major_a, 1) at (major_a, 0, 0), moved by offset along (0.8, 0, -0.6),
// away from it.
inline TorusDef tilted_beside(double major_a, double major_b, double offset) {
  const double s = major_b + offset;
  return torus({major_a + 0.8 * s, 0, -0.6 * s}, {0.6, 0, 0.8}, major_b, 1);
}

// Points of torus t about its point p from its parameters, 1e-3 along them (at an apex, where every
// turn angle gives p, 1e-3 in from it at six turn angles).
inline std::vector<Point3> points_beside(const TorusDef &t, const Point3 &p) {
  Param2 uv;
  t.param_of_point(&uv, &p, nullptr);
  Interval u_range;
  t.u_range(&u_range, nullptr);
  const auto at = [&](double u, double v) {
    const Param2 q(std::fmin(std::fmax(u, u_range.low), u_range.high), v);
    Point3 x;
    t.evaluate(&q, &x, nullptr, nullptr);
    return x;
  };
  std::vector<Point3> out;
  Vector3 d;
  if (vec3_length(point3_diff(d, at(uv.u, uv.v + 1.0), p)) < 1e-9) {
    const double inwards = uv.u - u_range.low < u_range.high - uv.u ? OFFSET : -OFFSET;
    for (int k = 0; k < 6; ++k) out.push_back(at(uv.u + inwards, uv.v + k * 1.0471975511965976));
  } else {
    for (const double step : {-OFFSET, OFFSET}) {
      out.push_back(at(uv.u + step, uv.v));
      out.push_back(at(uv.u, uv.v + step));
    }
  }
  return out;
}

// An isolated touching point record at p: every point of either torus near p lies on the side of
// the other that both halves' codes give.
inline void expect_isolated_codes(const SurfaceIntersection *r, const TorusDef &a, const TorusDef &b, const Point3 &p) {
  const TorusDef *tori[] = {&a, &b};
  for (int s = 0; s < 2; ++s) {
    for (const Point3 &q : points_beside(*tori[s], p)) {
      const int code = torus_signed(*tori[1 - s], q) > 0.0 ? REL_IN_FRONT : REL_BEHIND;
      EXPECT_EQ(r->relation[0][s], code) << "surface " << s;
      EXPECT_EQ(r->relation[1][s], code) << "surface " << s;
    }
  }
}

// The point records at p, each with the codes of an isolated touching point, and the curve ends
// there, each leaving along g when g is given.
struct RecordsAtPoint {
  int points = 0, ends = 0;
};
inline RecordsAtPoint records_at_point(SurfaceIntersection *list, const TorusDef &a, const TorusDef &b, const Point3 &p,
                                const Vector3 *g) {
  RecordsAtPoint at;
  for (SurfaceIntersection *r : ssi_test::records(list)) {
    Vector3 d;
    if (r->curve == nullptr) {
      if (vec3_length(point3_diff(d, r->start->position, p)) >= 1e-9) continue;
      ++at.points;
      expect_isolated_codes(r, a, b, p);
      continue;
    }
    const Interval range = record_range(r);
    for (const IntersectionEndPoint *end : {r->start, r->end}) {
      if (end == nullptr || vec3_length(point3_diff(d, end->position, p)) >= 1e-9) continue;
      ++at.ends;
      if (g == nullptr) continue;
      Vector3 t, sideways;
      r->curve->derivative_at(&t, end == r->start ? range.low : range.high, 0, 1);
      EXPECT_LT(vec3_length(vec3_cross(sideways, t, *g)) / vec3_length(t), 1e-2);
    }
  }
  return at;
}

// Crossings of other with the spindle torus(O, z, 1, +-2) near its upper pole, counted by dense
// sampling: on the spindle's parallel an arc d from the pole, over the half of it about the turn
// angle phi, the sign changes of other's signed gap.
inline int spindle_parallel_crossings(const TorusDef &other, double d, double phi) {
  return ssi_test::sign_changes(phi - M_PI / 2, phi + M_PI / 2, 20000, [&](double turn) {
    return torus_signed(other, ssi_test::upper_pole_arc_point(1, 2, turn, d));
  });
}

// How many curves leave the spindle's upper pole towards phi: the crossings on its parallels at
// 1e-2 and 3e-3 from the pole, which must agree and be none or two.
inline int curves_leaving_pole(const TorusDef &other, double phi) {
  const int crossings = spindle_parallel_crossings(other, 1e-2, phi);
  EXPECT_EQ(spindle_parallel_crossings(other, 3e-3, phi), crossings);
  EXPECT_TRUE(crossings == 0 || crossings == 2) << crossings;
  return crossings;
}

// Every point of the circle x + r (cos(t) e1 + sin(t) e2), at samples evenly spaced t, that lies on
// both tori lies on a record: the contact circle is covered wherever it is on both.
inline void expect_circle_on_both_covered(SurfaceIntersection *list, const TorusDef &a, const TorusDef &b,
                                          const Point3 &x, double r, const Vector3 &e1, const Vector3 &e2,
                                          int samples) {
  for (int k = 0; k < samples; ++k) {
    const double angle = 2.0 * M_PI * (k + 0.5) / samples;
    const Point3 p(x.x + r * (std::cos(angle) * e1.x + std::sin(angle) * e2.x),
                   x.y + r * (std::cos(angle) * e1.y + std::sin(angle) * e2.y),
                   x.z + r * (std::cos(angle) * e1.z + std::sin(angle) * e2.z));
    if (std::fabs(torus_signed(a, p)) > ON_TOLERANCE || std::fabs(torus_signed(b, p)) > ON_TOLERANCE) continue;
    EXPECT_LE(ssi_test::distance_to_records(list, p), ON_TOLERANCE) << "angle " << angle;
  }
}

}  // namespace torus_pair_checks
