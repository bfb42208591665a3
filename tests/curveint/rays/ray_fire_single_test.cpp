// The ray tests against single faces, edges and vertices, and point containment on curved solids
// that fires them.
#include "curveint/rays/ray_fire_single.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "geometry/curves/line_def.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/end_data_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/torus_surface.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_refs.h"
#include "model/topology/vertex.h"
#include "curveint/containment/point_containment.h"
#include "curveint/rays/ray_fire.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/prism_fixture.h"
#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_SOLID_CLASSIFIER) && __has_include(<BRepClass3d_SolidClassifier.hxx>)
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
// Set just when the build asks for the comparison and the header is found, so the code below tests
// one macro. Without it the containment test still checks against the analytic answer.
#define RAY_FIRE_TEST_OCCT 1
#endif

namespace {

using RayFireSingleTest = RolledBackStepTest;

constexpr double PI = 3.14159265358979323846;

// Makes a new vertex with its own point at each call, so two edges share a vertex only when they
// are given the same pointer.
Vertex *vertex_at(const Point3 &p) { return new Vertex(new PointEntity(p)); }

// The two points must differ, since their difference gives the line's direction. The line is
// rooted at the first point, so an edge from (0, 0, 0) to (2, 0, 0) has parameters 0 to 2. Each
// vertex is told of the edge, and no half-edge is made, which leaves the edge free of any face.
Edge *free_line_edge(const Point3 &from, const Point3 &to) {
  const UnitVector3 direction(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
  Vertex *a = vertex_at(from), *b = vertex_at(to);
  Edge *edge = new Edge(a, b, new LineCurve(&from, &direction), 0);
  a->add_edge(edge);
  b->add_edge(edge);
  return edge;
}

// The unit circle about the origin in z = 0, closed at its one vertex (1, 0, 0).
Edge *free_unit_circle() {
  // The radial vector puts parameter 0 at (1, 0, 0), where the vertex sits, and the ratio 1.0
  // makes the ellipse a circle. One vertex serves as both ends, so it is told of the edge once.
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 radial(1, 0, 0);
  Vertex *v = vertex_at(Point3(1, 0, 0));
  Edge *edge = new Edge(v, v, new EllipseCurve(&centre, &normal, &radial, 1.0), 0);
  v->add_edge(edge);
  return edge;
}

// A null-free triple compared in list order: the entity by identity, the kind exactly, and the
// parameter to within 1e-9.
struct Want {
  ModelObject *entity;
  int kind;
  double parameter;
};

// Walks the list and the wanted hits side by side, so order matters as well as content. The check
// inside the loop stops at a surplus hit before it would index past the wanted ones; the count
// after the loop catches a missing one. It frees the list, so callers must not use the hits
// afterwards.
void expect_hits(RayHit *hits, const std::vector<Want> &want) {
  size_t i = 0;
  for (const RayHit *h = hits; h != nullptr; h = h->next, ++i) {
    SCOPED_TRACE(i);
    ASSERT_LT(i, want.size());
    EXPECT_EQ(h->entity, want[i].entity);
    EXPECT_EQ(h->kind, want[i].kind);
    EXPECT_NEAR(h->parameter, want[i].parameter, 1e-9);
  }
  EXPECT_EQ(i, want.size());
  ray_hits_free(hits);
}

// Puts the one object into an array of length one for the general entry point. The limit is 0,
// with which the cases below get two hits where two exist. The list belongs to the caller, and
// expect_hits frees it.
RayHit *fire(ModelObject *object, const Point3 &start, const Vector3 &direction, double tol = 1e-8) {
  RayQuery query(&start, &direction, tol, 0);
  ModelObject *objects[] = {object};
  return ray_fire(&query, 1, objects);
}

// A ray through a corner also touches the faces and edges that meet there, yet the corner must be
// reported once, as the vertex. The last ray does the same for edges against their faces.
TEST_F(RayFireSingleTest, ThroughACubesVerticesOnlyTheVertices) {
  PrismModel cube = prism_build({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0);
  const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0);
  // Vertices: the outline at z = 0, then at z = 1.
  {
    SCOPED_TRACE("grazing the corner (0, 0, 1)");
    // The direction is not of unit length, but the wanted parameter is a distance: from (-1, 1, 1)
    // to (0, 0, 1) is the square root of 2, not 1.
    expect_hits(fire(cube.body, Point3(-1, 1, 1), Vector3(1, -1, 0)), {{cube.vertices[4], 0, r2}});
  }
  {
    SCOPED_TRACE("along the diagonal from (0, 0, 0) to (1, 1, 1)");
    expect_hits(fire(cube.body, Point3(-1, -1, -1), Vector3(1, 1, 1)),
                {{cube.vertices[0], 0, r3}, {cube.vertices[6], 0, 2 * r3}});
  }
  SCOPED_TRACE("across the middles of the edges (0, 0, 1)-(1, 0, 1) and (0, 1, 0)-(1, 1, 0)");
  // Reaches (0.5, 0, 1) after one step of the direction and (0.5, 1, 0) after two, at distances of
  // one and two times the square root of 2. The edges are checked by type alone, their places
  // following from the parameters.
  RayHit *hits = fire(cube.body, Point3(0.5, -1, 2), Vector3(0, 1, -1));
  std::vector<double> at;
  for (const RayHit *h = hits; h != nullptr; h = h->next) {
    EXPECT_TRUE(topology_is<Edge>(h->entity));
    at.push_back(h->parameter);
  }
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NEAR(at[0], r2, 1e-9);
  EXPECT_NEAR(at[1], 2 * r2, 1e-9);
  ray_hits_free(hits);
}

TEST_F(RayFireSingleTest, FreeStraightEdges) {
  // Spans x from 0 to 2, so the rays at x = 1, 2 and 3 meet its middle, meet its end vertex and
  // miss it.
  Edge *edge = free_line_edge(Point3(0, 0, 0), Point3(2, 0, 0));
  struct Case {
    const char *what;
    Point3 start;
    Vector3 direction;
    std::vector<Want> want;
  } cases[] = {
      {"across the middle", Point3(1, -3, 0), Vector3(0, 1, 0), {{edge, 0, 3.0}}},
      {"askew past it", Point3(1, -3, 0.5), Vector3(0, 1, 0), {}},
      {"through its end vertex", Point3(2, -3, 0), Vector3(0, 1, 0), {{edge->end_vertex, 0, 3.0}}},
      {"beyond its end", Point3(3, -3, 0), Vector3(0, 1, 0), {}},
      {"along it: the start vertex alone", Point3(-1, 0, 0), Vector3(1, 0, 0), {{edge->start_vertex, 0, 1.0}}},
      {"behind the start", Point3(1, 3, 0), Vector3(0, 1, 0), {}},
      {"along it, starting beyond it and leaving", Point3(3, 0, 0), Vector3(1, 0, 0), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    expect_hits(fire(edge, c.start, c.direction), c.want);
  }
  // A ray running along the line meets the edge as one hit of kind 1 at its middle.
  const Point3 start(-1, 0, 0);
  // Calls the line-edge test directly with the ray that, fired at the edge above, gave the start
  // vertex at 1. Here the answer is the edge itself: its middle is x = 1, which lies 2 from the
  // start at x = -1.
  const Vector3 along(1, 0, 0);
  RayQuery query(&start, &along, 1e-8, 0);
  const Point3 root(0, 0, 0);
  const UnitVector3 x_axis(1, 0, 0);
  const LineDef line(&root, &x_axis, 1.0);
  expect_hits(ray_fire_line_edge(&query, &line, edge), {{edge, 1, 2.0}});
}

TEST_F(RayFireSingleTest, FreeCircleInAndAcrossTheRaysPlane) {
  Edge *circle = free_unit_circle();
  // Half the chord at height 0.5: the circle has x = +-sqrt(1 - 0.25), about 0.866, so a ray from
  // x = -5 crosses it near 4.134 and 5.866.
  const double c = std::sqrt(0.75);
  struct Case {
    const char *what;
    Point3 start;
    Vector3 direction;
    std::vector<Want> want;
  } cases[] = {
      {"in its plane, crossing twice", Point3(-5, 0.5, 0), Vector3(1, 0, 0), {{circle, 0, 5 - c}, {circle, 0, 5 + c}}},
      {"in its plane, from inside", Point3(0, 0.5, 0), Vector3(1, 0, 0), {{circle, 0, c}}},
      {"in its plane, tangent", Point3(-5, 1, 0), Vector3(1, 0, 0), {{circle, 1, 5.0}}},
      {"in its plane, tangent from below", Point3(5, -1, 0), Vector3(-1, 0, 0), {{circle, 1, 5.0}}},
      {"in its plane, passing by", Point3(-5, 1.5, 0), Vector3(1, 0, 0), {}},
      {"in its plane, behind the start", Point3(5, 0.5, 0), Vector3(1, 0, 0), {}},
      {"in its plane through its vertex", Point3(3, 0, 0), Vector3(-1, 0, 0), {{circle->start_vertex, 0, 2.0}}},
      {"across its plane on it", Point3(0, 1, 5), Vector3(0, 0, -1), {{circle, 1, 5.0}}},
      {"across its plane inside it", Point3(0.5, 0, 5), Vector3(0, 0, -1), {}},
      {"across its plane, away from it", Point3(0, 1, 5), Vector3(0, 0, 1), {}},
  };
  // Kind 0 is wanted where the ray crosses the circle within its plane or meets the vertex. Kind 1
  // is wanted for a tangent and also for a ray that pierces the plane at a point of the circle.
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    expect_hits(fire(circle, k.start, k.direction), k.want);
  }
}

TEST_F(RayFireSingleTest, AnEndDataFreeEdgeWarnsAndGivesNothing) {
  // End positions and tangents describe a straight run from x = 0 to 2, but the curve stores them
  // as end data rather than as a line.
  const Point3 a(0, 0, 0), b(2, 0, 0);
  const UnitVector3 ta(1, 0, 0), tb(1, 0, 0);
  const Vector3 ka(0, 0, 0), kb(0, 0, 0);
  Vertex *va = vertex_at(a), *vb = vertex_at(b);
  Edge *edge = new Edge(va, vb, new EndDataCurve(&a, &ta, &ka, &b, &tb, &kb), 0);
  va->add_edge(edge);
  vb->add_edge(edge);
  // Emptied first so that the count of one below belongs to this ray, and again at the end so that
  // the warning does not reach a later test.
  clear_warnings();
  // The ray passes through (1, 0, 0), where the straight edge of the same ends gave a hit at 3, so
  // the empty list comes from the kind of curve and not from a miss.
  expect_hits(fire(edge, Point3(1, -3, 0), Vector3(0, 1, 0)), {});
  int *codes = nullptr;
  ASSERT_EQ(get_warnings(&codes), 1);
  EXPECT_EQ(codes[0], MSG_RAY_EDGE_KIND_UNSUPPORTED);
  clear_warnings();
}

// An open edge leaves out both ends, which belong to its vertices. On the closed circle the range
// is half-open: 0 counts and 2 pi does not, while other values are shifted by the period first, so
// -1 is taken as about 5.28 and 2 pi + 1 as 1.
TEST_F(RayFireSingleTest, ParametersInAnEdgeOpenOrHalfOpenWithAPeriod) {
  Edge *segment = free_line_edge(Point3(0, 0, 0), Point3(2, 0, 0));
  Edge *circle = free_unit_circle();
  struct Case {
    Edge *edge;
    double t;
    int want;
  } cases[] = {
      {segment, 0.0, 0}, {segment, 1.0, 1}, {segment, 2.0, 0},        {segment, -0.5, 0},
      {circle, 0.0, 1},  {circle, 1.0, 1},  {circle, 2 * PI - 1e-3, 1}, {circle, 2 * PI + 1.0, 1},
      {circle, -1.0, 1}, {circle, 2 * PI, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(ray_param_in_edge(c.edge, c.t, nullptr), c.want);
  }
  // A hit a period away on the circle lands on its vertex.
  RayHit *hit = ray_hit_on_edge(2 * PI, 1.0, 1e-8, circle, 0);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(topology_is<Vertex>(hit->entity));
  ray_hits_free(hit);
  // The first number is the place on the edge, the second the place on the ray. Parameter 1 is the
  // middle of the segment, but -1 lies behind the ray's start, so there is no hit.
  EXPECT_EQ(ray_hit_on_edge(1.0, -1.0, 1e-8, segment, 0), nullptr);
  // Here the ray parameter is good and the edge parameter 3 lies past the segment's end at 2.
  EXPECT_EQ(ray_hit_on_edge(3.0, 1.0, 1e-8, segment, 0), nullptr);
}

// --- containment on curved solids --------------------------------------------------------

// A body of one region whose shells hold the given faces each.
Body *body_of_shells(const std::vector<Face *> &shell_faces) {
  // Each new shell takes the previous one as its successor, so going through the faces backwards
  // leaves the shells in the order given.
  Shell *first = nullptr;
  for (auto it = shell_faces.rbegin(); it != shell_faces.rend(); ++it) first = new Shell(*it, nullptr, first);
  return new Body(new Region(first, nullptr));
}

// A face without loops covers the whole closed torus. The callers pass sense 0 for a solid ring
// and 1 for a cavity, where the material lies on the other side.
Face *torus_face(const Point3 &centre, int sense) {
  const Vector3 axis(0, 0, 1);
  return new Face(nullptr, nullptr, new TorusSurface(&centre, &axis, 3.0, 1.0), sense);
}

// Signed distance-like measures: negative inside the solid, zero on its boundary.
double torus_measure(const Point3 &p, const Point3 &c) {
  // Distance in plan from the ring of radius 3 on which the tube is centred. Joined with the
  // height it gives the distance from that ring, less the tube radius 1: a point on the ring
  // measures -1, the torus centre 3 - 1 = 2.
  const double reach = std::hypot(p.x - c.x, p.y - c.y) - 3.0;
  return std::hypot(reach, p.z - c.z) - 1.0;
}

// One solid described twice, as a body to query and as a formula to judge it by. The formula's
// sign must be right throughout, and near the boundary its size is held against the tolerance. The
// sampled box reaches past the solid, so outside points come up too.
struct CurvedSolid {
  const char *name;
  std::function<Body *()> build;
  std::function<double(const Point3 &)> measure;
  std::function<Point3(double, double)> on_boundary;  // a boundary point from two numbers in [0, 1)
  Box3 sampled;
};

int truth(double measure, double tol) {
  // Tested before the sign, since a boundary point may come out as a tiny negative or positive
  // number from rounding.
  if (std::fabs(measure) < tol) return CONTAINMENT_ON;
  return measure < 0 ? CONTAINMENT_INSIDE : CONTAINMENT_OUTSIDE;
}

std::vector<CurvedSolid> curved_solids() {
  // The lambdas below capture these by value because they are called after this function has
  // returned.
  const Point3 origin(0, 0, 0), middle(5, 5, 5);
  return {
      {"cylinder r 1 h 2",
       [] {
         std::vector<Face *> faces = cylinder_build(1.0, 2.0);
         return body_of_faces(faces).body;
       },
       [](const Point3 &p) { return std::max({std::hypot(p.x, p.y) - 1.0, -p.z, p.z - 2.0}); },
       [](double s, double t) {
         // Four fifths of the range of t go to the wall, with z = 2.5 t running from 0 to 2, so t
         // = 0.4 gives z = 1. The rest land on a circle of radius 0.5 in the top cap.
         const double a = 2 * PI * s;
         return t < 0.8 ? Point3(std::cos(a), std::sin(a), 2.5 * t) : Point3(0.5 * std::cos(a), 0.5 * std::sin(a), 2.0);
       },
       Box3(Point3(-1.5, -1.5, -0.5), Point3(1.5, 1.5, 2.5))},
      {"sphere r 2",
       [origin] {
         return body_of_shells({new Face(nullptr, nullptr, new SphereSurface(&origin, 2.0), 0)});
       },
       [](const Point3 &p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - 2.0; },
       [](double s, double t) {
         // Taking z evenly in [-1, 1) spreads the points evenly over the sphere's area. For t =
         // 0.5, z is 0 and r is 1, a point on the equator at radius 2.
         const double a = 2 * PI * s, z = 2 * t - 1, r = std::sqrt(1 - z * z);
         return Point3(2 * r * std::cos(a), 2 * r * std::sin(a), 2 * z);
       },
       Box3(Point3(-2.5, -2.5, -2.5), Point3(2.5, 2.5, 2.5))},
      {"torus R 3 r 1", [origin] { return body_of_shells({torus_face(origin, 0)}); },
       [origin](const Point3 &p) { return torus_measure(p, origin); },
       [](double s, double t) {
         const double a = 2 * PI * s, v = 2 * PI * t, r = 3 + std::cos(v);
         return Point3(r * std::cos(a), r * std::sin(a), std::sin(v));
       },
       Box3(Point3(-4.5, -4.5, -1.5), Point3(4.5, 4.5, 1.5))},
      {"block less a torus",
       [middle] {
         PrismModel block = prism_build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10.0);
         // The cavity is a second shell of the same region, with no face or edge joining it to the
         // block's outer shell.
         block.shell->set_next(new Shell(torus_face(middle, 1), nullptr, nullptr));
         return block.body;
       },
       [middle](const Point3 &p) {
         // A point is in the solid when it is inside the box and outside the torus, so the larger
         // of the box measure and the negated torus measure decides. The centre (5, 5, 5) gives
         // max(-5, -2) = -2, inside; (8, 5, 5), in the tube, gives max(-2, 1) = 1, outside.
         const double box = std::max({-p.x, p.x - 10, -p.y, p.y - 10, -p.z, p.z - 10});
         return std::max(box, -torus_measure(p, middle));
       },
       [](double s, double t) {
         const double a = 2 * PI * s, v = 2 * PI * t, r = 3 + std::cos(v);
         // Small values of s are stretched over the block's top face: s = 0.075 gives y = 5. The
         // others go to the cavity wall, where a starts at 0.15 of a turn, so the first 54 degrees
         // of the ring are not sampled.
         if (s < 0.15) return Point3(10 * t, 10 * s / 0.15, 10.0);
         return Point3(5 + r * std::cos(a), 5 + r * std::sin(a), 5 + std::sin(v));
       },
       Box3(Point3(-1, -1, -1), Point3(11, 11, 11))},
  };
}

#ifdef RAY_FIRE_TEST_OCCT
// The peer's solid for each of curved_solids(), in the same order.
TopoDS_Shape occt_solid(int i) {
  // The index is the place in curved_solids(), so a solid added or moved there needs the same
  // change here. An index past 2 falls to the block less the torus.
  switch (i) {
    case 0: return BRepPrimAPI_MakeCylinder(1.0, 2.0).Shape();
    case 1: return BRepPrimAPI_MakeSphere(2.0).Shape();
    case 2: return BRepPrimAPI_MakeTorus(3.0, 1.0).Shape();
    default: {
      const TopoDS_Shape block = BRepPrimAPI_MakeBox(10.0, 10.0, 10.0).Shape();
      const TopoDS_Shape ring = BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(5, 5, 5), gp::DZ()), 3.0, 1.0).Shape();
      return BRepAlgoAPI_Cut(block, ring).Shape();
    }
  }
}
int occt_code(TopAbs_State state) {
  // A state that is neither in nor out reads as on the boundary, including an unknown one.
  return state == TopAbs_IN ? CONTAINMENT_INSIDE : state == TopAbs_OUT ? CONTAINMENT_OUTSIDE : CONTAINMENT_ON;
}
#endif

