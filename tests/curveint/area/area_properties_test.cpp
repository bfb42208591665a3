#include "curveint/area/area_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/surface_entity.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/support/raised_code.h"

namespace {

using curved_face_fixture::PI;
using curved_face_fixture::vertex_at;
using curved_face_fixture::line_edge;
using curved_face_fixture::ring_loop;
using curved_face_fixture::polygon_loop;
using curved_face_fixture::circle_edge;

using AreaPropertiesTest = RolledBackStepTest;

// The plane z = 0 with normal +z; sense 1 reverses the face.
Face *plane_face(Loop *loops, int sense = 0) {
  const Point3 root(0, 0, 0);
  return new Face(loops, nullptr, new PlaneSurface(&root, &g_z_axis), sense);
}

struct MomentCase {
  const char *name;
  std::vector<Point3> corners;  // counter-clockwise about +z
  AreaMoments expected;
};

TEST_F(AreaPropertiesTest, PlanarPolygonMomentsTable) {
  const MomentCase cases[] = {
      {"unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
       AreaMoments(1.0, 0.5, 0.5, 1.0 / 3.0, 1.0 / 3.0, 0.25)},
      // [1, 3] x [2, 3]: area 2, integral of y 5, of x 4, of y^2 38/3, of x^2 26/3, of xy 10.
      {"offset rectangle", {{1, 2, 0}, {3, 2, 0}, {3, 3, 0}, {1, 3, 0}},
       AreaMoments(2.0, 5.0, 4.0, 38.0 / 3.0, 26.0 / 3.0, 10.0)},
      // The triangle (0,0), (2,0), (0,1): area 1, centroid (2/3, 1/3); y^2 1/6, x^2 2/3, xy 1/6.
      {"triangle", {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}},
       AreaMoments(1.0, 1.0 / 3.0, 2.0 / 3.0, 1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0)},
  };
  for (const MomentCase &c : cases) {
    SCOPED_TRACE(c.name);
    Face *face = plane_face(polygon_loop(c.corners, nullptr));
    AreaMoments moments;
    double error = 99.0;
    Point3 root;
    Vector3 first, second;
    face_area_properties(&moments, face, 1e-6, &error, &root, &first, &second);
    EXPECT_NEAR(first.x, 1.0, 1e-15);
    EXPECT_NEAR(second.y, 1.0, 1e-15);
    for (int i = 0; i < AreaMoments::COUNT; ++i)
      EXPECT_NEAR(moments.m[i], c.expected.m[i], 1e-13) << "index " << i;
    EXPECT_EQ(error, 0.0);  // every edge had a closed form
  }
}

TEST_F(AreaPropertiesTest, ReversedSquareIsNegativeWithUndefinedError) {
  Face *face = plane_face(polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr), 1);
  double error = 0.0;
  EXPECT_NEAR(signed_area(face, 1e-6, &error), -1.0, 1e-14);
  EXPECT_EQ(error, -1.0);
}

// A disc of radius r about (cx, cy) is closed-form exact: pi r^2 and its first moments.
TEST_F(AreaPropertiesTest, DiscIsExact) {
  struct DiscCase {
    double cx, cy, r;
  };
  const DiscCase cases[] = {{0, 0, 1}, {2, -1, 0.5}, {-3, 4, 2.5}};
  for (const DiscCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << " " << c.cy << " " << c.r);
    Face *face = plane_face(
        ring_loop({circle_edge(Point3(c.cx, c.cy, 0), g_z_axis, Vector3(c.r, 0, 0))}, {0}, nullptr));
    AreaMoments m;
    double error = 99.0;
    face_area_properties(&m, face, 1e-9, &error, nullptr, nullptr, nullptr);
    const double a = PI * c.r * c.r;
    const double r4 = PI * std::pow(c.r, 4) / 4.0;
    EXPECT_NEAR(m.m[0], a, 1e-13 * a);
    EXPECT_NEAR(m.m[1], a * c.cy, 1e-12 * (1 + a));
    EXPECT_NEAR(m.m[2], a * c.cx, 1e-12 * (1 + a));
    EXPECT_NEAR(m.m[3], r4 + a * c.cy * c.cy, 1e-12 * (1 + a));
    EXPECT_NEAR(m.m[4], r4 + a * c.cx * c.cx, 1e-12 * (1 + a));
    EXPECT_NEAR(m.m[5], a * c.cx * c.cy, 1e-12 * (1 + a));
    EXPECT_EQ(error, 0.0);
  }
}

// A square with a circular hole: 16 - pi; the hole runs clockwise.
TEST_F(AreaPropertiesTest, SquareWithCircularHole) {
  const UnitVector3 down(0, 0, -1);
  Loop *hole = ring_loop({circle_edge(Point3(2, 2, 0), down, Vector3(1, 0, 0))}, {0}, nullptr);
  Face *face = plane_face(polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, hole));
  double error = 99.0;
  EXPECT_NEAR(signed_area(face, 1e-9, &error), 16.0 - PI, 1e-13);
  EXPECT_EQ(error, 0.0);
}

