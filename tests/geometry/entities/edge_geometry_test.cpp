/*
 * Checks the point, tangent and curvature queries on edges and half-edges against values worked
 * out by hand for a quarter circle of radius 2 and a straight line. Each test builds a small piece
 * of topology, asks the queries and compares the answers, mostly through one helper with an
 * absolute tolerance. The thread through the tests is the sense: running against the curve swaps
 * the ends and turns the tangents round, but leaves curvature as it was. The queries take an
 * optional transform, null meaning none, and a shear among them must raise.
 */
#include "geometry/entities/edge_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/support/raised_code.h"

namespace {

constexpr double GEOMETRY_TOLERANCE = 1e-9;

class EdgeGeometryTest : public RolledBackStepTest {
 protected:
  // A quarter of the circle of radius 2 about the z axis from (2, 0, 0) to (0, 2, 0), run along
  // the circle (sense 0) or against it (sense 1, from (0, 2, 0) to (2, 0, 0)).
  Edge *quarter_arc(int sense) {
    const Point3 centre(0, 0, 0);
    const UnitVector3 normal(0, 0, 1);
    const Vector3 major(2, 0, 0);
    Vertex *a = new Vertex(new PointEntity(2, 0, 0));
    Vertex *b = new Vertex(new PointEntity(0, 2, 0));
    CurveEntity *circle = new EllipseCurve(&centre, &normal, &major, 1.0);
    // Vertices and sense are exchanged together. Changing only one of them would describe the
    // other three quarters of the circle.
    return sense == 0 ? new Edge(a, b, circle, 0) : new Edge(b, a, circle, 1);
  }
};

// Takes a vector, so the callers repack points coordinate by coordinate while unit vectors are
// passed as they are.
void expect_vec(const Vector3 &v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, GEOMETRY_TOLERANCE);
  EXPECT_NEAR(v.y, y, GEOMETRY_TOLERANCE);
  EXPECT_NEAR(v.z, z, GEOMETRY_TOLERANCE);
}

