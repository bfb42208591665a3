// Plane sections of a cone close to a parabola: the ellipse is very long, and every point of it,
// its far vertex too, lies on both surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"

namespace {

// The cone about the z axis through the unit circle at z = 0 with half-angle alpha, opening
// towards +z: its apex at z = -cot(alpha).
constexpr double ALPHA = 0.5235987755982988;  // 30 degrees

// Distance of x from that cone, from its implicit form (exact for points near the surface).
double cone_distance(const Point3 &x) {
  const double h = x.z + std::cos(ALPHA) / std::sin(ALPHA);
  return std::fabs(std::hypot(x.x, x.y) * std::cos(ALPHA) - h * std::sin(ALPHA));
}

TEST(SsiPlaneConeFar, ANearlyParabolicSectionLiesOnBothSurfaces) {
  const Point3 c(0, 0, 0);
  const UnitVector3 axis(0, 0, 1);
  const Vector3 major(1, 0, 0);
  ConeDef cone(&c, &axis, &major, 1.0, 1.0, std::sin(ALPHA), std::cos(ALPHA));
  for (const double excess : {1e-3, 1e-5, 1e-7}) {
    // The plane through (0, 0, 0.5) leaning so that it meets the axis at an angle excess above
    // the half-angle: the section runs far up the cone.
    const double beta = ALPHA + excess;
    const Vector3 n(-std::sin(M_PI / 2 - beta), 0.0, std::cos(M_PI / 2 - beta));
    const Point3 root(0, 0, 0.5);
    PlaneDef plane(&root, &n);
    // The far vertex lies about cot(excess) / 2 up the cone, so the curve's own size sets the
    // scale of what rounding allows.
    for (const bool boxed : {false, true}) {
      SCOPED_TRACE("excess " + std::to_string(excess) + (boxed ? " boxed" : ""));
      Box3 box(Interval(-10, 10), Interval(-10, 10), Interval(-10, 10));
      SurfaceIntersection *list = ssi_intersect(&plane, nullptr, nullptr, &cone, nullptr, nullptr, boxed ? &box : nullptr);
      ASSERT_NE(list, nullptr);
      for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
        ASSERT_NE(r->curve, nullptr);
        Interval range;
        r->curve->param_range(&range, nullptr);
        double extent = 1.0;
        constexpr int SAMPLES = 4000;
        for (int k = 0; k <= SAMPLES; ++k) {
          Point3 p;
          r->curve->point_at(&p, range.low + (range.high - range.low) * k / SAMPLES, 0, 0);
          extent = std::fmax(extent, std::fabs(p.z));
        }
        // Rounding of coordinates of the curve's size, and the resolution.
        const double allowed = std::fmax(g_resolution, 64 * extent * 2.2e-16);
        double worst_cone = 0.0, worst_plane = 0.0;
        for (int k = 0; k <= SAMPLES; ++k) {
          Point3 p;
          r->curve->point_at(&p, range.low + (range.high - range.low) * k / SAMPLES, 0, 0);
          worst_cone = std::fmax(worst_cone, cone_distance(p));
          Vector3 off;
          worst_plane = std::fmax(worst_plane, std::fabs(vec3_dot(point3_diff(off, p, root), n)));
        }
        EXPECT_LT(worst_cone, allowed) << "extent " << extent;
        EXPECT_LT(worst_plane, allowed) << "extent " << extent;
      }
      lib_free_surface_intersections(&list);
    }
  }
}

}  // namespace