// The cylinder x^2 + y^2 = r^2, 0 <= z <= h, its boundary the two circles; the area is
// integrated numerically, so the reported error must bound the true one.
Face *cylinder_face(double r, double h) {
  const UnitVector3 down(0, 0, -1);
  Loop *top = ring_loop({circle_edge(Point3(0, 0, h), down, Vector3(r, 0, 0))}, {0}, nullptr);
  Loop *bottom = ring_loop({circle_edge(Point3(0, 0, 0), g_z_axis, Vector3(r, 0, 0))}, {0}, top);
  const Point3 centre(0, 0, 0);
  const Vector3 major(r, 0, 0);
  return new Face(bottom, nullptr, new ConeSurface(&centre, &g_z_axis, &major, 1.0, 0.0, 1.0), 0);
}

// The cone from an apex on the z axis down to the circle of radius r in z = 0, slant height l;
// the apex is a point loop.
Face *cone_face(double r, double l) {
  const double height = std::sqrt(l * l - r * r);
  Vertex *apex = vertex_at(Point3(0, 0, height));
  Edge *apex_edge = new Edge(apex, apex, nullptr, 0);
  apex->add_edge(apex_edge);
  Loop *apex_loop = ring_loop({apex_edge}, {0}, nullptr);
  Loop *base = ring_loop({circle_edge(Point3(0, 0, 0), g_z_axis, Vector3(r, 0, 0))}, {0}, apex_loop);
  const Point3 centre(0, 0, 0);
  const Vector3 major(r, 0, 0);
  return new Face(base, nullptr,
                  new ConeSurface(&centre, &g_z_axis, &major, 1.0, -r / l, height / l), 0);
}

struct CurvedCase {
  const char *name;
  Face *(*build)();
  double area;
};

TEST_F(AreaPropertiesTest, CurvedFacesAtSeveralAccuracies) {
  const CurvedCase cases[] = {
      {"cylinder r 1 h 2", [] { return cylinder_face(1.0, 2.0); }, 4.0 * PI},
      {"cylinder r 0.3 h 5", [] { return cylinder_face(0.3, 5.0); }, 3.0 * PI},
      {"cone r 1 slant 2", [] { return cone_face(1.0, 2.0); }, 2.0 * PI},
      {"cone r 2 slant 3", [] { return cone_face(2.0, 3.0); }, 6.0 * PI},
  };
  const double accuracies[] = {1e-3, 1e-6, 1e-9};
  for (const CurvedCase &c : cases) {
    Face *face = c.build();
    for (double accuracy : accuracies) {
      SCOPED_TRACE(testing::Message() << c.name << " accuracy " << accuracy);
      double error = -2.0;
      const double area = signed_area(face, accuracy, &error);
      const double true_error = std::fabs(area - c.area) / c.area;
      EXPECT_GE(error, 0.0);
      EXPECT_LE(error, accuracy);
      EXPECT_LE(true_error, std::max(error, 1e-14));
    }
  }
}

// Plane sections of a cylinder of radius 1 are closed-form exact: between z = 0 and the plane
// z = 2 + k x the area is 4 pi for every tilt k (the tilt adds as much as it takes).
TEST_F(AreaPropertiesTest, CylinderBetweenPlaneSectionsIsExact) {
  const double tilts[] = {0.0, 0.5, -1.5};
  for (double k : tilts) {
    SCOPED_TRACE(testing::Message() << "tilt " << k);
    const UnitVector3 top_normal(k, 0, -1);  // clockwise seen from +z, as the upper boundary runs
    const Vector3 major(1, 0, k);
    const Point3 top_centre(0, 0, 2);
    Vertex *v = vertex_at(Point3(1, 0, 2 + k));
    Edge *top_edge =
        new Edge(v, v, new EllipseCurve(&top_centre, &top_normal, &major, 1.0 / std::sqrt(1 + k * k)), 0);
    v->add_edge(top_edge);
    Loop *top = ring_loop({top_edge}, {0}, nullptr);
    Loop *bottom = ring_loop({circle_edge(Point3(0, 0, 0), g_z_axis, Vector3(1, 0, 0))}, {0}, top);
    const Point3 centre(0, 0, 0);
    const Vector3 base_major(1, 0, 0);
    Face *face =
        new Face(bottom, nullptr, new ConeSurface(&centre, &g_z_axis, &base_major, 1.0, 0.0, 1.0), 0);
    double error = 99.0;
    EXPECT_NEAR(signed_area(face, 1e-9, &error), 4.0 * PI, 1e-12);
    EXPECT_EQ(error, 0.0);
  }
}

