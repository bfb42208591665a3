// Mapping a point along the sweep direction onto the end plane of the step.

#include "runtime/values/sweep_map_point.h"

#include "runtime/settings/tolerance.h"

Point3 &sweep_map_point(Point3 &out, const Point3 &point, const SweepSurfaceRecord &surface,
                        const SweepDirectionRecord &direction) {
  const Vector3 &d = direction.direction;
  const double across = vec3_dot(d, surface.normal);
  const double length = vec3_length(d);
  // Negated so that a zero direction (0 > 0 fails) or a value that is not a number also leaves
  // here, before the division by across.
  if (!(std::fabs(across) > g_direction_tolerance * length)) {
    out = point;
    return out;
  }
  const Vector3 gap(surface.point.x - point.x, surface.point.y - point.y,
                    surface.point.z - point.z);
  // With point at the origin, d = (0, 0, 2) and the plane z = 6, s = 6 / 2 = 3.
  const double s = vec3_dot(gap, surface.normal) / across;
  out = Point3(point.x + s * d.x, point.y + s * d.y, point.z + s * d.z);
  return out;
}
