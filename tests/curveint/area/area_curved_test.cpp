// Areas of faces on spheres, tori and spline surfaces against closed forms (and, for the spline
// faces, a direct double integral of the area density), at several relative accuracies, with the
// reported error bounding the true one; the same loops on a reversed face give the negated area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/entities/torus_surface.h"
#include "geometry/spline/spline_surface_def.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "curveint/area/area_properties.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"
#include "tests/support/raised_code.h"

namespace {

using curved_face_fixture::circle_edge;
using curved_face_fixture::PI;
using curved_face_fixture::ring_loop;
using curved_face_fixture::vertex_at;

using AreaCurvedTest = RolledBackStepTest;

const double k_accuracies[] = {1e-3, 1e-6, 1e-9};

// An arc from from to to about centre, turning about normal; its major axis points at from.
Edge *arc_edge(Vertex *from, Vertex *to, const Point3 &centre, const UnitVector3 &normal) {
  const Point3 &a = from->point->position;
  const Vector3 major(a.x - centre.x, a.y - centre.y, a.z - centre.z);
  Edge *edge = new Edge(from, to, new EllipseCurve(&centre, &normal, &major, 1.0), 0);
  from->add_edge(edge);
  if (to != from) to->add_edge(edge);
  return edge;
}

Edge *closed_circle(const Point3 &centre, const UnitVector3 &normal, const Vector3 &radial) {
  return circle_edge(centre, normal, radial);
}

// The face's signed area at each accuracy: within the reported relative error (which is at most
// the accuracy) of the expected one. A negative area's error is undefined and it gets no second
// pass, whose tolerance would follow the area rather than the face's box: it is held to a few
// times the accuracy.
void expect_area_at_accuracies(Face *face, double expected) {
  for (double accuracy : k_accuracies) {
    SCOPED_TRACE(testing::Message() << "accuracy " << accuracy);
    double error = -2.0;
    const double area = signed_area(face, accuracy, &error);
    const double true_error = std::fabs(area - expected) / std::fabs(expected);
    if (expected > 0.0) {
      EXPECT_GE(error, 0.0);
      EXPECT_LE(error, accuracy);
      EXPECT_LE(true_error, std::max(error, 1e-13)) << "area " << area << " expected " << expected;
    } else {
      EXPECT_EQ(error, -1.0);
      EXPECT_LE(true_error, 4.0 * accuracy) << "area " << area << " expected " << expected;
    }
  }
}

// ---- spheres ----

Point3 on_sphere(double radius, double lon, double lat) {
  return Point3(radius * std::cos(lat) * std::cos(lon), radius * std::cos(lat) * std::sin(lon),
                radius * std::sin(lat));
}

Face *sphere_face(Loop *loops, double radius, int sense) {
  const Point3 centre(0, 0, 0);
  return new Face(loops, nullptr, new SphereSurface(&centre, radius), sense);
}

// The sphere above (up) or below the parallel at latitude lat, bounded by that parallel alone.
Loop *parallel_loop(double radius, double lat, bool region_above) {
  const UnitVector3 normal(0, 0, region_above ? 1.0 : -1.0);
  return ring_loop({closed_circle(Point3(0, 0, radius * std::sin(lat)), normal,
                                  Vector3(radius * std::cos(lat), 0, 0))},
                   {0}, nullptr);
}

// The zone between the parallels at lat0 < lat1.
Loop *zone_loops(double radius, double lat0, double lat1) {
  Loop *upper = parallel_loop(radius, lat1, false);
  Loop *lower = parallel_loop(radius, lat0, true);
  lower->next = upper;
  return lower;
}

// The quadrangle between the longitudes lon0 - half_width and lon0 + half_width and the latitudes
// lat0 < lat1, counter-clockwise about the outward normal; lat1 at the pole makes it a triangle.
Loop *lune_loop(double radius, double lon0, double half_width, double lat0, double lat1) {
  const double west = lon0 - half_width, east = lon0 + half_width;
  const bool at_pole = lat1 >= PI / 2.0;
  Vertex *a = vertex_at(on_sphere(radius, west, lat0));
  Vertex *b = vertex_at(on_sphere(radius, east, lat0));
  Vertex *c = vertex_at(on_sphere(radius, east, lat1));
  Vertex *d = at_pole ? c : vertex_at(on_sphere(radius, west, lat1));
  const Point3 origin(0, 0, 0);
  const UnitVector3 up(0, 0, 1), down(0, 0, -1);
  // A meridian at lon rises about (sin lon, -cos lon, 0).
  const UnitVector3 rise_east(std::sin(east), -std::cos(east), 0);
  const UnitVector3 fall_west(-std::sin(west), std::cos(west), 0);
  std::vector<Edge *> edges{arc_edge(a, b, Point3(0, 0, radius * std::sin(lat0)), up),
                            arc_edge(b, c, origin, rise_east)};
  if (!at_pole) edges.push_back(arc_edge(c, d, Point3(0, 0, radius * std::sin(lat1)), down));
  edges.push_back(arc_edge(d, a, origin, fall_west));
  return ring_loop(edges, std::vector<int>(edges.size(), 0), nullptr);
}

struct SphereCase {
  const char *name;
  double radius;
  std::function<Loop *(double radius)> loops;  // null: the whole sphere
  double area;                                 // over radius squared
};

TEST_F(AreaCurvedTest, SphereFacesTable) {
  const double s45 = std::sin(PI / 4.0);
  const SphereCase cases[] = {
      {"whole sphere", 1.5, nullptr, 4.0 * PI},
      {"northern hemisphere", 1.0, [](double r) { return parallel_loop(r, 0.0, true); }, 2.0 * PI},
      {"southern hemisphere", 2.0, [](double r) { return parallel_loop(r, 0.0, false); }, 2.0 * PI},
      {"cap above 45 degrees", 1.0, [](double r) { return parallel_loop(r, PI / 4.0, true); },
       2.0 * PI * (1.0 - s45)},
      {"below 30 degrees", 3.0, [](double r) { return parallel_loop(r, PI / 6.0, false); }, 3.0 * PI},
      {"zone -20 to 50 degrees", 1.0, [](double r) { return zone_loops(r, -PI / 9.0, 5.0 * PI / 18.0); },
       2.0 * PI * (std::sin(5.0 * PI / 18.0) + std::sin(PI / 9.0))},
      {"lune across the seam", 1.0, [](double r) { return lune_loop(r, 0.0, PI / 6.0, -0.3, 0.7); },
       (PI / 3.0) * (std::sin(0.7) + std::sin(0.3))},
      {"lune away from the seam", 2.0, [](double r) { return lune_loop(r, 2.0, 0.4, -1.0, 0.2); },
       0.8 * (std::sin(0.2) + std::sin(1.0))},
      {"lune ending on the seam", 1.0, [](double r) { return lune_loop(r, PI / 4.0, PI / 4.0, 0.1, 0.6); },
       (PI / 2.0) * (std::sin(0.6) - std::sin(0.1))},
      {"cap about the seam", 1.0,
       [](double r) {
         return ring_loop({closed_circle(Point3(r * std::cos(0.5), 0, 0), UnitVector3(1, 0, 0),
                                         Vector3(0, 0, r * std::sin(0.5)))},
                          {0}, nullptr);
       },
       2.0 * PI * (1.0 - std::cos(0.5))},
      {"tilted cap across the seam", 1.0,
       [](double r) {
         const Point3 axis = on_sphere(1.0, 0.3, 0.2);
         const double c = std::cos(0.6), s = std::sin(0.6);
         // A radial direction in the cap's plane: axis x z, normalised.
         const double n = std::hypot(axis.y, axis.x);
         return ring_loop({closed_circle(Point3(r * c * axis.x, r * c * axis.y, r * c * axis.z),
                                         UnitVector3(axis.x, axis.y, axis.z),
                                         Vector3(r * s * axis.y / n, -r * s * axis.x / n, 0))},
                          {0}, nullptr);
       },
       2.0 * PI * (1.0 - std::cos(0.6))},
      {"triangle to the pole across the seam", 1.0,
       [](double r) { return lune_loop(r, 0.0, 0.5, 0.2, PI / 2.0); }, 1.0 * (1.0 - std::sin(0.2))},
  };
  for (const SphereCase &c : cases) {
    for (int sense : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << " sense " << sense);
      Face *face = sphere_face(c.loops ? c.loops(c.radius) : nullptr, c.radius, sense);
      const double area = c.area * c.radius * c.radius;
      // The same loops on the reversed face bound the rest of the sphere, which lies on their
      // left seen from inside; without loops the face is the whole sphere either way.
      const double whole = 4.0 * PI * c.radius * c.radius;
      expect_area_at_accuracies(face, sense == 1 && c.loops ? whole - area : area);
    }
  }
}

