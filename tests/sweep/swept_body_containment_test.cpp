// Point containment, ray firing, point in face and closest points on solids made by the sweeps
// (and a cone with its apex built by hand) and by booleans of them, against each solid's
// exact signed distance: seeded random points in a box round each body, denser sets where rays
// towards the test point run nearly along a face, and points on the faces moved along the normal
// by distances either side of the resolution, which must be on the boundary within it and inside
// or outside beyond it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/objects/change_step.h"
#include "model/objects/op_result.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_refs.h"
#include "operations/boolean/boolean_operation.h"
#include "curveint/closest_points/face_closest_point.h"
#include "curveint/containment/point_containment.h"
#include "operations/faces/point_in_face.h"
#include "curveint/rays/ray_fire.h"
#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/tolerance.h"
#include "tests/faceter/host/boolean_test_bodies.h"
#include "tests/faceter/host/swept_test_bodies.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/raised_code.h"

namespace {

namespace bodies = boolean_test_bodies;

class SweptBodyContainmentTest : public ModelTest {};

using SignedDistance = std::function<double(const Point3 &)>;

// A point of the boundary with the outward unit normal there.
struct SurfacePoint {
  Point3 point;
  Vector3 normal;
};
using SurfaceSampler = std::function<SurfacePoint(std::mt19937 &)>;

struct BodyCase {
  std::string name;
  std::function<Body *()> build;  // in an open step
  SignedDistance distance;        // negative inside; its sign exact, its size exact near one face
  std::vector<Box3> boxes;        // where random points are drawn: round the body, then near trouble
  SurfaceSampler surface;
};

double block_distance(const Point3 &p, const Point3 &lo, const Point3 &hi) {
  return std::fmax(std::fmax(std::fmax(lo.x - p.x, p.x - hi.x), std::fmax(lo.y - p.y, p.y - hi.y)),
                   std::fmax(lo.z - p.z, p.z - hi.z));
}

// The cylinder of radius r about the vertical line through (x, y), from z0 to z1.
double cylinder_distance(const Point3 &p, double x, double y, double r, double z0, double z1) {
  return std::fmax(std::hypot(p.x - x, p.y - y) - r, std::fmax(z0 - p.z, p.z - z1));
}

double torus_distance(const Point3 &p, double major, double minor) {
  return std::hypot(std::hypot(p.x, p.y) - major, p.z) - minor;
}

double uniform(std::mt19937 &random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

// A point of the block's faces, one face in six.
SurfacePoint block_surface(std::mt19937 &random, const Point3 &lo, const Point3 &hi) {
  Point3 p(uniform(random, lo.x, hi.x), uniform(random, lo.y, hi.y), uniform(random, lo.z, hi.z));
  Vector3 n(0, 0, 0);
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0:
      p.x = lo.x, n.x = -1;
      break;
    case 1:
      p.x = hi.x, n.x = 1;
      break;
    case 2:
      p.y = lo.y, n.y = -1;
      break;
    case 3:
      p.y = hi.y, n.y = 1;
      break;
    case 4:
      p.z = lo.z, n.z = -1;
      break;
    default:
      p.z = hi.z, n.z = 1;
      break;
  }
  return {p, n};
}

// A point of the cylinder's side or caps; a quarter of the side points on its seam (angle 0).
SurfacePoint cylinder_surface(std::mt19937 &random, double x, double y, double r, double z0, double z1) {
  const int part = std::uniform_int_distribution<int>(0, 3)(random);
  const double a = part == 0 ? 0.0 : uniform(random, 0.0, 2.0 * M_PI);
  if (part <= 1)
    return {Point3(x + r * std::cos(a), y + r * std::sin(a), uniform(random, z0, z1)),
            Vector3(std::cos(a), std::sin(a), 0)};
  const double s = r * std::sqrt(uniform(random, 0.0, 1.0));
  const bool top = part == 3;
  return {Point3(x + s * std::cos(a), y + s * std::sin(a), top ? z1 : z0), Vector3(0, 0, top ? 1 : -1)};
}

// A point of the torus about z; a quarter of them on its seam circles (either angle 0).
SurfacePoint torus_surface(std::mt19937 &random, double major, double minor) {
  const int part = std::uniform_int_distribution<int>(0, 3)(random);
  const double a = part == 0 ? 0.0 : uniform(random, 0.0, 2.0 * M_PI);
  const double b = part == 1 ? 0.0 : uniform(random, 0.0, 2.0 * M_PI);
  const Vector3 n(std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b));
  const double rho = major + minor * std::cos(b);
  return {Point3(rho * std::cos(a), rho * std::sin(a), minor * std::sin(b)), n};
}

// The hand-built cone: radius 1 on z = 0 narrowing at 45 degrees to its apex at z = -1.
double apex_cone_distance(const Point3 &p) {
  return std::fmax((std::hypot(p.x, p.y) - (1 + p.z)) * std::sqrt(0.5), std::fmax(p.z, -1 - p.z));
}

// The L prism: the bars [0, 3] x [0, 1] and [0, 1] x [0, 2], from z = 0 to 1.
const Point3 L_BAR_A_LO(0, 0, 0), L_BAR_A_HI(3, 1, 1), L_BAR_B_LO(0, 0, 0), L_BAR_B_HI(1, 2, 1);

// The drafted circle: radius 1 on z = 0 shrinking at 0.3 radians to z = 2.
constexpr double CONE_DRAFT = 0.3, CONE_HEIGHT = 2.0;

double cone_distance(const Point3 &p) {
  const double radius = 1.0 - p.z * std::tan(CONE_DRAFT);
  return std::fmax((std::hypot(p.x, p.y) - radius) * std::cos(CONE_DRAFT), std::fmax(-p.z, p.z - CONE_HEIGHT));
}

// The cylinder of radius r about the line along x through (y, z), from x0 to x1.
Body *x_cylinder(double y, double z, double r, double x0, double x1) {
  const Point3 centre(x0, y, z);
  Body *circle = bodies::circle_wire(centre, g_x_axis, Vector3(0, 1, 0), r);
  const PlaneDef along = topology_construction::plane_through(centre, Vector3(1, 0, 0));
  const PlaneDef back = topology_construction::plane_through(centre, Vector3(-1, 0, 0));
  ObjectList faces;
  sheet_from_wire_loops(circle, &along, &faces);
  cover_free_boundaries(circle, &back, &faces);
  const Vector3 path(x1 - x0, 0, 0);
  sweep_along_vector_in_step(static_cast<Face *>(faces.get(0))->first_loop->first_half_edge, 0, &path, nullptr, 0, 0);
  return circle;
}

double x_cylinder_distance(const Point3 &p, double y, double z, double r, double x0, double x1) {
  return std::fmax(std::hypot(p.y - y, p.z - z) - r, std::fmax(x0 - p.x, p.x - x1));
}

