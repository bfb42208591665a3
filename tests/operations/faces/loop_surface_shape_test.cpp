// The shape of a loop on its face's surface, against what the loop plainly is: a plane loop
// bounds a finite piece one way round and the outer part the other; a loop round a ring torus's
// tube or axis goes round it while a small one does not; a cone band goes round the axis; a loop
// on an open spline surface bounds a finite piece whose parameter box is the loop's; sphere and
// spindle torus loops stay unclassified.
#include "operations/faces/loop_surface_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/torus_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "operations/faces/point_in_face.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"

namespace {

using curved_face_fixture::circle_edge;
using curved_face_fixture::polygon_loop;
using curved_face_fixture::ring_loop;

class LoopSurfaceShapeTest : public RolledBackStepTest {};

Face *plane_square(bool clockwise, bool reversed_face) {
  std::vector<Point3> corners = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
  if (clockwise) std::swap(corners[1], corners[3]);
  const Point3 root(0, 0, 2);
  const UnitVector3 down(0, 0, -1);
  return new Face(polygon_loop(corners, nullptr), nullptr,
                  reversed_face ? new PlaneSurface(&root, &down) : new PlaneSurface(&root, &g_z_axis),
                  reversed_face ? 1 : 0);
}

// A face on the torus about z through the origin (major 3, minor as given) with one loop.
Face *torus_face(double minor, Loop *loop) {
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  return new Face(loop, nullptr, new TorusSurface(&centre, &axis, 3.0, minor), 0);
}

TEST_F(LoopSurfaceShapeTest, EachLoopGetsTheShapeItPlainlyHas) {
  struct Case {
    const char *name;
    std::function<Loop *()> loop;
    int type;
    int first_side, second_side;
  };
  const Case cases[] = {
      {"a plane square run counter-clockwise", [] { return plane_square(false, false)->first_loop; }, SHAPE_FINITE, 1,
       2},
      {"the same square run the other way", [] { return plane_square(true, false)->first_loop; }, SHAPE_OUTER, 2, 1},
      {"a counter-clockwise square on a face that reverses its plane",
       [] { return plane_square(false, true)->first_loop; }, SHAPE_FINITE, 1, 2},
      {"a sphere loop", [] { return curved_face_fixture::sphere_less_cap()->first_loop; }, SHAPE_UNCLASSIFIED, 1, 1},
      {"a ring-torus loop round the tube", [] { return curved_face_fixture::torus_patch()->first_loop; },
       SHAPE_UNCLASSIFIED, 3, 3},
      {"a ring-torus loop round the axis", [] { return torus_band_build(3.0, 1.0, 0.5)[0]->first_loop; },
       SHAPE_UNCLASSIFIED, 3, 3},
      {"a ring-torus loop round the axis near the tube's top",
       [] { return torus_band_build(3.0, 1.0, 1.3)[0]->first_loop->next; }, SHAPE_UNCLASSIFIED, 3, 3},
      {"a small diamond on the outer equator of a ring torus",
       [] {
         return torus_face(1.0, polygon_loop({{4, 0, -0.1}, {4, 0.1, 0}, {4, 0, 0.1}, {4, -0.1, 0}}, nullptr))->first_loop;
       },
       SHAPE_UNCLASSIFIED, 1, 1},
      {"a spindle-torus loop",
       [] {
         return torus_face(4.0, ring_loop({circle_edge(Point3(3, 0, 0), g_y_axis, Vector3(4, 0, 0))}, {0}, nullptr))
             ->first_loop;
       },
       SHAPE_UNCLASSIFIED, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Loop *loop = c.loop();
    SurfaceLocalShape shape(SHAPE_AROUND);
    loop_surface_shape(&shape, loop);
    EXPECT_EQ(shape.type, c.type);
    EXPECT_EQ(shape.first_side, c.first_side);
    EXPECT_EQ(shape.second_side, c.second_side);
    EXPECT_EQ(shape.box_valid, 0);
  }
}

TEST_F(LoopSurfaceShapeTest, AConeBandGoesRoundTheAxis) {
  Face *frustum = curved_face_fixture::cone_frustum();
  for (Loop *loop = frustum->first_loop; loop != nullptr; loop = loop->next) {
    SurfaceLocalShape shape(SHAPE_UNCLASSIFIED);
    loop_surface_shape(&shape, loop);
    EXPECT_EQ(shape.type, SHAPE_AROUND);
    EXPECT_EQ(shape.first_side, 2);
    EXPECT_EQ(shape.second_side, 2);
    EXPECT_NEAR(std::fabs(shape.direction.z), 1.0, 1e-12) << "along the axis";
    EXPECT_NEAR(std::hypot(shape.direction.x, shape.direction.y), 0.0, 1e-12);
  }
}

TEST_F(LoopSurfaceShapeTest, ASmallLoopOnAConeBoundsAFinitePieceOneWayRoundAndTheRestTheOther) {
  using namespace curved_face_fixture;
  // The cone of the frustum fixture, radius 1 - z about z: the patch between the rulings at
  // azimuths -0.2 and 0.2 and the circles at z = 0.1 and 0.4, its loop run either way.
  auto on_cone = [](double z, double azimuth) {
    return vertex_at(Point3((1 - z) * std::cos(azimuth), (1 - z) * std::sin(azimuth), z));
  };
  int forward_type = SHAPE_UNCLASSIFIED;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "run the other way" : "run one way");
    Vertex *a = on_cone(0.1, -0.2), *b = on_cone(0.1, 0.2), *c = on_cone(0.4, 0.2), *d = on_cone(0.4, -0.2);
    std::vector<Edge *> edges = {arc_edge(a, b, 0.1), line_edge(b, c), arc_edge(d, c, 0.4), line_edge(d, a)};
    std::vector<int> senses = {0, 0, 1, 0};
    if (reversed) {
      edges = {line_edge(a, d), arc_edge(d, c, 0.4), line_edge(c, b), arc_edge(a, b, 0.1)};
      senses = {0, 0, 0, 1};
    }
    Face *frustum = cone_frustum();
    Face *face = new Face(ring_loop(edges, senses, nullptr), nullptr, frustum->surface, frustum->sense());
    SurfaceLocalShape shape(SHAPE_UNCLASSIFIED);
    loop_surface_shape(&shape, face->first_loop);
    if (!reversed) {
      // Whether the far side of the cone lies inside the loop, asked of the face's containment.
      Point3 far(-0.75, 0, 0.25);
      const int far_side = point_in_face(&far, face, nullptr, nullptr);
      ASSERT_TRUE(far_side == PIF_INSIDE || far_side == PIF_OUTSIDE);
      EXPECT_EQ(shape.type, far_side == PIF_OUTSIDE ? SHAPE_FINITE : SHAPE_OUTER);
      forward_type = shape.type;
    } else {
      // The loop run the other way bounds the rest of the cone.
      EXPECT_EQ(shape.type, forward_type == SHAPE_FINITE ? SHAPE_OUTER : SHAPE_FINITE);
    }
  }
}

