/*
 * Checks that points are reported inside, outside or on the boundary of a face, by comparing the
 * face, loop and spline queries with answers worked out separately. Builders make small planar,
 * curved and spline faces from vertices, edges and half-edges, and truth functions classify the
 * same points from coordinates or parameters. The random tests use fixed seeds and skip points
 * close to a boundary; points placed on boundaries are tested apart. Model entities are built
 * inside the change step the fixture keeps open, and the last test rolls that step back itself and
 * opens another to query again after its faces are gone.
 */
#include "operations/faces/point_in_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/torus_surface.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "geometry/entities/definition_entity_factory.h"
#include "operations/faces/surface_local_shape.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/face_fit_fixtures.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"

namespace {

using curved_face_fixture::PI;
using curved_face_fixture::vertex_at;
using curved_face_fixture::line_edge;
using curved_face_fixture::ring_loop;
using curved_face_fixture::polygon_loop;
using curved_face_fixture::arc_edge;
using curved_face_fixture::circle_edge;
using curved_face_fixture::cylinder_patch;
using curved_face_fixture::sphere_less_cap;
using curved_face_fixture::torus_patch;

using PointInFaceTest = RolledBackStepTest;

// An isolated vertex kept on a face: one edge without curve from the vertex to itself.
Loop *point_loop(const Point3 &p, Loop *next) {
  // The same vertex serves as both ends, so the edge is added to it once, and the loop is a ring
  // of a single half-edge. Having no curve, it bounds no area.
  Vertex *v = vertex_at(p);
  Edge *edge = new Edge(v, v, nullptr, 0);
  v->add_edge(edge);
  return ring_loop({edge}, {0}, next);
}

// A face on the plane z = 0 with normal +z over the loops (outer loops counter-clockwise seen
// from +z, holes clockwise).
Face *plane_face(Loop *loops) {
  const Point3 root(0, 0, 0);
  // With sense 0 the face keeps the plane's normal. A null loop pointer is allowed and gives a
  // face with no boundary at all.
  return new Face(loops, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
}

// 1 inside, 2 within tolerance of an edge, 3 outside the polygon, by the winding number.
int polygon_truth(const std::vector<Point3> &poly, const Point3 &p, double tolerance) {
  // The boundary test runs on the way round, so a point near a side returns at once, whatever the
  // winding so far.
  int winding = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point3 &a = poly[i];
    const Point3 &b = poly[(i + 1) % poly.size()];
    const double ex = b.x - a.x, ey = b.y - a.y;
    // The clamp keeps the nearest point on the segment. For the side (0, 0) to (2, 0) and the
    // point (3, 0.5) the raw value 1.5 becomes 1, and the distance is measured to the corner (2,
    // 0). Two equal neighbouring corners would divide zero by zero here.
    const double s = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    if (std::hypot(a.x + s * ex - p.x, a.y + s * ey - p.y) < tolerance) return PIF_ON_BOUNDARY;
    // Positive when the point lies to the left of the side as it runs from a to b.
    const double cross = ex * (p.y - a.y) - ey * (p.x - a.x);
    // One end of the height range is closed and the other open, so a corner level with the point
    // is not counted twice. For (0.5, 0.5) in the L outline the side from (2, 0) up to (2, 1)
    // gives a cross product of 1.5 and adds the single turn.
    if (a.y <= p.y && b.y > p.y && cross > 0) ++winding;
    if (a.y > p.y && b.y <= p.y && cross < 0) --winding;
  }
  // A clockwise outline winds to -1 and still counts as inside, so this answer ignores the
  // direction the polygon runs.
  return winding != 0 ? PIF_INSIDE : PIF_OUTSIDE;
}

// An L of area 3, run counter-clockwise, with its inner corner at (1, 1). The missing quarter lies
// inside the bounding box, so a box test alone cannot answer for it.
const std::vector<Point3> L_OUTLINE = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

struct PointCase {
  Point3 p;
  int expected;
};

TEST_F(PointInFaceTest, PlanarPolygonTable) {
  Face *face = plane_face(polygon_loop(L_OUTLINE, nullptr));
  // The points (0.999, 0.999) and (1.01, 1.01) sit on either side of the inner corner, and (1.5,
  // 1.5) is in the bounding box but outside the outline. The boundary points include both corners
  // and points within sides.
  const PointCase cases[] = {
      {{0.5, 0.5, 0}, PIF_INSIDE},     {{1.5, 0.5, 0}, PIF_INSIDE},   {{0.5, 1.5, 0}, PIF_INSIDE},
      {{0.999, 0.999, 0}, PIF_INSIDE}, {{1.5, 1.5, 0}, PIF_OUTSIDE},  {{1.01, 1.01, 0}, PIF_OUTSIDE},
      {{3.0, 0.5, 0}, PIF_OUTSIDE},    {{1.0, 1.5, 0}, PIF_ON_BOUNDARY}, {{1.5, 1.0, 0}, PIF_ON_BOUNDARY},
      {{1.0, 0.0, 0}, PIF_ON_BOUNDARY}, {{1.0, 1.0, 0}, PIF_ON_BOUNDARY}, {{0.0, 2.0, 0}, PIF_ON_BOUNDARY},
      {{0.0, 0.37, 0}, PIF_ON_BOUNDARY},
  };
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
    EXPECT_EQ(point_in_face(&c.p, face, nullptr, nullptr), c.expected);
  }
}