Body *cross_hole_tool() { return x_cylinder(2, 2, 1, -3, 5); }

// The cylinder of radius 3 about the vertical line through (1, 2) from z = -3 to 7, less the
// cylinder of radius 1 along x through (y, z) = (2, 2) from x = -3 to 5.
double cross_hole_distance(const Point3 &p) {
  return std::fmax(cylinder_distance(p, 1, 2, 3, -3, 7), -x_cylinder_distance(p, 2, 2, 1, -3, 5));
}

// The blank less the tool, each made in a committed step of its own; null when the boolean fails.
Body *subtracted(const std::function<Body *()> &blank, const std::function<Body *()> &tool) {
  change_step_end(1, 0);
  change_step_begin(0);
  Body *a = blank();
  change_step_end(1, 0);
  change_step_begin(0);
  Body *b = tool();
  change_step_end(1, 0);
  OpResult op;
  Body *result = nullptr;
  const int code = op_boolean(&op, a, b, BOOLEAN_SUBTRACTION, &result)->code;
  change_step_begin(0);
  return code == 0 ? result : nullptr;
}

SurfacePoint cross_hole_surface(std::mt19937 &random) {
  for (int tries = 0; tries < 100; ++tries) {
    const int part = std::uniform_int_distribution<int>(0, 1)(random);
    SurfacePoint s;
    if (part == 0) {
      s = cylinder_surface(random, 1, 2, 3, -3, 7);
    } else {
      // The hole's wall, its normal out of the material, towards the hole's axis.
      const double a = uniform(random, 0.0, 2.0 * M_PI);
      s = {Point3(uniform(random, -2, 4), 2 + std::cos(a), 2 + std::sin(a)), Vector3(0, -std::cos(a), -std::sin(a))};
    }
    // Only points of the result's boundary, clear of its edges.
    if (std::fabs(cross_hole_distance(s.point)) < 1e-12 &&
        std::fabs(cross_hole_distance(Point3(s.point.x - 1e-4 * s.normal.x, s.point.y - 1e-4 * s.normal.y,
                                             s.point.z - 1e-4 * s.normal.z)) +
                  1e-4) < 1e-9)
      return s;
  }
  ADD_FAILURE() << "no point of the boundary found";
  return {};
}

// The distance from the spline ring of boolean_test_bodies::revolved_spline_ring.
double revolved_spline_ring_distance(const Point3 &p) {
  const double rho = std::hypot(p.x, p.y);
  return std::fmax(std::fmax(1 - rho, rho - (1 + p.z - p.z * p.z / 2)), std::fmax(-p.z, p.z - 2));
}

