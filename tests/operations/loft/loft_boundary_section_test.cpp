#include "operations/loft/loft_boundary_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/torus_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "operations/loft/loft_sheet_body.h"
#include "operations/loft/loft_skin.h"
#include "operations/loft/spline_surface_ref.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/loft/loft_section_checks.h"
#include "tests/operations/loft/loft_skin_fixtures.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/sanitized_build.h"

namespace {

using curved_face_fixture::circle_edge;
using curved_face_fixture::ring_loop;
using curved_face_fixture::vertex_at;

double length(const Vector3 &v) { return std::sqrt(vec3_dot(v, v)); }

// The angle's sine between a and b, and whether they point the same way.
double sine_between(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  return length(vec3_cross(c, a, b)) / (length(a) * length(b));
}

Vector3 derivative_row_at(LoftSection &s, double t) {
  const std::array<double, 4> h = loft_checks::de_boor(
      s, t, [&](int i) { return loft_checks::homogeneous(*homogeneous_array_point(s.row(-1), i), 0.0); });
  return Vector3(h[0], h[1], h[2]);
}

double range_start(LoftSection &s) { return *s.knots().value(0); }
double range_end(LoftSection &s) { return *s.knots().value(s.knots().count() - 1); }

// The true direction across a half-edge into its face at p: the face's normal times the
// half-edge's tangent.
Vector3 true_cross(HalfEdge *h, const Point3 &p) {
  const Face *face = h->loop()->face;
  UnitVector3 n, t;
  face->surface->definition()->normal_at_point(&n, &p, nullptr);
  if (face->sense() == 1) unit3_neg(n, n);
  h->edge->curve->definition()->tangent_at_point(&t, &p, nullptr);
  if ((h->sense != 0) != (h->edge->sense != 0)) unit3_neg(t, t);
  Vector3 cross;
  return vec3_cross(cross, n, t);
}

// Worst sine between the derivative row and the true cross direction at the parameters given,
// failing where they point apart.
double worst_cross_sine(HalfEdge *h, LoftSection &s, const std::vector<double> &params) {
  double worst = 0.0;
  for (double t : params) {
    const Point3 p = loft_checks::evaluate(s, t);
    const Vector3 d = derivative_row_at(s, t), truth = true_cross(h, p);
    EXPECT_GT(vec3_dot(d, truth), 0.0) << t;
    worst = std::max(worst, sine_between(d, truth));
  }
  return worst;
}

std::vector<double> dense_params(LoftSection &s, int count) {
  std::vector<double> t;
  for (int k = 0; k <= count; ++k) t.push_back(range_start(s) + (range_end(s) - range_start(s)) * k / count);
  return t;
}

// The unit sphere above the equator: one loop on the great circle z = 0.
Face *hemisphere() {
  const Point3 centre(0, 0, 0);
  Edge *circle = circle_edge(centre, g_z_axis, Vector3(1, 0, 0));
  return new Face(ring_loop({circle}, {0}, nullptr), nullptr, new SphereSurface(&centre, 1.0), 0);
}

// The torus R 3, r 1 about z above its top parallel z = 1 (radius 3), the outer half of the tube.
Face *torus_above_top_parallel() {
  Edge *top = circle_edge(Point3(0, 0, 1), g_z_axis, Vector3(3, 0, 0));
  Edge *outer = circle_edge(Point3(0, 0, 0), UnitVector3(0, 0, -1), Vector3(4, 0, 0));
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  return new Face(ring_loop({top}, {0}, ring_loop({outer}, {0}, nullptr)), nullptr,
                  new TorusSurface(&centre, &axis, 3.0, 1.0), 0);
}

class LoftBoundarySectionTest : public ModelTest {};

TEST_F(LoftBoundarySectionTest, TangencyKindsFollowTheFaceAndTheCurve) {
  struct Case {
    const char *name;
    std::function<Face *()> face;
    int loop;  // which loop's half-edge
    int no_tangency;
    LoftTangencyKind expected;
  };
  const Case cases[] = {
      {"sphere latitude", curved_face_fixture::sphere_less_cap, 0, 0, LOFT_TANGENCY_SPHERE_CIRCLE},
      {"asked for none", curved_face_fixture::sphere_less_cap, 0, 1, LOFT_TANGENCY_NONE},
      {"cylinder", curved_face_fixture::cylinder_band, 0, 0, LOFT_TANGENCY_CONE_CIRCLE},
      {"cone", curved_face_fixture::cone_frustum, 1, 0, LOFT_TANGENCY_CONE_CIRCLE},
      {"torus meridian", curved_face_fixture::torus_patch, 0, 0, LOFT_TANGENCY_TORUS_MERIDIAN},
      {"torus parallel", torus_above_top_parallel, 0, 0, LOFT_TANGENCY_TORUS_PARALLEL},
      {"plane polygon", curved_face_fixture::square_with_hole, 0, 0, LOFT_TANGENCY_GENERAL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Face *face = c.face();
    Loop *loop = face->first_loop;
    for (int i = 0; i < c.loop; ++i) loop = loop->next;
    EXPECT_EQ(loft_half_edge_tangency_kind(loop->first_half_edge, c.no_tangency), c.expected);
    change_step_end(1, 0);
  }
  // A half-edge without owner has no face to be tangent to.
  change_step_begin(0);
  Edge *line = curved_face_fixture::line_edge(vertex_at(Point3(0, 0, 0)), vertex_at(Point3(1, 0, 0)));
  HalfEdge *loose = new HalfEdge(line, 0, nullptr, nullptr);
  EXPECT_EQ(loft_half_edge_tangency_kind(loose, 0), LOFT_TANGENCY_NONE);
  change_step_end(1, 0);
}

TEST_F(LoftBoundarySectionTest, ExactKindsGiveTheTrueCrossDirectionAlongTheWholeEdge) {
  struct Case {
    const char *name;
    std::function<Face *()> face;
    int loop;
    int face_sense;
  };
  const Case cases[] = {
      {"sphere latitude", curved_face_fixture::sphere_less_cap, 0, 0},
      {"sphere latitude, face reversed", curved_face_fixture::sphere_less_cap, 0, 1},
      {"sphere great circle", hemisphere, 0, 0},
      {"cylinder bottom", curved_face_fixture::cylinder_band, 0, 0},
      {"cylinder top", curved_face_fixture::cylinder_band, 1, 0},
      {"cone base", curved_face_fixture::cone_frustum, 0, 0},
      {"cone cut", curved_face_fixture::cone_frustum, 1, 1},
      {"torus meridian", curved_face_fixture::torus_patch, 0, 0},
      {"torus meridian, second", curved_face_fixture::torus_patch, 1, 0},
  };
  const int samples = sanitized_sample_count(200);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Face *face = c.face();
    if (c.face_sense) face->set_sense(1);
    Loop *loop = face->first_loop;
    for (int i = 0; i < c.loop; ++i) loop = loop->next;
    HalfEdge *h = loop->first_half_edge;
    LoftSection s;
    loft_boundary_section(s, h, 0);
    ASSERT_TRUE(s.has_row(-1));
    EXPECT_LT(worst_cross_sine(h, s, dense_params(s, samples)), g_direction_tolerance);
    change_step_end(1, 0);
  }
}

TEST_F(LoftBoundarySectionTest, ClosedFormsOfTheSphereAndConeRows) {
  // Latitude z = 1/2 of the unit sphere: along (R² / h) n - (P - C) in the circle's frame (n the
  // circle's normal, h the centre's height along it); a great circle: its axis; a cone: the
  // ruling towards the apex (0, 0, 1); a cylinder: the axis.
  struct Case {
    const char *name;
    std::function<Face *()> face;
    int loop;
    std::function<Vector3(const Point3 &)> direction;
  };
  const Case cases[] = {
      {"latitude", curved_face_fixture::sphere_less_cap, 0,
       [](const Point3 &p) {
         // n = -z, C = (0, 0, 1/2), h = -1/2, R² = 3/4.
         return Vector3(-p.x, -p.y, (0.75 / -0.5) * -1.0 - (p.z - 0.5));
       }},
      {"great circle", hemisphere, 0, [](const Point3 &) { return Vector3(0, 0, 1); }},
      {"cone ruling", curved_face_fixture::cone_frustum, 0,
       [](const Point3 &p) { return Vector3(p.x, p.y, p.z - 1.0); }},
      {"cylinder axis", curved_face_fixture::cylinder_band, 0, [](const Point3 &) { return Vector3(0, 0, 1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Face *face = c.face();
    Loop *loop = face->first_loop;
    for (int i = 0; i < c.loop; ++i) loop = loop->next;
    LoftSection s;
    loft_boundary_section(s, loop->first_half_edge, 0);
    for (double t : dense_params(s, 50))
      EXPECT_LT(sine_between(derivative_row_at(s, t), c.direction(loft_checks::evaluate(s, t))), 1e-12) << t;
    change_step_end(1, 0);
  }
}

TEST_F(LoftBoundarySectionTest, TorusParallelIsExactAtTheJointsOfTheSpanWiseRow) {
  change_step_begin(0);
  Face *face = torus_above_top_parallel();
  HalfEdge *h = face->first_loop->first_half_edge;
  LoftSection s;
  loft_boundary_section(s, h, 0);
  ASSERT_TRUE(s.has_row(-1));
  // In Bezier form every distinct knot is a joint, where the row is the normal times the tangent.
  std::vector<double> joints;
  for (int k = 0; k < s.knots().count(); ++k) joints.push_back(*s.knots().value(k));
  EXPECT_GE(joints.size(), 3u);
  EXPECT_LT(worst_cross_sine(h, s, joints), g_direction_tolerance);
  // Between the joints the row stays near the true direction.
  EXPECT_LT(worst_cross_sine(h, s, dense_params(s, 100)), 0.05);
  change_step_end(1, 0);
}

TEST_F(LoftBoundarySectionTest, PositionRowRunsAlongTheHalfEdgeByArcLength) {
  // Every sense of half-edge and edge on the line from (0, 0, 0) to (3, 4, 0) (length 5).
  struct Case {
    int half_edge_sense, edge_sense;
  } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.half_edge_sense << c.edge_sense);
    change_step_begin(0);
    const Point3 a(0, 0, 0), b(3, 4, 0);
    const UnitVector3 direction(Vector3(3, 4, 0));
    Vertex *va = vertex_at(a), *vb = vertex_at(b);
    // An edge of sense 1 runs against its curve: from b to a along a curve from a to b.
    Edge *edge = c.edge_sense ? new Edge(vb, va, new LineCurve(&a, &direction), 1)
                              : new Edge(va, vb, new LineCurve(&a, &direction), 0);
    HalfEdge *h = new HalfEdge(edge, c.half_edge_sense, nullptr, nullptr);
    LoftSection s;
    loft_section_of_half_edge(s, h);
    ASSERT_TRUE(s.is_filled());
    const Point3 &start = h->start_vertex()->point->position, &end = h->end_vertex()->point->position;
    const Point3 first = loft_checks::evaluate(s, range_start(s)), last = loft_checks::evaluate(s, range_end(s));
    EXPECT_NEAR(first.x, start.x, 1e-12);
    EXPECT_NEAR(first.y, start.y, 1e-12);
    EXPECT_NEAR(last.x, end.x, 1e-12);
    EXPECT_NEAR(last.y, end.y, 1e-12);
    EXPECT_NEAR(range_end(s) - range_start(s), 5.0, 1e-12);
    EXPECT_FALSE(s.has_row(-1));
    change_step_end(1, 0);
  }
}

TEST_F(LoftBoundarySectionTest, SideOfASplineFaceGivesItsSurfaceSideSection) {
  // A face of a lofted sheet: its half-edge 1 runs along the side u = u end.
  std::vector<LoftSection> sections = {loft_skin_fixture::ring_section(0, false),
                                       loft_skin_fixture::ring_section(1, false)};
  GenericArray array = loft_skin_fixture::section_array(sections);
  SplineSurfaceRef surface;
  loft_skin(surface, array);
  for (int sense : {0, 1}) {
    SCOPED_TRACE(sense);
    change_step_begin(0);
    Body *body = loft_sheet_body_from_surface(surface, nullptr, nullptr);
    Face *face = body->first_region->first_shell->first_face();
    if (sense) face->set_sense(1);
    HalfEdge *h = loft_face_half_edge(face, 1);
    EXPECT_EQ(loft_half_edge_spline_side(h), 2);
    EXPECT_EQ(loft_half_edge_tangency_kind(h, 0), LOFT_TANGENCY_SPLINE_SIDE);
    LoftSection s;
    loft_boundary_section(s, h, 0);
    SplineSurfaceRef face_surface;
    face_surface.wrap(static_cast<const SplineSurfaceDef *>(face->surface->definition())->spline());
    LoftSection side;
    face_surface.side_section(side, 1);
    if (sense) side.reverse();
    ASSERT_EQ(s.point_count(), side.point_count());
    for (int i = 0; i < s.point_count(); ++i) {
      EXPECT_LT(homogeneous_point_distance(s.position(i), side.position(i)), 1e-14);
      EXPECT_LT(homogeneous_point_distance(*homogeneous_array_point(s.row(-1), i),
                                           *homogeneous_array_point(side.row(-1), i)),
                1e-14);
    }
    change_step_end(1, 0);
  }
}

}  // namespace