TEST_F(PointInFaceTest, SeededPointsOnPlanarPolygonsAgreeWithTheWindingNumber) {
  const std::vector<std::vector<Point3>> outlines = {
      L_OUTLINE,
      {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {3, 1, 0}, {2, 3, 0}, {1, 1, 0}, {0, 3, 0}},  // a comb
      {{0, 0, 0}, {1, 0.2, 0}, {0.3, 0.4, 0}, {1.1, 1.3, 0}, {-0.2, 0.9, 0}},
  };
  // The fixed seed repeats the same sequence of points from run to run.
  std::mt19937 random(25);
  for (size_t k = 0; k < outlines.size(); ++k) {
    SCOPED_TRACE(k);
    Face *face = plane_face(polygon_loop(outlines[k], nullptr));
    // The range reaches past the outlines on all sides: x runs from -0.5 to 4.5, and y, scaled by
    // 0.8, from -0.4 to 3.6, while the largest outline is 4 by 3.
    std::uniform_real_distribution<double> coordinate(-0.5, 4.5);
    const int count = sanitized_sample_count(2000);
    for (int i = 0; i < count; ++i) {
      const Point3 p(coordinate(random), coordinate(random) * 0.8, 0.0);
      // The truth is taken at a narrow tolerance first and then at 1e-6; a point that is boundary
      // at either one is left out of the comparison.
      const int truth = polygon_truth(outlines[k], p, 10.0 * g_resolution);
      // Points near but not on the boundary may come out either way: skipped.
      if (truth != PIF_ON_BOUNDARY && polygon_truth(outlines[k], p, 1.0e-6) == PIF_ON_BOUNDARY) continue;
      if (truth == PIF_ON_BOUNDARY) continue;
      ASSERT_EQ(point_in_face(&p, face, nullptr, nullptr), truth) << p.x << " " << p.y;
    }
    // Points on the edges, between the samples.
    for (size_t e = 0; e < outlines[k].size(); ++e) {
      const Point3 &a = outlines[k][e];
      const Point3 &b = outlines[k][(e + 1) % outlines[k].size()];
      // The value 1 is left out because it is the next side's 0, so each corner is tested once.
      for (double s : {0.0, 0.1, 0.6, 0.9}) {
        Point3 p;
        point3_interpolate(p, s, a, b);
        EXPECT_EQ(point_in_face(&p, face, nullptr, nullptr), PIF_ON_BOUNDARY) << e << " " << s;
      }
    }
  }
}

TEST_F(PointInFaceTest, SquareWithAHoleAndItsOuterLoopAlone) {
  // The hole runs clockwise, so the face's material lies outside it, and it is chained behind the
  // outer loop.
  Loop *hole = polygon_loop({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}, nullptr);
  Loop *outer = polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, hole);
  Face *face = plane_face(outer);
  const PointCase cases[] = {
      {{2, 2, 0}, PIF_OUTSIDE},      {{1.5, 2.5, 0}, PIF_OUTSIDE},  {{0.5, 0.5, 0}, PIF_INSIDE},
      {{3.5, 2.0, 0}, PIF_INSIDE},   {{2, 1, 0}, PIF_ON_BOUNDARY},   {{3, 3, 0}, PIF_ON_BOUNDARY},
  };
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
    EXPECT_EQ(point_in_face(&c.p, face, nullptr, nullptr), c.expected);
  }
  // Against the outer loop alone the hole is not there.
  const Point3 in_hole(2, 2, 0);
  // The loop query looks at the one loop it is given and does not follow the chain, so the middle
  // of the hole is inside the outer loop. The clockwise hole taken alone reports the same point as
  // outside.
  EXPECT_EQ(point_in_loop(&in_hole, outer, nullptr, nullptr, nullptr), PIF_INSIDE);
  EXPECT_EQ(point_in_loop(&in_hole, hole, nullptr, nullptr, nullptr), PIF_OUTSIDE);
}