std::vector<BodyCase> body_cases() {
  const Point3 block_lo(1, -2, 0.5), block_hi(5, 1, 2.5);
  return {
      {"block",
       [=] { return bodies::block(block_lo, block_hi); },
       [=](const Point3 &p) { return block_distance(p, block_lo, block_hi); },
       {Box3(Point3(0, -3, 0), Point3(6, 2, 3))},
       [=](std::mt19937 &random) { return block_surface(random, block_lo, block_hi); }},
      // Rays towards the test point on the bottom circle's middle run nearly along the side face
      // opposite its seam.
      {"extruded cylinder",
       [] { return bodies::cylinder(1, 2, 2, -1, 4); },
       [](const Point3 &p) { return cylinder_distance(p, 1, 2, 2, -1, 4); },
       {Box3(Point3(-1.5, -0.5, -1.5), Point3(3.5, 4.5, 4.5)),
        Box3(Point3(-1.0005, 1.95, -1), Point3(-0.999, 2.05, 4))},
       [](std::mt19937 &random) { return cylinder_surface(random, 1, 2, 2, -1, 4); }},
      {"revolved rectangle",
       [] { return swept_test_bodies::revolved(swept_test_bodies::rectangle_wire(), 2 * M_PI).body; },
       [](const Point3 &p) {
         return std::fmax(std::fmax(1 - std::hypot(p.x, p.y), std::hypot(p.x, p.y) - 2), std::fmax(-p.z, p.z - 3));
       },
       {Box3(Point3(-2.5, -2.5, -0.5), Point3(2.5, 2.5, 3.5))},
       nullptr},
      // Rays towards the test point on the seam circle's inner equator run nearly along the torus.
      {"revolved torus R 3 r 1",
       [] {
         return bodies::torus({0, 0, 0}, 3, 1);
       },
       [](const Point3 &p) { return torus_distance(p, 3, 1); },
       {Box3(Point3(-4.5, -4.5, -1.5), Point3(4.5, 4.5, 1.5)), Box3(Point3(2, -3, -1), Point3(2.001, 3, 1))},
       [](std::mt19937 &random) { return torus_surface(random, 3, 1); }},
      {"revolved torus R 5 r 2",
       [] {
         return bodies::torus({0, 0, 0}, 5, 2);
       },
       [](const Point3 &p) { return torus_distance(p, 5, 2); },
       {Box3(Point3(-7.5, -7.5, -2.5), Point3(7.5, 7.5, 2.5)), Box3(Point3(3, -5, -2), Point3(3.001, 5, 2))},
       [](std::mt19937 &random) { return torus_surface(random, 5, 2); }},
      {"revolved sphere",
       [] { return swept_test_bodies::revolved(swept_test_bodies::half_circle_wire(), 2 * M_PI).body; },
       [](const Point3 &p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - 1; },
       {Box3(Point3(-1.5, -1.5, -1.5), Point3(1.5, 1.5, 1.5))},
       [](std::mt19937 &random) {
         // A tenth of them at the poles.
         const double u = std::uniform_int_distribution<int>(0, 9)(random) == 0 ? 1.0 : uniform(random, -1, 1);
         const double a = uniform(random, 0, 2 * M_PI), s = std::sqrt(1 - u * u);
         const Vector3 n(s * std::cos(a), s * std::sin(a), u);
         return SurfacePoint{Point3(n.x, n.y, n.z), n};
       }},
      {"drafted circle",
       [] {
         return swept_test_bodies::drafted(swept_test_bodies::unit_circle_wire(), CONE_HEIGHT, -CONE_DRAFT, 0).body;
       },
       cone_distance,
       {Box3(Point3(-1.5, -1.5, -0.5), Point3(1.5, 1.5, 2.5))},
       [](std::mt19937 &random) {
         const double a = uniform(random, 0, 2 * M_PI), z = uniform(random, 0, CONE_HEIGHT);
         const double r = 1 - z * std::tan(CONE_DRAFT);
         return SurfacePoint{
             Point3(r * std::cos(a), r * std::sin(a), z),
             Vector3(std::cos(CONE_DRAFT) * std::cos(a), std::cos(CONE_DRAFT) * std::sin(a), std::sin(CONE_DRAFT))};
       }},
      {"L prism",
       [] {
         return bodies::extruded(topology_construction::polyline_body(
                                     {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, true),
                                 0, 1);
       },
       [](const Point3 &p) {
         return std::fmin(block_distance(p, L_BAR_A_LO, L_BAR_A_HI), block_distance(p, L_BAR_B_LO, L_BAR_B_HI));
       },
       {Box3(Point3(-0.5, -0.5, -0.5), Point3(3.5, 2.5, 1.5))},
       [](std::mt19937 &random) {
         // The prism's side walls as (x0, y0) to (x1, y1) with their outward normals, then its
         // floor and roof over either bar.
         const struct {
           double x0, y0, x1, y1, nx, ny;
         } walls[] = {{0, 0, 3, 0, 0, -1}, {3, 0, 3, 1, 1, 0}, {3, 1, 1, 1, 0, 1},
                      {1, 1, 1, 2, 1, 0},  {1, 2, 0, 2, 0, 1}, {0, 2, 0, 0, -1, 0}};
         const int part = std::uniform_int_distribution<int>(0, 7)(random);
         if (part < 6) {
           const double t = uniform(random, 0, 1);
           const auto &w = walls[part];
           return SurfacePoint{Point3(w.x0 + t * (w.x1 - w.x0), w.y0 + t * (w.y1 - w.y0), uniform(random, 0, 1)),
                               Vector3(w.nx, w.ny, 0)};
         }
         const bool roof = part == 7;
         const bool bar_a = uniform(random, 0, 1) < 0.6;
         const Point3 p(uniform(random, 0, bar_a ? 3 : 1), uniform(random, bar_a ? 0 : 1, bar_a ? 1 : 2), roof ? 1 : 0);
         return SurfacePoint{p, Vector3(0, 0, roof ? 1 : -1)};
       }},
      // The right cone of radius 1 on z = 0 with its apex at (0, 0, -1), built by hand: the apex a
      // loop of its own.
      {"cone with an apex",
       [] {
         double apex_height = 0.0;
         return body_of_faces(cone_build(1, &apex_height)).body;
       },
       apex_cone_distance,
       {Box3(Point3(-1.3, -1.3, -1.3), Point3(1.3, 1.3, 0.3)),
        Box3(Point3(-0.01, -0.01, -1.01), Point3(0.01, 0.01, -0.97))},
       [](std::mt19937 &random) {
         const double a = uniform(random, 0, 2 * M_PI), depth = uniform(random, 0, 1), root = std::sqrt(0.5);
         return SurfacePoint{Point3((1 - depth) * std::cos(a), (1 - depth) * std::sin(a), -depth),
                             Vector3(root * std::cos(a), root * std::sin(a), -root)};
       }},
      // The hole crosses the side face's seam: its loop joins the outer one there.
      {"cylinder less a cross hole",
       [] { return subtracted([] { return bodies::cylinder(1, 2, 3, -3, 7); }, cross_hole_tool); },
       cross_hole_distance,
       {Box3(Point3(-2.5, -1.5, -3.5), Point3(4.5, 5.5, 7.5)), Box3(Point3(3, 0.5, 0.5), Point3(4.5, 3.5, 3.5))},
       cross_hole_surface},
  };
}

// The cylinder less the cross hole, made in the open step (which it ends and opens again).
Body *cross_hole_body() {
  for (const BodyCase &c : body_cases())
    if (c.name == "cylinder less a cross hole") return c.build();
  return nullptr;
}

// The answer and the code raised in place of one.
struct Answer {
  int result = -1;
  int code = 0;
};

Answer classify(const Point3 &p, Body *body) {
  Answer answer;
  answer.code = raised_code([&] { answer.result = point_in_body(&p, body); });
  return answer;
}

int expected_for(double distance) {
  if (std::fabs(distance) < g_resolution) return CONTAINMENT_ON;
  return distance < 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
}

constexpr int RANDOM_POINTS_PER_BOX = 400;
// Random points nearer the boundary than this are left to the sets along the normals.
constexpr double RANDOM_CLEARANCE = 1e-6;

TEST_F(SweptBodyContainmentTest, RandomPointsAgreeWithTheSignedDistance) {
  unsigned seed = 71;
  for (const BodyCase &c : body_cases()) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *body = c.build();
    ASSERT_NE(body, nullptr);
    for (const Box3 &box : c.boxes) {
      std::mt19937 random(seed++);
      int wrong = 0;
      for (int i = 0; i < RANDOM_POINTS_PER_BOX; ++i) {
        const Point3 p(uniform(random, box.x.low, box.x.high), uniform(random, box.y.low, box.y.high),
                       uniform(random, box.z.low, box.z.high));
        const double d = c.distance(p);
        if (std::fabs(d) < RANDOM_CLEARANCE) continue;
        const Answer answer = classify(p, body);
        if (answer.code != 0 || answer.result != expected_for(d)) {
          if (++wrong <= 5)
            ADD_FAILURE() << "(" << p.x << ", " << p.y << ", " << p.z << ") at distance " << d << ": answer "
                          << answer.result << " code " << answer.code;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
    change_step_end(1, 0);
  }
}

constexpr int SURFACE_POINTS = 60;

TEST_F(SweptBodyContainmentTest, PointsOffTheFacesAreOnWithinTheResolutionAndInOrOutBeyond) {
  const double offsets[] = {0,     1e-12, -1e-12, 1e-10, -1e-10, 1e-9, -1e-9, 3e-9,
                            -3e-9, 2e-8,  -2e-8,  1e-7,  -1e-7,  1e-6, -1e-6};
  unsigned seed = 171;
  for (const BodyCase &c : body_cases()) {
    if (c.surface == nullptr) continue;
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *body = c.build();
    ASSERT_NE(body, nullptr);
    std::mt19937 random(seed++);
    for (double offset : offsets) {
      SCOPED_TRACE(offset);
      int wrong = 0;
      for (int i = 0; i < SURFACE_POINTS; ++i) {
        const SurfacePoint s = c.surface(random);
        const Point3 p(s.point.x + offset * s.normal.x, s.point.y + offset * s.normal.y,
                       s.point.z + offset * s.normal.z);
        const int expected = expected_for(offset);
        const Answer answer = classify(p, body);
        if (answer.code != 0 || answer.result != expected) {
          if (++wrong <= 3)
            ADD_FAILURE() << "(" << p.x << ", " << p.y << ", " << p.z << "): answer " << answer.result << " code "
                          << answer.code << ", expected " << expected;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
    change_step_end(1, 0);
  }
}

// Points of each body's edges and vertices (seam vertices, the pole of the sphere, the notch of
// the L prism, the seam crossings of the cross hole), by body name.
std::vector<Point3> edge_and_vertex_points(const std::string &name) {
  std::vector<Point3> points;
  const auto around = [&](double x, double y, double r, double z) {
    for (double a : {0.0, 0.5, M_PI / 2, M_PI, 4.0}) points.emplace_back(x + r * std::cos(a), y + r * std::sin(a), z);
  };
  if (name == "block") {
    points = {{1, -2, 0.5}, {5, 1, 2.5}, {3, -2, 0.5}, {1, 0, 2.5}, {5, -2, 1.5}};
  } else if (name == "extruded cylinder") {
    around(1, 2, 2, -1);
    around(1, 2, 2, 4);
    points.emplace_back(3, 2, 1.5);
  } else if (name == "revolved torus R 3 r 1") {
    points = {{4, 0, 0}, {2, 0, 0}, {3, 0, 1}, {3, 0, -1}, {0, 4, 0}};
  } else if (name == "revolved sphere") {
    points = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0.6, 0, 0.8}};
  } else if (name == "drafted circle") {
    around(0, 0, 1, 0);
    around(0, 0, 1 - CONE_HEIGHT * std::tan(CONE_DRAFT), CONE_HEIGHT);
  } else if (name == "L prism") {
    points = {{1, 1, 0}, {1, 1, 1}, {1, 1, 0.5}, {3, 0, 0}, {0, 2, 1}, {2, 1, 0}};
  } else if (name == "cone with an apex") {
    points = {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}};
  } else if (name == "cylinder less a cross hole") {
    points = {{4, 2, 1}, {4, 2, 3}, {1 + std::sqrt(8.0), 3, 2}, {1 - std::sqrt(8.0), 1, 2}, {4, 2, 7}};
  }
  return points;
}

TEST_F(SweptBodyContainmentTest, PointsOnEdgesAndVerticesAreOnAndPointsNearThemFollowTheSignedDistance) {
  std::mt19937 random(2148);
  std::normal_distribution<double> gauss(0.0, 1.0);
  for (const BodyCase &c : body_cases()) {
    const std::vector<Point3> points = edge_and_vertex_points(c.name);
    if (points.empty()) continue;
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *body = c.build();
    ASSERT_NE(body, nullptr);
    for (const Point3 &on : points) {
      ASSERT_LT(std::fabs(c.distance(on)), 1e-12) << "(" << on.x << ", " << on.y << ", " << on.z << ")";
      for (double offset : {0.0, 1e-10, 1e-9, 1e-6, 1e-4}) {
        for (int k = 0; k < 4; ++k) {
          Vector3 d(gauss(random), gauss(random), gauss(random));
          const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
          const Point3 p(on.x + offset * d.x / length, on.y + offset * d.y / length, on.z + offset * d.z / length);
          const double distance = c.distance(p);
          // Beyond the band the signed distance's size is trusted only clear of the boundary.
          if (offset >= RANDOM_CLEARANCE && std::fabs(distance) < std::fmax(1e-3 * offset, 2 * g_resolution)) continue;
          const int expected = offset < g_resolution ? CONTAINMENT_ON : expected_for(distance);
          const Answer answer = classify(p, body);
          EXPECT_EQ(answer.code, 0);
          EXPECT_EQ(answer.result, expected)
              << "(" << p.x << ", " << p.y << ", " << p.z << ") near (" << on.x << ", " << on.y << ", " << on.z << ")";
        }
      }
    }
    change_step_end(1, 0);
  }
}

TEST_F(SweptBodyContainmentTest, PointsNamedInTheReports) {
  change_step_begin(0);
  Body *cylinder = bodies::cylinder(1, 2, 2, -1, 4);
  Body *block = bodies::block({1, -2, 0.5}, {5, 1, 2.5});
  double apex_height = 0.0;
  Body *cone = body_of_faces(cone_build(1, &apex_height)).body;
  const struct {
    Body *body;
    Point3 p;
    int expected;
  } cases[] = {
      // Inside by 1e-4 opposite the side face's seam, and on that face.
      {cylinder, Point3(-0.9999, 2, 1.5), CONTAINMENT_INSIDE},
      {cylinder, Point3(-1, 2, 1.5), CONTAINMENT_ON},
      {cylinder, Point3(3, 2, 1.5), CONTAINMENT_ON},
      {cylinder, Point3(-1, 2, -1), CONTAINMENT_ON},
      {cylinder, Point3(1, 2, 4), CONTAINMENT_ON},
      // 1e-10 outside the block's face x = 1.
      {block, Point3(0.9999999999, 0.5, 1), CONTAINMENT_ON},
      {block, Point3(1, -2, 0.5), CONTAINMENT_ON},
      // On the line through the cone's apex and the middle of its rim, where the rays towards the
      // shell's test point run along a ruling: outside beyond the apex, on the side before it.
      {cone, Point3(0.5, 0, -1.5), CONTAINMENT_OUTSIDE},
      {cone, Point3(2, 0, -3), CONTAINMENT_OUTSIDE},
      {cone, Point3(-0.5, 0, -0.5), CONTAINMENT_ON},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ", " << c.p.z << ")");
    const Answer answer = classify(c.p, c.body);
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.result, c.expected);
  }
  change_step_end(1, 0);
}

// The ray parameters in [0, reach] where the signed distance changes sign, each found by
// bisection between samples step apart.
std::vector<double> sign_changes(const SignedDistance &distance, const Point3 &start, const Vector3 &d, double reach,
                                 double step) {
  const auto at = [&](double t) { return distance(Point3(start.x + t * d.x, start.y + t * d.y, start.z + t * d.z)); };
  std::vector<double> found;
  double t0 = 0.0, f0 = at(0.0);
  for (double t1 = step; t1 <= reach; t1 += step) {
    const double f1 = at(t1);
    if ((f0 < 0) != (f1 < 0)) {
      double lo = t0, hi = t1;
      for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        ((at(mid) < 0) == (f0 < 0) ? lo : hi) = mid;
      }
      found.push_back(0.5 * (lo + hi));
    }
    t0 = t1, f0 = f1;
  }
  return found;
}

