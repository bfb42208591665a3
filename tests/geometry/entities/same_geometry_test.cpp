// Same-geometry tests of surfaces and curves: senses taken both ways, kind by kind near the
// tolerances, and the kinds the merging operations leave alone.

#include "geometry/entities/same_geometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/torus_surface.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/topology/surface_entity.h"
#include "runtime/settings/tolerance.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using SameGeometryTest = RolledBackStepTest;

// Compares pairs of surfaces and of curves, listed in tables with the expected answer, and tries
// each listed pair in both argument orders. Surfaces are compared together with a reversal flag
// for each side, so one pair is asked about under four combinations, while curves are compared
// without any sense. Near misses are scaled from the global tolerances: half a resolution must
// still count as the same and two must not. The small builders turn plain numbers into entities,
// and the last tests cover which surfaces count as free-form and how spline surfaces compare.
const Point3 k_origin(0, 0, 0);
const UnitVector3 k_up(0, 0, 1);
const UnitVector3 k_down(0, 0, -1);

// One question put to a pair of surfaces: whether each side is taken reversed, and the answer
// expected for that combination.
struct SensePair {
  int reversed_a, reversed_b, same;
};

// The name labels a failure. Both pointers may be the same object, which tests that the flags
// still matter when the geometry is plainly identical.
struct SurfaceCase {
  const char *name;
  SurfaceEntity *a;
  SurfaceEntity *b;
  std::vector<SensePair> senses;
};

SurfaceEntity *plane(const Point3 &root, const UnitVector3 &normal) { return new PlaneSurface(&root, &normal); }

// The sign of the radius carries the sense: 2 and -2 describe the same points with the surface
// facing opposite ways.
SurfaceEntity *sphere(const Point3 &centre, double signed_radius) {
  const SphereDef def(&centre, signed_radius);
  return new SphereSurface(&def);
}

// The sign of the minor radius carries the sense, as the radius does for a sphere. Turning the
// axis round changes neither the points nor the sense.
SurfaceEntity *torus(const Point3 &centre, const Vector3 &axis, double major, double signed_minor) {
  const TorusDef def(&centre, &axis, major, signed_minor);
  return new TorusSurface(&def);
}

// A circular cone about the z axis whose radius grows by sin / cos per unit of height along the
// base normal.
SurfaceEntity *cone(double centre_height, const UnitVector3 &normal, double radius, double sin_half_angle,
                    double cos_half_angle, double ratio = 1.0, const Vector3 &major_direction = Vector3(1, 0, 0)) {
  const Point3 centre(0, 0, centre_height);
  Vector3 major;
  // The major axis holds the base radius as its length, so the direction passed in must have
  // length 1 for the radius to be the one asked for.
  vec3_scale(major, radius, major_direction);
  const ConeDef def(&centre, &normal, &major, ratio, 1.0, sin_half_angle, cos_half_angle);
  return new ConeSurface(&def);
}

