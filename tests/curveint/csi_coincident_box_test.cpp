// Curves lying in a surface: the coincident piece reported is the one inside the box of interest
// (and inside a bounded surface), with the sides beyond it not claimed to be on the surface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"

namespace {

std::vector<IntersectionPoint> records_of(IntersectionPoint *list) {
  std::vector<IntersectionPoint> out;
  for (IntersectionPoint *r = list; r != nullptr; r = r->next) out.push_back(*r);
  lib_free_intersection_points(list);
  return out;
}

bool on(int state) { return state == CS_ON || state == CS_ON_BEYOND_BOX; }

LineDef line(Point3 root, Vector3 direction) {
  const UnitVector3 d(direction);
  return LineDef(&root, &d, 1.0);
}

// The cylinder of radius 1 about the z axis, and the cone about it through the unit circle at
// z = 0 with half-angle 30 degrees.
ConeDef cylinder() {
  const Point3 c(0, 0, 0);
  const UnitVector3 n(0, 0, 1);
  const Vector3 m(1, 0, 0);
  return ConeDef(&c, &n, &m, 1.0, 1.0, 0.0, 1.0);
}
constexpr double HALF_ANGLE = 0.5235987755982988;
ConeDef cone() {
  const Point3 c(0, 0, 0);
  const UnitVector3 n(0, 0, 1);
  const Vector3 m(1, 0, 0);
  return ConeDef(&c, &n, &m, 1.0, 1.0, std::sin(HALF_ANGLE), std::cos(HALF_ANGLE));
}

// A ruling of each surface, from z = -5 to z = 5 or unbounded, against the box |x|, |y| <= 4,
// |z| <= 3: the piece on the surface is the one from z = -3 to z = 3, on the surface inside the
// box, undecided beyond it.
TEST(CsiCoincidentBox, ARulingIsCutToTheBox) {
  const ConeDef cyl = cylinder(), con = cone();
  const double t = std::tan(HALF_ANGLE);
  struct Case {
    const char *name;
    const SurfaceDef *surface;
    Point3 root;
    Vector3 direction;  // unit, z component positive
  };
  const double lean = std::sqrt(1 + t * t);
  const Case cases[] = {
      {"cylinder", &cyl, Point3(1, 0, 0), Vector3(0, 0, 1)},
      {"cone", &con, Point3(1, 0, 0), Vector3(t / lean, 0, 1 / lean)},
      {"cylinder backwards", &cyl, Point3(0, -1, 0), Vector3(0, 0, -1)},
  };
  Box3 box(Interval(-4, 4), Interval(-4, 4), Interval(-3, 3));
  for (const Case &c : cases) {
    const LineDef ruling = line(c.root, c.direction);
    for (const bool bounded : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (bounded ? " bounded" : " open"));
      // |z| runs up to 5 over the bounded piece.
      const double speed = std::fabs(c.direction.z);
      const double t0 = -5.0 / speed, t1 = 5.0 / speed;
      Point3 p0, p1;
      ruling.point_at(&p0, t0, 0, 0);
      ruling.point_at(&p1, t1, 0, 0);
      CurveBounds bounds = bounded ? CurveBounds(&p0, t0, &p1, t1) : CurveBounds(nullptr, 0.0, nullptr, 0.0);
      const std::vector<IntersectionPoint> got = records_of(csi_intersect(&ruling, c.surface, &bounds, &box));
      ASSERT_EQ(got.size(), 2u);
      const double z_in = c.direction.z > 0 ? -3.0 : 3.0;
      EXPECT_NEAR(got[0].position.z, z_in, 1e-9);
      EXPECT_NEAR(got[1].position.z, -z_in, 1e-9);
      EXPECT_NEAR(got[0].parameter, -3.0 / speed, 1e-9);
      EXPECT_NEAR(got[1].parameter, 3.0 / speed, 1e-9);
      EXPECT_EQ(got[0].relation_after, CS_ON);
      EXPECT_EQ(got[1].relation_before, CS_ON);
      EXPECT_EQ(got[0].relation_before, CS_UNDECIDED);
      EXPECT_EQ(got[1].relation_after, CS_UNDECIDED);
    }
  }
}