TEST_F(AreaPropertiesTest, CubeShellAndScaledBody) {
  CubeModel cube = cube_build(true);
  double error = 99.0;
  EXPECT_NEAR(signed_area(cube.shell, 1e-9, &error), 6.0, 1e-13);
  EXPECT_EQ(error, 0.0);
  EXPECT_NEAR(signed_area(cube.region, 1e-9, &error), 6.0, 1e-13);
  EXPECT_NEAR(signed_area(cube.body, 1e-9, &error), 6.0, 1e-13);
  Transform scaling;
  cube.body->set_transform(new TransformEntity(&transform_make_scaling(scaling, 2.0)));
  EXPECT_NEAR(signed_area(cube.body, 1e-9, &error), 24.0, 1e-12);
  EXPECT_EQ(error, 0.0);
}

TEST_F(AreaPropertiesTest, ErrorCodes) {
  CubeModel cube = cube_build(true);
  double error = 0.0;
  EXPECT_EQ(raised_code([&] { signed_area(cube.edges[0], 1e-6, &error); }),
            MSG_AREA_UNSUPPORTED_OBJECT);
  EXPECT_EQ(raised_code([&] { signed_area(cube.vertices[0], 1e-6, &error); }),
            MSG_AREA_UNSUPPORTED_OBJECT);
  Face *bare = new Face(polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, nullptr), nullptr, nullptr, 0);
  EXPECT_EQ(raised_code([&] { signed_area(bare, 1e-6, &error); }), MSG_AREA_FACE_WITHOUT_SURFACE);
  // A surface entity of a class the kernel does not know has no kind to integrate.
  Face *unknown = new Face(polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, nullptr), nullptr, new SurfaceEntity(), 0);
  EXPECT_EQ(raised_code([&] { signed_area(unknown, 1e-6, &error); }), MSG_AREA_SURFACE_KIND_UNSUPPORTED);
}

// The 2 x 1 rectangle: 1/6 about its long axis, 2/3 about its short one, through the centroid.
TEST_F(AreaPropertiesTest, RectanglePrincipalMoments) {
  const double angles[] = {0.0, PI / 6.0, -PI / 3.0};
  for (double angle : angles) {
    SCOPED_TRACE(testing::Message() << "angle " << angle);
    const double c = std::cos(angle), s = std::sin(angle);
    const Point3 centre(0.7, -0.4, 0);
    std::vector<Point3> corners;
    for (const auto &[x, y] : std::vector<std::pair<double, double>>{{-1, -0.5}, {1, -0.5}, {1, 0.5}, {-1, 0.5}})
      corners.emplace_back(centre.x + c * x - s * y, centre.y + s * x + c * y, 0.0);
    Face *face = plane_face(polygon_loop(corners, nullptr));
    double area = 0.0, i1 = 0.0, i2 = 0.0, error = 99.0;
    Point3 centroid;
    Vector3 axis1, axis2;
    face_principal_moments(face, 1e-9, &area, &centroid, &i1, &i2, &axis1, &axis2, &error);
    EXPECT_NEAR(area, 2.0, 1e-13);
    EXPECT_NEAR(centroid.x, centre.x, 1e-13);
    EXPECT_NEAR(centroid.y, centre.y, 1e-13);
    // The moment about the long axis goes with the long axis's direction, whichever slot.
    const bool long_first = std::fabs(i1 - 1.0 / 6.0) < 1e-9;
    const double small = long_first ? i1 : i2, large = long_first ? i2 : i1;
    const Vector3 &long_axis = long_first ? axis1 : axis2;
    EXPECT_NEAR(small, 1.0 / 6.0, 1e-12);
    EXPECT_NEAR(large, 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(std::fabs(long_axis.x * c + long_axis.y * s), 1.0, 1e-12);
    EXPECT_NEAR(vec3_dot(axis1, axis2), 0.0, 1e-12);
    if (angle == 0.0) {
      EXPECT_EQ(axis1.x, 1.0);  // already principal: the frame axes unchanged
      EXPECT_EQ(axis2.y, 1.0);
    }
  }
}

TEST_F(AreaPropertiesTest, TinyFaceWarnsAndAnswersTheFrame) {
  const double side = g_resolution * 0.5;
  Face *face = plane_face(polygon_loop({{1, 1, 0}, {1 + side, 1, 0}, {1 + side, 1 + side, 0}, {1, 1 + side, 0}}, nullptr));
  clear_warnings();
  double area = 0.0, i1 = 1.0, i2 = 1.0, error = 0.0;
  Point3 centroid(5, 5, 5);
  Vector3 axis1, axis2;
  face_principal_moments(face, 1e-6, &area, &centroid, &i1, &i2, &axis1, &axis2, &error);
  int *codes = nullptr;
  const int count = get_warnings(&codes);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(codes[0], MSG_AREA_TOO_SMALL);
  EXPECT_EQ(error, -1.0);
  EXPECT_EQ(i1, 0.0);
  EXPECT_EQ(i2, 0.0);
  EXPECT_EQ(centroid.x, 0.0);  // the plane's root
  EXPECT_EQ(axis1.x, 1.0);
  clear_warnings();
}

}  // namespace