TEST_F(LoopSurfaceShapeTest, ALoopOnAnOpenSplineSurfaceBoundsAFinitePieceWithItsParameterBox) {
  const std::vector<Face *> saddle = saddle_pair_build();
  for (size_t i = 0; i < saddle.size(); ++i) {
    SCOPED_TRACE(i);
    make_param_curves_face(saddle[i]);
    SurfaceLocalShape shape(SHAPE_UNCLASSIFIED);
    loop_surface_shape(&shape, saddle[i]->first_loop);
    EXPECT_EQ(shape.type, SHAPE_FINITE);
    EXPECT_EQ(shape.first_side, 1);
    EXPECT_EQ(shape.second_side, 2);
    ASSERT_EQ(shape.box_valid, 1);
    // The faces cover u in [0, 0.5] and [0.5, 1], v in [0, 2]: the box holds that and little more.
    const double slack = 1e-5;
    const double u_low = 0.5 * i, u_high = 0.5 * (i + 1);
    EXPECT_LE(shape.box.u.low, u_low + 1e-12);
    EXPECT_GT(shape.box.u.low, u_low - slack);
    EXPECT_GE(shape.box.u.high, u_high - 1e-12);
    EXPECT_LT(shape.box.u.high, u_high + slack);
    EXPECT_LE(shape.box.v.low, 1e-12);
    EXPECT_GT(shape.box.v.low, -slack);
    EXPECT_GE(shape.box.v.high, 2.0 - 1e-12);
    EXPECT_LT(shape.box.v.high, 2.0 + slack);
  }
}

TEST_F(LoopSurfaceShapeTest, ALoopWithoutAFaceIsUnclassified) {
  Loop *loop = polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, nullptr);
  SurfaceLocalShape shape(SHAPE_FINITE);
  loop_surface_shape(&shape, loop);
  EXPECT_EQ(shape.type, SHAPE_UNCLASSIFIED);
  EXPECT_EQ(shape.first_side, 0);
  EXPECT_EQ(shape.second_side, 0);
}

}  // namespace