// The sphere below z = 1/2 of the shared fixtures: 2 pi (1 + 1/2).
TEST_F(AreaCurvedTest, SphereLessCapFixture) { expect_area_at_accuracies(curved_face_fixture::sphere_less_cap(), 3.0 * PI); }

// ---- tori ----

Point3 on_torus(double major, double minor, double theta, double phi) {
  const double d = major + minor * std::cos(phi);
  return Point3(d * std::cos(theta), d * std::sin(theta), minor * std::sin(phi));
}

Face *torus_face(Loop *loops, double major, double minor, int sense) {
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  return new Face(loops, nullptr, new TorusSurface(&centre, &axis, major, minor), sense);
}

// The meridian circle at theta, rising in tube angle when rising is set.
Edge *meridian_circle(double major, double minor, double theta, bool rising) {
  const Vector3 e(std::cos(theta), std::sin(theta), 0);
  const UnitVector3 normal(rising ? e.y : -e.y, rising ? -e.x : e.x, 0);
  return closed_circle(Point3(major * e.x, major * e.y, 0), normal, Vector3(minor * e.x, minor * e.y, 0));
}

// The tube between the meridians at theta0 < theta1.
Loop *tube_section_loops(double major, double minor, double theta0, double theta1) {
  return ring_loop({meridian_circle(major, minor, theta1, true)}, {0},
                   ring_loop({meridian_circle(major, minor, theta0, false)}, {0}, nullptr));
}