TEST_F(RayFireSingleTest, ContainmentOnCurvedSolidsAgreesWithTheAnalyticAnswer) {
  // One tolerance serves the analytic answer and the peer classifier; point_in_body is called
  // without it.
  const double tol = 1e-6;
  const std::vector<CurvedSolid> solids = curved_solids();
  for (size_t k = 0; k < solids.size(); ++k) {
    const CurvedSolid &solid = solids[k];
    SCOPED_TRACE(solid.name);
    Body *body = solid.build();
#ifdef RAY_FIRE_TEST_OCCT
    BRepClass3d_SolidClassifier peer(occt_solid(static_cast<int>(k)));
#endif
    std::mt19937 random(41);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int count = sanitized_sample_count(300);
    int mismatches = 0;
    for (int i = 0; i < count; ++i) {
      Point3 p;
      // Every fourth point is taken from the boundary, since points drawn from the box would
      // hardly ever land within 1e-6 of it and the ON answer would go untested.
      if (i % 4 == 0) {
        p = solid.on_boundary(unit(random), unit(random));
      } else {
        const Box3 &b = solid.sampled;
        p = Point3(b.x.low + unit(random) * (b.x.high - b.x.low), b.y.low + unit(random) * (b.y.high - b.y.low),
                   b.z.low + unit(random) * (b.z.high - b.z.low));
      }
      const int want = truth(solid.measure(p), tol);
      const int got = point_in_body(&p, body);
      // The count goes up at each mismatch, but just the first five are printed, which keeps a
      // broad failure readable. The check after the loop still reports the total.
      if (got != want && mismatches++ < 5) {
        ADD_FAILURE() << "point (" << p.x << ", " << p.y << ", " << p.z << ") got " << got << " want " << want;
      }
#ifdef RAY_FIRE_TEST_OCCT
      peer.Perform(gp_Pnt(p.x, p.y, p.z), tol);
      // Boundary points are left out of the comparison with the peer. Elsewhere the peer is held
      // against our own answer rather than the analytic one, so a disagreement shows even if the
      // formula is at fault.
      if (want != CONTAINMENT_ON) {
        EXPECT_EQ(occt_code(peer.State()), got) << "peer disagrees at " << i;
      }
#endif
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
