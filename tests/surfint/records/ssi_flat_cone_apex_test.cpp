// A nearly flat cone (the cosine of its half angle 1e-5 down to 1e-9) cut by an upright cylinder
// round its apex: one closed curve just off the apex's plane, on both surfaces, through the
// cylinder's points at the cone's height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"
#include "tests/surfint/ssi_pair_fixtures.h"

namespace {

double gap(const SurfaceDef &s, const Point3 &p) {
  Point3 foot;
  s.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  return std::hypot(p.x - foot.x, p.y - foot.y, p.z - foot.z);
}

TEST(SsiFlatConeApex, ACylinderRoundTheApexOfAFlatConeGivesItsLoop) {
  constexpr double RADIUS = 0.05;
  for (const double c : {1e-5, 1e-7, 1e-9}) {
    for (const double opening : {1.0, -1.0}) {
      for (const double off : {0.01, 0.001}) {
        SCOPED_TRACE(testing::Message() << "cosine " << c << " opening " << opening << " axis offset " << off);
        // The apex at the origin, the cone opening along (0, 0, opening): its base circle of radius
        // sin at height cos along the axis.
        const double s = std::sqrt(1 - c * c);
        const Point3 base(0, 0, opening * c);
        const UnitVector3 axis(0, 0, opening);
        const Vector3 major(s, 0, 0);
        ConeDef flat(&base, &axis, &major, 1.0, 1.0, s, c);
        const Point3 centre(off, 0, 0);
        const UnitVector3 up(0, 0, 1);
        const Vector3 cylinder_major(RADIUS, 0, 0);
        ConeDef cylinder(&centre, &up, &cylinder_major, 1.0, 1.0, 0.0, 1.0);
        Box3 box(Interval(-1, 1), Interval(-1, 1), Interval(-1, 1));
        for (const bool flat_first : {true, false}) {
          SurfaceDef *a = flat_first ? &flat : &cylinder, *b = flat_first ? &cylinder : &flat;
          SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, &box);
          int curves = 0;
          double near_far_side = 1e300, near_near_side = 1e300;
          // The cylinder's points on the cone nearest and farthest from the apex.
          const Point3 far_side(off + RADIUS, 0, opening * c / s * (off + RADIUS));
          const Point3 near_side(off - RADIUS, 0, opening * c / s * (RADIUS - off));
          for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
            if (r->curve == nullptr) continue;
            ++curves;
            const Interval range = ssi_test::record_range(r);
            for (int k = 0; k <= 400; ++k) {
              Point3 p;
              r->curve->point_at(&p, range.low + (range.high - range.low) * k / 400, 0, 0);
              EXPECT_LT(gap(flat, p), 1e-8);
              EXPECT_LT(gap(cylinder, p), 1e-8);
              near_far_side = std::min(near_far_side, std::hypot(p.x - far_side.x, p.y - far_side.y, p.z - far_side.z));
              near_near_side = std::min(near_near_side, std::hypot(p.x - near_side.x, p.y - near_side.y, p.z - near_side.z));
            }
          }
          EXPECT_EQ(curves, 1);
          // Samples 2 pi 0.05 / 400 apart at most.
          EXPECT_LT(near_far_side, 1e-3);
          EXPECT_LT(near_near_side, 1e-3);
          lib_free_surface_intersections(&list);
        }
      }
    }
  }
}

// The loop of a cylinder that runs out of the box across the flat cone's far side: the pieces in
// the box are found, entering and leaving it the right way round.
TEST(SsiFlatConeApex, ALoopLeavingTheBoxIsCutToIt) {
  constexpr double RADIUS = 0.5, OFF = 0.9;
  for (const double c : {1e-5, 1e-8}) {
    for (const double opening : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << "cosine " << c << " opening " << opening);
      const double s = std::sqrt(1 - c * c);
      const Point3 base(0, 0, opening * c);
      const UnitVector3 axis(0, 0, opening);
      const Vector3 major(s, 0, 0);
      ConeDef flat(&base, &axis, &major, 1.0, 1.0, s, c);
      const Point3 centre(OFF, 0, 0);
      const UnitVector3 up(0, 0, 1);
      const Vector3 cylinder_major(RADIUS, 0, 0);
      ConeDef cylinder(&centre, &up, &cylinder_major, 1.0, 1.0, 0.0, 1.0);
      Box3 box(Interval(-1, 1), Interval(-1, 1), Interval(-1, 1));
      SurfaceIntersection *list = ssi_intersect(&flat, nullptr, nullptr, &cylinder, nullptr, nullptr, &box);
      ASSERT_NE(list, nullptr);
      for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
        if (r->curve == nullptr) continue;
        const Interval range = ssi_test::record_range(r);
        for (int k = 0; k <= 200; ++k) {
          Point3 p;
          r->curve->point_at(&p, range.low + (range.high - range.low) * k / 200, 0, 0);
          EXPECT_LT(gap(flat, p), 1e-8);
          EXPECT_LT(gap(cylinder, p), 1e-8);
        }
      }
      // Every point of the loop well inside the box lies on a curve.
      for (int k = 0; k < 72; ++k) {
        const double angle = 2 * 3.14159265358979 * k / 72;
        const double x = OFF + RADIUS * std::cos(angle), y = RADIUS * std::sin(angle);
        if (x > 0.98) continue;
        const Point3 truth(x, y, opening * c / s * std::hypot(x, y));
        EXPECT_LT(ssi_test::distance_to_records(list, truth), 1e-6) << "angle " << angle;
      }
      lib_free_surface_intersections(&list);
    }
  }
}

// A cylinder lying across a flat cone: two branches that run out through the cone's far circle
// round the box, found wherever they lie in the box.
TEST(SsiFlatConeApex, BranchesRunningOutOfTheBoxAreFoundInIt) {
  constexpr double RADIUS = 0.3;
  for (const double c : {1e-5, 1e-8}) {
    for (const double opening : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << "cosine " << c << " opening " << opening);
      const double s = std::sqrt(1 - c * c);
      const Point3 base(0, 0, opening * c);
      const UnitVector3 axis(0, 0, opening);
      const Vector3 major(s, 0, 0);
      ConeDef flat(&base, &axis, &major, 1.0, 1.0, s, c);
      const Point3 centre(0, 0.1, 0);
      const UnitVector3 along_x(1, 0, 0);
      const Vector3 cylinder_major(0, 0, RADIUS);
      ConeDef cylinder(&centre, &along_x, &cylinder_major, 1.0, 1.0, 0.0, 1.0);
      Box3 box(Interval(-1, 1), Interval(-1, 1), Interval(-1, 1));
      for (const bool flat_first : {true, false}) {
        SurfaceDef *a = flat_first ? &flat : &cylinder, *b = flat_first ? &cylinder : &flat;
        SurfaceIntersection *list = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, &box);
        ASSERT_NE(list, nullptr);
        for (int k = -9; k <= 9; ++k) {
          for (const double side : {-1.0, 1.0}) {
            // On the cylinder about y = 0.1 the cone's height is nearly 0: y = 0.1 +- 0.3.
            const double x = 0.1 * k, y = 0.1 + side * RADIUS;
            Point3 truth(x, y, opening * c / s * std::hypot(x, y));
            // The height on the cylinder puts the point back on it.
            truth.y = 0.1 + side * std::sqrt(RADIUS * RADIUS - truth.z * truth.z);
            EXPECT_LT(ssi_test::distance_to_records(list, truth), 1e-6) << "x " << x << " side " << side;
          }
        }
        lib_free_surface_intersections(&list);
      }
    }
  }
}

}  // namespace
