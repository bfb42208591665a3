#pragma once
// A torus's own geometry for the torus pair tests, worked out from its spine circle rather than by
// the kernel's projection: the nearest spine point, the signed gap, the normal and the foot; a
// torus made from values; and where its tube circles cross another surface.
#include <cmath>
#include <vector>

#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "tests/support/sign_change_points.h"

namespace ssi_test {

inline TorusDef torus(Point3 centre, Vector3 axis, double major, double minor) {
  return TorusDef(&centre, &axis, major, minor);
}

// The point of the spine circle (signed major radius) nearest p, in the torus's own frame.
inline Point3 spine_point(const TorusDef &t, const Point3 &p) {
  Vector3 v, along, w;
  point3_diff(v, p, t.centre);
  vec3_scale(along, vec3_dot(v, t.axis), t.axis);
  vec3_sub(w, v, along);
  const double radial = vec3_length(w);
  // On the axis every spine point is as near: take one. Within rounding of the axis (an apex
  // reached by a curve) the part across it has no direction either.
  if (radial < 1e-12 * (1.0 + vec3_length(v))) vec3_cross(w, t.axis, std::fabs(t.axis.x) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0));
  Point3 s = t.centre;
  point3_add_vec_in_place(s, vec3_scale(w, t.major_radius / vec3_length(w), w));
  return s;
}

// Positive in front of the torus: (distance from the spine - |r|), signed by the sense.
inline double torus_signed(const SurfaceDef &s, const Point3 &p) {
  const TorusDef &t = static_cast<const TorusDef &>(s);
  Vector3 d;
  const double gap = vec3_length(point3_diff(d, p, spine_point(t, p))) - std::fabs(t.minor_radius);
  return t.minor_radius < 0.0 ? -gap : gap;
}

inline Vector3 torus_normal(const SurfaceDef &s, const Point3 &p) {
  const TorusDef &t = static_cast<const TorusDef &>(s);
  Vector3 d;
  point3_diff(d, p, spine_point(t, p));
  return vec3_scale_in_place(d, (t.minor_radius < 0.0 ? -1.0 : 1.0) / vec3_length(d));
}

// The nearest point of the torus to q.
inline Point3 onto_torus(const TorusDef &t, const Point3 &q) {
  const Point3 s = spine_point(t, q);
  Vector3 d;
  point3_diff(d, q, s);
  Point3 out;
  return point3_add_vec(out, s, vec3_scale_in_place(d, std::fabs(t.minor_radius) / vec3_length(d)));
}

// The points where the tube circle of t at v (over the surface's range of u, which stops at the
// apexes of a spindle) crosses the surface whose signed distance is given, by sign changes along it
// refined by bisection, appended to out: the true intersection, found without the kernel.
template <class SignedDistance>
void tube_circle_crossings_at(const TorusDef &t, SignedDistance signed_distance, double v, int steps,
                              std::vector<Point3> *out) {
  Interval range;
  t.u_range(&range, nullptr);
  const auto point_of = [&](double u) {
    const Param2 uv(u, v);
    Point3 p;
    t.evaluate(&uv, &p, nullptr, nullptr);
    return p;
  };
  test_support::sign_change_points(point_of, signed_distance, range.low, range.high, steps, 60, out);
}

// The crossings of the tube circles of t at v = 2 pi (i + first) / circles.
template <class SignedDistance>
std::vector<Point3> tube_circle_crossings(const TorusDef &t, SignedDistance signed_distance, int circles, int steps,
                                          double first = 0.5) {
  std::vector<Point3> out;
  for (int i = 0; i < circles; ++i)
    tube_circle_crossings_at(t, signed_distance, 2.0 * M_PI * (i + first) / circles, steps, &out);
  return out;
}

// The point of the torus about the origin and the z axis (major radius R < |r|, a spindle) an arc
// d from its upper pole along the tube circle at the given turn angle about z.
inline Point3 upper_pole_arc_point(double major, double minor, double turn, double d) {
  const double r = std::fabs(minor), h = std::sqrt(r * r - major * major), a = d / r;
  const double ex = std::cos(turn), ey = std::sin(turn);
  // From the tube circle's centre (R e) out to the pole, and along the circle into the surface.
  const double ux = -major * ex / r, uy = -major * ey / r, uz = h / r;
  const double wx = h * ex / r, wy = h * ey / r, wz = major / r;
  return Point3(major * ex + r * (std::cos(a) * ux + std::sin(a) * wx), major * ey + r * (std::cos(a) * uy + std::sin(a) * wy),
                r * (std::cos(a) * uz + std::sin(a) * wz));
}

// The zeros of value (a signed distance from another surface) on that spindle's tube circles at
// turns evenly spaced turn angles, within an arc reach of the upper pole: sign changes over steps
// samples from one sample out (the pole itself may be a contact), bisected.
template <typename Value>
std::vector<Point3> upper_pole_fan_crossings(double major, double minor, double reach, int turns, int steps,
                                             Value value) {
  std::vector<Point3> out;
  for (int i = 0; i < turns; ++i) {
    const double turn = 2 * M_PI * (i + 0.5) / turns;
    const auto at = [&](double d) { return value(upper_pole_arc_point(major, minor, turn, d)); };
    for (int k = 1; k < steps; ++k) {
      double lo = reach * k / steps, hi = reach * (k + 1) / steps;
      const bool positive = at(lo) > 0.0;
      if (positive == (at(hi) > 0.0)) continue;
      for (int n = 0; n < 50; ++n) {
        const double mid = 0.5 * (lo + hi);
        ((at(mid) > 0.0) == positive ? lo : hi) = mid;
      }
      out.push_back(upper_pole_arc_point(major, minor, turn, lo));
    }
  }
  return out;
}

// The sign changes of value(s) over samples + 1 evenly spaced s in [lo, hi].
template <typename Value>
int sign_changes(double lo, double hi, int samples, Value value) {
  int changes = 0;
  bool previous = false;
  for (int k = 0; k <= samples; ++k) {
    const bool positive = value(lo + (hi - lo) * k / samples) > 0.0;
    if (k > 0 && positive != previous) ++changes;
    previous = positive;
  }
  return changes;
}

}  // namespace ssi_test