// The patch theta0 <= theta <= theta1, phi0 <= phi <= phi1, counter-clockwise about the outward
// normal.
Loop *torus_patch_loop(double major, double minor, double theta0, double theta1, double phi0, double phi1) {
  Vertex *a = vertex_at(on_torus(major, minor, theta0, phi0));
  Vertex *b = vertex_at(on_torus(major, minor, theta1, phi0));
  Vertex *c = vertex_at(on_torus(major, minor, theta1, phi1));
  Vertex *d = vertex_at(on_torus(major, minor, theta0, phi1));
  const UnitVector3 up(0, 0, 1), down(0, 0, -1);
  const auto meridian_centre = [major](double theta) {
    return Point3(major * std::cos(theta), major * std::sin(theta), 0);
  };
  const UnitVector3 rise1(std::sin(theta1), -std::cos(theta1), 0);
  const UnitVector3 fall0(-std::sin(theta0), std::cos(theta0), 0);
  std::vector<Edge *> edges{arc_edge(a, b, Point3(0, 0, minor * std::sin(phi0)), up),
                            arc_edge(b, c, meridian_centre(theta1), rise1),
                            arc_edge(c, d, Point3(0, 0, minor * std::sin(phi1)), down),
                            arc_edge(d, a, meridian_centre(theta0), fall0)};
  return ring_loop(edges, {0, 0, 0, 0}, nullptr);
}

// The area of the torus over theta0..theta1 and phi0..phi1.
double torus_patch_area(double major, double minor, double dtheta, double phi0, double phi1) {
  return dtheta * minor * (major * (phi1 - phi0) + minor * (std::sin(phi1) - std::sin(phi0)));
}