TEST_F(EdgeGeometryTest, ArcQueriesFollowTheDirectionOfTravel) {
  // The middle of the arc lies at 45 degrees, where both coordinates are 2 * cos(45°), the square
  // root of 2. A unit tangent there has parts of r / 2.
  const double r = std::sqrt(2.0);
  struct Case {
    int sense;
    Point3 start;
    Vector3 start_tangent;
    Vector3 mid_tangent;
  } cases[] = {
      {0, Point3(2, 0, 0), Vector3(0, 1, 0), Vector3(-r / 2, r / 2, 0)},
      {1, Point3(0, 2, 0), Vector3(1, 0, 0), Vector3(r / 2, -r / 2, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sense);
    Edge *edge = quarter_arc(c.sense);
    Point3 p;
    UnitVector3 u;
    Vector3 k;
    edge_start_point(&p, edge, nullptr);
    expect_vec(Vector3(p.x, p.y, p.z), c.start.x, c.start.y, c.start.z);
    edge_mid_point(&p, edge, nullptr);
    // The same for both senses, as the middle does not depend on the direction of travel.
    expect_vec(Vector3(p.x, p.y, p.z), r, r, 0);
    edge_start_tangent(&u, edge, nullptr);
    expect_vec(u, c.start_tangent.x, c.start_tangent.y, c.start_tangent.z);
    edge_mid_tangent(&u, edge, nullptr);
    expect_vec(u, c.mid_tangent.x, c.mid_tangent.y, c.mid_tangent.z);
    // The curvature vector points at the centre with length 1/radius whichever way the edge runs.
    edge_mid_curvature(&k, edge, nullptr);
    // From (r, r, 0) the centre lies along (-r / 2, -r / 2, 0); times 1/2 for the radius of 2 this
    // gives -r / 4 in each part.
    expect_vec(k, -r / 4, -r / 4, 0);
    edge_start_curvature(&k, edge, nullptr);
    // For the start (2, 0, 0) this is (-0.5, 0, 0), again of length 1/2.
    expect_vec(k, -c.start.x / 4, -c.start.y / 4, 0);

    // Under a quarter turn about z, the same answers turned.
    Transform turn;
    transform_make_rotation(turn, M_PI / 2, UnitVector3(0, 0, 1));
    edge_start_tangent(&u, edge, &turn);
    // A quarter turn takes (x, y) to (-y, x), so the start tangent (0, 1, 0) becomes (-1, 0, 0).
    expect_vec(u, -c.start_tangent.y, c.start_tangent.x, 0);
    edge_mid_curvature(&k, edge, &turn);
    expect_vec(k, r / 4, -r / 4, 0);
  }
}

TEST_F(EdgeGeometryTest, ReversedHalfEdgeMirrorsItsEdge) {
  Edge *edge = quarter_arc(0);
  HalfEdge *forward = new HalfEdge(edge, 0, nullptr, nullptr);
  HalfEdge *backward = new HalfEdge(edge, 1, nullptr, nullptr);
  Point3 p, q;
  UnitVector3 u, v;
  half_edge_start_point(&p, backward, nullptr);
  edge_end_point(&q, edge, nullptr);
  expect_vec(Vector3(p.x, p.y, p.z), q.x, q.y, q.z);
  half_edge_start_tangent(&u, backward, nullptr);
  edge_end_tangent(&v, edge, nullptr);
  // Both are taken at the same vertex, where the backward half-edge leaves and the edge arrives,
  // so they are opposite.
  expect_vec(u, -v.x, -v.y, -v.z);
  half_edge_end_tangent(&u, forward, nullptr);
  expect_vec(u, v.x, v.y, v.z);
  // All three lie inside the arc, which spans 0 to about 1.57.
  for (double t : {0.1, 0.7, 1.3}) {
    SCOPED_TRACE(t);
    // A reversed half-edge runs over negated parameters: its -t is the edge's t. Passing t itself
    // would ask for a place off the arc.
    half_edge_tangent_at(&u, backward, -t, nullptr);
    edge_tangent_at(&v, edge, t, nullptr);
    expect_vec(u, -v.x, -v.y, -v.z);
    half_edge_point_at(&p, backward, -t, nullptr);
    edge_point_at(&q, edge, t, nullptr);
    expect_vec(Vector3(p.x, p.y, p.z), q.x, q.y, q.z);
    Vector3 ka, kb;
    half_edge_curvature_at(&ka, backward, -t, nullptr);
    edge_curvature_at(&kb, edge, t, nullptr);
    expect_vec(ka, kb.x, kb.y, kb.z);
  }
}

TEST_F(EdgeGeometryTest, ReversedLineEdgeRunsFromStartToEndVertex) {
  // The line runs from (3, 0, 0) towards the origin; the edge runs against it, origin first.
  const Point3 root(3, 0, 0);
  // Points along -x. With sense 1 the edge travels along +x, from the vertex at the origin to the
  // one at (3, 0, 0), which is the tangent expected below.
  const UnitVector3 direction(-1, 0, 0);
  Vertex *a = new Vertex(new PointEntity(0, 0, 0));
  Vertex *b = new Vertex(new PointEntity(3, 0, 0));
  Edge *edge = new Edge(a, b, new LineCurve(&root, &direction), 1);
  double start = 0.0, end = 0.0;
  edge->start_param(&start);
  edge->end_param(&end);
  UnitVector3 u;
  // The mean of the two end parameters is inside the edge whichever of them is larger.
  edge_tangent_at(&u, edge, (start + end) / 2, nullptr);
  expect_vec(u, 1, 0, 0);
  edge_start_tangent(&u, edge, nullptr);
  expect_vec(u, 1, 0, 0);
}

TEST_F(EdgeGeometryTest, PointAtAnEndParameterIsTheVertexItself) {
  Edge *edge = quarter_arc(0);
  // Off the circle by less than the resolution would allow, but the vertex is the end.
  edge->start_vertex->point->position = Point3(2.0 + 1e-9, 0, 0);
  double start = 0.0;
  edge->start_param(&start);
  Point3 p;
  edge_point_at(&p, edge, start, nullptr);
  // Exact comparison, since the tolerance of expect_vec is as large as the displacement and could
  // not tell the vertex from the circle's own point at x = 2.
  EXPECT_EQ(p.x, 2.0 + 1e-9);
}

TEST_F(EdgeGeometryTest, TangentUnderAShearRaisesTheTransformError) {
  Edge *edge = quarter_arc(0);
  Transform shear;
  // Factors of 1, 2 and 3 change angles, so a unit tangent has no proper image and the query
  // raises instead of answering.
  transform_make_scaling_xyz(shear, 1.0, 2.0, 3.0);
  UnitVector3 u;
  EXPECT_EQ(raised_code([&] { edge_mid_tangent(&u, edge, &shear); }),
            MSG_TRANSFORM_SHEAR_UNIT_VECTOR);
}

}  // namespace