// A face bounded only by holes is the plane beyond them: a point far off is inside it, the face box
// of its loops notwithstanding.
TEST_F(PointInFaceTest, FaceWhoseLoopsAreAllHolesCoversThePlaneBeyondThem) {
  // Loops are chained through their own next pointer, so the hole used by the first face cannot
  // also lead on to this one; the second face gets its own copy of it.
  Loop *second = polygon_loop({{6, 1, 0}, {6, 2, 0}, {7, 2, 0}, {7, 1, 0}}, nullptr);
  Loop *first = polygon_loop({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}, nullptr);
  const struct {
    const char *name;
    Face *face;
  } faces[] = {{"one hole", plane_face(first)}, {"two holes", plane_face(polygon_loop({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}, second))}};
  // These answers hold for both faces, as none of the points falls within the second hole. The
  // point (-50, 30) is far outside the box of the loops and has to be inside the face all the
  // same.
  const PointCase cases[] = {
      {{2, 2, 0}, PIF_OUTSIDE},     {{1.5, 2.5, 0}, PIF_OUTSIDE},  {{0.5, 0.5, 0}, PIF_INSIDE},
      {{4, 2, 0}, PIF_INSIDE},      {{-50, 30, 0}, PIF_INSIDE},    {{2, -9, 0}, PIF_INSIDE},
      {{2, 1, 0}, PIF_ON_BOUNDARY}, {{3, 3, 0}, PIF_ON_BOUNDARY},
  };
  for (const auto &f : faces) {
    for (const PointCase &c : cases) {
      SCOPED_TRACE(testing::Message() << f.name << ": " << c.p.x << " " << c.p.y);
      EXPECT_EQ(point_in_face(&c.p, f.face, nullptr, nullptr), c.expected);
    }
  }
  const Point3 in_second(6.5, 1.5, 0);
  EXPECT_EQ(point_in_face(&in_second, faces[1].face, nullptr, nullptr), PIF_OUTSIDE);
  // Nothing bounds a face that keeps only an isolated vertex, however far the point.
  const Point3 far_off(7, 8, 0);
  EXPECT_EQ(point_in_face(&far_off, plane_face(point_loop(Point3(0.5, 0.5, 0), nullptr)), nullptr, nullptr),
            PIF_INSIDE);
}

TEST_F(PointInFaceTest, FacesWithoutLoopsOrSamples) {
  const Point3 p(7, 8, 0);
  // With no loops at all the whole plane belongs to the face.
  EXPECT_EQ(point_in_face(&p, plane_face(nullptr), nullptr, nullptr), PIF_INSIDE);
  // A face whose only loop keeps an isolated vertex: nothing bounds it.
  const Point3 near_vertex(0.5, 0.5, 0);
  // The point coincides with the isolated vertex and is still expected inside, not on the
  // boundary.
  EXPECT_EQ(point_in_face(&near_vertex, plane_face(point_loop(Point3(0.5, 0.5, 0), nullptr)), nullptr, nullptr),
            PIF_INSIDE);
  // A point loop first does not make every point of the face box inside: the outline decides.
  Face *with_vertex = plane_face(point_loop(Point3(0.5, 0.5, 0), polygon_loop(L_OUTLINE, nullptr)));
  const PointCase cases[] = {
      {{1.5, 1.5, 0}, PIF_OUTSIDE}, {{0.5, 1.5, 0}, PIF_INSIDE}, {{1.0, 1.5, 0}, PIF_ON_BOUNDARY}};
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
    EXPECT_EQ(point_in_face(&c.p, with_vertex, nullptr, nullptr), c.expected);
  }
}

TEST_F(PointInFaceTest, PlacementMovesTheFace) {
  Face *face = plane_face(polygon_loop(L_OUTLINE, nullptr));
  // Query points are given in placed space: (10.5, 1.5) stands for (0.5, 1.5) in the upright arm
  // of the L, while (0.5, 0.5), inside the face before it is placed, now corresponds to (-9.5,
  // 0.5).
  Transform shift;
  transform_make_translation(shift, Vector3(10, 0, 0));
  const PointCase cases[] = {
      {{10.5, 1.5, 0}, PIF_INSIDE}, {{11.5, 1.5, 0}, PIF_OUTSIDE}, {{0.5, 0.5, 0}, PIF_OUTSIDE}, {{11, 1.5, 0}, PIF_ON_BOUNDARY}};
  for (const PointCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
    EXPECT_EQ(point_in_face(&c.p, face, &shift, nullptr), c.expected);
  }
}