struct TorusCase {
  const char *name;
  std::function<Face *(int sense)> build;
  double area;
  // Whole: a face without loops, the same area whichever way it faces. Fixed: a built fixture
  // facing its own way only. Reversible: on the reversed face the same loops bound the rest of
  // the torus.
  enum { REVERSIBLE, WHOLE, FIXED } kind;
  double whole;  // the whole torus's area
};

TEST_F(AreaCurvedTest, TorusFacesTable) {
  const double spindle_max = std::acos(-0.5);  // R 1, r 2
  const double k_ring = 12.0 * PI * PI;          // R 3, r 1
  const double k_spindle = torus_patch_area(1.0, 2.0, 2.0 * PI, -spindle_max, spindle_max);
  const TorusCase cases[] = {
      {"whole ring torus", [](int sense) { return torus_face(nullptr, 3.0, 1.0, sense); }, 12.0 * PI * PI, TorusCase::WHOLE, k_ring},
      {"whole spindle torus", [](int sense) { return torus_face(nullptr, 1.0, 2.0, sense); },
       torus_patch_area(1.0, 2.0, 2.0 * PI, -spindle_max, spindle_max), TorusCase::WHOLE, k_ring},
      {"ring band about the outer equator",
       [](int) { return torus_band_build(3.0, 1.0, 0.7).front(); },
       torus_patch_area(3.0, 1.0, 2.0 * PI, -0.7, 0.7), TorusCase::FIXED, k_ring},
      {"spindle band about the outer equator",
       [](int) { return torus_band_build(1.0, 2.0, PI / 3.0).front(); },
       torus_patch_area(1.0, 2.0, 2.0 * PI, -PI / 3.0, PI / 3.0), TorusCase::FIXED, k_ring},
      {"tube section across the seam",
       [](int sense) { return torus_face(tube_section_loops(3.0, 1.0, -0.6, 0.9), 3.0, 1.0, sense); },
       torus_patch_area(3.0, 1.0, 1.5, -PI, PI), TorusCase::REVERSIBLE, k_ring},
      {"tube section away from the seam",
       [](int sense) { return torus_face(tube_section_loops(2.0, 0.5, 1.0, 2.5), 2.0, 0.5, sense); },
       torus_patch_area(2.0, 0.5, 1.5, -PI, PI), TorusCase::REVERSIBLE, 8.0 * PI * PI * 0.5},
      {"fixture patch bounded on the seam", [](int) { return curved_face_fixture::torus_patch(); },
       torus_patch_area(3.0, 1.0, 1.5 * PI, -PI, PI), TorusCase::FIXED, k_ring},
      {"patch across the seam",
       [](int sense) { return torus_face(torus_patch_loop(3.0, 1.0, -0.5, 0.8, -0.4, 1.1), 3.0, 1.0, sense); },
       torus_patch_area(3.0, 1.0, 1.3, -0.4, 1.1), TorusCase::REVERSIBLE, k_ring},
      {"patch across the seam and the inner equator",
       [](int sense) { return torus_face(torus_patch_loop(3.0, 1.0, -0.5, 0.8, 2.5, 3.9), 3.0, 1.0, sense); },
       torus_patch_area(3.0, 1.0, 1.3, 2.5, 3.9), TorusCase::REVERSIBLE, k_ring},
      {"patch starting on the seam",
       [](int sense) { return torus_face(torus_patch_loop(3.0, 1.0, 0.0, 0.8, -0.4, 1.1), 3.0, 1.0, sense); },
       torus_patch_area(3.0, 1.0, 0.8, -0.4, 1.1), TorusCase::REVERSIBLE, k_ring},
      {"patch away from the seam",
       [](int sense) { return torus_face(torus_patch_loop(3.0, 1.0, 1.0, 2.0, -2.0, 0.5), 3.0, 1.0, sense); },
       torus_patch_area(3.0, 1.0, 1.0, -2.0, 0.5), TorusCase::REVERSIBLE, k_ring},
      {"spindle patch across the seam",
       [](int sense) { return torus_face(torus_patch_loop(1.0, 2.0, -0.3, 0.4, -1.2, 1.5), 1.0, 2.0, sense); },
       torus_patch_area(1.0, 2.0, 0.7, -1.2, 1.5), TorusCase::REVERSIBLE, k_spindle},
  };
  for (const TorusCase &c : cases) {
    for (int sense : {0, 1}) {
      if (sense == 1 && c.kind == TorusCase::FIXED) continue;
      SCOPED_TRACE(testing::Message() << c.name << " sense " << sense);
      expect_area_at_accuracies(c.build(sense),
                                sense == 1 && c.kind == TorusCase::REVERSIBLE ? c.whole - c.area : c.area);
    }
  }
}

