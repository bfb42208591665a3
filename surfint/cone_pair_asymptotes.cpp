#include "surfint/cone_pair_asymptotes.h"

#include <cmath>

#include "geometry/surfaces/cone_def.h"
#include "surfint/cone_pair_support.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
// Ruling directions of k looked at around its base; a narrow crossing between two of them is
// found by narrowing down every local extreme.
constexpr int RULING_SAMPLES = 64;
constexpr int NARROWING_PASSES = 60;
// A level within this of zero is a direction on l's cone: cones touching in a direction are left
// to the configuration routines.
constexpr double LEVEL_LIMIT = 1e-9;

// The direction from k's apex through its base ellipse's point at v: the ruling there, into the
// nappe.
Vector3 ruling_direction(const ConeDef *k, const Point3 &apex, double v) {
  Vector3 minor, along, across, d;
  vec3_scale(minor, k->base.ratio, vec3_cross(minor, k->base.normal, k->base.major_axis));
  vec3_scale(along, std::cos(v), k->base.major_axis);
  vec3_scale(across, std::sin(v), minor);
  Point3 q;
  point3_add_vec(q, k->base.centre, vec3_add(d, along, across));
  return point3_diff(d, q, apex);
}

// Where direction d points with respect to l's cone of ruling directions, in (-1, 1]: negative
// inside it, positive outside, zero along a ruling. The ray from the apex along d meets l's base
// plane inside, on or outside the base ellipse; a ray that never meets it points outside.
double direction_level(const ConeDef *l, const Point3 &apex, const Vector3 &d) {
  Vector3 to_base;
  const double height = vec3_dot(point3_diff(to_base, l->base.centre, apex), l->base.normal);
  const double rise = vec3_dot(d, l->base.normal);
  if (height * rise <= 0.0) return 1.0;
  Vector3 step, offset, minor;
  Point3 y;
  point3_add_vec(y, apex, vec3_scale(step, height / rise, d));
  point3_diff(offset, y, l->base.centre);
  vec3_cross(minor, l->base.normal, l->base.major_axis);
  const double a2 = vec3_dot(l->base.major_axis, l->base.major_axis);
  const double x = vec3_dot(offset, l->base.major_axis) / a2;
  const double z = vec3_dot(offset, minor) / (a2 * l->base.ratio);
  const double rho = std::hypot(x, z);
  return (rho - 1.0) / (rho + 1.0);
}

}  // namespace

bool cone_pair_runs_to_infinity(const ConeDef *k, const ConeDef *l) {
  if (!cone_has_apex(k) || !cone_has_apex(l)) return false;
  Point3 apex_k, apex_l;
  k->apex(&apex_k);
  l->apex(&apex_l);
  auto level = [&](double v) { return direction_level(l, apex_l, ruling_direction(k, apex_k, v)); };
  double levels[RULING_SAMPLES];
  for (int i = 0; i < RULING_SAMPLES; ++i) levels[i] = level(TWO_PI * i / RULING_SAMPLES);
  double lowest = levels[0], highest = levels[0];
  for (const double g : levels) lowest = std::fmin(lowest, g), highest = std::fmax(highest, g);
  // A narrow dip below zero (or rise above it) can fall between two samples: each local extreme
  // is narrowed down by golden section over the samples beside it.
  const double shrink = 0.5 * (std::sqrt(5.0) - 1.0);
  for (int i = 0; i < RULING_SAMPLES && !(lowest < -LEVEL_LIMIT && highest > LEVEL_LIMIT); ++i) {
    const double before = levels[(i + RULING_SAMPLES - 1) % RULING_SAMPLES];
    const double after = levels[(i + 1) % RULING_SAMPLES];
    const bool minimum = levels[i] <= before && levels[i] <= after;
    const bool maximum = levels[i] >= before && levels[i] >= after;
    if (minimum == maximum) continue;
    const double sign = minimum ? 1.0 : -1.0;
    double lo = TWO_PI * (i - 1) / RULING_SAMPLES, hi = TWO_PI * (i + 1) / RULING_SAMPLES;
    for (int pass = 0; pass < NARROWING_PASSES; ++pass) {
      const double m1 = hi - shrink * (hi - lo), m2 = lo + shrink * (hi - lo);
      if (sign * level(m1) <= sign * level(m2)) {
        hi = m2;
      } else {
        lo = m1;
      }
    }
    const double extreme = level(0.5 * (lo + hi));
    lowest = std::fmin(lowest, extreme);
    highest = std::fmax(highest, extreme);
  }
  return lowest < -LEVEL_LIMIT && highest > LEVEL_LIMIT;
}