constexpr int CROSS_HOLE_RAYS = 120;

// Random rays from the box: every hit where the signed distance changes sign along the ray, and
// none elsewhere.
void expect_rays_meet_the_sign_changes(Body *body, const SignedDistance &distance, const Box3 &box, int count,
                                       unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  const double step = 5e-4;
  const double reach = 2.0 * std::hypot(box.x.length(), box.y.length(), box.z.length());
  for (int n = 0; n < count; ++n) {
    const Point3 start(uniform(random, box.x.low, box.x.high), uniform(random, box.y.low, box.y.high),
                       uniform(random, box.z.low, box.z.high));
    Vector3 d(gauss(random), gauss(random), gauss(random));
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = Vector3(d.x / length, d.y / length, d.z / length);
    if (std::fabs(distance(start)) < RANDOM_CLEARANCE) continue;
    SCOPED_TRACE(testing::Message() << "from (" << start.x << ", " << start.y << ", " << start.z << ") along (" << d.x
                                    << ", " << d.y << ", " << d.z << ")");
    const std::vector<double> expected = sign_changes(distance, start, d, reach, step);
    RayQuery ray(&start, &d, g_resolution, 0);
    RayHit *hits = nullptr;
    const int code = raised_code([&] { hits = ray_fire_body(&ray, body); });
    EXPECT_EQ(code, 0);
    std::vector<double> met;
    for (const RayHit *hit = hits; hit != nullptr; hit = hit->next) met.push_back(hit->parameter);
    ray_hits_free(hits);
    ASSERT_EQ(met.size(), expected.size());
    for (size_t i = 0; i < met.size(); ++i) EXPECT_NEAR(met[i], expected[i], 1e-7);
  }
}