TEST_F(PointInFaceTest, LoopShapeAnswersPointsOutsideTheLoopBoxWithoutARay) {
  Loop *loop = polygon_loop(L_OUTLINE, nullptr);
  // The returned face is not needed, but building it gives the loop an owning face and through it
  // a plane.
  plane_face(loop);
  struct Case {
    int type;
    Point3 p;
    int expected;
  };
  // With direction x: beyond the box's low end inside, beyond its high end outside.
  const Case cases[] = {
      {SHAPE_FINITE, {5, 5, 0}, PIF_OUTSIDE}, {SHAPE_OUTER, {5, 5, 0}, PIF_INSIDE},
      {SHAPE_AROUND, {-3, 0.5, 0}, PIF_INSIDE}, {SHAPE_AROUND, {5, 0.5, 0}, PIF_OUTSIDE},
      // Within the box's x range the full test runs.
      {SHAPE_AROUND, {1.5, 5, 0}, PIF_OUTSIDE}, {SHAPE_FINITE, {0.5, 0.5, 0}, PIF_INSIDE},
      {SHAPE_OUTER, {1.5, 1.5, 0}, PIF_OUTSIDE}, {SHAPE_UNCLASSIFIED, {5, 5, 0}, PIF_OUTSIDE},
  };
  // The loop is the same L throughout, so an inside answer at (5, 5) can come only from the shape
  // passed in. At (1.5, 1.5), within the loop's box, the outer shape is not enough and the real
  // outline says outside.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << ": " << c.p.x << " " << c.p.y);
    SurfaceLocalShape shape(c.type);
    // The direction is set for all the types, though the cases that depend on it are those of a
    // loop that goes round.
    shape.direction = Vector3(1, 0, 0);
    EXPECT_EQ(point_in_loop(&c.p, loop, nullptr, &shape, nullptr), c.expected);
  }
}


// Angle about the z axis in [0, 2 pi).
double azimuth(const Point3 &p) {
  // The arc tangent ranges from -pi to pi, so a point on the negative y axis moves from -pi/2 to 3
  // pi/2. A point just below the positive x axis comes out close to 2 pi and not 0, and the truth
  // functions therefore look at both ends.
  const double a = std::atan2(p.y, p.x);
  return a < 0 ? a + 2 * PI : a;
}

// The part of a curved surface a face covers, as an answer for a surface point: inside, on the
// boundary within tolerance, outside.
struct CurvedFaceCase {
  const char *name;
  Face *(*build)();
  // Covers more of the surface than the face does, so that inside and outside answers both turn up
  // among the samples.
  Point3 (*surface_point)(double s, double t);  // s, t in [0, 1)
  int (*truth)(const Point3 &p, double tolerance);
};

// The heights run from -0.3 to 1.3 on the unit cylinder, past both ends of a face that covers 0 to
// 1.
Point3 on_cylinder(double s, double t) {
  const double a = 2 * PI * s;
  return Point3(std::cos(a), std::sin(a), -0.3 + 1.6 * t);
}
int cylinder_patch_truth(const Point3 &p, double tol) {
  const double a = azimuth(p);
  // The face spans azimuths from 0 to 3 pi/2; the inner test shrinks that arc by the tolerance and
  // the next one widens it.
  const bool in_arc = a > tol && a < 1.5 * PI - tol;
  const bool on_arc = a >= -tol && a <= 1.5 * PI + tol;
  // An azimuth such as 2 pi - 1e-7 lies outside the widened arc but belongs to the side at 0,
  // which this catches across the wrap.
  const bool near_side = std::fabs(a) < tol || std::fabs(a - 2 * PI) < tol || std::fabs(a - 1.5 * PI) < tol;
  if (p.z < -tol || p.z > 1 + tol || (!on_arc && !near_side)) return PIF_OUTSIDE;
  if (in_arc && p.z > tol && p.z < 1 - tol) return PIF_INSIDE;
  return PIF_ON_BOUNDARY;
}

Point3 on_sphere(double s, double t) {
  // Taking z uniformly, and not the latitude, spreads the points evenly over the sphere's area.
  const double a = 2 * PI * s, z = 2 * t - 1, r = std::sqrt(1 - z * z);
  return Point3(r * std::cos(a), r * std::sin(a), z);
}
// The face is the part of the unit sphere below the circle at z = 0.5.
int sphere_less_cap_truth(const Point3 &p, double tol) {
  if (std::fabs(p.z - 0.5) < tol) return PIF_ON_BOUNDARY;
  return p.z < 0.5 ? PIF_INSIDE : PIF_OUTSIDE;
}

Point3 on_torus(double s, double t) {
  // The tube has radius 1 about a circle of radius 3, so the distance from the axis ranges from 2
  // on the inner equator to 4 on the outer one.
  const double a = 2 * PI * s, v = 2 * PI * t, r = 3 + std::cos(v);
  return Point3(r * std::cos(a), r * std::sin(a), std::sin(v));
}
int torus_patch_truth(const Point3 &p, double tol) {
  const double a = azimuth(p);
  // The distance from the axis turns an angle into a length along the surface, so the tolerance
  // means the same on the inner and the outer equator. The tube direction needs no test, because
  // the patch goes all the way round it.
  const double reach = std::hypot(p.x, p.y);
  if (std::fabs(a) * reach < tol || std::fabs(a - 2 * PI) * reach < tol || std::fabs(a - 1.5 * PI) * reach < tol)
    return PIF_ON_BOUNDARY;
  return a < 1.5 * PI ? PIF_INSIDE : PIF_OUTSIDE;
}

