#pragma once
// What the closed-form pair tests share: an owner of a result list, distances from a sphere and a
// torus worked out from their shape, and the points a result's records cover.

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "tests/support/point_distance.h"

namespace ssi_test {

// Frees a result list however the test is left.
struct Owned {
  SurfaceIntersection *list;
  explicit Owned(SurfaceIntersection *l) : list(l) {}
  ~Owned() { lib_free_surface_intersections(&list); }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
};

// Distance of p from the torus: from the tube circle nearest it, less the tube's radius.
inline double torus_gap(const TorusDef &t, const Point3 &p) {
  Vector3 v;
  point3_diff(v, p, t.centre);
  const double h = vec3_dot(v, t.axis);
  const double radial = std::sqrt(std::fmax(vec3_dot(v, v) - h * h, 0.0));
  return std::fabs(std::hypot(radial - t.major_radius, h) - std::fabs(t.minor_radius));
}

inline double sphere_gap(const SphereDef &s, const Point3 &p) {
  return std::fabs(distance(p, s.centre) - std::fabs(s.radius));
}

// The parameters a record covers: from its start and to its end point where it has them, else
// the curve's own ends.
inline Interval record_range(const SurfaceIntersection *r) {
  Interval range;
  r->curve->param_range(&range, nullptr);
  if (r->start == nullptr && r->end == nullptr) return range;
  const double start = r->start != nullptr ? r->start_param : range.low;
  double end = r->end != nullptr ? r->end_param : range.high;
  if (r->curve->period() > 0.0 && end <= start) end += r->curve->period();
  return Interval(start, end);
}

// The samples + 1 points of every curve over its range and the positions of point records.
inline std::vector<Point3> record_points(const SurfaceIntersection *list, int samples) {
  std::vector<Point3> points;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) {
      if (r->start != nullptr) points.push_back(r->start->position);
      continue;
    }
    const Interval range = record_range(r);
    for (int k = 0; k <= samples; ++k) {
      Point3 p;
      r->curve->point_at(&p, range.low + (range.high - range.low) * k / samples, 0, 1);
      points.push_back(p);
    }
  }
  return points;
}

// The distance from p to the nearest of points.
inline double nearest(const std::vector<Point3> &points, const Point3 &p) {
  double best = 1e300;
  for (const Point3 &q : points) best = std::fmin(best, distance(p, q));
  return best;
}

// The distance from x to the nearest curve or point record of the list.
inline double distance_to_records(const SurfaceIntersection *list, const Point3 &x) {
  double nearest = 1e300;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    Point3 foot;
    if (r->curve != nullptr) {
      r->curve->project_point(&x, &foot, nullptr, nullptr, nullptr, nullptr);
    } else if (r->start != nullptr) {
      foot = r->start->position;
    } else {
      continue;
    }
    nearest = std::fmin(nearest, distance(x, foot));
  }
  return nearest;
}

}  // namespace ssi_test