// A unit cube less a torus, the whole body placed with scale 10: the block's 600 and the cavity's
// 100 times 4 pi^2 0.3 0.1, whichever way the cavity faces.
TEST_F(AreaCurvedTest, BlockLessTorus) {
  CubeModel cube = cube_build(true);
  const Point3 centre(0.5, 0.5, 0.5);
  const Vector3 axis(0, 0, 1);
  Face *cavity = new Face(nullptr, nullptr, new TorusSurface(&centre, &axis, 0.3, 0.1), 1);
  cube.shell->set_next(new Shell(cavity, nullptr, nullptr));
  Transform scaling;
  cube.body->set_transform(new TransformEntity(&transform_make_scaling(scaling, 10.0)));
  const double expected = 600.0 + 12.0 * PI * PI;
  for (double accuracy : k_accuracies) {
    SCOPED_TRACE(testing::Message() << "accuracy " << accuracy);
    double error = -2.0;
    const double area = signed_area(cube.body, accuracy, &error);
    EXPECT_GE(error, 0.0);
    EXPECT_LE(error, accuracy);
    EXPECT_LE(std::fabs(area - expected) / expected, std::max(error, 1e-13));
  }
}

// ---- spline surfaces ----

// The bilinear patch over [0, 1]^2 through the four corners (v fastest: (0,0), (0,1), (1,0), (1,1)).
SplineSurfaceDef bilinear(const Point3 corners[4]) {
  std::vector<double> points;
  for (int k = 0; k < 4; ++k) {
    points.push_back(corners[k].x);
    points.push_back(corners[k].y);
    points.push_back(corners[k].z);
  }
  const double knots[2] = {0.0, 1.0};
  SplSurface *s = spl_surf_from_arrays(3, 0, 1, 1, 1, 1, 1, 1, 0, 0, points.data(), knots, knots);
  return SplineSurfaceDef(SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_OPEN));
}

// The face of surface over the parameter rectangle [u0, u1] x [v0, v1], its sides straight edges
// between the corners, counter-clockwise in the parameters unless loop_reversed is set, given
// parameter curves (by projection) when with_param_curves is set.
Face *spline_rectangle_face(const SplineSurfaceDef &surface, double u0, double u1, double v0, double v1,
                            int sense, bool loop_reversed, bool with_param_curves = true) {
  const Param2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  std::vector<Point3> corners;
  for (const Param2 &p : uv) {
    Point3 at;
    surface.point_at_param(&at, &p);
    corners.push_back(at);
  }
  if (loop_reversed) std::reverse(corners.begin(), corners.end());
  Loop *loop = curved_face_fixture::polygon_loop(corners, nullptr);
  Face *face = new Face(loop, nullptr, new SplineSurface(&surface), sense);
  if (with_param_curves) make_param_curves_face(face);
  return face;
}