// The cone from the apex (0, 0, 1) down to the unit circle at z = 0, the apex kept by a point
// loop.
Face *cone_with_apex() {
  Edge *base = circle_edge(Point3(0, 0, 0), g_z_axis, Vector3(1, 0, 0));
  Loop *loops = ring_loop({base}, {0}, point_loop(Point3(0, 0, 1), nullptr));
  const Point3 centre(0, 0, 0);
  const Vector3 major(1, 0, 0);
  // The sine and cosine of 45 degrees; with the first negated the radius shrinks along +z as 1 -
  // z, from 1 at the base circle to 0 at the apex, which matches the points of on_cone.
  const double h = std::sqrt(0.5);
  return new Face(loops, nullptr, new ConeSurface(&centre, &g_z_axis, &major, 1.0, -h, h), 0);
}
Point3 on_cone(double s, double t) {
  // The heights run from -0.3 to 0.95, so samples fall below the base circle as well as above it
  // but stop short of the apex, where the radius is 0.
  const double a = 2 * PI * s, z = -0.3 + 1.25 * t;
  return Point3((1 - z) * std::cos(a), (1 - z) * std::sin(a), z);
}
// Height alone decides, which holds as long as the point is on the cone and below the apex.
int cone_truth(const Point3 &p, double tol) {
  if (std::fabs(p.z) < tol) return PIF_ON_BOUNDARY;
  return p.z > 0 ? PIF_INSIDE : PIF_OUTSIDE;
}

// The order matters: the boundary table further down picks its faces by index into this array.
const CurvedFaceCase CURVED_FACES[] = {
    {"cylinder patch", cylinder_patch, on_cylinder, cylinder_patch_truth},
    {"sphere less a cap", sphere_less_cap, on_sphere, sphere_less_cap_truth},
    {"torus patch", torus_patch, on_torus, torus_patch_truth},
    {"cone with apex", cone_with_apex, on_cone, cone_truth},
};

TEST_F(PointInFaceTest, SeededPointsOnCurvedFacesAgreeWithTheirParameterBoxes) {
  std::mt19937 random(132);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const CurvedFaceCase &c : CURVED_FACES) {
    SCOPED_TRACE(c.name);
    Face *face = c.build();
    const int count = sanitized_sample_count(1000);
    for (int i = 0; i < count; ++i) {
      const Point3 p = c.surface_point(unit(random), unit(random));
      // Samples within 1e-6 of an edge are skipped here; the boundary itself is tested with chosen
      // points below.
      const int truth = c.truth(p, 1.0e-6);
      if (truth == PIF_ON_BOUNDARY) continue;
      ASSERT_EQ(point_in_face(&p, face, nullptr, nullptr), truth) << p.x << " " << p.y << " " << p.z;
    }
  }
}

TEST_F(PointInFaceTest, BoundaryPointsOfCurvedFaces) {
  struct Case {
    int face;
    Point3 p;
  };
  // The radius of the circle at z = 0.5 on the unit sphere, where the cap was cut off.
  const double h = std::sqrt(0.75);
  // Face 0 is tested on both arcs and both straight sides, face 1 on its cut circle, face 2 on the
  // meridians at azimuth 0 and 3 pi/2 at different places round the tube, and face 3 on its base
  // circle.
  const Case cases[] = {
      {0, {std::cos(1.0), std::sin(1.0), 0.0}}, {0, {0, -1, 0.4}}, {0, {1, 0, 0.5}}, {0, {-1, 0, 1}},
      {1, {h, 0, 0.5}}, {1, {0, -h, 0.5}}, {1, {h * std::cos(2.0), h * std::sin(2.0), 0.5}},
      {2, {4, 0, 0}}, {2, {3, 0, 1}}, {2, {0, -2, 0}}, {2, {0, -3 + std::cos(2.0), std::sin(2.0)}},
      {3, {1, 0, 0}}, {3, {std::cos(2.5), std::sin(2.5), 0}},
  };
  Face *faces[4];
  for (int i = 0; i < 4; ++i) faces[i] = CURVED_FACES[i].build();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << CURVED_FACES[c.face].name << ": " << c.p.x << " " << c.p.y << " " << c.p.z);
    EXPECT_EQ(point_in_face(&c.p, faces[c.face], nullptr, nullptr), PIF_ON_BOUNDARY);
  }
}