// A ruling that lies in the box over its whole bounded piece keeps its ends, on the surface on
// both sides; one that misses the box keeps the answer beyond it.
TEST(CsiCoincidentBox, APieceInsideTheBoxOrOutsideItKeepsItsEnds) {
  const ConeDef cyl = cylinder();
  const LineDef ruling = line(Point3(1, 0, 0), Vector3(0, 0, 1));
  Point3 p0(1, 0, -1), p1(1, 0, 2);
  Box3 box(Interval(-2, 2), Interval(-2, 2), Interval(-3, 3));
  CurveBounds inside(&p0, -1.0, &p1, 2.0);
  const std::vector<IntersectionPoint> got = records_of(csi_intersect(&ruling, &cyl, &inside, &box));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].parameter, -1.0);
  EXPECT_EQ(got[1].parameter, 2.0);
  for (const IntersectionPoint &r : got) {
    EXPECT_EQ(r.relation_before, CS_ON);
    EXPECT_EQ(r.relation_after, CS_ON);
  }
  Box3 apart(Interval(5, 6), Interval(5, 6), Interval(5, 6));
  CurveBounds outside(&p0, -1.0, &p1, 2.0);
  for (const IntersectionPoint &r : records_of(csi_intersect(&ruling, &cyl, &outside, &apart))) {
    EXPECT_NE(r.relation_before, CS_ON);
    EXPECT_NE(r.relation_after, CS_ON);
  }
}

// A circle lying in a plane, on a sphere and round a cylinder, and a spline curve lying in a
// plane, with their ends open: wholly inside the box they are on the surface, not beyond the box.
TEST(CsiCoincidentBox, ACurveWithOpenEndsWhollyInsideTheBoxIsOnTheSurface) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef floor(&origin, &up);
  const SphereDef ball(&origin, 1.0);
  const ConeDef cyl = cylinder();
  const UnitVector3 n(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const EllipseDef circle(&origin, &n, &major, 1.0);
  Box3 box(Interval(-2, 2), Interval(-2, 2), Interval(-2, 2));
  // A spline curve in the floor too: a cubic through points of it.
  const SplineCurveDef in_floor(csi_fixture::cubic_curve({Point3(-1, 0, 0), Point3(0, 0.5, 0), Point3(1, -0.5, 0),
                                                          Point3(1.5, 1, 0)}),
                                0.0, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    const CurveDef *curve;
    const SurfaceDef *surface;
  };
  const Case cases[] = {{&circle, &floor}, {&circle, &ball}, {&circle, &cyl}, {&in_floor, &floor}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "curve kind " << c.curve->kind() << " surface kind " << c.surface->kind());
    CurveBounds open(nullptr, 0.0, nullptr, 0.0);
    const std::vector<IntersectionPoint> got = records_of(csi_intersect(c.curve, c.surface, &open, &box));
    ASSERT_FALSE(got.empty());
    for (const IntersectionPoint &r : got) {
      EXPECT_EQ(r.relation_before, CS_ON);
      EXPECT_EQ(r.relation_after, CS_ON);
    }
  }
}

// The saddle S(u, v) = (u, v, (2u - 1)(2v - 1)) over the unit square and its ruling v = 3/4, run
// from x = -1 to x = 2: the line lies on the patch from x = 0 to x = 1 and leaves it at both ends.
TEST(CsiCoincidentBox, ALineLeavingASaddleAlongARulingIsNotOnItBeyond) {
  const std::vector<double> g = csi_fixture::greville(3, 1);
  const SplineSurfaceDef saddle(
      csi_fixture::height_patch(1, 1, [&](int i, int j) { return (2 * g[i] - 1) * (2 * g[j] - 1); }));
  const double lean = std::sqrt(2.0);
  const LineDef ruling = line(Point3(0, 0.75, -0.5), Vector3(1 / lean, 0, 1 / lean));
  Point3 p0, p1;
  const double t0 = -lean, t1 = 2 * lean;
  ruling.point_at(&p0, t0, 0, 0);
  ruling.point_at(&p1, t1, 0, 0);
  CurveBounds bounds(&p0, t0, &p1, t1);
  const std::vector<IntersectionPoint> got = records_of(csi_intersect(&ruling, &saddle, &bounds, nullptr));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].position.x, 0.0, 1e-7);
  EXPECT_NEAR(got[1].position.x, 1.0, 1e-7);
  EXPECT_TRUE(on(got[0].relation_after));
  EXPECT_TRUE(on(got[1].relation_before));
  EXPECT_FALSE(on(got[0].relation_before));
  EXPECT_FALSE(on(got[1].relation_after));
}

}  // namespace