// The area of the surface over the rectangle by a 40 x 40 Gauss-Legendre product rule of order 5
// per cell: |S_u x S_v| integrated directly.
double spline_area_truth(const SplineSurfaceDef &surface, double u0, double u1, double v0, double v1) {
  const double nodes[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                           0.9061798459386640};
  const double weights[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                             0.4786286704993665, 0.2369268850561891};
  constexpr int CELLS = 40;
  const double hu = (u1 - u0) / CELLS, hv = (v1 - v0) / CELLS;
  double sum = 0.0;
  for (int i = 0; i < CELLS; ++i)
    for (int j = 0; j < CELLS; ++j)
      for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) {
          const Param2 uv(u0 + hu * (i + 0.5 + 0.5 * nodes[a]), v0 + hv * (j + 0.5 + 0.5 * nodes[b]));
          Vector3 d[2];
          surface.evaluate(&uv, nullptr, d, nullptr);
          const Vector3 n(d[0].y * d[1].z - d[0].z * d[1].y, d[0].z * d[1].x - d[0].x * d[1].z,
                          d[0].x * d[1].y - d[0].y * d[1].x);
          sum += weights[a] * weights[b] * std::hypot(n.x, n.y, n.z);
        }
  return sum * hu * hv / 4.0;
}

TEST_F(AreaCurvedTest, SplineFacesTable) {
  const Point3 flat[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  const Point3 twisted[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
  const Point3 skewed[4] = {{0, 0, 0}, {0.5, 2, 0}, {3, 0, 0}, {3, 1, 0}};
  struct SplineCase {
    const char *name;
    SplineSurfaceDef surface;
    double u0, u1, v0, v1;
    double area;  // 0: from the direct double integral
  } cases[] = {
      {"flat unit bilinear patch", bilinear(flat), 0.0, 1.0, 0.0, 1.0, 1.0},
      {"flat patch part", bilinear(flat), 0.25, 0.75, 0.1, 0.6, 0.25},
      // The quadrilateral (0,0), (3,0), (3,1), (0.5,2): the shoelace gives 4.25.
      {"skewed flat quadrilateral", bilinear(skewed), 0.0, 1.0, 0.0, 1.0, 4.25},
      {"twisted bilinear patch", bilinear(twisted), 0.0, 1.0, 0.0, 1.0, 0.0},
  };
  for (const SplineCase &c : cases) {
    const double expected = c.area != 0.0 ? c.area : spline_area_truth(c.surface, c.u0, c.u1, c.v0, c.v1);
    // The rectangle's region on the reversed face has its loop the other way round; the same loop
    // there bounds the unbounded rest of the surface, which comes out negative.
    const struct {
      int sense;
      bool loop_reversed;
      double sign;
    } uses[] = {{0, false, 1.0}, {1, true, 1.0}, {1, false, -1.0}};
    for (const auto &use : uses) {
      SCOPED_TRACE(testing::Message() << c.name << " sense " << use.sense << " loop reversed " << use.loop_reversed);
      Face *face = spline_rectangle_face(c.surface, c.u0, c.u1, c.v0, c.v1, use.sense, use.loop_reversed);
      expect_area_at_accuracies(face, use.sign * expected);
    }
  }
}

// The two halves of the bicubic saddle, bounded by its iso-parameter lines (straight in u, exact
// quadratic splines in v), against the direct double integral over their parameter rectangles.
TEST_F(AreaCurvedTest, SaddleHalvesAgainstDirectIntegral) {
  const SplineSurfaceDef saddle(splgeom::saddle_holder());
  const std::vector<Face *> halves = saddle_pair_build();
  const double u_bounds[3] = {0.0, 0.5, 1.0};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(testing::Message() << "half " << i);
    make_param_curves_face(halves[i]);
    expect_area_at_accuracies(halves[i], spline_area_truth(saddle, u_bounds[i], u_bounds[i + 1], 0.0, 2.0));
  }
}

TEST_F(AreaCurvedTest, SplineHalfEdgeWithoutParamCurveRaises) {
  const Point3 flat[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  Face *face = spline_rectangle_face(bilinear(flat), 0.0, 1.0, 0.0, 1.0, 0, false, false);
  double error = 0.0;
  EXPECT_EQ(raised_code([&] { signed_area(face, 1e-6, &error); }), MSG_AREA_MISSING_PARAM_CURVE);
}

}  // namespace