// The tube section between two meridians, and on the reversed face the rest of the torus: points
// all round the tube, on the equators and off them, against the meridian angle's interval.
TEST_F(PointInFaceTest, TubeSectionOfATorusAndItsComplementOnTheReversedFace) {
  const double major = 2.0, minor = 0.5, theta0 = 1.0, theta1 = 2.5;
  // The circle starts at its outermost point. With rising set, the normal (sin, -cos, 0) crossed
  // with the outward radius gives +z, so the circle climbs there; otherwise it descends.
  const auto meridian = [&](double theta, bool rising) {
    const Vector3 e(std::cos(theta), std::sin(theta), 0);
    const UnitVector3 normal(rising ? e.y : -e.y, rising ? -e.x : e.x, 0);
    return circle_edge(Point3(major * e.x, major * e.y, 0), normal, Vector3(minor * e.x, minor * e.y, 0));
  };
  // The loops are the same for both senses. Reversing the face turns its normal over, so the
  // material moves to the other side of both circles and the face becomes the rest of the torus.
  for (int sense : {0, 1}) {
    // Seen from outside the material lies to the left of a loop. At theta1 the circle climbs on
    // the outer equator, which puts the material towards smaller angles, and at theta0 it
    // descends, towards larger ones; together they enclose the section.
    Loop *loops = ring_loop({meridian(theta1, true)}, {0}, ring_loop({meridian(theta0, false)}, {0}, nullptr));
    const Point3 centre(0, 0, 0);
    const Vector3 axis(0, 0, 1);
    Face *face = new Face(loops, nullptr, new TorusSurface(&centre, &axis, major, minor), sense);
    // The angles 1.2, 1.75 and 2.4 lie in the section and the other four outside it, also after
    // adding whole turns, so the plain comparison with theta0 and theta1 below is enough.
    for (double theta : {0.0, 1.2, 1.75, 2.4, 3.5, -1.0, PI}) {
      for (double phi : {0.0, PI, 0.5 * PI, -0.5 * PI, -1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "sense " << sense << " theta " << theta << " phi " << phi);
        const double d = major + minor * std::cos(phi);
        const Point3 p(d * std::cos(theta), d * std::sin(theta), minor * std::sin(phi));
        const bool in_section = theta > theta0 && theta < theta1;
        // The two conditions agree for a point in the section on the forward face and for a point
        // off it on the reversed face. With sense 1 and theta 0 both are false, so inside is
        // expected.
        EXPECT_EQ(point_in_face(&p, face, nullptr, nullptr), in_section == (sense == 0) ? PIF_INSIDE : PIF_OUTSIDE);
      }
    }
  }
}

TEST_F(PointInFaceTest, SphereAndTorusFaceBoxesReachOnlyTheExtremesInsideTheFace) {
  // The sphere less its top cap does not reach z = 1; the torus patch keeps x = -4 (azimuth pi).
  Box3 box;
  Face *sphere = sphere_less_cap();
  // The option is switched on just for the box call and set back to 0 straight after it, so that
  // it does not carry over into later tests.
  opt_sphere_box_from_loops.set_int(1);
  sphere->surface->box(&box, sphere->first_loop);
  opt_sphere_box_from_loops.set_int(0);
  EXPECT_NEAR(box.z.high, 0.5, 1e-9);
  EXPECT_NEAR(box.z.low, -1.0, 1e-9);
  // The cut circle has a radius of about 0.866, so a reach of 1 in x has to come from the equator
  // in the interior of the face, not from its edge.
  EXPECT_NEAR(box.x.high, 1.0, 1e-9);
  Face *torus = torus_patch();
  torus->surface->box(&box, torus->first_loop);
  // Azimuth pi is inside the patch and on neither of its end meridians, so the box has to look for
  // extremes between the edges. The same goes for y = 4 at azimuth pi/2.
  EXPECT_NEAR(box.x.low, -4.0, 1e-9);
  EXPECT_NEAR(box.y.high, 4.0, 1e-9);
  EXPECT_NEAR(box.x.high, 4.0, 1e-9);
}


// The parameter-plane truth of a face bounded by the iso-parameter lines of a box.
int param_box_truth(const ParamBox &box, const Param2 &uv, double tol) {
  // A point counts as inside when it clears all four sides by the tolerance and as outside when it
  // passes any one of them by more; the band between is boundary.
  const bool in = uv.u > box.u.low + tol && uv.u < box.u.high - tol && uv.v > box.v.low + tol && uv.v < box.v.high - tol;
  const bool out = uv.u < box.u.low - tol || uv.u > box.u.high + tol || uv.v < box.v.low - tol || uv.v > box.v.high + tol;
  return in ? PIF_INSIDE : out ? PIF_OUTSIDE : PIF_ON_BOUNDARY;
}

