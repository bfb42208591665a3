#include "surfint/cone_pairs/cone_pair_asymptotes.h"

#include <cmath>

#include "geometry/surfaces/cone_def.h"
#include "surfint/cone_pairs/cone_pair_support.h"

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

// The normal of the plane that holds the intersection of k with the cone of k's shape whose apex
// is apex_l: the quadratic parts of the two implicit equations agree, so their difference is
// linear, with gradient M (apex_l - apex_k) for M the symmetric form of k's rulings.
Vector3 common_plane_normal(const ConeDef *k, const Point3 &apex_k, const Point3 &apex_l) {
  Vector3 shift, e2, to_base, n;
  point3_diff(shift, apex_l, apex_k);
  vec3_cross(e2, k->base.normal, k->base.major_axis);
  const double a2 = vec3_dot(k->base.major_axis, k->base.major_axis);
  const double height = vec3_dot(point3_diff(to_base, k->base.centre, apex_k), k->base.normal);
  const double along_major = vec3_dot(shift, k->base.major_axis) / (a2 * a2);
  const double along_minor = vec3_dot(shift, e2) / (a2 * a2 * k->base.ratio * k->base.ratio);
  const double along_axis = vec3_dot(shift, k->base.normal) / (height * height);
  Vector3 major_part, minor_part, axis_part;
  vec3_scale(major_part, along_major, k->base.major_axis);
  vec3_scale(minor_part, along_minor, e2);
  vec3_scale(axis_part, along_axis, k->base.normal);
  vec3_add(n, major_part, minor_part);
  return vec3_sub(n, n, axis_part);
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
  if (lowest > -LEVEL_LIMIT && highest < LEVEL_LIMIT) {
    // One cone of ruling directions (a cone beside a copy of itself): the curve is the plane
    // section of k, which reaches infinity unless every ruling of k leaves the plane on one side.
    const Vector3 normal = common_plane_normal(k, apex_k, apex_l);
    const double limit = LEVEL_LIMIT * vec3_length(normal);
    double below = HUGE_VAL, above = -HUGE_VAL;
    for (int i = 0; i < RULING_SAMPLES; ++i) {
      const Vector3 d = ruling_direction(k, apex_k, TWO_PI * i / RULING_SAMPLES);
      const double side = vec3_dot(d, normal) / vec3_length(d);
      below = std::fmin(below, side), above = std::fmax(above, side);
    }
    return below <= limit && above >= -limit;
  }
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
