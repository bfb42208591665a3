// Branch directions at torus contact and apex points, against the principal curvatures of a
// ring torus (Euler's formula) and the tangent cone of a spindle torus at its apex.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/torus_pairs/torus_branch_directions.h"

namespace {

TorusDef torus(double major, double minor) {
  const Point3 c(0, 0, 0);
  const Vector3 z(0, 0, 1);
  return TorusDef(&c, &z, major, minor);
}

// At the outer equator (3, 0, 0) of the torus R = 2, r = 1 the meridian curvature is 1 and the
// parallel one 1/3; at the inner equator (1, 0, 0) they are 1 and -1. The meridian runs along z,
// the parallel along y. A branch direction at angle theta from the meridian has the normal
// curvature km cos^2 + kp sin^2 of the other surface.
TEST(TorusBranchDirections, ContactDirectionsFollowEulersFormula) {
  struct Case {
    const char *name;
    double minor;
    Point3 at;
    double curvature;
    int expected;
    double km, kp;
  };
  const Case cases[] = {
      {"sphere of the meridian's curvature", 1.0, {3, 0, 0}, 1.0, 1, 1.0, 1 / 3.0},
      {"sphere of the parallel's curvature", 1.0, {3, 0, 0}, 1 / 3.0, 1, 1.0, 1 / 3.0},
      {"sphere between", 1.0, {3, 0, 0}, 0.5, 2, 1.0, 1 / 3.0},
      {"sphere more curved than both", 1.0, {3, 0, 0}, 2.0, 0, 1.0, 1 / 3.0},
      {"plane at the outer equator", 1.0, {3, 0, 0}, 0.0, 0, 1.0, 1 / 3.0},
      {"plane at the inner equator", 1.0, {1, 0, 0}, 0.0, 2, 1.0, -1.0},
      {"reversed torus, plane at the inner equator", -1.0, {1, 0, 0}, 0.0, 2, -1.0, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TorusDef t = torus(2.0, c.minor);
    UnitVector3 d1, d2;
    ASSERT_EQ(torus_branch_directions_at_contact(c.at, &t, c.curvature, &d1, &d2), c.expected);
    if (c.expected == 1) {
      const bool meridian = std::fabs(c.curvature - c.km) < 1e-12;
      EXPECT_NEAR(std::fabs(meridian ? d1.z : d1.y), 1.0, 1e-12);
    }
    if (c.expected != 2) continue;
    for (const UnitVector3 &d : {d1, d2}) {
      EXPECT_NEAR(d.x, 0.0, 1e-12);
      const double cos2 = d.z * d.z, sin2 = d.y * d.y;
      EXPECT_NEAR(c.km * cos2 + c.kp * sin2, c.curvature, 1e-12);
    }
    // Mirror images across the parallel.
    EXPECT_NEAR(d1.y, d2.y, 1e-12);
    EXPECT_NEAR(d1.z, -d2.z, 1e-12);
  }
}

// The spindle torus R = 1, r = 1.5 has its apexes at height h = sqrt(1.25); its tube circles
// meet the axis at the angle atan(h / R) from it.
TEST(TorusBranchDirections, ApexDirectionsLieOnTheTangentCone) {
  const TorusDef spindle = torus(1.0, 1.5);
  const double h = std::sqrt(1.25);
  const double cos_axis = 1.0 / 1.5;  // R / r
  struct Case {
    const char *name;
    double apex_z;
    Vector3 normal;
    int expected;
  };
  const double a = std::atan(h);  // the generators' angle from the axis
  const Case cases[] = {
      {"plane through the axis", h, {1, 0, 0}, 2},
      {"plane through the axis, lower apex", -h, {0.6, 0.8, 0}, 2},
      {"plane across the axis", h, {0, 0, 1}, 0},
      {"plane tilted less than the cone", h, {std::sin(0.2), 0, std::cos(0.2)}, 0},
      {"plane tilted more than the cone", h, {std::cos(0.2), 0, std::sin(0.2)}, 2},
      {"plane touching the cone", h, {std::cos(a), 0, -std::sin(a)}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Point3 apex(0, 0, c.apex_z);
    const UnitVector3 n(c.normal);
    UnitVector3 d1, d2;
    ASSERT_EQ(torus_branch_directions_at_apex(&spindle, apex, n, &d1, &d2), c.expected);
    if (c.expected == 0) continue;
    for (const UnitVector3 &d : {d1, d2}) {
      EXPECT_NEAR(vec3_dot(d, n), 0.0, 1e-9);
      EXPECT_NEAR(std::fabs(d.z), cos_axis, 1e-7);
    }
    // Two lines, or one where the plane touches the cone.
    const double along = std::fabs(vec3_dot(d1, d2));
    if (std::string(c.name) == "plane touching the cone") {
      EXPECT_NEAR(along, 1.0, 1e-6);
    } else {
      EXPECT_LT(along, 1.0 - 1e-3);
    }
  }
}

}  // namespace