constexpr int TABLE_RAYS = 30;

TEST_F(SweptBodyContainmentTest, RaysMeetEachBodyWhereTheSignedDistanceChangesSign) {
  unsigned seed = 8119;
  for (const BodyCase &c : body_cases()) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *body = c.build();
    ASSERT_NE(body, nullptr);
    const bool cross_hole = c.name == "cylinder less a cross hole";
    expect_rays_meet_the_sign_changes(body, c.distance, c.boxes[0], cross_hole ? CROSS_HOLE_RAYS : TABLE_RAYS, seed++);
    change_step_end(1, 0);
  }
}

// Which of the cross hole's faces a face is, by its box: the floor and roof are flat, the
// hole's wall spans z from 1 to 3 only, the side face all of the height.
enum CrossHoleFace { CROSS_HOLE_CAP, CROSS_HOLE_SIDE, CROSS_HOLE_WALL };

CrossHoleFace cross_hole_face_of(Face *face) {
  Box3 box;
  face_box(&box, face, nullptr);
  if (box.z.high - box.z.low < 1e-6) return CROSS_HOLE_CAP;
  return box.z.high - box.z.low < 3 ? CROSS_HOLE_WALL : CROSS_HOLE_SIDE;
}

// Points of the face on a grid, each coordinate a step of about spacing.
std::vector<Point3> cross_hole_face_samples(CrossHoleFace kind, double cap_z, double spacing) {
  std::vector<Point3> samples;
  const auto out_of_hole = [](const Point3 &p) { return std::hypot(p.y - 2, p.z - 2) >= 1; };
  const auto in_cylinder = [](const Point3 &p) { return std::hypot(p.x - 1, p.y - 2) <= 3; };
  if (kind == CROSS_HOLE_CAP) {
    for (double x = -2; x <= 4; x += spacing)
      for (double y = -1; y <= 5; y += spacing)
        if (in_cylinder(Point3(x, y, cap_z))) samples.emplace_back(x, y, cap_z);
  } else if (kind == CROSS_HOLE_SIDE) {
    const int around = static_cast<int>(2 * M_PI * 3 / spacing);
    for (int i = 0; i < around; ++i) {
      const double a = 2 * M_PI * i / around;
      for (double z = -3; z <= 7; z += spacing) {
        const Point3 p(1 + 3 * std::cos(a), 2 + 3 * std::sin(a), z);
        if (out_of_hole(p)) samples.push_back(p);
      }
    }
  } else {
    const int around = static_cast<int>(2 * M_PI / spacing);
    for (int i = 0; i < around; ++i) {
      const double a = 2 * M_PI * i / around;
      for (double x = -2; x <= 4; x += spacing) {
        const Point3 p(x, 2 + std::cos(a), 2 + std::sin(a));
        if (in_cylinder(p)) samples.push_back(p);
      }
    }
  }
  return samples;
}

// Whether q lies on the face, within tol.
bool on_cross_hole_face(CrossHoleFace kind, double cap_z, const Point3 &q, double tol) {
  const double from_axis = std::hypot(q.x - 1, q.y - 2), from_hole = std::hypot(q.y - 2, q.z - 2);
  if (kind == CROSS_HOLE_CAP) return std::fabs(q.z - cap_z) < tol && from_axis <= 3 + tol;
  if (kind == CROSS_HOLE_SIDE)
    return std::fabs(from_axis - 3) < tol && from_hole >= 1 - tol && q.z >= -3 - tol && q.z <= 7 + tol;
  return std::fabs(from_hole - 1) < tol && from_axis <= 3 + tol;
}

constexpr int CROSS_HOLE_CLOSEST_POINTS = 25;
constexpr double CROSS_HOLE_SAMPLE_SPACING = 0.02;

TEST_F(SweptBodyContainmentTest, ClosestPointsOnTheCrossHoleFacesLieOnThoseFacesAndNoFartherThanTheirSamples) {
  change_step_begin(0);
  Body *body = cross_hole_body();
  ASSERT_NE(body, nullptr);
  std::mt19937 random(8112);
  for (Face *face : topology_construction::count_body(body).face_list) {
    const CrossHoleFace kind = cross_hole_face_of(face);
    Box3 box;
    face_box(&box, face, nullptr);
    const double cap_z = box.z.low;
    SCOPED_TRACE(testing::Message() << "face kind " << kind << " at z " << cap_z);
    const std::vector<Point3> samples = cross_hole_face_samples(kind, cap_z, CROSS_HOLE_SAMPLE_SPACING);
    for (int n = 0; n < CROSS_HOLE_CLOSEST_POINTS; ++n) {
      const Point3 p(uniform(random, -3, 5), uniform(random, -2, 6), uniform(random, -4, 8));
      SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ", " << p.z << ")");
      Point3 q;
      int found = 0;
      const int code = raised_code([&] { found = face_closest_point(&p, face, &q, nullptr); });
      ASSERT_EQ(code, 0);
      ASSERT_EQ(found, 1);
      EXPECT_TRUE(on_cross_hole_face(kind, cap_z, q, 1e-7)) << "(" << q.x << ", " << q.y << ", " << q.z << ")";
      double sampled = INFINITY;
      for (const Point3 &s : samples) sampled = std::fmin(sampled, std::hypot(p.x - s.x, p.y - s.y, p.z - s.z));
      EXPECT_LE(std::hypot(p.x - q.x, p.y - q.y, p.z - q.z), sampled + 1e-9);
    }
  }
  change_step_end(1, 0);
}

constexpr int CROSS_HOLE_FACE_POINTS = 600;