TEST_F(SameGeometryTest, SurfacesCompareByKindAndSense) {
  // Distances in the table are multiples of the resolution in force, so the cases stay on their
  // side of the limit if that setting changes.
  const double resolution = g_resolution;
  SurfaceEntity *one_plane = plane(k_origin, k_up);
  SurfaceEntity *one_sphere = sphere(k_origin, 2.0);
  // Surfaces with the same points and sense agree exactly when the two flags are equal. For
  // opposite senses the answers swap, because reversing just one side brings them together.
  const std::vector<SensePair> same_sense = {{0, 0, 1}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<SensePair> opposite_sense = {{0, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  // Used where the points themselves differ, so that no choice of flags may give a match. Of the
  // cones, the one seen from the other end does match: from radius 2.5 at height 2 it changes by
  // -0.75 per unit downwards, giving 2.5 - 1.5 = 1 at height 0, as the first cone has. With 2.4
  // the radius misses by 0.1.
  const std::vector<SensePair> never = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}};
  // Radius 1 at height 0 growing by 0.75 per unit: 2.5 at height 2.
  const std::vector<SurfaceCase> cases = {
      {"one plane taken both ways", one_plane, one_plane, same_sense},
      {"one sphere taken both ways", one_sphere, one_sphere, same_sense},
      {"planes through one point with opposite normals", plane(k_origin, k_up), plane(k_origin, k_down),
       opposite_sense},
      {"one plane by another root", plane(k_origin, k_up), plane(Point3(3, -4, 0), k_up), same_sense},
      {"parallel planes half a resolution apart", plane(k_origin, k_up), plane(Point3(0, 0, 0.5 * resolution), k_up),
       same_sense},
      {"parallel planes two resolutions apart", plane(k_origin, k_up), plane(Point3(0, 0, 2 * resolution), k_up), never},
      {"planes turned by ten direction tolerances", plane(k_origin, k_up),
       plane(k_origin, UnitVector3(10 * g_direction_tolerance, 0, 1)), never},
      {"spheres of opposite sense", sphere(k_origin, 2.0), sphere(k_origin, -2.0), opposite_sense},
      {"spheres of radii two resolutions apart", sphere(k_origin, 2.0), sphere(k_origin, 2.0 + 2 * resolution), never},
      {"spheres with centres half a resolution apart", sphere(k_origin, 2.0),
       sphere(Point3(0.5 * resolution, 0, 0), 2.0), same_sense},
      {"tori of opposite sense", torus(k_origin, Vector3(0, 0, 1), 3.0, 1.0), torus(k_origin, Vector3(0, 0, 1), 3.0, -1.0),
       opposite_sense},
      {"tori with opposite axes", torus(k_origin, Vector3(0, 0, 1), 3.0, 1.0),
       torus(k_origin, Vector3(0, 0, -1), 3.0, 1.0), same_sense},
      {"tori of other major radii", torus(k_origin, Vector3(0, 0, 1), 3.0, 1.0),
       torus(k_origin, Vector3(0, 0, 1), 3.5, 1.0), never},
      {"cones with centres at different heights", cone(0, k_up, 1.0, 0.6, 0.8), cone(2, k_up, 2.5, 0.6, 0.8),
       same_sense},
      {"cones whose radii miss at the second height", cone(0, k_up, 1.0, 0.6, 0.8), cone(2, k_up, 2.4, 0.6, 0.8),
       never},
      {"one cone described from the other end", cone(0, k_up, 1.0, 0.6, 0.8), cone(2, k_down, 2.5, -0.6, 0.8),
       same_sense},
      {"cones of other openings", cone(0, k_up, 1.0, 0.6, 0.8), cone(0, k_up, 1.0, 0.8, 0.6), never},
      {"elliptic cones with turned major axes", cone(0, k_up, 1.0, 0.6, 0.8, 0.5),
       cone(0, k_up, 1.0, 0.6, 0.8, 0.5, Vector3(0, 1, 0)), never},
      {"circular cones with turned major axes", cone(0, k_up, 1.0, 0.6, 0.8),
       cone(0, k_up, 1.0, 0.6, 0.8, 1.0, Vector3(0, 1, 0)), same_sense},
      {"a plane and a sphere", plane(k_origin, k_up), sphere(k_origin, 2.0), never},
  };
  for (const SurfaceCase &c : cases) {
    SCOPED_TRACE(c.name);
    // All four flag combinations are asked, since a test that ignored the flags would still pass
    // the two with equal ones.
    for (const SensePair &s : c.senses) {
      SCOPED_TRACE(::testing::Message() << "reversed " << s.reversed_a << " and " << s.reversed_b);
      EXPECT_EQ(same_geometry(c.a, s.reversed_a, c.b, s.reversed_b), s.same);
      // Each flag moves along with its surface. Swapping only the surfaces would ask a different
      // question whenever the flags differ.
      EXPECT_EQ(same_geometry(c.b, s.reversed_b, c.a, s.reversed_a), s.same) << "the test is symmetric";
    }
  }
}

TEST_F(SameGeometryTest, ObjectsThatAreNoSurfacesAreNeverTheSame) {
  const UnitVector3 x(1, 0, 0);
  CurveEntity *line = new LineCurve(&k_origin, &x);
  // A curve is given where a surface is expected, so the answer must come from the type before any
  // surface data is read.
  EXPECT_EQ(same_geometry(line, 0, plane(k_origin, k_up), 0), 0);
  // Two bare surface entities have no kind and so nothing to compare. The answer is 0 even though
  // their types and flags agree.
  EXPECT_EQ(same_geometry(new SurfaceEntity(), 0, new SurfaceEntity(), 0), 0);
}

// A single answer is enough here, as the curve comparison takes no reversal flags.
struct CurveCase {
  const char *name;
  CurveEntity *a;
  CurveEntity *b;
  int same;
};

CurveEntity *line(const Point3 &root, const UnitVector3 &direction) { return new LineCurve(&root, &direction); }

// The length of the major axis is the larger radius and the ratio scales it to the smaller one:
// (2, 0, 0) with 0.5 reaches 2 along x and 1 along y. The defaults let a case name only what
// differs.
CurveEntity *ellipse(const Vector3 &major_axis, double ratio, const Point3 &centre = k_origin,
                     const UnitVector3 &normal = k_up) {
  return new EllipseCurve(&centre, &normal, &major_axis, ratio);
}

TEST_F(SameGeometryTest, CurvesCompareByKind) {
  const double resolution = g_resolution;
  const UnitVector3 x(1, 0, 0), minus_x(-1, 0, 0);
  CurveEntity *one_line = line(k_origin, x);
  // Direction is ignored, so a line run backwards or a circle with its normal turned over still
  // matches. The major axis counts only when the ratio is not 1: turning (2, 0, 0) to (0, 2, 0)
  // leaves a circle alone, but at ratio 0.5 the long side moves from x to y. Pointing it the
  // opposite way changes nothing, as an ellipse is symmetric about its centre.
  const std::vector<CurveCase> cases = {
      {"one line", one_line, one_line, 1},
      {"a line by another root and the other way", line(k_origin, x), line(Point3(5, 0, 0), minus_x), 1},
      {"parallel lines two resolutions apart", line(k_origin, x), line(Point3(0, 2 * resolution, 0), x), 0},
      {"parallel lines half a resolution apart", line(k_origin, x), line(Point3(0, 0.5 * resolution, 0), x), 1},
      {"crossing lines", line(k_origin, x), line(k_origin, UnitVector3(1, 1, 0)), 0},
      {"circles with turned major axes", ellipse(Vector3(2, 0, 0), 1.0), ellipse(Vector3(0, 2, 0), 1.0), 1},
      {"ellipses of ratio 0.5 with turned major axes", ellipse(Vector3(2, 0, 0), 0.5), ellipse(Vector3(0, 2, 0), 0.5),
       0},
      {"ellipses of ratio 0.5 with opposite major axes", ellipse(Vector3(2, 0, 0), 0.5),
       ellipse(Vector3(-2, 0, 0), 0.5), 1},
      {"circles of opposite normals", ellipse(Vector3(2, 0, 0), 1.0),
       ellipse(Vector3(2, 0, 0), 1.0, k_origin, k_down), 1},
      {"circles of other radii", ellipse(Vector3(2, 0, 0), 1.0), ellipse(Vector3(2 + 2 * resolution, 0, 0), 1.0), 0},
      {"circles of other centres", ellipse(Vector3(2, 0, 0), 1.0), ellipse(Vector3(2, 0, 0), 1.0, Point3(0, 0, 1)), 0},
      {"circles in tilted planes", ellipse(Vector3(2, 0, 0), 1.0),
       ellipse(Vector3(2, 0, 0), 1.0, k_origin, UnitVector3(0, 1, 1)), 0},
      {"ellipses of other ratios", ellipse(Vector3(2, 0, 0), 0.5), ellipse(Vector3(2, 0, 0), 0.6), 0},
      {"a line and an ellipse", line(k_origin, x), ellipse(Vector3(2, 0, 0), 1.0), 0},
  };
  for (const CurveCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(same_curve_geometry(c.a, c.b), c.same);
    // Asked in the other order too, so that neither curve can act as the reference for the
    // tolerance.
    EXPECT_EQ(same_curve_geometry(c.b, c.a), c.same);
  }
}

TEST_F(SameGeometryTest, OnlyTheAnalyticKindsAreNotFreeForm) {
  const Vector3 z(0, 0, 1);
  EXPECT_EQ(surface_is_free_form(plane(k_origin, k_up)), 0);
  EXPECT_EQ(surface_is_free_form(sphere(k_origin, 1.0)), 0);
  EXPECT_EQ(surface_is_free_form(torus(k_origin, z, 3.0, 1.0)), 0);
  EXPECT_EQ(surface_is_free_form(cone(0, k_up, 1.0, 0.6, 0.8)), 0);
  // An entity whose kind is not recognised counts as free-form, so code that relies on analytic
  // data must not assume that free-form means spline.
  EXPECT_EQ(surface_is_free_form(new SurfaceEntity()), 1) << "an entity of no analytic kind";
  const SplineSurfaceDef saddle = spline_surface_fixture::saddle();
  EXPECT_EQ(surface_is_free_form(new SplineSurface(&saddle)), 1);
}

// Spline surfaces compare by their definitions: one implementation shared, each sense.
TEST_F(SameGeometryTest, SplineSurfacesCompareByDefinition) {
  const SplineSurfaceDef saddle = spline_surface_fixture::saddle();
  // This local name hides the sphere builder above for the rest of the test.
  const SplineSurfaceDef sphere = spline_surface_fixture::sphere();
  // Two separate entities made from one definition, so a match cannot come from comparing the
  // entity pointers.
  SurfaceEntity *a = new SplineSurface(&saddle);
  SurfaceEntity *b = new SplineSurface(&saddle);
  EXPECT_EQ(same_geometry(a, 0, b, 0), 1);
  EXPECT_EQ(same_geometry(a, 1, b, 1), 1);
  // Reversing one side breaks the match even though the implementation is shared, as with the
  // analytic kinds.
  EXPECT_EQ(same_geometry(a, 1, b, 0), 0);
  // Another spline definition and then another kind of surface: both must give 0 with equal flags.
  EXPECT_EQ(same_geometry(a, 0, new SplineSurface(&sphere), 0), 0);
  EXPECT_EQ(same_geometry(a, 0, plane(k_origin, k_up), 0), 0);
}

}  // namespace