// A face on the spline surface bounded by the iso-parameter lines of box: each side an edge on
// the surface's iso curve, its half-edge carrying the matching parameter segment.
Face *iso_box_face(const SurfaceDef &def, const ParamBox &box) {
  // The corners run counter-clockwise in the parameter plane, so sides 0 and 2 run along u and
  // sides 1 and 3 along v.
  const Param2 corners[4] = {{box.u.low, box.v.low}, {box.u.high, box.v.low}, {box.u.high, box.v.high},
                             {box.u.low, box.v.high}};
  Vertex *vertices[4];
  for (int i = 0; i < 4; ++i) vertices[i] = vertex_at(face_fit_fixture::point_at(def, corners[i]));
  HalfEdge *uses[4];
  for (int i = 0; i < 4; ++i) {
    const Param2 &a = corners[i], &b = corners[(i + 1) % 4];
    // Exact equality is enough, because both corners of such a side copy the same bound of the
    // box.
    const bool along_u = a.v == b.v;
    const std::unique_ptr<CurveDef> iso(along_u ? def.iso_curve_at_v(a.v) : def.iso_curve_at_u(a.u));
    // The iso curve runs with the surface parameter; the edge runs it backwards where the side does.
    const double from = along_u ? a.u : a.v, to = along_u ? b.u : b.v;
    // Sides 0 and 1 go up in their parameter and use their edges forwards; sides 2 and 3 come back
    // down and use them reversed.
    const int sense = from < to ? 0 : 1;
    // The edge has to start at the lower parameter because its curve runs that way. For side 2
    // that is corner 3, although the loop meets corner 2 first.
    Vertex *start = sense == 0 ? vertices[i] : vertices[(i + 1) % 4];
    Vertex *end = sense == 0 ? vertices[(i + 1) % 4] : vertices[i];
    Edge *edge = new Edge(start, end, curve_def_make_entity(iso.get()), 0);
    start->add_edge(edge);
    end->add_edge(edge);
    uses[i] = new HalfEdge(edge, sense, nullptr, nullptr);
    const Param2 &low = sense == 0 ? a : b, &high = sense == 0 ? b : a;
    double t0 = 0.0, t1 = 0.0;
    // The parameter segment is laid over the edge's own range, so that the same parameter gives
    // the same point on the curve and on its image.
    edge->start_param(&t0);
    edge->end_param(&t1);
    const ParamCurveDef segment(param_curve_fixture::segment(low.u, low.v, high.u, high.v, t0, t1), 0.0, &def);
    ParamCurveDef use_curve = segment;
    // The image has to run the way the half-edge does, not the way the edge does, or the sides
    // would not join up head to tail in the parameter plane.
    if (sense == 1) use_curve.reverse();
    uses[i]->set_param_curve(new ParamCurveEntity(&use_curve));
  }
  // The half-edges are made with null neighbours and linked once all four exist, since the ring
  // refers both forwards and backwards.
  for (int i = 0; i < 4; ++i) {
    uses[i]->set_next(uses[(i + 1) % 4]);
    uses[(i + 1) % 4]->set_previous(uses[i]);
  }
  return new Face(new Loop(uses[0], nullptr), nullptr, surface_def_make_entity(&def), 0);
}

TEST_F(PointInFaceTest, SeededPointsOnASplineFaceAgreeWithItsParameterBox) {
  const SplineSurfaceDef def = spline_surface_fixture::saddle();
  // The box lies well inside the sampled range of u from 0 to 1 and v from 0 to 2, so about a
  // quarter of the points fall within it.
  const ParamBox box(Interval(0.25, 0.75), Interval(0.5, 1.5));
  Face *face = iso_box_face(def, box);
  std::mt19937 random(127);
  std::uniform_real_distribution<double> u(0.0, 1.0), v(0.0, 2.0);
  const int count = sanitized_sample_count(300);
  for (int i = 0; i < count; ++i) {
    const Param2 uv(u(random), v(random));
    const int truth = param_box_truth(box, uv, 1.0e-6);
    if (truth == PIF_ON_BOUNDARY) continue;
    const Point3 p = face_fit_fixture::point_at(def, uv);
    // The parameters are handed over together with the point, so the answer does not depend on
    // finding them again from the position.
    ASSERT_EQ(point_in_face(&p, face, nullptr, &uv), truth) << uv.u << " " << uv.v;
  }
  // The points lie on the lower side, the right side, the upper left corner and the upper side of
  // the box.
  for (const Param2 &uv : {Param2(0.5, 0.5), Param2(0.75, 1.0), Param2(0.25, 1.5), Param2(0.3, 1.5)}) {
    SCOPED_TRACE(testing::Message() << uv.u << " " << uv.v);
    EXPECT_EQ(point_in_face_spline(&uv, face->first_loop, nullptr, &def, 1), PIF_ON_BOUNDARY);
  }
}