// Points of the side's and the wall's surfaces, half of them near where the hole crosses the
// side's seam (where the boundary runs on straight through the seam's vertices at the wall's
// extreme x), against the faces' closed forms.
TEST_F(SweptBodyContainmentTest, PointsOfTheCrossHoleSurfacesAreInTheirFacesByTheClosedForm) {
  change_step_begin(0);
  Body *body = cross_hole_body();
  ASSERT_NE(body, nullptr);
  std::mt19937 random(9132);
  for (Face *face : topology_construction::count_body(body).face_list) {
    const CrossHoleFace kind = cross_hole_face_of(face);
    if (kind == CROSS_HOLE_CAP) continue;
    SCOPED_TRACE(testing::Message() << "face kind " << kind);
    int wrong = 0;
    for (int n = 0; n < CROSS_HOLE_FACE_POINTS; ++n) {
      const bool near_seam = n % 2 == 0;
      Point3 p;
      double inside_by;  // positive inside the face
      if (kind == CROSS_HOLE_SIDE) {
        const double a = near_seam ? uniform(random, -0.4, 0.4) : uniform(random, 0, 2 * M_PI);
        p = Point3(1 + 3 * std::cos(a), 2 + 3 * std::sin(a),
                   near_seam ? uniform(random, 0.5, 3.5) : uniform(random, -3, 7));
        inside_by = std::hypot(p.y - 2, p.z - 2) - 1;
      } else {
        const double a = uniform(random, 0, 2 * M_PI);
        p = Point3(near_seam ? uniform(random, 3.5, 4.1) : uniform(random, -2.2, 4.2), 2 + std::cos(a),
                   2 + std::sin(a));
        inside_by = 3 - std::hypot(p.x - 1, p.y - 2);
      }
      if (std::fabs(inside_by) < RANDOM_CLEARANCE) continue;
      int where = -1;
      const int code = raised_code([&] { where = point_in_face(&p, face, nullptr, nullptr); });
      if (code != 0 || where != (inside_by > 0 ? PIF_INSIDE : PIF_OUTSIDE)) {
        if (++wrong <= 5)
          ADD_FAILURE() << "(" << p.x << ", " << p.y << ", " << p.z << "): answer " << where << " code " << code;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  change_step_end(1, 0);
}

// The sphere of radius r about c, by revolving a half circle about the vertical line through c.
Body *sphere_at(const Point3 &c, double r) {
  const Point3 bottom(c.x, c.y, c.z - r), top(c.x, c.y, c.z + r);
  const Vector3 down(0, 0, -r), z(0, 0, 1);
  const UnitVector3 normal(0, -1, 0);
  PointEntity *points[] = {new PointEntity(bottom), new PointEntity(top)};
  CurveEntity *curves[] = {new EllipseCurve(&c, &normal, &down, 1.0)};
  Body *wire = make_wire_body(nullptr, 0, 2, points, curves);
  const double turn = 2 * M_PI;
  const int exact = 0;
  sweep_about_axis_in_step(wire->first_wire->first_half_edge, &c, &z, &turn, &exact, nullptr, 0, 0);
  return wire;
}

double torus_at_distance(const Point3 &p, const Point3 &c, double major, double minor) {
  return torus_distance(Point3(p.x - c.x, p.y - c.y, p.z - c.z), major, minor);
}

// The distance from the prism of boolean_test_bodies::spline_prism.
double spline_prism_distance(const Point3 &p) {
  const double arc = -p.x * (2 - p.x) / 2;
  return std::fmax(std::fmax(std::fmax(-p.x, p.x - 2), std::fmax(arc - p.y, p.y - 2)), std::fmax(-p.z, p.z - 1));
}

// The swept torus's face is cut only along its seams, the meridian where its profile circle
// started and the outer equator its start point swept: points of the surface are inside it except
// within the resolution of a seam, along the surface either way from each, at several places.
TEST_F(SweptBodyContainmentTest, PointsOfAWholeTorusFaceAreInsideItExceptOnItsSeams) {
  const double R = 3.0, r = 1.0;
  change_step_begin(0);
  Body *torus = bodies::torus({0, 0, 0}, R, r);
  Face *face = nullptr;
  for (Face *f : topology_construction::count_body(torus).face_list)
    if (f->surface != nullptr && f->surface->definition()->kind() == SURF_TORUS) face = f;
  ASSERT_NE(face, nullptr);
  const auto on_torus_at = [=](double phi, double theta) {
    return Point3((R + r * std::cos(theta)) * std::cos(phi), (R + r * std::cos(theta)) * std::sin(phi),
                  r * std::sin(theta));
  };
  // Arc lengths from a seam, in resolutions, and the answer each must give.
  const struct {
    double resolutions;
    int expected;
  } offsets[] = {{0.0, PIF_ON_BOUNDARY}, {0.5, PIF_ON_BOUNDARY}, {-0.5, PIF_ON_BOUNDARY},
                 {3.0, PIF_INSIDE},      {-3.0, PIF_INSIDE},     {1e6, PIF_INSIDE}};
  for (double along : {0.4, 1.7, 2.9, 4.4, 5.8}) {
    for (const auto &offset : offsets) {
      SCOPED_TRACE(testing::Message() << "at " << along << ", " << offset.resolutions << " resolutions off");
      const double arc = offset.resolutions * g_resolution;
      // Off the meridian seam at phi = 0, along the parallel at theta = along.
      const Point3 near_meridian = on_torus_at(arc / (R + r * std::cos(along)), along);
      EXPECT_EQ(point_in_face(&near_meridian, face, nullptr, nullptr), offset.expected);
      // Off the outer equator at theta = 0, along the meridian at phi = along.
      const Point3 near_equator = on_torus_at(along, arc / r);
      EXPECT_EQ(point_in_face(&near_equator, face, nullptr, nullptr), offset.expected);
    }
  }
  change_step_end(1, 0);
}

constexpr int GRID_STEPS = 10;
constexpr int SPLINE_SURFACE_GRID_STEPS = 6;
constexpr int BOOLEAN_RAYS = 8;

struct BooleanCase {
  const char *name;
  std::function<Body *()> blank, tool;
  SignedDistance blank_distance, tool_distance;
  Box3 box;
  int steps = GRID_STEPS;  // a coarser grid where every query costs milliseconds
};

// Each result of each pair classifies the cell centres of a grid over the box (10 x 10 x 10, coarser
// on spline surfaces) as its signed distance (the blank's and the tool's combined by the
// operation) says, and random rays meet it where that distance changes sign.
TEST_F(SweptBodyContainmentTest, BooleanResultsWithCurvedIntersectionEdgesClassifyAGridAndMeetRaysByTheSignedDistance) {
  const Point3 tube_centre(2, 0.5, 0.3), ball_centre(3, 0.2, 0.5);
  const BooleanCase cases[] = {
      {"drafted circle and a crossing cylinder",
       [] {
         return swept_test_bodies::drafted(swept_test_bodies::unit_circle_wire(), CONE_HEIGHT, -CONE_DRAFT, 0).body;
       },
       [] { return x_cylinder(0.1, 0.8, 0.3, -2, 2); }, cone_distance,
       [](const Point3 &p) { return x_cylinder_distance(p, 0.1, 0.8, 0.3, -2, 2); },
       Box3(Point3(-1.3, -1.3, -0.3), Point3(1.3, 1.3, 2.3))},
      {"two tori",
       [] {
         return bodies::torus({0, 0, 0}, 3, 1);
       },
       [=] { return bodies::torus(tube_centre, 3, 1); }, [](const Point3 &p) { return torus_distance(p, 3, 1); },
       [=](const Point3 &p) { return torus_at_distance(p, tube_centre, 3, 1); },
       Box3(Point3(-4.5, -4.5, -1.5), Point3(6.5, 4.5, 1.8))},
      {"torus and sphere",
       [] {
         return bodies::torus({0, 0, 0}, 3, 1);
       },
       [=] { return sphere_at(ball_centre, 1.2); }, [](const Point3 &p) { return torus_distance(p, 3, 1); },
       [=](const Point3 &p) { return std::hypot(p.x - ball_centre.x, p.y - ball_centre.y, p.z - ball_centre.z) - 1.2; },
       Box3(Point3(-4.5, -4.5, -1.5), Point3(4.5, 4.5, 1.8))},
      {"spline prism and block", bodies::spline_prism,
       [] {
         return bodies::block({1, -1, 0.25}, {3, 1, 0.75});
       },
       spline_prism_distance,
       [](const Point3 &p) { return block_distance(p, Point3(1, -1, 0.25), Point3(3, 1, 0.75)); },
       Box3(Point3(-0.3, -1.3, -0.2), Point3(3.3, 2.3, 1.2))},
      {"revolved spline ring and block", bodies::revolved_spline_ring,
       [] {
         return bodies::block({0.5, -0.5, 0.5}, {2.5, 3, 1.5});
       },
       revolved_spline_ring_distance,
       [](const Point3 &p) { return block_distance(p, Point3(0.5, -0.5, 0.5), Point3(2.5, 3, 1.5)); },
       Box3(Point3(-1.8, -1.8, -0.2), Point3(2.8, 3.2, 2.2)), SPLINE_SURFACE_GRID_STEPS},
      {"spline prism and cylinder", bodies::spline_prism, [] { return bodies::cylinder(1, -0.3, 0.6, -1, 2); },
       spline_prism_distance, [](const Point3 &p) { return cylinder_distance(p, 1, -0.3, 0.6, -1, 2); },
       Box3(Point3(-0.3, -1.3, -1.2), Point3(2.3, 2.3, 2.2))},
  };
  for (const BooleanCase &c : cases) {
    SCOPED_TRACE(c.name);
    for (int operation : {BOOLEAN_UNION, BOOLEAN_INTERSECTION, BOOLEAN_SUBTRACTION}) {
      SCOPED_TRACE(operation);
      change_step_begin(0);
      Body *blank = c.blank();
      change_step_end(1, 0);
      change_step_begin(0);
      Body *tool = c.tool();
      change_step_end(1, 0);
      OpResult op;
      Body *result = nullptr;
      ASSERT_EQ(op_boolean(&op, blank, tool, operation, &result)->code, 0);
      change_step_begin(0);
      int wrong = 0;
      for (int i = 0; i < c.steps; ++i)
        for (int j = 0; j < c.steps; ++j)
          for (int k = 0; k < c.steps; ++k) {
            const Point3 p(c.box.x.low + (i + 0.5) * (c.box.x.high - c.box.x.low) / c.steps,
                           c.box.y.low + (j + 0.5) * (c.box.y.high - c.box.y.low) / c.steps,
                           c.box.z.low + (k + 0.5) * (c.box.z.high - c.box.z.low) / c.steps);
            const double a = c.blank_distance(p), b = c.tool_distance(p);
            const double d = operation == BOOLEAN_UNION          ? std::fmin(a, b)
                             : operation == BOOLEAN_INTERSECTION ? std::fmax(a, b)
                                                                 : std::fmax(a, -b);
            if (std::fabs(d) < RANDOM_CLEARANCE) continue;
            const Answer answer = classify(p, result);
            if (answer.code != 0 || answer.result != expected_for(d)) {
              if (++wrong <= 3)
                ADD_FAILURE() << "(" << p.x << ", " << p.y << ", " << p.z << ") at distance " << d << ": answer "
                              << answer.result << " code " << answer.code;
            }
          }
      EXPECT_EQ(wrong, 0);
      // And rays into the result meet it where the combined signed distance changes sign.
      if (result->first_region != nullptr) {
        const SignedDistance combined = [&c, operation](const Point3 &p) {
          const double a = c.blank_distance(p), b = c.tool_distance(p);
          return operation == BOOLEAN_UNION          ? std::fmin(a, b)
                 : operation == BOOLEAN_INTERSECTION ? std::fmax(a, b)
                                                     : std::fmax(a, -b);
        };
        expect_rays_meet_the_sign_changes(result, combined, c.box, BOOLEAN_RAYS, 70 + operation);
      }
      change_step_end(1, 0);
    }
  }
}

// What a ray is expected to meet: the class of the entity, the state before it and where.
enum HitClass { HIT_FACE, HIT_EDGE, HIT_VERTEX };
struct ExpectedHit {
  HitClass what;
  int code;
  double t;
};

HitClass class_of(const ModelObject *entity) {
  if (topology_is<Face>(entity)) return HIT_FACE;
  return topology_is<Edge>(entity) ? HIT_EDGE : HIT_VERTEX;
}

// Rays through vertices, along and across edges, through poles and apexes, and tangent to curved
// faces, each with what it meets from the geometry: a crossing is met from outside (entering) or
// inside, a tangent touch from the side the ray stays on.
TEST_F(SweptBodyContainmentTest, RaysThroughVerticesEdgesAndApexesAndTangentToCurvedFaces) {
  change_step_begin(0);
  Body *cylinder = bodies::cylinder(1, 2, 2, -1, 4);
  Body *block = bodies::block({1, -2, 0.5}, {5, 1, 2.5});
  Body *torus = bodies::torus({0, 0, 0}, 3, 1);
  Body *sphere = swept_test_bodies::revolved(swept_test_bodies::half_circle_wire(), 2 * M_PI).body;
  double apex_height = 0.0;
  Body *cone = body_of_faces(cone_build(1, &apex_height)).body;
  // The same faces turned inside out: the solid round a conical pit.
  const std::vector<Face *> pit_faces = cone_build(1, &apex_height);
  for (Face *face : pit_faces) face->set_sense(1 - face->sense());
  Body *pit = body_of_faces(pit_faces).body;
  const double r3 = 1 / std::sqrt(3.0), r29 = std::sqrt(29.0), r2 = std::sqrt(0.5);
  const struct {
    const char *name;
    Body *body;
    Point3 start;
    Vector3 direction;
    std::vector<ExpectedHit> hits;
  } cases[] = {
      // Tangent to the side on its seam line, and opposite it.
      {"cylinder, tangent on the seam", cylinder, {3, -1, 1.5}, {0, 1, 0}, {{HIT_EDGE, CS_TOUCH_OUTSIDE, 3}}},
      {"cylinder, tangent opposite the seam", cylinder, {-1, -1, 1.5}, {0, 1, 0}, {{HIT_FACE, CS_TOUCH_OUTSIDE, 3}}},
      {"cylinder, up the seam line",
       cylinder,
       {3, 2, -3},
       {0, 0, 1},
       {{HIT_VERTEX, CS_OUTSIDE, 2}, {HIT_VERTEX, CS_INSIDE, 7}}},
      {"block, through a corner",
       block,
       {0, -3, -0.5},
       {r3, r3, r3},
       {{HIT_VERTEX, CS_OUTSIDE, std::sqrt(3.0)}, {HIT_FACE, CS_INSIDE, 3 * std::sqrt(3.0)}}},
      {"block, along an edge",
       block,
       {0, -2, 0.5},
       {1, 0, 0},
       {{HIT_VERTEX, CS_OUTSIDE, 1}, {HIT_VERTEX, CS_INSIDE, 5}}},
      {"block, across an edge",
       block,
       {3, -3, -0.5},
       {0, r2, r2},
       {{HIT_EDGE, CS_OUTSIDE, std::sqrt(2.0)}, {HIT_FACE, CS_INSIDE, 3 * std::sqrt(2.0)}}},
      {"block, through opposite faces",
       block,
       {0, -3, -0.5},
       {4 / r29, 3 / r29, 2 / r29},
       {{HIT_FACE, CS_OUTSIDE, r29 / 2}, {HIT_FACE, CS_INSIDE, 1.25 * r29}}},
      // Over the top of the tube, touching it opposite the seam and on the seam circle.
      {"torus, tangent over the top",
       torus,
       {-5, 0, 1},
       {1, 0, 0},
       {{HIT_FACE, CS_TOUCH_OUTSIDE, 2}, {HIT_EDGE, CS_TOUCH_OUTSIDE, 8}}},
      // From inside the tube, touching the inner equator at the seam from within.
      {"torus, tangent to the inner equator",
       torus,
       {2, -3, 0},
       {0, 1, 0},
       {{HIT_EDGE, CS_TOUCH_INSIDE, 3}, {HIT_EDGE, CS_INSIDE, 3 + std::sqrt(12.0)}}},
      {"torus, up its axis", torus, {0, 0, -3}, {0, 0, 1}, {}},
      // Through the outer equator (an edge), the tube, the inner equator at the seam and the
      // seam's vertex.
      {"torus, along a diameter",
       torus,
       {-5, 0, 0},
       {1, 0, 0},
       {{HIT_EDGE, CS_OUTSIDE, 1}, {HIT_FACE, CS_INSIDE, 3}, {HIT_EDGE, CS_OUTSIDE, 7}, {HIT_VERTEX, CS_INSIDE, 9}}},
      {"sphere, pole to pole",
       sphere,
       {0, 0, -3},
       {0, 0, 1},
       {{HIT_VERTEX, CS_OUTSIDE, 2}, {HIT_VERTEX, CS_INSIDE, 4}}},
      {"sphere, tangent", sphere, {-3, 1, 0}, {1, 0, 0}, {{HIT_FACE, CS_TOUCH_OUTSIDE, 3}}},
      {"cone, up its axis through the apex",
       cone,
       {0, 0, -3},
       {0, 0, 1},
       {{HIT_VERTEX, CS_OUTSIDE, 2}, {HIT_FACE, CS_INSIDE, 3}}},
      // Along rulings: the ray runs in the side from the apex to the rim, so it meets the apex,
      // coming from outside, and then the rim (its vertex on the ruling at angle 0, its edge
      // elsewhere), where it leaves the lid's inside; and backwards, the rim from outside and
      // the apex from within the side.
      {"cone, along the ruling through the rim vertex",
       cone,
       {-1, 0, -2},
       {r2, 0, r2},
       {{HIT_VERTEX, CS_OUTSIDE, std::sqrt(2.0)}, {HIT_VERTEX, CS_INSIDE, 2 * std::sqrt(2.0)}}},
      {"cone, along a ruling through the rim edge",
       cone,
       {0, -1, -2},
       {0, r2, r2},
       {{HIT_VERTEX, CS_OUTSIDE, std::sqrt(2.0)}, {HIT_EDGE, CS_INSIDE, 2 * std::sqrt(2.0)}}},
      {"pit, along the ruling through the rim vertex",
       pit,
       {-1, 0, -2},
       {r2, 0, r2},
       {{HIT_VERTEX, CS_INSIDE, std::sqrt(2.0)}, {HIT_VERTEX, CS_OUTSIDE, 2 * std::sqrt(2.0)}}},
      {"cone, down a ruling from the rim to the apex",
       cone,
       {-2, 0, 1},
       {r2, 0, -r2},
       {{HIT_EDGE, CS_OUTSIDE, std::sqrt(2.0)}, {HIT_VERTEX, CS_ON, 2 * std::sqrt(2.0)}}},
      // Through the apex across the rulings, into the solid, out through the floor.
      {"cone, through the apex at a slant",
       cone,
       {-0.6, 0, -3},
       {0.3 / std::sqrt(1.09), 0, 1 / std::sqrt(1.09)},
       {{HIT_VERTEX, CS_OUTSIDE, 2 * std::sqrt(1.09)}, {HIT_FACE, CS_INSIDE, 3 * std::sqrt(1.09)}}},
      // Grazing the apex from outside, along no ruling: it touches only the apex.
      {"cone, grazing the apex",
       cone,
       {-2, 0, -1},
       {1, 0, 0},
       {{HIT_VERTEX, CS_OUTSIDE, 2}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RayQuery ray(&c.start, &c.direction, g_resolution, 0);
    RayHit *hits = nullptr;
    EXPECT_EQ(raised_code([&] { hits = ray_fire_body(&ray, c.body); }), 0);
    size_t i = 0;
    for (const RayHit *hit = hits; hit != nullptr; hit = hit->next, ++i) {
      if (i >= c.hits.size()) {
        ADD_FAILURE() << "a hit too many at " << hit->parameter;
        break;
      }
      EXPECT_EQ(class_of(hit->entity), c.hits[i].what) << i;
      EXPECT_EQ(hit->code, c.hits[i].code) << i;
      EXPECT_NEAR(hit->parameter, c.hits[i].t, 1e-9) << i;
    }
    EXPECT_EQ(i, c.hits.size());
    ray_hits_free(hits);
  }
  change_step_end(1, 0);
}

}  // namespace