TEST_F(PointInFaceTest, PeriodicSplineFaceTakesAPointAWholePeriodAwayAsTheSame) {
  // A band of the sphere across the seam of v.
  const SplineSurfaceDef def = spline_surface_fixture::sphere();
  const double p = def.period_v();
  // The range of v from -0.5 to 0.5 straddles v = 0, so its lower half corresponds to values just
  // below a whole period.
  Face *face = iso_box_face(def, ParamBox(Interval(1.0, 2.0), Interval(-0.5, 0.5)));
  struct Case {
    Param2 uv;
    int expected;
  };
  // Reduced by whole periods, 0.2 - p is 0.2 and p - 0.2 is -0.2, both in the band, while 1.0 + p
  // is 1.0 and stays out. The case with u = 0.5 misses the range of u, from 1 to 2, whatever v is.
  const Case cases[] = {
      {{1.5, 0.0}, PIF_INSIDE},        {{1.5, p}, PIF_INSIDE},        {{1.5, 2 * p}, PIF_INSIDE},
      {{1.5, 0.2 - p}, PIF_INSIDE},     {{1.5, p - 0.2}, PIF_INSIDE},  {{1.5, 1.0}, PIF_OUTSIDE},
      {{1.5, 1.0 + p}, PIF_OUTSIDE},    {{1.5, -1.0 - p}, PIF_OUTSIDE}, {{0.5, 0.0}, PIF_OUTSIDE},
      {{1.5, 0.5 + p}, PIF_ON_BOUNDARY},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.uv.u << " " << c.uv.v);
    EXPECT_EQ(point_in_face_spline(&c.uv, face->first_loop, nullptr, &def, 1), c.expected);
  }
}

TEST_F(PointInFaceTest, SplineHalfEdgeWithoutParameterCurveRaises37001) {
  const SplineSurfaceDef def = spline_surface_fixture::saddle();
  Face *face = iso_box_face(def, ParamBox(Interval(0.25, 0.75), Interval(0.5, 1.5)));
  // One side out of four loses its image while its edge keeps its curve. The point asked about is
  // the middle of the box, far from that side, and the query still has to raise.
  face->first_loop->first_half_edge->next->set_param_curve(nullptr);
  const Param2 uv(0.5, 1.0);
  const Point3 p = face_fit_fixture::point_at(def, uv);
  EXPECT_EQ(raised_code([&] { point_in_face(&p, face, nullptr, &uv); }), MSG_SPLINE_FACE_TRIM_FAILED);
}

}  // namespace

namespace {

// A spline face's image is kept from one query to the next; a change to its boundary under the
// same loop must be seen by the next query, and a roll-back that frees the face must leave the
// kept image harmless.
TEST_F(PointInFaceTest, SplineFaceAnswersFollowItsBoundaryAcrossQueriesAndRollBacks) {
  const SplineSurfaceDef def = spline_surface_fixture::saddle();
  Face *face = iso_box_face(def, ParamBox(Interval(0.25, 0.75), Interval(0.5, 1.5)));
  // Both faces lie on the same surface and differ only in the upper limit of v, 1.0 here against
  // 1.5.
  Face *shorter = iso_box_face(def, ParamBox(Interval(0.25, 0.75), Interval(0.5, 1.0)));
  // The point at v = 1.25 is in the longer box alone and the one at v = 0.75 in both, so the first
  // tells which boundary an answer was based on.
  const Param2 upper(0.5, 1.25), lower(0.5, 0.75);
  const Point3 p_upper = face_fit_fixture::point_at(def, upper), p_lower = face_fit_fixture::point_at(def, lower);
  // The second round repeats the same queries on an unchanged loop, so an answer from a kept image
  // has to match the first.
  for (int repeat = 0; repeat < 2; ++repeat) {
    EXPECT_EQ(point_in_face(&p_upper, face, nullptr, &upper), PIF_INSIDE);
    EXPECT_EQ(point_in_face(&p_lower, face, nullptr, &lower), PIF_INSIDE);
  }
  // The same loop, now round the shorter box.
  face->first_loop->set_first_half_edge(shorter->first_loop->first_half_edge);
  // The loop is the same object as before and only its half-edges differ, so an image recognised
  // by the loop alone would still answer inside.
  EXPECT_EQ(point_in_face(&p_upper, face, nullptr, &upper), PIF_OUTSIDE);
  EXPECT_EQ(point_in_face(&p_lower, face, nullptr, &lower), PIF_INSIDE);
  // Placed elsewhere, the same loop is another image.
  Transform lift;
  transform_make_translation(lift, Vector3(0, 0, 5));
  const Point3 lifted(p_lower.x, p_lower.y, p_lower.z + 5);
  EXPECT_EQ(point_in_face(&lifted, face, &lift, &lower), PIF_INSIDE);
  // The parameters lie in the box, but the point is 5 below the placed surface, so the position
  // has to count as well.
  EXPECT_EQ(point_in_face(&p_lower, face, &lift, &lower), PIF_OUTSIDE);

  // The fixture's step rolled back frees both faces while their images are kept.
  change_step_end(0, 1);
  change_step_begin(0);
  // The new face has the shorter boundary and may be given memory the freed ones used, so an image
  // kept from the longer box would show up as a wrong answer for the upper point.
  Face *again = iso_box_face(def, ParamBox(Interval(0.25, 0.75), Interval(0.5, 1.0)));
  EXPECT_EQ(point_in_face(&p_upper, again, nullptr, &upper), PIF_OUTSIDE);
  EXPECT_EQ(point_in_face(&p_lower, again, nullptr, &lower), PIF_INSIDE);
}

}  // namespace
